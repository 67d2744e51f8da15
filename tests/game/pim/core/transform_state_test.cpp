// Transform state stack primitives, composing the 2D affine part of two matrices and widening an
// Affine2x3 to a Matrix44.
#include "game/pim/transform_state.h"

#include <array>

#include "pim_fixture.h"

namespace {

using namespace pim;
using pim_test::PimTest;
using rex::ppc::Call;

using Matrix = std::array<float, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class TransformStateTest : public PimTest {
 protected:
  uint32_t Place(const Matrix& m) {
    const uint32_t a = JunkBlock(64);
    for (uint32_t k = 0; k < 16; ++k) PlaceF32(a + 4 * k, m[k]);
    return a;
  }
  // Where the affine part at `m` sends (x, y).
  std::array<float, 2> Map(uint32_t m, float x, float y) {
    return {x * F32(m) + y * F32(m + 16) + F32(m + 48),
            x * F32(m + 4) + y * F32(m + 20) + F32(m + 52)};
  }
};

TEST_F(TransformStateTest, PushPopTopAndBottom) {
  const uint32_t block = JunkBlock(3 * 96 + 16);
  PlaceU32(kTransformStackBase, block + 16);
  PlaceU16(kTransformStackCapacity, 3);
  PlaceU16(kTransformStackDepth, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82424B88).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82424AF8).u32(), block + 16 + 96);
  EXPECT_EQ(U16(kTransformStackDepth), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82424B88).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82424AF8).u32(), block + 16 + 192);
  EXPECT_EQ(Call(ctx, base(), sub_82424B60).u32(), block + 16 + 192);
  EXPECT_EQ(Call(ctx, base(), sub_82424B28).u32(), block + 16 + 96);
  EXPECT_EQ(Call(ctx, base(), sub_82424B28).u32(), block + 16);
  EXPECT_EQ(U16(kTransformStackDepth), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82424B88).u32(), 1u);
}

TEST_F(TransformStateTest, ComposeAppliesTheSecondFirst) {
  Matrix translate = kIdentity;
  translate[12] = 10;
  Matrix scale = kIdentity;
  scale[0] = scale[5] = 2;
  Matrix general = {0.5f, -1.25f, 7, 7, 3, 0.75f, 7, 7, 7, 7, 7, 7, -4, 6.5f, 7, 7};
  struct Case {
    Matrix a, b;
    float x, y, mx, my;
  };
  const Case cases[] = {
      {translate, scale, 1, 1, 12, 2},
      {scale, translate, 1, 1, 22, 2},
      {general, kIdentity, 2, 1, 2 * 0.5f + 3 - 4, 2 * -1.25f + 0.75f + 6.5f},
      {kIdentity, general, 2, 1, 2 * 0.5f + 3 - 4, 2 * -1.25f + 0.75f + 6.5f},
  };
  for (const Case& c : cases) {
    const uint32_t a = Place(c.a), b = Place(c.b);
    const uint32_t dest = JunkBlock(64);
    Call(ctx, base(), sub_82424BA0, dest, a, b);
    const auto p = Map(dest, c.x, c.y);
    EXPECT_EQ(p[0], c.mx);
    EXPECT_EQ(p[1], c.my);
    for (uint32_t k : {2u, 3u, 6u, 7u, 8u, 9u, 10u, 11u, 14u, 15u}) {
      EXPECT_EQ(U32(dest + 4 * k), 0xA5A5A5A5u) << "element " << k << " is left alone";
    }
    Call(ctx, base(), sub_82424BA0, a, a, b);  // in place over A
    for (uint32_t k : {0u, 1u, 4u, 5u, 12u, 13u}) EXPECT_EQ(U32(a + 4 * k), U32(dest + 4 * k));
  }
}

TEST_F(TransformStateTest, WidenWritesEveryElement) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  const uint32_t affine = JunkBlock(24);
  const float values[6] = {1.5f, -2, 0.25f, 3, 100, -7.5f};
  for (uint32_t i = 0; i < 6; ++i) PlaceF32(affine + 4 * i, values[i]);
  const uint32_t dest = JunkBlock(64);
  Call(ctx, base(), sub_82424C70, dest, affine);
  const Matrix expected = {1.5f, -2, 0, 0, 0.25f, 3, 0, 0, 0, 0, 1, 0, 100, -7.5f, 0, 1};
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(F32(dest + 4 * k), expected[k]) << k;
}

}  // namespace
