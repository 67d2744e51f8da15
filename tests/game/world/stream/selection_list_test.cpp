// Per-viewport selection lists: the two builders, remembered choices, appends, the window's
// displayed numbers and the file pump.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kOptions = 0x82A52D50;
constexpr uint32_t kListA = 0x82879690;
constexpr uint64_t kSpecial = 0x8FC1EE005DA2C65Dull;

// Ids: the built-in table holds 0xB000 + i; list A holds 0xA000 + j with flags, groups j % 3
// and class (j % 4) (0 has no class).
class SelectionListTest : public GuestTest {
 protected:
  SelectionListTest() {
    list = Alloc(3672);
    for (uint32_t i = 0; i < 90; ++i) rex::StoreU64(base(), 0x8200E8D8 + 8 * i, 0xB000 + i);
    for (uint32_t i = 0; i < 11; ++i) rex::StoreU64(base(), 0x8200EBA8 + 8 * i, 0xC000 + i);
    PlaceU32(kListA + 4, 8);
    for (uint32_t j = 0; j < 8; ++j) {
      PlaceU32(kListA + 8 + 4 * j, j == 5 ? 0 : 1);
      rex::StoreU64(base(), kListA + 1208 + 8 * j, 0xA000 + j);
    }
    const uint32_t groups = Alloc(32);
    PlaceU32(0x82879680, groups);
    PlaceU32(groups + 16, 3);
  }
  std::vector<uint64_t> Ids() const {
    std::vector<uint64_t> ids;
    for (uint32_t i = 0; i < U32(list + 3436); ++i)
      ids.push_back(rex::LoadU64(base(), list + 8 * i));
    return ids;
  }
  void Build(void (*builder)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = list;
    builder(ctx, base());
  }
  uint32_t list = 0;
  GuestDouble available{0x820FCA90, [](PPCContext& c, uint8_t*) {
                          SetResult(c, (c.r4.u64 & 1) == 0 || c.r4.u64 >= 0xC000 ? 1 : 0);
                        }};
  GuestDouble group_of{0x822D2810, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u64 % 3); }};
  GuestDouble class_of{0x822D2930, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u64 % 4); }};
  GuestDouble class_accepted{0x820FB1A8, [](PPCContext& c, uint8_t*) {
                               SetResult(c, c.r4.u32 != 0 && (c.r5.u32 == 3) == (c.r4.u32 == 3));
                             }};
};

TEST_F(SelectionListTest, BuilderForOrdinaryModes) {
  // A fixed choice with an id: a list of that one id.
  const uint32_t fixed = Alloc(40);
  rex::StoreU64(base(), fixed, 0x1234);
  PlaceU32(kOptions + 552, fixed);
  Build(sub_820BB708);
  EXPECT_EQ(Ids(), (std::vector<uint64_t>{0x1234}));
  EXPECT_EQ(U32(list + 3660), 0u);

  // List A group by group, available (even), flagged and of class 1 or 2: 0xA002 (group 0)
  // then 0xA006 (group 1); 0xA000 and 0xA004 have no class. The remembered id chooses.
  PlaceU32(kOptions + 552, 0);
  rex::StoreU64(base(), 0x827A7D70, 0xA002);
  Build(sub_820BB708);
  EXPECT_EQ(Ids(), (std::vector<uint64_t>{0xA002, 0xA006}));
  EXPECT_EQ(U32(list + 3660), 0u);
  rex::StoreU64(base(), 0x827A7D70, 0x9999);
  Build(sub_820BB708);
  EXPECT_EQ(U32(list + 3660), 1u);  // absent: the last

  // Mode 2 with sub-mode 3: the built-in table, available ids only, and the last chosen.
  PlaceU32(kOptions + 316, 2);
  PlaceU32(kOptions + 324, 3);
  Build(sub_820BB708);
  EXPECT_EQ(Ids().size(), 45u);
  EXPECT_EQ(Ids().front(), 0xB000u);
  EXPECT_EQ(U32(list + 3660), 44u);
}

