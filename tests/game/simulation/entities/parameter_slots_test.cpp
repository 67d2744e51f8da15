// Parameter entries of the slot table: found by key, claimed in the lowest free slot, or none.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kTable = 0x82AA4020;
constexpr uint32_t kSlots = kTable + 4368;

uint32_t Entry(uint32_t k) { return kTable + 728 * k; }

class ParameterSlotTest : public GuestTest {
 protected:
  uint32_t Lookup(uint32_t object, uint64_t key) {
    ctx.r3.u64 = kTable;
    ctx.r4.u64 = object;
    ctx.r5.u64 = key;
    sub_8227D828(ctx, base());
    return ctx.r3.u32;
  }
  void PlaceKey(uint32_t entry, uint64_t key) {
    PlaceU32(entry, static_cast<uint32_t>(key >> 32));
    PlaceU32(entry + 4, static_cast<uint32_t>(key));
  }
  // The defaults clear the key, as a fresh entry's would be.
  GuestDouble defaults_{0x8224D6E8,
                        [](PPCContext& c, uint8_t* b) { rex::StoreU64(b, c.r3.u32, 0); }};
  GuestDouble registration_{0x82269238};
  GuestDouble apply_{0x8226A6F0};
};

TEST_F(ParameterSlotTest, SameKeySharesOneEntrySetUpOnce) {
  constexpr uint64_t kKey = 0x1122334455667788ull;
  const uint32_t first = Lookup(0x82500000, kKey);
  EXPECT_EQ(first, Entry(0));
  EXPECT_EQ(U32(kSlots), Entry(0));
  EXPECT_EQ(U32(first), 0x11223344u);
  EXPECT_EQ(U32(first + 4), 0x55667788u);
  EXPECT_EQ(U32(first + 112), first + 504);
  ASSERT_EQ(registration_.count(), 1u);
  EXPECT_EQ(registration_.calls()[0].u32(3), first);

  EXPECT_EQ(Lookup(0x82500100, kKey), first);
  EXPECT_EQ(defaults_.count(), 1u);
  EXPECT_EQ(registration_.count(), 1u);
  ASSERT_EQ(apply_.count(), 2u);
  EXPECT_EQ(apply_.calls()[1].u32(3), first);
  EXPECT_EQ(apply_.calls()[1].u32(4), 0x82500100u);
}

TEST_F(ParameterSlotTest, NewKeyTakesTheLowestFreeSlot) {
  // Slot 1 is free but its entry still holds the key: it is not found, it is claimed.
  PlaceKey(Entry(1), 42);
  for (uint32_t k : {0u, 2u, 3u}) {
    PlaceU32(kSlots + 4 * k, Entry(k));
    PlaceKey(Entry(k), 100 + k);
  }
  EXPECT_EQ(Lookup(0x82500000, 42), Entry(1));
  EXPECT_EQ(U32(kSlots + 4), Entry(1));
  EXPECT_EQ(defaults_.count(), 1u);
  EXPECT_EQ(U32(Entry(1) + 4), 42u);
}

TEST_F(ParameterSlotTest, SeventhKeyFindsNoSlotAndCallsNothing) {
  for (uint32_t k = 0; k < 6; ++k) {
    PlaceU32(kSlots + 4 * k, Entry(k));
    PlaceKey(Entry(k), 100 + k);
  }
  EXPECT_EQ(Lookup(0x82500000, 7), 0u);
  EXPECT_EQ(apply_.count(), 0u);
  EXPECT_EQ(defaults_.count(), 0u);
  EXPECT_EQ(Lookup(0x82500000, 105), Entry(5));
}

}  // namespace
