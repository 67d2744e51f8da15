// The weighted move to a neighbouring placement item, the region lookup of the draw lists and
// the rotation block about an axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kS = 0x82AFABB8, kI = 0x82AFABBC;

class NeighbourChoiceTest : public GuestTest {
 protected:
  NeighbourChoiceTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82044E28, 1.0f / 4294967296.0f);
    area = Alloc(288);
    const uint32_t layout = Alloc(16);
    PlaceU32(area + 64, layout);
    PlaceU32(layout + 8, 4);
    PlaceU8(area + 284, 0);
    for (uint32_t j = 0; j < 4; ++j) {
      sets[j] = Alloc(32);
      PlaceU32(area + 16 + 4 * j, sets[j]);
    }
    side = Alloc(4);
    value = Alloc(4);
  }
  // Weights of kind 2 for items 0..3.
  void Weights(float a, float b, float c, float d) {
    const float w[4] = {a, b, c, d};
    for (uint32_t j = 0; j < 4; ++j) PlaceF32(sets[j] + 8, w[j]);
  }
  uint32_t Choose(int32_t item, float v, uint32_t seed) {
    PlaceU32(kS, seed);
    PlaceU32(kI, 0);
    PlaceU8(side, 0xAA);
    PlaceF32(value, v);
    return Call(ctx, base(), sub_8232C180, area, side, 2u, item, value).u32();
  }
  uint32_t area = 0, side = 0, value = 0, sets[4] = {};
};

TEST_F(NeighbourChoiceTest, StaysOrMovesByWeight) {
  // Draws from seed 0x80000000: 0xFFFF8000 (about 1), then small ones.
  Weights(1.0f, 2.0f, 4.0f, 8.0f);
  struct Case {
    const char* what;
    int32_t item;
    float v;
    uint32_t seed;
    uint32_t moved;
    uint8_t side;
    float weight;
    bool draws;
  } cases[] = {
      {"current weight enough", 1, 2.0f, 0x80000000, 0, 0xAA, 2.0f, false},
      {"first draw near 1: goes one step", 1, 10.0f, 0x80000000, 1, 0, 4.0f, true},
      {"from item 0 only upwards", 0, 2.5f, 0x80000000, 1, 0, 2.0f, true},
      {"from the last item only downwards", 3, 8.5f, 0x80000000, 1, 1, 4.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t moved = Choose(c.item, c.v, c.seed);
    EXPECT_EQ(moved, c.moved);
    EXPECT_EQ(U8(side), c.side);
    EXPECT_EQ(F32(value), c.moved ? c.weight : c.v);
    EXPECT_EQ(U32(kS) != c.seed, c.draws);
  }
  // A small first draw keeps the route where it is.
  EXPECT_EQ(Choose(1, 10.0f, 0x00000001), 0u);
  // One item, or the area's never-move flag: no draw.
  PlaceU8(area + 284, 1);
  EXPECT_EQ(Choose(1, 10.0f, 0x80000000), 0u);
  EXPECT_EQ(U32(kS), 0x80000000u);
  PlaceU8(area + 284, 0);
  PlaceU32(U32(area + 64) + 8, 1);
  EXPECT_EQ(Choose(0, 10.0f, 0x80000000), 0u);
  EXPECT_EQ(U32(kS), 0x80000000u);
  // Neighbours that weigh nothing: one draw, no move.
  PlaceU32(U32(area + 64) + 8, 4);
  Weights(0.0f, 1.0f, 0.0f, 0.0f);
  EXPECT_EQ(Choose(1, 10.0f, 0x80000000), 0u);
  EXPECT_EQ(U32(kS), 0xFFFF8000u);
}

using RegionAndRotationTest = GuestTest;

TEST_F(RegionAndRotationTest, FirstRegionHoldingThePoint) {
  PlaceF32(0x82000B30, 0.0f);
  const uint32_t lists = Alloc(3712), point = Alloc(16);
  PlaceU32(lists + 3696, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8232BA08, lists, point).s32(), -1);
  // Three regions; the point lies in the second and the third.
  const bool inside[3] = {false, true, true};
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(lists + 3648 + 4 * i, 40 + i);
  PlaceU32(lists + 3696, 3);
  GuestDouble test{0x823272F0, [&](PPCContext& c, uint8_t*) {
                     const uint32_t i = (c.r3.u32 - lists - 3216) / 48;
                     SetResult(c, inside[i] ? 0x100 | 1 : 0x100);
                   }};
  EXPECT_EQ(Call(ctx, base(), sub_8232BA08, lists, point).s32(), 41);
  EXPECT_EQ(test.calls()[0].u32(4), point);
  EXPECT_EQ(test.count(), 2u);
}

TEST_F(RegionAndRotationTest, RotationAboutAnAxis) {
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x82000B30, 0.0f);
  const uint32_t out = Alloc(64), axis = Alloc(16);
  for (uint32_t i = 0; i < 64; i += 4) PlaceU32(out + i, 0x5A5A5A5A);
  PlaceVec3(axis, 0, 1, 0);
  const double angle = 0.5;
  Call(ctx, base(), sub_8232BA90, out, axis, angle);
  const float s = float(std::sin(angle)), c = float(std::cos(angle));
  const float expected[12] = {c, 0, -s, 0, 1, 0, s, 0, c, 0, 0, 0};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(F32(out + 16 * r + 4 * k), expected[3 * r + k], 1e-6) << r << "," << k;
    }
    EXPECT_EQ(U32(out + 16 * r + 12), 0x5A5A5A5Au) << "fourth column kept";
  }
}

}  // namespace
