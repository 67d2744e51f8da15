// The trailing look-point camera and the target camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;

class LookCameraTest : public GuestTest {
 protected:
  LookCameraTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x82002C04, 0.25f);
    PlaceF32(0x8200F9B8, 2.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceU32(kRecord + 11892, 1);
    behaviour = Alloc(320);
    view = Alloc(96);
    source = Alloc(16);
    PlaceU32(behaviour + 4, kRecord);
    PlaceU32(view + 64, 0x82923170 + 480);
    PlaceU32(behaviour + 128, source);
  }
  void Run(PPCFunc* f, double dt = 0.5) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = behaviour;
    ctx.r4.u64 = view;
    ctx.f1.f64 = dt;
    f(ctx, base());
  }
  float Q(uint32_t j) const { return F32(view + 32 + 4 * j); }

  uint32_t behaviour = 0, view = 0, source = 0;
  CallOrder order;
  GuestDouble motion1{0x82306B08, order.Recorder("motion 1")};
  GuestDouble motion2{0x822DB010, order.Recorder("motion 2")};
  GuestDouble camera_object{0x822ED8A0, order.Recorder("camera object")};
  uint8_t hit = 0;
  GuestDouble probe{0x82331990, [this](PPCContext& c, uint8_t* b) {
                      rex::StoreF32(b, c.r5.u32, 7);
                      rex::StoreF32(b, c.r5.u32 + 4, 1);
                      rex::StoreF32(b, c.r5.u32 + 8, 9);
                      rex::StoreF32(b, c.r5.u32 + 16, 0);
                      rex::StoreF32(b, c.r5.u32 + 20, 1);
                      rex::StoreF32(b, c.r5.u32 + 24, 0);
                      SetResult(c, hit);
                    }};
};

TEST_F(LookCameraTest, LookPointTrailsOnlyTheSourcesMovement) {
  PlaceVec3(behaviour + 80, 0, 0, 0);     // eye
  PlaceVec3(behaviour + 48, 0, 1, 0);     // up row
  PlaceVec3(behaviour + 96, 0, 0, 5);     // look point
  PlaceVec3(behaviour + 112, 20, 0, 40);  // last source sample
  PlaceVec3(source, 20, 0, 40);           // a source standing still, far away
  PlaceU32(source + 12, 0x5A5A5A5A);
  Run(sub_82317938);
  EXPECT_EQ(F32(behaviour + 96), 0.0f);
  EXPECT_EQ(F32(behaviour + 104), 5.0f);
  // Looking along +z with up +y: the identity orientation.
  EXPECT_EQ(Q(0), 0.0f);
  EXPECT_EQ(Q(1), 0.0f);
  EXPECT_EQ(Q(2), 0.0f);
  EXPECT_EQ(Q(3), 1.0f);
  EXPECT_EQ(order.names, (std::vector<std::string>{"motion 1", "motion 2", "camera object"}));
  EXPECT_EQ(camera_object.calls()[0].u32(3), 0x82923170u + 480);
  EXPECT_EQ(camera_object.calls()[0].u32(4), behaviour + 32);
  EXPECT_EQ(camera_object.calls()[0].u32(5), 1u);

  PlaceVec3(source, 24, 0, 40);  // moved by 4 along x
  PlaceU8(behaviour + 9, 1);     // motion held
  order.names.clear();
  Run(sub_82317938);
  EXPECT_EQ(F32(behaviour + 96), 1.0f);
  EXPECT_EQ(U32(behaviour + 124), 0x5A5A5A5Au) << "the whole sample is kept";
  EXPECT_EQ(order.names, (std::vector<std::string>{"camera object"}));
}

TEST_F(LookCameraTest, GroundProbeLiftsTheEyeOffASurface) {
  PlaceVec3(behaviour + 80, 7, 3, 4);
  PlaceVec3(behaviour + 48, 0, 1, 0);
  PlaceVec3(behaviour + 96, 7, 3, 20);
  PlaceVec3(source, 0, 0, 0);
  PlaceVec3(behaviour + 112, 0, 0, 0);
  PlaceF32(behaviour + 224, 0.5f);
  for (uint8_t h : {0, 1}) {
    hit = h;
    PlaceVec3(behaviour + 80, 7, 3, 4);
    Run(sub_82317938);
    EXPECT_EQ(probe.calls().back().u32(3), 0x82CDED20u + 704);
    const uint32_t segment = probe.calls().back().u32(4);
    EXPECT_EQ(F32(segment + 4), 5.0f);
    EXPECT_EQ(F32(segment + 16 + 4), 1.0f);
    EXPECT_EQ(F32(behaviour + 84), h ? 1.5f : 3.0f);
    EXPECT_EQ(F32(behaviour + 88), h ? 9.0f : 4.0f);
    EXPECT_EQ(F32(view + 52), h ? 1.5f : 3.0f);
  }
}

