// Choice of a node along a side link, and the occupancy test by the other racers' positions.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetResult;

// The reference graph 0 (node 0) lies between graph 1 (through slot 0, its first point 2 away)
// and graph 2 (through slot 1, its second point 5 away). The start graph 3 crosses through slot
// 0 to graph 4, whose chain of candidates runs through slot 1 to graphs 5, 6 and 7.
class NodeChoiceTest : public LinkGraphFixture {
 protected:
  NodeChoiceTest() {
    SetPoints({{0, 0, 0},
               {0, 0, 0},
               {2, 0, 0},
               {2, 0, 0},
               {-5, 0, 0},
               {-5, 0, 0},
               {10, 0, 0},
               {10, 0, 0},
               {12, 0, 0},
               {13, 0, 0},
               {14, 0, 0}});
    PlaceF32(0x8200F970, 0.25f);
    AddGraph(0, false, {{0, 1, 2, 0, 0}}, {{0, 1}, {0, 1}});
    AddGraph(1, false, {{}}, {{2, 3}, {2, 3}});
    AddGraph(2, false, {{}}, {{4, 5}, {4, 5}});
    AddGraph(3, false, {{0, 4, 0xFF, 0, 0}}, {{6, 7}, {6, 7}});
    AddGraph(4, false, {{0, 0xFF, 5, 0, 0}}, {{6, 6}, {6, 6}});
    AddGraph(5, false, {{0x40, 0xFF, 6, 0, 0}}, {{8, 8}, {8, 8}});
    AddGraph(6, false, {{0x81, 0xFF, 7, 0, 0}}, {{9, 9}, {9, 9}});
    AddGraph(7, false, {{0x44, 0xFF, 0xFF, 0, 0}}, {{10, 10}, {10, 10}});
    PlaceF32(0x8200FE38, -1e6f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D6E8, 1.0f);
    PlaceF32(0x8200D6A4, 3.0f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8200EC20, 0.5f);
    player = Alloc(19200);
    other = Alloc(19200);
    PlaceU8(player + 15480, 0);
    PlaceU8(other + 15480, 1);
    PlaceU32(0x82CDFFF4, player);
    PlaceU32(0x82CDFFF8, other);
    PlaceU32(0x82CDFFE8, 2);
    s = Alloc(8);
    t = Alloc(8);
    r = Alloc(8);
    SetHandle(s, 0, 0, 0x01);
    SetHandle(t, 3, 0, 0x01, 0x77);
  }
  void Choose(uint32_t preferred) {
    ctx.r3.u64 = player;
    ctx.r4.u64 = s;
    ctx.r5.u64 = t;
    ctx.r6.u64 = r;
    ctx.r7.u64 = preferred;
    sub_820BD210(ctx, base());
  }
  GuestDouble player_list{0x8232DA90, [](PPCContext& c, uint8_t* b) {
                            SetResult(c, rex::LoadU32(b, 0x82CDFFF4 + 4 * c.r4.u32));
                          }};
  uint32_t player = 0, other = 0, s = 0, t = 0, r = 0;
};

// The slot-0 side is nearer (2 against 5): the reference distance is 4 and the start crosses
// slot 0 to graph 4 (point 6 at x = 10); candidates: graph 5 (distance 4, kind 0), graph 6
// (9, kind 1, branch value 1), graph 7 (16, kind 4, side value 2).
TEST_F(NodeChoiceTest, ScoresCandidatesByKindPreferenceAndDistance) {
  struct Case {
    const char* what;
    uint32_t preferred;
    uint8_t kind_switch;
    uint32_t to_graph;
  } cases[] = {
      {"the distance match wins", 0, 0, 5},                  // scores 0, 1 - 2.5, 2 - 6
      {"a preferred graph's bonus", Slot(6), 0, 6},          // 1 + 3 - 2.5
      {"a bonus too small", Slot(7), 0, 5},                  // 2 + 3 - 6
      {"branch kinds weigh more with the switch", 0, 1, 6},  // 3 - 2.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x828BA571, c.kind_switch);
    Choose(c.preferred);
    EXPECT_EQ(Where(base(), r).first, c.to_graph);
  }
}

TEST_F(NodeChoiceTest, OccupiedOrFlaglessNodesFallBackToTheStart) {
  // The other racer stands on graph 5 (its current route entry 2).
  PlaceU8(other + 15165, 2);
  SetHandle(other + 15124 + 16, 5, 0, 0x00);
  Choose(0);
  EXPECT_EQ(Where(base(), r).first, 6u);
  // The racer's own entry on graph 6 does not count.
  PlaceU8(player + 15165, 0);
  SetHandle(player + 15124, 6, 0, 0x01);
  Choose(0);
  EXPECT_EQ(Where(base(), r).first, 6u);
  // No flags on the remaining nodes: an exact copy of the start.
  PlaceU8(U32(U32(Slot(6)) + 8) + 3, 0x01);
  PlaceU8(U32(U32(Slot(7)) + 8) + 3, 0x04);
  Choose(0);
  ExpectHandle(r, 3, 0, 0x01, 0x77);

  // The occupancy test compares graph and node only.
  const uint32_t c = Alloc(8);
  SetHandle(c, 5, 0, 0xFE, 0x00);
  ctx.r3.u64 = player;
  ctx.r4.u64 = c;
  sub_820BD148(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  SetHandle(c, 5, 1, 0x01, 0x00);
  ctx.r3.u64 = player;
  ctx.r4.u64 = c;
  sub_820BD148(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
}

}  // namespace
