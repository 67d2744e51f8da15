// Parameter ramps and cross-fades over tables of steps, the curve shapes, the pool's category
// ramps and the channel maps handed to the library.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rex/memory/be.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kCurveScale = 0x820459F8;
constexpr uint32_t kFirstCurve = 0x82695D18, kThirdCurve = 0x82696508;
constexpr uint32_t kCategoryDefaults = 0x82D13140, kCategoryRecords = 134036;

class RampTest : public GuestTest {
 protected:
  RampTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kCurveScale, 100.0f);
    ramp = Alloc(24);
  }
  void Start(float start, float target, float duration, uint32_t shape) {
    PlaceF32(ramp + 0, start);
    PlaceF32(ramp + 4, target);
    PlaceF32(ramp + 8, duration);
    PlaceU32(ramp + 12, shape);
    PlaceF32(ramp + 16, 0.0f);
  }
  void Update(float dt, float target) {
    ctx.r3.u64 = ramp;
    ctx.f1.f64 = dt;
    ctx.f2.f64 = target;
    sub_82348AE0(ctx, base());
  }
  uint32_t Finished() {
    ctx.r3.u64 = ramp;
    sub_82348B70(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t ramp = 0;
};

TEST_F(RampTest, ALinearRampOverATableOfSteps) {
  Start(0.1f, 0.7f, 2.0f, 0);
  const struct {
    float dt, target;
    float elapsed, current;
    uint32_t finished;
  } steps[] = {
      // current = fma(t, target - start, start), t = elapsed / duration.
      {0.5f, 0.7f, 0.5f, std::fmaf(0.25f, 0.7f - 0.1f, 0.1f), 0},
      {-0.5f, 0.7f, 0.5f, std::fmaf(0.25f, 0.7f - 0.1f, 0.1f), 0},  // negative time counts 0
      {0.5f, 0.3f, 1.0f, std::fmaf(0.5f, 0.3f - 0.1f, 0.1f), 0},    // new target, same start
      {0.5f, 0.7f, 1.5f, std::fmaf(0.75f, 0.7f - 0.1f, 0.1f), 0},
      {0.5f, 0.7f, 2.0f, std::fmaf(1.0f, 0.7f - 0.1f, 0.1f), 1},  // reaches the duration
      {0.5f, 0.9f, 2.0f, 0.9f, 1},                                // clamps and holds the target
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    Update(steps[i].dt, steps[i].target);
    EXPECT_EQ(F32(ramp + 4), steps[i].target);
    EXPECT_EQ(F32(ramp + 16), steps[i].elapsed);
    EXPECT_EQ(F32(ramp + 20), steps[i].current);
    EXPECT_EQ(Finished(), steps[i].finished);
  }
}

TEST_F(RampTest, CurveShapesReadTheirTablesAndOthersAreLinear) {
  for (uint32_t i = 0; i <= 100; ++i) {
    PlaceF32(kFirstCurve + 4 * i, 1000.0f + i);
    PlaceF32(kThirdCurve + 4 * i, 3000.0f + i);
  }
  const struct {
    uint32_t shape;
    float t, expected;
  } cases[] = {
      {0, 0.37f, 0.37f},   {7, 0.37f, 0.37f},  {1, 0.37f, 1037.0f}, {3, 0.999f, 3099.0f},
      {3, -2.0f, 3000.0f}, {1, 5.0f, 1100.0f}, {0, 5.0f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shape);
    ctx.r3.u64 = c.shape;
    ctx.f1.f64 = c.t;
    sub_82348968(ctx, base());
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), c.expected);
  }
  // A shaped ramp takes its position through the table.
  Start(1.0f, 3.0f, 4.0f, 1);
  Update(1.0f, 3.0f);  // t = 0.25: entry 25
  EXPECT_EQ(F32(ramp + 20), std::fmaf(1025.0f, 2.0f, 1.0f));
}

TEST_F(RampTest, ResetStartAndTheStoredTargetUpdate) {
  PlaceF32(0x8200FDBC, 0.3f);  // the default duration
  PlaceF32(ramp + 20, 0.55f);
  ctx.r3.u64 = ramp;
  sub_82348A68(ctx, base());
  EXPECT_EQ(F32(ramp + 0), 0.0f);
  EXPECT_EQ(F32(ramp + 8), 1.0f);
  EXPECT_EQ(U32(ramp + 12), 0u);
  EXPECT_EQ(F32(ramp + 20), 0.55f);  // left alone
  ctx.r3.u64 = ramp;
  ctx.f1.f64 = 0.2;
  ctx.f2.f64 = 0.8;
  ctx.f3.f64 = 0.0;  // not above zero: the default duration
  ctx.r7.u64 = 2;
  sub_82348A98(ctx, base());
  EXPECT_EQ(F32(ramp + 0), 0.2f);
  EXPECT_EQ(F32(ramp + 20), 0.2f);
  EXPECT_EQ(F32(ramp + 4), 0.8f);
  EXPECT_EQ(F32(ramp + 8), 0.3f);
  EXPECT_EQ(U32(ramp + 12), 2u);
  PlaceU32(ramp + 12, 0);
  ctx.r3.u64 = ramp;
  ctx.f1.f64 = 0.15;
  sub_8234C900(ctx, base());  // toward the stored target 0.8
  EXPECT_EQ(F32(ramp + 20), std::fmaf(0.15f / 0.3f, 0.8f - 0.2f, 0.2f));
  ctx.r3.u64 = ramp;
  sub_82348B90(ctx, base());
  EXPECT_EQ(static_cast<float>(ctx.f1.f64), F32(ramp + 20));
}

