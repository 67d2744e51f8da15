// A racer's graph tracker: reset, fresh locate, the sideways target point, the clamped lateral
// fraction and the limit value.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetResult;

constexpr float kZero = 0.125f;  // the image's start value, placed inexact

// Graph 0: a straight strip of 4 nodes along x (section i joins (4i, 0, 0) and (4i, 2, 0)),
// whose node 1 links through slot 0 to node 0 of graph 1, a closed loop of 3 nodes further out
// (sections at z = 10). The tracker belongs to a player record with a simulation body.
class GraphTrackerTest : public LinkGraphFixture {
 protected:
  GraphTrackerTest() {
    SetPoints({{0, 0, 0},
               {0, 2, 0},
               {4, 0, 0},
               {4, 2, 0},
               {8, 0, 0},
               {8, 2, 0},
               {12, 0, 0},
               {12, 2, 0},
               {16, 0, 0},
               {16, 2, 0},
               {0, 0, 10},
               {0, 6, 10},
               {4, 0, 10},
               {4, 6, 10},
               {8, 0, 10},
               {8, 6, 10},
               {5, 5, 5}});
    AddGraph(0, false, {{}, {0, 1, 0xFF, 0, 0}, {}, {}}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}});
    AddGraph(1, true, {{}, {}, {}}, {{10, 11}, {12, 13}, {14, 15}, {10, 11}});
    PlaceF32(0x82000B30, kZero);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x8200D594, 0.01f);
    tracker = Alloc(768);
    player = Alloc(19200);
    PlaceU32(tracker + 4, player);
  }
  uint32_t tracker = 0, player = 0;
};

TEST_F(GraphTrackerTest, ResetPlacesTheLastTwoPointsAtTheOwnNode) {
  for (bool placed : {false, true}) {
    SCOPED_TRACE(placed);
    for (uint32_t i = 460; i < 768; i += 4) PlaceU32(tracker + i, 0xFFFFFFFF);
    SetHandle(tracker + 468, 0, 2, placed ? 0x03 : 0x02, 0x11);
    ctx.r3.u64 = tracker;
    sub_820C4680(ctx, base());
    EXPECT_EQ(U32(tracker + 504), 2u);
    EXPECT_EQ(U32(tracker + 508), 2u);
    EXPECT_EQ(U32(tracker + 500), 5u);
    EXPECT_EQ(U8(tracker + 499), 0);
    for (uint32_t slot : {560u, 592u}) {
      EXPECT_EQ(F32(slot + tracker), kZero);
      EXPECT_EQ(F32(slot + tracker + 8), kZero);
      EXPECT_EQ(U8(tracker + slot + 22), 0xFE);
    }
    for (uint32_t slot : {624u, 656u}) {
      if (placed) {
        // The centre of node 2: (10, 1, 0).
        EXPECT_EQ(F32(tracker + slot), 10.0f);
        EXPECT_EQ(F32(tracker + slot + 4), 1.0f);
        ExpectHandle(tracker + slot + 16, 0, 2, 0x03, 0x11);
      } else {
        EXPECT_EQ(F32(tracker + slot), kZero);
        EXPECT_EQ(F32(tracker + slot + 4), kZero);
        EXPECT_EQ(U8(tracker + slot + 22), 0xFE);
      }
    }
    EXPECT_EQ(U8(tracker + 730), 0xFE);
    EXPECT_EQ(U8(tracker + 738), 0xFE);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(U32(tracker + 544 + 4 * i), 16u);
      EXPECT_EQ(F32(tracker + 528 + 4 * i), kZero);
    }
  }
}

