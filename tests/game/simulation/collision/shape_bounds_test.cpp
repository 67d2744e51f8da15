// Bounding box and sphere of a body's convex shape.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

class ShapeBoundsTest : public GuestTest {
 protected:
  ShapeBoundsTest() { PlaceF32(0x820063D4, 0.5f); }
};

TEST_F(ShapeBoundsTest, VertexCountSixteenSelectsAllVerticesAnyOtherEight) {
  struct Case {
    uint8_t count;
    bool sixteen;
  };
  const Case cases[] = {{16, true}, {8, false}, {0, false}, {15, false}, {17, false}, {255, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.count));
    const uint32_t record = Alloc(288), shape = Alloc(32), table = Alloc(256);
    PlaceU32(record, shape);
    PlaceU32(shape + 8, table);
    PlaceU8(shape + 24, c.count);
    // The first eight span x -1..3, y -2..2, z 0..4 from different vertices; the second eight
    // reach x 11.
    for (uint32_t v = 0; v < 16; ++v) PlaceVec3(table + 16 * v, 1, 0, 2);
    PlaceVec3(table + 16 * 1, 3, -2, 2);
    PlaceVec3(table + 16 * 5, -1, 2, 0);
    PlaceVec3(table + 16 * 7, 1, 0, 4);
    PlaceVec3(table + 16 * 12, 11, 0, 2);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = record;
    sub_82235D50(ctx, base());
    const float max_x = c.sixteen ? 11 : 3;
    EXPECT_EQ(F32(record + 256), max_x);
    EXPECT_EQ(F32(record + 260), 2.0f);
    EXPECT_EQ(F32(record + 264), 4.0f);
    EXPECT_EQ(F32(record + 272), -1.0f);
    EXPECT_EQ(F32(record + 276), -2.0f);
    EXPECT_EQ(F32(record + 280), 0.0f);
    const float cx = -1 + (max_x + 1) * 0.5f;
    EXPECT_EQ(F32(record + 240), cx);
    EXPECT_EQ(F32(record + 244), 0.0f);
    EXPECT_EQ(F32(record + 248), 2.0f);
    const float half_x = max_x - cx;
    EXPECT_FLOAT_EQ(F32(record + 252), std::sqrt(half_x * half_x + 4 + 4));
  }
}

TEST_F(ShapeBoundsTest, EqualVerticesCollapseToAPoint) {
  PlaceF32(0x820063D4, 0.25f);
  const uint32_t record = Alloc(288), shape = Alloc(32), table = Alloc(256);
  PlaceU32(record, shape);
  PlaceU32(shape + 8, table);
  PlaceU8(shape + 24, 8);
  for (uint32_t v = 0; v < 8; ++v) PlaceVec3(table + 16 * v, 7, -3, 0.5f);
  ctx.r3.u64 = record;
  sub_82235D50(ctx, base());
  EXPECT_EQ(F32(record + 240), 7.0f);
  EXPECT_EQ(F32(record + 244), -3.0f);
  EXPECT_EQ(F32(record + 248), 0.5f);
  EXPECT_EQ(F32(record + 252), 0.0f);
}

}  // namespace
