// Handle moves on the link graph: the clamped step, the walk that leaves an end node, the step
// to a node number along a link chain and the best-fit search with its fallback walks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;

constexpr uint16_t kNodes = 50;

// Graph 0: 50 nodes along x (section i joins (4i, 0, 0) and (4i, 2, 0)), open; graph 1 the
// same nodes as a loop. Node 45 of graph 0 is an end node.
class HandleStepsTest : public LinkGraphFixture {
 protected:
  HandleStepsTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= kNodes; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 2.0f, 0.0f});
      sections.push_back({static_cast<uint16_t>(2 * i), static_cast<uint16_t>(2 * i + 1)});
    }
    SetPoints(points);
    std::vector<Node> open(kNodes), loop(kNodes);
    open[45].kind = 5;
    AddGraph(0, false, open, sections);
    AddGraph(1, true, loop, sections);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F970, 0.25f);  // centre of a node: the four corners summed and scaled
    in = Alloc(8);
    out = Alloc(8);
  }
  // A handle written by a step: its graph, node and flags (the step leaves byte +7 its own).
  void ExpectStepped(uint32_t at, uint32_t graph, uint16_t node, uint8_t flags) {
    EXPECT_EQ(Where(base(), at), (std::pair<uint32_t, uint16_t>{graph, node}));
    EXPECT_EQ(U8(at + 6), flags);
  }
  uint32_t in = 0, out = 0;
};

TEST_F(HandleStepsTest, ClampedStepPinsAFailedStepToTheFirstOrLastNode) {
  struct Case {
    const char* name;
    uint32_t graph;
    uint16_t from;
    int16_t by;
    uint8_t refuse_end;
    uint16_t expected;
  };
  const Case cases[] = {
      {"inside the open graph", 0, 10, 5, 0, 15},
      {"below the first node", 0, 10, -15, 0, 0},
      {"past the last node", 0, 40, 20, 0, 49},
      {"refused end node ahead", 0, 40, 5, 1, 49},
      // The pin follows the sign of the target index, not the direction of the step.
      {"refused end node behind", 0, 47, -2, 1, 49},
      {"end node allowed", 0, 40, 5, 0, 45},
      {"loop wraps forwards", 1, 40, 20, 0, 10},
      {"loop wraps backwards", 1, 10, -15, 0, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool same : {false, true}) {
      SetHandle(in, c.graph, c.from, 0x80, 0x5A);
      const uint32_t dest = same ? in : out;
      SetHandle(out, 3, 7, 0x00, 0x00);
      ctx.r3.u64 = in;
      ctx.r4.u64 = static_cast<uint16_t>(c.by);  // only the low 16 bits count
      ctx.r5.u64 = dest;
      ctx.r6.u64 = c.refuse_end;
      sub_820D8568(ctx, base());
      ExpectStepped(dest, c.graph, c.expected, 0x81);
    }
  }
}

TEST_F(HandleStepsTest, WalkToAPointLeavesAnEndNodeFirst) {
  const uint32_t point = Alloc(16);
  struct Case {
    const char* name;
    uint16_t start_node;
    bool direction0_moves;
    std::vector<uint64_t> directions;  // of the end-node moves
    uint16_t walk_from;
  };
  const Case cases[] = {
      {"not an end node: the walk starts at the start handle", 30, true, {}, 30},
      {"end node left in direction 0", 45, true, {0}, 46},
      {"direction 0 fails: retried in direction 1 from the start", 45, false, {0, 1}, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> directions;
    GuestDouble leave(0x820A88D0, [&](PPCContext& x, uint8_t* b) {
      directions.push_back(x.r4.u64);
      EXPECT_EQ(x.r3.u32, x.r5.u32);
      // Each try starts from the start handle's copy.
      EXPECT_EQ(Where(b, x.r3.u32).second, c.start_node);
      const bool moves = x.r4.u64 == 1 || c.direction0_moves;
      rex::StoreU16(b, x.r5.u32 + 4, 46);
      rex::StoreU8(b, x.r5.u32 + 6, moves ? 0x01 : 0x00);
    });
    std::vector<uint16_t> walked;
    GuestDouble walk(0x820C35E0, [&](PPCContext& x, uint8_t* b) {
      walked.push_back(Where(b, x.r3.u32).second);
      EXPECT_EQ(x.r4.u32, point);
      EXPECT_EQ(x.r5.u32, out);
      EXPECT_EQ(x.r6.u64 & 0xFF, 1u);
      EXPECT_EQ(x.r7.u64 & 0xFF, 1u);
      rex::StoreU32(b, x.r8.u32, 9);
    });
    SetHandle(in, 0, c.start_node, 0x01);
    ctx.r4.u64 = in;
    ctx.r5.u64 = point;
    ctx.r6.u64 = out;
    sub_820D7790(ctx, base());
    EXPECT_EQ(directions, c.directions);
    EXPECT_EQ(walked, std::vector<uint16_t>{c.walk_from});
    ExpectHandle(in, 0, c.start_node, 0x01, 0x3C);
  }
}

TEST_F(HandleStepsTest, StepToANodeNumberCountsFromTheCursorsFirstHandle) {
  const uint32_t cursor = Alloc(48);
  SetHandle(cursor, 0, 5, 0x01);
  SetHandle(cursor + 8, 0, 12, 0x01);
  SetHandle(cursor + 16, 0, 20, 0x01);
  PlaceU8(cursor + 41, 2);
  struct Case {
    bool use_first;
    uint8_t direction;
    uint16_t chain_from, expected;
  };
  // Target number 30: the offset is 30 - 5 whichever handle the chain starts from.
  const Case cases[] = {{true, 0, 5, 30}, {false, 7, 20, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use_first);
    GuestDouble chain(0x820A8850, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(Where(b, x.r3.u32).second, c.chain_from);
      EXPECT_EQ(x.r3.u32, x.r5.u32);
      EXPECT_EQ(x.r4.u64, c.direction ? 1u : 0u);
      EXPECT_EQ(x.r6.u64 & 0xFF, 0u);
      rex::StoreU8(b, x.r5.u32 + 6, 0x01);
    });
    ctx.r4.u64 = cursor;
    ctx.r5.u64 = 30;
    ctx.r6.u64 = c.direction;
    ctx.r7.u64 = c.use_first ? 1 : 0;
    ctx.r8.u64 = out;
    sub_820D7868(ctx, base());
    EXPECT_EQ(chain.count(), 1u);
    ExpectStepped(out, 0, c.expected, 0x01);
  }
}

