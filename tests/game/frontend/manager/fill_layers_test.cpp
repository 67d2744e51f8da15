// The drawn layers of an interface fill: which quads and strips are issued, with which textures,
// positions, texture coordinates and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSlot = 0x82A59260;

struct Drawn {
  uint32_t texture;  // selected when the strip was issued
  std::vector<float> xy, uv;
  std::vector<float> colour;  // four floats, or 4 per vertex
  float off_x, off_y;
};

class FillLayerTest : public GuestTest {
 protected:
  FillLayerTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(kSlot + 8, 100.0f);
    PlaceF32(kSlot + 12, 200.0f);
    PlaceF32(kSlot + 16, 40.0f);
    PlaceF32(kSlot + 20, 80.0f);
    PlaceF32(kSlot + 44, 0.8f);
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(kSlot + 148 + 4 * i, 0x83000000 + i);
    PlaceF32(0x820117C0, 0.5f);  // k7
  }
  std::vector<float> Floats(uint8_t* b, uint32_t a, uint32_t n) {
    std::vector<float> v;
    for (uint32_t i = 0; i < n; ++i) v.push_back(rex::LoadF32(b, a + 4 * i));
    return v;
  }
  uint32_t selected = 0xFFFFFFFF;
  std::vector<uint32_t> selections;
  std::vector<Drawn> drawn;
  GuestDouble texture{0x8235AA30, [this](PPCContext& c, uint8_t*) {
                        selected = c.r3.u32;
                        selections.push_back(selected);
                      }};
  GuestDouble quad{0x8235ADD0, [this](PPCContext& c, uint8_t* b) {
                     const uint32_t n = c.r5.u32;
                     drawn.push_back({selected, Floats(b, c.r6.u32, 2 * n),
                                      Floats(b, c.r7.u32, 2 * n), Floats(b, c.r3.u32, 4),
                                      rex::LoadF32(b, c.r4.u32), rex::LoadF32(b, c.r4.u32 + 4)});
                   }};
  GuestDouble strip{0x8235AF58, [this](PPCContext& c, uint8_t* b) {
                      const uint32_t n = c.r4.u32;
                      drawn.push_back({selected, Floats(b, c.r5.u32, 2 * n),
                                       Floats(b, c.r6.u32, 2 * n), Floats(b, c.r7.u32, 4 * n),
                                       rex::LoadF32(b, c.r3.u32), rex::LoadF32(b, c.r3.u32 + 4)});
                    }};
  GuestDouble mode{0x82356420};
  GuestDouble states1{0x823564C8}, states2{0x82356540}, states3{0x82356890};
};

TEST_F(FillLayerTest, BaseLayerIssuesItsQuadsWithOrWithoutTheThird) {
  for (uint8_t third : {uint8_t{0}, uint8_t{1}}) {
    drawn.clear();
    PlaceU8(0x825F7C90, third);
    Call(ctx, base(), sub_821FA240, kSlot);
    ASSERT_EQ(drawn.size(), third ? 5u : 4u);
    EXPECT_EQ(drawn[0].texture, 0x83000003u);
    EXPECT_EQ(drawn[1].texture, 0x83000000u);
    // Quads 4 and 5 use the texture of quad 3 when drawn, else that of quad 2.
    EXPECT_EQ(drawn.back().texture, third ? 0x83000003u : 0x83000000u);
    EXPECT_FLOAT_EQ(drawn.back().colour[3], 0.4f);  // a x k7
  }
  // The centre of the rectangle starts quads 4 and 5; quad 4 is mirrored to the left.
  PlaceF32(0x825F7914, 0.25f);
  drawn.clear();
  Call(ctx, base(), sub_821FA240, kSlot);
  const Drawn& q4 = drawn[drawn.size() - 2];
  EXPECT_EQ(q4.xy[0], 120.0f);
  EXPECT_EQ(q4.xy[1], 240.0f);
  EXPECT_EQ(q4.xy[2], 110.0f);
  // A rectangle of no size still issues every quad.
  PlaceF32(kSlot + 16, 0.0f);
  PlaceF32(kSlot + 20, 0.0f);
  drawn.clear();
  Call(ctx, base(), sub_821FA240, kSlot);
  EXPECT_EQ(drawn.size(), 5u);
}

