// Route points of a racer's route object: the three points from two handles, the current point,
// the hand-over to the marker search and the tracker reset.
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

class RoutePointsTest : public LinkGraphFixture {
 protected:
  RoutePointsTest() {
    std::vector<std::vector<float>> points;
    for (uint16_t i = 0; i <= 20; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 8.0f});
    }
    SetPoints(points);
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 20; ++i) sections.push_back({uint16_t(2 * i), uint16_t(2 * i + 1)});
    AddGraph(0, false, std::vector<Node>(20), sections);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF32(0x8200D65C, 7.0f);
    PlaceF32(0x8200ED80, 3.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    object = Alloc(768);
  }
  uint32_t object = 0;
};

TEST_F(RoutePointsTest, ThreePointsFromTwoHandlesWithTheMiddleFallingBackToTheStart) {
  const uint32_t a = Alloc(8), b = Alloc(8);
  SetHandle(a, 0, 2, 0x01);
  SetHandle(b, 0, 12, 0x01);
  for (uint32_t ahead : {1u, 0u}) {
    SCOPED_TRACE(ahead);
    std::vector<uint32_t> completed;
    GuestDouble order(0x820AAF40, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, a);
      EXPECT_EQ(Where(b, c.r4.u32).second, 9);  // B moved 3 nodes back
      SetResult(c, ahead);
    });
    GuestDouble complete(0x820D9DA8, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, object);
      completed.push_back(c.r4.u32 - object);
    });
    Call(ctx, base(), sub_820E77B0, object, a, b, 3u);
    EXPECT_EQ(Where(base(), object + 0x240).second, 2);
    EXPECT_EQ(Where(base(), object + 0x260).second, ahead ? 9 : 2);
    EXPECT_EQ(Where(base(), object + 0x280).second, 12);
    EXPECT_EQ(F32(object + 0x270), 50.0f);  // centre of node 12
    EXPECT_EQ(completed, (std::vector<uint32_t>{0x230, 0x250, 0x270}));
    EXPECT_EQ(U32(object + 0x1FC), 1u);
    EXPECT_EQ(U32(object + 0x1F8), 0u);
    EXPECT_EQ(F32(object + 0x2C8), 7.0f);
    EXPECT_EQ(F32(object + 0x2D0), 3.0f);
  }
}

TEST_F(RoutePointsTest, TheSelectedPointBecomesCurrent) {
  for (uint32_t k = 0; k < 3; ++k) PlaceF32(object + 0x230 + 32 * k, 10.0f + k);
  SetHandle(object + 0x280, 0, 5, 0x00);
  GuestDouble forward(0x820C3418, [](PPCContext& c, uint8_t* b) {
    rex::StoreVec3(b, c.r4.u32, {0.0f, 3.0f, 4.0f});
  });
  struct Case {
    uint32_t selector, complete;
    uint8_t end_moved;
    float current;
    std::vector<float> direction;
    int completions;
  };
  const Case cases[] = {{1, 1, 0, 11.0f, {9, 9, 9}, 1},
                        {2, 0, 1, 12.0f, {0.0f, 0.6f, 0.8f}, 0},
                        {2, 0, 0, 12.0f, {0.125f, 0.125f, 0.125f}, 0},
                        {3, 1, 0, 99.0f, {9, 9, 9}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    PlaceF32(object + 0x290, 99.0f);
    PlaceVec3(object + 0x210, 9.0f, 9.0f, 9.0f);
    PlaceU32(object + 0x1F8, c.selector);
    PlaceU32(object + 0x1FC, c.complete);
    PlaceU8(object + 0x286, c.end_moved);
    int completions = 0;
    GuestDouble complete(0x820D9DA8, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r4.u32, object + 0x290);
      ++completions;
    });
    Call(ctx, base(), sub_820E7568, object);
    EXPECT_EQ(F32(object + 0x290), c.current);
    EXPECT_FLOAT_EQ(F32(object + 0x214), c.direction[1]);
    EXPECT_FLOAT_EQ(F32(object + 0x218), c.direction[2]);
    EXPECT_EQ(completions, c.completions);
  }
}

TEST_F(RoutePointsTest, TheMarkerSearchGetsTheCurrentHandleOnceItIsPlaced) {
  for (uint8_t placed : {0, 1}) {
    PlaceU8(object + 0x2A6, placed);
    GuestDouble search(0x820D8E88, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, object);
      EXPECT_EQ(c.r4.u32, object + (placed ? 0x2A0 : 0x1D4));
      EXPECT_EQ(c.r5.u32, object + 0x230);
      EXPECT_EQ(c.r10.u32, object + 0x2D0);
      const uint32_t args[4] = {0x1F4, 0x1FC, 0x201, 0x1F3};
      for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(rex::LoadU32(b, c.r1.u32 + 0x54 + 8 * k), object + args[k]);
      }
    });
    Call(ctx, base(), sub_820E78C0, object);
    EXPECT_EQ(search.count(), 1u);
  }
}

TEST_F(RoutePointsTest, ResetClearsTheTrackersTargetAndTimer) {
  PlaceF32(0x8200D098, -1.0f);
  PlaceF32(0x82AB6FA4, 55.0f);
  const uint32_t owner = Alloc(19200);
  PlaceU32(object + 0x170 + 68, owner);
  PlaceU32(object + 0x170 + 72, 0x1234);
  PlaceU32(object + 0x170, 7);
  PlaceU8(object + 0x1DA, 0x81);
  PlaceU8(owner + 16049, 1);
  GuestDouble look(0x820C4680, [](PPCContext&, uint8_t*) {});
  GuestDouble refresh(0x820D6F70,
                      [&](PPCContext& c, uint8_t*) { EXPECT_EQ(c.r3.u32, object + 0x170); });
  Call(ctx, base(), sub_820E80E0, object);
  EXPECT_EQ(U8(object + 0x1DA), 0x80);
  EXPECT_EQ(U8(object + 0x2C6), 1);
  EXPECT_EQ(U32(object + 0x170), 0u);
  EXPECT_EQ(F32(object + 0x170 + 48), 55.0f);
  EXPECT_EQ(F32(object + 0x170 + 44), -1.0f);
  EXPECT_EQ(U32(object + 0x170 + 72), 0u);
  EXPECT_EQ(U8(owner + 16049), 0);
  EXPECT_EQ(refresh.count(), 1u);
}

}  // namespace
