// The follow camera of behaviours 9 and 10, on a small car-matrix fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kSpeedScaleA = 0x82044398;
constexpr uint32_t kSpeedScaleB = 0x820449B0;
constexpr uint32_t kBlendRate = 0x8200ED80;
constexpr uint32_t kBlendGoal = 0x82002C04;
constexpr uint32_t kToRecordAngle = 0x820443A4;
constexpr uint32_t kToRadians = 0x820443A0;
constexpr uint32_t kShortFlatLength = 0x820443D8;
constexpr uint32_t kShakeAmount = 0x82044498;
constexpr uint32_t kNewtonOne = 0x8200ED18;
constexpr uint32_t kNewtonHalf = 0x8200ED20;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kBasisRows = 0x82695070;
constexpr uint32_t kPitchAxis = 0x82695660;
constexpr uint32_t kLagAxis = 0x82695670;
constexpr uint32_t kFallback = 0x82695680;

constexpr uint32_t kSlotRecordLookup = 0x8232DA90;
constexpr uint32_t kCarLookup = 0x8223D0B0;
constexpr uint32_t kFollowFactors = 0x822E6180;
constexpr uint32_t kFreeLookInput = 0x822E64E0;
constexpr uint32_t kExtraOffsetStep = 0x82304270;
constexpr uint32_t kHeadingDifference = 0x822E6318;
constexpr uint32_t kFreeLookAngles = 0x822FC970;
constexpr uint32_t kFieldOfView = 0x822E6408;
constexpr uint32_t kViewPostProcess = 0x8230EBF8;
constexpr uint32_t kShakeStep = 0x822FCF58;

struct V3 {
  float x, y, z;
};

