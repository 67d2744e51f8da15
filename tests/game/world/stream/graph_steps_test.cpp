// Steps inside one link graph, the locate walk and the move by a node count, over a closed loop,
// open graphs and a pair of neighbouring graphs joined by side links.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetResult;

// Graphs: 0, a closed loop of 10 nodes; 1, an open graph of 10 nodes with end nodes 4 (kind 5)
// and 6 (kind 7); 2 (A), open, 4 nodes, whose last node links through slot 1 to node 4 of 3 (B),
// open, 6 nodes, whose last node links back through slot 0 to A's last node; 4, open, 3 nodes
// without links.
class GraphStepsTest : public LinkGraphFixture {
 protected:
  static constexpr uint32_t kLoop = 0, kOpen = 1, kA = 2, kB = 3, kBare = 4;

  GraphStepsTest() {
    graphs[kLoop] = AddGraph(kLoop, true, std::vector<Node>(10));
    std::vector<Node> open(10);
    open[4].kind = 0x45;
    open[6].kind = 0x87;
    graphs[kOpen] = AddGraph(kOpen, false, open);
    std::vector<Node> a(4), b(6);
    a[3].link1 = kB;
    a[3].target1 = 4;
    b[5].link0 = kA;
    b[5].target0 = 3;
    graphs[kA] = AddGraph(kA, false, a);
    graphs[kB] = AddGraph(kB, false, b);
    graphs[kBare] = AddGraph(kBare, false, std::vector<Node>(3));
    handle = Alloc(8);
    out = Alloc(8);
    position = Alloc(16);
    result = Alloc(4);
  }

  void Step(uint32_t from, uint64_t count, uint32_t to, uint64_t refuse_end) {
    ctx.r3.u64 = from;
    ctx.r4.u64 = count;
    ctx.r5.u64 = to;
    ctx.r6.u64 = refuse_end;
    sub_820C3210(ctx, base());
  }
  void Move(uint32_t from, int32_t count, uint32_t to) {
    ctx.r3.u64 = from;
    ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(count));
    ctx.r5.u64 = to;
    ctx.r6.u64 = 0;
    ctx.r7.u64 = 0;
    sub_820C37C8(ctx, base());
  }
  void Locate(uint32_t from, uint32_t to) {
    ctx.r3.u64 = from;
    ctx.r4.u64 = position;
    ctx.r5.u64 = to;
    ctx.r6.u64 = 0;
    ctx.r7.u64 = 0;
    ctx.r8.u64 = result;
    sub_820C35E0(ctx, base());
  }
  uint32_t handle = 0, out = 0, position = 0, result = 0;
  uint32_t graphs[5] = {};
};

