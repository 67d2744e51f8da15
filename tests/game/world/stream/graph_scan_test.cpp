// The look-ahead scan by node kinds, the lateral search over neighbours on both sides and the
// choice between a neighbour and the node ahead.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::LinkGraphFixture;

class GraphScanTest : public LinkGraphFixture {
 protected:
  GraphScanTest() {
    handle = Alloc(8);
    out = Alloc(8);
  }
  uint32_t Scan(uint64_t length, uint32_t mask) {
    ctx.r3.u64 = handle;
    ctx.r4.u64 = length;
    ctx.r5.u64 = mask;
    sub_820C3980(ctx, base());
    return ctx.r3.u32;
  }
  void Lateral(uint32_t length, uint64_t refuse_end, uint32_t mask) {
    ctx.r3.u64 = handle;
    ctx.r4.u64 = length;
    ctx.r5.u64 = out;
    ctx.r6.u64 = refuse_end;
    ctx.r8.u64 = mask;
    sub_820C3AE0(ctx, base());
  }
  uint32_t handle = 0, out = 0;
};

TEST_F(GraphScanTest, ScanClassifiesTheNodesAhead) {
  std::vector<Node> nodes(8);
  const uint8_t kinds[8] = {0x80, 0x41, 0x00, 0x0C, 0x00, 0x02, 0x07, 0x00};
  for (uint32_t i = 0; i < 8; ++i) nodes[i].kind = kinds[i];
  AddGraph(0, false, nodes);
  AddGraph(1, false, std::vector<Node>(3));
  struct Case {
    const char* what;
    uint32_t graph;
    uint8_t flags;
    uint64_t length;
    uint32_t mask, result;
  } cases[] = {
      {"length 0 looks at nothing", 0, 0x00, 0x10000, 2, 0},
      {"a handle that has not moved is blocked", 0, 0x02, 4, 2, 3},
      {"blocked counts as clean under mask bit 3", 0, 0x02, 4, 0xA, 0},
      {"kind 1 ignored, kind 4 flagged", 0, 0x01, 4, 2, 1},
      {"kind 4 stops under mask bit 2", 0, 0x01, 4, 6, 2},
      {"the node reached last is not examined", 0, 0x01, 3, 2, 0},
      {"kind 1 counts without mask bit 1", 0, 0x01, 3, 0, 1},
      {"both kinds ignored", 0, 0x01, 6, 3, 0},
      {"an end node stops whatever the mask", 0, 0x01, 8, 0xF, 2},
      {"off the end of an open graph", 1, 0x01, 5, 0, 3},
      {"off the end, blocked as clean", 1, 0x01, 5, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetHandle(handle, c.graph, 0, c.flags, 0x3C);
    EXPECT_EQ(Scan(c.length, c.mask), c.result);
    ExpectHandle(handle, c.graph, 0, c.flags, 0x3C);
  }
}

// Graph 0 (node 0) links through slot 0 to graph 1 and through slot 1 to graph 2; graph 1 links
// on through slot 0 to graph 3. Each neighbour graph is one node followed by a plain node.
TEST_F(GraphScanTest, LateralSearchKeepsTheBestNeighbour) {
  struct Case {
    const char* what;
    uint8_t left, right, far_left;
    uint32_t to_graph;
    uint8_t flags;
  } cases[] = {
      {"a better neighbour on side 1 ends the first round", 4, 0, 0, 2, 0x41},
      {"equal scores keep side 0", 0, 0, 0, 1, 0x41},
      {"a second round finds the best", 4, 6, 3, 3, 0x41},
      {"nothing scores: the source without the moved bit", 5, 7, 5, 0, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddGraph(0, false, {{0, 1, 2, 0, 0}, {}});
    AddGraph(1, false, {{c.left, 3, 0xFF, 0, 0}, {}});
    AddGraph(2, false, {{c.right}, {}});
    AddGraph(3, false, {{c.far_left}, {}});
    SetHandle(handle, 0, 0, 0x40, 0x3C);
    SetHandle(out, 2, 1, 0x00, 0x99);
    Lateral(1, 0, 2);
    ExpectHandle(out, c.to_graph, 0, c.flags, 0x3C);
    ExpectHandle(handle, 0, 0, 0x40, 0x3C);
  }
}

TEST_F(GraphScanTest, LateralSearchWithoutLinksLeavesTheSource) {
  AddGraph(0, false, {{}, {}});
  SetHandle(handle, 0, 1, 0x41, 0x3C);
  Lateral(8, 1, 2);
  ExpectHandle(out, 0, 1, 0x40, 0x3C);
}

TEST_F(GraphScanTest, AdvanceTakesANeighbourOrTheNodeAhead) {
  struct Case {
    const char* what;
    uint8_t neighbour_kind, ahead_kind;
    bool linked;
    uint32_t to_graph;
    uint16_t to;
  } cases[] = {
      {"a neighbour whose node is plain", 0, 0, true, 1, 0},
      {"no neighbour: the node ahead", 0, 0, false, 0, 1},
      {"an end-node neighbour is passed over for the node ahead", 5, 0, true, 0, 1},
      {"nowhere to go: the source with its moved bit", 0, 5, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddGraph(0, false,
             {{0, static_cast<uint8_t>(c.linked ? 1 : 0xFF), 0xFF, 0, 0}, {c.ahead_kind}});
    AddGraph(1, false, {{c.neighbour_kind}, {}});
    SetHandle(handle, 0, 0, 0x00, 0x3C);
    SetHandle(out, 1, 1, 0x00, 0x99);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = out;
    sub_820C4908(ctx, base());
    ExpectHandle(out, c.to_graph, c.to, 0x01, 0x3C);
  }
}

}  // namespace
