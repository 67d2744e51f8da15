// Segment edge directions, progress through a segment and the inside test with a margin.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kLinkEntries = 0x82AB6FB4;
constexpr uint32_t kLinkPoints = 0x82CDFF74;
constexpr uint32_t kAxis = 0x8268E5F0;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kMidpointFactor = 0x820063D4;
constexpr uint32_t kNoLengthLow = 0x8200ED28;
constexpr uint32_t kNoLengthHigh = 0x8200D574;
constexpr uint32_t kAtEnd = 0x8200ED18;
constexpr uint32_t kHalf = 0x8200ED20;
constexpr uint32_t kBelowStart = 0x8200F9C0;
constexpr uint32_t kLinearThreshold = 0x8200F9D8;
constexpr uint32_t kDiscriminantFactor = 0x8200F9A4;
constexpr uint32_t kRootDivisorFactor = 0x82009594;

struct Pt {
  float x, y, z;
};

// Points 0..3: A0 = (0, 0, 0), B0 = (-4, 0, 0), A1 = (0, 0, 4), B1 = (-4, 0, 4); y is up, the
// inside lies between x = -4 and 0 and z = 0 and 4.
class DirectionTest : public GuestTest {
 protected:
  DirectionTest() {
    points = Alloc(16 * 16);
    PlaceU32(kLinkPoints, points);
    SetPoints({{0, 0, 0}, {-4, 0, 0}, {0, 0, 4}, {-4, 0, 4}});
    PlaceVec3(kAxis, 0, 1, 0);
    pairs = Alloc(8);
    const uint32_t chain = Alloc(16);
    PlaceU32(chain, pairs);
    PlaceU32(kLinkEntries, chain);
    SetPairs(0, 1, 2, 3);
    handle = Alloc(8);
    PlaceU32(handle, kLinkEntries);
    PlaceU16(handle + 4, 0);
    PlaceU8(handle + 6, 1);
    out = Alloc(16);
    position = Alloc(16);
  }
  void SetPoints(const std::vector<Pt>& ps) {
    for (size_t i = 0; i < ps.size(); ++i) PlaceVec3(points + 16 * i, ps[i].x, ps[i].y, ps[i].z);
  }
  void SetPairs(uint16_t a0, uint16_t b0, uint16_t a1, uint16_t b1) {
    PlaceU16(pairs, a0);
    PlaceU16(pairs + 2, b0);
    PlaceU16(pairs + 4, a1);
    PlaceU16(pairs + 6, b1);
  }
  void SetPosition(Pt p) { PlaceVec3(position, p.x, p.y, p.z); }

  uint32_t points = 0, pairs = 0, handle = 0, out = 0, position = 0;
};