TEST_F(GraphStepsTest, StepMovesInsideItsGraphWrapsLoopsAndRefusesEnds) {
  struct Case {
    const char* what;
    uint32_t graph;
    uint16_t node;
    uint64_t count;
    uint64_t refuse_end;
    bool moves;
    uint16_t to;
  } cases[] = {
      {"+1 from the last node of a loop wraps", kLoop, 9, 1, 0, true, 0},
      {"-1 from the first node of a loop wraps", kLoop, 0, 0xFFFF, 0, true, 9},
      {"+30 from node 9 of a 10-node loop", kLoop, 9, 30, 0, true, 9},
      {"-10 from node 3 of a 10-node loop", kLoop, 3, 0xFFF6, 0, true, 3},
      {"only the low 16 bits count", kOpen, 2, 0xABCD0001, 0, true, 3},
      {"+1 off the end of an open graph", kOpen, 9, 1, 0, false, 9},
      {"-1 off the start of an open graph", kOpen, 0, 0xFFFF, 0, false, 0},
      {"onto an end node of kind 5, refused", kOpen, 3, 1, 1, false, 3},
      {"onto an end node of kind 5, allowed", kOpen, 3, 1, 0, true, 4},
      {"onto an end node of kind 7, refused", kOpen, 5, 1, 1, false, 5},
      {"only the low byte of the refuse flag counts", kOpen, 5, 1, 0x100, true, 6},
      {"0 stays with the moved bit", kOpen, 2, 0, 1, true, 2},
      {"0 on an end node with refusal", kOpen, 4, 0, 1, false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In place: only bit 0 of byte +6 changes when refused.
    SetHandle(handle, c.graph, c.node, 0xA6, 0x3C);
    Step(handle, c.count, handle, c.refuse_end);
    ExpectHandle(handle, c.graph, c.to, c.moves ? 0xA7 : 0xA6, 0x3C);

    // Into another handle: a move keeps its byte +7, a refusal copies the source whole.
    SetHandle(handle, c.graph, c.node, 0x83, 0x3C);
    SetHandle(out, kBare, 1, 0x00, 0x99);
    Step(handle, c.count, out, c.refuse_end);
    if (c.moves) {
      ExpectHandle(out, c.graph, c.to, 0x83, 0x99);
    } else {
      ExpectHandle(out, c.graph, c.node, 0x82, 0x3C);
    }
    ExpectHandle(handle, c.graph, c.node, 0x83, 0x3C);
  }
}

TEST_F(GraphStepsTest, StepOnAClosedGraphWithoutNodesIsRefused) {
  AddGraph(kLoop, true, {});
  SetHandle(handle, kLoop, 0, 0x01, 0x3C);
  Step(handle, 1, out, 0);
  ExpectHandle(out, kLoop, 0, 0x00, 0x3C);
}

TEST_F(GraphStepsTest, MoveByACountDetoursThroughANeighbourAndCrossesBack) {
  struct Case {
    const char* what;
    uint32_t graph;
    uint16_t node;
    int32_t count;
    uint32_t to_graph;
    uint16_t to;
    uint8_t flags;
  } cases[] = {
      {"a count of 0 copies the source", kA, 1, 0, kA, 1, 0x40},
      {"forward inside the graph", kOpen, 2, 5, kOpen, 7, 0x41},
      {"backward one node per step", kOpen, 5, -3, kOpen, 2, 0x41},
      // Two steps to A3, across slot 1 to B4, one step to B5, back through slot 0 to A3.
      {"+3 with the graph ending 2 ahead", kA, 1, 3, kA, 3, 0x41},
      // B5 cannot step on: back to A3, which cannot step either and crosses to B4 again; two
      // crossings without a step between them end the detour, and B4 has no way back.
      {"+4 runs out of crossings", kA, 1, 4, kB, 4, 0x41},
      {"both crossings refused", kBare, 0, 5, kBare, 2, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetHandle(handle, c.graph, c.node, 0x40, 0x3C);
    SetHandle(out, kLoop, 7, 0xFF, 0x99);
    Move(handle, c.count, out);
    ExpectHandle(out, c.to_graph, c.to, c.flags, 0x3C);
  }
}

TEST_F(GraphStepsTest, MoveThatCannotCrossBackStaysInTheNeighbourWithTheMovedBit) {
  // B5 loses its link back to A.
  PlaceU8(U32(graphs[kB] + 8) + 10 * 5 + 4, kNone);
  SetHandle(handle, kA, 2, 0x00, 0x3C);
  Move(handle, 3, handle);
  ExpectHandle(handle, kB, 5, 0x01, 0x3C);
}

// The side test stands in for the geometry: a position within node `target` of graph `goal`.
// Elsewhere in the goal graph it asks for a step towards the target; in graph A it asks for
// steps forward and, on A's last node, for a crossing through slot 1; in any other graph
// always for a step forward.
class LocateTest : public GraphStepsTest {
 protected:
  GuestDouble SideTest(uint32_t goal, uint16_t target) {
    return GuestDouble(0x820A9700, [this, goal, target](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4.u32, position);
      const auto [graph, node] = Where(b, c.r3.u32);
      uint32_t mask = 4;
      if (graph == goal) {
        mask = node == target ? 0 : node < target ? 4 : 8;
      } else if (graph == kA && node == 3) {
        mask = 2;
      }
      SetResult(c, mask);
    });
  }
};

TEST_F(LocateTest, LocateStepsAndCrossesUntilThePositionLiesWithinTheNode) {
  struct Case {
    const char* what;
    uint32_t graph;
    uint16_t node;
    uint32_t goal;
    uint16_t target;
    uint32_t to_graph;
    uint16_t to;
    uint8_t flags;
    uint32_t result;
  } cases[] = {
      {"already within the source node", kA, 1, kA, 1, kA, 1, 0x42, 0},
      {"steps forward, crosses, steps back", kA, 0, kB, 2, kB, 2, 0x43, 0},
      {"past the end of a graph without links", kBare, 0, kOpen, 0, kBare, 2, 0x42, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble side = SideTest(c.goal, c.target);
    SetHandle(handle, c.graph, c.node, 0x42, 0x3C);
    SetHandle(out, kLoop, 7, 0xFF, 0x99);
    PlaceU32(result, 0xDEADBEEF);
    Locate(handle, out);
    ExpectHandle(out, c.to_graph, c.to, c.flags, 0x3C);
    EXPECT_EQ(U32(result), c.result);
  }
}

TEST_F(LocateTest, LocateGivesUpOnLinksThatNeverResolve) {
  // Node 0 of the loop links to itself through slot 0, and the side test always asks for it.
  PlaceU8(U32(graphs[kLoop] + 8) + 4, kLoop);
  GuestDouble side(0x820A9700, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  SetHandle(handle, kLoop, 0, 0x01, 0x3C);
  Locate(handle, out);
  ExpectHandle(out, kLoop, 0, 0x00, 0x3C);
  EXPECT_EQ(U32(result), 1u);
}

}  // namespace
