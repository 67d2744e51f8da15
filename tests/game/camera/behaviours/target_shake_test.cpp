// The target shake of a look-at view frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class TargetShakeTest : public GuestTest {
 protected:
  TargetShakeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceF32(0x82029598, 1.5707964f);  // a quarter turn per period
    PlaceF32(0x8200ED80, 1.0f);
    // Group 0 moves along the right axis, group 1 along the up axis, group 2 along neither.
    const float axes[6] = {1, 0, 0, 1, 0, 0};
    for (uint32_t i = 0; i < 6; ++i) PlaceF32(0x82695290 + 4 * i, axes[i]);
    b = Alloc(336);
    record = Alloc(192);
    f = Alloc(64);
    PlaceU32(b + 328, 4);
    PlaceF32(b + 304, 2.0f);  // strength
    for (uint32_t j = 0; j < 9; ++j) {
      PlaceF32(b + 20 + 12 * j, 0.0f);  // start
      PlaceF32(b + 24 + 12 * j, 1.0f);  // period
      PlaceF32(b + 28 + 12 * j, 0.0f);  // amplitude
    }
  }
  uint32_t b = 0, record = 0, f = 0;
};

// Channel j at clock 1 gives sine 1: the target moves by strength 2 times the across length.
TEST_F(TargetShakeTest, TargetMovesAcrossTheViewAndTheFrameTurnsToIt) {
  struct Case {
    const char* name;
    rex::Vec3f w, target;
    int channel;  // the one with amplitude 1, or -1
    float clock;
    rex::Vec3f forward;  // not normalised
  };
  const Case cases[] = {
      {"right channel", {1, 0, 0}, {0, 0, 10}, 0, 1, {2, 0, 10}},
      {"up channel", {0, 1, 0}, {0, 0, 10}, 4, 1, {0, 2, 10}},
      {"group without weight", {1, 0, 0}, {0, 0, 10}, 8, 1, {0, 0, 1}},
      {"clock at the start time", {1, 0, 0}, {0, 0, 10}, 0, 0, {0, 0, 1}},
      {"no amplitude", {1, 0, 0}, {0, 0, 10}, -1, 1, {0, 0, 1}},
      {"W along the view: turned to the target only", {0, 0, 5}, {10, 0, 0}, 0, 1, {1, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (uint32_t j = 0; j < 9; ++j) PlaceF32(b + 28 + 12 * j, int(j) == k.channel ? 1.0f : 0.0f);
    PlaceF32(0x82AB6FA4, k.clock);
    PlaceVec3(record + 176, k.w.x, k.w.y, k.w.z);
    PlaceVec3(f, 1, 0, 0);
    PlaceVec3(f + 16, 0, 1, 0);
    PlaceVec3(f + 32, 0, 0, 1);
    PlaceVec3(f + 48, 0, 0, 0);
    PlaceU32(f + 60, 0x1234);
    GuestDouble object(0x8223D0B0, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
      EXPECT_EQ(c.r4.u32, 4u);
      SetResult(c, record);
    });
    GuestDouble target(0x822E43A8, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, b);
      rex::StoreVec3(m, c.r4.u32, k.target);
    });
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = f;
    sub_822F9DB8(ctx, base());
    const rex::Vec3f d = k.forward;
    const float n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_NEAR(F32(f + 32), d.x / n, 1e-5f);
    EXPECT_NEAR(F32(f + 36), d.y / n, 1e-5f);
    EXPECT_NEAR(F32(f + 40), d.z / n, 1e-5f);
    const float right_dot_forward =
        F32(f) * F32(f + 32) + F32(f + 4) * F32(f + 36) + F32(f + 8) * F32(f + 40);
    EXPECT_NEAR(right_dot_forward, 0.0f, 1e-5f);
    EXPECT_EQ(U32(f + 60), 0x1234u) << "the position row stays";
  }
}

}  // namespace
