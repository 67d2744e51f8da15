// Activation of a dormant world entity into the pool of active entity records.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kPool = kWorld + 1563872;
constexpr uint32_t kBitmap = kWorld + 1874440;
constexpr uint32_t kEvictionOff = kWorld + 1874424;
constexpr uint32_t kLimit = 0x8203F108;

uint32_t Record(uint32_t i) { return kPool + 1920 * i; }

class EntityActivationTest : public GuestTest {
 protected:
  EntityActivationTest() {
    PlaceF32(kLimit, 1000.0f);
    entry_ = Alloc(16);
    PlaceU32(entry_ + 0, 0x40001000);
    PlaceU32(entry_ + 4, 0x40002000);
    PlaceU32(entry_ + 8, 0x40003000);
    reset_word_ = Alloc(16);
    for (uint32_t i = 0; i < 128; ++i) PlaceU32(Record(i) + 512, reset_word_);
  }
  void Fill() {
    for (uint32_t w = 0; w < 4; ++w) PlaceU32(kBitmap + 4 * w, 0xFFFFFFFFu);
  }
  // An evictable record of a full pool.
  void Evictable(uint32_t i, float key) {
    PlaceU32(Record(i) + 640, 0x500 + i);
    PlaceF32(Record(i) + 644, key);
  }
  uint32_t Activate() {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = entry_;
    ctx.r5.u64 = 3;
    sub_82280E98(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t entry_, reset_word_;
  // The lowest clear bit of the 128-bit map, or -1.
  GuestDouble lowest_clear_{0x8226ACF0, [](PPCContext& c, uint8_t* b) {
                              for (uint32_t i = 0; i < 128; ++i)
                                if (!(rex::LoadU32(b, c.r3.u32 + 4 * (i / 32)) >> (i & 31) & 1)) {
                                  SetResult(c, i);
                                  return;
                                }
                              SetResult(c, 0xFFFFFFFFFFFFFFFFull);
                            }};
  GuestDouble setup_{0x82278038};
  GuestDouble release_{0x820BC6D0};
  GuestDouble rebind_{0x8224F110};
};

TEST_F(EntityActivationTest, FreeSlotIsTakenSetUpAndBound) {
  PlaceU32(kBitmap + 0, 0xFFFFFFFFu);
  PlaceU32(kBitmap + 4, 0xFFFFFFFFu);
  PlaceU32(kBitmap + 8, 0x0000FFFFu);  // lowest free: 80
  Evictable(5, 1.0f);
  EXPECT_EQ(Activate(), 1u);
  EXPECT_EQ(release_.count(), 0u);
  EXPECT_EQ(U32(kBitmap + 8), 0x0001FFFFu);
  EXPECT_EQ(U32(kBitmap + 12), 0u);
  ASSERT_EQ(setup_.count(), 1u);
  const auto& s = setup_.calls()[0];
  EXPECT_EQ(s.u32(3), Record(80));
  EXPECT_EQ(s.u32(4), 0x40003000u);
  EXPECT_EQ(s.u32(5), 0x40001000u);
  EXPECT_EQ(s.u32(6), 0x40002000u);
  EXPECT_EQ(s.u32(7), 3u);
  EXPECT_EQ(U32(reset_word_), 0xFFFFFFFFu);
  EXPECT_EQ(U8(Record(80) + 1904), 5u);
  EXPECT_EQ(U8(Record(80) + 600), 1u);
  ASSERT_EQ(rebind_.count(), 1u);
  const auto& r = rebind_.calls()[0];
  EXPECT_EQ(r.u32(3), kWorld + 100144);
  EXPECT_EQ(r.u32(4), entry_);
  EXPECT_EQ(r.u32(5) & 0xFF, 80u);
  EXPECT_EQ(r.u32(6), Record(80));
}

// The scan passes over held records, records without a handle and keys not below the limit; of
// equal smallest keys the lower index goes.
TEST_F(EntityActivationTest, FullPoolEvictsTheSmallestEligibleKey) {
  Fill();
  Evictable(2, 1.0f);
  PlaceU8(Record(2) + 599, 1);      // held
  PlaceF32(Record(3) + 644, 0.5f);  // no handle
  Evictable(4, 1000.0f);            // at the limit
  Evictable(40, 7.0f);
  Evictable(100, 7.0f);
  Evictable(120, 9.0f);
  EXPECT_EQ(Activate(), 1u);
  ASSERT_EQ(release_.count(), 1u);
  EXPECT_EQ(release_.calls()[0].u32(3), 0x82CCB1B0u);
  EXPECT_EQ(release_.calls()[0].u32(4), 0x500u + 40);
  ASSERT_EQ(setup_.count(), 1u);
  EXPECT_EQ(setup_.calls()[0].u32(3), Record(40));
  EXPECT_EQ(U32(kBitmap + 4), 0xFFFFFFFFu);
  EXPECT_EQ(rebind_.calls()[0].u32(5) & 0xFF, 40u);
}

// A full pool that cannot make room (eviction off, or nothing eligible) answers 0 and changes
// nothing.
TEST_F(EntityActivationTest, FullPoolWithoutRoomRefuses) {
  struct Case {
    const char* name;
    bool eviction_off;
    bool eligible;
  };
  for (const Case& c : {Case{"eviction off", true, true}, Case{"nothing eligible", false, false}}) {
    SCOPED_TRACE(c.name);
    Fill();
    PlaceU8(kEvictionOff, c.eviction_off ? 1 : 0);
    for (uint32_t i = 0; i < 128; ++i) {
      PlaceU32(Record(i) + 640, 0);
      PlaceU8(Record(i) + 1904, 0);
    }
    if (c.eligible) Evictable(9, 1.0f);
    Evictable(10, 1.0f);
    PlaceU8(Record(10) + 599, 1);
    EXPECT_EQ(Activate(), 0u);
    EXPECT_EQ(release_.count(), 0u);
    EXPECT_EQ(setup_.count(), 0u);
    EXPECT_EQ(rebind_.count(), 0u);
    EXPECT_EQ(U8(Record(9) + 1904), 0u);
  }
}

}  // namespace
