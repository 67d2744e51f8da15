// The absolute aim of a freshly reset view rig: the target-point modes, the yaw led to one side
// by a dead-zone width, the fitted field of view, and the pitch near the vertical.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

class AbsoluteAimTest : public GuestTest {
 protected:
  AbsoluteAimTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 1.0f);  // angles are radians here
    PlaceF32(0x820443A4, 1.0f);
    PlaceF32(0x820443B8, 0.001f);
    PlaceF32(0x8200ED28, -0.001f);
    PlaceF32(0x82010C4C, 1.2f);  // pitch straight above or below
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x82694B4C, 0.5f);  // yaw and pitch dead zones, modes 1 and 3
    PlaceF32(0x82694B50, 0.5f);
    PlaceF32(0x82694B54, 2.0f);  // fit size
    PlaceF32(0x82694B58, 1.0f);  // mode 2
    PlaceF32(0x82694B5C, 1.0f);
    PlaceF32(0x82694B6C, 0.5f);  // fit rate
    rig = Alloc(224);
    const uint32_t link = Alloc(96), record = Alloc(16);
    object = Alloc(520);
    body = Alloc(64);
    PlaceU32(rig + 132, link);
    PlaceU32(link + 80, record);
    PlaceU32(record + 8, object);
    PlaceU32(object + 516, body);
    Reset();
  }
  void Reset() {
    PlaceVec3(rig + 64, 1, 0, 0);
    PlaceVec3(rig + 80, 0, 1, 0);
    PlaceVec3(rig + 96, 0, 0, 1);
    PlaceVec3(rig + 112, 0, 0, 0);
    PlaceU32(rig + 124, 0x12345678);
    PlaceF32(rig + 184, 0.4f);
  }
  void Aim(uint32_t mode, uint8_t auto_fit = 0, uint32_t variant = 0) {
    PlaceU32(rig + 200, mode);
    PlaceU8(rig + 208, auto_fit);
    PlaceU32(rig + 204, variant);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = rig;
    ctx.f1.f64 = 1.0;  // aspect factor
    sub_822F1170(ctx, base());
  }
  uint32_t rig = 0, object = 0, body = 0;
};

TEST_F(AbsoluteAimTest, ModesZeroAndFourLookAtTheObjectAndUnknownModesChangeNothing) {
  PlaceVec3(body + 48, 0, 3, 4);
  for (uint32_t mode : {0u, 4u}) {
    SCOPED_TRACE(mode);
    Reset();
    Aim(mode);
    EXPECT_NEAR(F32(rig + 100), 0.6f, 1e-6f);
    EXPECT_NEAR(F32(rig + 104), 0.8f, 1e-6f);
    EXPECT_EQ(U32(rig + 124), 0x12345678u);
  }
  Reset();
  PlaceU32(rig + 200, 7);
  std::vector<uint8_t> before(224);
  std::memcpy(before.data(), base() + rig, 224);
  Aim(7);
  EXPECT_EQ(0, std::memcmp(before.data(), base() + rig, 224));
}

// A target 0.3 to the side on the level; yaw half-width 0.5 (mode 2: 1.0) of the field of view.
TEST_F(AbsoluteAimTest, YawLeadsToTheSideChosenByTheVariantAfterTheFit) {
  const float fit = std::atan(0.2f);  // fit size 2 at distance 10
  struct Case {
    const char* name;
    uint32_t mode, variant;
    uint8_t auto_fit;
    rex::Vec3f motion, anchor_x;
    float fit_min, fit_max;
    float field_of_view;
    float yaw;
  };
  const Case cases[] = {
      {"mode 3: no lead, no fit", 3, 3, 1, {-1, 0, 0}, {1, 0, 0}, 0, 10, 0.4f, 0.3f},
      {"anchor X on the target's side", 1, 0, 0, {0, 0, 0}, {1, 0, 0}, 0, 10, 0.4f, 0.1f},
      {"anchor X away from it", 1, 0, 0, {0, 0, 0}, {-1, 0, 0}, 0, 10, 0.4f, 0.5f},
      {"mode 2 widths", 2, 0, 0, {0, 0, 0}, {1, 0, 0}, 0, 10, 0.4f, -0.1f},
      {"motion across the view", 1, 3, 0, {-1, 0, 0}, {-1, 0, 0}, 0, 10, 0.4f, 0.1f},
      {"motion along the view: v = 0", 1, 3, 0, {0, 0, 0}, {1, 0, 0}, 0, 10, 0.4f, 0.5f},
      {"fitted first, widths from the new value",
       1,
       0,
       1,
       {0, 0, 0},
       {1, 0, 0},
       0,
       10,
       0.4f + (fit - 0.4f) * 0.5f,
       0.3f - 0.5f * (0.4f + (fit - 0.4f) * 0.5f)},
      {"crossed bounds: the minimum wins",
       1,
       0,
       1,
       {0, 0, 0},
       {1, 0, 0},
       1.0f,
       0.5f,
       0.7f,
       0.3f - 0.35f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Reset();
    const rex::Vec3f n{std::sin(0.3f), 0, std::cos(0.3f)};
    PlaceVec3(body + 48, 10 * n.x, 0, 10 * n.z);
    if (k.variant == 3 && k.motion.x == 0) {
      PlaceVec3(object + 192, n.x, n.y, n.z);
    } else {
      PlaceVec3(object + 192, k.motion.x, k.motion.y, k.motion.z);
    }
    PlaceVec3(rig + 0, k.anchor_x.x, k.anchor_x.y, k.anchor_x.z);
    PlaceF32(0x82694B64, k.fit_min);
    PlaceF32(0x82694B68, k.fit_max);
    Aim(k.mode, k.auto_fit, k.variant);
    EXPECT_NEAR(F32(rig + 184), k.field_of_view, 1e-6f);
    EXPECT_NEAR(F32(rig + 96), std::sin(k.yaw), 1e-5f);
    EXPECT_NEAR(F32(rig + 104), std::cos(k.yaw), 1e-5f);
    EXPECT_NEAR(F32(rig + 68), 0.0f, 1e-6f) << "the roll is levelled";
    EXPECT_EQ(U32(rig + 112), 0u);
    EXPECT_EQ(U32(rig + 124), 0x12345678u);
  }
}

// Mode 3, pitch half-width 0.2. Straight above or below the pitch is the image's value with the
// target's sign and the arcsine serves only the roll.
TEST_F(AbsoluteAimTest, PitchTurnsBeyondItsDeadZoneAndUsesTheVerticalValueNearTheVertical) {
  struct Case {
    const char* name;
    rex::Vec3f target;
    float forward_y;
    size_t arcsines;
  };
  const Case cases[] = {
      {"straight above", {0, 10, 0}, std::sin(1.0f), 1},
      {"straight below", {0, -10, 0}, -std::sin(1.0f), 1},
      {"0.5 up", {0, 10 * std::sin(0.5f), 10 * std::cos(0.5f)}, std::sin(0.3f), 2},
      {"inside the zone", {0, 10 * std::sin(0.1f), 10 * std::cos(0.1f)}, 0.0f, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Reset();
    PlaceVec3(body + 48, k.target.x, k.target.y, k.target.z);
    GuestDouble asin(0x8259C100, [](PPCContext& c, uint8_t*) {
      SetFloatResult(c, std::asin(static_cast<float>(c.f1.f64)));
    });
    Aim(3);
    EXPECT_NEAR(F32(rig + 100), k.forward_y, 1e-5f);
    EXPECT_EQ(asin.count(), k.arcsines);
    EXPECT_EQ(U32(rig + 124), 0x12345678u);
  }
}

}  // namespace
