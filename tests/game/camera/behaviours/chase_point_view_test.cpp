// The object-chasing fixed-point view: the chase point's speed and step, the drifting viewpoint
// and the one-off zoom.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kMachine1 = 0x82873940 + 11920;

class ChasePointTest : public GuestTest {
 protected:
  ChasePointTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443D8, 0.01f);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceF32(0x82694E38, 1.0f);  // zoom start
    PlaceF32(0x82694E3C, 0.5f);  // zoom end
    PlaceF32(0x82694E40, 2.0f);  // fixed scale
    PlaceF32(0x82694E44, 0.5f);  // drift scale
    PlaceF32(0x82694E48, 2.0f);  // zoom time
    PlaceF32(0x82694E4C, 1.0f);  // relaxation
    PlaceF32(0x82694E50, 4.0f);  // cruising speed
    PlaceF32(0x82694E54, 2.0f);  // chase radius
    PlaceVec3(0x82695270, 0, 0, -1);
    PlaceVec3(0x82695280, 1, 0, 0);
    PlaceU32(kMachine1 + 11892, 1);
    PlaceU32(kMachine1 + 11896, 5);
    b = Alloc(80);
    object = Alloc(520);
    matrix = Alloc(64);
    view = Alloc(80);
    PlaceU32(b + 4, kMachine1);
    PlaceU32(b + 72, 5);
    PlaceVec3(b + 32, 1, 1, 1);
    PlaceU32(object + 516, matrix);
    PlaceU32(view + 64, 0x40002000);
  }
  void Pose(float dt) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = view;
    ctx.f1.f64 = dt;
    sub_822F6E88(ctx, base());
  }
  uint32_t b = 0, object = 0, matrix = 0, view = 0;
  GuestDouble followed{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                         EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                         EXPECT_EQ(c.r4.u32, 5u);
                         SetResult(c, object);
                       }};
  GuestDouble frame_step{0x8210B3C8, [](PPCContext& c, uint8_t*) {
                           EXPECT_EQ(c.r3.u32, 0x8284663Cu);
                           SetFloatResult(c, 0.5);
                         }};
  GuestDouble hand_over{0x822EC908};
};

TEST_F(ChasePointTest, InitialiserClearsThePointsAndTakesTheMachinesObject) {
  for (uint32_t i = 32; i < 80; ++i) PlaceU8(b + i, 0xA5);
  GuestDouble common(0x822E6A78);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine1;
  sub_822F6E20(ctx, base());
  for (uint32_t at : {32u, 36u, 40u, 48u, 52u, 56u, 64u, 68u}) EXPECT_EQ(F32(b + at), 0.0f) << at;
  EXPECT_EQ(U32(b + 72), 5u);
  EXPECT_EQ(U8(b + 76), 0);
}

// Relaxation 1 and frame step 0.5: the speed moves half way to the cruising speed 4 outside the
// radius 2, or half way to zero inside it; the point steps by the new speed along the direction.
TEST_F(ChasePointTest, ChasePointRelaxesItsSpeedByTheRadius) {
  struct Case {
    const char* name;
    float object_x, speed;
    float new_speed, new_x;
  };
  const Case cases[] = {
      {"outside the radius", 10, 0, 2, 2},
      {"inside the radius", 1, 2, 1, 1},
      {"closer than the shortest direction: unnormalised", 0.05f, 2, 1, 0.05f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlaceVec3(matrix + 48, k.object_x, 0, 0);
    PlaceVec3(b + 48, 0, 0, 0);
    PlaceF32(b + 64, 0.0f);
    PlaceF32(b + 68, k.speed);
    std::vector<float> shown_at;
    GuestDouble shown(0x822EC908, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, 0x40002000u);
      EXPECT_EQ(c.r6.u32, 1u);
      shown_at = {rex::LoadF32(m, c.r5.u32), rex::LoadF32(m, c.r5.u32 + 8)};
    });
    GuestDouble seen(0x822EDAE0, [](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, 5u);
      EXPECT_EQ(c.r5.u32, 1u);
      SetResult(c, 0x101);
    });
    Pose(0.25f);
    EXPECT_EQ(F32(b + 68), k.new_speed);
    EXPECT_NEAR(F32(b + 48), k.new_x, 1e-6f);
    EXPECT_EQ(F32(b + 56), 0.0f);
    EXPECT_EQ(shown_at.size(), 2u);
    if (!shown_at.empty()) {
      EXPECT_NEAR(shown_at[0], k.new_x, 1e-6f);
    }
    EXPECT_EQ(F32(0x82AB2024), 4.0f);
    EXPECT_EQ(U8(b + 76), 1);
  }
}

// Eye = base (1, 1, 1) + 2 (0, 0, -1) + 0.5 (1, 0, 0) t with t before this frame's step; the zoom
// runs from 1 to 0.5 over 2 and then holds.
TEST_F(ChasePointTest, ViewpointDriftsWithTheElapsedTimeAndTheZoomHoldsAtItsEnd) {
  struct Case {
    float elapsed;
    float eye_x, field_of_view;
  };
  for (const Case& k : {Case{0, 1, 1}, Case{1, 1.5f, 0.75f}, Case{4, 3, 0.5f}}) {
    SCOPED_TRACE(k.elapsed);
    PlaceVec3(matrix + 48, 0, 0, 10);
    PlaceVec3(b + 48, 0, 0, 5);
    PlaceF32(b + 64, k.elapsed);
    GuestDouble seen(0x822EDAE0);
    Pose(0.25f);
    EXPECT_EQ((std::vector<float>{F32(view + 48), F32(view + 52), F32(view + 56)}),
              (std::vector<float>{k.eye_x, 1, -1}));
    EXPECT_EQ(F32(view + 16), k.field_of_view);
    EXPECT_EQ(F32(b + 64), k.elapsed + 0.25f);
  }
}

}  // namespace
