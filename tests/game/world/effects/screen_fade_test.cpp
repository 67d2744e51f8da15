// The screen fade: its starters and the per-frame step that draws, ends and chains fades.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kFrameTimeStep = 0x8210B3C8;
constexpr uint32_t kPlayOnce = 0x822CABE8;
constexpr uint32_t kFill = 0x82142CD8;
constexpr uint32_t kSound = 0x826823C0;

constexpr float kStart = 0.0625f;   // 0x82000B30
constexpr float kFull = 0.9375f;    // 0x82000B34
constexpr float kDefault = 2.5f;    // 0x82002C04
constexpr float kSplit = 0.4375f;   // 0x820063D4
constexpr float kWindow = 0.1875f;  // 0x820063D8
constexpr float kGreen = 0.3f;      // 0x8200FDF4
constexpr float kSlope = 1.75f;     // 0x82009594
constexpr float kDt = 0.125f;

class FadeTest : public GuestTest {
 protected:
  FadeTest() {
    PlaceF32(0x82000B30, kStart);
    PlaceF32(0x82000B34, kFull);
    PlaceF32(0x82002C04, kDefault);
    PlaceF32(0x820063D4, kSplit);
    PlaceF32(0x820063D8, kWindow);
    PlaceF32(0x8200FDF4, kGreen);
    PlaceF32(0x82009594, kSlope);
    fade = Alloc(16);
  }
  void SetFade(float elapsed, float duration, uint32_t mode, uint8_t chain) {
    PlaceF32(fade, elapsed);
    PlaceF32(fade + 4, duration);
    PlaceU32(fade + 8, mode);
    PlaceU8(fade + 12, chain);
  }
  uint32_t fade = 0;
};

