// Career progress entry points: new and loaded profiles, the reset to a new career, the one-time
// refresh, the key lists of the save block, its stamp and name, and the queries on the state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t S = 0x8281FA78;  // progress state
constexpr uint32_t T = 0x8281E608;  // achievement tracker
constexpr uint32_t G = 0x828465E0;
constexpr uint32_t kAwardTable = 0x825E70B0;

class CareerProgressTest : public GuestTest {
 protected:
  CareerProgressTest() {
    save = Alloc(6944);
    PlaceU32(S + 1248, save);
  }
  void Items(std::vector<uint64_t> keys) {
    for (uint32_t i = 0; i < keys.size(); ++i) rex::StoreU64(base(), save + 792 + 8 * i, keys[i]);
    PlaceU32(save + 692, static_cast<uint32_t>(keys.size()));
  }
  uint32_t save = 0;
};

TEST_F(CareerProgressTest, NewProfileResetsAndApplies) {
  for (uint32_t first : {1u, 0u}) {
    SCOPED_TRACE(first);
    PlaceU32(save + 6928, 5);
    PlaceU32(save + 6932, 6);
    CallOrder order;
    GuestDouble save_reset(0x820FFA90, order.Recorder("save reset", [&](PPCContext& x, uint8_t*) {
      SetResult(x, first);
    }));
    GuestDouble state_reset(0x820FED78, order.Recorder("state reset", [](PPCContext& x, uint8_t*) {
      SetResult(x, 1);
    }));
    GuestDouble flags(0x8210B030, order.Recorder("flags"));
    GuestDouble apply(0x82101220, order.Recorder("apply"));
    GuestDouble stats(0x820FF800, order.Recorder("stats"));
    EXPECT_EQ(Call(ctx, base(), sub_821016C8, save).u64(), first);
    std::vector<std::string> expected{"save reset", "state reset", "flags", "apply", "stats"};
    if (!first) expected.erase(expected.begin() + 1);
    EXPECT_EQ(order.names, expected);
    EXPECT_EQ(U32(save + 6928), 0xFFFFFFFFu);
    EXPECT_EQ(U32(save + 6932), 0xFFFFFFFFu);
    EXPECT_EQ(save_reset.calls()[0].u32(3), save);
    if (first) {
      EXPECT_EQ(state_reset.calls()[0].u32(3), S);
    }
    EXPECT_EQ(flags.calls()[0].u32(3), G);
    EXPECT_EQ(apply.calls()[0].u32(3), S);
    EXPECT_EQ(apply.calls()[0].u32(4), save);
    EXPECT_EQ(stats.calls()[0].u32(3), T);
    EXPECT_EQ(stats.calls()[0].u32(4), save);
  }
  CallOrder order;
  GuestDouble apply(0x82101220, order.Recorder("apply"));
  GuestDouble stats(0x820FF800, order.Recorder("stats"));
  Call(ctx, base(), sub_82101680, save);
  EXPECT_EQ(order.names, (std::vector<std::string>{"apply", "stats"}));
  EXPECT_EQ(apply.calls()[0].u32(4), save);
}

TEST_F(CareerProgressTest, TheRefreshRunsOnceAfterAReset) {
  PlaceU8(S + 1242, 0);
  GuestDouble refresh(0x821004B0);
  EXPECT_EQ(Call(ctx, base(), sub_821015A8, S).u64(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_821015A8, S).u64(), 0u);
  ASSERT_EQ(refresh.count(), 1u);
  EXPECT_EQ(refresh.calls()[0].u32(3), S);
  EXPECT_EQ(U8(S + 1242), 1);
}

