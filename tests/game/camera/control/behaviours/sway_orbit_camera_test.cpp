// The swaying orbit camera and its orbit eye.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class SwayOrbitTest : public GuestTest {
 protected:
  SwayOrbitTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 3.14159265f / 180.0f);
    PlaceF32(0x820443D8, 1.0f / 4294967296.0f);
    PlaceF32(0x820446C4, 55.0f);
    PlaceF32(0x82044734, 100.0f);
    PlaceF32(0x8200F980, 0.5f);
    PlaceF32(0x8200FBD4, 360.0f);
    PlaceF32(0x82010C4C, 10.0f);
    PlaceU8(0x828BA56F, 1);  // anchors are the plain positions
    b = Alloc(256);
    view = Alloc(96);
    car = Alloc(1024);
    body = Alloc(64);
    PlaceU32(car + 516, body);
    PlaceVec3(body + 48, 0, 0, 0);
    PlaceVec3(car + 176, 2, 0, 0);
    PlaceU8(car + 626, 3);
    PlaceVec3(b + 96, 1, 0, 0);
    PlaceVec3(b + 112, 0, 1, 0);
    PlaceVec3(b + 128, 0, 0, 1);
    PlaceF32(b + 196, 4.0f);   // orbit rate
    PlaceF32(b + 192, 0.5f);   // rate scale
    PlaceF32(b + 200, 2.0f);   // height
    PlaceF32(b + 204, 10.0f);  // radius
    PlaceF32(b + 208, 1.5f);   // lift
    PlaceF32(b + 216, 2.0f);
    PlaceF32(b + 220, 4.0f);
    PlaceF32(b + 224, 0.0f);  // no roll
    PlaceF32(b + 228, 1.0f);  // period
    PlaceF32(b + 232, 0.0f);
    PlaceF32(b + 236, 1.0f);
    PlaceU32(b + 240, 2);
    PlaceU32(b + 244, 1);
    PlaceU32(b + 176, 0);
    PlaceU32(b + 180, 0x80000000);
    PlaceU32(view + 64, 0x82923170 + 176);
  }
  void Update(double dt = 0.5) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = view;
    ctx.f1.f64 = dt;
    sub_8231D838(ctx, base());
  }
  uint32_t b = 0, view = 0, car = 0, body = 0;
  int blocked_tests = 0;
  GuestDouble cars{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, car); }};
  float probed_y = 0;
  GuestDouble ground{0x822EDDF8, [this](PPCContext& c, uint8_t* b) {
                       probed_y = rex::LoadF32(b, c.r4.u32 + 4);
                       for (uint32_t i = 0; i < 16; i += 4)
                         rex::StoreU32(b, c.r3.u32 + i, rex::LoadU32(b, c.r4.u32 + i));
                       SetResult(c, c.r3.u32);
                     }};
  GuestDouble sight{0x82303F18, [this](PPCContext& c, uint8_t*) {
                      SetResult(c, blocked_tests > 0 ? 1 : 0);
                      if (blocked_tests > 0) --blocked_tests;
                    }};
};

TEST_F(SwayOrbitTest, EyeCirclesTheCarAndTheViewLooksAtIt) {
  PlaceU8(b + 249, 1);  // hold: angle 0
  PlaceF32(b + 184, 0.0f);
  Update();
  EXPECT_EQ(F32(view + 16), 55.0f);
  EXPECT_EQ(F32(b + 80), 0.0f);
  EXPECT_EQ(F32(b + 84), 2.0f);
  EXPECT_EQ(F32(b + 88), 10.0f);
  EXPECT_EQ(F32(b + 164), 1.5f) << "the look point: the car raised by the lift";
  EXPECT_EQ(F32(view + 56), 10.0f);
  EXPECT_EQ(ground.calls()[0].u32(5), 3u);
  EXPECT_EQ(probed_y, 1.0f) << "probed one below the eye";
  EXPECT_EQ(sight.calls()[0].u32(6), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(sight.calls()[0].f[1]), std::sqrt(0.25f + 100.0f));
  // Looking back along -z: the forward row.
  EXPECT_FLOAT_EQ(F32(b + 72), -10.0f / std::sqrt(100.25f));
}

