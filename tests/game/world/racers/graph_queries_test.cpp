// Geometry queries on the link graph: the lateral fraction across linked graphs, the limited
// fraction of a route point, and the pass over the nodes ahead of a racer's route handle.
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
using morvane::test::SetFloatResult;
using rex::ppc::Call;

// Graph 0: 10 open nodes, 8 wide across z (section i from (4i, 0, 0) to (4i, 0, 8)); node 6
// is terminal.
class GraphQueriesTest : public LinkGraphFixture {
 protected:
  GraphQueriesTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 10; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 8.0f});
      sections.push_back({uint16_t(2 * i), uint16_t(2 * i + 1)});
    }
    SetPoints(points);
    std::vector<Node> nodes(10);
    nodes[6].kind = 7;
    AddGraph(0, false, nodes, sections);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E5F0, 0.0f, 1.0f, 0.0f);
  }
};

TEST_F(GraphQueriesTest, TheLateralPositionIsAFractionOfTheChainsWidth) {
  GuestDouble forward(0x820C3418, [](PPCContext& c, uint8_t* b) {
    rex::StoreVec3(b, c.r4.u32, {3.0f, 0.0f, 0.0f});
  });
  const uint32_t handle = Alloc(8), point = Alloc(16);
  SetHandle(handle, 0, 4, 0x01);
  for (auto [z, fraction] :
       {std::pair<float, float>{0.0f, 0.0f}, {2.0f, 0.25f}, {8.0f, 1.0f}, {-4.0f, -0.5f}}) {
    SCOPED_TRACE(z);
    PlaceVec3(point, 30.0f, 9.0f, z);
    const float f = Call(ctx, base(), sub_820D8218, handle, point).f32();
    EXPECT_FLOAT_EQ(f, fraction);
  }
}

TEST_F(GraphQueriesTest, ARoutePointsFractionIsLimitedToTheImagesBounds) {
  PlaceF32(0x82004638, 0.25f);
  PlaceF32(0x8200D778, 0.75f);
  PlaceF64(0x82010E48, 0.125);
  PlaceF64(0x82010E40, 0.875);
  const uint32_t object = Alloc(560), racer = Alloc(19200), body = Alloc(1024), frame = Alloc(64),
                 record = Alloc(32);
  PlaceU32(object + 4, racer);
  PlaceU32(racer + 18240, body);
  PlaceU32(body + 516, frame);
  PlaceVec3(frame + 48, 1.0f, 2.0f, 3.0f);
  struct Case {
    float fraction;
    double passed;
  };
  const Case cases[] = {{0.1f, 0.125}, {0.25f, 0.25}, {0.5f, 0.5}, {0.75f, 0.875}, {2.0f, 0.875}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    GuestDouble fraction(0x820C2E90, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, object + 468);
      EXPECT_EQ(rex::LoadF32(b, x.r4.u32 + 8), 3.0f);
      EXPECT_EQ(x.f1.f64, 0.0);
      SetFloatResult(x, c.fraction);
    });
    std::vector<double> passed;
    GuestDouble place(0x820AB1E0, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, object);
      EXPECT_EQ(x.r4.u32, record);
      passed.push_back(x.f1.f64);
    });
    Call(ctx, base(), sub_820D9DA8, object, record);
    EXPECT_EQ(U32(object + 548), 16u);
    EXPECT_EQ(passed, std::vector<double>{c.passed});
  }
}

TEST_F(GraphQueriesTest, ThePassAheadStopsAtTheGraphsEnd) {
  PlaceF32(0x8202C4B8, 1.5f);
  PlaceF32(0x8200F9A4, 0.5f);
  const uint32_t object = Alloc(96), racer = Alloc(19200);
  PlaceU32(object + 80, racer);
  PlaceU8(racer + 15165, 1);
  std::vector<std::vector<float>> ends, links;
  GuestDouble end(0x820C1A50, [&](PPCContext& c, uint8_t* b) {
    ends.push_back({float(Where(b, c.r4.u32).second), float(c.f1.f64), float(c.f2.f64)});
  });
  GuestDouble chain(0x820C1DD0, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, object);
    links.push_back(
        {float(Where(b, c.r4.u32).second), float(c.r5.u32), float(c.f1.f64), float(c.f2.f64)});
  });
  // Five nodes before the last: the passes k = 0, 2 and 4 only; node 6 is terminal.
  SetHandle(racer + 15124 + 8, 0, 4, 0x01);
  Call(ctx, base(), sub_820D73A8, object);
  EXPECT_EQ(ends, (std::vector<std::vector<float>>{{6, 3.0f, 1.0f}}));
  EXPECT_EQ(links, (std::vector<std::vector<float>>{{4, 0, 0, 0},
                                                    {4, 1, 0, 0},
                                                    {6, 0, 3.0f, 1.0f},
                                                    {6, 1, 3.0f, 1.0f},
                                                    {8, 0, 6.0f, 2.0f},
                                                    {8, 1, 6.0f, 2.0f}}));
}

}  // namespace
