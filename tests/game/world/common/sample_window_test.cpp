// The sample window record: reset, the window from the racer's motion and the window statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kNeutral = 0x82000B30;

class SampleWindowTest : public GuestTest {
 protected:
  SampleWindowTest() {
    record = Alloc(1112);
    PlaceF32(kNeutral, -0.5f);
    PlaceF32(0x8200ED38, 0.25f);  // K: value(b) = 10 - b / 4
    PlaceF32(0x8200D5F0, 10.0f);  // C1
  }
  void Stats(uint32_t centre) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = centre;
    ctx.r5.u64 = out;
    ctx.r6.u64 = out + 4;
    ctx.r7.u64 = out + 8;
    sub_820A76B8(ctx, base());
  }
  uint32_t record = 0, out = Alloc(12);
};

TEST_F(SampleWindowTest, ResetFillsTheTablesAndBindsTheRacer) {
  PlaceF64(0x8200ED58, 3.0);     // D1
  PlaceF64(0x8200ED50, -70.0);   // D2
  PlaceF32(0x8200ED48, 2.5f);    // F2
  PlaceF32(0x8200ED44, 100.0f);  // F3
  struct Case {
    float test;
    uint16_t fill;
  } cases[] = {{2.0f, 750}, {3.0f, 750}, {4.0f, static_cast<uint16_t>(-17500)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.test);
    PlaceF32(0x8200ED4C, c.test);
    for (uint32_t a = 0; a < 1112; a += 4) PlaceU32(record + a, 0x5A5A5A5A);
    ctx.r3.u64 = record;
    ctx.r4.u64 = 0x1234;
    sub_820A75D0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(U32(record + 80), 0x1234u);
    for (uint32_t i = 0; i < 256; i += 85) {
      EXPECT_EQ(U8(record + 84 + i), 0);
      EXPECT_EQ(U8(record + 340 + i), 0xFF);
      EXPECT_EQ(U16(record + 596 + 2 * i), c.fill);
    }
    EXPECT_EQ(F32(record + 56), -0.5f);
    EXPECT_EQ(F32(record + 76), -0.5f);
    EXPECT_EQ(U32(record + 60), 0x5A5A5A5Au);  // fourth floats of the rows stay
    EXPECT_EQ(U8(record + 1108) + U8(record + 1109) + U8(record + 1110), 0);
  }
  // An empty window reads the unfilled sample 0xFF.
  Stats(40);
  EXPECT_EQ(F32(out), 10.0f - 255 * 0.25f);
  EXPECT_EQ(F32(out + 4), 10.0f - 255 * 0.25f);
  EXPECT_EQ(F32(out + 8), -0.5f);
}

TEST_F(SampleWindowTest, WindowFollowsTheBodyAgainstTheRows) {
  const uint32_t player = Alloc(19200), sim = Alloc(520), frame = Alloc(64);
  PlaceU32(record + 80, player);
  PlaceU32(player + 18240, sim);
  PlaceU32(sim + 516, frame);
  PlaceVec3(player + 15792, 1, 0, 0);
  PlaceVec3(player + 15808, 0, 1, 0);
  PlaceF32(player + 18244, 1.0f);  // m
  PlaceF32(player + 18248, 2.0f);  // h
  PlaceF32(0x820063D4, 1.0f);      // K1
  PlaceF32(0x8202C4F8, 0.5f);      // K2
  PlaceF32(0x825E24D0, 1.0f);      // K3
  PlaceF32(0x82009594, 0.5f);      // K4
  struct Case {
    float vx, vy;  // the body's axis: w = |vx| + |vy|
    uint8_t high, low, width;
  } cases[] = {
      {-10.7f, 0, 139, 117, 7},                             // i1 10, j 5
      {0.0f, 0.0f, 129, 127, 2},  {126.0f, 0, 255, 1, 65},  // i1 126 reaches the end: n 255
      {200.0f, 0, 255, 155, 102},                           // past the end
      {3e9f, 0, 0x00, 0, 0x02},                             // saturated: j = 1.5e9 = 0x59682F00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vx);
    PlaceVec3(frame + 32, c.vx, c.vy, 0);
    ctx.r3.u64 = record;
    sub_820A77E0(ctx, base());
    EXPECT_EQ(U8(record + 1110), c.high);
    EXPECT_EQ(U8(record + 1109), c.low);
    EXPECT_EQ(U8(record + 1108), c.width);
  }
}

TEST_F(SampleWindowTest, StatisticsOverTheWindow) {
  for (uint32_t i = 0; i < 256; ++i) PlaceU8(record + 340 + i, static_cast<uint8_t>(i));
  struct Case {
    const char* name;
    uint8_t width;
    uint32_t centre;
    float average, maximum;
  } cases[] = {
      // value(b) = 10 - b / 4: samples 40..43 give 0, -0.25, -0.5, -0.75. The sum starts at
      // the neutral value -0.5.
      {"single sample", 1, 40, 0.0f, 0.0f},
      {"four around 42", 4, 42, (-0.5f - 1.5f) / 4, 0.0f},
      {"maximum never below the neutral value", 4, 100, (-0.5f - 59.5f) / 4, -0.5f},
      {"window from below index 0", 8, 2, -INFINITY, -0.5f},  // -0.5 / 0
      {"window leaving the table", 4, 255, (-0.5f - 160.5f) / 3, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(record + 1108, c.width);
    Stats(c.centre);
    EXPECT_FLOAT_EQ(F32(out), c.average);
    EXPECT_EQ(F32(out + 4), c.maximum);
    EXPECT_EQ(F32(out + 8), -0.5f);
  }
  // Flagged entries take no part: only 41 and 43 remain.
  PlaceU8(record + 84 + 40, 7);
  PlaceU8(record + 84 + 42, 7);
  PlaceU8(record + 1108, 4);
  Stats(42);
  EXPECT_EQ(F32(out), (-0.5f - 0.25f - 0.75f) / 2);  // the neutral value and 41, 43
  EXPECT_EQ(F32(out + 4), -0.25f);
}

}  // namespace
