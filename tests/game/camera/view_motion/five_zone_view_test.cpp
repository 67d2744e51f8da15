// The five-zone view's choice of its prepared position.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kMachine = 0x82873940;

class FiveZoneViewTest : public GuestTest {
 protected:
  FiveZoneViewTest() {
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x820443A4, 57.29578f);
    PlaceVec3(0x8268E610, 1, 0, 0);
    PlaceF32(kMachine + 2736 + 16, 60.0f);  // limit 30 degrees
    b = Alloc(0x1A0);
    frame = Alloc(64);
    point = Alloc(16);
    slab = Alloc(0x1E0);
    PlaceVec3(frame, 1, 0, 0);
    PlaceVec3(frame + 16, 0, 1, 0);
    PlaceVec3(frame + 32, 0, 0, 1);
    PlaceU32(b + 4, kMachine);
    PlaceU32(b + 0x180, frame);
    PlaceU32(b + 0x188, point);
    PlaceU32(b + 0x18C, slab);
    PlaceF32(slab + 0x1D0, 1.0f);
    for (uint32_t z = 0; z < 5; ++z) PlaceU32(b + 0x130 + 16 * z + 12, 0xC0 + z);
  }
  uint32_t b = 0, frame = 0, point = 0, slab = 0;
};

TEST_F(FiveZoneViewTest, ZoneBySlabSideAndAngle) {
  const struct {
    const char* name;
    float x, width;
    float candidate[3];  // placed as both end candidates
    uint32_t zone;
  } cases[] = {
      {"inside the slab", 0.5f, 1, {0, 0, 0}, 2},
      {"on the slab border, looking along", 1, 1, {1, 0, 5}, 4},
      {"far side at 45 degrees", 2, 1, {7, 0, 5}, 1},
      {"near side, looking along", -2, 1, {-2, 0, 5}, 0},
      {"near side at 45 degrees", -2, 1, {3, 0, 5}, 3},
      {"on the plane with no slab takes the far side", 0, 0, {0, 0, 5}, 4},
      {"point on the candidate: the least cosine", 2, 1, {2, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceVec3(point, c.x, 0, 0);
    PlaceF32(slab + 0x1D0, c.width);
    PlaceVec3(b + 0x130, c.candidate[0], c.candidate[1], c.candidate[2]);
    PlaceVec3(b + 0x170, c.candidate[0], c.candidate[1], c.candidate[2]);
    PlaceVec3(b + 0x150, 9, 9, 9);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    sub_822DA370(ctx, base());
    EXPECT_EQ(U32(b + 0x198), c.zone);
    for (uint32_t o = 0; o < 16; o += 4)
      EXPECT_EQ(U32(b + 0x120 + o), U32(b + 0x130 + 16 * c.zone + o)) << o;
  }
}

TEST_F(FiveZoneViewTest, AngleEqualToTheLimitTakesTheNearEndZone) {
  // Looking straight along: the angle is exactly 0; a limit of 0 is not passed.
  const struct {
    float x, candidate_x;
    uint32_t zone;
  } cases[] = {{2, 2, 1}, {-2, -2, 3}};
  PlaceF32(kMachine + 2736 + 16, 0.0f);
  for (const auto& c : cases) {
    PlaceVec3(point, c.x, 0, 0);
    PlaceVec3(b + 0x130, c.candidate_x, 0, 5);
    PlaceVec3(b + 0x170, c.candidate_x, 0, 5);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    sub_822DA370(ctx, base());
    EXPECT_EQ(U32(b + 0x198), c.zone) << c.x;
  }
}

}  // namespace
