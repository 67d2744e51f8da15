// The follow view's heading step and offset scaling.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

class FollowViewHeadingTest : public GuestTest {
 protected:
  FollowViewHeadingTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x820443A4, 57.2957795f);
    PlaceF32(0x820443A0, 0.0174532925f);
    PlaceF32(0x8200ED80, 0.25f);
    PlaceF32(0x82010BF4, 180.0f);
    PlaceF32(0x8204481C, 0.5f);
    PlaceF32(0x82044794, 2.0f);
    PlaceF32(0x82010DE0, 3.0f);
    b = Alloc(144);
    work = Alloc(64);
    record = Alloc(160);
    body = Alloc(7504);
    PlaceU32(b + 100, 1);
    PlaceU32(record + 144, body);
    PlaceVec3(body + 7472, 2, 0, 4);  // side-on ratio (2 - 0) / (4 - 0) = 0.5
    PlaceVec3(body + 7488, 0, 0, 0);
  }
  uint32_t b = 0, work = 0, record = 0, body = 0;
  GuestDouble difference{0x822EE290, [](PPCContext& c, uint8_t*) {
                           SetFloatResult(c, float(c.f2.f64) - float(c.f1.f64));
                         }};
  GuestDouble find{0x8232DA90, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                     EXPECT_EQ(c.r4.u32, 1u);
                     SetResult(c, record);
                   }};
};

TEST_F(FollowViewHeadingTest, SteersAndScalesTheOffset) {
  struct Case {
    const char* name;
    uint8_t fixed, input;
    float dir_x, dir_y;
    float heading, heading_after;
    float scale;  // of the offset
    float side;
  };
  const Case cases[] = {
      // Back towards zero by a quarter of the difference: 30 degrees, k1 = 0.875.
      {"relaxes towards zero", 0, 0, 0, 0, 40.0f, 30.0f, 0.875f, 0.0f},
      // Stick across to the left: heading 90 (already there); side-on k1 = 0.75.
      {"stick direction", 0, 1, -1, 0, 90.0f, 90.0f, 0.75f, 0.0f},
      {"stick the other way turns the sign", 0, 1, 1, 0, -90.0f, -90.0f, 0.75f, 0.0f},
      // A y at the top clamp takes the top value: acos(1) = 0.
      {"stick straight ahead", 0, 1, 0, 1.5f, 0.0f, 0.0f, 1.0f, 0.0f},
      // Fixed heading: 180 degrees whatever the stick says; head-on k2 = 3, side factor 3.
      {"fixed heading", 1, 1, -1, 0, 10.0f, 180.0f, 3.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(b + 109, c.fixed);
    PlaceU8(b + 111, c.input);
    PlaceF32(b + 120, c.dir_x);
    PlaceF32(b + 124, c.dir_y);
    PlaceF32(b + 128, c.heading);
    PlaceVec3(work + 48, 8, 16, 24);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = b + 128;
    ctx.r5.u64 = b + 132;
    ctx.r6.u64 = work;
    sub_822FC970(ctx, base());
    EXPECT_NEAR(F32(b + 128), c.heading_after, 1e-4f);
    EXPECT_NEAR(F32(b + 132), c.side, 1e-5f);
    EXPECT_NEAR(F32(work + 48), 8 * c.scale, 1e-4f);
    EXPECT_NEAR(F32(work + 52), 16 * c.scale, 1e-4f);
    EXPECT_NEAR(F32(work + 56), 24 * c.scale, 1e-4f);
  }
}

}  // namespace
