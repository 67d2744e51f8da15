// The free orbit view of the camera path object: the path chosen instead, the controls turning
// yaw, pitch and zoom with their clamps, and the orbit pose published to camera slot 2.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr uint32_t kCameraMethod = 0x82FF0000;
constexpr float kDt = 0.5f, kStep = 0.25f;

class FreeOrbitViewTest : public GuestTest {
 protected:
  FreeOrbitViewTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);  // half, also the zoom rate
    PlaceF32(0x8202C4F0, 0.25f);
    PlaceF32(0x8200F984, 0.0f);  // yaw rate
    PlaceF32(0x8200D6F0, 0.0f);  // pitch rate
    PlaceF32(0x8200D558, 1.0f);
    PlaceF32(0x8200D5D0, 10.0f);
    PlaceF64(0x82011078, 9.0);
    PlaceF64(0x8200ED18, 0.0);
    PlaceF32(0x82010C1C, 100.0f);
    PlaceF64(0x82011080, 90.0);
    PlaceF32(0x8200FA08, 2.0f);
    PlaceF64(0x82011070, 3.0);
    PlaceF32(0x8200FDA0, 4.0f);
    PlaceF32(0x82010BFC, 200.0f);
    PlaceVec3(0x825E68C0, 0.0f, 2.0f, 0.0f);
    PlaceU32(0x82A52E8C, 0);
    PlaceU32(0x825E5600, 0);
    PlaceU32(0x825E6870, 0xFFFFFF01);  // slot 1 in the low byte
    PlaceU8(0x827A7D55, 0);
    x = Alloc(512);
    const uint32_t table = Alloc(32);
    PlaceU32(x + 224, table);
    PlaceU32(table + 16, kCameraMethod);
    PlaceVec3(x + 432, 1.0f, 2.0f, 3.0f);  // target 1
    PlaceU32(x + 460, 1);
    PlaceF32(x + 448, 0.5f);
    PlaceF32(x + 452, 0.0f);
    PlaceF32(x + 456, 50.0f);
  }
  void Frame() { Call(ctx, base(), sub_820E8550, x); }

  uint32_t x = 0;
  int32_t port = -1;
  float stick = 0.0f;
  GuestDouble controller{0x82104600, [this](PPCContext& c, uint8_t*) { SetResult(c, port); }};
  GuestDouble control{0x8210B580, [this](PPCContext& c, uint8_t*) {
                        SetFloatResult(c, c.r4.u32 == 23 ? stick : 0.0);
                      }};
  GuestDouble time_step{0x8210B3C8, [](PPCContext& c, uint8_t*) {
                          SetFloatResult(c, c.r3.u32 == 0x82AB6F80 ? kDt : kStep);
                        }};
  GuestDouble path{0x820DB050};
  GuestDouble drift{0x820ACED0};
  GuestDouble attach{0x82142B00};
  GuestDouble method{kCameraMethod};
  GuestDouble publish{0x82173950};
};

TEST_F(FreeOrbitViewTest, PathTakesTheFrame) {
  PlaceU8(0x827A7D55, 1);
  Frame();
  ASSERT_EQ(path.count(), 1u);
  EXPECT_EQ(path.calls()[0].u32(3), x);
  EXPECT_EQ(controller.calls()[0].u32(3), 0x82846670u);
  EXPECT_EQ(int32_t(controller.calls()[0].u32(4)), 1);
  EXPECT_EQ(attach.count(), 0u);
  EXPECT_EQ(F32(x + 448), 0.5f);

  // The flow state 4 also selects the path; the set-up modes pick slot 0.
  PlaceU8(0x827A7D55, 0);
  PlaceU32(0x825E5600, 4);
  PlaceU32(0x82A52E8C, 2);
  PlaceU32(0x82A52E94, 4);
  Frame();
  EXPECT_EQ(path.count(), 2u);
  EXPECT_EQ(controller.calls()[1].u32(4), 0u);
}

TEST_F(FreeOrbitViewTest, OrbitPose) {
  Frame();
  EXPECT_EQ(control.count(), 0u) << "no controller";
  ASSERT_EQ(drift.count(), 1u);
  EXPECT_EQ(drift.calls()[0].u32(4), 0u) << "not moved";
  EXPECT_EQ(F32(x + 452), 0.0f) << "the pitch below one takes its lower value";
  EXPECT_EQ(F32(x + 456), 50.0f);
  ASSERT_EQ(attach.count(), 1u);
  EXPECT_EQ(attach.calls()[0].u32(3), 0x82923170u);
  EXPECT_EQ(attach.calls()[0].u32(4), 2u);
  EXPECT_EQ(attach.calls()[0].u32(5), x + 224);
  EXPECT_EQ(attach.calls()[0].u32(6), x + 304);
  // A yaw of 0.5 about the up axis: forward row (sin 0.5, 0, cos 0.5), quaternion about y by
  // half the angle.
  EXPECT_NEAR(F32(x + 272), 1.0f + 4.0f * std::sin(0.5f), 1e-5);
  EXPECT_NEAR(F32(x + 276), 2.0f, 1e-5);
  EXPECT_NEAR(F32(x + 280), 3.0f + 4.0f * std::cos(0.5f), 1e-5);
  EXPECT_NEAR(F32(x + 256), 0.0f, 1e-6);
  EXPECT_NEAR(F32(x + 260), std::sin(0.25f), 1e-6);
  EXPECT_NEAR(F32(x + 264), 0.0f, 1e-6);
  EXPECT_NEAR(F32(x + 268), std::cos(0.25f), 1e-6);
  EXPECT_EQ(F32(x + 240), 4.0f);
  ASSERT_EQ(method.count(), 1u);
  EXPECT_EQ(method.calls()[0].u32(3), x + 224);
  EXPECT_EQ(method.calls()[0].f[1], kStep);
  EXPECT_EQ(publish.count(), 1u);
}

TEST_F(FreeOrbitViewTest, ZoomControlAndClamps) {
  struct Case {
    float zoom, stick;
    uint32_t moved;
    float clamped;
  };
  // The zoom rate 0.5 and dt 0.5 move the zoom by a quarter of the stick.
  const Case cases[] = {
      {50.0f, 0.25f, 0, 50.0625f},  // at the dead zone: not moved
      {50.0f, 1.0f, 1, 50.25f},
      {99.75f, 1.0f, 1, 90.0f},  // reaches the upper test
      {2.0f, -1.0f, 1, 3.0f},    // below the lower test
  };
  port = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    PlaceF32(x + 456, c.zoom);
    stick = c.stick;
    Frame();
    EXPECT_EQ(drift.calls().back().u32(4), c.moved);
    EXPECT_EQ(F32(x + 456), c.clamped);
  }
  EXPECT_EQ(control.calls()[0].u32(3), 0x828465E0u + 0x478);
  EXPECT_EQ(control.calls()[0].u32(4), 27u);
  EXPECT_EQ(control.calls()[2].u32(4), 22u);
}

}  // namespace
