// Roll of a car about its forward axis.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

class ForwardRollTest : public GuestTest {
 protected:
  ForwardRollTest() {
    PlaceF32(0x8203C51C, 2.0f);    // input scale
    PlaceF32(0x82011808, 10.0f);   // high limit
    PlaceF64(0x8203E520, 10.0);    // high value
    PlaceF32(0x8203BEBC, -10.0f);  // low limit
    PlaceF64(0x8203E518, -10.0);   // low value
    PlaceF32(0x8203C514, 3.0f);    // bound of the accumulated roll
    PlaceF32(0x8203BE28, 0.5f);    // angle scale
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    object_ = Alloc(6900);
    body_ = Alloc(64);
    PlaceU32(object_ + 516, body_);
    // Identity axes, forward row z of length 2, position (7, 8, 9).
    PlaceVec3(body_, 1, 0, 0);
    PlaceVec3(body_ + 16, 0, 1, 0);
    PlaceVec3(body_ + 32, 0, 0, 2);
    PlaceVec3(body_ + 48, 7, 8, 9);
  }
  void Roll(float input, float factor) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = object_;
    ctx.f1.f64 = input;
    ctx.f2.f64 = factor;
    sub_822422E0(ctx, base());
  }
  uint32_t object_ = 0, body_ = 0;
};

TEST_F(ForwardRollTest, TurnsTheSideAxesAboutTheForwardAxis) {
  PlaceF32(object_ + 6896, 0.5f);
  // Input π/4: a = π/2, d = π/2 with factor 1, θ = π/4.
  Roll(static_cast<float>(M_PI / 4), 1.0f);
  const float h = std::sqrt(0.5f);
  EXPECT_NEAR(F32(body_), h, 1e-6);
  EXPECT_NEAR(F32(body_ + 4), h, 1e-6);
  EXPECT_NEAR(F32(body_ + 16), -h, 1e-6);
  EXPECT_NEAR(F32(body_ + 20), h, 1e-6);
  EXPECT_NEAR(F32(body_ + 40), 2.0f, 1e-6);  // the axis turns into itself
  EXPECT_EQ(F32(body_ + 48), 7.0f);
  EXPECT_FLOAT_EQ(F32(object_ + 6896), 0.5f + static_cast<float>(M_PI / 2));
}

TEST_F(ForwardRollTest, InputBeyondTheBoundIsDroppedWhole) {
  PlaceF32(object_ + 6896, 2.5f);
  Roll(1.0f, 1.0f);  // d = 2: total 4.5 > 3
  EXPECT_EQ(F32(object_ + 6896), 2.5f);
  EXPECT_EQ(F32(body_), 1.0f);
  EXPECT_EQ(F32(body_ + 4), 0.0f);
}

TEST_F(ForwardRollTest, InputIsClampedBeforeTheFactor) {
  PlaceF32(object_ + 6896, 0.0f);
  PlaceF32(0x8203C514, 100.0f);
  Roll(50.0f, 0.25f);  // a = 100 → 10, d = 2.5
  EXPECT_EQ(F32(object_ + 6896), 2.5f);
  Roll(-50.0f, 0.25f);  // a = -100 → -10, d = -2.5
  EXPECT_EQ(F32(object_ + 6896), 0.0f);
}

TEST_F(ForwardRollTest, ZeroInputKeepsTheAxesAndStoresTheTotal) {
  PlaceF32(object_ + 6896, 1.25f);
  Roll(0.0f, 1.0f);
  EXPECT_EQ(F32(body_), 1.0f);
  EXPECT_EQ(F32(body_ + 20), 1.0f);
  EXPECT_EQ(F32(object_ + 6896), 1.25f);
}

}  // namespace
