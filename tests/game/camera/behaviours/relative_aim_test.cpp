// The relative aim of a view rig: the target-point modes, the follow turns with their dead zones
// and field-of-view fit, and the roll that rights an upside-down frame.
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

class RelativeAimTest : public GuestTest {
 protected:
  RelativeAimTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 1.0f);  // angles are radians here
    PlaceF32(0x820443A4, 1.0f);
    PlaceF32(0x82044CE0, 1.0f);
    PlaceF32(0x820443B8, 0.001f);
    PlaceF32(0x8200ED28, -0.001f);
    PlaceF32(0x82010BF4, 3.14159265f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED30, -1.0);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceF32(0x82694B4C, 0.5f);  // yaw and pitch dead zones, modes 1 and 3
    PlaceF32(0x82694B50, 0.5f);
    PlaceF32(0x82694B54, 2.0f);  // fit size
    PlaceF32(0x82694B58, 1.0f);  // mode 2
    PlaceF32(0x82694B5C, 1.0f);
    PlaceF32(0x82694B6C, 0.5f);  // fit rate
    rig = Alloc(224);
    const uint32_t link = Alloc(96), record = Alloc(16), object = Alloc(520);
    body = Alloc(64);
    PlaceU32(rig + 132, link);
    PlaceU32(link + 80, record);
    PlaceU32(record + 8, object);
    PlaceU32(object + 516, body);
    PlaceFrame({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    PlaceVec3(rig + 112, 0, 0, 0);
    PlaceU32(rig + 124, 0x12345678);
    PlaceF32(rig + 184, 0.4f);
  }
  void PlaceFrame(rex::Vec3f right, rex::Vec3f up, rex::Vec3f forward) {
    PlaceVec3(rig + 64, right.x, right.y, right.z);
    PlaceVec3(rig + 80, up.x, up.y, up.z);
    PlaceVec3(rig + 96, forward.x, forward.y, forward.z);
  }
  void Aim(uint32_t mode, uint8_t auto_fit = 0) {
    PlaceU32(rig + 200, mode);
    PlaceU8(rig + 208, auto_fit);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = rig;
    ctx.f1.f64 = 1.0;  // aspect factor
    sub_822F2250(ctx, base());
  }
  rex::Vec3f Row(uint32_t at) { return {F32(rig + at), F32(rig + at + 4), F32(rig + at + 8)}; }
  uint32_t rig = 0, body = 0;
};

TEST_F(RelativeAimTest, ModesWithoutAnAimLeaveTheRigAsItWas) {
  for (uint32_t mode : {0u, 7u}) {
    SCOPED_TRACE(mode);
    PlaceVec3(body + 48, 1, 2, 3);
    PlaceU32(rig + 200, mode);
    PlaceU8(rig + 208, 0);
    std::vector<uint8_t> before(224);
    std::memcpy(before.data(), base() + rig, 224);
    Aim(mode);
    EXPECT_EQ(0, std::memcmp(before.data(), base() + rig, 224));
  }
}

