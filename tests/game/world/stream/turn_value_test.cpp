// A racer's turn value: the driven rate error and the blended, rate-limited angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr float kHalfPi = 1.5707963f;

class TurnValueTest : public GuestTest {
 protected:
  TurnValueTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x8200D594, 0.01f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x825E6DC0, 0.5f);   // gain out
    PlaceF32(0x825E6DC4, 0.25f);  // gain in
    PlaceF32(0x825E6DC8, 2.0f);   // gain across
    PlaceF32(0x82010C4C, 1.0f);
    PlaceF32(0x82010C48, -1.0f);
    PlaceF32(0x8200D55C, 2.0f);
    PlaceF32(0x8200D6C8, 0.5f);   // rise limit
    PlaceF32(0x8200D6CC, 0.25f);  // fall limit
    PlaceF32(0x8276F8FC, 0.0f);
    player = Alloc(19200);
    block = player + 15552;
    PlaceU32(block + 2016, player);
    sim = Alloc(16384);
    transform = Alloc(64);
    PlaceU32(player + 18240, sim);
    PlaceU32(sim + 516, transform);
    PlaceF32(block + 2568, 1.0f);
  }
  void Turn() {
    ctx.r3.u64 = block;
    sub_820C2638(ctx, base());
  }
  uint32_t player = 0, block = 0, sim = 0, transform = 0;
};

TEST_F(TurnValueTest, BlendedAngleChangesWithinItsRateLimits) {
  PlaceVec3(block + 2032, 0, 0, 1);  // target along z
  PlaceVec3(sim + 192, 1, 0, 0);     // heading along x: a quarter turn, scaled to pi
  PlaceVec3(player + 16, 0, 0, 1);
  PlaceF32(block + 2572, 0.0f);
  Turn();
  EXPECT_EQ(F32(block + 2560), 0.25f);  // from 0 a rise is limited by the fall limit
  EXPECT_EQ(F32(block + 2572), 0.25f);
  EXPECT_EQ(U32(0x8281E548), 3u);
  Turn();
  EXPECT_EQ(F32(block + 2560), 0.75f);  // above 0 by the rise limit
  PlaceVec3(player + 16, 0, 0, -1);     // the target lies on the other side
  Turn();
  EXPECT_EQ(F32(block + 2560), 0.5f);  // a fall above 0 by the fall limit
  // The limits keep their first values.
  PlaceF32(0x8200D6C8, 9.0f);
  PlaceF32(block + 2572, 0.0f);
  PlaceVec3(player + 16, 0, 0, 1);
  Turn();
  EXPECT_EQ(F32(block + 2560), 0.25f);
}

TEST_F(TurnValueTest, DrivenRateErrorScaledBySpeedAndClamped) {
  PlaceU8(sim + 14657, 1);
  PlaceF32(sim + 188, 2.0f);
  PlaceF32(sim + 6444, 5.0f);
  PlaceVec3(sim + 192, 0, 0, 1);
  PlaceVec3(transform + 32, 0, 0, 1);
  PlaceVec3(transform, 1, 0, 0);
  PlaceVec3(block + 2032, 1, 0, 0);
  PlaceF32(block + 2572, 0.75f);
  struct Case {
    float omega;
    float turn;
  } cases[] = {
      // s = pi/2: (s - 0.5) x 4 x gain in 0.25 = 1.07, clamped to 1.
      {0.5f, 1.0f},
      // omega beyond s: (s - 2) x 4 x gain out 0.5.
      {2.0f, (kHalfPi - 2.0f) * 4.0f * 0.5f},
      // opposite signs: the cross gain doubles, then clamped.
      {-0.25f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.omega);
    PlaceF32(sim + 212, c.omega);
    Turn();
    EXPECT_NEAR(F32(block + 2560), c.turn, 1e-5);
    EXPECT_NEAR(F32(block + 2580), c.omega - kHalfPi, 1e-6);
    EXPECT_EQ(F32(block + 2572), 0.0f);
  }
  // A target on the other side turns the other way; fast and in state 0, the branch is the
  // blended one.
  PlaceVec3(block + 2032, -1, 0, 0);
  PlaceF32(sim + 212, 0.0f);
  Turn();
  EXPECT_EQ(F32(block + 2560), -1.0f);
  PlaceF32(sim + 188, 9.0f);
  PlaceVec3(player + 16, 1, 0, 0);
  Turn();
  EXPECT_EQ(F32(block + 2580), 0.0f);
  EXPECT_EQ(F32(block + 2572), F32(block + 2560));
}

}  // namespace