// The search from node 30 of the open graph, with a walk double that fails unless told
// otherwise (a failed walk leaves the input with its valid bit clear and its result word
// non-zero).
class BestFitSearchTest : public HandleStepsTest {
 protected:
  void Run(uint8_t flag_a, uint8_t flag_b, int succeed_at) {
    walked.clear();
    GuestDouble walk(0x820C35E0, [&](PPCContext& x, uint8_t* b) {
      const int call = static_cast<int>(walked.size());
      walked.push_back(Where(b, x.r3.u32).second);
      const uint64_t h = rex::LoadU64(b, x.r3.u32);
      rex::StoreU64(b, x.r5.u32, h);
      const bool ok = call == succeed_at;
      const uint8_t flags = rex::LoadU8(b, x.r5.u32 + 6);
      rex::StoreU8(b, x.r5.u32 + 6, ok ? (flags | 1) : (flags & ~1));
      rex::StoreU32(b, x.r8.u32, ok ? 0 : 100 + call);
    });
    SetHandle(in, 0, 30, 0x00);
    SetHandle(out, 3, 7, 0x00, 0x00);
    PlaceU32(result, 0xDEAD);
    ctx.r3.u64 = in;
    ctx.r4.u64 = point;
    ctx.r5.u64 = out;
    ctx.r6.u64 = flag_a;
    ctx.r7.u64 = flag_b;
    ctx.r8.u64 = result;
    sub_820D85F0(ctx, base());
  }
  uint32_t point = Alloc(16), result = Alloc(4);
  std::vector<uint16_t> walked;
};

TEST_F(BestFitSearchTest, ASetFlagByteNeverSearches) {
  PlaceVec3(point, 41.0f, 1.0f, 0.0f);  // at node 10
  for (auto [a, b] : {std::pair<uint8_t, uint8_t>{1, 0}, {0, 1}}) {
    Run(a, b, -1);
    EXPECT_EQ(walked, std::vector<uint16_t>{30});
    ExpectHandle(out, 0, 30, 0x00, 0x3C);
    EXPECT_EQ(U32(result), 100u);
  }
}

TEST_F(BestFitSearchTest, FallbackWalksTryOffsetsOutwardsAndTheFirstSuccessWins) {
  PlaceVec3(point, 200.0f, 1.0f, 0.0f);
  // Offsets 0, 0, -20, +20, ...: from node 30 to 30, 30, 10, 50 (pinned to 49), -10 (pinned
  // to 0), 70 (49), ...
  Run(0, 0, 4);
  EXPECT_EQ(walked, (std::vector<uint16_t>{30, 30, 30, 10, 49}));
  ExpectStepped(out, 0, 49, 0x01);
  EXPECT_EQ(U32(result), 0u);

  Run(0, 0, 1);
  EXPECT_EQ(walked, (std::vector<uint16_t>{30, 30}));
  ExpectHandle(out, 0, 30, 0x01, 0x3C);
  EXPECT_EQ(U32(result), 0u);
}

TEST_F(BestFitSearchTest, WithoutASuccessTheNearestCandidateIsKept) {
  // Nearest to node 10's centre (42, 1, 0): the candidate of the third fallback walk.
  PlaceVec3(point, 42.0f, 1.0f, 0.0f);
  Run(0, 0, -1);
  EXPECT_EQ(walked, (std::vector<uint16_t>{30, 30, 30, 10, 49, 0, 49, 0, 49, 0, 49}));
  ExpectStepped(out, 0, 10, 0x00);
  EXPECT_EQ(U32(result), 103u);

  // A point nearest the start: no candidate is strictly nearer, the start is kept and the result
  // word is the first walk's.
  PlaceVec3(point, 122.0f, 1.0f, 0.0f);
  Run(0, 0, -1);
  ExpectHandle(out, 0, 30, 0x00, 0x3C);
  EXPECT_EQ(U32(result), 100u);
}

}  // namespace
