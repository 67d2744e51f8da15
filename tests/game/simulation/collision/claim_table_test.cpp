// The fifteen-slot claim table driven as one table through its clear, preparation, claims,
// releases, timer setter and the marking of an added object.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

constexpr uint32_t kTable = 0x82AFE018;
constexpr uint32_t kFreshAge = 0x82000B30;
constexpr uint32_t kReleasedLevel = 0x8200D098;
constexpr uint32_t kFloor = 0x8200FDF8;
constexpr uint32_t kArray4 = 0x82CC7FB8;

class ClaimTableTest : public GuestTest {
 protected:
  ClaimTableTest() {
    PlaceF32(kFreshAge, 0.125f);
    PlaceF32(kReleasedLevel, -1.5f);
    PlaceF32(kFloor, -3.0f);
    PlaceF32(0x8200F9B8, 2.75f);
    PlaceF32(0x82009594, 6.25f);
    // Junk over the whole record so a missing store shows.
    for (uint32_t a = kTable; a < kTable + 1064; a += 4) PlaceU32(a, 0xA5A5A5A5);
  }
  void Prepare() {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = kTable;
    sub_82237CD0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
  }
  uint32_t Claim(uint32_t owner, float level = 4.5f, uint32_t word = 0) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = kTable;
    ctx.r4.u64 = owner;
    ctx.f1.f64 = level;
    ctx.r6.u64 = word;
    sub_82237D60(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Release(uint32_t slot) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = kTable;
    ctx.r4.u64 = slot;
    sub_82237F68(ctx, base());
    return ctx.r3.u32;
  }
  std::vector<uint8_t> Order() const {
    std::vector<uint8_t> order;
    for (uint32_t i = 0; i < 15; ++i) order.push_back(U8(kTable + 235 + i));
    return order;
  }
  uint8_t Count() const { return U8(kTable + 250); }
  std::vector<uint8_t> Snapshot() const {
    std::vector<uint8_t> bytes(1064);
    for (uint32_t i = 0; i < 1064; ++i) bytes[i] = U8(kTable + i);
    return bytes;
  }
};

TEST_F(ClaimTableTest, StartUpClearZeroesSlotsButLeavesOwnerWords) {
  ctx.r3.u64 = kTable;
  sub_82237C08(ctx, base());
  for (uint32_t i = 0; i < 15; ++i) {
    EXPECT_EQ(U8(kTable + i), 0u);
    EXPECT_EQ(U8(kTable + 24 + i), 0u);
    EXPECT_EQ(U32(kTable + 40 + 4 * i), 0u);
    EXPECT_EQ(U32(kTable + 100 + 4 * i), 0u);
    EXPECT_EQ(U8(kTable + 220 + i), 0u);
    EXPECT_EQ(U8(kTable + 235 + i), 0u);
    EXPECT_EQ(U32(kTable + 160 + 4 * i), 0xA5A5A5A5u) << i;
  }
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(U32(kTable + 252), 0xFFFFFFFFu);
  EXPECT_EQ(F32(kTable + 16), 2.75f);
  EXPECT_EQ(F32(kTable + 20), 6.25f);
}