TEST_F(DirectionTest, EdgeDirectionsWithTheirSingleEndFallbacks) {
  PlaceVec3(kAxis, 0.5f, 2, -1);
  using Routine = void(PPCContext&, uint8_t*);
  struct Case {
    const char* what;
    Routine* routine;
    uint16_t pairs[4];
    Pt expected;
  } cases[] = {
      {"far end: (A1 - B1) x U", sub_820A8B20, {0, 1, 2, 3}, {0, 4, 8}},
      {"far end, single far point: (A0 - B0) x U", sub_820A8B20, {0, 1, 2, 2}, {0, 4, 8}},
      {"far end, both single: A1 - A0", sub_820A8B20, {0, 0, 2, 2}, {0, 0, 4}},
      {"near end: (B0 - A0) x U", sub_820A90C0, {0, 1, 2, 3}, {0, -4, -8}},
      {"near end, single near point: (B1 - A1) x U", sub_820A90C0, {0, 0, 2, 3}, {0, -4, -8}},
      {"near end, both single: A0 - A1", sub_820A90C0, {0, 0, 2, 2}, {0, 0, -4}},
      {"A side: (A0 - A1) x U", sub_820A9258, {0, 1, 2, 3}, {8, -2, 0}},
      {"B side: (B1 - B0) x U", sub_820A9340, {0, 1, 2, 3}, {-8, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPairs(c.pairs[0], c.pairs[1], c.pairs[2], c.pairs[3]);
    PlaceU32(out + 12, 0x12345678);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = out;
    c.routine(ctx, base());
    EXPECT_EQ(F32(out), c.expected.x);
    EXPECT_EQ(F32(out + 4), c.expected.y);
    EXPECT_EQ(F32(out + 8), c.expected.z);
    EXPECT_EQ(U32(out + 12), 0x12345678u);
  }
}

TEST_F(DirectionTest, MidpointProgressIsTheClampedDistanceRatio) {
  PlaceF32(kMidpointFactor, 0.5f);
  PlaceF32(kNoLengthLow, -0.001f);
  PlaceF32(kNoLengthHigh, 0.001f);
  PlaceF32(kZero, 0.375f);
  PlaceF32(kOne, 1.0f);
  PlaceF64(kAtEnd, 0.96875);
  PlaceF64(kBelowStart, 0.03125);
  struct Case {
    const char* what;
    bool coincident;
    Pt p;
    double t;
  } cases[] = {
      {"a quarter of the way", false, {-2, 0, 1}, 0.25},
      {"a straight distance, not a projection", false, {-2, 3, 0}, 0.75},
      {"at the far midpoint", false, {-2, 0, 4}, 0.96875},
      {"past it", false, {-2, 0, 9}, 0.96875},
      {"coincident midpoints", true, {-2, 0, 1}, 0.375},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPairs(0, 1, c.coincident ? 1 : 2, c.coincident ? 0 : 3);
    SetPosition(c.p);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = position;
    sub_820A8CA8(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.t);
  }
}

TEST_F(DirectionTest, BilinearProgressOverPatchesAndTriangles) {
  PlaceF32(kLinearThreshold, 0.0001f);
  PlaceF32(kDiscriminantFactor, 4.0f);
  PlaceF32(kRootDivisorFactor, 2.0f);
  // (x, z) corners; y is not read.
  struct Case {
    const char* what;
    Pt a0, b0, a1, b1;
    Pt q;
    float t;
  } cases[] = {
      {"square: the linear branch gives z",
       {0, 9, 0},
       {1, 9, 0},
       {0, 9, 1},
       {1, 9, 1},
       {0.3f, 7, 0.625f},
       0.625f},
      {"triangle with a single far point",
       {0, 0, 0},
       {1, 0, 0},
       {0, 0, 1},
       {0, 0, 1},
       {0.25f, 0, 0.375f},
       0.375f},
      {"triangle with a single near point: reversed",
       {0, 0, 0},
       {0, 0, 0},
       {0, 0, 1},
       {1, 0, 1},
       {0.25f, 0, 0.375f},
       0.625f},
      {"trapezoid: the root of the quadratic",
       {0, 0, 0},
       {-2, 0, 0},
       {0, 0, 1},
       {-1, 0, 1},
       {-0.5f, 0, 0.5f},
       0.5f},
      {"trapezoid, near its far end",
       {0, 0, 0},
       {-2, 0, 0},
       {0, 0, 1},
       {-1, 0, 1},
       {-0.625f, 0, 0.75f},
       0.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPoints({c.a0, c.b0, c.a1, c.b1});
    const bool near_single = c.a0.x == c.b0.x && c.a0.z == c.b0.z;
    const bool far_single = c.a1.x == c.b1.x && c.a1.z == c.b1.z;
    SetPairs(0, near_single ? 0 : 1, 2, far_single ? 2 : 3);
    SetPosition(c.q);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = position;
    sub_820A8E28(ctx, base());
    EXPECT_FLOAT_EQ(static_cast<float>(ctx.f1.f64), c.t);
  }
}

TEST_F(DirectionTest, InsideTestUsesNormalisedDirectionsAndTheMargin) {
  PlaceF64(kAtEnd, 1.0);
  PlaceF64(kHalf, 0.5);
  struct Case {
    const char* what;
    Pt p;
    float margin;
    uint32_t mask;
  } cases[] = {
      {"inside", {-2, 5, 2}, 0.0f, 0},
      {"beyond the far end and the A side", {1, 0, 5}, 0.5f, 5},
      {"beyond the near end and the B side", {-5, 0, -1}, 0.5f, 10},
      {"exactly on an edge with no margin", {0, 0, 2}, 0.0f, 0},
      {"within the margin of the A side", {0.5f, 0, 2}, 0.5f, 0},
      {"past the margin: unit directions", {0.75f, 0, 2}, 0.5f, 1},
      {"a negative margin reaches inside", {-0.125f, 0, 2}, -0.25f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPosition(c.p);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = position;
    ctx.f1.f64 = c.margin;
    sub_820A9428(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.mask);
  }
}

}  // namespace