class FollowCameraTest : public GuestTest {
 protected:
  FollowCameraTest()
      : slot_record(Alloc(64)),
        behaviour(Alloc(144)),
        settings(Alloc(64)),
        car(Alloc(1024)),
        body(Alloc(64)),
        view(Alloc(96)),
        owner(Alloc(16)),
        lookup_slot(kSlotRecordLookup,
                    [this](PPCContext& c, uint8_t*) { SetResult(c, slot_record); }),
        lookup_car(kCarLookup, [this](PPCContext& c, uint8_t*) { SetResult(c, car); }),
        factors(kFollowFactors,
                [](PPCContext& c, uint8_t* b) {
                  rex::StoreF32(b, c.r4.u32, 0.5f);
                  rex::StoreF32(b, c.r5.u32, 0.25f);
                }),
        free_look(kFreeLookInput),
        extra_step(kExtraOffsetStep,
                   [this](PPCContext& c, uint8_t* b) {
                     rex::StoreF32(b, c.r6.u32, extra_written.x);
                     rex::StoreF32(b, c.r6.u32 + 4, extra_written.y);
                     rex::StoreF32(b, c.r6.u32 + 8, extra_written.z);
                   }),
        heading(kHeadingDifference,
                [this](PPCContext& c, uint8_t* b) {
                  car_heading = {rex::LoadF32(b, c.r4.u32), rex::LoadF32(b, c.r4.u32 + 4),
                                 rex::LoadF32(b, c.r4.u32 + 8)};
                  car_heading_w = rex::LoadU32(b, c.r4.u32 + 12);
                  SetFloatResult(c, 0.0);
                }),
        angles(kFreeLookAngles,
               [](PPCContext& c, uint8_t* b) {
                 rex::StoreF32(b, c.r4.u32, 0.0f);
                 rex::StoreF32(b, c.r5.u32, 0.0f);
               }),
        fov(kFieldOfView),
        post(kViewPostProcess),
        shake(kShakeStep) {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kHalf, 0.5f);
    PlaceF32(kSpeedScaleA, 0.02f);
    PlaceF32(kSpeedScaleB, 1.5f);
    PlaceF32(kBlendRate, 0.125f);
    PlaceF32(kBlendGoal, 1.0f);
    PlaceF32(kToRecordAngle, 180.0f / 3.14159265f);
    PlaceF32(kToRadians, 3.14159265f / 180.0f);
    PlaceF32(kShortFlatLength, 1e-4f);
    PlaceF32(kShakeAmount, 0.3f);
    PlaceF64(kNewtonOne, 1.0);
    PlaceF64(kNewtonHalf, 0.5);
    PlaceU8(kAlternateFlow, 0);
    // Identity basis, pitch axis x, lag axis y, fallback direction z (not yet unit length).
    SetBasis({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    PlaceVec3(kPitchAxis, 1, 0, 0);
    PlaceU32(kPitchAxis + 12, 0x12345678);
    PlaceVec3(kLagAxis, 0, 1, 0);
    PlaceVec3(kFallback, 0, 0, 2);
    PlaceU32(kFallback + 12, 0xFA11BAC4);

    // Car heading along +x: side -z, up y, forward x; at (10, 1, -4).
    SetBody({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    PlaceVec3(body + 48, 10, 1, -4);
    PlaceU32(car + 516, body);
    PlaceF32(car + 188, 20.0f);

    PlaceU32(behaviour + 4, owner);
    PlaceU32(behaviour + 20, settings);
    PlaceU32(behaviour + 100, 1);
    PlaceVec3(settings + 0, 0.5f, 2, 0);  // base offset
    PlaceVec3(settings + 16, 0, 0, -5);   // attached offset
    PlaceF32(settings + 48, 0.0f);        // no tilt
  }

  void SetBasis(V3 a, V3 b, V3 c) {
    PlaceVec3(kBasisRows, a.x, a.y, a.z);
    PlaceVec3(kBasisRows + 16, b.x, b.y, b.z);
    PlaceVec3(kBasisRows + 32, c.x, c.y, c.z);
  }
  void SetBody(V3 side, V3 up, V3 forward) {
    PlaceVec3(body, side.x, side.y, side.z);
    PlaceVec3(body + 16, up.x, up.y, up.z);
    PlaceVec3(body + 32, forward.x, forward.y, forward.z);
  }

  void Update() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = behaviour;
    ctx.r4.u64 = view;
    ctx.f1.f64 = 1.0 / 30;
    sub_82318848(ctx, base());
  }

  V3 ViewPosition() const { return {F32(view + 48), F32(view + 52), F32(view + 56)}; }

  uint32_t slot_record, behaviour, settings, car, body, view, owner;
  V3 extra_written{0, 0, 0};
  V3 car_heading{};
  uint32_t car_heading_w = 0;
  GuestDouble lookup_slot, lookup_car, factors, free_look, extra_step, heading, angles, fov, post,
      shake;
};

TEST_F(FollowCameraTest, AttachBlendDecidesWhetherTheAttachedOffsetRidesOnTheCar) {
  struct Case {
    const char* what;
    float blend;
    uint8_t free_look_active;
    uint8_t alternate_flow;
    V3 extra;
    V3 position;
  } cases[] = {
      // At 0 the whole attached offset (0, 0, -5) orbits: here the orbit has no turn.
      {"blend 0", 0.0f, 1, 0, {0, 0, 0}, {10.5f, 3, -9}},
      // At 1 it rides on the body matrix: -5 along the car's forward axis x.
      {"blend 1", 1.0f, 0, 0, {0, 0, 0}, {5.5f, 3, -4}},
      // The extra offset enters the target point and the final position.
      {"blend 0 with an extra offset", 0.0f, 1, 0, {1, 2, 3}, {12.5f, 7, -3}},
      {"blend 1 with an extra offset written by the alternate flow",
       1.0f,
       0,
       1,
       {0.25f, -1, 0.5f},
       {6, 1, -3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(behaviour + 112, c.blend);
    PlaceU8(behaviour + 111, c.free_look_active);
    PlaceU8(kAlternateFlow, c.alternate_flow);
    extra_written = c.extra;
    PlaceVec3(behaviour + 64, c.alternate_flow ? 99.0f : c.extra.x,
              c.alternate_flow ? 99.0f : c.extra.y, c.alternate_flow ? 99.0f : c.extra.z);
    PlaceF32(behaviour + 80, 0.0f);
    PlaceF32(behaviour + 84, 0.0f);
    Update();
    EXPECT_EQ(F32(behaviour + 112), c.blend);
    const V3 p = ViewPosition();
    EXPECT_EQ(p.x, c.position.x);
    EXPECT_EQ(p.y, c.position.y);
    EXPECT_EQ(p.z, c.position.z);
    EXPECT_EQ(extra_step.count(), c.alternate_flow ? 1u : 0u);
    // Identity orientation.
    EXPECT_EQ(F32(view + 44), 1.0f);
  }
}

TEST_F(FollowCameraTest, AttachBlendStepsByAFixedSharePerCall) {
  struct Case {
    float blend;
    uint8_t active;
    float expected;
  } cases[] = {
      {0.5f, 0, 0.5625f},  // 0.5 + 0.125 * (1 - 0.5)
      {0.5f, 1, 0.4375f},  // 0.5 - 0.5 * 0.125
      {0.0f, 0, 0.125f},
  };
  for (const Case& c : cases) {
    PlaceF32(behaviour + 112, c.blend);
    PlaceU8(behaviour + 111, c.active);
    Update();
    EXPECT_EQ(F32(behaviour + 112), c.expected) << c.blend << " " << int(c.active);
  }
}

TEST_F(FollowCameraTest, FlatHeadingOfAnUnusableForwardAxisIsTheFallbackDirection) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    V3 forward;
    bool fallback;
  } cases[] = {
      {"vertical", {0, 1, 0}, true},         {"x not a number", {nan, 0, 1}, true},
      {"z not a number", {1, 0, nan}, true}, {"just too short", {0.005f, 0.99f, 0.005f}, true},
      {"usable", {3, 7, -4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBody({1, 0, 0}, {0, 1, 0}, c.forward);
    PlaceU32(body + 44, 0xF0F0F0F0);
    Update();
    ASSERT_GE(heading.count(), 1u);
    if (c.fallback) {
      EXPECT_EQ(car_heading.x, 0.0f);
      EXPECT_EQ(car_heading.y, 0.0f);
      EXPECT_EQ(car_heading.z, 1.0f);
      EXPECT_EQ(car_heading_w, 0xFA11BAC4u) << "the whole fallback vector is taken";
    } else {
      EXPECT_FLOAT_EQ(car_heading.x, 0.6f);
      EXPECT_EQ(car_heading.y, 0.0f);
      EXPECT_FLOAT_EQ(car_heading.z, -0.8f);
    }
    // The heading routine sees the heading follow factor.
    EXPECT_EQ(heading.calls().back().f[1], 0.25);
  }
}

// Rows with a non-positive trace: the largest diagonal picks the branch, ties keep the lower
// index. Rows need not be orthogonal, so each branch gives a different quaternion.
TEST_F(FollowCameraTest, QuaternionOfANonPositiveTraceTakesTheLargestDiagonal) {
  const float r2 = std::sqrt(2.0f), r3 = std::sqrt(3.0f);
  const float k2 = 0.5f / r2, k3 = 0.5f / r3;
  struct Case {
    const char* what;
    V3 a, b, g;
    float q[4];
  } cases[] = {
      {"a00 = a11 above a22: x", {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0.5f * r2, k2, 0, k2}},
      {"a00 = a11 below a22: z", {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {k3, 0, 0.5f * r3, 0}},
      {"a11 above a00, equal to a22: y",
       {-1, 0, 0},
       {0, 0, 1},
       {0, 1, 0},
       {0, 0.5f * r2, 2 * k2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetBasis(c.a, c.b, c.g);
    PlaceF32(behaviour + 80, 0.0f);
    PlaceF32(behaviour + 84, 0.0f);
    Update();
    for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(F32(view + 32 + 4 * j), c.q[j]) << j;
  }
}

TEST_F(FollowCameraTest, WritesTheTargetPositionAndDistanceAndHandsOnItsRecords) {
  PlaceF32(behaviour + 112, 0.0f);
  PlaceU8(behaviour + 111, 1);
  PlaceU32(body + 60, 0xABCDEF01);
  Update();
  EXPECT_EQ(F32(behaviour + 48), 10.0f);
  EXPECT_EQ(U32(behaviour + 60), 0xABCDEF01u);
  // View at (10.5, 3, -9): 0.5, 2 and -5 from the car.
  EXPECT_EQ(F32(behaviour + 136), std::sqrt(0.25f + 4.0f + 25.0f));
  EXPECT_EQ(lookup_slot.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(lookup_slot.calls()[0].u32(4), 1u);
  EXPECT_EQ(lookup_car.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(fov.calls()[0].u32(5), view);
  EXPECT_EQ(fov.calls()[0].u32(6), slot_record);
  EXPECT_EQ(post.calls()[0].u32(5), car);
  EXPECT_EQ(shake.calls()[0].u32(4), car);
  EXPECT_EQ(shake.calls()[0].f[1], static_cast<double>(0.3f));
  // Speed factor 20 * 0.02 * 1.5 = 0.6, under the clamp.
  EXPECT_EQ(factors.calls()[0].f[1], static_cast<double>(20.0f * 0.02f * 1.5f));
}

}  // namespace
