// Rigid view transforms: rotation rows and quaternions, products, inverses, axis turns and the
// repair of rotation rows, with the textbook values of the image constants.
#include "game/camera/view_motion/rigid_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/guest_fixture.h"

namespace {

using camera::Quaternion;
using camera::RigidConstants;
using camera::Transform;
using rex::Vec3f;

const RigidConstants kTextbook{0.0f, 1.0f, std::sqrt(2.0f), 0.5f, 1.0, 0.5};

Quaternion Unit(float x, float y, float z, float w) {
  const float l = std::sqrt(x * x + y * y + z * z + w * w);
  return {x / l, y / l, z / l, w / l};
}

// Unit quaternions reaching each branch of the extraction: the trace branch (w > 1/2) and the
// largest-diagonal branches for x, y and z (w <= 1/2).
const struct {
  const char* name;
  Quaternion q;
} kQuaternions[] = {
    {"identity", {0, 0, 0, 1}},
    {"trace", Unit(0.1f, -0.2f, 0.3f, 0.9f)},
    {"trace, negative w", Unit(0.3f, 0.2f, -0.1f, -0.9f)},
    {"x largest", Unit(0.8f, 0.3f, -0.2f, 0.4f)},
    {"y largest", Unit(-0.3f, 0.85f, 0.2f, 0.3f)},
    {"z largest", Unit(0.2f, -0.3f, 0.8f, -0.45f)},
    {"half turn about x", {1, 0, 0, 0}},
    {"half turn about y", {0, 1, 0, 0}},
    {"half turn about z", {0, 0, 1, 0}},
};

Transform Rotation(const Quaternion& q, float px = 0, float py = 0, float pz = 0) {
  Transform t{};
  camera::RowsFromQuaternion(kTextbook, q, t);
  t.m[3][0] = px;
  t.m[3][1] = py;
  t.m[3][2] = pz;
  return t;
}

void ExpectRowsNear(const Transform& a, const Transform& b, float tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
}

TEST(RigidTransformTest, RowsAreTheRotationOfTheQuaternion) {
  // A quarter turn about z maps the x axis to y and the y axis to -x.
  const float h = std::sqrt(0.5f);
  const Transform t = Rotation({0, 0, h, h});
  const Transform expected{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};
  ExpectRowsNear(t, expected, 1e-6f);
}

TEST(RigidTransformTest, QuaternionRoundTripsThroughRowsOnEveryBranch) {
  for (const auto& c : kQuaternions) {
    SCOPED_TRACE(c.name);
    const Quaternion r = camera::QuaternionFromRows(kTextbook, Rotation(c.q));
    const float sign = (r.x * c.q.x + r.y * c.q.y + r.z * c.q.z + r.w * c.q.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(sign * r.x, c.q.x, 2e-6f);
    EXPECT_NEAR(sign * r.y, c.q.y, 2e-6f);
    EXPECT_NEAR(sign * r.z, c.q.z, 2e-6f);
    EXPECT_NEAR(sign * r.w, c.q.w, 2e-6f);
  }
}

TEST(RigidTransformTest, ZeroTraceWithEqualDiagonalTakesTheFirstDiagonalBranch) {
  // The turn by a third about (1, 1, 1): rows are a permutation, trace and diagonal exactly 0.
  const Transform t{{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}}};
  const Quaternion q = camera::QuaternionFromRows(kTextbook, t);
  EXPECT_EQ(q.x, 0.5f);  // x is Kh * s: the i = 0 branch
  EXPECT_NEAR(q.y, 0.5f, 1e-6f);
  EXPECT_NEAR(q.z, 0.5f, 1e-6f);
  EXPECT_NEAR(q.w, 0.5f, 1e-6f);
  ExpectRowsNear(Rotation(q), t, 1e-6f);
}

TEST(RigidTransformTest, ProductWithRigidInverseIsIdentity) {
  for (const auto& c : kQuaternions) {
    SCOPED_TRACE(c.name);
    const Transform m = Rotation(c.q, 3.5f, -2.25f, 7.0f);
    const Transform p = camera::TransformProduct(m, camera::RigidInverse(m));
    const Transform identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}};
    ExpectRowsNear(p, identity, 2e-6f);
  }
}

