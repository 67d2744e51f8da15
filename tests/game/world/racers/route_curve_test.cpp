// The route curve: points across nodes at fractions, the cubic blends and their repeats near
// the end of an open graph.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using rex::ppc::Call;

// Graph 0: 10 open nodes, section i from (4i, 0, 0) to (4i, 0, 8), except section 3 whose two
// points are one; graph 1 the same as a loop.
class RouteCurveTest : public LinkGraphFixture {
 protected:
  RouteCurveTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 10; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 8.0f});
      sections.push_back({uint16_t(2 * i), uint16_t(i == 3 ? 2 * i : 2 * i + 1)});
    }
    SetPoints(points);
    AddGraph(0, false, std::vector<Node>(10), sections);
    AddGraph(1, true, std::vector<Node>(10), sections);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200F9C0, 0.0);
    object = Alloc(400);
    parameter = Alloc(16040);
    PlaceU32(object + 340, parameter);
    handles = Alloc(48);
    fractions = Alloc(24);
    for (uint32_t k = 0; k < 4; ++k) outs[k] = Alloc(16);
    // Basis 2: weight t on the first point of four; basis 1: weight 1 on the second.
    PlaceF32(0x825E2550 + 32, 1.0f);
    PlaceF32(0x825E2510 + 48 + 4, 1.0f);
  }
  // Six handles on consecutive nodes of a graph from `first`.
  void Window(uint32_t graph, uint16_t first) {
    for (uint16_t k = 0; k < 6; ++k) SetHandle(handles + 8 * k, graph, uint16_t(first + k), 1);
  }
  void Run(float t, bool wanted[4]) {
    GuestDouble fit(0x820C5090, [](PPCContext&, uint8_t*) {});
    PlaceF32(parameter + 16032, t);
    for (uint32_t k = 0; k < 4; ++k) PlaceVec3(outs[k], -9.0f, -9.0f, -9.0f);
    Call(ctx, base(), sub_820DA1F0, object, handles, fractions, wanted[0] ? outs[0] : 0u,
         wanted[1] ? outs[1] : 0u, wanted[2] ? outs[2] : 0u, wanted[3] ? outs[3] : 0u);
  }
  float X(uint32_t k) const { return F32(outs[k]); }
  uint32_t object = 0, parameter = 0, handles = 0, fractions = 0, outs[4] = {};
};

TEST_F(RouteCurveTest, PointsLieAcrossTheirNodesAtTheirFractions) {
  Window(1, 0);
  const float f[6] = {0.0f, 1.0f, 0.5f, 0.75f, 0.25f, 0.5f};
  for (uint32_t k = 0; k < 6; ++k) PlaceF32(fractions + 4 * k, f[k]);
  bool none[4] = {false, false, false, false};
  Run(0.5f, none);
  // Block 0 holds the points: z = 8 f, and node 3's single point whatever its fraction.
  const float z[6] = {0.0f, 8.0f, 4.0f, 0.0f, 2.0f, 4.0f};
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(F32(object + 16 * k), 4.0f * k);
    EXPECT_FLOAT_EQ(F32(object + 16 * k + 8), z[k]);
  }
  for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(X(k), -9.0f);
  // Block 1 when selected.
  PlaceU8(object + 336, 1);
  Run(0.5f, none);
  EXPECT_FLOAT_EQ(F32(object + 96 + 16 * 2 + 8), 4.0f);
}

TEST_F(RouteCurveTest, TheParameterIsBoundedBeforeTheBlends) {
  Window(1, 2);
  bool all[4] = {true, true, true, true};
  struct Case {
    float x, t;
  };
  for (const Case& c : {Case{0.5f, 0.5f}, Case{1.0f, 1.0f}, Case{3.0f, 1.0f}, Case{-2.0f, 0.0f}}) {
    SCOPED_TRACE(c.x);
    Run(c.x, all);
    EXPECT_FLOAT_EQ(X(0), c.t * 8.0f);   // t times point 0 (node 2)
    EXPECT_FLOAT_EQ(X(1), c.t * 12.0f);  // t times point 1
    EXPECT_FLOAT_EQ(X(2), c.t * 16.0f);  // t times point 2
    EXPECT_FLOAT_EQ(X(3), 16.0f);        // point 2 with weight 1
  }
}

TEST_F(RouteCurveTest, NearTheEndOfAnOpenGraphBlendsRepeatOthers) {
  struct Case {
    const char* name;
    uint32_t graph;
    uint16_t first;  // handle 1 is first + 1
    bool wanted[4];
    std::vector<float> x;  // A, Bv, Cv (x of each), -9 when not written
  };
  // With t = 1: A = point 0, Bv = point 1, Cv = point 2 of the window.
  const Case cases[] = {
      {"inside", 0, 2, {true, true, true, false}, {8, 12, 16}},
      {"three before the count: Cv repeats Bv", 0, 6, {true, true, true, false}, {24, 28, 28}},
      {"three before, no Bv: Cv repeats A", 0, 6, {true, false, true, false}, {24, -9, 24}},
      {"two before: both repeat A", 0, 7, {true, true, true, false}, {28, 28, 28}},
      {"on a loop nothing repeats", 1, 6, {true, true, true, false}, {24, 28, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Window(c.graph, c.first);
    bool wanted[4] = {c.wanted[0], c.wanted[1], c.wanted[2], c.wanted[3]};
    Run(1.0f, wanted);
    for (uint32_t k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(X(k), c.x[k]) << k;
  }
}

}  // namespace