class RisingLayerTest : public FillLayerTest {
 protected:
  RisingLayerTest() {
    PlaceF32(0x825F7BE0, 0.25f);
    PlaceF32(0x825F7BE4, 0.75f);
    PlaceF32(0x82A532C4, 0.5f);
    PlaceU32(0x82A59E38, 0);
    PlaceU32(0x82A59E54, 0);
    PlaceU32(0x82A59E64, 0);
    PlaceF32(0x82037C4C, 0.25f);  // spacing
    PlaceF32(0x82004638, 0.25f);  // tile height
    PlaceF32(0x820423E0, 10.0f);  // phase rate
    PlaceF32(0x8200F980, 2.0f);   // phase factor
    PlaceF32(0x82011808, 0.5f);
    for (uint32_t k = 0; k < 30; ++k) PlaceU32(0x82A4A350 + 4 * k, 0x84000000 + k);
    for (uint32_t k = 0; k < 41; ++k) PlaceU32(0x82A4A518 + 4 * k, 0x85000000 + k);
    for (uint32_t k = 0; k < 20; ++k) PlaceU32(0x82A4A4C8 + 4 * k, 0x86000000 + k);
  }
  void Level(float l) { PlaceF32(kSlot + 168, l); }
};

TEST_F(RisingLayerTest, TileColumnRisesToTheLevelWithItsFrames) {
  Level(0.0f);
  Call(ctx, base(), sub_821FA7A8, kSlot, 1.3f);
  EXPECT_TRUE(drawn.empty());
  Level(1.0f);
  Call(ctx, base(), sub_821FA7A8, kSlot, 1.3f);
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].xy[1], 0.0f);  // the first tile at the top edge
  // Frames: 13, 26, 52 mod 30 = 22, 104 mod 30 = 14.
  const uint32_t frames[4] = {13, 26, 22, 14};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn[i].texture, 0x84000000u + frames[i]) << i;
  EXPECT_EQ(drawn[0].uv[1], 0.0f);  // flip z, then e - z
  EXPECT_EQ(drawn[1].uv[1], 1.0f);
  EXPECT_EQ(drawn[0].off_x, 100.0f);
  EXPECT_EQ(drawn[0].off_y, 200.0f);
  // Column edges: 40 x 0.5 x (1 - 0.25) and 40 x 0.5 x (0.25 + 1).
  EXPECT_EQ(drawn[0].xy[0], 15.0f);
  EXPECT_EQ(drawn[0].xy[2], 25.0f);
  // A negative phase takes a non-negative frame.
  drawn.clear();
  Call(ctx, base(), sub_821FA7A8, kSlot, -1.3f);
  EXPECT_EQ(drawn[0].texture, 0x84000000u + 17);
}

TEST_F(RisingLayerTest, TilesAreCutAtTheBottomAndAZeroSpacingDrawsOneRow) {
  Level(0.4f);  // y from 48; tiles of 20 every 20: 48..68, 68..80 (cut)
  Call(ctx, base(), sub_821FA7A8, kSlot, 0.0f);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].xy[5], 80.0f);
  EXPECT_FLOAT_EQ(drawn[1].uv[4], 8.0f / 20.0f);
  drawn.clear();
  PlaceU32(0x82A59E38, 1);
  PlaceF32(0x82A59E34, 0.0f);  // the kept spacing
  Call(ctx, base(), sub_821FA7A8, kSlot, 0.0f);
  EXPECT_EQ(drawn.size(), 1u);
}

TEST_F(RisingLayerTest, SideStripsShareFramesAcrossRows) {
  PlaceF32(0x82002C04, 0.25f);
  PlaceF32(0x82037C54, 0.25f);
  PlaceF32(0x82037C50, 3.0f);
  Level(0.0f);
  Call(ctx, base(), sub_821FA980, kSlot, 1.0f);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(selections.size(), 1u);
  Level(0.5f);
  selections.clear();
  Call(ctx, base(), sub_821FA980, kSlot, 1.0f);
  ASSERT_EQ(drawn.size(), 4u);  // two rows of two strips
  EXPECT_EQ(drawn[2].texture, drawn[1].texture);
  EXPECT_EQ(drawn[0].texture, 0x85000000u + 3);
  EXPECT_EQ(drawn[1].texture, 0x85000000u + 6);
  EXPECT_EQ(drawn[0].xy.size(), 12u);
  EXPECT_EQ(drawn[0].colour.size(), 24u);
}