TEST_F(RampTest, ACrossFadeOverATableOfSteps) {
  const uint32_t fade = Alloc(32), target = Alloc(8), out = Alloc(8);
  PlaceF32(fade + 0, 0.2f);
  PlaceF32(fade + 4, 0.9f);
  PlaceU32(fade + 20, target);
  PlaceF32(fade + 24, 1.5f);
  PlaceF32(fade + 28, 1.5f);
  PlaceF32(target, 0.8f);
  PlaceF32(target + 4, 0.1f);
  auto step = [&](float dt) {
    ctx.r3.u64 = fade;
    ctx.r4.u64 = out;
    ctx.f1.f64 = dt;
    sub_82348CE0(ctx, base());
  };
  // Progress p = 1 - remaining / duration before the step; outputs fma(target - start, p, start).
  const struct { float dt, remaining_before; } steps[] = {{0.5f, 1.5f}, {0.5f, 1.0f}, {0.7f, 0.5f}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.remaining_before);
    step(s.dt);
    const float p = 1.0f - s.remaining_before / 1.5f;
    EXPECT_EQ(F32(out), std::fmaf(0.8f - 0.2f, p, 0.2f));
    EXPECT_EQ(F32(out + 4), std::fmaf(0.1f - 0.9f, p, 0.9f));
    EXPECT_EQ(F32(fade + 28), s.remaining_before - s.dt);
  }
  // Below zero: the target pair.
  step(0.1f);
  EXPECT_EQ(F32(out), 0.8f);
  EXPECT_EQ(F32(out + 4), 0.1f);
  EXPECT_EQ(F32(fade + 28), 0.5f - 0.7f);
  // Without a target the outputs stay.
  PlaceU32(fade + 20, 0);
  PlaceF32(out, 7.0f);
  step(0.1f);
  EXPECT_EQ(F32(out), 7.0f);
}

TEST_F(RampTest, CategoryRampsMoveTheirFactorsAndHoldTheTarget) {
  const uint32_t pool = Alloc(135100);
  ctx.r3.u64 = pool;
  sub_82348D78(ctx, base());
  EXPECT_EQ(F32(kCategoryDefaults + 20 * 5), 1.0f);
  EXPECT_EQ(U32(pool + 135000), 0u);
  const uint32_t target = Alloc(8);
  PlaceF32(target, 0.25f);
  PlaceF32(target + 4, 0.5f);
  const struct {
    uint32_t category;
    float length, left;
    bool has_target;
    float first, second, left_after;
  } cases[] = {
      // first = 1 + (0.25 - 1) * (1 - left / length), second likewise toward 0.5.
      {0, 2.0f, 1.5f, true, 1.0f + (0.25f - 1.0f) * (1.0f - 0.75f),
       1.0f + (0.5f - 1.0f) * (1.0f - 0.75f), 1.5f - 0.1f},
      {1, 0.0f, 0.0f, true, 0.25f, 0.5f, 0.0f},    // length zero: straight to the target
      {2, 2.0f, -0.3f, true, 0.25f, 0.5f, -0.3f},  // run out: holds the target
      {3, 2.0f, -0.3f, false, 1.0f, 1.0f, -0.3f},  // no target: unchanged
  };
  for (const auto& c : cases) {
    const uint32_t r = pool + kCategoryRecords + 32 * c.category;
    PlaceU32(r + 20, c.has_target ? target : 0);
    PlaceF32(r + 24, c.length);
    PlaceF32(r + 28, c.left);
  }
  ctx.r3.u64 = pool;
  ctx.f1.f64 = 0.1;
  sub_82349048(ctx, base());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    EXPECT_EQ(F32(kCategoryDefaults + 20 * c.category), c.first);
    EXPECT_EQ(F32(kCategoryDefaults + 20 * c.category + 4), c.second);
    EXPECT_EQ(F32(pool + kCategoryRecords + 32 * c.category + 28), c.left_after);
  }
}

TEST_F(RampTest, ChannelMapsByInputAndOutputChannels) {
  PlaceF32(0x8200FA08, 0.375f);
  struct Entry {
    uint8_t in, out;
    float volume;
  };
  const struct Case {
    uint32_t inputs, outputs;
    uint32_t result;
    std::vector<Entry> entries;
  } cases[] = {
      {1, 6, 1, {{0, 0, 1}, {0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {0, 5, 1}}},
      {2, 6, 1, {{0, 0, 1}, {1, 1, 1}, {0, 2, 0}, {1, 3, 0}, {0, 4, 0}, {1, 5, 0}}},
      {2, 2, 1, {{0, 0, 1}, {1, 1, 1}}},
      {4, 2, 1, {{0, 0, 1}, {1, 1, 1}, {1, 0, 0.375f}, {2, 1, 0.375f}}},
      {4, 6, 1, {{0, 0, 1}, {1, 1, 1}, {2, 4, 1}, {3, 5, 1}, {0, 3, 0}, {0, 2, 0}}},
      {3, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inputs << " to " << c.outputs);
    const uint32_t map = Alloc(8), entries = Alloc(64);
    PlaceU32(map + 4, entries);
    PlaceU8(map, 0xEE);
    ctx.r3.u64 = c.inputs;
    ctx.r4.u64 = c.outputs;
    ctx.r5.u64 = map;
    sub_823497D8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    EXPECT_EQ(U8(map), c.result ? c.outputs : 0xEE);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(U8(entries + 8 * i), c.entries[i].in);
      EXPECT_EQ(U8(entries + 8 * i + 1), c.entries[i].out);
      EXPECT_EQ(F32(entries + 8 * i + 4), c.entries[i].volume);
    }
    if (!c.result) {
      EXPECT_EQ(U32(entries), 0u);
    }
  }
}

}  // namespace
