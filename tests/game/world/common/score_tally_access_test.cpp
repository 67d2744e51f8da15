// Accessors of the score tally, the counter sum and the scale-down by a power.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kTally = 0x82CDF3A8;

class TallyTest : public GuestTest {
 protected:
  TallyTest() { PlaceF32(0x82000B30, -0.0f); }
  uint64_t Run(void (*f)(PPCContext&, uint8_t*), uint64_t r3, uint64_t r4 = 0, uint64_t r5 = 0) {
    ctx.r3.u64 = r3;
    ctx.r4.u64 = r4;
    ctx.r5.u64 = r5;
    f(ctx, base());
    return ctx.r3.u64;
  }
};

TEST_F(TallyTest, PresetObjectByKind) {
  const uint32_t a = Alloc(500), b = Alloc(500);
  PlaceU8(a + 491, 3);
  PlaceU8(b + 491, 7);
  PlaceU32(kTally + 24, a);
  PlaceU32(kTally + 28, b);
  struct Case {
    int32_t count;
    uint32_t key;
    int32_t expected;
  } cases[] = {{2, 7, 1}, {2, 0x103, 0}, {1, 7, -1}, {0, 3, -1}, {-1, 3, -1}};
  for (const Case& c : cases) {
    PlaceU32(kTally + 32, static_cast<uint32_t>(c.count));
    EXPECT_EQ(static_cast<int32_t>(Run(sub_820AFEC0, kTally, c.key)), c.expected);
  }
}

TEST_F(TallyTest, CounterSumWithSignedMultiplier) {
  const uint32_t record = Alloc(64);
  const uint32_t counters[] = {1, 2, 3, 0xFFFFFFFF};  // 5
  for (uint32_t k = 0; k < 4; ++k) PlaceU32(record + 40 + 4 * k, counters[k]);
  for (const auto& [m, expected] : {std::pair<uint8_t, int32_t>{0, 5}, {0xFF, -5}, {3, 15}}) {
    PlaceU8(record + 60, m);
    EXPECT_EQ(static_cast<int32_t>(Run(sub_820AFF08, 0xDEAD, record)), expected);
  }
}

TEST_F(TallyTest, CategoryCodesAppendWhileActiveAndRoomRemains) {
  PlaceU8(kTally + 1920, 1);
  for (uint32_t code = 1; code <= 7; ++code) Run(sub_820AFF40, kTally, 100 + code, 1);
  EXPECT_EQ(U8(kTally + 1903 + 1), 5);
  for (uint32_t j = 0; j < 5; ++j) EXPECT_EQ(U32(kTally + 1264 + 20 + 4 * j), 101 + j);
  EXPECT_EQ(U32(kTally + 1264 + 40), 0u);  // nothing past the fifth
  PlaceU8(kTally + 1920, 0);
  Run(sub_820AFF40, kTally, 9, 0);
  EXPECT_EQ(U8(kTally + 1903), 0);
}

TEST_F(TallyTest, ScaleDownRoundsHalfAwayFromZero) {
  PlaceF64(0x8200F9F8, 10.0);
  PlaceF32(0x820063D4, 0.5f);
  struct Case {
    int32_t n, v, expected;
  } cases[] = {{0, 1234, 1234}, {-3, 77, 77},    {1, 1234, 123},          {1, 1235, 124},
               {2, -1250, -13}, {2, -1249, -12}, {3, 2000000000, 2000000}};
  for (const Case& c : cases) {
    ctx.r3.u64 = 0xDEAD;
    ctx.r4.s64 = c.n;
    ctx.r5.s64 = c.v;
    sub_820AFF88(ctx, base());
    EXPECT_EQ(ctx.r3.s32, c.expected) << c.n << " " << c.v;
  }
}

TEST_F(TallyTest, MultiplierByModeAndFlaggedCount) {
  PlaceU32(kTally + 1748, 5);
  PlaceU32(kTally + 1752, 7);
  PlaceU32(kTally + 1756, 0x1FF);
  PlaceU32(kTally + 1916, 3);
  EXPECT_EQ(Run(sub_820B0048, kTally, 0), 8u);
  EXPECT_EQ(Run(sub_820B0048, kTally, 1), 4u);
  EXPECT_EQ(Run(sub_820B0048, kTally, 2), 0xFFu);
  PlaceU32(kTally + 1916, 9);
  EXPECT_EQ(Run(sub_820B0048, kTally, 1), 0xFEu);  // 7 - 9, the low byte
  for (const auto& [w, expected] :
       {std::pair<uint32_t, uint64_t>{0, 0}, {1, 0}, {3, 2}, {0x101, 0}}) {
    PlaceU32(kTally + 1252, w);
    EXPECT_EQ(Run(sub_820B0088, kTally, 0, 1), expected);
  }
}

TEST_F(TallyTest, RemovalMovesTheLastEntryIntoThePlace) {
  auto list = [&](uint32_t n) {
    PlaceU8(kTally + 1852, static_cast<uint8_t>(n));
    for (uint32_t k = 0; k < n; ++k) {
      PlaceU32(kTally + 44 + 4 * k, 0x100 + k);
      PlaceU32(kTally + 244 + 4 * k, 10 + k);
      PlaceF32(kTally + 444 + 4 * k, 1.5f + k);
      PlaceU32(kTally + 644 + 4 * k, 20 + k);
      PlaceF32(kTally + 844 + 4 * k, 2.5f + k);
      PlaceU32(kTally + 1044 + 4 * k, k);
      PlaceU8(kTally + 1853 + k, static_cast<uint8_t>(30 + k));
    }
  };
  PlaceU8(kTally + 1920, 1);
  list(3);
  Run(sub_820B00A0, kTally, 0x100);
  EXPECT_EQ(U8(kTally + 1852), 2);
  EXPECT_EQ(U32(kTally + 44), 0x102u);
  EXPECT_EQ(U32(kTally + 244), 12u);
  EXPECT_EQ(F32(kTally + 444), 3.5f);
  EXPECT_EQ(U32(kTally + 644), 22u);
  EXPECT_EQ(F32(kTally + 844), 4.5f);
  EXPECT_EQ(U8(kTally + 1853), 32);
  EXPECT_EQ(U32(kTally + 1044), 0xFFFFFFFFu);
  EXPECT_EQ(U32(kTally + 1044 + 8), 2u);  // not compacted
  for (uint32_t array : {44u, 244u, 644u}) EXPECT_EQ(U32(kTally + array + 8), 0u);
  for (uint32_t array : {444u, 844u}) EXPECT_EQ(U32(kTally + array + 8), 0x80000000u);
  EXPECT_EQ(U8(kTally + 1853 + 2), 0);
  // Unknown items and an inactive tally change nothing.
  Run(sub_820B00A0, kTally, 0x555);
  EXPECT_EQ(U8(kTally + 1852), 2);
  PlaceU8(kTally + 1920, 0);
  Run(sub_820B00A0, kTally, 0x101);
  EXPECT_EQ(U8(kTally + 1852), 2);
  // The only entry.
  PlaceU8(kTally + 1920, 1);
  list(1);
  Run(sub_820B00A0, kTally, 0x100);
  EXPECT_EQ(U8(kTally + 1852), 0);
  EXPECT_EQ(U32(kTally + 44), 0u);
  EXPECT_EQ(U32(kTally + 444), 0x80000000u);
  EXPECT_EQ(U32(kTally + 1044), 0xFFFFFFFFu);
}

}  // namespace
