// The placed look-at camera.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kB = kRecord + 10624;
constexpr uint32_t kPlacement = 0x82694ED0 + 44 * 2;

class PlacedCameraTest : public GuestTest {
 protected:
  PlacedCameraTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x820443D8, 0.01f);
    PlaceF32(0x820443A0, 3.14159265f / 180.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x82694EB8, 0.5f);
    PlaceF32(0x82694EBC, 0.25f);
    PlaceF32(0x8200ED80, 0.5f);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(kB + 4, kRecord);
    PlaceU32(kB + 1152, 5);
    PlaceU32(kB + 1188, 2);
    PlaceU8(kB + 1192, 0);
    PlaceU8(kB + 9, 0);
    PlaceF32(kB + 1156, 1.0f);
    PlaceF32(kB + 1160, 0.25f);
    PlaceVec3(kB + 1136, 0, 0, 1);  // placement axis
    PlaceF32(kB + 1168, 1.0f);
    PlaceF32(kB + 1176, 3.0f);
    PlaceF32(kB + 1184, 0.0f);
    PlaceF32(kPlacement, 60.0f);  // field of view
    PlaceF32(kPlacement + 24, 1.5f);
    PlaceF32(kPlacement + 28, 1.0f);
    PlaceF32(kPlacement + 32, 20.0f);
    PlaceU8(kPlacement + 40, 0);
    PlaceU8(kPlacement + 41, 0);
    car = Alloc(1024);
    const uint32_t body = Alloc(64);
    PlaceU32(car + 516, body);
    PlaceVec3(body + 48, 0, 0, 10);  // the car, straight ahead of the camera point
    view = Alloc(96);
    line_test = Alloc(256);
    PlaceU32(view + 64, line_test);
    PlaceF32(line_test + 132, 2.0f);
    PlaceF32(view + 40, 7.0f);
  }
  void Update(double dt = 0.5) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kB;
    ctx.r4.u64 = view;
    ctx.f1.f64 = dt;
    sub_8231AB40(ctx, base());
  }
  bool GaveUp() const { return U8(kB + 9) == 1 && U8(kB + 1192) == 1; }

  uint32_t car = 0, view = 0, line_test = 0;
  uint8_t setup_ok = 1, follow_ok = 1, advance_ok = 1, usable = 1, obstructed = 0;
  float progress = 1.0f;
  GuestDouble cars{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, car); }};
  GuestDouble setup{0x823115C8, [this](PPCContext& c, uint8_t*) { SetResult(c, setup_ok); }};
  GuestDouble follow{0x822FFC80, [this](PPCContext& c, uint8_t* b) {
                       rex::StoreF32(b, c.r7.u32, progress);
                       SetResult(c, follow_ok);
                     }};
  GuestDouble advance{0x82311500, [this](PPCContext& c, uint8_t*) { SetResult(c, advance_ok); }};
  GuestDouble point{0x822FF820, [](PPCContext& c, uint8_t* b) {
                      rex::StoreF32(b, c.r4.u32, 0);
                      rex::StoreF32(b, c.r4.u32 + 4, 2);
                      rex::StoreF32(b, c.r4.u32 + 8, 0);
                      rex::StoreU32(b, c.r4.u32 + 12, 0xABABABAB);
                    }};
  GuestDouble usable_test{0x822EE438, [this](PPCContext& c, uint8_t*) { SetResult(c, usable); }};
  GuestDouble sight{0x82303368, [this](PPCContext& c, uint8_t*) { SetResult(c, obstructed); }};
};

