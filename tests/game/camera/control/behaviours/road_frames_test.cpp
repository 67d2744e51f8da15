// The anchor of a followed car on the road's cross-section and the camera frames built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kRoutePointCount = 0x82CDFF78;

struct V3 {
  float x, y, z;
};

class RoadFramesTest : public GuestTest {
 protected:
  RoadFramesTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceU8(kAlternateFlow, 0);
    PlaceU32(kRoutePointCount, 12);
    target = Alloc(8192);
    body = Alloc(64);
    route = Alloc(16384);
    PlaceU32(target + 516, body);
    PlaceU32(target + 6912, route);
    PlaceVec3(body + 48, 3, 5, 7);
    PlaceU32(body + 60, 0xC0FFEE00);
    PlaceU8(route + 15165, 2);
    PlaceU32(route + 15124 + 16, 0x82600000);  // the current handle
    PlaceU32(route + 15124 + 20, 0x00070000);
    PlaceF32(route + 15168, 0.5f);
    out = Alloc(64);
  }
  void Anchor() {
    ctx.r3.u64 = out;
    ctx.r4.u64 = target;
    sub_82316F88(ctx, base());
  }
  V3 Out(uint32_t offset = 0) const {
    return {F32(out + offset), F32(out + offset + 4), F32(out + offset + 8)};
  }

  uint32_t target = 0, body = 0, route = 0, out = 0;
  // Side k at progress t: side 0 at (0, 0, 10t), side 1 at (side1_x, 0, 10t).
  float side1_x = 10;
  GuestDouble side_point{0x823041D8, [this](PPCContext& c, uint8_t* b) {
                           const float t = static_cast<float>(c.f1.f64);
                           rex::StoreF32(b, c.r3.u32, c.r6.u32 == 0 ? 0 : side1_x);
                           rex::StoreF32(b, c.r3.u32 + 4, 0);
                           rex::StoreF32(b, c.r3.u32 + 8, 10 * t);
                         }};
  GuestDouble solve{0x820A8E28, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
};

