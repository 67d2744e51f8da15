// The heading view's pose step: the stick steering with its latch, and the eye and look point
// placed round the followed object at the heading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine1 = 0x82873940 + 11920;
constexpr uint32_t kDefaults = 0x82694B78;

class HeadingPoseTest : public GuestTest {
 protected:
  HeadingPoseTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 1.0f);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(kDefaults + 28, 0.5f);   // steering rate
    PlaceF32(kDefaults + 32, 2.0f);   // bias factor
    PlaceF32(kDefaults + 36, 0.25f);  // latch release
    PlaceU32(kMachine1 + 11892, 1);
    PlaceU8(0x82846FFA, 2);  // viewport 1 uses controller 2
    b = Alloc(160);
    object = Alloc(520);
    const uint32_t transform = Alloc(64), tuning = Alloc(16), shown = Alloc(16);
    params = Alloc(40);
    view = Alloc(80);
    PlaceU32(b + 4, kMachine1);
    PlaceU8(b + 8, 0);
    PlaceVec3(b + 64, 0, 0, 1);
    PlaceF32(b + 88, 0.125f);  // stick bias
    PlaceU32(b + 104, tuning);
    PlaceU32(b + 108, shown);
    PlaceF32(b + 112, 0.0f);
    PlaceF32(b + 124, 0.5f);
    PlaceU32(b + 132, 3);
    PlaceU32(object + 516, transform);
    PlaceVec3(transform + 48, 10, 0, 20);
    PlaceVec3(tuning, 1, 2, 3);
    PlaceF32(shown + 12, 0.875f);
    PlaceF32(params + 0, 4.0f);   // target pull
    PlaceF32(params + 4, 1.0f);   // target lift
    PlaceF32(params + 8, 0.5f);   // eye lift
    PlaceF32(params + 16, 1.0f);  // distance scale
    PlaceU32(view + 64, 0x40002000);
  }
  void Step() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = params;
    ctx.r5.u64 = view;
    sub_822F4498(ctx, base());
  }
  uint32_t b = 0, object = 0, params = 0, view = 0;
  GuestDouble followed{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                         EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                         EXPECT_EQ(c.r4.u32, 3u);
                         SetResult(c, object);
                       }};
  GuestDouble hand_over{0x822EC908};
};

TEST_F(HeadingPoseTest, EyeCirclesTheObjectAtTheHeadingAndLooksNearIt) {
  // v = (2 * 1, 2, 2 * 3); at a quarter turn about +y it becomes (6, 2, -2).
  struct Case {
    float heading;
    rex::Vec3f eye;
  };
  for (const Case& k : {Case{0.0f, {12, 2.5f, 26}}, Case{1.5707964f, {16, 2.5f, 18}}}) {
    SCOPED_TRACE(k.heading);
    PlaceF32(b + 112, k.heading);
    std::vector<float> base_target;
    GuestDouble shown(0x822EC908, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, 0x40002000u);
      EXPECT_EQ(c.r4.u32, view);
      EXPECT_EQ(c.r6.u32, 1u);
      for (uint32_t i = 0; i < 3; ++i) base_target.push_back(rex::LoadF32(m, c.r5.u32 + 4 * i));
    });
    Step();
    EXPECT_NEAR(F32(view + 48), k.eye.x, 1e-5f);
    EXPECT_NEAR(F32(view + 52), k.eye.y, 1e-5f);
    EXPECT_NEAR(F32(view + 56), k.eye.z, 1e-5f);
    EXPECT_EQ(F32(view + 16), 0.875f);
    EXPECT_EQ(base_target, (std::vector<float>{10, 1, 16})) << "T - 4 heading + lift 1";
    const float q[4] = {F32(view + 32), F32(view + 36), F32(view + 40), F32(view + 44)};
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-4f);
  }
}

TEST_F(HeadingPoseTest, StickSteersOnlyOnceTheLatchIsReleased) {
  struct Case {
    const char* name;
    uint8_t steering, held, suppressed, pending;
    float lx, ly, sx;
    float heading;
    float latched_x;
    uint8_t pending_after;
    size_t reads;
  };
  const Case cases[] = {
      {"first frame only latches", 1, 0, 0, 1, 0, 0, 0.5f, 0, 0.5f, 1, 1},
      {"moved exactly the threshold: still latched", 1, 0, 0, 1, 0.5f, 0, 0, 0, 0.5f, 1, 1},
      {"moved beyond: released, no turn yet", 1, 0, 0, 1, 0.5f, 0, -0.25f, 0, 0.5f, 0, 1},
      {"released: turned by the biased stick", 1, 0, 0, 0, 0, 0, 0.5f, 0.125f, 0, 0, 1},
      {"steering off", 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0},
      {"base flag set", 1, 1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0},
      {"suppressed", 1, 0, 1, 0, 0, 0, 0.5f, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlaceU8(b + 144, k.steering);
    PlaceU8(b + 8, k.held);
    PlaceU8(0x82D12F7B, k.suppressed);
    PlaceU8(b + 145, k.pending);
    PlaceF32(b + 80, k.lx);
    PlaceF32(b + 84, k.ly);
    PlaceF32(b + 112, 0.0f);
    GuestDouble stick(0x8210BA88, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r4.u32, 0x82846A58u + 2 * 360);
      rex::StoreF32(m, c.r3.u32, k.sx);
      rex::StoreF32(m, c.r3.u32 + 4, 0.0f);
      SetResult(c, c.r3.u32);
    });
    Step();
    EXPECT_EQ(stick.count(), k.reads);
    EXPECT_EQ(F32(b + 112), k.heading);
    EXPECT_EQ(F32(b + 80), k.latched_x);
    EXPECT_EQ(U8(b + 145), k.pending_after);
  }
}

}  // namespace
