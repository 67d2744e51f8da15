// The object slot pool: preparation from the world data header, spawning with its kind rules,
// transform and radius, eviction when full, release, the handler set-ups and link resolution.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kPool = 0x82CD4D40;
constexpr uint32_t kSetup = 0x82CCB1B0;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kSwitchMethod = 0x82400100;  // slot 108 of the race-event handler here
constexpr uint32_t kOccupied = kPool + 14224, kHint = kPool + 14226, kKinds = kPool + 14228,
                   kFirstKind = kPool + 14230, kLastKind = kPool + 14232;

uint32_t Entry(uint32_t slot) { return kPool + 400 + 80 * slot; }
uint32_t Transform(uint32_t slot) { return kPool + 8080 + 64 * slot; }
uint32_t SlotWord(uint32_t slot) { return kPool + 16 + 4 * slot; }

class ObjectSlotPoolTest : public GuestTest {
 protected:
  ObjectSlotPoolTest() {
    const uint32_t holder = Alloc(8), handler = Alloc(16), table = Alloc(4 * 128);
    switch_record = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 108, kSwitchMethod);
    PlaceU8(switch_record + 44, 1);

    header = Alloc(128);
    shapes = Alloc(80 * 8);
    PlaceU32(0x82CDED04, header);
    PlaceU32(header + 60, shapes);
    PlaceU32(header + 64, 6);
    PlaceU32(header + 68, 0x10002);  // only the low 16 bits count
    PlaceU32(header + 72, 5);
    for (uint32_t k = 0; k < 8; ++k) {
      PlaceVec3(shapes + 80 * k + 16, 4.0f + k, 5.0f, 6.0f);
      PlaceVec3(shapes + 80 * k + 32, 1.0f + k, 1.0f, 6.0f);  // a 3-4-0 diagonal
    }
    PlaceF32(0x820063D4, 1.25f);
    PlaceU8(0x82CC80D8, 0);
  }

  void Prepare() {
    ctx.r3.u64 = kPool;
    sub_820BC8B0(ctx, base());
  }
  // A source entry of a kind, with a transform whose words are distinct.
  uint32_t Spawn(uint8_t kind, uint32_t* source_out = nullptr, uint32_t handed_on = 0x600D) {
    const uint32_t source = Alloc(16), transform = Alloc(64);
    PlaceU8(source + 12, kind);
    for (uint32_t i = 0; i < 64; i += 4) PlaceF32(transform + i, 0.5f * i + kind);
    if (source_out) *source_out = source;
    last_transform = transform;
    ctx.r3.u64 = kPool;
    ctx.r4.u64 = source;
    ctx.r5.u64 = transform;
    ctx.r6.u64 = handed_on;
    sub_820BC9E8(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t switch_record = 0, header = 0, shapes = 0, last_transform = 0;
  GuestDouble world_switch{kSwitchMethod,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, switch_record); }};
  GuestDouble reset_entry{0x82347CB0};
  GuestDouble add_entry{0x8234DD70};
  GuestDouble place{0x82276280, [](PPCContext& c, uint8_t*) { SetResult(c, 0x5EED); }};
  GuestDouble hand_on{0x82280E98};
  GuestDouble release{0x820BC6D0};
};

TEST_F(ObjectSlotPoolTest, PreparationTakesTheKindRangeOrClearsEverything) {
  for (uint32_t i = 0; i < 96; ++i) PlaceU32(SlotWord(i), 0xAAAA0000 + i);
  PlaceU16(kOccupied, 7);
  PlaceU16(kHint, 9);
  Prepare();
  EXPECT_EQ(ctx.r3.u64, 1u);
  ASSERT_EQ(reset_entry.count(), 96u);
  for (uint32_t i = 0; i < 96; ++i) {
    EXPECT_EQ(reset_entry.calls()[i].u32(3), Entry(i));
    EXPECT_EQ(U32(SlotWord(i)), 0u);
  }
  EXPECT_EQ(U16(kOccupied), 0);
  EXPECT_EQ(U16(kHint), 0);
  EXPECT_EQ(U16(kKinds), 6);
  EXPECT_EQ(U16(kFirstKind), 2);
  EXPECT_EQ(U16(kLastKind), 4);

  // Without a data file everything is cleared.
  PlaceU8(switch_record + 44, 0);
  PlaceU32(SlotWord(3), 0x1234);
  PlaceU8(Entry(95) + 79, 0x55);
  PlaceU8(Transform(95) + 63, 0x55);
  Prepare();
  EXPECT_EQ(reset_entry.count(), 96u);
  EXPECT_EQ(U32(SlotWord(3)), 0u);
  EXPECT_EQ(U8(Entry(95) + 79), 0u);
  EXPECT_EQ(U8(Transform(95) + 63), 0u);
  EXPECT_EQ(U16(kKinds), 0);
  EXPECT_EQ(U16(kFirstKind), 0);
  EXPECT_EQ(U16(kLastKind), 0);
}

