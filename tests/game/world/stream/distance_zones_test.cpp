// Distance zones with the blend weight, and the height above a node's surface.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::LinkGraphFixture;

class DistanceZonesTest : public LinkGraphFixture {
 protected:
  DistanceZonesTest() {
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
  }
};

TEST_F(DistanceZonesTest, ZonesByRingAndTheBlendWeight) {
  const uint32_t radii = 0x829231D8, weight_scale = Alloc(160), zone_scale = Alloc(160);
  PlaceF32(radii, 2.0f);
  PlaceF32(radii + 4, 4.0f);
  PlaceF32(radii + 8, 8.0f);
  PlaceU32(radii + 3100, weight_scale);
  PlaceU32(radii + 3204, zone_scale);
  PlaceF32(weight_scale + 144, 1.0f);
  PlaceF32(zone_scale + 144, 0.5f);  // zone radii 1, 2, 4
  const uint32_t object = Alloc(128), point = Alloc(16), weight = Alloc(4);
  PlaceVec3(point, 1.0f, 2.0f, 3.0f);
  struct Case {
    float dx;
    uint32_t zone;
    float weight;
  } cases[] = {
      {0.0f, 3, 1.0f},  // 16 / 12 is past one
      {1.0f, 3, 1.0f},  // exactly at the inner ring: inside it
      {1.5f, 2, 1.0f}, {3.0f, 1, 7.0f / 12.0f},
      {4.0f, 1, 0.0f},  // exactly at the outer ring: not beyond it
      {5.0f, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dx);
    PlaceVec3(object + 64, 1.0f + c.dx, 2.0f, 3.0f);
    ctx.r3.u64 = object;
    ctx.r4.u64 = point;
    ctx.r5.u64 = weight;
    sub_820BD008(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.zone);
    EXPECT_EQ(F32(weight), c.weight);
  }
}

// One node whose corners rise along the node (first points) and across it.
TEST_F(DistanceZonesTest, HeightAboveTheNodeSurface) {
  SetPoints({{0, 1, 0}, {0, 3, 2}, {4, 5, 0}, {4, 11, 2}});
  AddGraph(0, false, {{}}, {{0, 1}, {2, 3}});
  const uint32_t handle = Alloc(8);
  SetHandle(handle, 0, 0, 0x01);
  struct Case {
    double y, s, t, height;
  } cases[] = {
      {10.0, 0.0, 0.0, 7.0},                                 // the second point of section 0
      {10.0, 0.0, 1.0, 9.0},                                 // the first point
      {10.0, 1.0, 0.0, -1.0},                                // s clamped to one
      {10.0, 0.5, 0.5, 10.0 - 5.0}, {10.0, -2.0, 1.5, 9.0},  // clamped to 0 and 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s << " " << c.t);
    ctx.r4.u64 = handle;
    ctx.f1.f64 = c.y;
    ctx.f2.f64 = c.s;
    ctx.f3.f64 = c.t;
    sub_820BD970(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.height);
  }
}

}  // namespace