TEST_F(GraphTrackerTest, FreshLocateStartsFromTheNearestCentreOfTheOutermostGraph) {
  // Graph 0 node 0 links through slot 0 to graph 1: the walk ends there.
  AddGraph(0, false, {{0, 1, 0xFF, 1, 0}, {}, {}, {}}, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}});
  PlaceF32(0x8200F9F4, 1e6f);
  std::vector<std::pair<uint32_t, uint16_t>> refined;
  GuestDouble locate(0x820C35E0, [&](PPCContext& c, uint8_t* b) {
    refined.push_back(Where(b, c.r3.u32));
    EXPECT_EQ(c.r3.u32, c.r5.u32);
    EXPECT_EQ(c.r6.u32 | c.r7.u32, 0u);
    rex::StoreU32(b, c.r8.u32, 0);
  });
  const uint32_t point = Alloc(16), h = Alloc(8);
  PlaceVec3(point, 2.5f, 2.0f, 10.0f);  // nearest to node 0's centre (2, 3, 10)
  PlaceU8(h + 7, 0x77);
  ctx.r3.u64 = point;
  ctx.r4.u64 = h;
  sub_820C4480(ctx, base());
  ExpectHandle(h, 1, 0, 0x03, 0x77);
  ASSERT_EQ(refined.size(), 1u);
  EXPECT_EQ(locate.calls()[0].u32(4), point);

  // Nothing nearer than the starting distance: where the walk across slot 0 ended.
  PlaceF32(0x8200F9F4, 0.5f);
  ctx.r3.u64 = point;
  ctx.r4.u64 = h;
  sub_820C4480(ctx, base());
  ExpectHandle(h, 1, 1, 0x03, 0x77);
  // A graph without nodes goes straight to the refining locate from node 0.
  AddGraph(0, false, {}, {});
  ctx.r3.u64 = point;
  ctx.r4.u64 = h;
  sub_820C4480(ctx, base());
  ExpectHandle(h, 0, 0, 0x03, 0x77);
  EXPECT_EQ(refined.size(), 3u);
}

TEST_F(GraphTrackerTest, SidewaysTargetFromTheChosenNode) {
  GuestDouble locate(0x820C35E0, [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r8.u32, 0); });
  PlaceF32(0x8276F984, 4.0f);
  PlaceF32(player + 18244, 2.0f);
  const uint32_t start = Alloc(8), out = Alloc(32);
  struct Case {
    const char* what;
    uint16_t node;
    uint32_t side;
    float quantity;
    uint32_t graph;
    float x, y, z;
  } cases[] = {
      // The loop across slot 0 scans clean: its node 0, from the first points' midpoint (2, 0,
      // 10) towards the second points' by 0.75 x 2.
      {"a clean neighbour on the first side", 1, 1, 3.0f, 1, 2.0f, 1.5f, 10.0f},
      {"no neighbour on the second side", 1, 2, 3.0f, 0, 6.0f, 0.5f, 0.0f},
      {"a quotient of one or more takes the upper clamp", 1, 2, 5.0f, 0, 6.0f, 0.0f, 0.0f},
      {"a negative quotient takes the lower clamp", 2, 2, -1.0f, 0, 10.0f, 2.0f, 0.0f},
      {"no neighbour from node 2", 2, 1, 3.0f, 0, 10.0f, 1.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(tracker + 712, c.quantity);
    SetHandle(start, 0, c.node, 0x01, 0x5C);
    ctx.r3.u64 = tracker;
    ctx.r5.u64 = start;
    ctx.r6.u64 = c.side;
    ctx.r7.u64 = out;
    sub_820C49D8(ctx, base());
    EXPECT_EQ(F32(out), c.x);
    EXPECT_EQ(F32(out + 4), c.y);
    EXPECT_EQ(F32(out + 8), c.z);
    EXPECT_EQ(Where(base(), out + 16).first, c.graph);
    EXPECT_EQ(locate.calls().back().u32(4), locate.calls().back().u32(3) + 16);
  }
  // A section of one point: the target is the midpoint plus the start values.
  AddGraph(0, false, {{}, {}, {}}, {{16, 16}, {16, 16}, {16, 16}, {16, 16}});
  SetHandle(start, 0, 1, 0x01, 0x5C);
  ctx.r3.u64 = tracker;
  ctx.r5.u64 = start;
  ctx.r6.u64 = 1;
  ctx.r7.u64 = out;
  sub_820C49D8(ctx, base());
  EXPECT_EQ(F32(out), 5.0f + kZero);
  EXPECT_EQ(F32(out + 4), 5.0f + kZero);
}