TEST_F(ObjectSlotPoolTest, SpawnPlacesTheEntryTransformAndRadius) {
  Prepare();
  uint32_t source = 0;
  ASSERT_EQ(Spawn(3, &source, 0xABCD), 1u);
  EXPECT_EQ(U32(SlotWord(0)), source);
  EXPECT_EQ(U16(Entry(0) + 64), 0);
  EXPECT_EQ(U8(Entry(0) + 66), 3);
  EXPECT_EQ(U8(Entry(0) + 67), 1);
  EXPECT_EQ(U16(kOccupied), 1);
  EXPECT_EQ(U16(kHint), 1);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t col = 0; col < 3; ++col) {
      EXPECT_EQ(U32(Transform(0) + 16 * row + 4 * col), U32(last_transform + 16 * row + 4 * col));
    }
    EXPECT_EQ(F32(Transform(0) + 16 * row + 12), 1.25f);
  }
  ASSERT_EQ(add_entry.count(), 1u);
  const auto& add = add_entry.calls()[0];
  EXPECT_EQ(add.u32(3), kSetup + 640);
  EXPECT_EQ(add.u32(4), Entry(0));
  EXPECT_EQ(add.u32(5), last_transform + 48);
  EXPECT_EQ(add.u32(7), Entry(0));
  EXPECT_EQ(add.f[1], 6.25);  // 1.25 x |(3, 4, 0)|
  ASSERT_EQ(place.count(), 1u);
  EXPECT_EQ(place.calls()[0].u32(3), kRaceWorldState);
  EXPECT_EQ(place.calls()[0].u32(4), Entry(0));
  EXPECT_EQ(place.calls()[0].u32(5), Transform(0));
  ASSERT_EQ(hand_on.count(), 1u);
  EXPECT_EQ(hand_on.calls()[0].u32(3), kRaceWorldState);
  EXPECT_EQ(hand_on.calls()[0].u32(4), 0x5EEDu);
  EXPECT_EQ(hand_on.calls()[0].u32(5), 0xABCDu);
}

TEST_F(ObjectSlotPoolTest, KindsOutsideThePoolAreIgnoredOrReplaced) {
  Prepare();
  struct Case {
    uint8_t kind;
    bool spawns;
    uint8_t stored;
  } cases[] = {
      {2, true, 2},  {4, true, 4},     {1, true, 2},     {5, true, 2},
      {6, false, 0}, {0x80, false, 0}, {0xFF, false, 0},
  };
  uint32_t slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(+c.kind);
    const size_t adds = add_entry.count();
    EXPECT_EQ(Spawn(c.kind), 1u);
    EXPECT_EQ(add_entry.count() - adds, c.spawns ? 1u : 0u);
    if (c.spawns) {
      EXPECT_EQ(U8(Entry(slot) + 66), c.stored);
      // The radius comes from the source's own kind.
      EXPECT_EQ(add_entry.calls().back().f[1], 6.25);
      ++slot;
    }
    EXPECT_EQ(U16(kOccupied), slot);
  }
}

TEST_F(ObjectSlotPoolTest, AFullPoolEvictsTheSlotAtTheHint) {
  Prepare();
  std::vector<uint32_t> sources(96);
  for (uint32_t i = 0; i < 96; ++i) ASSERT_EQ(Spawn(2, &sources[i]), 1u);
  EXPECT_EQ(U16(kOccupied), 96);
  EXPECT_EQ(U16(kHint), 96);
  EXPECT_EQ(release.count(), 0u);

  // Barred: refused, nothing changes.
  PlaceU8(0x82CC80D8, 1);
  EXPECT_EQ(Spawn(2), 0u);
  EXPECT_EQ(U32(SlotWord(0)), sources[0]);
  EXPECT_EQ(U16(kHint), 96);

  // The 97th spawn evicts slot 0 (the hint wrapped) and reuses it; the count stays 96.
  PlaceU8(0x82CC80D8, 0);
  uint32_t source = 0;
  EXPECT_EQ(Spawn(3, &source), 1u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), kSetup);
  EXPECT_EQ(release.calls()[0].u32(4), Entry(0));
  EXPECT_EQ(U32(SlotWord(0)), source);
  EXPECT_EQ(U8(Entry(0) + 66), 3);
  EXPECT_EQ(U16(kOccupied), 96);
  EXPECT_EQ(U16(kHint), 1);

  // The next eviction takes slot 1.
  EXPECT_EQ(Spawn(2), 1u);
  EXPECT_EQ(release.calls()[1].u32(4), Entry(1));
}

