// The scripted camera move along two quadratic curves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

class CurveMoveTest : public GuestTest {
 protected:
  CurveMoveTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x82695240, 0, 1, 0);
    // Speed polynomial: g = t a1 + 1/2, k = (t a2 + a3) - g, e = k t + g.
    PlaceF32(0x8200FE18, 0.25f);
    PlaceF32(0x8200FDEC, 0.5f);
    PlaceF32(0x82044674, 1.5f);
    PlaceF32(0x82044CA8, 0.75f);
    PlaceF32(0x8200F980, 0.9f);
    b = Alloc(144);
    pose = Alloc(64);
    // Position curve (0,0,0) (2,0,0) (4,0,0); look curve (0,0,10) (2,0,10) (4,0,10).
    for (uint32_t i = 0; i < 3; ++i) {
      PlaceVec3(b + 32 + 16 * i, 2.0f * i, 0, 0);
      PlaceVec3(b + 80 + 16 * i, 2.0f * i, 0, 10);
    }
  }
  void Run(float dt) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = pose;
    ctx.f1.f64 = dt;
    sub_822DC6F8(ctx, base());
  }
  uint32_t b = 0, pose = 0;
};

TEST_F(CurveMoveTest, ProgressAdvancesAndTheCameraLooksAlongTheCurves) {
  PlaceF32(b + 132, 0.5f);
  Run(0.2f);
  // t = 1/2: g = 0.625, k = 1.75 - 0.625 = 1.125, e = 1.1875, E = 1.41015625.
  const double speed = 1.1875 * 1.1875;
  EXPECT_FLOAT_EQ(F32(b + 128), speed);
  const float t = F32(b + 132);
  EXPECT_FLOAT_EQ(t, speed * 0.2 + 0.5);
  const float u = F32(b + 136);
  EXPECT_FLOAT_EQ(u, speed * 0.75);
  EXPECT_NEAR(F32(pose + 48), 4 * t, 1e-5f);
  EXPECT_EQ(U8(b + 9), 0);
  // Looking from (4t, 0, 0) towards (4u, 0, 10): a turn about y by atan2(4(u - t), 10).
  const double angle = std::atan2(4.0 * (u - t), 10.0);
  const float sign = F32(pose + 44) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(sign * F32(pose + 36), std::sin(angle / 2), 1e-5);
  EXPECT_NEAR(sign * F32(pose + 44), std::cos(angle / 2), 1e-5);
  EXPECT_NEAR(F32(pose + 32), 0.0f, 1e-6f);
  EXPECT_NEAR(F32(pose + 40), 0.0f, 1e-6f);
}

TEST_F(CurveMoveTest, AtTheEndTheParametersStopAndTheFlagIsSet) {
  PlaceF32(b + 128, 7.0f);
  PlaceF32(b + 132, 1.0f);
  PlaceF32(b + 136, 0.5f);
  Run(0.2f);
  EXPECT_EQ(F32(b + 128), 7.0f);
  EXPECT_EQ(F32(b + 132), 1.0f);
  EXPECT_EQ(F32(b + 136), 0.5f);
  EXPECT_NEAR(F32(pose + 48), 4.0f, 1e-6f);
  EXPECT_EQ(U8(b + 9), 1);
  PlaceF32(b + 132, 0.0f);  // a new move: the flag stays until its owner clears it
  PlaceF32(b + 136, 0.0f);
  Run(0.0f);
  EXPECT_EQ(U8(b + 9), 1);
  EXPECT_NEAR(F32(pose + 48), 0.0f, 1e-6f);
}

}  // namespace