TEST_F(RelativeAimTest, TargetPointModesLookAtTheirPoint) {
  // Anchor frame: X = (0, 0, 1), Y = (0, 1, 0), Z = (1, 0, 0), origin (0, 0, 5).
  PlaceVec3(rig + 0, 0, 0, 1);
  PlaceVec3(rig + 16, 0, 1, 0);
  PlaceVec3(rig + 32, 1, 0, 0);
  PlaceVec3(rig + 48, 0, 0, 5);
  PlaceVec3(body + 48, 3, 0, 0);
  struct Case {
    uint32_t mode;
    rex::Vec3f offset;
    rex::Vec3f target;
  };
  const Case cases[] = {
      {4, {0, 0, 0}, {3, 0, 0}},   // the followed object
      {5, {1, 0, 0}, {0, 0, 4}},   // O - X
      {5, {0, 1, 0}, {0, 1, 5}},   // O + Y
      {5, {0, 0, 1}, {-1, 0, 5}},  // O - Z
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << k.offset.x << k.offset.y << k.offset.z);
    PlaceFrame({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    PlaceVec3(rig + 160, k.offset.x, k.offset.y, k.offset.z);
    Aim(k.mode);
    const rex::Vec3f t = k.target;
    const float n = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    const rex::Vec3f f = Row(96);
    EXPECT_NEAR(f.x, t.x / n, 1e-5f);
    EXPECT_NEAR(f.y, t.y / n, 1e-5f);
    EXPECT_NEAR(f.z, t.z / n, 1e-5f);
    EXPECT_EQ(U32(rig + 124), 0x12345678u) << "the position row is kept";
  }

  // Mode 6: the orbit point comes from the helper with the centre carrying the radius.
  PlaceVec3(rig + 144, 7, 8, 9);
  PlaceF32(rig + 188, 2.5f);
  PlaceF32(rig + 192, 0.25f);
  GuestDouble orbit(0x822DB640, [&](PPCContext& c, uint8_t* m) {
    EXPECT_EQ(rex::LoadF32(m, c.r4.u32), 7.0f);
    EXPECT_EQ(rex::LoadF32(m, c.r4.u32 + 12), 2.5f);
    EXPECT_EQ(c.r5.u32, rig);
    EXPECT_EQ(c.f1.f64, 0.25);
    EXPECT_EQ(c.f2.f64, 0.0);
    rex::StoreVec3(m, c.r3.u32, {0, 4, 0});
  });
  PlaceFrame({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  PlaceVec3(rig + 112, 0, 0, -4);
  Aim(6);
  ASSERT_EQ(orbit.count(), 1u);
  EXPECT_NEAR(F32(rig + 100), std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(F32(rig + 104), std::sqrt(0.5f), 1e-5f);
}

// A target 0.3 to the side on the level: the yaw turn is whole, or beyond the yaw dead zone with
// the fitted field of view (the zone's width still from the field of view before the fit).
TEST_F(RelativeAimTest, FollowModesTurnByTheYawBeyondTheirDeadZone) {
  struct Case {
    uint32_t mode;
    uint8_t auto_fit;
    float yaw_turn, field_of_view;
  };
  const Case cases[] = {
      {3, 1, 0.3f, 0.4f},         // mode 3: no fit, whole yaw
      {1, 0, 0.3f, 0.4f},         // no fit asked
      {1, 1, 0.3f - 0.2f, 0.7f},  // width 0.4 * 0.5
      {2, 1, 0.0f, 0.7f},         // width 0.4 * 1.0 holds the whole yaw
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.mode << " " << int{k.auto_fit});
    PlaceFrame({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    PlaceF32(rig + 184, 0.4f);
    PlaceVec3(body + 48, 10 * std::sin(0.3f), 0, 10 * std::cos(0.3f));
    GuestDouble fit(0x822DB5E8, [](PPCContext& c, uint8_t*) {
      EXPECT_NEAR(c.f1.f64, 10.0, 1e-4);
      EXPECT_EQ(c.f2.f64, 2.0);
      SetFloatResult(c, 1.0);
    });
    Aim(k.mode, k.auto_fit);
    EXPECT_NEAR(F32(rig + 96), std::sin(k.yaw_turn), 1e-5f);
    EXPECT_NEAR(F32(rig + 100), 0.0f, 1e-6f);
    EXPECT_NEAR(F32(rig + 184), k.field_of_view, 1e-6f);
    EXPECT_EQ(U32(rig + 112), 0u);
    EXPECT_EQ(U32(rig + 124), 0x12345678u);
  }
}

TEST_F(RelativeAimTest, PitchTurnsBeyondItsDeadZoneOrBackTowardsLevel) {
  // Pitch dead zone 0.4 * 0.5 = 0.2.
  struct Case {
    const char* name;
    float frame_pitch;   // forward.y = sin of it
    float target_pitch;  // in the frame
    float turn;          // about the right row
  };
  const Case cases[] = {
      {"above the zone: turned by the excess", 0.0f, 0.5f, 0.3f},
      {"inside, level frame: no turn", 0.0f, 0.1f, 0.0f},
      {"inside, tilted frame: back to level", 0.1f, 0.05f, 0.1f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const float a = k.frame_pitch;
    PlaceFrame({1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)});
    const float b = k.target_pitch;  // target direction in the frame: (0, sin b, cos b)
    PlaceVec3(body + 48, 0, 10 * (std::cos(a) * std::sin(b) + std::sin(a) * std::cos(b)),
              10 * (std::cos(a) * std::cos(b) - std::sin(a) * std::sin(b)));
    Aim(3);
    // A turn by q about the right row takes forward.y from sin a to sin(a - q).
    EXPECT_NEAR(F32(rig + 100), std::sin(a - k.turn), 1e-5f);
  }
}

TEST_F(RelativeAimTest, UpsideDownFrameIsRolledUpright) {
  PlaceFrame({-1, 0, 0}, {0, -1, 0}, {0, 0, 1});
  PlaceVec3(body + 48, 0, 0, 10);
  Aim(3);
  EXPECT_NEAR(F32(rig + 84), 1.0f, 1e-5f);
  EXPECT_NEAR(F32(rig + 64), 1.0f, 1e-5f);
  EXPECT_NEAR(F32(rig + 104), 1.0f, 1e-5f);
}

}  // namespace
