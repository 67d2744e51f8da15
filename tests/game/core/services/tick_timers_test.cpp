// Tick timers over tables of clock readings (stopped and running ticks, whole steps, remainders
// and their carry, a requested step size), their set-up and whole rate, the global tick counter
// and the step timer's lengths from the performance-counter frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kCounter = 0x82D2AE48;
constexpr uint32_t kDefaultScale = 0x82D2A9E4;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kUnit = 0x82000B34;
constexpr uint32_t kRounding = 0x820063D4;
constexpr uint32_t kLengthFactor = 0x8200FDBC;

// Running time of s whole steps and p remaining ticks of n ticks per step: the exact product of
// p and the per-tick time plus the single-precision step time, rounded once.
float Expected(int32_t s, int32_t p, int32_t n, float scale) {
  const float per_tick = scale / static_cast<float>(n);
  const float steps = static_cast<float>(s) * scale;
  return static_cast<float>(static_cast<double>(p) * per_tick + static_cast<double>(steps));
}

class TickTimerTest : public GuestTest {
 protected:
  TickTimerTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kUnit, 1.0f);
    PlaceF32(kDefaultScale, kScale);
    timer_ = Alloc(64);
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(timer_ + i, 0xCD);
  }
  void SetUp(uint32_t counter) {
    PlaceU32(kCounter, counter);
    EXPECT_EQ(Call(ctx, base(), sub_82363C80, timer_).u32(), 1u);
  }
  float Update() { return Call(ctx, base(), sub_8236BE50, timer_).f32(); }

  // The step change as its own description has it: a remainder more than half a step rounds up
  // to a whole step when going to one tick per step, otherwise it is rescaled and rounded up.
  GuestDouble step_change{0x82363CE8, [](PPCContext& c, uint8_t* b) {
                            const uint32_t t = c.r3.u32;
                            const int32_t old_n = rex::LoadU32(b, t + 28);
                            const int32_t new_n = rex::LoadU32(b, t + 40);
                            int32_t count = rex::LoadU32(b, t + 20);
                            if (new_n == 1) {
                              if (count > old_n / 2)
                                rex::StoreU32(b, t + 16, rex::LoadU32(b, t + 16) + 1);
                              count = 0;
                            } else {
                              count = (count * new_n + old_n - 1) / old_n;
                            }
                            rex::StoreU32(b, t + 20, count);
                            rex::StoreU32(b, t + 28, new_n);
                            rex::StoreF32(b, t + 32, rex::LoadF32(b, t) / new_n);
                            SetResult(c, t);
                          }};

  static constexpr float kScale = 0.0170013f;
  uint32_t timer_ = 0;
};

TEST_F(TickTimerTest, SetUpCountsFromTheCounter) {
  SetUp(5000);
  EXPECT_EQ(F32(timer_), kScale);
  for (uint32_t o = 4; o <= 20; o += 4) EXPECT_EQ(U32(timer_ + o), 0u) << o;
  EXPECT_EQ(U32(timer_ + 24), 5000u);
  EXPECT_EQ(U32(timer_ + 28), 1u);
  EXPECT_EQ(F32(timer_ + 32), kScale);
  EXPECT_EQ(F32(timer_ + 36), 0.0f);
  EXPECT_EQ(U32(timer_ + 40), 1u);
  EXPECT_EQ(U8(timer_ + 44), 0);
  EXPECT_EQ(U8(timer_ + 48), 0xCD);

  // A second set-up after three fixed steps differs only in the base.
  uint8_t first[48];
  for (uint32_t i = 0; i < 48; ++i) first[i] = U8(timer_ + i);
  for (int i = 0; i < 3; ++i) Call(ctx, base(), sub_82363C10);
  EXPECT_EQ(U32(kCounter), 5003u);
  SetUp(U32(kCounter));
  for (uint32_t i = 0; i < 48; ++i) {
    if (i >= 24 && i < 28) continue;
    EXPECT_EQ(U8(timer_ + i), first[i]) << i;
  }
  EXPECT_EQ(U32(timer_ + 24), 5003u);
}

TEST_F(TickTimerTest, UpdatesOverClockReadings) {
  struct Reading {
    uint32_t counter;
    bool running;
    int32_t stopped, steps, partial;
  };
  SetUp(1000);
  PlaceU32(timer_ + 28, 3);
  PlaceU32(timer_ + 40, 3);
  const Reading readings[] = {
      {1000, false, 0, 0, 0},  // nothing has passed yet
      {1004, false, 4, 0, 0},  // idle ticks
      {1004, true, 4, 0, 0},   // same tick: unchanged
      {1009, true, 4, 1, 2},   // five ticks: a step and two
      {1010, true, 4, 1, 3},   // a remainder of a whole step stays
      {1011, true, 4, 2, 1},   // and carries once it is exceeded
      {1020, false, 13, 2, 1}, {1029, true, 13, 5, 1},
  };
  for (const Reading& r : readings) {
    SCOPED_TRACE(r.counter);
    PlaceU32(kCounter, r.counter);
    PlaceU8(timer_ + 44, r.running);
    const float result = Update();
    EXPECT_EQ(static_cast<int32_t>(U32(timer_ + 12)), r.stopped);
    EXPECT_EQ(static_cast<int32_t>(U32(timer_ + 16)), r.steps);
    EXPECT_EQ(static_cast<int32_t>(U32(timer_ + 20)), r.partial);
    EXPECT_EQ(U32(timer_ + 4), r.counter);
    EXPECT_EQ(U32(timer_ + 8), r.counter - 1000);
    EXPECT_EQ(result, Expected(r.steps, r.partial, 3, kScale));
    EXPECT_EQ(F32(timer_ + 36), result);
  }
  EXPECT_EQ(step_change.count(), 0u);
}

