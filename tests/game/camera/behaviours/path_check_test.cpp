// The path test of the state 37 event view.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class PathCheckTest : public GuestTest {
 protected:
  PathCheckTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443D8, 0.01f);
    PlaceU32(0x82694EB4, 10);               // step
    PlaceF32(0x82694EC0, 0.5f);             // least bend cosine
    PlaceF32(0x82694EC4, 1.0f);             // least speed
    PlaceF32(0x82694EC8, 0.5f);             // least alignment cosine
    PlaceU32(0x82694ED0 + 44 * 2 + 36, 5);  // variant 2 starts at 5
    block = Alloc(1200);
    target = Alloc(192);
    PlaceU32(block + 1152, 7);
    PlaceU32(block + 1188, 2);
  }
  uint32_t block = 0, target = 0;
};

// Points lie along +z at their distance unless the case moves one; the target moves along +z.
TEST_F(PathCheckTest, PathMustStartAlongTheMotionAndStaySmooth) {
  struct Case {
    const char* name;
    rex::Vec3f velocity;
    int bent_point;      // this point steps sideways instead, or -1
    int repeated_point;  // this point repeats the one before, or -1
    float result;
    uint32_t points;
  };
  const Case cases[] = {
      {"smooth and aligned", {0, 0, 3}, -1, -1, 1, 64},
      {"standing target", {0, 0, 0.5f}, -1, -1, 0, 2},
      {"moving the other way", {0, 0, -3}, -1, -1, 0, 2},
      {"empty first segment", {0, 0, 3}, -1, 1, 0, 2},
      {"empty later segment", {0, 0, 3}, -1, 30, 0, 31},
      {"sharp bend", {0, 0, 3}, 20, -1, 0, 21},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlaceVec3(target + 176, k.velocity.x, k.velocity.y, k.velocity.z);
    uint32_t walks = 0;
    GuestDouble object(0x8223D0B0, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, 7u);
      SetResult(c, target);
    });
    GuestDouble walk(0x822EA028, [&](PPCContext& c, uint8_t* m) {
      const uint32_t j = c.r4.u32;
      EXPECT_EQ(c.r3.u32, block);
      EXPECT_EQ(c.r5.s32, static_cast<int32_t>(5 + 10 * j));
      ++walks;
      float z = static_cast<float>(c.r5.s32);
      float x = 0;
      if (static_cast<int>(j) == k.repeated_point) z -= 10;
      if (static_cast<int>(j) == k.bent_point) {
        z -= 10;
        x = 10;
      }
      rex::StoreVec3(m, block + 112 + 16 * j, {x, 0, z});
    });
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = block;
    sub_822FF898(ctx, base());
    EXPECT_EQ(ctx.f1.f64, k.result);
    EXPECT_EQ(walks, k.points);
  }
}

}  // namespace
