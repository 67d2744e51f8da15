// One frame of a path follower: the step towards its target, the contact points and frame, the
// phase and the tilts, with the centre-line and tracking options left to their doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRoutes = 0x82AEED40, kTargets = 0x82AF3CA0;

// An object at the origin heading along +z with up +y, its target 10 ahead on the route entry.
class PathFollowerTest : public GuestTest {
 protected:
  PathFollowerTest() {
    const struct {
      uint32_t a;
      float v;
    } constants[] = {{0x82000B30, 0.0f}, {0x82000B34, 1.0f},   {0x82044E70, 2.0f},
                     {0x8200ED80, 0.5f}, {0x82045360, 100.0f}, {0x8204535C, 0.75f},
                     {0x82044FD4, 0.3f}, {0x82044E28, 1e-6f},  {0x8200F9D8, 0.2f},
                     {0x82045090, 0.1f}, {0x82045358, -0.2f},  {0x8203F004, -0.1f},
                     {0x8203F238, 2.0f}, {0x8203F23C, 0.0f},   {0x820450A0, 0.5f},
                     {0x8202C504, 0.5f}, {0x8204509C, 0.25f},  {0x8200F980, 0.5f}};
    for (const auto& c : constants) PlaceF32(c.a, c.v);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    o = Alloc(512);
    PlaceVec3(o + 0, 0, 0, 0);
    PlaceVec3(o + 16, 0, 1, 0);
    PlaceVec3(o + 64, 0, 1, 0);
    PlaceVec3(o + 112, 1, 0, 0);
    PlaceVec3(o + 128, 0, 1, 0);
    PlaceVec3(o + 144, 0, 0, 1);
    PlaceVec3(o + 160, 0, 0, -2);
    const uint32_t flags_record = Alloc(16);
    PlaceU32(o + 240, flags_record);
    PlaceU8(flags_record + 9, 1);
    PlaceF32(o + 244, 0.2f);
    PlaceF32(o + 252, 0.4f);
    PlaceF32(o + 260, 1.5f);
    PlaceU32(o + 388, kRoutes);
    PlaceF32(o + 400, 2.0f);
    PlaceF32(o + 404, 0.25f);
    PlaceF32(o + 408, 0.5f);
    PlaceF32(o + 416, 0.0f);
    PlaceF32(o + 444, 0.0f);
    PlaceF32(o + 448, 2.0f);
    PlaceF32(o + 452, 1.0f);
    PlaceF32(o + 456, 1.0f);
    PlaceF32(o + 460, 0.6f);
    PlaceU8(o + 487, 3);
    PlaceU8(o + 488, 0);
    PlaceU8(kRoutes + 69, 2);
    PlaceF32(kRoutes + 20, 2.0f);
    PlaceF32(kRoutes + 36, 1.0f);
    const uint32_t e = kTargets + 160;
    PlaceVec3(e + 0, 1, 0, 0);
    PlaceVec3(e + 16, 0, 0, 1);
    PlaceVec3(e + 32, 0, 0, 1);
    PlaceVec3(e + 64, 0, -2, 10);  // raised by the height 2 to (0, 0, 10)
  }
  void Step(uint32_t tracking = 0) { Call(ctx, base(), sub_82333DE8, o, 0u, tracking, 0.5); }
  uint32_t o = 0;
  GuestDouble pull{0x82327CA0};
  uint32_t tracked = 1;
  GuestDouble track{0x82331F40, [this](PPCContext& c, uint8_t*) { SetResult(c, tracked); }};
};

TEST_F(PathFollowerTest, OneFrameTowardsTheTarget) {
  Step();
  // Target (0, 0, 10): d = 10, step = 0.5 * ((10 - 1) * 0.5 + 1.5) = 3, no turn.
  EXPECT_EQ(F32(o + 100), 0.0f) << "target raised along the up row";
  EXPECT_EQ(F32(o + 0), 0.0f);
  EXPECT_EQ(F32(o + 4), 0.0f);
  EXPECT_EQ(F32(o + 8), 3.0f);
  EXPECT_EQ(F32(o + 416), 0.0f);
  // The rear point from the old trailing point; forward from rear to front; trailing point 2
  // behind the front.
  EXPECT_EQ(F32(o + 56), -2.0f);
  EXPECT_NEAR(F32(o + 152), 1.0f, 1e-6);
  EXPECT_NEAR(F32(o + 168), 1.0f, 1e-6);
  EXPECT_NEAR(F32(o + 112), 1.0f, 1e-6);
  EXPECT_NEAR(F32(o + 132), 1.0f, 1e-6);
  // Phase 0.5 + 3 / 2 equals the period and is not wrapped.
  EXPECT_EQ(F32(o + 408), 2.0f);
  // Tilts: no turn, so the first decays; the second is held at its limit.
  EXPECT_NEAR(F32(o + 244), 0.1f, 1e-6);
  EXPECT_NEAR(F32(o + 248), std::sqrt(1.0 - 0.01), 1e-6);
  EXPECT_EQ(F32(o + 252), 0.6f);
  EXPECT_NEAR(F32(o + 256), 0.8f, 1e-6);
  EXPECT_EQ(pull.count() + track.count(), 0u);

  // A step longer than the distance to the target stops at the target.
  PlaceVec3(o + 0, 0, 0, 9);
  PlaceF32(o + 260, 100.0f);
  Step();
  EXPECT_NEAR(F32(o + 8), 10.0f, 1e-5);
}

TEST_F(PathFollowerTest, OptionsAndHeldTilts) {
  PlaceU8(o + 487, 9);
  PlaceU8(o + 488, 4);
  tracked = 0;
  Step(1);
  ASSERT_EQ(pull.count(), 2u);
  EXPECT_EQ(pull.calls()[0].u32(3), o);
  EXPECT_EQ(pull.calls()[0].u32(4), o + 96);
  EXPECT_EQ(pull.calls()[1].u32(3), o + 48);
  ASSERT_EQ(track.count(), 2u);
  // Both lost their segments: the front takes the entry's default up, the rear the front's.
  EXPECT_EQ(F32(o + 24), 1.0f);
  EXPECT_EQ(F32(o + 72), 1.0f);
  EXPECT_EQ(F32(o + 244), 0.2f) << "held tilts";
  EXPECT_EQ(F32(o + 252), 0.4f);
}

TEST_F(PathFollowerTest, TurnChangeIsLimited) {
  // The old heading along +x: the turn towards +z is cut to one step from h0.
  PlaceVec3(o + 144, 1, 0, 0);
  struct Case {
    float h0, h;
  } cases[] = {{0.0f, 0.1f}, {0.5f, 0.7f}};
  for (const Case& c : cases) {
    PlaceF32(o + 416, c.h0);
    PlaceVec3(o + 144, 1, 0, 0);
    PlaceVec3(o + 0, 0, 0, 0);
    PlaceVec3(o + 160, 0, 0, -2);
    PlaceVec3(o + 128, 0, 1, 0);
    Step();
    EXPECT_NEAR(F32(o + 416), c.h, 1e-6) << c.h0;
  }
}

}  // namespace