TEST_F(SwayOrbitTest, HeldMotionKeepsTheSwayStill) {
  PlaceU8(b + 249, 1);
  PlaceF32(b + 184, 30.0f);
  PlaceF32(b + 232, 0.25f);
  Update();
  EXPECT_EQ(F32(b + 184), 30.0f);
  EXPECT_EQ(F32(b + 232), 0.25f);
  EXPECT_EQ(U32(b + 180), 0x80000000u);
}

TEST_F(SwayOrbitTest, SwayTimeWrapsOnlyPastThePeriodKeepingTheExcess) {
  PlaceF32(b + 184, 0.0f);
  PlaceF32(b + 232, 0.5f);
  Update(0.5);  // reaches exactly 1: no wrap
  EXPECT_EQ(F32(b + 232), 1.0f);
  EXPECT_EQ(F32(b + 228), 1.0f);
  EXPECT_EQ(F32(b + 184), 1.0f) << "4 * 0.5 * 0.5";
  Update(0.25);
  EXPECT_EQ(F32(b + 232), 0.25f);
  // The first draw from (0, 2^31): u = 0.5, period 2 + 2 * 0.5.
  EXPECT_EQ(F32(b + 228), 3.0f);
}

TEST_F(SwayOrbitTest, CoastingLookPointClimbsByTheLift) {
  PlaceU8(b + 249, 1);
  PlaceU8(b + 250, 1);
  PlaceVec3(b + 160, 5, 5, 5);
  Update(0.5);
  EXPECT_EQ(F32(b + 236), 0.5f);
  EXPECT_EQ(F32(b + 160), 5.5f) << "2 * 0.5 * 0.5";
  EXPECT_EQ(F32(b + 164), 6.5f);
  Update(0.5);
  EXPECT_EQ(F32(b + 164), 8.0f);
}

TEST_F(SwayOrbitTest, ABlockedSightMovesRoundTheCarAtMostFourTimes) {
  struct Case {
    int blocked;
    float angle;
    size_t tests;
  } cases[] = {{0, 0, 1}, {2, 20, 3}, {9, 40, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocked);
    PlaceU8(b + 249, 1);
    PlaceF32(b + 184, 0.0f);
    blocked_tests = c.blocked;
    const size_t before = sight.count(), probes = ground.count();
    Update();
    EXPECT_EQ(F32(b + 184), c.angle);
    EXPECT_EQ(sight.count() - before, c.tests);
    EXPECT_EQ(ground.count() - probes, c.tests);
  }
}

TEST_F(SwayOrbitTest, OrbitCentreIsCappedAboveTheAnchor) {
  PlaceF32(0x82044734, 5.0f);  // at most 5 - 2 = 3 above the anchor
  PlaceVec3(body + 48, 0, 8, 0);
  GuestDouble anchor(0x82316F88, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r3.u32, 0);
    rex::StoreF32(b, c.r3.u32 + 4, 0);
    rex::StoreF32(b, c.r3.u32 + 8, 0);
  });
  const uint32_t out = Alloc(16);
  ctx.r3.u64 = out;
  ctx.r4.u64 = b;
  ctx.r6.u64 = car;
  ctx.f1.f64 = 0;
  PlaceF32(b + 184, 0.0f);
  sub_823185D0(ctx, base());
  EXPECT_EQ(ctx.r3.u32, out);
  EXPECT_EQ(F32(b + 96 + 52), 3.0f) << "8 above the anchor is capped at 3";
  PlaceVec3(body + 48, 0, 2, 0);
  ctx.r3.u64 = out;
  ctx.r4.u64 = b;
  ctx.r6.u64 = car;
  sub_823185D0(ctx, base());
  EXPECT_EQ(F32(b + 96 + 52), 2.0f) << "below the cap: the car's height";
  EXPECT_EQ(F32(out + 4), 4.0f) << "the eye: 2 up the frame's up row";
}

}  // namespace
