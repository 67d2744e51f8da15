// Geometry queries over the whole world or the sections around a view, the outline test of a
// segment, and the basis matrix from two transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class SectionQueriesTest : public GuestTest {
 protected:
  SectionQueriesTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    layout = Alloc(128);
    PlaceU32(0x82CDED04, layout);
    PlaceU32(layout + 0x68, 0);
    view = Alloc(704);
    PlaceU32(view + 12, 12);
    PlaceU8(view + 92, 1);
    PlaceU32(view + 104, 2);
    for (uint32_t j = 0; j < 12; ++j) {
      buffers[j] = Alloc(192);
      PlaceU32(view + 608 + 4 * j, buffers[j]);
      PlaceU32(buffers[j] + 176, 0x83000000 + j);
    }
    segment = Alloc(32);
  }
  uint32_t layout = 0, view = 0, segment = 0, buffers[12] = {};
  std::vector<uint32_t> outlines_tested;
  uint32_t hit_geometry = 0;
  GuestDouble outline{0x823273D0, [this](PPCContext& c, uint8_t*) {
                        outlines_tested.push_back(c.r3.u32);
                        SetResult(c, 1);
                      }};
  GuestDouble usable{0x82326B20, [this](PPCContext& c, uint8_t* b) {
                       SetResult(c, rex::LoadU32(b, view + 608 + 4 * c.r4.u32));
                     }};
  GuestDouble query{0x8235EAE8, [this](PPCContext& c, uint8_t*) {
                      SetResult(c, c.r3.u32 == hit_geometry ? 1 : 0);
                    }};
};

TEST_F(SectionQueriesTest, SegmentQueryOverTheNineSectionsAround) {
  // Current slot 2: sections 10, 11, 0, ..., 6 in that order.
  hit_geometry = 0;
  EXPECT_EQ(Call(ctx, base(), sub_82331990, view, segment, 0u).u32(), 0u);
  ASSERT_EQ(outlines_tested.size(), 9u);
  EXPECT_EQ(outlines_tested[0], buffers[10] + 128);
  EXPECT_EQ(outlines_tested[2], buffers[0] + 128);
  EXPECT_EQ(outlines_tested[8], buffers[6] + 128);
  hit_geometry = 0x83000000 + 1;
  outlines_tested.clear();
  EXPECT_EQ(Call(ctx, base(), sub_82331990, view, segment, 0u).u32(), 1u);
  EXPECT_EQ(outlines_tested.size(), 4u) << "stops at the hit";
  // Not filled: nothing looked at, but a single slot still answers.
  PlaceU8(view + 92, 0);
  outlines_tested.clear();
  EXPECT_EQ(Call(ctx, base(), sub_82331990, view, segment, 0u).u32(), 0u);
  EXPECT_TRUE(outlines_tested.empty());
  EXPECT_EQ(Call(ctx, base(), sub_823374B8, view, 1u, segment, 0u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_823374B8, view, 3u, segment, 0u).u32(), 0u);
  // A whole-world geometry answers every query.
  PlaceU32(layout + 0x68, 0x84000000);
  hit_geometry = 0x84000000;
  EXPECT_EQ(Call(ctx, base(), sub_82331990, view, segment, 0u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_823374B8, view, 3u, segment, 0u).u32(), 1u);
}

TEST_F(SectionQueriesTest, OtherQueriesRunWhereASlotIsUsable) {
  GuestDouble q1{0x8235EEC0}, q2{0x8235F288};
  PlaceU32(view + 608 + 4 * 5, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82331B10, view, 5u, 7u, 8u, 9u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82331B10, view, 4u, 7u, 8u, 9u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82331B88, view, 4u, 7u, 8u, 9u).u32(), 1u);
  ASSERT_EQ(q1.count(), 1u);
  EXPECT_EQ(q1.calls()[0].u32(3), 0x83000004u);
  EXPECT_EQ(q1.calls()[0].u32(4), 7u);
  EXPECT_EQ(q1.calls()[0].u32(6), 9u);
  EXPECT_EQ(q2.count(), 1u);
}

using OutlineTest = GuestTest;

TEST_F(OutlineTest, SegmentAgainstAFourEdgeOutline) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  // The square 0 < x < 10, 0 < z < 10: edges x > 0, -x > -10, z > 0, -z > -10.
  const uint32_t q = Alloc(48), s = Alloc(32);
  const float a[4] = {1, -1, 0, 0}, b[4] = {0, 0, 1, -1}, o[4] = {0, -10, 0, -10};
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceF32(q + 4 * k, a[k]);
    PlaceF32(q + 16 + 4 * k, b[k]);
    PlaceF32(q + 32 + 4 * k, o[k]);
  }
  struct Case {
    float sx, sz, ex, ez;
    uint32_t touches;
  } cases[] = {
      {5, 5, 50, 50, 1},  // starts inside
      {-5, 5, 5, 5, 1},   // crosses x = 0 halfway
      {-5, 5, -1, 5, 0},  // stops short
      {0, 5, -5, 5, 1},   // starts on an edge: t = 0 for that edge
      {-5, 5, -5, 6, 0},  // parallel to x = 0: no finite crossing there
      {20, 5, 30, 5, 0},
  };
  for (const Case& c : cases) {
    PlaceF32(s, c.sx);
    PlaceF32(s + 8, c.sz);
    PlaceF32(s + 16, c.ex);
    PlaceF32(s + 24, c.ez);
    EXPECT_EQ(Call(ctx, base(), sub_823273D0, q, s).u32(), c.touches) << c.sx << "," << c.sz;
  }
}

TEST_F(OutlineTest, BasisFromTwoTransforms) {
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  const uint32_t out = Alloc(64), v = Alloc(16), a = Alloc(64), b = Alloc(64), up = Alloc(16);
  // A: scale 2 and translate (1, 2, 3); B: identity.
  const float ma[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1};
  const float mb[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (uint32_t i = 0; i < 16; ++i) PlaceF32(a + 4 * i, ma[i]), PlaceF32(b + 4 * i, mb[i]);
  const float vv[4] = {0, 0, 4, 0};  // a direction: no translation through either transform
  for (uint32_t i = 0; i < 4; ++i) PlaceF32(v + 4 * i, vv[i]);
  PlaceVec3(up, 0, 1, 0);
  Call(ctx, base(), sub_82328FA8, out, v, a, b, up);
  const float expected[12] = {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 8};
  for (uint32_t i = 0; i < 12; ++i) {
    const uint32_t row = i / 3, col = i % 3;
    EXPECT_NEAR(F32(out + 16 * row + 4 * col), expected[i], 1e-6) << row << "," << col;
  }
}

}  // namespace