TEST_F(ClaimTableTest, PreparationFreesEverySlotInOrder) {
  Prepare();
  for (uint32_t i = 0; i < 15; ++i) {
    EXPECT_EQ(U8(kTable + 24 + i), 15u);
    EXPECT_EQ(U32(kTable + 160 + 4 * i), 0u);
    EXPECT_EQ(U8(kTable + 220 + i), 0u);
    EXPECT_EQ(F32(kTable + 100 + 4 * i), 0.125f);
    EXPECT_EQ(F32(kTable + 40 + 4 * i), -1.5f);
    EXPECT_EQ(U8(kTable + i), 0u);
  }
  EXPECT_EQ(Order(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(U32(kTable + 252), 0xFFFFFFFFu);
}

TEST_F(ClaimTableTest, FifteenClaimsTakeSlotsInOrderAndRecordTheClaimant) {
  Prepare();
  PlaceU8(kTable + 7, 9);        // a state byte left set
  PlaceF32(kTable + 128, 8.0f);  // an age changed since preparation (slot 7)
  for (uint32_t i = 0; i < 15; ++i) EXPECT_EQ(Claim(0x100 + i, 1.0f + i, 0x82000000 + i), i);
  EXPECT_EQ(Count(), 15u);
  EXPECT_EQ(U8(kTable + 24 + 7), 7u);  // low byte of the owner id
  EXPECT_EQ(F32(kTable + 40 + 28), 8.0f);
  EXPECT_EQ(U32(kTable + 160 + 28), 0x82000007u);
  EXPECT_EQ(F32(kTable + 128), 0.125f);
  EXPECT_EQ(U8(kTable + 7), 0u);
}

TEST_F(ClaimTableTest, ReleaseMovesTheSlotToTheFreePartAndTheNextClaimReusesIt) {
  Prepare();
  for (uint32_t i = 0; i < 3; ++i) Claim(1, 2.0f, 0x82001000);
  EXPECT_EQ(Release(0), 1u);
  EXPECT_EQ(Order(), (std::vector<uint8_t>{2, 1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(F32(kTable + 40), -1.5f);
  EXPECT_EQ(U32(kTable + 160), 0u);
  EXPECT_EQ(U8(kTable + 24), 1u);  // the owner id stays
  EXPECT_EQ(Claim(2), 0u);
  EXPECT_EQ(Count(), 3u);
}

TEST_F(ClaimTableTest, ReleaseOfAFreeSlotResetsItButKeepsTheList) {
  Prepare();
  Claim(1);
  PlaceF32(kTable + 40 + 4 * 5, 9.0f);
  EXPECT_EQ(Release(5), 1u);
  EXPECT_EQ(F32(kTable + 40 + 4 * 5), -1.5f);
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Order()[0], 0u);
}

TEST_F(ClaimTableTest, RefusedReleasesChangeNothing) {
  Prepare();
  Claim(1);
  Claim(1);
  PlaceU8(kTable + 220 + 1, 1);  // slot 1 held
  const std::vector<uint8_t> before = Snapshot();
  for (uint32_t slot : {15u, 1u, 16u, 255u, 0x10Fu}) {
    EXPECT_EQ(Release(slot), 0u) << slot;
    EXPECT_EQ(Snapshot(), before) << slot;
  }
  // Only the low byte counts: 0x100 is slot 0.
  EXPECT_EQ(Release(0x100), 1u);
  EXPECT_EQ(Count(), 1u);
}

TEST_F(ClaimTableTest, FullTableNamesTheTakeoverSlotWithoutChangingAnything) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, float>> owned;   // slots of owner 4 with their ages
    std::vector<std::pair<uint32_t, float>> others;  // ages of other slots (owner 2)
    uint32_t expected;
  };
  const Case cases[] = {
      {"oldest slot of the owner", {{3, 2.0f}, {9, 5.0f}}, {{12, 7.0f}}, 9},
      {"owner's tie goes to the lower slot", {{9, 5.0f}, {3, 5.0f}}, {{12, 7.0f}}, 3},
      {"no slot of the owner: oldest overall", {}, {{6, 1.0f}, {11, 3.5f}}, 11},
      {"overall tie goes to the lower slot", {}, {{11, 3.5f}, {6, 3.5f}}, 6},
      {"owner's ages at the floor fall back to all", {{3, -3.0f}}, {{8, 0.5f}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare();
    for (uint32_t i = 0; i < 15; ++i) {
      Claim(2);
      PlaceF32(kTable + 100 + 4 * i, -4.0f);  // below the floor
    }
    for (auto [slot, age] : c.owned) {
      PlaceU8(kTable + 24 + slot, 4);
      PlaceF32(kTable + 100 + 4 * slot, age);
    }
    for (auto [slot, age] : c.others) PlaceF32(kTable + 100 + 4 * slot, age);
    const std::vector<uint8_t> before = Snapshot();
    EXPECT_EQ(Claim(4, 9.5f, 0x82002000), c.expected);
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(ClaimTableTest, FullTableWithNoAgeAboveTheFloorAnswers255) {
  Prepare();
  for (uint32_t i = 0; i < 15; ++i) Claim(2);
  for (uint32_t i = 0; i < 15; ++i) PlaceF32(kTable + 100 + 4 * i, -3.0f);
  EXPECT_EQ(Claim(2), 255u);
}

TEST_F(ClaimTableTest, TimerSetterWritesOnlyTheTwoTimers) {
  for (uint32_t k : {0u, 1u, 2u, 0xFFFFFFFFu}) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = kTable;
    ctx.r4.u64 = k;
    ctx.f1.f64 = 0.1;  // rounded to single precision
    sub_82237BF8(ctx, base());
  }
  EXPECT_EQ(F32(kTable + 1044), 0.1f);
  EXPECT_EQ(F32(kTable + 1048), 0.1f);
  EXPECT_EQ(U32(kTable + 1052), 0xA5A5A5A5u);
  EXPECT_EQ(U32(kTable + 1040), 0xA5A5A5A5u);
}

TEST_F(ClaimTableTest, MarkingAnAddedObject) {
  struct Case {
    const char* name;
    uint8_t no_mark;
    uint32_t flag;
    uint32_t flags_after;
    bool marked;
  };
  const Case cases[] = {
      {"flag set", 0, 0x301, 0xF0000001 | 0x2 | 0x10, true},
      {"flag cleared by a zero low byte", 0, 0x300, 0xF0000000 | 0x2 | 0x10, true},
      {"refused: only bit 3 cleared", 1, 1, 0xF0000000 | 0x2 | 0x4 | 0x10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = Alloc(19700);
    PlaceU32(kArray4 + 4 * 2, object);
    PlaceU32(object + 19664, 0xF0000000 | 0x10 | 0x8 | 0x4 | 0x2 | (c.flag & 1 ? 0 : 1));
    PlaceU8(object + 19640, c.no_mark);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = 0x12345678;
    ctx.r4.u64 = 2;
    ctx.r5.u64 = 0x82004000;
    ctx.r6.u64 = c.flag;
    sub_82237B88(ctx, base());
    EXPECT_EQ(U32(object + 19664), c.flags_after);
    EXPECT_EQ(ctx.r3.u32, c.marked ? 1u : 0x12345678u);
    EXPECT_EQ(U8(object + 4380), c.marked ? 1u : 0u);
    EXPECT_EQ(U32(object + 19660), c.marked ? 0x82004000u : 0u);
  }
}

}  // namespace
