// The level meter: set-up, set, per-frame drain with level changes, and fill.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kMeter = 0x826B4040;

class LevelMeterTest : public GuestTest {
 protected:
  LevelMeterTest() {
    PlaceF32(0x82000B30, 0.25f);  // after a rise
    PlaceF32(0x82000B34, 0.75f);  // after a drop
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82004638, 0.625f);
    PlaceF32(0x8200FE18, 0.125f);  // low
    PlaceF32(0x8200D8B4, 1.0f);    // high
    const float drain[4] = {0.5f, 1.0f, 1.5f, 2.0f}, fill[4] = {1.0f, 2.0f, 4.0f, 8.0f};
    for (uint32_t i = 0; i < 4; ++i) {
      PlaceF32(0x8200E808 + 4 * i, drain[i]);
      PlaceF32(0x8200E7F8 + 4 * i, fill[i]);
    }
  }
  void Set(int32_t level, float fill, uint8_t hold = 0) {
    PlaceF32(kMeter + 4, fill);
    PlaceU32(kMeter + 8, static_cast<uint32_t>(level));
    PlaceU8(kMeter + 16, hold);
  }
  void Drain() {
    ctx.r3.u64 = kMeter;
    sub_820B7980(ctx, base());
  }
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
};

TEST_F(LevelMeterTest, SetUpAndSet) {
  ctx.r3.u64 = kMeter;
  sub_820B78C0(ctx, base());
  EXPECT_EQ(F32(kMeter), 0.75f);
  EXPECT_EQ(F32(kMeter + 4), 0.5f);
  EXPECT_EQ(U32(kMeter + 8), 0u);
  EXPECT_EQ(U32(kMeter + 12), 0xFFFFFFFFu);
  struct Case {
    int32_t level;
    uint8_t divide, frozen, refused;
    float rate, fill;
  } cases[] = {
      {2, 0, 0, 0, 3.0f, 0.625f}, {0, 1, 0, 0, 1.5f, 0.125f}, {-1, 0, 0, 0, 3.0f, 0.125f},
      {2, 0, 1, 0, 9.0f, 9.0f},   {2, 0, 0, 1, 9.0f, 9.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    PlaceF32(kMeter, 9.0f);
    PlaceF32(kMeter + 4, 9.0f);
    PlaceU8(kMeter + 16, 1);
    PlaceU8(0x82D12F7B, c.frozen);
    PlaceU8(0x82D12F7A, c.refused);
    ctx.r3.u64 = kMeter;
    ctx.f1.f64 = 3.0;
    ctx.f2.f64 = 2.0;
    ctx.r5.u64 = static_cast<uint64_t>(static_cast<int64_t>(c.level));
    ctx.r7.u64 = c.divide ? 0x101 : 0x100;
    sub_820B78F0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(F32(kMeter), c.rate);
    EXPECT_EQ(F32(kMeter + 4), c.fill);
    const bool changed = !c.frozen && !c.refused;
    EXPECT_EQ(U8(kMeter + 16), changed ? 0 : 1);
    if (changed) {
      EXPECT_EQ(static_cast<int32_t>(U32(kMeter + 8)), c.level);
    }
  }
}

TEST_F(LevelMeterTest, DrainMovesTheLevelAtItsBounds) {
  struct Case {
    const char* what;
    int32_t level;
    float fill;
    uint8_t hold;
    int32_t level_after;
    float fill_after;
  } cases[] = {
      {"a plain drain", 1, 0.75f, 0, 1, 0.5f},
      {"over the top: up a level", 1, 1.5f, 0, 2, 0.25f},
      {"at the top level it stays over", 3, 2.0f, 0, 3, 1.5f},
      {"below the bottom: down a level", 2, 0.375f, 0, 1, 0.75f},
      {"at level 0 held at the bottom", 0, 0.125f, 0, 0, 0.125f},
      {"held: no drain but the level still rises", 0, 1.25f, 1, 1, 0.25f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(c.level, c.fill, c.hold);
    Drain();
    EXPECT_EQ(static_cast<int32_t>(U32(kMeter + 8)), c.level_after);
    EXPECT_EQ(F32(kMeter + 4), c.fill_after);
  }
  // A rise whose start lies below the bottom is followed at once by a drop.
  PlaceF32(0x82000B30, 0.0625f);
  Set(1, 1.5f);
  Drain();
  EXPECT_EQ(U32(kMeter + 8), 1u);
  EXPECT_EQ(F32(kMeter + 4), 0.75f);
}

TEST_F(LevelMeterTest, FillByRateAndLevelFactorAndFreezing) {
  PlaceF32(kMeter, 0.5f);
  Set(2, 0.25f);
  ctx.r3.u64 = kMeter;
  ctx.f1.f64 = 0.125;
  sub_820B7A68(ctx, base());
  EXPECT_EQ(F32(kMeter + 4), 0.5f);  // 0.25 + 0.5 x 4 x 0.125
  PlaceU8(0x82D12F7B, 1);
  ctx.r3.u64 = kMeter;
  ctx.f1.f64 = 100.0;
  sub_820B7A68(ctx, base());
  Drain();
  EXPECT_EQ(F32(kMeter + 4), 0.5f);
  EXPECT_EQ(U32(kMeter + 8), 2u);
  EXPECT_EQ(step.count(), 0u);
}

}  // namespace