TEST(RigidTransformTest, ProductMapsPointsThroughBothTransforms) {
  const float h = std::sqrt(0.5f);
  const Transform a = Rotation({0, 0, h, h}, 1, 2, 3);   // quarter turn about z, then (1, 2, 3)
  const Transform b = Rotation({h, 0, 0, h}, 0, 0, 10);  // quarter turn about x, then (0, 0, 10)
  const Transform c = camera::TransformProduct(a, b);
  // a's position (1, 2, 3) through b: (1, -3, 2) + (0, 0, 10).
  EXPECT_NEAR(c.m[3][0], 1.0f, 1e-6f);
  EXPECT_NEAR(c.m[3][1], -3.0f, 1e-6f);
  EXPECT_NEAR(c.m[3][2], 12.0f, 1e-6f);
  // a's x axis (0, 1, 0) through b's turn becomes (0, 0, 1).
  EXPECT_NEAR(c.m[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(c.m[0][1], 0.0f, 1e-6f);
  EXPECT_NEAR(c.m[0][2], 1.0f, 1e-6f);
}

TEST(RigidTransformTest, OrthonormalRowsPassUnchanged) {
  for (const auto& c : kQuaternions) {
    SCOPED_TRACE(c.name);
    const Transform m = Rotation(c.q, 4, 5, 6);
    Transform repaired = m;
    camera::OrthonormaliseRows(kTextbook, repaired);
    ExpectRowsNear(repaired, m, 2e-6f);
  }
}

TEST(RigidTransformTest, KeptPairFollowsLengthsThenSmallestDotWithTies) {
  // Rows (1, 0, 0), (p, q, 0), (r, s, 1): |n0.n1| = p, |n0.n2| = r, |n1.n2| = p r + q s.
  const struct {
    const char* name;
    float lengths[3];
    float p, q, r, s;
    int kept;
  } cases[] = {
      {"all three tie: (0, 1)", {1, 1, 1}, 0.5f, 1, 0.5f, 0.25f, 0},
      {"(0, 1) ties (1, 2), both below (2, 0)", {1, 1, 1}, 0.25f, 1, 0.5f, 0.125f, 0},
      {"(0, 1) ties (2, 0), both below (1, 2)", {1, 1, 1}, 0.25f, 1, 0.25f, 0.4375f, 0},
      {"(2, 0) ties (1, 2), both below (0, 1)", {1, 1, 1}, 0.5f, 1, 0.25f, 0.125f, 2},
      {"(1, 2) smallest", {1, 1, 1}, 0.5f, 1, 0.5f, -0.25f, 1},
      {"(2, 0) smallest", {1, 1, 1}, 0.5f, 1, 0.125f, 0.25f, 2},
      {"row 0 of zero length", {0, 1, 1}, 0, 1, 0, 0, 1},
      {"row 0 not a number", {NAN, 1, 1}, 0, 1, 0, 0, 1},
      {"rows 0 and 1 of zero length", {0, 0, 1}, 0, 1, 0, 0, 1},
      {"row 1 of zero length", {1, 0, 1}, 0, 1, 0, 0, 2},
      {"row 1 not a number", {1, NAN, 1}, 0, 1, 0, 0, 2},
      {"row 2 of zero length", {1, 1, 0}, 0, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec3f rows[3] = {{1, 0, 0}, {c.p, c.q, 0}, {c.r, c.s, 1}};
    EXPECT_EQ(camera::KeptRowPair(kTextbook, c.lengths, rows), c.kept);
  }
}

TEST(RigidTransformTest, RepairKeepsTheChosenRowAndRebuildsAZeroRow) {
  // Row 0 of zero length: rows 1 and 2 are kept, row 0 rebuilt from them.
  Transform t{{{0, 0, 0, 0}, {0, 2, 0, 0}, {0, 0.5f, 3, 0}, {7, 8, 9, 0}}};
  camera::OrthonormaliseRows(kTextbook, t);
  const Transform expected{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, 8, 9, 0}}};
  ExpectRowsNear(t, expected, 1e-6f);

  // Skewed rows: (1, 2) is the most perpendicular pair, so row 1 keeps its direction, row 2 stays
  // in the plane of rows 1 and 2, and all three come out unit and perpendicular.
  Transform s{{{0.6f, 0.8f, 0, 0}, {0, 3, 0, 0}, {0.1f, 0, 2, 0}, {1, 1, 1, 0}}};
  camera::OrthonormaliseRows(kTextbook, s);
  EXPECT_NEAR(s.m[1][0], 0.0f, 1e-6f);
  EXPECT_NEAR(s.m[1][1], 1.0f, 1e-6f);
  EXPECT_NEAR(s.m[1][2], 0.0f, 1e-6f);
  EXPECT_NEAR(s.m[2][1], 0.0f, 1e-6f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float dot = 0;
      for (int c = 0; c < 3; ++c) dot += s.m[i][c] * s.m[j][c];
      EXPECT_NEAR(dot, i == j ? 1.0f : 0.0f, 2e-6f) << i << "," << j;
    }
  }
  EXPECT_EQ(s.m[3][0], 1.0f);
}

class AxisTurnTest : public morvane::test::GuestTest {};

TEST_F(AxisTurnTest, AxisTurnIsTheRotationOfTheHalfAngleQuaternion) {
  const struct {
    Vec3f axis;
    float angle;
  } cases[] = {{{0, 0, 1}, 1.5707964f}, {{0.6f, 0, 0.8f}, -0.7f}, {{0.48f, 0.6f, 0.64f}, 2.5f}};
  for (const auto& c : cases) {
    const Transform r = camera::AxisAngleRows(ctx, base(), kTextbook, c.axis, c.angle);
    const float s = std::sin(c.angle / 2), w = std::cos(c.angle / 2);
    ExpectRowsNear(r, Rotation({c.axis.x * s, c.axis.y * s, c.axis.z * s, w}), 2e-6f);
  }
  // Turning in place leaves the position; about the origin the position turns too.
  const float h = std::sqrt(0.5f);
  const Transform turn = camera::AxisAngleRows(ctx, base(), kTextbook, {0, 0, 1}, 1.5707964f);
  Transform v = Rotation({h, 0, 0, h}, 2, 0, 5);
  camera::RotateRowsInPlace(kTextbook, v, turn);
  Transform expected = camera::TransformProduct(Rotation({h, 0, 0, h}), turn);
  expected.m[3][0] = 2;
  expected.m[3][2] = 5;
  ExpectRowsNear(v, expected, 1e-6f);
}

}  // namespace
