// Stick look-around.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;

class StickLookTest : public GuestTest {
 protected:
  StickLookTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x820443A4, 57.2957795f);
    PlaceF32(0x82044704, 0.25f);  // dead zone
    PlaceF32(0x82004638, 2.0f);   // time-out
    PlaceF32(0x8200ED80, 0.5f);
    PlaceF32(0x820063D8, 0.25f);
    PlaceU32(kMachine + 11892, 1);
    PlaceU8(0x82846FF9 + 1, 3);  // viewport 1 uses controller 3
    b = Alloc(96);
    PlaceU32(b + 4, kMachine);
    PlaceF32(b + 72, 40.0f);
    PlaceU32(b + 88, 0);
  }
  void Step(float x, float y, float clock) {
    stick_x = x;
    stick_y = y;
    PlaceF32(0x82AB6FA4, clock);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    sub_822FAD78(ctx, base());
  }
  uint32_t b = 0;
  float stick_x = 0, stick_y = 0;
  GuestDouble stick{0x8210BA18, [this](PPCContext& c, uint8_t* m) {
                      EXPECT_EQ(c.r4.u32, 0x82846ED0u + 360 * 3);
                      EXPECT_EQ(c.r5.u32, 3u);
                      rex::StoreF32(m, c.r3.u32, stick_x);
                      rex::StoreF32(m, c.r3.u32 + 4, stick_y);
                      SetResult(c, c.r3.u32);
                    }};
  GuestDouble difference{0x822EE290, [](PPCContext& c, uint8_t*) {
                           SetFloatResult(c, float(c.f2.f64) - float(c.f1.f64));
                         }};
};

TEST_F(StickLookTest, EngagesSteersAndReleasesAfterTheTimeOut) {
  struct Case {
    const char* name;
    float x, y, clock;
    uint32_t engaged;
    float angle, stamp;
    size_t reads;
  };
  const Case cases[] = {
      {"inside the dead zone: relaxes towards zero", 0, 0.2f, 1, 0, 30.0f, -1, 1},
      {"out of it: engages and steers towards the stick", -0.6f, 0, 5, 1, 60.0f, 5, 2},
      {"held: the stamp stays", -0.8f, 0, 5.5f, 1, 75.0f, 5, 2},
      {"back exactly on the dead zone before the time-out", 0.25f, 0, 6, 1, 82.5f, 5, 1},
      {"released past the time-out", 0, 0, 7.5f, 0, 61.875f, 5, 1},
  };
  PlaceF32(b + 76, -1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = stick.count();
    Step(c.x, c.y, c.clock);
    EXPECT_EQ(U32(b + 88), c.engaged);
    EXPECT_NEAR(F32(b + 72), c.angle, 1e-4f);
    EXPECT_EQ(F32(b + 76), c.stamp);
    EXPECT_EQ(stick.count() - before, c.reads);
  }
  EXPECT_EQ(F32(b + 80), -1.0f);
  EXPECT_EQ(F32(b + 84), 0.0f);
}

TEST_F(StickLookTest, AStampAfterARestartedClockIsPulledBack) {
  PlaceU32(b + 88, 1);
  PlaceF32(b + 76, 100.0f);
  PlaceF32(b + 80, 1.0f);
  PlaceF32(b + 84, 0.0f);
  Step(0, 0, 1.0f);
  EXPECT_EQ(F32(b + 76), 1.0f);
  EXPECT_EQ(U32(b + 88), 1u);
  // Still engaged: steers towards the stick to the right (-90).
  EXPECT_NEAR(F32(b + 72), -25.0f, 1e-4f);
}

}  // namespace