TEST_F(RisingLayerTest, ShortLevelBarCollapsesItsMiddleRows) {
  PlaceF32(0x82036834, 0.5f);   // row A at 40
  PlaceF32(0x8200F980, 1.0f);   // level line at h x (1 - L)
  PlaceF32(0x8202C4B8, 0.25f);  // caps of 20
  PlaceF32(0x8200F9A0, 4.0f);
  Level(0.6f);  // row D at 32: shorter than two caps
  Call(ctx, base(), sub_821FAD98, kSlot, 1.0f);
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].texture, 0x86000000u + 4);
  EXPECT_EQ(drawn[1].texture, drawn[0].texture);  // the glow band keeps the texture
  EXPECT_EQ(drawn[2].texture, 0x83000001u);
  EXPECT_FLOAT_EQ(drawn[0].xy[5], 36.0f);  // rows B and C at the midpoint
  EXPECT_FLOAT_EQ(drawn[0].xy[9], 36.0f);
  EXPECT_FLOAT_EQ(drawn[0].uv[4], 0.3f);  // L x c
  EXPECT_FLOAT_EQ(drawn[0].uv[12], 0.6f);
  EXPECT_FLOAT_EQ(drawn[2].uv[13], 0.6f);  // transposed in the textured bar
}

TEST_F(FillLayerTest, FlickerValuesFromTheGenerator) {
  PlaceF32(0x82010EF0, 1.0f);  // k_s
  PlaceF32(0x82037AB8, 0.0f);
  PlaceF32(0x8202C504, 0.0f);
  PlaceF32(0x820163A4, 1.0f);
  PlaceF32(0x8202C4B0, 0.0f);
  struct Case {
    uint32_t a, b;  // generator words giving A'
    float alpha;
  };
  // A = 0, B = 0 gives A' = 0: v = 150, w' = 2409. A = 0x0068_0000 (104 << 16) gives
  // A' = 104 + 0: v = 254, w' = 4079.
  const Case cases[] = {{0, 0, 0.8f * 2409.0f}, {104u << 16, 0, 0.8f * 4079.0f}};
  for (const Case& c : cases) {
    drawn.clear();
    PlaceU32(kSlot + 24, c.a);
    PlaceU32(kSlot + 28, c.b);
    Call(ctx, base(), sub_821FB3D8, kSlot);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].colour[3], c.alpha);
  }
}

TEST_F(FillLayerTest, LevelAndSequenceQuads) {
  PlaceF32(kSlot + 168, 0.0f);
  PlaceU8(0x825F7C98, 0);
  PlaceU32(0x82A4A44C, 0x87000000);
  Call(ctx, base(), sub_821FB608, kSlot);
  EXPECT_TRUE(drawn.empty());
  EXPECT_EQ(selected, 0x87000000u);
  EXPECT_EQ(mode.calls()[0].u32(3), 1u);
  PlaceU8(0x825F7C98, 1);
  Call(ctx, base(), sub_821FB608, kSlot);
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].xy[5], drawn[0].xy[1]);  // level 0: no height at the bottom edge

  for (uint32_t i = 0; i < 25; ++i) PlaceU32(kSlot + 48 + 4 * i, 0x88000000 + i);
  PlaceF32(0x8200F97C, -10.0f);
  struct Case {
    float timer, duration;
    int frame;  // -1: nothing drawn
  };
  const Case cases[] = {{0.0f, 2.0f, 0},  {1.0f, 2.0f, 5},  {8.0f, 2.0f, 24},
                        {-8.0f, 2.0f, 0}, {1.0f, 0.0f, -1}, {1.0f, NAN, -1}};
  for (const Case& c : cases) {
    drawn.clear();
    PlaceF32(kSlot + 180, c.timer);
    PlaceF32(kSlot + 176, c.duration);
    Call(ctx, base(), sub_821FB7A0, kSlot);
    if (c.frame < 0) {
      EXPECT_TRUE(drawn.empty());
    } else {
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].texture, 0x88000000u + c.frame) << c.timer;
    }
  }
}

}  // namespace
