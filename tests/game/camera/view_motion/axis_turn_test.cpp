// The turn of a behaviour's vector about the fixed axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

class AxisTurnOfVectorTest : public GuestTest {
 protected:
  AxisTurnOfVectorTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 0.5f);  // the angle value is twice the radians
    b = Alloc(128);
  }
  uint32_t b = 0;
};

TEST_F(AxisTurnOfVectorTest, TurnsAboutTheAxisOfAnyLength) {
  const float quarter = 3.14159265f;  // a quarter turn once halved
  const struct {
    const char* name;
    float axis[3], angle, v[3], expected[3];
  } cases[] = {
      {"zero angle", {0, 5, 0}, 0, {1, 2, 3}, {1, 2, 3}},
      {"quarter about a long y axis", {0, 5, 0}, quarter, {1, 2, 3}, {3, 2, -1}},
      {"quarter about z", {0, 0, 0.25f}, quarter, {1, 0, 0}, {0, 1, 0}},
      {"along the axis", {3, 4, 0}, 1.3f, {0.6f, 0.8f, 0}, {0.6f, 0.8f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceVec3(0x8268E620, c.axis[0], c.axis[1], c.axis[2]);
    PlaceVec3(b + 112, c.v[0], c.v[1], c.v[2]);
    PlaceU32(b + 124, 0x77);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.f1.f64 = c.angle;
    sub_822DBD28(ctx, base());
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(F32(b + 112 + 4 * i), c.expected[i], 2e-6f) << i;
    EXPECT_EQ(F32(0x8268E624), c.axis[1]);  // the axis itself is not normalised in place
  }
}

}  // namespace
