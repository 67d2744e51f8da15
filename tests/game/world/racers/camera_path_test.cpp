// The camera path frame over a small table: segment ends, the last segment of a sequence, the
// finished flag, and the poses of the three keyframe kinds as published to the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kKeyframes = 0x825E25E0;
constexpr uint32_t kStepTable = 0x8200D928, kLengths = 0x8200DA88;
constexpr uint32_t kViewTable = 0x82923170;
constexpr uint32_t kCameraMethod = 0x82FF0000;  // the camera object's slot-4 method
constexpr float kZero = 0.125f;                 // the elapsed reset value, placed inexact
constexpr float kStep = 0.25f;                  // the frame time step
constexpr float kEase = 1.5f;

uint32_t Key(uint32_t n) { return kKeyframes + 48 * n; }

// Sequence 3 flies keyframe 5 then keyframe 6 (segments 5 -> 6 and 6 -> 7); sequence 4 is next.
class CameraPathTest : public GuestTest {
 protected:
  CameraPathTest() {
    PlaceF32(0x82000B30, kZero);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D558, 0.5f);  // angle scale
    PlaceF32(0x82009594, kEase);
    PlaceF32(0x82002C04, 0.75f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x825E68C0, 0.0f, 1.0f, 0.0f);  // up
    PlaceU8(kStepTable + 32 * 3 + 0, 5);
    PlaceU8(kStepTable + 32 * 3 + 1, 6);
    PlaceU8(kLengths + 3, 2);
    PlaceU8(kLengths + 4, 1);
    SetKey(5, {0, 0, 0}, 2.0f, 10.0f, 2);
    SetKey(6, {8, 0, 0}, 4.0f, 30.0f, 2);
    SetKey(7, {8, 0, 16}, 1.0f, 50.0f, 2);
    path = Alloc(512);
    PlaceU8(path + 88, 3);
    PlaceU8(path + 89, 0);
    const uint32_t table = Alloc(32);
    PlaceU32(path + 224, table);
    PlaceU32(table + 16, kCameraMethod);
    PlaceVec3(path + 416, 0.0f, 0.0f, 40.0f);
    PlaceVec3(path + 432, 4.0f, 3.0f, 0.0f);  // target 1
    PlaceU32(path + 460, 1);
  }
  void SetKey(uint32_t n, std::vector<float> p, float duration, float scalar, uint32_t kind) {
    PlaceVec3(Key(n), p[0], p[1], p[2]);
    PlaceF32(Key(n) + 32, duration);
    PlaceF32(Key(n) + 36, scalar);
    PlaceU32(Key(n) + 40, kind);
  }
  void Frame() {
    order.names.clear();
    GuestDouble attach(0x82142B00, order.Recorder("attach", [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kViewTable);
      EXPECT_EQ(c.r4.u32, 2u);
      EXPECT_EQ(c.r5.u32, path + 224);
      EXPECT_EQ(c.r6.u32, path + 304);
    }));
    GuestDouble publish(0x82173950, order.Recorder("publish", [](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, kViewTable);
      EXPECT_EQ(c.r4.u32, 2u);
    }));
    GuestDouble time_step(0x8210B3C8, order.Recorder("dt", [](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x8284663Cu);
      SetFloatResult(c, kStep);
    }));
    GuestDouble method(kCameraMethod, order.Recorder("camera", [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, path + 224);
      EXPECT_EQ(c.f1.f64, kStep);
    }));
    GuestDouble cue(0x820B4AD0, order.Recorder("cue", [](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x827A7DD0u);
      EXPECT_EQ(c.r5.u64 & 0xFF, 0u);
      EXPECT_EQ(c.f1.f64, 0.75);
    }));
    GuestDouble resting(0x820C5F90, order.Recorder("resting"));
    GuestDouble clip(0x8235A270, order.Recorder("clip", [](PPCContext& c, uint8_t*) {
      morvane::test::SetResult(c, 0);
    }));
    PlaceVec3(path + 224 + 48, -1.0f, -1.0f, -1.0f);
    ctx.r3.u64 = path;
    sub_820DB050(ctx, base());
  }
  void ExpectPosition(float x, float y, float z) {
    EXPECT_FLOAT_EQ(F32(path + 272), x);
    EXPECT_FLOAT_EQ(F32(path + 276), y);
    EXPECT_FLOAT_EQ(F32(path + 280), z);
  }
  using Names = std::vector<std::string>;
  uint32_t path = 0;
  CallOrder order;
};