TEST_F(SelectionListTest, BuilderForModeThree) {
  GuestDouble restricted(0x820A5D98, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  // Rule B from group 0: every group, sorted by group, class 1 or 2 required.
  PlaceU32(kOptions + 328, 0);
  PlaceU32(kOptions + 628, 0);
  Build(sub_820BBAB8);
  const std::vector<uint64_t> ids = Ids();
  ASSERT_EQ(ids.size(), 3u);  // 0xA001, 0xA002 and 0xA006; 0xA005 is not flagged
  for (size_t i = 1; i < ids.size(); ++i) EXPECT_LE(ids[i - 1] % 3, ids[i] % 3);
  EXPECT_EQ(U32(list + 3660), 2u);

  // Rule A: the built-in table, a restricted id only when present, the special id by its byte.
  rex::StoreU64(base(), 0x8200E8D8 + 8 * 3, 0xC005);
  rex::StoreU64(base(), 0x8200E8D8 + 8 * 4, 0xC006);
  rex::StoreU64(base(), 0x8200E8D8 + 8 * 5, kSpecial);
  PlaceU32(0x8201173C, 2);
  rex::StoreU64(base(), 0x825E70B0 + 24 + 8, 0xC006);
  PlaceU8(0x825E70B0 + 24 + 16, 1);
  PlaceU32(kOptions + 328, 3);
  rex::StoreU64(base(), 0x827A7D88, 0xB007);
  Build(sub_820BBAB8);
  EXPECT_EQ(Ids().size(), 88u);
  EXPECT_EQ(Ids()[3], 0xC006u);
  EXPECT_EQ(U32(list + 3660), 5u);
  PlaceU8(0x8281FA78 + 1242, 1);
  Build(sub_820BBAB8);
  EXPECT_EQ(Ids()[4], kSpecial);
}

TEST_F(SelectionListTest, RememberAppendNumbersAndPump) {
  struct Case {
    uint32_t mode;
    uint64_t id;
    int32_t slot;  // -1: not remembered
  } cases[] = {{0, 0xA002, 0}, {0, 0xA003, -1}, {3, 0xA002, 2}, {3, 0xA003, 3}, {3, 0xA004, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    for (uint32_t i = 0; i < 4; ++i) rex::StoreU64(base(), 0x827A7D70 + 8 * i, 0);
    PlaceU32(kOptions + 316, c.mode);
    ctx.r4.u64 = c.id;
    sub_820BBEC0(ctx, base());
    for (int32_t i = 0; i < 4; ++i) {
      EXPECT_EQ(rex::LoadU64(base(), 0x827A7D70 + 8 * i), i == c.slot ? c.id : 0u) << i;
    }
  }

  const uint32_t id = Alloc(8);
  rex::StoreU64(base(), id, 0x77);
  PlaceU32(list + 3436, 150);
  for (int i = 0; i < 3; ++i) {
    ctx.r3.u64 = list;
    ctx.r4.u64 = id;
    sub_820BBE60(ctx, base());
  }
  EXPECT_EQ(U32(list + 3436), 151u);  // the list holds 151 ids and takes no more
  EXPECT_EQ(rex::LoadU64(base(), list + 8 * 150), 0x77u);
  EXPECT_NE(U32(list + 1208), 0x77u);

  PlaceU8(list + 3664, 2);
  PlaceU32(0x828BA538, 0x8287C698);
  const int32_t numbers[] = {1, 2, 0, 3, 4};
  for (uint32_t j = 0; j < 5; ++j) {
    ctx.r3.u64 = list;
    ctx.r4.u64 = list + 3448 + 32 * j;
    sub_820BBFA8(ctx, base());
    EXPECT_EQ(ctx.r3.s32, numbers[j]) << j;
  }

  GuestDouble reader(0x8210DE48), prepare(0x82173AF8);
  const uint32_t entry = list + 3448 + 64;
  PlaceU32(list + 3656, entry);
  PlaceU32(entry + 12, 0x51);
  PlaceU32(entry + 24, 0x9000);
  PlaceU32(list + 3440, 4);
  ctx.r3.u64 = list;
  sub_820BB660(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(reader.count(), 0u);
  PlaceU32(list + 3440, 28);
  ctx.r3.u64 = list;
  sub_820BB660(ctx, base());
  EXPECT_EQ(reader.calls()[0].u32(3), list + 1208);
  EXPECT_EQ(prepare.count(), 0u);
  PlaceU8(entry + 28, 1);
  ctx.r3.u64 = list;
  sub_820BB660(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  EXPECT_EQ(prepare.calls()[0].u32(3), 0x9000u);
  EXPECT_EQ(U32(list + 3656), 0u);
  ctx.r3.u64 = list;
  sub_820BB660(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
}

}  // namespace
