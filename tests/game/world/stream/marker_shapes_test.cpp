// The overhead markers' shapes and text label through the 2D layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class MarkerShapesTest : public GuestTest {
 protected:
  MarkerShapesTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8202C4F8, 2.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200FA08, 4.0f);
    point = Alloc(8);
    colour = Alloc(16);
    PlaceF32(point, 100.0f);
    PlaceF32(point + 4, 50.0f);
  }
  // The strip appended: positions and texture coordinates as (x, y) pairs.
  std::vector<float> Positions() const { return positions; }
  uint32_t point = 0, colour = 0;
  std::vector<float> positions, uvs;
  CallOrder order;
  GuestDouble blend{0x82356420, order.Recorder("blend")};
  GuestDouble texture{0x8235AA30, order.Recorder("texture")};
  GuestDouble sampling{0x82356890, order.Recorder("sampling")};
  GuestDouble append{0x8235ADD0, order.Recorder("append", [this](PPCContext& c, uint8_t* b) {
                       positions.clear();
                       uvs.clear();
                       for (uint32_t i = 0; i < 2 * c.r5.u32; ++i) {
                         positions.push_back(rex::LoadF32(b, c.r6.u32 + 4 * i));
                         uvs.push_back(rex::LoadF32(b, c.r7.u32 + 4 * i));
                       }
                       EXPECT_EQ(rex::LoadF32(b, c.r4.u32), 0.0f);
                     })};
};

TEST_F(MarkerShapesTest, TrianglesAndTheBadgeQuad) {
  ctx.r4.u64 = 0x7000;
  ctx.r5.u64 = point;
  ctx.r6.u64 = colour;
  ctx.f1.f64 = 3.0;
  ctx.f2.f64 = 8.0;
  sub_820BDDD0(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"blend", "texture", "sampling", "append"}));
  EXPECT_EQ(blend.calls()[0].u32(3), 0u);
  EXPECT_EQ(texture.calls()[0].u32(3), 0x7000u);
  EXPECT_EQ(sampling.calls()[0].u32(3), 1u);
  EXPECT_EQ(append.calls()[0].u32(3), colour);
  EXPECT_EQ(positions, (std::vector<float>{94, 46, 106, 46, 100, 54}));
  EXPECT_EQ(uvs, (std::vector<float>{1, 0, 0, 1, 0, 0}));

  const uint32_t record = Alloc(8512);
  PlaceU32(record + 8508, 0x7100);
  ctx.r3.u64 = record;
  ctx.r4.u64 = point;
  ctx.r5.u64 = colour;
  ctx.f1.f64 = 3.0;
  ctx.f2.f64 = 8.0;
  sub_820BDFC8(ctx, base());
  EXPECT_EQ(blend.calls()[1].u32(3), 1u);
  EXPECT_EQ(texture.calls()[1].u32(3), 0x7100u);
  EXPECT_EQ(positions, (std::vector<float>{94, 46, 106, 46, 100, 54}));
  EXPECT_EQ(uvs, (std::vector<float>{1, 0, 1, 1, 0, 1}));

  ctx.r4.u64 = 0;
  ctx.r5.u64 = point;
  ctx.r6.u64 = colour;
  ctx.f1.f64 = 3.0;
  ctx.f2.f64 = 1.0;
  sub_820BDEC8(ctx, base());
  EXPECT_EQ(texture.calls()[2].u32(3), 0u);
  EXPECT_EQ(append.calls()[2].u32(5), 4u);
  EXPECT_EQ(positions, (std::vector<float>{112, 46, 112, 54, 96, 46, 96, 54}));
  EXPECT_EQ(uvs, (std::vector<float>{1, 0, 1, 1, 0, 0, 0, 1}));
}

TEST_F(MarkerShapesTest, TextLabelIsBuiltAndDrawnAtOnce) {
  constexpr uint32_t kCallback = 0x82400800;
  PlaceF32(0x8200F974, 6.0f);
  PlaceF32(0x82009594, 1.5f);
  PlaceF32(0x82010C24, 10.0f);
  PlaceF32(0x82010C20, 0.25f);
  PlaceF32(0x8200D878, 0.75f);
  PlaceU32(0x82825BEC, 0xF0F0);
  GuestDouble build(0x82352780, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::ppc::StackArgU32(c, b, 9), 2u);
    rex::StoreF32(b, c.r3.u32, 11.0f);
    rex::StoreF32(b, c.r3.u32 + 28, 0.5f);
    rex::StoreU32(b, c.r3.u32 + 60, kCallback);
  });
  std::vector<float> block;
  GuestDouble draw(kCallback, [&](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 8; ++i) block.push_back(rex::LoadF32(b, c.r3.u32 + 4 * i));
  });
  const uint32_t out = Alloc(8), text = Alloc(16);
  struct Case {
    double size;
    uint8_t style;
    float top, pair;
  } cases[] = {{2.0, 0, 50.0f - 9.0f - 1.0f, 0.25f}, {8.0, 1, 50.0f - 12.0f - 1.0f, 0.75f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    ctx.r4.u64 = point;
    ctx.r5.u64 = out;
    ctx.r6.u64 = colour;
    ctx.r7.u64 = text;
    ctx.r8.u64 = 0x100 | c.style;
    ctx.f2.f64 = c.size;
    ctx.f3.f64 = 0.5;
    sub_820BE0C0(ctx, base());
    EXPECT_EQ(F32(out), 90.0f);
    EXPECT_EQ(F32(out + 4), c.top);
    const auto& b = build.calls().back();
    EXPECT_EQ(b.u32(4), out);
    EXPECT_EQ(b.u32(6), colour);
    EXPECT_EQ(b.u32(7), colour);
    EXPECT_EQ(b.u32(8), 0xF0F0u);
    EXPECT_EQ(b.u32(9), text);
    EXPECT_EQ(F32(b.u32(10)), c.pair);
    EXPECT_EQ(F32(b.u32(5)), 0.5f);
    ASSERT_EQ(draw.calls().size(), build.calls().size());
    EXPECT_EQ(draw.calls().back().u32(4), b.u32(3) + 32);
    EXPECT_EQ(block[0], 11.0f);
    EXPECT_EQ(block[7], 0.5f);
    block.clear();
  }
}

}  // namespace
