// Measures on the link graph: running distance with loop wrap, total width side by side, node
// direction, lateral fraction and distance along a node.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;

// Points of a straight strip along x: section i joins (4i, 0, 0) and (4i, 2, 0).
class GraphMeasuresTest : public LinkGraphFixture {
 protected:
  GraphMeasuresTest() {
    SetPoints({{0, 0, 0},
               {0, 2, 0},
               {4, 0, 0},
               {4, 2, 0},
               {8, 0, 0},
               {8, 2, 0},
               {12, 0, 0},
               {12, 2, 0},
               {0, 0, 0},
               {0, 0, 3},
               {0, 4, 3}});
    PlaceF32(0x82000B30, 0.25f);  // the start of sums
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8200F970, 0.25f);  // the centre's factor
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    strip = {{0, 1}, {2, 3}, {4, 5}, {6, 7}};
    handle = Alloc(8);
    point = Alloc(16);
    out = Alloc(16);
  }
  std::vector<std::pair<uint16_t, uint16_t>> strip;
  uint32_t handle = 0, point = 0, out = 0;
};

TEST_F(GraphMeasuresTest, RunningDistanceWrapsForwardOnClosedGraphs) {
  PlaceF32(0x82000B30, 0.0f);
  struct Case {
    bool closed;
    float a, b, distance;
  } cases[] = {
      {false, 2.5f, 1.0f, 15.0f},
      {false, 1.0f, 2.5f, -15.0f},
      {true, 1.0f, 2.5f, 25.0f},
      {true, 3.0f, 1.0f, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closed << " " << c.a << " " << c.b);
    AddGraph(0, c.closed, std::vector<Node>(4), strip);
    ctx.r3.u64 = Slot(0);
    ctx.f1.f64 = c.a;
    ctx.f2.f64 = c.b;
    sub_820C2DF8(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.distance);
  }
}

// Graph 0 (section 2 units wide) has graph 1 (3 units, points 8-9) through slot 0 and graph 2
// (5 units, points 8-10... of a 3-4 right angle) through slot 1; graph 2's node is an end node.
TEST_F(GraphMeasuresTest, WidthAddsTheGraphsSideBySide) {
  AddGraph(0, false, {{0, 1, 2, 0, 0}}, {{0, 1}, {2, 3}});
  AddGraph(1, false, {{0, 0xFF, 0, 0, 0}}, {{8, 9}, {8, 9}});
  AddGraph(2, false, {{5, 0, 0xFF, 0, 0}}, {{8, 10}, {8, 10}});
  SetHandle(handle, 0, 0, 0x01);
  ctx.r3.u64 = handle;
  sub_820C3120(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 0.25 + 3 + 2 + 5);
  ctx.r3.u64 = handle;
  sub_820C3030(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 0.25 + 3 + 2);
  ExpectHandle(handle, 0, 0, 0x01, 0x3C);

  // Without side links: the start value and the graph's own section.
  AddGraph(0, false, {{}}, {{0, 1}, {2, 3}});
  ctx.r3.u64 = handle;
  sub_820C3030(ctx, base());
  EXPECT_EQ(ctx.f1.f64, 2.25);
}

TEST_F(GraphMeasuresTest, DirectionToTheNextCentreOrTheClosingSection) {
  struct Case {
    bool closed;
    uint16_t node;
    float x, y;
  } cases[] = {
      {false, 0, 4.0f, 0.0f},
      {true, 2, -8.0f, 0.0f},  // node 0's centre follows the last node of a loop
      {false, 2, 4.0f, 0.0f},  // ((12 + 12) x 0.5 - 10) x 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closed << " " << c.node);
    AddGraph(0, c.closed, std::vector<Node>(3), strip);
    SetHandle(handle, 0, c.node, 0x01);
    PlaceU32(out + 12, 0x5A5A5A5A);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = out;
    sub_820C3418(ctx, base());
    EXPECT_EQ(F32(out), c.x);
    EXPECT_EQ(F32(out + 4), c.y);
    EXPECT_EQ(F32(out + 8), 0.0f);
  }
  // The last node of an open graph, with a closing section off the centre line: the centre
  // moves to (10, 1.25, 0.25).
  PlaceVec3(U32(kPointsWord) + 16 * 7, 12.0f, 3.0f, 1.0f);
  ctx.r3.u64 = handle;
  ctx.r4.u64 = out;
  sub_820C3418(ctx, base());
  EXPECT_EQ(F32(out + 4), 0.5f);  // ((0 + 3) x 0.5 - 1.25) x 2
  EXPECT_EQ(F32(out + 8), 0.5f);  // ((0 + 1) x 0.5 - 0.25) x 2
}

TEST_F(GraphMeasuresTest, LateralFractionAcrossTheSection) {
  AddGraph(0, false, std::vector<Node>(3), {{0, 1}, {2, 3}, {5, 5}, {6, 7}});
  struct Case {
    uint16_t node;
    float y, inset, fraction;
  } cases[] = {
      {0, 1.5f, 0.25f, 1.25f / 1.5f}, {1, 0.0f, 0.0f, 0.0f}, {1, 2.0f, 0.0f, 1.0f},
      {1, -1.0f, 0.5f, -1.5f / 1.0f}, {2, 1.0f, 0.0f, 0.5f},  // a section of one point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node << " " << c.y);
    SetHandle(handle, 0, c.node, 0x01);
    PlaceVec3(point, 5.0f, c.y, 7.0f);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = point;
    ctx.f1.f64 = c.inset;
    sub_820C2E90(ctx, base());
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), c.fraction);
  }
}

TEST_F(GraphMeasuresTest, DistanceAlongTheNodeStopsAtItsLength) {
  AddGraph(0, false, std::vector<Node>(3), strip, {6.0f, 16.0f, 26.0f});
  GuestDouble direction(0x820A8B20, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r4.u32, 2.0f);
    rex::StoreF32(b, c.r4.u32 + 4, 0.0f);
    rex::StoreF32(b, c.r4.u32 + 8, 0.0f);
  });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    uint16_t node;
    float x, distance;
  } cases[] = {
      {1, 5.5f, 1.5f},  {1, 20.0f, 10.0f}, {1, 14.0f, 10.0f},
      {1, 1.0f, -3.0f}, {0, 7.0f, 6.0f},   {0, 5.0f, 5.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node << " " << c.x);
    SetHandle(handle, 0, c.node, 0x01);
    PlaceVec3(point, c.x, 3.0f, 9.0f);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = point;
    sub_820C32E0(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.distance);
    EXPECT_EQ(direction.calls().back().u32(3), handle);
  }
  PlaceVec3(point, nan, 3.0f, 9.0f);
  ctx.r3.u64 = handle;
  ctx.r4.u64 = point;
  sub_820C32E0(ctx, base());
  EXPECT_TRUE(std::isnan(ctx.f1.f64));
}

}  // namespace