TEST_F(CareerProgressTest, ResetToANewCareer) {
  for (uint32_t a = S; a < S + 6592; ++a) PlaceU8(a, 0x5A);
  PlaceU32(S + 1248, save);
  for (uint32_t a = 0x82821430 + 300; a < 0x82821430 + 410; ++a) PlaceU8(a, 0x5A);
  for (uint32_t k = 0; k < 11; ++k) PlaceU8(kAwardTable + 24 * k + 16, 1);
  CallOrder order;
  GuestDouble words(0x820FBD58, order.Recorder("words"));
  GuestDouble block(0x820FE230, order.Recorder("block"));
  EXPECT_EQ(Call(ctx, base(), sub_820FED78, S).u64(), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"words", "block"}));
  EXPECT_EQ(words.calls()[0].u32(3), S);
  EXPECT_EQ(block.calls()[0].u32(3), S + 272);
  struct Range {
    uint32_t from, to;  // bytes [from, to)
    uint8_t value;
  } const ranges[] = {{345, 394, 0},   {396, 448, 0},   {448, 723, 0xFF}, {723, 998, 0xFF},
                      {998, 1006, 0},  {1012, 1016, 0}, {1020, 1243, 0},  {1243, 1244, 1},
                      {1244, 1245, 0}, {6532, 6576, 0}};
  for (const Range& r : ranges)
    for (uint32_t o = r.from; o < r.to; ++o) ASSERT_EQ(U8(S + o), r.value) << o;
  for (uint32_t o : {0u, 272u, 344u, 394u, 1006u, 1016u, 1245u, 1252u, 6576u})
    EXPECT_EQ(U8(S + o), 0x5A) << o << " is not the reset's";
  for (uint32_t a = 0x82821430 + 320; a < 0x82821430 + 405; ++a) EXPECT_EQ(U8(a), 0) << a;
  EXPECT_EQ(U8(0x82821430 + 405), 0x5A);
  for (uint32_t k = 0; k < 11; ++k) EXPECT_EQ(U8(kAwardTable + 24 * k + 16), 0) << k;
}

TEST_F(CareerProgressTest, KeysAreMergedIntoTheSaveLists) {
  // First list: keys 0x10, 0 (skipped), 0x11 (refused by the check), 0x12, 0x10 again.
  const uint64_t first[] = {0x10, 0, 0x11, 0x12, 0x10};
  for (uint32_t k = 0; k < 5; ++k) rex::StoreU64(base(), 0x82879B48 + 8 * k, first[k]);
  PlaceU32(0x82879694, 5);
  rex::StoreU64(base(), save + 2992, 0x12);
  rex::StoreU64(base(), save + 3000, 0);
  rex::StoreU64(base(), save + 3008, 0);
  GuestDouble check(0x822D2710, [](PPCContext& x, uint8_t*) { SetResult(x, x.r4.u64 != 0x11); });
  Call(ctx, base(), sub_820FDFE0, save);
  EXPECT_EQ(rex::LoadU64(base(), save + 2992), 0x12u);
  EXPECT_EQ(rex::LoadU64(base(), save + 3000), 0x10u);
  EXPECT_EQ(rex::LoadU64(base(), save + 3008), 0u);
  ASSERT_EQ(check.count(), 5u);
  EXPECT_EQ(check.calls()[0].u32(3), 0x82879690u);
  EXPECT_EQ(check.calls()[3].arg(4), 0x12u);

  // Second list, unchecked; a full list drops new keys.
  for (uint32_t s = 0; s < 52; ++s) rex::StoreU64(base(), save + 4192 + 8 * s, 0x100 + s);
  rex::StoreU64(base(), 0x8287B908, 0x999);
  rex::StoreU64(base(), 0x8287B910, 0x100 + 51);
  PlaceU32(0x8287B694, 2);
  Call(ctx, base(), sub_820FE0A0, save);
  for (uint32_t s = 0; s < 52; ++s) EXPECT_EQ(rex::LoadU64(base(), save + 4192 + 8 * s), 0x100 + s);
  EXPECT_EQ(check.count(), 5u);
  EXPECT_NE(rex::LoadU64(base(), save + 4192 + 8 * 52), 0x999u);
}

TEST_F(CareerProgressTest, StampAndName) {
  PlaceU8(save + 6924, 1);
  GuestDouble date(0x82360F10, [](PPCContext& x, uint8_t* b) { rex::StoreU16(b, x.r3.u32, 2026); });
  uint16_t year_seen = 0;
  GuestDouble pack(0x82364000,
                   [&](PPCContext& x, uint8_t* b) { year_seen = rex::LoadU16(b, x.r4.u32); });
  Call(ctx, base(), sub_820FB540, save);
  EXPECT_EQ(pack.calls()[0].u32(3), save);
  EXPECT_EQ(pack.calls()[0].u32(4), date.calls()[0].u32(3));
  EXPECT_EQ(year_seen, 2026);
  EXPECT_EQ(U8(save + 6924), 0);

  GuestDouble copy(0x82361F88);
  Call(ctx, base(), sub_820FB5A0, save, 0x82500000u);
  EXPECT_EQ(copy.calls()[0].u32(3), save + 8);
  EXPECT_EQ(copy.calls()[0].u32(4), 0x82500000u);
  EXPECT_EQ(copy.calls()[0].u32(5), 9u);
}

