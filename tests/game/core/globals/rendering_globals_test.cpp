// Start values of the rendering and view globals, the cosine table's set-up call and the exit
// registrations of the render-side modules.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/globals/start_values_fixture.h"

namespace {

using namespace globals_test;

class RenderingGlobalsTest : public StartValueTest {};

TEST_F(RenderingGlobalsTest, StartValuesAndExitRegistrations) {
  const std::vector<Row> rows = {
      {sub_825C1818, 0x82A49858, Op::kDifference, 0x825EC7F4, 0x825EC7F8},
      {sub_825C1838, 0x82A47EF8, Op::kDifference, 0x825EC7FC, 0x825EC800},
      {sub_825C1858, 0x82921E94, Op::kProduct, 0x825EC7F8, 0x825EC7F8},
      {sub_825C1870, 0x82A49314, Op::kProduct, 0x825EC800, 0x825EC800},
      {sub_825C1940, 0x82A49B70, Op::kCopy, 0x825EF95C, 0},
      {sub_825C1940, 0x82A49B74, Op::kCopy, 0x825EF95C, 0},
      {sub_825C1940, 0x82A49B78, Op::kCopy, 0x825EF95C, 0},
      {sub_825C1940, 0x82A49B7C, Op::kCopy, 0x825EF95C, 0},
      {sub_825C1978, 0x82A49B94, Op::kCopy, 0x825EC904, 0},
      {sub_825C1978, 0x82A49B9C, Op::kCopy, 0x825EC904, 0},
      {sub_825C1A28, 0x829D6160, Op::kCopy, 0x825EC92C, 0},
      {sub_825C1A28, 0x829D6164, Op::kCopy, 0x825EC92C, 0},
      {sub_825C1A28, 0x829D6168, Op::kCopy, 0x825EC92C, 0},
      {sub_825C1A68, 0, Op::kExit, 0x825C67B0, 0},
      {sub_825C1AA8, 0, Op::kExit, 0x825C67E0, 0},
      {sub_825C1AD8, 0, Op::kExit, 0x825C67F8, 0},
      {sub_825C1B08, 0, Op::kExit, 0x825C6808, 0},
      {sub_825C1B18, 0, Op::kExit, 0x825C6810, 0},
      {sub_825C1B28, 0, Op::kExit, 0x825C6818, 0},
      {sub_825C1B38, 0, Op::kExit, 0x825C6820, 0},
      {sub_825C1B58, 0, Op::kExit, 0x825C68E8, 0},
      {sub_825C1B68, 0, Op::kExit, 0x825C6830, 0},
      {sub_825C1B78, 0, Op::kExit, 0x825C68F0, 0},
      {sub_825C1B88, 0, Op::kExit, 0x825C6838, 0},
      {sub_825C1BC8, 0, Op::kExit, 0x825C6858, 0},
      {sub_825C1BD8, 0, Op::kExit, 0x825C6870, 0},
      {sub_825C1C18, 0, Op::kExit, 0x825C68A0, 0},
      {sub_825C1C28, 0, Op::kExit, 0x825C68A8, 0},
  };
  // The floats at offsets 0 and 8 of the group at 0x82A49B90 and the words after the fills keep
  // the image's values; so do the objects whose exit destructors reset them.
  const uint32_t untouched[] = {0x82A49B90, 0x82A49B98, 0x82A49B80, 0x829D616C,
                                0x825F0F68, 0x825F11A8, 0x825F11B0};
  for (uint32_t a : untouched) PlaceU32(a, 0x13579BDF);
  RunAndCheck(rows);
  for (uint32_t a : untouched) EXPECT_EQ(U32(a), 0x13579BDFu) << std::hex << a;
}

// All four words hold one over the square, the square rounded before the division; a zero square
// gives an infinity, and zero over zero a NaN, without a trap.
TEST_F(RenderingGlobalsTest, ReciprocalSquareFillsFourWords) {
  struct Case {
    float one, side;
  };
  const Case cases[] = {{1.0625f, 1.1f}, {0.9f, 3.3e-3f}, {1.0625f, 0.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    PlaceF32(0x82000B34, c.one);
    PlaceF32(0x825EC7F0, c.side);
    PlaceU32(0x82A49B70, kUnset);
    const float square = static_cast<float>(static_cast<double>(c.side) * c.side);
    const float expected = static_cast<float>(static_cast<double>(c.one) / square);
    sub_825C1998(ctx, base());
    for (uint32_t k = 0; k < 4; ++k) {
      const float got = F32(0x82A49B60 + 4 * k);
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << k;
      } else {
        EXPECT_EQ(Bits(got), Bits(expected)) << "side " << c.side << ", word " << k;
      }
    }
    EXPECT_EQ(U32(0x82A49B70), kUnset);
  }
}

TEST_F(RenderingGlobalsTest, CosineTableSetUpGetsTheOwnerObject) {
  GuestDouble cosines(0x821536D8);
  sub_825C1AF8(ctx, base());
  ASSERT_EQ(cosines.count(), 1u);
  EXPECT_EQ(cosines.calls()[0].u32(3), 0x8292269Cu);
  EXPECT_TRUE(registered_.empty());
}

}  // namespace