TEST_F(CameraPathTest, ASegmentEndsOnlyWhenItsTimeIsStrictlyExceeded) {
  const Names publishing{"attach", "dt", "camera", "publish", "dt"};
  // Kind 2 sits at the point between keyframes 5 and 6: t = 2 / 2 keeps the segment at its end.
  PlaceF32(path + 0, 2.0f);
  Frame();
  EXPECT_EQ(order.names, publishing);
  EXPECT_EQ(U8(path + 89), 0);
  ExpectPosition(8.0f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(F32(path + 224 + 16), 10.0f + 2.0f * 20.0f / 2.0f);
  EXPECT_FLOAT_EQ(F32(path + 0), 2.0f + kStep);

  // One step more ends it: the cue plays, the next step begins at the reset value, and the pose
  // still comes from the segment that ended, just past its end keyframe.
  Frame();
  EXPECT_EQ(order.names, (Names{"cue", "attach", "dt", "camera", "publish", "dt"}));
  EXPECT_EQ(U8(path + 89), 1);
  ExpectPosition(8.0f * (2.25f / 2.0f), 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(F32(path + 224 + 16), 10.0f + kZero * 20.0f / 2.0f);
  EXPECT_FLOAT_EQ(F32(path + 0), kZero + kStep);
  EXPECT_EQ(U32(path + 476), 0u);
  EXPECT_EQ(U8(path + 472), 0);
}

TEST_F(CameraPathTest, TheEndOfTheLastSegmentFinishesThePathAndPublishesNothing) {
  PlaceU8(path + 89, 1);
  PlaceF32(path + 0, 4.5f);
  Frame();
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U8(path + 472), 1);
  EXPECT_EQ(U32(path + 476), Key(6));
  EXPECT_EQ(U8(path + 88), 4);
  EXPECT_EQ(U8(path + 89), 0);
  EXPECT_EQ(F32(path + 0), kZero);
  ExpectPosition(-1.0f, -1.0f, -1.0f);

  // Finished: the frame goes to the resting camera before anything else is read.
  PlaceU8(path + 88, 0x7F);  // a sequence no table has
  Frame();
  EXPECT_EQ(order.names, Names{"resting"});
  EXPECT_EQ(F32(path + 0), kZero);
}

TEST_F(CameraPathTest, TheLastStepEasesOut) {
  // t = 3 / 4 eased: t * 1.5 - t * t = 0.5625 along keyframe 6 -> 7.
  PlaceU8(path + 89, 1);
  PlaceF32(path + 0, 3.0f);
  Frame();
  ExpectPosition(8.0f, 0.0f, 16.0f * 0.5625f);
}

TEST_F(CameraPathTest, KindOneKeepsTheSegmentLengthFromTheTarget) {
  SetKey(5, {0, 0, 0}, 2.0f, 10.0f, 1);
  // Target 1 at (4, 3, 0); segment length 8. Whatever t, the camera is 8 from the target on the
  // line through the interpolated point.
  for (float elapsed : {0.0f, 1.0f}) {
    SCOPED_TRACE(elapsed);
    PlaceF32(path + 0, elapsed);
    Frame();
    const float x = F32(path + 272), y = F32(path + 276), z = F32(path + 280);
    EXPECT_NEAR(std::hypot(x - 4.0f, y - 3.0f, z), 8.0f, 1e-5);
    const float ax = 8.0f * elapsed / 2.0f;  // the interpolated point (ax, 0, 0)
    // Collinear with the target and the point: the cross product vanishes.
    EXPECT_NEAR((x - 4.0f) * (0.0f - 3.0f) - (y - 3.0f) * (ax - 4.0f), 0.0f, 1e-4);
  }
  // The kind comes from the end keyframe when the selector says so: keyframe 6 has kind 2.
  PlaceU8(path + 4, 1);
  PlaceF32(path + 0, 1.0f);
  Frame();
  ExpectPosition(4.0f, 0.0f, 0.0f);
}

TEST_F(CameraPathTest, KindZeroTurnsByYawThenPitchThenRoll) {
  const uint32_t focus = Alloc(96), model = Alloc(7504);
  PlaceU32(0x825E6854, focus);
  for (uint32_t i = 0; i < 3; ++i) PlaceF32(focus + 16 + 20 * i, 1.0f);  // identity axes
  PlaceVec3(focus + 64, 0.0f, 0.0f, 0.0f);
  PlaceU32(focus + 144, model);
  struct Case {
    const char* name;
    float yaw, pitch, roll;  // scaled by 0.5 into radians
    float qx, qy, qz, qw;
  };
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const Case cases[] = {
      {"yaw about up", 2.0f, 0.0f, 0.0f, 0.0f, s, 0.0f, c},
      {"pitch about right", 0.0f, 2.0f, 0.0f, s, 0.0f, 0.0f, c},
      {"roll about forward", 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, s, c},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetKey(5, {0, 0, 0}, 2.0f, 10.0f, 0);
    PlaceF32(Key(5) + 16, k.yaw);
    PlaceF32(Key(5) + 20, k.pitch);
    PlaceF32(Key(5) + 24, k.roll);
    PlaceF32(path + 0, 1.0f);
    Frame();
    // The clip misses the box: the keyframe points stay, halfway along.
    ExpectPosition(4.0f, 0.0f, 0.0f);
    EXPECT_EQ(order.names.front(), "clip");
    // The rotation of the angle about the axis is (axis sin(a/2), cos(a/2)) up to sign.
    const float sign = F32(path + 224 + 44) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * F32(path + 224 + 32), k.qx, 1e-5);
    EXPECT_NEAR(sign * F32(path + 224 + 36), k.qy, 1e-5);
    EXPECT_NEAR(sign * F32(path + 224 + 40), k.qz, 1e-5);
    EXPECT_NEAR(sign * F32(path + 224 + 44), k.qw, 1e-5);
  }
}

}  // namespace
