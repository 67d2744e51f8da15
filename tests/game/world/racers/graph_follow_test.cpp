// A graph tracker following its car: recovery from the racer's own handle, the move to open road
// across slot links and the node steps; the fraction of a point along a segment.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetResult;
using rex::ppc::Call;
using Place = std::pair<uint32_t, uint16_t>;

// Graph 0: 4 nodes along x, 4 wide across z (section i from (4i, 0, 0) to (4i, 0, 4)); its node 1
// is terminal and links through slot 0 to graph 1 and through slot 1 to graph 2. Graph 1 is a
// loop of 3 nodes, graph 2 an open piece of 3 nodes whose last node links through slot 1 to node
// 1 of graph 1. The side vector of graph 0 points to -z.
class GraphFollowTest : public LinkGraphFixture {
 protected:
  GraphFollowTest() {
    std::vector<std::vector<float>> points;
    for (uint16_t i = 0; i <= 4; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 4.0f});
    }
    SetPoints(points);
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 4; ++i) sections.push_back({uint16_t(2 * i), uint16_t(2 * i + 1)});
    AddGraph(0, false, {{}, {5, 1, 2, 0, 0}, {}, {}}, sections, {4.0f, 10.0f, 13.0f, 20.0f});
    AddGraph(1, true, {{}, {}, {}}, sections);
    AddGraph(2, false, {{}, {}, {0, kNone, 1, 0, 1}}, sections);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 0.75f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E5F0, 0.0f, 1.0f, 0.0f);
    tracker = Alloc(768);
    player = Alloc(19200);
    const uint32_t body = Alloc(1024), frame = Alloc(64);
    PlaceU32(tracker + 4, player);
    PlaceU32(player + 18240, body);
    PlaceU32(body + 516, frame);
    PlaceVec3(frame + 48, 5.0f, 0.0f, 1.0f);
    PlaceU8(player + 15165, 1);
  }
  // One update with the car's edge mask `edges` and open road everywhere but in `closed`.
  void Update(uint32_t edges, uint32_t closed_graph = 99) {
    GuestDouble against(0x820A9700, [edges](PPCContext& c, uint8_t*) { SetResult(c, edges); });
    GuestDouble scan(0x820C3980, [closed_graph](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4.u32, 8u);
      EXPECT_EQ(c.r5.u32, 2u);
      SetResult(c, Where(b, c.r3.u32).first == closed_graph ? 2 : 0);
    });
    GuestDouble nearest(0x820AAD38, [this](PPCContext& c, uint8_t* b) {
      ++searches;
      rex::StoreU32(b, c.r4.u32, Slot(2));
      rex::StoreU16(b, c.r4.u32 + 4, 2);
      rex::StoreU8(b, c.r4.u32 + 6, 1);
    });
    GuestDouble reset(0x820C4680, [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, tracker);
      ++resets;
    });
    searches = resets = 0;
    ctx.r3.u64 = tracker;
    sub_820D8808(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
  }
  Place Tracked() const { return Where(base(), tracker + 468); }

  uint32_t tracker = 0, player = 0;
  int searches = 0, resets = 0;
};

TEST_F(GraphFollowTest, AnInvalidHandleIsTakenFromTheRacersHandle) {
  struct Case {
    const char* name;
    uint16_t own_node;
    uint8_t own_flags;
    float player_z;
    Place expected;
    int searches;
  };
  // Node 1's centre is (6, 0, 2); the side vector (0, 0, -1) makes z < 2 the slot-0 side.
  const Case cases[] = {
      {"plain node: copied", 2, 1, 1.0f, {0, 2}, 0},
      {"terminal, on the slot-0 side", 1, 1, 1.0f, {1, 0}, 0},
      {"terminal, on the slot-1 side", 1, 1, 3.0f, {2, 0}, 0},
      {"terminal, exactly on the line: slot 1", 1, 1, 2.0f, {2, 0}, 0},
      {"own handle invalid: nearest segment", 1, 0, 1.0f, {2, 2}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHandle(tracker + 468, 0, 3, 0x00);
    SetHandle(player + 15124 + 8, 0, c.own_node, c.own_flags);
    PlaceVec3(player + 64, 6.0f, 7.0f, c.player_z);
    Update(0);
    EXPECT_EQ(Tracked(), c.expected);
    EXPECT_EQ(searches, c.searches);
    EXPECT_EQ(resets, 0);
  }
  // A valid handle skips the recovery whatever the racer's handle says.
  SetHandle(tracker + 468, 0, 3, 0x01);
  SetHandle(player + 15124 + 8, 0, 1, 0x00);
  Update(0);
  EXPECT_EQ(Tracked(), (Place{0, 3}));
  EXPECT_EQ(searches, 0);
}

TEST_F(GraphFollowTest, ClosedRoadAheadMovesAcrossASlotLink) {
  SetHandle(tracker + 468, 0, 1, 0x01);
  Update(0, 0);
  EXPECT_EQ(Tracked(), (Place{1, 0}));
  EXPECT_EQ(resets, 1);
  // Without a slot link the handle stays, open road or not.
  SetHandle(tracker + 468, 0, 2, 0x01);
  Update(0, 0);
  EXPECT_EQ(Tracked(), (Place{0, 2}));
  EXPECT_EQ(resets, 0);
}

TEST_F(GraphFollowTest, TheHandleFollowsTheCarAcrossSegmentEdges) {
  struct Case {
    const char* name;
    Place from;
    uint32_t edges;
    Place expected;
    int searches, resets;
  };
  const Case cases[] = {
      {"inside, side edges only", {1, 1}, 3, {1, 1}, 0, 0},
      {"past the far edge", {1, 1}, 4, {1, 2}, 0, 0},
      {"past both edges: forward", {1, 1}, 12, {1, 2}, 0, 0},
      {"behind the near edge", {1, 1}, 8, {1, 0}, 0, 0},
      {"loop end wraps", {1, 2}, 4, {1, 0}, 0, 0},
      {"open end: through the slot link", {2, 2}, 4, {1, 1}, 0, 0},
      {"open end without links: nearest segment", {2, 0}, 8, {2, 2}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHandle(tracker + 468, c.from.first, c.from.second, 0x01);
    Update(c.edges);
    EXPECT_EQ(Tracked(), c.expected);
    EXPECT_EQ(searches, c.searches);
    EXPECT_EQ(resets, c.resets);
  }
}

TEST_F(GraphFollowTest, TheFractionRunsFromTheSegmentsFirstPointAndIsCapped) {
  GuestDouble forward(0x820C3418, [](PPCContext& c, uint8_t* b) {
    rex::StoreVec3(b, c.r4.u32, {2.0f, 0.0f, 0.0f});
  });
  const uint32_t handle = Alloc(8), point = Alloc(16);
  struct Case {
    uint16_t node;
    float x;
    double fraction;
  };
  // Node 0 is 4 long (its own distance entry), node 2 is 3 long (13 - 10).
  const Case cases[] = {{0, 0.0f, 0.0}, {0, 2.0f, 0.5}, {0, -2.0f, -0.5}, {0, 3.0f, 1.0},
                        {2, 8.0f, 0.0}, {2, 9.5f, 0.5}, {2, 10.5f, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    SetHandle(handle, 0, c.node, 0x01);
    PlaceVec3(point, c.x, 5.0f, 3.0f);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = point;
    sub_820D8358(ctx, base());
    EXPECT_FLOAT_EQ(static_cast<float>(ctx.f1.f64), static_cast<float>(c.fraction));
  }
}

}  // namespace