TEST_F(FadeTest, StartersFillAnIdleRecordOnly) {
  using Routine = void(PPCContext&, uint8_t*);
  struct Case {
    const char* what;
    Routine* routine;
    uint64_t r4, r5;
    double f1;
    uint32_t mode;
    float duration;
    uint8_t chain;
  } cases[] = {
      {"default duration, r4 with a low byte of 0: out of A", sub_820B4A68, 0x100, 0, 0, 2,
       kDefault, 0},  // low byte 0
      {"default duration, into A", sub_820B4A68, 1, 0, 0, 3, kDefault, 0},
      {"given duration, r5 with a low byte of 0: out of A", sub_820B4AD0, 1, 0x200, 1.25, 2, 1.25f,
       0},
      {"given duration, into A", sub_820B4AD0, 0, 1, 1.25, 3, 1.25f, 0},
      {"chained", sub_820B4B30, 0, 0, 0.75, 3, 0.75f, 1},
      {"out of B keeps the chain byte", sub_820B4B78, 0, 0, 0, 4, kDefault, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble sound(kPlayOnce);
    SetFade(9.0f, 9.5f, 0, 7);
    ctx.r3.u64 = fade;
    ctx.r4.u64 = c.r4;
    ctx.r5.u64 = c.r5;
    ctx.f1.f64 = c.f1;
    c.routine(ctx, base());
    EXPECT_EQ(U32(fade + 8), c.mode);
    EXPECT_EQ(F32(fade), kStart);
    EXPECT_EQ(F32(fade + 4), c.duration);
    EXPECT_EQ(U8(fade + 12), c.chain);
    ASSERT_EQ(sound.count(), 1u);
    EXPECT_EQ(sound.calls()[0].u32(3), kSound);

    // A running fade is left alone, without a sound.
    SetFade(0.5f, 1.5f, 1, 3);
    ctx.r3.u64 = fade;
    ctx.r4.u64 = c.r4;
    ctx.r5.u64 = c.r5;
    ctx.f1.f64 = c.f1;
    c.routine(ctx, base());
    EXPECT_EQ(U32(fade + 8), 1u);
    EXPECT_EQ(F32(fade), 0.5f);
    EXPECT_EQ(F32(fade + 4), 1.5f);
    EXPECT_EQ(U8(fade + 12), 3);
    EXPECT_EQ(sound.count(), 1u);
  }
}

TEST_F(FadeTest, PerFrameStepDrawsEndsAndChains) {
  struct Case {
    const char* what;
    float elapsed;  // before the frame's step
    float duration;
    uint32_t mode;
    uint8_t chain;
    bool sound, drawn;
    float colour[4];
    uint32_t mode_after;
    uint8_t chain_after;
    float elapsed_after;
  } cases[] = {
      {"flash, rising: t = 0.25",
       0.375f,
       2,
       1,
       1,
       true,
       true,
       {kFull, kFull, kFull, 0.4375f * kDefault},
       1,
       1,
       0.5f},
      {"flash, falling: t = 0.75",
       1.375f,
       2,
       1,
       1,
       false,
       true,
       {kFull, kFull, kFull, 0.390625f * kDefault},
       1,
       1,
       1.5f},
      {"flash, ended",
       1.875f,
       2,
       1,
       1,
       false,
       true,
       {kFull, kFull, kFull, kStart * kDefault},
       0,
       1,
       2.0f},
      {"out of A, in the sound window",
       0.0f,
       2,
       2,
       1,
       true,
       true,
       {kFull, kGreen, kSlope, kFull},
       2,
       1,
       0.125f},
      {"out of A, falling as a cube",
       0.875f,
       2,
       2,
       1,
       false,
       true,
       {kFull, kGreen, kSlope, 0.102996826171875f},
       2,
       1,
       1.0f},
      {"out of A, ended: the chain byte is cleared",
       1.9375f,
       2,
       2,
       1,
       false,
       true,
       {kFull, kGreen, kSlope, kStart},
       0,
       0,
       2.0625f},
      {"into A, rising as a cube",
       0.375f,
       2,
       3,
       0,
       false,
       true,
       {kFull, kGreen, kSlope, 0.015625f},
       3,
       0,
       0.5f},
      {"into A, in the sound window at its end",
       1.75f,
       2,
       3,
       0,
       true,
       true,
       {kFull, kGreen, kSlope, kFull},
       3,
       0,
       1.875f},
      {"into A, ended", 1.875f, 2, 3, 0, true, true, {kFull, kGreen, kSlope, kStart}, 0, 0, 2.0f},
      {"into A, ended and chained: out of A follows, drawn once at full",
       1.875f,
       2,
       3,
       1,
       true,
       true,
       {kFull, kGreen, kSlope, kFull},
       2,
       1,
       kStart},
      {"out of B, falling",
       0.875f,
       2,
       4,
       1,
       false,
       true,
       {kSlope, kGreen, kFull, 0.102996826171875f},
       4,
       1,
       1.0f},
      {"out of B, ended: the chain byte is left",
       1.9375f,
       2,
       4,
       1,
       false,
       true,
       {kSlope, kGreen, kFull, kStart},
       0,
       1,
       2.0625f},
      {"idle: only the time advances", 5.0f, 2, 0, 1, false, false, {}, 0, 1, 5.125f},
      {"an unknown mode draws nothing", 5.0f, 2, 9, 0, false, false, {}, 9, 0, 5.125f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble step(kFrameTimeStep, [](PPCContext& x, uint8_t*) { SetFloatResult(x, kDt); });
    GuestDouble sound(kPlayOnce);
    float drawn[4] = {};
    GuestDouble fill(kFill, [&](PPCContext& x, uint8_t* b) {
      for (int i = 0; i < 4; ++i) drawn[i] = rex::LoadF32(b, x.r4.u32 + 4 * i);
    });
    SetFade(c.elapsed, c.duration, c.mode, c.chain);
    ctx.r3.u64 = fade;
    sub_820B4BC0(ctx, base());
    ASSERT_EQ(step.count(), 1u);
    EXPECT_EQ(step.calls()[0].u32(3), 0x8284663Cu);
    EXPECT_EQ(sound.count(), c.sound ? 1u : 0u);
    if (c.sound) {
      EXPECT_EQ(sound.calls()[0].u32(3), kSound);
    }
    ASSERT_EQ(fill.count(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(fill.calls()[0].u32(3), 0x82923170u);
      EXPECT_EQ(fill.calls()[0].u32(5), 1u);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn[i], c.colour[i]) << i;
    }
    EXPECT_EQ(U32(fade + 8), c.mode_after);
    EXPECT_EQ(U8(fade + 12), c.chain_after);
    EXPECT_EQ(F32(fade), c.elapsed_after);
  }
}

}  // namespace