class TargetCameraTest : public LookCameraTest {
 protected:
  TargetCameraTest() {
    // An identity frame with its eye at the origin.
    PlaceVec3(behaviour + 32, 1, 0, 0);
    PlaceVec3(behaviour + 48, 0, 1, 0);
    PlaceVec3(behaviour + 64, 0, 0, 1);
    PlaceVec3(behaviour + 80, 0, 0, 0);
    PlaceU32(behaviour + 244, 3);
    PlaceF32(behaviour + 212, 1.0f);
    for (uint32_t a : {252u, 254u, 259u}) PlaceU8(behaviour + a, 0);
  }
  float pose_w_at_adjust = -1;
  GuestDouble body{0x8230F1B8, order.Recorder("body")};
  GuestDouble sight{0x82303368,
                    order.Recorder("sight", [](PPCContext& c, uint8_t*) { SetResult(c, 0x101); })};
  GuestDouble adjust{0x822EC908, order.Recorder("adjust", [this](PPCContext& c, uint8_t* b) {
                       pose_w_at_adjust = rex::LoadF32(b, c.r4.u32 + 44);
                     })};
  GuestDouble neighbour{0x822E68D8, order.Recorder("neighbour")};
};

TEST_F(TargetCameraTest, BodyRunsOnRequestOnceThenTheAimBranchTakesOver) {
  PlaceU8(behaviour + 254, 1);
  PlaceF32(view + 44, 9.0f);
  Run(sub_8231A388, 0.25);
  EXPECT_EQ(order.names, (std::vector<std::string>{"body", "sight", "adjust", "neighbour"}));
  EXPECT_EQ(body.calls()[0].u32(6), 0u);
  EXPECT_EQ(body.calls()[0].f[1], 0.25);
  EXPECT_EQ(sight.calls()[0].u32(3), view);
  EXPECT_EQ(sight.calls()[0].u32(4), 3u);
  EXPECT_EQ(sight.calls()[0].u32(5), 1u);
  EXPECT_EQ(U8(behaviour + 257), 1) << "the low byte";
  EXPECT_EQ(adjust.calls()[0].u32(5), behaviour + 176);
  EXPECT_EQ(pose_w_at_adjust, 9.0f) << "the body branch adjusts before the pose";
  EXPECT_EQ(Q(3), 1.0f);
  EXPECT_EQ(F32(behaviour + 212), 1.25f);
  EXPECT_EQ(U8(behaviour + 254), 0);

  order.names.clear();
  PlaceF32(view + 44, 9.0f);
  Run(sub_8231A388, 0.25);
  EXPECT_EQ(order.names, (std::vector<std::string>{"adjust", "neighbour"}));
  EXPECT_EQ(pose_w_at_adjust, 1.0f) << "the aim branch poses first";
  EXPECT_EQ(F32(behaviour + 212), 1.25f) << "no body time in the aim branch";
  EXPECT_EQ(F32(behaviour + 32), 1.0f) << "no re-aim: the frame stays";

  PlaceU8(behaviour + 252, 1);
  order.names.clear();
  Run(sub_8231A388, 0.25);
  EXPECT_EQ(order.names[0], "body") << "body mode runs every frame";
}

TEST_F(TargetCameraTest, AimBranchReAimsAtTheFollowedObject) {
  const uint32_t car = Alloc(1024), car_body = Alloc(64);
  PlaceU32(car + 516, car_body);
  PlaceVec3(car_body + 48, 4, 0, 0);
  PlaceU32(car_body + 60, 0x77777777);
  GuestDouble cars(0x8223D0B0, [car](PPCContext& c, uint8_t*) { SetResult(c, car); });
  PlaceF32(0x8200F9F4, 1e6f);
  PlaceU8(behaviour + 259, 1);
  Run(sub_8231A388);
  EXPECT_EQ(cars.calls()[0].u32(4), 3u);
  EXPECT_EQ(F32(behaviour + 240), 1e6f);
  // Looking along +x with up +y: side (0, 0, -1).
  EXPECT_EQ(F32(behaviour + 64), 1.0f);
  EXPECT_EQ(F32(behaviour + 40), -1.0f);
  EXPECT_EQ(F32(behaviour + 52), 1.0f);
  EXPECT_EQ(F32(behaviour + 176), 4.0f);
  EXPECT_EQ(U32(behaviour + 188), 0x77777777u);
  // A quarter turn about y.
  EXPECT_FLOAT_EQ(Q(1), std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(Q(3), std::sqrt(0.5f));
}

}  // namespace