TEST_F(TickTimerTest, OneTickPerStepKeepsNoRemainder) {
  SetUp(70);
  PlaceU8(timer_ + 44, 1);
  for (uint32_t counter : {71u, 75u, 90u}) {
    PlaceU32(kCounter, counter);
    EXPECT_EQ(Update(), static_cast<float>(counter - 70) * kScale);
    EXPECT_EQ(U32(timer_ + 20), 0u);
  }
}

TEST_F(TickTimerTest, RequestedStepSizeAppliesWhenTheCounterMoves) {
  SetUp(200);
  PlaceU8(timer_ + 44, 1);
  Call(ctx, base(), sub_82363CE0, timer_, 4);
  EXPECT_EQ(U32(timer_ + 40), 4u);
  EXPECT_EQ(U32(timer_ + 28), 1u);
  PlaceU32(kCounter, 200);
  PlaceU32(timer_ + 4, 200);
  Update();
  EXPECT_EQ(step_change.count(), 0u) << "the counter did not move";

  // From 1 to 4 ticks per step, then six running ticks: a step and two.
  PlaceU32(kCounter, 206);
  EXPECT_EQ(Update(), Expected(1, 2, 4, kScale));
  ASSERT_EQ(step_change.count(), 1u);
  EXPECT_EQ(step_change.calls()[0].u32(3), timer_);
  EXPECT_EQ(U32(timer_ + 16), 1u);
  EXPECT_EQ(U32(timer_ + 20), 2u);

  // Back to one tick per step: the change reads the counter again after it runs.
  Call(ctx, base(), sub_82363CE0, timer_, 1);
  GuestDouble counting_change(0x82363CE8, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32 + 28, 1);
    rex::StoreU32(b, c.r3.u32 + 20, 0);
    rex::StoreU32(b, kCounter, 209);
  });
  PlaceU32(kCounter, 207);
  EXPECT_EQ(Update(), 4.0f * kScale);
  EXPECT_EQ(U32(timer_ + 4), 209u);
  EXPECT_EQ(U32(timer_ + 8), 9u);
}

TEST_F(TickTimerTest, WholeRateOfTheScale) {
  PlaceF32(kRounding, 0.4999f);
  struct Case {
    float scale;
    uint32_t rate;
  };
  const Case cases[] = {
      {0.3f, 3u},             // 3.33 + 0.4999
      {1.0f / 60.0f, 60u},    // 60.000 + 0.4999
      {0.0059f, 169u},        // 169.49 + 0.4999 = 169.99
      {-0.25f, 0xFFFFFFFCu},  // -4 - 0.4999
      {0.0f, 0x7FFFFFFFu},    // +infinity saturates
      {std::numeric_limits<float>::quiet_NaN(), 0x80000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    PlaceF32(timer_, c.scale);
    EXPECT_EQ(Call(ctx, base(), sub_82363BC0, timer_).u32(), c.rate);
  }
}

TEST_F(TickTimerTest, StepTimerLengthsFromTheCounterFrequency) {
  uint64_t frequency = 0;
  GuestDouble query(0x825AF8E8, [&](PPCContext& c, uint8_t* b) {
    rex::StoreU64(b, c.r3.u32, frequency);
    SetResult(c, 1);
  });
  const uint32_t timer = Alloc(64);
  struct Case {
    uint64_t frequency;
    float factor, step, second;
    int64_t step_ticks, second_ticks;
  };
  const Case cases[] = {
      // 50000001 is not a float: the product is rounded to 50000000 before the factor.
      {50000001, 1.0f, 1.0f, 0.0f, 50000000, 0},
      {1000, 2.5f, 0.5f, 3.0f, 1250, 7500},
      {1000, 2.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), -1250,
       std::numeric_limits<int64_t>::min()},
      {1000, 2.5f, 1e30f, -1e30f, std::numeric_limits<int64_t>::max(),
       std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step_ticks);
    frequency = c.frequency;
    PlaceF32(kLengthFactor, c.factor);
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(timer + i, 0xCD);
    const size_t before = query.count();
    Call(ctx, base(), sub_82363D80, timer, c.step, c.second);
    EXPECT_EQ(query.count() - before, 2u);
    EXPECT_EQ(static_cast<int64_t>(rex::LoadU64(base(), timer + 32)), c.step_ticks);
    EXPECT_EQ(static_cast<int64_t>(rex::LoadU64(base(), timer + 24)), c.second_ticks);
    EXPECT_EQ(U32(timer + 44), 0xFFFFFFFFu);
    EXPECT_EQ(U32(timer + 48), 0u);
    EXPECT_EQ(U32(timer + 20), 0xCDCDCDCDu);
    EXPECT_EQ(U32(timer + 40), 0xCDCDCDCDu);
  }
}

}  // namespace
