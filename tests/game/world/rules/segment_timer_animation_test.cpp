// The segment timer's interface animation: the fade by mode and running flag, the running
// values by remaining time, and the two blends.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

class TimerAnimationTest : public GuestTest {
 protected:
  TimerAnimationTest() {
    const struct {
      uint32_t a;
      float v;
    } k[] = {{0x82000B30, 0.0f},  {0x82000B34, 1.0f},  {0x820063D4, 0.5f},  {0x82009594, 2.0f},
             {0x8202C4F4, 0.25f}, {0x82010C54, 4.0f},  {0x8200F990, 0.75f}, {0x8200D550, 1.0f},
             {0x8202C4F8, 2.0f},  {0x8200D6A4, 10.0f}, {0x8200D880, 30.0f}, {0x82010C50, 0.05f},
             {0x8200ED80, 0.25f}, {0x825E1F48, 100.0f}};
    for (const auto& c : k) PlaceF32(c.a, c.v);
    PlaceF64(0x8200F9C0, 0.0);  // floor
    PlaceF64(0x8200ED18, 1.0);  // cap
    player = Alloc(19200);
    t = player + 13280;
    PlaceU32(t, t);
    PlaceU32(t + 180, player);
    sim = Alloc(7000);
    PlaceF32(sim + 6484, 20.0f);  // lo 0, hi 40
    const uint32_t block = Alloc(13000);
    PlaceU32(sim + 2664, block);
    mode_at = block + 12943;
  }
  void Frame(float speed) {
    PlaceF32(sim + 188, speed);
    Call(ctx, base(), sub_820C53B8, t, player);
  }
  uint32_t player = 0, t = 0, sim = 0, mode_at = 0;
  GuestDouble sim_of{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, sim); }};
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.125); }};
  GuestDouble reload{0x820AB968};
  GuestDouble draw{0x820AB790};
};

TEST_F(TimerAnimationTest, FadeByModeAndRunningFlag) {
  struct Case {
    const char* what;
    uint8_t mode, running;
    float before, after;
  } cases[] = {
      {"idle: falls at R1", 0, 0, 0.5f, 0.25f},
      {"idle: floored", 0, 0, 0.125f, 0.0f},
      {"running: falls at R2", 0, 1, 1.5f, 1.46875f},
      {"running: below one takes the cap", 0, 1, 1.0f, 1.0f},
      {"mode set: R2", 1, 0, 1.5f, 1.46875f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(mode_at, c.mode);
    PlaceU8(t + 186, c.running);
    PlaceF32(t + 20, c.before);
    Frame(0.0f);
    EXPECT_EQ(F32(t + 20), c.after);
  }
  EXPECT_EQ(reload.count(), 0u);
  PlaceU8(mode_at, 1);
  PlaceF32(t + 20, 0.0f);
  Frame(0.0f);
  EXPECT_EQ(reload.calls()[0].u32(3), t) << "a zero fade with the mode set reloads first";
  EXPECT_EQ(draw.calls().back().u32(4), player);
}

TEST_F(TimerAnimationTest, RunningValuesByRemainingTime) {
  PlaceU8(t + 186, 1);
  PlaceF32(t + 96, 50.0f);  // ratio 0.5 above 0.25
  PlaceF32(t + 16, 0.25f);
  PlaceF32(t + 12, 0.0f);
  PlaceF32(t + 32, 0.5f);
  Frame(0.0f);
  EXPECT_EQ(F32(t + 16), 0.75f) << "rises by R3 x dt";
  EXPECT_EQ(F32(t + 12), 0.0625f);
  EXPECT_EQ(F32(t + 32), 0.25f);
  PlaceF32(t + 96, 25.0f);  // at the threshold: counts as not running
  PlaceF32(t + 24, 1.0f);
  Frame(0.0f);
  EXPECT_EQ(F32(t + 24), 1.125f);
  EXPECT_EQ(F32(t + 16), 0.625f);
  EXPECT_EQ(F32(t + 12), 0.0f);
  EXPECT_EQ(F32(t + 32), 0.0f);
}

TEST_F(TimerAnimationTest, BlendsFollowTheSpeed) {
  struct Case {
    float speed;
    float a, b;
  } cases[] = {{20.0f, 0.5f, 0.5f}, {50.0f, 1.0f, 1.0f}, {5.0f, 0.125f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    PlaceF32(t + 4, 0.375f);
    PlaceF32(t + 8, 0.375f);
    Frame(c.speed);
    EXPECT_EQ(F32(t + 4), c.a) << "blend A takes its target";
    EXPECT_EQ(F32(t + 8), c.b);
  }
  // b at or above the new A: B falls by the step but not below b.
  PlaceF32(t + 4, 0.0f);
  PlaceF32(t + 8, 0.9f);
  Frame(5.0f);  // a = 0.125, b = 0
  EXPECT_EQ(F32(t + 8), 0.0f) << "b below a: B jumps to b";
  PlaceF32(t + 8, 0.9f);
  Frame(12.0f);  // a = 0.3, b = 0.1 < a: jumps to b
  EXPECT_FLOAT_EQ(F32(t + 8), 0.1f);
  PlaceF32(t + 8, 0.9f);
  PlaceF32(t + 4, 0.0f);
  Frame(0.0f);  // a = 0, b = 0: b not below a; B falls by 0.25
  EXPECT_EQ(F32(t + 8), 0.65f);
}

}  // namespace
