// The follow view's rest pose on enter.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940;
constexpr uint32_t kView = kMachine + 2736;
constexpr float kRoot2 = 0.70710678f;

class FollowViewEnterTest : public GuestTest {
 protected:
  FollowViewEnterTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200ED30, -1.0);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x820443A4, 57.2957795f);
    PlaceF32(0x820443A0, 0.0174532925f);
    PlaceF32(0x820443D8, 0.01f);
    PlaceF32(0x82044774, 0.75f);
    PlaceF32(0x82044778, 1.1f);
    PlaceVec3(0x82695070, 1, 0, 0);
    PlaceVec3(0x82695080, 0, 1, 0);
    PlaceVec3(0x82695090, 0, 0, 1);
    PlaceVec3(0x82695660, 2, 0, 0);  // pitch axis, normalised on use
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceVec3(0x82695680, 0, 0, 1);
    rex::StoreU64(base(), 0x82CDFFD8, 0x0102030405060708ull);
    b = Alloc(144);
    for (uint32_t o = 8; o < 144; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
    tuning = Alloc(64);
    vehicle = Alloc(528);
    transform = Alloc(64);
    PlaceU32(b + 100, 3);
    PlaceU32(b + 20, tuning);
    PlaceVec3(tuning, 0, 2, -5);      // view offset
    PlaceVec3(tuning + 16, 0, 1, 0);  // pivot offset
    PlaceF32(tuning + 48, 0.0f);      // roll
    PlaceU32(vehicle + 516, transform);
  }
  void Vehicle(const float rows[4][3]) {
    for (uint32_t i = 0; i < 4; ++i)
      PlaceVec3(transform + 16 * i, rows[i][0], rows[i][1], rows[i][2]);
  }
  void Enter() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kView;
    sub_822FBA00(ctx, base());
  }
  void ExpectView(const float q[4], const float eye[3]) {
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(F32(kView + 32 + 4 * j), q[j], 1e-5f) << j;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(F32(kView + 48 + 4 * j), eye[j], 1e-5f) << j;
  }
  uint32_t b = 0, tuning = 0, vehicle = 0, transform = 0;
  GuestDouble find{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, 3u);
                     SetResult(c, vehicle);
                   }};
};

TEST_F(FollowViewEnterTest, RestPoseBehindAVehicleAlongZ) {
  const float rows[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {10, 0, 20}};
  Vehicle(rows);
  Enter();
  EXPECT_EQ(ctx.r3.u64, 1u);
  const float q[4] = {0, 0, 0, 1}, eye[3] = {10, 3, 15};
  ExpectView(q, eye);
  EXPECT_EQ(F32(kView + 16), 1.1f);
  EXPECT_NEAR(F32(b + 136), std::sqrt(34.0f), 1e-5f);
  EXPECT_EQ(F32(b + 80), 0.0f);
  EXPECT_EQ(F32(b + 84), 0.0f);
  EXPECT_EQ(rex::LoadU64(base(), b + 32), 0x0102030405060708ull);
  EXPECT_EQ(F32(b + 92), 0.75f);
  for (uint32_t o : {64u, 68u, 72u, 96u, 128u, 132u}) EXPECT_EQ(F32(b + o), 0.0f) << o;
  EXPECT_EQ(U8(b + 108), 1u);
  EXPECT_EQ(U8(b + 110), 1u);
  EXPECT_EQ(U8(b + 111), 0u);
}

TEST_F(FollowViewEnterTest, TurnsToTheVehiclesHeadingWithItsSign) {
  struct Case {
    const char* name;
    float rows[4][3];
    float heading;
    float q[4];
    float eye[3];
  };
  const Case cases[] = {
      {"facing +x: a quarter turn",
       {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 0, 20}},
       90.0f,
       {0, kRoot2, 0, kRoot2},
       {5, 3, 20}},
      {"facing -x: the other way",
       {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {10, 0, 20}},
       -90.0f,
       {0, -kRoot2, 0, kRoot2},
       {15, 3, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vehicle(c.rows);
    Enter();
    EXPECT_NEAR(F32(b + 80), c.heading, 1e-4f);
    ExpectView(c.q, c.eye);
  }
}

TEST_F(FollowViewEnterTest, AVerticalVehicleFallsBackToTheDefaultDirection) {
  // Pointing straight up: pitched by 90 degrees, and both horizontal directions too short.
  const float rows[4][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, 0}};
  Vehicle(rows);
  Enter();
  EXPECT_NEAR(F32(b + 84), 90.0f, 1e-4f);
  EXPECT_EQ(F32(b + 80), 0.0f);
  for (uint32_t j = 0; j < 4; ++j) EXPECT_FALSE(std::isnan(F32(kView + 32 + 4 * j))) << j;
}

}  // namespace