TEST_F(CareerProgressTest, Queries) {
  // Points to the next level.
  const uint32_t catalogue = Alloc(32), levels = Alloc(24 * 4);
  PlaceU32(0x82879680, catalogue);
  PlaceU32(catalogue + 12, levels);
  PlaceU32(levels + 24 * 2 + 12, 500);
  PlaceU32(S + 4, 2);
  PlaceU32(S + 0, 480);
  EXPECT_EQ(Call(ctx, base(), sub_820FBE70, S).s32(), 20);
  PlaceU32(S + 0, 510);
  EXPECT_EQ(Call(ctx, base(), sub_820FBE70, S).s32(), -10);

  // Completed count and completion by key.
  for (uint32_t i = 0; i < 275; ++i) PlaceU8(S + 448 + i, 0xFF);
  for (uint32_t i : {0u, 7u, 274u}) PlaceU8(S + 448 + i, 3);
  PlaceU8(S + 448 + 1, 2);
  EXPECT_EQ(Call(ctx, base(), sub_820FAE70, S).u32(), 3u);
  Items({0xA, 0xB, 0xC});
  PlaceU8(S + 448 + 2, 0xFF);
  EXPECT_EQ(Call(ctx, base(), sub_820FCBD0, S, uint64_t{0xA}).u64(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCBD0, S, uint64_t{0xB}).u64(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCBD0, S, uint64_t{0xC}).u64(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCBD0, S, uint64_t{0xD}).u64(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA50, save, uint64_t{0xC}).s32(), 2);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA50, save, uint64_t{0xD}).s32(), -1);
  PlaceU32(save + 692, 2);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA50, save, uint64_t{0xC}).s32(), -1) << "beyond the count";
  EXPECT_EQ(Call(ctx, base(), sub_820FAD88, save, 1u).u64(), 0xBu);

  // The 150-key list: bit 0 of the mark; stops at a free slot.
  rex::StoreU64(base(), save + 2992, 0x70);
  rex::StoreU64(base(), save + 3000, 0x71);
  rex::StoreU64(base(), save + 3008, 0);
  rex::StoreU64(base(), save + 3016, 0x73);
  PlaceU8(S + 1039, 3);
  PlaceU8(S + 1040, 2);
  PlaceU8(S + 1026, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA90, S, uint64_t{0x70}).u64(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA90, S, uint64_t{0x71}).u64(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA90, S, uint64_t{0x73}).u64(), 0u);
  PlaceU8(S + 1026, 1);
  EXPECT_EQ(Call(ctx, base(), sub_820FCA90, S, uint64_t{0x5555}).u64(), 1u);

  // The 52-key list: its byte as it is.
  rex::StoreU64(base(), save + 4192, 0x80);
  rex::StoreU64(base(), save + 4200, 0);
  PlaceU8(S + 1189, 6);
  PlaceU8(S + 1024, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820FCB70, S, uint64_t{0x80}).u64(), 6u);
  EXPECT_EQ(Call(ctx, base(), sub_820FCB70, S, uint64_t{0x81}).u64(), 0u);
  PlaceU8(S + 1024, 1);
  EXPECT_EQ(Call(ctx, base(), sub_820FCB70, S, uint64_t{0x81}).u64(), 1u);
}

TEST_F(CareerProgressTest, AwardTableValueById) {
  for (uint32_t k = 0; k < 11; ++k) {
    PlaceU32(kAwardTable + 24 * k, 100 + k % 5);
    rex::StoreU64(base(), kAwardTable + 24 * k + 8, 0x9000 + k);
  }
  struct Case {
    int32_t entries;
    uint32_t id;
    uint64_t value;
  } const cases[] = {{11, 102, 0x9002}, {11, 104, 0x9004}, {11, 200, 0},
                     {2, 102, 0},       {0, 100, 0},       {-3, 100, 0}};
  for (const Case& c : cases) {
    PlaceU32(0x8201173C, static_cast<uint32_t>(c.entries));
    EXPECT_EQ(Call(ctx, base(), sub_821017C0, 0u, c.id).u64(), c.value) << c.entries << " " << c.id;
  }
}

}  // namespace
