// The tracker line: the six-node window and the line update with and without a transition.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

class GraphLineTest : public LinkGraphFixture {
 protected:
  GraphLineTest() {
    AddGraph(0, false, std::vector<Node>(12));
    AddGraph(1, true, std::vector<Node>(12));
    AddGraph(2, false, std::vector<Node>(5));
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E5F0, 0.0f, 1.0f, 0.0f);
    PlaceF32(0x8200ED28, -0.001f);
    PlaceF32(0x8200D574, 0.001f);
    PlaceF32(0x8200F9B4, 2.0f);
    window = Alloc(48);
    line = Alloc(352);
    racer = Alloc(19200);
    PlaceU32(line + 340, racer);
    PlaceF32(racer + 16028, 0.75f);
  }
  std::vector<uint16_t> Window(uint32_t graph, uint16_t node) {
    const uint32_t centre = Alloc(8);
    SetHandle(centre, graph, node, 0x01);
    for (uint32_t k = 0; k < 6; ++k) SetHandle(window + 8 * k, 3, 99, 0);
    const uint32_t built = Call(ctx, base(), sub_820C5180, 0u, centre, window).u32();
    std::vector<uint16_t> nodes;
    if (built == 0) return nodes;
    for (uint32_t k = 0; k < 6; ++k) nodes.push_back(Where(base(), window + 8 * k).second);
    return nodes;
  }
  // One update; answers the fractions of each curve call.
  std::vector<std::vector<float>> Update() {
    std::vector<std::vector<float>> calls;
    GuestDouble curve(0x820DA1F0, [&](PPCContext& c, uint8_t* b) {
      std::vector<float> f;
      for (uint32_t k = 0; k < 6; ++k) f.push_back(rex::LoadF32(b, c.r5.u32 + 4 * k));
      calls.push_back(f);
      if (c.r6.u32 != 0) rex::StoreVec3(b, c.r6.u32, {0.0f, 0.0f, 2.0f});
      if (c.r8.u32 != 0) rex::StoreVec3(b, c.r8.u32, {3.0f, 0.0f, 4.0f});
      rex::StoreVec3(b, c.r9.u32, {7.0f, 8.0f, 9.0f});
    });
    GuestDouble distance(0x820C2DF8, [](PPCContext& c, uint8_t*) {
      SetFloatResult(c, c.f1.f64 - c.f2.f64);  // to - from
    });
    GuestDouble fraction(0x820C2E90, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); });
    GuestDouble across(0x820A8968, [](PPCContext&, uint8_t*) {});
    GuestDouble nodes(0x820AB0D0, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
    Call(ctx, base(), sub_820E7970, line);
    return calls;
  }
  uint32_t window = 0, line = 0, racer = 0;
};

TEST_F(GraphLineTest, TheWindowStaysInsideAnOpenPieceAndWrapsOnALoop) {
  EXPECT_EQ(Window(0, 0), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Window(0, 6), (std::vector<uint16_t>{5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(Window(0, 11), (std::vector<uint16_t>{6, 7, 8, 9, 10, 11}));
  EXPECT_EQ(Window(1, 11), (std::vector<uint16_t>{10, 11, 0, 1, 2, 3}));
  EXPECT_TRUE(Window(2, 2).empty());
}

TEST_F(GraphLineTest, WithoutATransitionTheLineIsCopied) {
  SetHandle(racer + 16020, 0, 6, 0x01);
  const auto calls = Update();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<float>(6, 0.75f));
  EXPECT_FLOAT_EQ(F32(line + 192), 0.6f);  // (3, 0, 4) normalised
  EXPECT_FLOAT_EQ(F32(line + 232), 1.0f);  // (0, 0, 2) normalised
  EXPECT_FLOAT_EQ(F32(line + 240), 1.0f);  // up x (0, 0, 1) = (1, 0, 0)
  EXPECT_FLOAT_EQ(F32(line + 272), 0.6f);
  EXPECT_EQ(F32(line + 288 + 4), 8.0f);
  EXPECT_EQ(U8(line + 337), 0);
  // A piece too short leaves the block as it is.
  PlaceF32(line + 192, 5.0f);
  SetHandle(racer + 16020, 2, 2, 0x01);
  EXPECT_TRUE(Update().empty());
  EXPECT_EQ(F32(line + 192), 5.0f);
}

TEST_F(GraphLineTest, ATransitionBlendsTheFractionsFromTheReference) {
  SetHandle(racer + 16020, 0, 6, 0x01);
  PlaceU8(racer + 16051, 1);
  PlaceU32(racer + 16056, 0x2000000);
  SetHandle(racer + 16160, 0, 5, 0x01);  // state B: from node 5
  SetHandle(racer + 16192, 0, 9, 0x01);  // to node 9: length 4
  PlaceF32(line + 272, 5.0f);
  auto calls = Update();
  ASSERT_EQ(calls.size(), 2u);
  // Window nodes 5 to 10: t = 0, 1/4, 1/2, 3/4, 1, 5/4 from 0.25 towards 0.75.
  const std::vector<float> blended = {0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(calls[1][k], blended[k]);
  EXPECT_EQ(U8(line + 337), 1);
  EXPECT_EQ(U8(line + 336), 1);
  EXPECT_EQ(F32(line + 272), 5.0f);  // kept while a transition runs
  EXPECT_FLOAT_EQ(F32(line + 312), 0.8f);

  // A degenerate length (the node count fallback is zero too): every fraction is 1 x 0.75.
  SetHandle(racer + 16192, 0, 5, 0x01);
  calls = Update();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1], std::vector<float>(6, 0.75f));
  // A hold word stops the transition.
  PlaceU32(racer + 16060, 1);
  EXPECT_EQ(Update().size(), 1u);
}

}  // namespace