TEST_F(PlacedCameraTest, FollowsTheCarFromItsPathPoint) {
  PlaceU8(kB + 1192, 1);
  Update();
  EXPECT_EQ(U8(kB + 1192), 0) << "set up, then disarmed";
  EXPECT_EQ(setup.calls()[0].u32(4), kPlacement);
  EXPECT_EQ(cars.calls()[0].u32(4), 5u);
  EXPECT_EQ(F32(view + 16), 60.0f);
  EXPECT_EQ(F32(view + 48), 0.0f);
  EXPECT_EQ(U32(view + 60), 0xABABABABu);
  // Looking down -y tilt: the car is 10 ahead and 2 below; w of a turn about x.
  const float len = std::sqrt(104.0f);
  EXPECT_NEAR(F32(view + 44), std::sqrt((1 + 10 / len) / 2), 1e-6);
  // Lift: 1 + (3 - 1) * 0.5; the view rises by lift - 1.
  EXPECT_EQ(F32(kB + 1168), 2.0f);
  EXPECT_EQ(F32(view + 52), 3.0f);
  // Demand 2 / cos(30 degrees) raises the placement's level, which the target follows.
  const float demand = F32(kB + 1180);
  EXPECT_NEAR(demand, 2.0f / std::cos(3.14159265f / 6), 1e-5);
  EXPECT_EQ(F32(kPlacement + 24), demand);
  EXPECT_EQ(F32(kB + 1176), 3.0f + (demand - 3.0f) * 0.5f);
  // The placement frame: side from up x axis, the axis and the point.
  EXPECT_EQ(F32(kB + 32), 1.0f);
  EXPECT_EQ(F32(kB + 32 + 40), 1.0f);
  EXPECT_EQ(F32(kB + 32 + 52), 2.0f);
}

TEST_F(PlacedCameraTest, GivesUpOrKeepsTheView) {
  struct Case {
    const char* what;
    uint8_t setup_ok, follow_ok, advance_ok, usable;
    float distance, scale;
    float progress;
    bool gives_up, view_written;
  } cases[] = {
      {"set-up failed", 0, 1, 1, 1, 1, 0.25f, 1, false, false},
      {"car lost", 1, 0, 1, 1, 1, 0.25f, 1, true, false},
      {"no segment scale", 1, 1, 1, 1, 1, 0.0f, 1, true, false},
      {"path ended", 1, 1, 0, 1, 4, 0.25f, 1, true, false},
      {"advanced but still at the end", 1, 1, 1, 1, 8, 0.25f, 1, false, false},
      {"point unusable", 1, 1, 1, 0, 1, 0.25f, 1, true, false},
      {"car out of range", 1, 1, 1, 1, 1, 0.25f, 21.5f, true, true},
      {"within range", 1, 1, 1, 1, 1, 0.25f, 21.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setup_ok = c.setup_ok;
    follow_ok = c.follow_ok;
    advance_ok = c.advance_ok;
    usable = c.usable;
    progress = c.progress;
    PlaceU8(kB + 1192, 1);
    PlaceU8(kB + 9, 0);
    PlaceF32(kB + 1156, c.distance);
    PlaceF32(kB + 1160, c.scale);
    PlaceF32(view + 40, 7.0f);
    PlaceF32(view + 16, 9.0f);
    Update();
    EXPECT_EQ(GaveUp(), c.gives_up);
    EXPECT_EQ(F32(view + 40) != 7.0f, c.view_written);
  }
}

TEST_F(PlacedCameraTest, ObstructionTimerRunsOnlyWhileObstructed) {
  obstructed = 1;
  Update(0.5);
  EXPECT_EQ(F32(kB + 1184), 0.5f);
  Update(0.5);
  EXPECT_EQ(F32(kB + 1184), 1.0f);
  EXPECT_FALSE(GaveUp()) << "exactly one";
  obstructed = 0;
  Update(0.5);
  EXPECT_EQ(F32(kB + 1184), 0.0f);
  obstructed = 1;
  Update(0.75);
  Update(0.5);
  EXPECT_TRUE(GaveUp());
}

TEST_F(PlacedCameraTest, AimBlendZeroLooksAlongTheAxisAndACoincidentCarKeepsTheView) {
  PlaceF32(kPlacement + 28, 0.0f);
  const uint32_t body = U32(car + 516);
  PlaceVec3(body + 48, 10, 2, 0);  // off to the side: the axis decides
  Update();
  EXPECT_EQ(F32(view + 44), 1.0f) << "looking along +z";
  PlaceU8(kPlacement + 40, 1);
  Update();
  EXPECT_EQ(F32(view + 44), 0.0f) << "looking along -z: a half turn";
  PlaceVec3(body + 48, 0, 2, 0.05f);  // on the camera point
  PlaceF32(view + 40, 7.0f);
  Update();
  EXPECT_EQ(F32(view + 40), 7.0f);
}

}  // namespace
