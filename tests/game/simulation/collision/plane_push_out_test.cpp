// Push-out of a linked object's points from two planes of another object.
#include <gtest/gtest.h>

#include <vector>

#include "rex/memory/field.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

constexpr float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr float kQuarterTurn[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

class PlanePushOutTest : public GuestTest {
 protected:
  PlanePushOutTest() { PlaceF32(0x82000B30, 0.0f); }
  uint32_t Matrix(const float rows[3][3], rex::Vec3f t = {0, 0, 0}) {
    const uint32_t m = Alloc(64);
    for (uint32_t i = 0; i < 3; ++i) PlaceVec3(m + 16 * i, rows[i][0], rows[i][1], rows[i][2]);
    PlaceVec3(m + 48, t.x, t.y, t.z);
    return m;
  }
  // Runs the push-out with B's points (the rest at (5, 5, 5), in front of both planes) and
  // answers B's accumulator.
  rex::Vec3f Run(const std::vector<rex::Vec3f>& points, const float ta[3][3], bool plane2,
                 rex::Vec3f start = {0, 0, 0}) {
    const uint32_t a = Alloc(19712), b = Alloc(2664);
    // A: identity world-to-plane frame at +112, planes y >= 0 and (optionally) x >= 0.
    for (uint32_t i = 0; i < 3; ++i) PlaceF32(a + 112 + 20 * i, 1.0f);
    PlaceU32(a + 516, Matrix(ta, {100, 200, 300}));
    PlaceVec3(a + 19680, 0, 1, 0);
    PlaceF32(a + 19692, 0);
    PlaceVec3(a + 19696, plane2 ? 1.0f : 0.0f, 0, 0);
    PlaceF32(a + 19708, plane2 ? 0.0f : -1.0f);
    // B: identity transform and its point table through two links.
    PlaceU32(b + 516, Matrix(kIdentity));
    const uint32_t s = Alloc(132), r = Alloc(7772), table = Alloc(256);
    PlaceU32(b + 2660, s);
    PlaceU32(s + 128, r);
    PlaceU32(r + 7768, table);
    for (uint32_t i = 0; i < 16; ++i) {
      const rex::Vec3f p = i < points.size() ? points[i] : rex::Vec3f{5, 5, 5};
      PlaceVec3(table + 16 * i, p.x, p.y, p.z);
    }
    PlaceVec3(b + 304, start.x, start.y, start.z);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = 0x82AFE6E0;
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    sub_8223D0E0(ctx, base());
    return {F32(b + 304), F32(b + 308), F32(b + 312)};
  }
};

TEST_F(PlanePushOutTest, DeepestPointPerPlanePushesOut) {
  struct Case {
    const char* name;
    std::vector<rex::Vec3f> points;
    bool plane2;
    bool turned;
    rex::Vec3f start, expected;
  };
  const Case cases[] = {
      {"behind plane 1", {{0, -3, 0}}, false, false, {0, 0, 0}, {0, 3, 0}},
      {"behind both planes", {{0, -3, 0}, {-2, 0, 0}}, true, false, {0, 0, 0}, {2, 3, 0}},
      {"all in front", {{0, 0, 0}, {1, 2, 3}}, true, false, {0, 0, 0}, {0, 0, 0}},
      {"deepest only", {{0, -1, 0}, {0, -3, 0}}, false, false, {0, 0, 0}, {0, 3, 0}},
      {"turned by A's rotation", {{0, -3, 0}}, false, true, {0, 0, 0}, {-3, 0, 0}},
      {"added to the accumulator", {{0, -3, 0}}, false, false, {10, 20, 30}, {10, 23, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const rex::Vec3f got = Run(c.points, c.turned ? kQuarterTurn : kIdentity, c.plane2, c.start);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.z, c.expected.z);
  }
}

}  // namespace
