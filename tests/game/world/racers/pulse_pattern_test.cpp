// Random integers in a range and the pulse pattern's start test, start and frame update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kScale = 0x8200D594, kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kRangeOffset = 0x8200D574, kValueScale = 0x8200D550;
constexpr uint32_t kInputLimit = 0x8200D778, kLevelLimit = 0x8200D5F0;
constexpr uint32_t kStepPeriod = 0x8200D6EC, kRestTime = 0x8200D6F0;
constexpr uint32_t kChance0 = 0x8200ED80, kChance1 = 0x820063D4, kRunSpan = 0x8202C4F4;
constexpr uint32_t kPatternTable = 0x8200D6F8, kCycleIndex = 0x827A7D50;
constexpr uint32_t kWorldState = 0x8276F8D8, kTuning = 0x8276F8E8;
constexpr float kScaleValue = 2.3e-10f;  // a little below 2^-32, inexact

// The generator written differently: a 16-bit rotation less 0x10000 for a set top bit.
uint32_t NextDraw(uint32_t& s0, uint32_t& s1) {
  const uint32_t rotated = (s0 << 16) | (s0 >> 16);
  s0 = rotated - ((s0 & 0x80000000u) ? 0x10000u : 0u) + s1;
  s1 += s0;
  return s0;
}

class PulseTest : public GuestTest {
 protected:
  PulseTest() {
    PlaceF32(kScale, kScaleValue);
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    pattern = Alloc(96);
    owner = Alloc(19200);
    other = Alloc(19200);
    PlaceU32(pattern + 68, owner);
  }
  void SetWorldState(uint32_t s0, uint32_t s1) {
    PlaceU32(kWorldState, s0);
    PlaceU32(kWorldState + 4, s1);
  }
  uint32_t pattern = 0, owner = 0, other = 0;
};

