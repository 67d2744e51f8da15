// Point-list bounds and the rectangle triangles and corner zones of a ground point.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "rex/memory/field.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

class PointZonesTest : public GuestTest {
 protected:
  PointZonesTest() {
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8203C3F8, 0.25f);
    PlaceF32(0x82010CBC, 0.75f);
  }
};

TEST_F(PointZonesTest, BoundsAndCentreOfPoints) {
  struct Case {
    const char* name;
    int32_t n;
    float lo[3], hi[3];
  };
  const Case cases[] = {
      {"three points", 3, {0, -1, 2}, {3, 5, 7}},
      {"one point", 1, {1, 5, 2}, {1, 5, 2}},
      {"no points: point 0 still", 0, {1, 5, 2}, {1, 5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t points = Alloc(48), out = Alloc(48);
    PlaceVec3(points, 1, 5, 2);
    PlaceF32(points + 12, 8.0f);
    PlaceVec3(points + 16, 3, -1, 2);
    PlaceVec3(points + 32, 0, 2, 7);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = out;
    ctx.r4.u64 = out + 16;
    ctx.r5.u64 = out + 32;
    ctx.r6.u64 = points;
    ctx.r7.u64 = static_cast<uint64_t>(c.n);
    sub_82237140(ctx, base());
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(F32(out + 16 + 4 * i), c.lo[i]) << i;
      EXPECT_EQ(F32(out + 32 + 4 * i), c.hi[i]) << i;
      EXPECT_EQ(F32(out + 4 * i), (c.lo[i] + c.hi[i]) * 0.5f) << i;
    }
    EXPECT_EQ(F32(out + 28), 8.0f);
    EXPECT_EQ(F32(out + 44), 8.0f);
  }
}

TEST_F(PointZonesTest, CentreOfTheBoxAroundPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<rex::Vec3f> points;
    int32_t n;
    rex::Vec3f centre;
  };
  const Case cases[] = {
      {"three points", {{1, 5, 2}, {3, -1, 2}, {0, 2, 7}}, 3, {1.5f, 2, 4.5f}},
      {"order does not matter", {{0, 2, 7}, {1, 5, 2}, {3, -1, 2}}, 3, {1.5f, 2, 4.5f}},
      {"one point", {{1, 5, 2}, {9, 9, 9}}, 1, {1, 5, 2}},
      {"negative count", {{1, 5, 2}, {9, 9, 9}}, -4, {1, 5, 2}},
      // A NaN coordinate keeps the minimum and becomes the maximum, which the next point then
      // replaces whatever its value.
      {"not a number", {{1, 5, 2}, {nan, 3, 2}, {0, 2, 2}}, 3, {0, 3.5f, 2}},
      {"not a number last", {{1, 5, 2}, {0, 3, 2}, {nan, 2, 2}}, 3, {nan, 3.5f, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t points = Alloc(16 * static_cast<uint32_t>(c.points.size())), out = Alloc(16);
    for (size_t i = 0; i < c.points.size(); ++i) {
      PlaceVec3(points + 16 * i, c.points[i].x, c.points[i].y, c.points[i].z);
    }
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = out;
    ctx.r4.u64 = points;
    ctx.r5.u64 = static_cast<uint64_t>(static_cast<int64_t>(c.n));
    sub_82236FE0(ctx, base());
    if (std::isnan(c.centre.x)) {
      EXPECT_TRUE(std::isnan(F32(out)));
    } else {
      EXPECT_EQ(F32(out), c.centre.x);
    }
    EXPECT_EQ(F32(out + 4), c.centre.y);
    EXPECT_EQ(F32(out + 8), c.centre.z);
  }
}

TEST_F(PointZonesTest, TriangleAndCornerZoneOfAGroundPoint) {
  struct Case {
    float u, v;
    uint32_t triangle, zone;
  };
  // Rectangle from C0 = (10, _, 20) to C1 = (14, _, 28): u = (x - 10) / 4, v = (z - 20) / 8.
  const Case cases[] = {
      {0.5f, 0.5f, 1, 0},     {0.5f, 0.875f, 0, 0},   {0.5f, 0.125f, 1, 0},
      {0.125f, 0.5f, 2, 0},   {0.875f, 0.5f, 3, 0},   {0.125f, 0.125f, 1, 2},
      {0.125f, 0.875f, 2, 1}, {0.875f, 0.125f, 1, 4}, {0.875f, 0.875f, 3, 3},
      {0.5f, 0.0f, 1, 0},
  };
  const uint32_t rect = Alloc(32), p = Alloc(16), out = Alloc(8);
  PlaceVec3(rect, 14, 99, 28);
  PlaceVec3(rect + 16, 10, -99, 20);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
    PlaceVec3(p, 10 + 4 * c.u, 1234, 20 + 8 * c.v);
    PlaceU32(out, 0xDEADBEEF);
    PlaceU32(out + 4, 0xDEADBEEF);
    FillVolatileRegisters(ctx);
    ctx.r4.u64 = p;
    ctx.r5.u64 = rect;
    ctx.r6.u64 = out;
    ctx.r7.u64 = out + 4;
    sub_822379A8(ctx, base());
    EXPECT_EQ(U32(out), c.triangle);
    EXPECT_EQ(U32(out + 4), c.zone);
  }
}

}  // namespace
