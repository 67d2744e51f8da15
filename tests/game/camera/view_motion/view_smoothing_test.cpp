// Critically damped smoothing of a camera object's four values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr float kHalfTurn = 3.0f;
constexpr float kFullTurn = -6.0f;  // added with the sign of the difference
constexpr float kOmega = 2.5f;      // numerator 5 over smoothing time 2
constexpr float kC = 0.5f, kD = 0.125f;

class ViewSmoothingTest : public GuestTest {
 protected:
  ViewSmoothingTest() {
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82010BF4, kHalfTurn);
    PlaceF32(0x8202C63C, kFullTurn);
    PlaceF32(0x82009594, 5.0f);
    PlaceF32(0x82694B74, 2.0f);
    PlaceF32(0x82044BE4, kC);
    PlaceF32(0x82044BE0, kD);
    o = Alloc(520);
  }
  void Place(const float c[4], const float t[4], const float v[4], bool valid) {
    const uint32_t values[4] = {204, 224, 228, 232}, targets[4] = {428, 448, 452, 456};
    for (int i = 0; i < 4; ++i) {
      PlaceF32(o + values[i], c[i]);
      PlaceF32(o + targets[i], t[i]);
      PlaceF32(o + 496 + 4 * i, v[i]);
    }
    PlaceU8(o + 513, valid ? 1 : 0);
  }
  void Run(float dt) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = o;
    ctx.f1.f64 = dt;
    sub_822DB968(ctx, base());
  }
  float Value(int i) const {
    const uint32_t values[4] = {204, 224, 228, 232};
    return F32(o + values[i]);
  }
  float Velocity(int i) const { return F32(o + 496 + 4 * i); }
  static double Decay(double dt) {
    const double x = dt * kOmega;
    return 1.0 / (x + x * x * kC + x * x * x * kD + 1.0);
  }
  uint32_t o = 0;
};

TEST_F(ViewSmoothingTest, ZeroStepChangesNothing) {
  const float c[4] = {1, 2, 3, 4}, t[4] = {5, -1, 7, 8}, v[4] = {0.5f, -1, 2, 0};
  Place(c, t, v, true);
  Run(0.0f);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Value(i), c[i]) << i;
    EXPECT_EQ(Velocity(i), v[i]) << i;
  }
}

TEST_F(ViewSmoothingTest, ClearFlagCoastsWithTheVelocities) {
  const float c[4] = {1, 2, 3, 4}, t[4] = {50, 50, 50, 50}, v[4] = {0.5f, -1, 2, 0};
  Place(c, t, v, false);
  const float dt = 0.1f;
  Run(dt);
  const double e = Decay(dt);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(Value(i), c[i] + v[i] * dt * e, 1e-6) << i;
    EXPECT_NEAR(Velocity(i), v[i] * (1 - kOmega * dt) * e, 1e-6) << i;
  }
}

TEST_F(ViewSmoothingTest, ValuesMoveTowardsTheirTargets) {
  const float c[4] = {0, 0, 10, -4}, t[4] = {1, 1, 6, -4}, v[4] = {0, 0, 0, 0};
  Place(c, t, v, true);
  const float dt = 0.2f;
  Run(dt);
  const double e = Decay(dt);
  for (int i = 0; i < 4; ++i) {
    const double d = c[i] - t[i];
    const double temp = kOmega * d * dt;
    EXPECT_NEAR(Value(i), (d + temp) * e + t[i], 1e-5) << i;
    EXPECT_NEAR(Velocity(i), -kOmega * temp * e, 1e-5) << i;
  }
}

TEST_F(ViewSmoothingTest, AngleTargetIsWrappedOnceFromAHalfTurn) {
  // The angle's target as seen from the current angle 1 after the step of 0.2.
  const struct {
    const char* name;
    float target, wrapped;
  } cases[] = {
      {"just inside the half turn", 1 + 2.75f, 1 + 2.75f},
      {"exactly a half turn", 1 + kHalfTurn, 1 + kHalfTurn + kFullTurn},
      {"a half turn below", 1 - kHalfTurn, 1 - kHalfTurn - kFullTurn},
      {"two full turns: wrapped once only", 1 + 12.5f, 1 + 12.5f + kFullTurn},
  };
  const float dt = 0.2f;
  const double e = Decay(dt);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float cur[4] = {0, 1, 0, 0}, t[4] = {0, c.target, 0, 0}, v[4] = {0, 0, 0, 0};
    Place(cur, t, v, true);
    Run(dt);
    const double d = 1.0 - c.wrapped;
    EXPECT_NEAR(Value(1), (d + kOmega * d * dt) * e + c.wrapped, 1e-5);
  }
}

}  // namespace
