// Contact points on a path: attaching, tracking the segment (keep, advance, search back) and the
// pull onto the segment's centre line.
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

constexpr uint32_t kPaths = 0x82AB73B4, kObjects = 0x82ACF140, kRoutes = 0x82AEED40;

// Path 3 with 30 nodes; node n holds point indexes 2n and 2n + 1. Its table entry names itself
// path 7 (byte +71).
class PathPointTest : public GuestTest {
 protected:
  PathPointTest() {
    header = Alloc(32);
    nodes = Alloc(4 * 30);
    points = Alloc(16 * 60);
    for (uint32_t n = 0; n < 30; ++n) {
      PlaceU16(nodes + 4 * n, uint16_t(2 * n));
      PlaceU16(nodes + 4 * n + 2, uint16_t(2 * n + 1));
    }
    PlaceU32(header + 0, nodes);
    PlaceU32(header + 12, points);
    PlaceU32(header + 16, 30);
    PlaceU32(kPaths + 76 * 3, header);
    PlaceU8(kPaths + 76 * 3 + 71, 7);
    PlaceU32(kPaths + 76 * 7, header);
    owner = kObjects + 512 * 5;
    PlaceU8(owner + 491, 5);
    PlaceU32(owner + 380, 0);
    PlaceU32(owner + 388, kRoutes);
    PlaceU8(kRoutes + 61, 3);
    PlaceF32(owner + 400, 1.75f);
    PlaceVec3(owner + 128, 0.0f, 1.0f, 0.0f);
    point = Alloc(48);
  }
  // The near node of each probe, from its first point index.
  std::vector<int> ProbedNodes() const {
    std::vector<int> nodes_probed;
    for (int index : probed) nodes_probed.push_back(index / 2);
    return nodes_probed;
  }
  uint32_t header = 0, nodes = 0, points = 0, owner = 0, point = 0;
  int hit_node = -1;  // the near node whose segment the point lies over
  std::vector<int> probed;
  GuestDouble probe{0x823279E8, [this](PPCContext& c, uint8_t* b) {
                      const int near = rex::LoadU16(b, c.r3.u32 + 32);
                      const int far = rex::LoadU16(b, c.r3.u32 + 36);
                      probed.push_back(near);
                      EXPECT_EQ(far, near + 2) << "the far node follows the near node";
                      SetResult(c, near / 2 == hit_node ? 1 : 0);
                    }};
};

TEST_F(PathPointTest, AttachSearchesBackFromTheRouteNode) {
  struct Case {
    float position;
    int hit;
    std::vector<int> probes;
    int node;
  } cases[] = {
      {7.9f, 5, {7, 6, 5}, 5}, {-0.5f, 0, {0}, 0},
      {0.0f, -1, {0}, -1},     {25.0f, -1, {25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15}, -1},
      {40.0f, 28, {28}, 28},  // past the last node: from the last segment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    PlaceF32(kRoutes + 44, c.position);
    hit_node = c.hit;
    probed.clear();
    EXPECT_EQ(Call(ctx, base(), sub_82337908, point, owner).u32(), c.node >= 0 ? 1u : 0u);
    EXPECT_EQ(ProbedNodes(), c.probes);
    EXPECT_EQ(int16_t(U16(point + 44)), c.node);
    EXPECT_EQ(U8(point + 47), 5);
    EXPECT_EQ(F32(point + 12), 1.75f);
    EXPECT_EQ(U32(point + 40), points);
    EXPECT_EQ(F32(point + 20), 1.0f) << "the owner's up vector";
    EXPECT_EQ(U8(point + 46), c.node >= 0 ? 7 : 3) << "found: the table entry's own number";
  }
}

TEST_F(PathPointTest, TrackingKeepsAdvancesOrLosesTheSegment) {
  struct Case {
    int node, hit;
    std::vector<int> probes;
    int after;
    uint32_t result;
  } cases[] = {
      {10, 10, {10}, 10, 1},      // still over it
      {10, 11, {10, 11}, 11, 1},  // the next one
      {10, -1, {10, 11}, -1, 0},
      {28, -1, {28}, -1, 0},  // the last segment: no advance
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    PlaceU8(point + 46, 3);
    PlaceU16(point + 44, uint16_t(c.node));
    PlaceU16(point + 32, uint16_t(2 * c.node));
    PlaceU16(point + 34, uint16_t(2 * c.node + 1));
    PlaceU16(point + 36, uint16_t(2 * c.node + 2));
    PlaceU16(point + 38, uint16_t(2 * c.node + 3));
    hit_node = c.hit;
    probed.clear();
    EXPECT_EQ(Call(ctx, base(), sub_82331F40, point).u32(), c.result);
    EXPECT_EQ(ProbedNodes(), c.probes);
    EXPECT_EQ(int16_t(U16(point + 44)), c.after);
  }
  // Without a path nothing is probed; a leader's rear point gives the start of a search.
  PlaceU8(point + 46, 0xFF);
  probed.clear();
  EXPECT_EQ(Call(ctx, base(), sub_82331F40, point).u32(), 0u);
  EXPECT_TRUE(probed.empty());
  const uint32_t leader = kObjects + 512 * 2;
  PlaceU32(owner + 380, leader);
  PlaceU16(leader + 48 + 44, 12);
  PlaceU8(leader + 48 + 46, 3);
  PlaceU8(point + 46, 3);
  PlaceU8(point + 47, 5);
  PlaceU16(point + 44, 0xFFFF);
  hit_node = 11;
  probed.clear();
  EXPECT_EQ(Call(ctx, base(), sub_82331F40, point).u32(), 1u);
  EXPECT_EQ(ProbedNodes(), (std::vector<int>{12, 11}));
}

TEST_F(PathPointTest, PullOntoTheCentreLine) {
  PlaceF32(0x82000B34, 1.0f);
  PlaceF64(0x8200F9F8, 2.0);
  PlaceF32(0x82044E70, 2.0f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  // A segment along x from (0, 0, 0) to (10, 0, 0), its edges at z = -1 and z = +1.
  PlaceVec3(points + 0, 0, 0, -1);
  PlaceVec3(points + 16, 0, 0, 1);
  PlaceVec3(points + 32, 10, 0, -1);
  PlaceVec3(points + 48, 10, 0, 1);
  PlaceU32(point + 40, points);
  for (uint32_t i = 0; i < 4; ++i) PlaceU16(point + 32 + 2 * i, uint16_t(i));
  const uint32_t q = Alloc(16);
  PlaceVec3(q, 0, 0, 0);
  PlaceVec3(point, 3, 0, 4);  // 5 from the reference, 4 off the centre line
  Call(ctx, base(), sub_82327CA0, point, q);
  EXPECT_NEAR(F32(point + 0), 5.0f, 1e-5);
  EXPECT_NEAR(F32(point + 4), 0.0f, 1e-5);
  EXPECT_NEAR(F32(point + 8), 0.0f, 1e-5);

  // A point index of none, or no direction to keep: the point stays.
  PlaceVec3(point, 3, 0, 4);
  PlaceVec3(q, 3, 0, 0);
  Call(ctx, base(), sub_82327CA0, point, q);
  EXPECT_EQ(F32(point + 8), 4.0f);
  PlaceU16(point + 38, 0xFFFF);
  PlaceVec3(q, 0, 0, 0);
  Call(ctx, base(), sub_82327CA0, point, q);
  EXPECT_EQ(F32(point + 8), 4.0f);
}

}  // namespace
