// Geometry tests: ring visits around a window's position, point in a ground quadrilateral,
// sphere crossing, and light glows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class GeometryTest : public GuestTest {
 protected:
  GeometryTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
  }
};

TEST_F(GeometryTest, NineRingEntriesAroundThePosition) {
  const uint32_t window = Alloc(704);
  for (uint32_t j = 0; j < 20; ++j) PlaceU32(window + 608 + 4 * j, j == 19 ? 0 : 0x1000 + j);
  std::vector<uint32_t> seen, addresses;
  GuestDouble visit{0x82400200, [&](PPCContext& c, uint8_t*) {
                      seen.push_back(c.r4.u32);
                      addresses.push_back(c.r3.u32);
                      EXPECT_EQ(c.r5.u32, 0x77u);
                    }};
  struct Case {
    int32_t n, position;
    std::vector<uint32_t> js;
  } cases[] = {{20, 2, {18, 19, 0, 1, 2, 3, 4, 5, 6}},
               {5, 0, {1, 2, 3, 4, 0, 1, 2, 3, 4}},
               {20, 10, {6, 7, 8, 9, 10, 11, 12, 13, 14}}};
  for (const Case& c : cases) {
    seen.clear(), addresses.clear();
    PlaceU32(window + 12, uint32_t(c.n));
    PlaceU32(window + 104, uint32_t(c.position));
    Call(ctx, base(), sub_82326BE8, window, visit.address(), 0x77u);
    EXPECT_EQ(seen, c.js);
  }
  EXPECT_EQ(addresses[0], 0x1000u + 6);
  seen.clear();
  PlaceU32(window + 12, 20);
  PlaceU32(window + 104, 2);
  Call(ctx, base(), sub_82326BE8, window, visit.address(), 0x77u);
  EXPECT_EQ(addresses.size(), 9u + 9u);
  PlaceU32(window + 12, 0);
  seen.clear();
  Call(ctx, base(), sub_82326BE8, window, visit.address(), 0x77u);
  EXPECT_TRUE(seen.empty()) << "an empty list visits nothing";
}

TEST_F(GeometryTest, PointInQuadrilateral) {
  // The square 0 <= x <= 10, 0 <= z <= 10: x >= 0, -x >= -10, z >= 0, -z >= -10.
  const uint32_t region = Alloc(48), point = Alloc(16);
  const float a[4] = {1, -1, 0, 0}, b[4] = {0, 0, 1, -1}, c[4] = {0, -10, 0, -10};
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceF32(region + 4 * k, a[k]);
    PlaceF32(region + 16 + 4 * k, b[k]);
    PlaceF32(region + 32 + 4 * k, c[k]);
  }
  struct Case {
    float x, y, z;
    uint32_t inside;
  } cases[] = {{5, 0, 5, 1}, {0, 0, 5, 1}, {10, 99, 10, 1}, {-0.5f, 0, 5, 0}, {5, 0, 10.5f, 0}};
  for (const Case& k : cases) {
    PlaceVec3(point, k.x, k.y, k.z);
    EXPECT_EQ(Call(ctx, base(), sub_823272F0, region, point).u32(), k.inside) << k.x << " " << k.z;
  }
  PlaceF32(region + 32 + 4, std::nanf(""));
  PlaceVec3(point, 50, 0, 5);
  EXPECT_EQ(Call(ctx, base(), sub_823272F0, region, point).u32(), 1u) << "a NaN edge accepts";
}

TEST_F(GeometryTest, SphereCrossing) {
  PlaceF32(0x82044E28, 1.0f);
  const uint32_t entry = Alloc(4), target = Alloc(32), segment = Alloc(32);
  PlaceU32(entry, target);
  PlaceVec3(target, 0, 0, 0);
  PlaceF32(target + 12, 1.0f);
  PlaceVec3(target + 16, 0, 0, 1);  // facing +z: beyond means z > 0 from the end point
  uint32_t reaches = 1;
  GuestDouble sphere{0x82354AB0, [&](PPCContext& c, uint8_t*) { SetResult(c, reaches); }};
  struct Case {
    float az, ez, ex;
    uint32_t reach, result;
    size_t sphere_calls;
  } cases[] = {
      {1.2f, 0.9f, 0, 1, 1, 0},    // short, inside, beyond
      {1.5f, 1.2f, 0, 1, 0, 0},    // short, outside the sphere
      {-1.2f, -0.9f, 0, 1, 0, 0},  // short, inside, in front
      {0.5f, 0.0f, 0, 1, 0, 0},    // on the plane
      {5.0f, 0.5f, 0, 1, 1, 1},    // long and reaching
      {5.0f, 0.5f, 0, 0, 0, 1},    // long, not reaching
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.ez);
    PlaceVec3(segment, 0, 0, c.az);
    PlaceVec3(segment + 16, c.ex, 0, c.ez);
    reaches = c.reach;
    const size_t before = sphere.count();
    EXPECT_EQ(Call(ctx, base(), sub_8232F810, entry, segment).u32(), c.result);
    EXPECT_EQ(sphere.count() - before, c.sphere_calls);
  }
}

TEST_F(GeometryTest, LightGlowSizedByDistance) {
  PlaceF32(0x8200D098, 2.0f);
  PlaceF32(0x82045200, 0.5f);
  PlaceF32(0x82045030, 1.0f);
  PlaceF32(0x8200F970, 0.25f);
  const uint32_t block = Alloc(8), owner = Alloc(256), table = Alloc(64), offset = Alloc(16),
                 viewer = Alloc(64);
  PlaceU32(block, owner);
  PlaceU32(owner + 180, table);
  PlaceVec3(table + 32, 3, 0, 0);
  PlaceU32(table + 32 + 12, 0x99);
  PlaceVec3(table + 32 + 16, 0, 1, 0);
  PlaceVec3(offset, 0, 4, 0);
  PlaceVec3(viewer + 48, 0, 0, 0);
  GuestDouble glow{0x820B4300, [&](PPCContext& c, uint8_t* b) {
                     EXPECT_EQ(rex::LoadF32(b, c.r4.u32), 0.6f);
                     EXPECT_EQ(rex::LoadF32(b, c.r4.u32 + 4), 0.8f);
                     EXPECT_EQ(rex::LoadF32(b, c.r5.u32 + 4), 2.0f) << "facing scaled only";
                     EXPECT_EQ(rex::LoadF32(b, c.r6.u32 + 4), 4.0f);
                     EXPECT_EQ(rex::LoadU32(b, c.r6.u32 + 12), 0x99u);
                   }};
  Call(ctx, base(), sub_8232BC40, block, offset, 0x1234u, 1u, viewer);
  ASSERT_EQ(glow.count(), 1u);
  EXPECT_EQ(glow.calls()[0].u32(3), 0x827A7DD0u);
  EXPECT_EQ(glow.calls()[0].u32(7), 0x1234u);
  EXPECT_EQ(glow.calls()[0].f[1], 3.5) << "5 x 0.5 + 1";
  EXPECT_EQ(glow.calls()[0].f[2], 0.25);
}

}  // namespace
