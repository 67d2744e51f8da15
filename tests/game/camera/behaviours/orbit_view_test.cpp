// The orbit view's set-up and pose.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr uint32_t kView = kMachine + 2736;
constexpr float kRoot2 = 0.70710678f;

class OrbitViewTest : public GuestTest {
 protected:
  OrbitViewTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 0.0174532925f);
    PlaceVec3(0x82695670, 0, 3, 0);  // axis, normalised on use
    PlaceF32(0x82AB1FE8, 0.0f);
    PlaceF32(0x82AB1FEC, 0.0f);
    PlaceF32(0x82694E84, 1.2f);
    PlaceU32(kMachine + 11892, 1);
    b = Alloc(80);
    tuning = Alloc(16);
    vehicle = Alloc(528);
    transform = Alloc(64);
    PlaceU32(b + 4, kMachine);
    PlaceU32(b + 64, tuning);
    PlaceU32(b + 72, 2);
    PlaceVec3(tuning, 0, 0, -4);  // behind the vehicle
    PlaceU32(vehicle + 516, transform);
    PlaceVec3(transform + 48, 10, 0, 20);
    PlaceU32(kView + 64, 0x82923170);
  }
  void Pose(float angle) {
    PlaceF32(b + 68, angle);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kView;
    sub_822FB348(ctx, base());
  }
  uint32_t b = 0, tuning = 0, vehicle = 0, transform = 0;
  GuestDouble find{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, 2u);
                     SetResult(c, vehicle);
                   }};
  GuestDouble hand_over{0x822EC908, [](PPCContext& c, uint8_t*) { SetResult(c, 7); }};
};

TEST_F(OrbitViewTest, ViewpointOrbitsTheVehicleAndLooksAtIt) {
  struct Case {
    const char* name;
    float angle;
    float eye[3];
    float q[4];
  };
  const Case cases[] = {
      {"no angle: behind", 0, {10, 0, 16}, {0, 0, 0, 1}},
      {"a quarter turn: to the side", 90, {6, 0, 20}, {0, kRoot2, 0, kRoot2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pose(c.angle);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(F32(kView + 48 + 4 * j), c.eye[j], 1e-5f) << j;
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(F32(kView + 32 + 4 * j), c.q[j], 1e-5f) << j;
    EXPECT_EQ(F32(kView + 16), 1.2f);
    EXPECT_EQ(ctx.r3.u64, 7u);
    const auto& call = hand_over.calls().back();
    EXPECT_EQ(call.u32(3), 0x82923170u);
    EXPECT_EQ(call.u32(4), kView);
    EXPECT_EQ(call.u32(6), 1u);
    EXPECT_EQ(F32(call.u32(5)), 10.0f);
    EXPECT_EQ(F32(call.u32(5) + 8), 20.0f);
  }
}

TEST_F(OrbitViewTest, LookPointOffsetAndHeight) {
  PlaceF32(0x82AB1FE8, 2.0f);
  PlaceF32(0x82AB1FEC, 1.5f);
  PlaceVec3(b + 32, 1, 0.25f, -1);
  Pose(0);
  const uint32_t look = hand_over.calls().back().u32(5);
  EXPECT_EQ(F32(look), 8.0f);
  EXPECT_EQ(F32(look + 4), 1.0f);
  EXPECT_EQ(F32(look + 8), 22.0f);
}

TEST_F(OrbitViewTest, SetUpBindsTheFollowedPlayer) {
  GuestDouble common{0x822E6A78};
  PlaceU32(kMachine + 11896, 3);
  const uint32_t record = Alloc(15424), sets = Alloc(16);
  rex::StoreU64(base(), record + 15408, 0x1234ull);
  GuestDouble find_record{0x8232DA90, [record](PPCContext& c, uint8_t*) {
                            EXPECT_EQ(c.r4.u32, 3u);
                            SetResult(c, record);
                          }};
  GuestDouble tuning_set{0x822EF408, [sets](PPCContext& c, uint8_t*) { SetResult(c, sets); }};
  for (uint32_t o = 48; o < 64; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine;
  sub_822FB2D8(ctx, base());
  for (uint32_t o = 48; o < 64; o += 4) EXPECT_EQ(F32(b + o), 0.0f) << o;
  EXPECT_EQ(U32(b + 72), 3u);
  EXPECT_EQ(rex::LoadU64(base(), b + 24), 0x1234ull);
  EXPECT_EQ(U32(b + 64), sets + 96);
}

}  // namespace