TEST_F(RoadFramesTest, AnchorIsThePositionOffTheRoute) {
  struct Case {
    const char* what;
    int8_t mode;
    uint8_t flag;
    int32_t points;
  } cases[] = {{"mode 0", 0, 0, 12},   {"mode 4", 4, 0, 12},         {"mode -1", -1, 0, 12},
               {"flag set", 1, 1, 12}, {"no route points", 2, 0, 0}, {"negative count", 3, 0, -4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(target + 624, static_cast<uint8_t>(c.mode));
    PlaceU8(kAlternateFlow, c.flag);
    PlaceU32(kRoutePointCount, static_cast<uint32_t>(c.points));
    Anchor();
    EXPECT_EQ(Out().x, 3.0f);
    EXPECT_EQ(Out().y, 5.0f);
    EXPECT_EQ(Out().z, 7.0f);
    EXPECT_EQ(U32(out + 12), 0xC0FFEE00u);
  }
  EXPECT_EQ(side_point.count(), 0u);
}

TEST_F(RoadFramesTest, AnchorProjectsOntoTheCrossSectionAtTheProgress) {
  struct Case {
    const char* what;
    int8_t mode;
    float x;  // of the car
    V3 anchor;
    size_t solves;
  } cases[] = {
      {"stored progress", 1, 3, {3, 0, 5}, 0},
      {"solved progress", 2, 3, {3, 0, 2.5f}, 1},
      {"beyond side 1: not clamped", 3, 15, {15, 0, 2.5f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(target + 624, static_cast<uint8_t>(c.mode));
    PlaceF32(body + 48, c.x);
    const size_t solves = solve.count();
    Anchor();
    EXPECT_EQ(Out().x, c.anchor.x);
    EXPECT_EQ(Out().y, c.anchor.y);
    EXPECT_EQ(Out().z, c.anchor.z);
    EXPECT_EQ(solve.count() - solves, c.solves);
    EXPECT_EQ(U32(side_point.calls().back().u32(4)), 0x82600000u) << "a copy of the handle";
    EXPECT_NE(side_point.calls().back().u32(4), route + 15124 + 16);
  }
}

TEST_F(RoadFramesTest, ADegenerateCrossSectionKeepsThePosition) {
  side1_x = 0;
  PlaceU8(target + 624, 1);
  Anchor();
  EXPECT_EQ(Out().x, 3.0f);
  EXPECT_EQ(Out().z, 7.0f);
  EXPECT_EQ(U32(out + 12), 0xC0FFEE00u);
}

class FrameTest : public RoadFramesTest {
 protected:
  FrameTest() {
    PlaceVec3(0x82695070, 1, 0, 0);
    PlaceVec3(0x82695080, 0, 1, 0);
    PlaceVec3(0x82695090, 0, 0, 1);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceF32(0x82044498, 1.5f);
    PlaceF32(0x820443D8, 0.01f);
    PlaceU8(target + 624, 0);  // anchor = the position
  }
  void Frame(V3 d) {
    const uint32_t direction = Alloc(16);
    PlaceVec3(direction, d.x, d.y, d.z);
    PlaceU32(direction + 12, 0xD1D1D1D1);
    ctx.r3.u64 = out;
    ctx.r4.u64 = target;
    ctx.r5.u64 = direction;
    sub_823171A8(ctx, base());
  }
};

TEST_F(FrameTest, SteepOrShortDirectionsGiveTheDefaultOrientation) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (V3 d : {V3{0, 2, 0}, V3{0.5f, -1.6f, 0}, V3{0, 0, 0}, V3{0.05f, 0, 0.05f}}) {
    SCOPED_TRACE(d.y);
    Frame(d);
    EXPECT_EQ(Out(0).x, 1.0f);
    EXPECT_EQ(Out(16).y, 1.0f);
    EXPECT_EQ(Out(32).x, 0.0f);
    EXPECT_EQ(Out(32).z, 1.0f);
    EXPECT_EQ(Out(48).z, 7.0f);
  }
  (void)nan;
}

TEST_F(FrameTest, LookAtPathFlattensOnlyTheForwardAxis) {
  Frame({2, 1, 0});
  EXPECT_EQ(Out(32).x, 1.0f);
  EXPECT_EQ(Out(32).y, 0.0f);
  EXPECT_EQ(U32(out + 44), 0xD1D1D1D1u);
  EXPECT_FLOAT_EQ(Out(0).z, -1.0f);
  // Up from the full direction: (-1, 2, 0) normalised, not orthogonal to the forward axis.
  EXPECT_FLOAT_EQ(Out(16).x, -1.0f / std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(Out(16).y, 2.0f / std::sqrt(5.0f));
  EXPECT_EQ(Out(48).x, 3.0f);
}

TEST_F(FrameTest, RouteFrameLooksAlongTheTravelWithoutTheRoutesNormal) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PlaceF32(0x8200ED80, 4.0f);
  PlaceVec3(body + 32, 0, 0, 1);     // forward axis
  PlaceVec3(target + 192, 2, 5, 7);  // travel
  GuestDouble along(0x820A8B20, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r4.u32, 2);
    rex::StoreF32(b, c.r4.u32 + 4, 0);
    rex::StoreF32(b, c.r4.u32 + 8, 0);
  });
  GuestDouble across(0x820A9340, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r4.u32, 0);
    rex::StoreF32(b, c.r4.u32 + 4, 0);
    rex::StoreF32(b, c.r4.u32 + 8, 3);
  });
  V3 look{};
  GuestDouble build(0x823171A8, [&look](PPCContext& c, uint8_t* b) {
    look = {rex::LoadF32(b, c.r5.u32), rex::LoadF32(b, c.r5.u32 + 4),
            rex::LoadF32(b, c.r5.u32 + 8)};
  });
  struct Case {
    const char* what;
    float speed;
    int8_t mode;
    V3 look;
  } cases[] = {{"slow", 3.9f, 2, {0, 0, 1}},
               {"exactly the slow speed, off route", 4.0f, 0, {2, 5, 7}},
               {"not a number", nan, 4, {2, 5, 7}},
               {"on the route", 9, 1, {2, 0, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(target + 188, c.speed);
    PlaceU8(target + 624, static_cast<uint8_t>(c.mode));
    ctx.r3.u64 = out;
    ctx.r4.u64 = target;
    sub_8231CF20(ctx, base());
    EXPECT_EQ(build.calls().back().u32(3), out);
    EXPECT_EQ(build.calls().back().u32(4), target);
    EXPECT_EQ(look.x, c.look.x);
    EXPECT_EQ(look.y, c.look.y);
    EXPECT_EQ(look.z, c.look.z);
  }
  EXPECT_EQ(along.count(), 1u);
  EXPECT_EQ(along.calls()[0].u32(3), route + 15124 + 16);
}

}  // namespace