TEST_F(ObjectSlotPoolTest, AHintPastTheLastSlotScansFromSlotZero) {
  Prepare();
  for (uint32_t i = 0; i < 96; ++i) ASSERT_EQ(Spawn(2), 1u);
  // Slot 5 is released; entry 0's first word (just past the slot table) is 0.
  ctx.r3.u64 = kPool;
  ctx.r4.u64 = Entry(5);
  sub_820BCCB8(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(U32(SlotWord(5)), 0u);
  EXPECT_EQ(U16(kOccupied), 95);
  ASSERT_EQ(U32(Entry(0)), 0u);

  uint32_t source = 0;
  EXPECT_EQ(Spawn(4, &source), 1u);
  EXPECT_EQ(U32(SlotWord(5)), source);
  EXPECT_EQ(U16(kOccupied), 96);
  EXPECT_EQ(U16(kHint), 6);
  EXPECT_EQ(U32(Entry(0)), 0u);
  EXPECT_EQ(release.count(), 0u);
}

TEST_F(ObjectSlotPoolTest, HandlerSetUpsAndTheFrameClear) {
  PlaceU16(kOccupied, 5);
  PlaceU16(kHint, 6);
  PlaceU16(kKinds, 7);
  ctx.r3.u64 = kPool;
  sub_820BC878(ctx, base());
  EXPECT_EQ(U32(kPool + 4), kPool + 400);
  EXPECT_EQ(U32(kPool + 8), kPool + 8080);
  EXPECT_EQ(U32(kPool + 12), 96u);
  for (uint32_t at = kOccupied; at <= kLastKind; at += 2) EXPECT_EQ(U16(at), 0);

  const uint32_t handler0 = Alloc(16), handler2 = Alloc(16);
  for (uint32_t i = 4; i < 16; i += 4) PlaceU32(handler0 + i, 0x99);
  ctx.r3.u64 = handler0;
  sub_820BC860(ctx, base());
  ctx.r3.u64 = handler2;
  sub_820BCCE8(ctx, base());
  for (uint32_t i = 4; i < 16; i += 4) EXPECT_EQ(U32(handler0 + i), 0u);
  EXPECT_EQ(U32(handler2 + 4), handler2 + 16);
  EXPECT_EQ(U32(handler2 + 8), handler2 + 7696);
  EXPECT_EQ(U32(handler2 + 12), 96u);

  PlaceU32(SlotWord(2), 0x77);
  PlaceU16(kOccupied, 5);
  PlaceU16(kHint, 6);
  ctx.r3.u64 = kPool;
  sub_820BC9D8(ctx, base());
  EXPECT_EQ(U16(kOccupied), 0);
  EXPECT_EQ(U16(kHint), 0);
  EXPECT_EQ(U32(SlotWord(2)), 0x77u);
}

TEST_F(ObjectSlotPoolTest, LinkResolutionClearsDeadLinks) {
  const uint32_t entry = Alloc(16), link = Alloc(20);
  PlaceU32(entry + 8, 0xFEEDu);
  uint64_t kind_ok = 1;
  GuestDouble lookup(0x8223D050, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kRaceWorldState);
    SetResult(c, entry);
  });
  GuestDouble kind_test(0x820A5EA8, [&](PPCContext& c, uint8_t*) { SetResult(c, kind_ok); });
  // Id 70 is present (word 1, bit 6); id 3 is not.
  PlaceU32(0x82B535E0, 0);
  PlaceU32(0x82B535E4, 0x00000000);
  PlaceU32(0x82B535E8, 0);
  PlaceU32(0x82B535EC, 0x40);
  struct Case {
    uint32_t id;
    uint64_t kind_ok;
    uint32_t result, after;
  } cases[] = {
      {0xFFFFFFFF, 1, 0, 0xFFFFFFFF},
      {0x80000000, 1, 0, 0xFFFFFFFF},
      {3, 1, 0, 0xFFFFFFFF},
      {70, 0, 0, 0xFFFFFFFF},
      {70, 1, 0xFEED, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    PlaceU32(link, c.id);
    kind_ok = c.kind_ok;
    ctx.r3.u64 = link;
    sub_820BCD08(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    EXPECT_EQ(U32(link), c.after);
  }
  EXPECT_EQ(lookup.calls().back().u32(4), 70u);
}

}  // namespace
