// Sphere outlines (a ring in the plane facing the view, with its depth and distance gates and
// its loop) and box wireframes (twelve edges in the matrix's frame, in their order).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

using Point = std::array<float, 3>;
struct Segment {
  Point a, b;
};

class ShapeTest : public GuestTest {
 protected:
  ShapeTest()
      : append_(0x821020C8, [this](PPCContext& x, uint8_t*) {
          EXPECT_EQ(x.r3.u32, 0x825E80D0u);
          EXPECT_EQ(x.r5.u32, colour);
          const uint32_t p = x.r4.u32;
          segments.push_back(
              {{F32(p), F32(p + 4), F32(p + 8)}, {F32(p + 16), F32(p + 20), F32(p + 24)}});
        }) {
    colour = Alloc(16);
  }
  std::vector<Segment> segments;
  uint32_t colour = 0;

 private:
  GuestDouble append_;
};

class SphereTest : public ShapeTest {
 protected:
  SphereTest() {
    PlaceF32(0x82000B30, 0.0f);  // Z
    PlaceF32(0x82000B34, 1.0f);  // O
    PlaceF32(0x82012D7C, std::sqrt(2.0f));
    PlaceF32(0x82012D68, 0.75f);  // angle per step of the loop variable
    PlaceF32(0x82013414, 0.5f);   // angle of a segment
    PlaceF32(0x82013418, 1.0f);   // step
    PlaceF32(0x8200FBD4, 3.0f);   // limit
    PlaceF32(0x82012EFC, 20.0f);  // largest distance
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    // The view looks along z from the origin: identity orientation.
    PlaceF32(0x82874410, 0.0f);
    PlaceF32(0x82874414, 0.0f);
    PlaceF32(0x82874418, 0.0f);
    PlaceF32(0x8287441C, 1.0f);
    PlaceVec3(0x82874420, 1.0f, 2.0f, 0.0f);
    sphere = Alloc(16);
  }
  void Draw(float x, float y, float z, float r) {
    PlaceVec3(sphere, x, y, z);
    PlaceF32(sphere + 12, r);
    Call(ctx, base(), sub_821021C8, 0x825E80D0u, sphere, colour);
  }
  uint32_t sphere = 0;
};

TEST_F(SphereTest, ARingAboutTheCentreInTheViewPlane) {
  Draw(1.0f, 2.0f, 10.0f, 2.0f);
  ASSERT_EQ(segments.size(), 3u) << "a = 0, 1, 2 below the limit 3";
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const double t1 = 0.75 * k, t2 = t1 + 0.5;
    const Segment& s = segments[k];
    EXPECT_NEAR(s.a[0], 1 + 2 * std::cos(t1), 1e-5);
    EXPECT_NEAR(s.a[1], 2 + 2 * std::sin(t1), 1e-5);
    EXPECT_NEAR(s.a[2], 10, 1e-5);
    EXPECT_NEAR(s.b[0], 1 + 2 * std::cos(t2), 1e-5);
    EXPECT_NEAR(s.b[1], 2 + 2 * std::sin(t2), 1e-5);
    EXPECT_NEAR(s.b[2], 10, 1e-5);
  }
}

TEST_F(SphereTest, DepthAndDistanceGates) {
  struct Case {
    float z;
    size_t segments;
  } const cases[] = {
      {0.0f, 3},   // depth equal to Z: drawn
      {-0.5f, 0},  // behind the view
      {20.0f, 3},  // exactly the largest distance
      {20.5f, 0},  // farther
      {NAN, 3},    // comparisons with NaN never skip
  };
  for (const Case& c : cases) {
    segments.clear();
    Draw(1.0f, 2.0f, c.z, 1.0f);
    EXPECT_EQ(segments.size(), c.segments) << c.z;
  }
}

TEST_F(SphereTest, TheLoopRunsAtLeastOnceAndStopsAtNaN) {
  PlaceF32(0x8200FBD4, -1.0f);
  Draw(1.0f, 2.0f, 5.0f, 1.0f);
  EXPECT_EQ(segments.size(), 1u);
  segments.clear();
  PlaceF32(0x8200FBD4, 3.0f);
  PlaceF32(0x82013418, NAN);
  Draw(1.0f, 2.0f, 5.0f, 0.0f);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0].a, segments[0].b) << "radius 0: zero length";
}

TEST_F(ShapeTest, BoxWireframeEdgesInOrder) {
  const uint32_t matrix = Alloc(64), box = Alloc(32);
  const float m[4][4] = {{2, 0, 0, 7}, {0, 3, 0, 7}, {0, 0, 5, 7}, {10, 20, 30, 7}};
  for (int r = 0; r < 4; ++r)
    for (int i = 0; i < 4; ++i) PlaceF32(matrix + 16 * r + 4 * i, m[r][i]);
  PlaceVec3(box, 1, 1, 1);
  PlaceVec3(box + 16, 2, 4, 8);
  Call(ctx, base(), sub_821030D0, 0x825E80D0u, matrix, box, colour);
  ASSERT_EQ(segments.size(), 12u);
  // Letters: x, y, z from corner a (1, 1, 1) or b (2, 4, 8); world = (10 + 2x, 20 + 3y, 30 + 5z).
  auto w = [](char x, char y, char z) {
    return Point{10 + 2.0f * (x == 'a' ? 1 : 2), 20 + 3.0f * (y == 'a' ? 1 : 4),
                 30 + 5.0f * (z == 'a' ? 1 : 8)};
  };
  const char* edges[12][2] = {{"bbb", "bba"}, {"abb", "aba"}, {"bab", "baa"}, {"aab", "aaa"},
                              {"bbb", "bab"}, {"abb", "aab"}, {"bba", "baa"}, {"aba", "aaa"},
                              {"bbb", "abb"}, {"bab", "aab"}, {"bba", "aba"}, {"baa", "aaa"}};
  for (int e = 0; e < 12; ++e) {
    SCOPED_TRACE(e + 1);
    EXPECT_EQ(segments[e].a, w(edges[e][0][0], edges[e][0][1], edges[e][0][2]));
    EXPECT_EQ(segments[e].b, w(edges[e][1][0], edges[e][1][1], edges[e][1][2]));
  }
}

}  // namespace