TEST_F(GraphTrackerTest, LateralFractionIsClamped) {
  float answer = 0;
  GuestDouble fraction(0x820C2E90,
                       [&](PPCContext& c, uint8_t*) { morvane::test::SetFloatResult(c, answer); });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float answer, stored;
  } cases[] = {{0.375f, 0.375f}, {1.0f, 1.0f}, {1.75f, 1.0f}, {-0.25f, 0.0f}, {nan, 0.0f}};
  for (const Case& c : cases) {
    answer = c.answer;
    ctx.r3.u64 = tracker;
    sub_820C4CF8(ctx, base());
    EXPECT_EQ(F32(tracker + 476), c.stored) << c.answer;
  }
  EXPECT_EQ(fraction.calls()[0].u32(3), tracker + 672);
  EXPECT_EQ(fraction.calls()[0].u32(4), tracker + 656);
  EXPECT_EQ(fraction.calls()[0].f[1], kZero);
}

TEST_F(GraphTrackerTest, LimitValueAtMostThePlayersOwn) {
  PlaceF32(0x82002C04, 3.0f);
  PlaceF32(0x8200D6D8, 5.0f);
  PlaceF32(0x8276F974, 0.5f);
  PlaceF32(player + 18180, 40.0f);
  const uint32_t body = Alloc(1024), matrix = Alloc(64);
  PlaceU32(player + 18240, body);
  PlaceU32(body + 516, matrix);
  GuestDouble sideways(0x820A8968);
  GuestDouble ahead(0x820AB040,
                    [](PPCContext& c, uint8_t*) { morvane::test::SetFloatResult(c, 9.0); });
  GuestDouble along(0x820C32E0,
                    [](PPCContext& c, uint8_t*) { morvane::test::SetFloatResult(c, 3.0); });
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    uint32_t limit_only, skip_distance;
    uint8_t alternate;
    float quantity, stored;
  } cases[] = {
      {"the player's value only", 1, 1, 0, 4.0f, 40.0f},
      {"no quantity", 0, 1, 0, kZero, 40.0f},
      {"a quantity that is not a number", 0, 1, 0, nan, 40.0f},
      {"scaled", 0, 1, 0, 4.0f, 12.0f},
      {"scaled by the alternate factor", 0, 1, 1, 4.0f, 20.0f},
      {"with the distance term", 0, 0, 0, 4.0f, 15.0f},  // 12 + (9 - 3) x 0.5
      {"capped", 0, 0, 1, 9.0f, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(tracker + 508, c.limit_only);
    PlaceU32(tracker + 504, c.skip_distance);
    PlaceU8(tracker + 513, c.alternate);
    PlaceF32(tracker + 712, c.quantity);
    ctx.r3.u64 = tracker;
    sub_820C47E0(ctx, base());
    EXPECT_EQ(F32(tracker + 464), c.stored);
  }
  ASSERT_EQ(sideways.count(), 2u);
  EXPECT_EQ(sideways.calls()[0].u32(3), tracker + 468);
  EXPECT_EQ(sideways.calls()[0].u32(4), tracker + 576);
  EXPECT_EQ(ahead.calls()[0].u32(3), sideways.calls()[0].u32(5));
  EXPECT_EQ(ahead.calls()[0].u32(4), tracker + 576);
  EXPECT_EQ(along.calls()[0].u32(3), tracker + 468);
  EXPECT_EQ(along.calls()[0].u32(4), matrix + 48);
}

}  // namespace
