// Placing a route point: the distance across the chosen node by graph and flags, the fallback
// from a single-point node, and leaving end nodes ahead through their links.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetResult;
using rex::ppc::Call;

// Graph 0: 10 nodes, section i from (4i, 0, 0) to (4i, 0, 8) except section 5, a single point;
// node 3 links through direction 1 to node 0 of graph 1 (the same geometry).
class RoutePointPlaceTest : public LinkGraphFixture {
 protected:
  RoutePointPlaceTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 10; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 8.0f});
      sections.push_back({uint16_t(2 * i), uint16_t(i == 5 ? 2 * i : 2 * i + 1)});
    }
    SetPoints(points);
    std::vector<Node> nodes(10);
    nodes[3] = {0, kNone, 1, 0, 0};
    AddGraph(0, false, nodes, sections);
    AddGraph(1, false, std::vector<Node>(10), sections);
    PlaceF32(0x82000B30, 0.5f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8276F99C, 1.0f);
    object = Alloc(520);
    racer = Alloc(19200);
    PlaceU32(object + 4, racer);
    PlaceF32(racer + 18244, 2.0f);
    start = Alloc(8);
    back = Alloc(8);
    record = Alloc(32);
    SetHandle(back, 0, 1, 0x01);
  }
  // Places the record from `from` with the scan answering 2 (an end ahead) on the graphs in
  // `ending`; answers the z of the point and the record's handle.
  std::pair<float, std::pair<uint32_t, uint16_t>> Place(uint16_t from, uint32_t mode,
                                                        std::vector<uint32_t> ending = {}) {
    SetHandle(start, 0, from, 0x01);
    SetHandle(record + 16, 0, from, 0x01);
    GuestDouble scan(0x820C3980, [&](PPCContext& c, uint8_t* b) {
      const uint32_t graph = Where(b, c.r3.u32).first;
      bool ends = false;
      for (uint32_t g : ending) ends = ends || g == graph;
      SetResult(c, ends ? 2 : 0);
    });
    GuestDouble walk(0x820C35E0, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, c.r5.u32);
      rex::StoreU8(b, c.r5.u32 + 6, 1);
    });
    Call(ctx, base(), sub_820D9890, object, start, back, mode, record);
    return {F32(record + 8), Where(base(), record + 16)};
  }
  uint32_t object = 0, racer = 0, start = 0, back = 0, record = 0;
};

TEST_F(RoutePointPlaceTest, ThePointLiesAtTheDistanceAcrossItsNode) {
  struct Case {
    const char* name;
    uint8_t near_flag, extra_flag;
    float z;
  };
  // The racer's distance 2 on its own graph, plus 2 and plus 1 by the flags.
  const Case cases[] = {{"plain", 0, 0, 2.0f}, {"near flag", 1, 0, 4.0f}, {"both", 1, 1, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(object + 499, c.near_flag);
    PlaceU8(object + 513, c.extra_flag);
    const auto placed = Place(7, 1);
    EXPECT_FLOAT_EQ(placed.first, c.z);
    EXPECT_EQ(F32(record), 28.0f);
    EXPECT_EQ(placed.second, (std::pair<uint32_t, uint16_t>{0, 7}));
  }
  // A single-point node is placed from the node before it.
  EXPECT_EQ(F32(record), 28.0f);
  Place(5, 1);
  EXPECT_EQ(F32(record), 16.0f);
}

TEST_F(RoutePointPlaceTest, AnEndAheadIsLeftThroughTheLinkOfTheModesDirection) {
  // The road ends ahead on graph 0; node 3's direction-1 link leads to graph 1 (mode 0).
  const auto placed = Place(3, 0, {0});
  EXPECT_EQ(placed.second.first, 1u);
  EXPECT_FLOAT_EQ(placed.first, 2.0f);
  // Mode 1 follows direction 0, where node 3 has no link: the point stays on graph 0.
  EXPECT_EQ(Place(3, 1, {0}).second.first, 0u);
}

}  // namespace