TEST_F(PulseTest, RandomIntegerSpansTheBounds) {
  PlaceF32(kRangeOffset, 0.01f);
  const uint32_t state = Alloc(8);
  struct Case {
    uint32_t s0, s1;
    int32_t a, b;
  } cases[] = {{0x12345678, 0x9ABCDEF0, 3, 5},
               {0xFFFF0001, 0x7, -10, 10},
               {0x80000000, 0x0, 0, 8},
               {0x0001FFFF, 0xF0000000, -3, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    PlaceU32(state, c.s0);
    PlaceU32(state + 4, c.s1);
    uint32_t s0 = c.s0, s1 = c.s1;
    const uint32_t d = NextDraw(s0, s1);
    const double u = static_cast<float>(static_cast<float>(d) * kScaleValue);
    const float w = static_cast<float>(static_cast<float>(c.b + 1.0f) - 0.01f) - c.a;
    const int32_t expected = static_cast<int32_t>(
        std::trunc(static_cast<float>(static_cast<double>(c.a) + static_cast<double>(w) * u)));
    ctx.r3.u64 = state;
    ctx.r4.s64 = c.a;
    ctx.r5.s64 = c.b;
    sub_820A5820(ctx, base());
    EXPECT_EQ(ctx.r3.s32, expected);
    // Truncation toward zero: a range below zero can answer one above its high bound.
    if (c.a >= 0) {
      EXPECT_GE(ctx.r3.s32, c.a);
      EXPECT_LE(ctx.r3.s32, c.b);
    }
    EXPECT_EQ(U32(state), s0);
    EXPECT_EQ(U32(state + 4), s1);
  }
}

class StartTest : public PulseTest {
 protected:
  StartTest() {
    PlaceF32(kValueScale, 1.5f);
    PlaceF32(kInputLimit, 2.0f);
    PlaceF32(kLevelLimit, 0.75f);
    PlaceF32(kTuning + 216, 3.0f);  // least other value
    PlaceF32(kTuning + 264, 1.2f);  // largest gap
    PlaceF32(kTuning + 280, 0.5f);  // least alignment
    PlaceU32(pattern + 72, other);
    PlaceU8(owner + 15480, 2);
    PlaceU8(other + 15480, 0xFD);  // -3
    entries = Alloc(16 * 200);
    PlaceF32(entries + 2 * 200 + 188, 2.5f);   // owner: 3.75 scaled
    PlaceF32(entries + 13 * 200 + 188, 3.0f);  // other: 4.5 scaled, gap 0.75
    PlaceF32(pattern + 60, -1.9f);
    PlaceF32(owner + 18248, 1.0f);  // |input| limit 2
    PlaceVec3(owner + 15184, 0.5f, 0.25f, 1.0f);
    PlaceVec3(owner + 48, 0.4f, 0.8f, 0.1f);  // dot 0.2+0.2+0.1 = 0.5
    PlaceF32(pattern + 56, 0.75f);
    PlaceU8(owner + 18222, 0);
  }
  uint32_t Run() {
    GuestDouble lookup(0x8223D0B0, [this](PPCContext& c, uint8_t*) {
      SetResult(c, entries + 200 * static_cast<uint32_t>((c.r4.s32 + 16) % 16));
    });
    ctx.r3.u64 = pattern;
    sub_820A6000(ctx, base());
    lookups = lookup.count();
    if (lookups == 2) {
      EXPECT_EQ(lookup.calls()[0].u32(3), 0x82AFE6E0u);
      EXPECT_EQ(static_cast<int32_t>(lookup.calls()[0].u32(4)), 2);
      EXPECT_EQ(static_cast<int32_t>(lookup.calls()[1].u32(4)), -3);
    }
    return ctx.r3.u32;
  }
  uint32_t entries = 0;
  size_t lookups = 0;
};

TEST_F(StartTest, EveryConditionCanRefuse) {
  EXPECT_EQ(Run(), 1u);
  EXPECT_EQ(lookups, 2u);
  struct Case {
    const char* what;
    uint32_t address;
    float value;
    uint32_t expected;
  } cases[] = {
      {"other value just low", kTuning + 216, 4.5001f, 0},
      {"other value equal", kTuning + 216, 4.5f, 1},
      {"gap over", kTuning + 264, 0.7f, 0},
      {"gap equal", kTuning + 264, 0.75f, 1},
      {"input at limit", pattern + 60, 2.0f, 0},
      {"input negative at limit", pattern + 60, -2.0f, 0},
      {"alignment short", kTuning + 280, 0.5001f, 0},
      {"level over", pattern + 56, 0.7501f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float saved = F32(c.address);
    PlaceF32(c.address, c.value);
    EXPECT_EQ(Run(), c.expected);
    PlaceF32(c.address, saved);
  }
  PlaceU8(owner + 18222, 1);
  EXPECT_EQ(Run(), 0u);
}

TEST_F(StartTest, NoOtherObjectRefusesWithoutLookup) {
  PlaceU32(pattern + 72, 0);
  EXPECT_EQ(Run(), 0u);
  EXPECT_EQ(lookups, 0u);
}

class StartPatternTest : public PulseTest {
 protected:
  StartPatternTest() {
    PlaceF32(kChance0, 0.3f);
    PlaceF32(kChance1, 0.6f);
    PlaceF32(kRunSpan, 3.3f);
    PlaceF32(kStepPeriod, 0.2f);
    for (uint32_t i = 0; i < 16; ++i) PlaceU32(kPatternTable + 4 * i, 0x1000 + i);
    PlaceU32(kCycleIndex, 15);
    PlaceU32(pattern + 84, 0xDEADBEEF);
    PlaceF32(pattern + 80, 9.0f);
  }
  void Start(uint32_t mode) {
    ctx.r3.u64 = pattern;
    ctx.r4.u64 = mode;
    sub_820A6138(ctx, base());
  }
};

TEST_F(StartPatternTest, ModesDrawTheChanceThenTheRunTime) {
  // The first draw from (1, 0) is 0x10000 (unit tiny: below any chance); from 0xFFFF0000 with
  // s1 = 0xFFFF0000 it is large.
  struct Case {
    uint32_t mode, s0, s1;
    bool starts;
    int draws;
  } cases[] = {
      {1, 1, 0, false, 1},
      {0, 1, 0, false, 1},
      {1, 0x7FFF0000, 0xC0000000, true, 2},
      {0, 0x7FFF0000, 0xC0000000, true, 2},
      {2, 1, 0, true, 1},
      {7, 1, 0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SetWorldState(c.s0, c.s1);
    PlaceU8(pattern + 88, 0);
    PlaceF32(pattern + 76, 0.0f);
    PlaceU32(kCycleIndex, 15);
    uint32_t s0 = c.s0, s1 = c.s1;
    float unit = 0;
    for (int k = 0; k < c.draws; ++k) unit = static_cast<float>(NextDraw(s0, s1)) * kScaleValue;
    Start(c.mode);
    EXPECT_EQ(U32(kWorldState), s0);
    EXPECT_EQ(U32(kWorldState + 4), s1);
    EXPECT_EQ(U8(pattern + 88), c.starts ? 1 : 0);
    if (c.starts) {
      EXPECT_EQ(U32(kCycleIndex), 0u);
      EXPECT_EQ(U32(pattern + 84), 0x100Fu);
      EXPECT_EQ(F32(pattern + 80), 0.2f);
      EXPECT_EQ(F32(pattern + 76),
                static_cast<float>(static_cast<double>(0.6f) + static_cast<double>(3.3f) * unit));
    } else {
      EXPECT_EQ(U32(kCycleIndex), 15u);
      EXPECT_EQ(U32(pattern + 84), 0xDEADBEEFu);
    }
  }
}

TEST_F(StartPatternTest, ActiveOrRunningCountdownRefusesWithoutDraw) {
  SetWorldState(1, 0);
  PlaceU8(pattern + 88, 1);
  PlaceF32(pattern + 76, -1.0f);
  Start(2);
  PlaceU8(pattern + 88, 0);
  PlaceF32(pattern + 76, 0.001f);
  Start(2);
  EXPECT_EQ(U32(kWorldState), 1u);
  EXPECT_EQ(U32(pattern + 84), 0xDEADBEEFu);
}

class UpdateTest : public PulseTest {
 protected:
  UpdateTest() {
    PlaceF32(kStepPeriod, 0.25f);
    PlaceF32(kRestTime, 4.5f);
  }
  void Update(float dt) {
    GuestDouble clock(0x8210B3C8, [dt](PPCContext& c, uint8_t*) { SetFloatResult(c, dt); });
    PlaceU8(owner + 15222, 0x77);
    ctx.r3.u64 = pattern;
    sub_820A62B0(ctx, base());
    for (const auto& call : clock.calls()) EXPECT_EQ(call.u32(3), 0x82AB6F80u);
  }
};

TEST_F(UpdateTest, PatternRotatesOneBitPerPeriodAndRepeatsAfter32) {
  const uint32_t bits = 0x80000005;
  PlaceU8(pattern + 88, 1);
  PlaceF32(pattern + 76, 1000.0f);
  PlaceU32(pattern + 84, bits);
  PlaceF32(pattern + 80, 0.25f);
  // dt 0.25 ends each step exactly: the timer reaches 0 and the period is added back.
  for (int k = 1; k <= 32; ++k) {
    Update(0.25f);
    const uint32_t expected = (bits >> (k % 32)) | (bits << ((32 - k % 32) % 32));
    ASSERT_EQ(U32(pattern + 84), k % 32 ? expected : bits) << k;
    EXPECT_EQ(U8(owner + 15222), expected & 1) << k;
    EXPECT_EQ(F32(pattern + 80), 0.25f);
  }
  // A part of a period keeps the bits and the output of the current step.
  Update(0.1f);
  EXPECT_EQ(U32(pattern + 84), bits);
  EXPECT_EQ(U8(owner + 15222), 1);
  EXPECT_EQ(F32(pattern + 80), static_cast<float>(0.25f - 0.1f));
  EXPECT_EQ(F32(pattern + 76), static_cast<float>(992.0f - 0.1f));
}

TEST_F(UpdateTest, RunTimeEndsInRestThenIdle) {
  PlaceU8(pattern + 88, 1);
  PlaceF32(pattern + 76, 0.3f);
  PlaceU32(pattern + 84, 0xFFFFFFFF);
  PlaceF32(pattern + 80, 0.5f);
  Update(0.3f);  // run time over: rest
  EXPECT_EQ(U8(pattern + 88), 0);
  EXPECT_EQ(F32(pattern + 76), 4.5f);
  EXPECT_EQ(U8(owner + 15222), 0);
  EXPECT_EQ(F32(pattern + 80), 0.5f);
  Update(1.0f);  // resting: no step
  EXPECT_EQ(F32(pattern + 76), 3.5f);
  EXPECT_EQ(U8(owner + 15222), 0);
  EXPECT_EQ(F32(pattern + 80), 0.5f);
  Update(4.0f);  // rest over: idle at zero
  EXPECT_EQ(F32(pattern + 76), 0.0f);
  EXPECT_EQ(U8(pattern + 88), 0);
}

}  // namespace
