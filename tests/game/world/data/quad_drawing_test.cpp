// Coloured quads: the facing rectangle (and its twin on one world) and the colour batch append.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

class QuadTest : public GuestTest {
 protected:
  QuadTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82695D08, 2.0f);  // half height
    PlaceF32(0x82695D04, 3.0f);  // half width
    PlaceF32(0x820450CC, 0.5f);
    PlaceF32(0x8202C4EC, 10.0f);
    PlaceF32(0x8200F970, 0.25f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    // Bias words whose sums with the colours below give known bit patterns.
    for (uint32_t i = 0; i < 4; ++i) PlaceF32(0x82695CF0 + 4 * i, 0.0f);
    colour = Alloc(16);
  }
  // A float whose bit pattern's low halfword is `low`.
  static float WithLow(uint32_t low) { return std::bit_cast<float>(0x3F800000u | low); }
  uint32_t colour = 0;
};

TEST_F(QuadTest, FacingRectangleAndItsTwin) {
  const uint32_t record = Alloc(16), placement = Alloc(32), texture = 0x82123450;
  PlaceU32(record, placement);
  PlaceVec3(placement, 10, 20, 30);
  PlaceVec3(placement + 16, 0, 0, 1);  // facing +z: the side runs along x
  const uint32_t lows[4] = {0x0012, 0x00FF, 0x0100, 0xFFFF};
  for (uint32_t i = 0; i < 4; ++i) PlaceF32(colour + 4 * i, WithLow(lows[i]));
  std::vector<std::vector<float>> strips;
  std::vector<uint32_t> words;
  GuestDouble bind{0x82169BE8}, tex{0x82169D20}, depth{0x8214F390}, clear{0x8214F2E0};
  GuestDouble strip{0x8214F3E0, [&](PPCContext& c, uint8_t* b) {
                      std::vector<float> v;
                      for (uint32_t i = 0; i < 4; ++i) {
                        const uint32_t at = c.r3.u32 + 32 * i;
                        for (uint32_t k : {0u, 4u, 8u, 16u, 20u})
                          v.push_back(rex::LoadF32(b, at + k));
                        words.push_back(rex::LoadU32(b, at + 24));
                      }
                      strips.push_back(v);
                      EXPECT_EQ(c.r4.u32, 4u);
                    }};
  rex::StoreU64(base(), 0x82CDFFD8, 0x1234);
  Call(ctx, base(), sub_8232F9A0, record, texture, colour + 8);  // the low bits are ignored
  ASSERT_EQ(strips.size(), 1u);
  // Side (1, 0, 0) x 3; up (0, 2, 0); lifted by 0.5.
  EXPECT_EQ(strips[0], (std::vector<float>{13, 22.5f, 30, 0, 0, 7, 22.5f, 30, 1, 0,  //
                                           13, 18.5f, 30, 0, 1, 7, 18.5f, 30, 1, 1}));
  EXPECT_EQ(words[0], 0x12FFFFFFu);
  EXPECT_EQ(tex.calls()[0].u32(3), texture);
  EXPECT_EQ(depth.calls()[0].f[1], 0.25);
  rex::StoreU64(base(), 0x82CDFFD8, 0x50533BC0ADBD4000ull);
  Call(ctx, base(), sub_8232F9A0, record, texture, colour);
  ASSERT_EQ(strips.size(), 3u);
  EXPECT_EQ(strips[2][0], strips[1][0] + 30.0f) << "the twin lies 10 side vectors away";
  EXPECT_EQ(clear.count(), 3u);
}

TEST_F(QuadTest, WrapperUsesTheFixedColourAndTheRecordsTexture) {
  PlaceF32(0x8203CFA8, WithLow(0x40));
  PlaceF32(0x820063D8, WithLow(0x20));
  const uint32_t record = Alloc(16), placement = Alloc(32);
  PlaceU32(record, placement);
  PlaceU32(record + 4, 0x82777770);
  PlaceVec3(placement + 16, 0, 0, 1);
  uint32_t word = 0;
  GuestDouble tex{0x82169D20}, bind{0x82169BE8}, depth{0x8214F390}, clear{0x8214F2E0};
  GuestDouble strip{0x8214F3E0,
                    [&](PPCContext& c, uint8_t* b) { word = rex::LoadU32(b, c.r3.u32 + 24); }};
  Call(ctx, base(), sub_82336AC0, record);
  EXPECT_EQ(tex.calls()[0].u32(3), 0x82777770u);
  EXPECT_EQ(word, 0x40202000u) << "1.0 has a zero low halfword: byte 0";
}

TEST_F(QuadTest, BatchAppendKeepsToItsRoom) {
  const uint32_t record = Alloc(9476);
  uint32_t points[4], colours[4];
  for (uint32_t k = 0; k < 4; ++k) {
    points[k] = Alloc(16);
    PlaceVec3(points[k], float(k), float(10 * k), 0);
    colours[k] = Alloc(16);
    for (uint32_t i = 0; i < 4; ++i) PlaceF32(colours[k] + 4 * i, WithLow(k + 1));
  }
  auto append = [&] {
    Call(ctx, base(), sub_8232DE98, record, points[0], points[1], points[2], points[3], colours[0],
         colours[1], colours[2], colours[3]);
  };
  PlaceU32(record + 9460, 0);
  append();
  EXPECT_EQ(U32(record + 9460), 6u);
  std::vector<float> xs;
  std::vector<uint32_t> cs;
  for (uint32_t i = 0; i < 6; ++i) {
    xs.push_back(F32(record + 5424 + 32 * i));
    cs.push_back(U32(record + 5424 + 32 * i + 24) & 0xFF);
  }
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 2, 1, 3}));
  EXPECT_EQ(cs, (std::vector<uint32_t>{1, 2, 3, 3, 2, 4}));
  PlaceU32(record + 9460, 120);
  append();
  EXPECT_EQ(U32(record + 9460), 126u);
  PlaceU32(record + 9460, 121);
  append();
  EXPECT_EQ(U32(record + 9460), 121u) << "dropped";
}

}  // namespace
