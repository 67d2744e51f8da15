// The behaviour start with mode and clock, and the timed view shake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kMachine = 0x82873940;
constexpr uint32_t kView = kMachine + 2736;
constexpr uint32_t kShake = kMachine + 9020;
constexpr uint32_t kMask = kMachine + 11856;
constexpr uint32_t kEnter = 0x82400000;
constexpr uint32_t kControllers = 0x828465E0 + 0x90;
constexpr float kRoot2 = 0.70710678f;

class ViewShakeTest : public GuestTest {
 protected:
  ViewShakeTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 0.0174532925f);  // degrees to radians
    PlaceF32(0x820443B4, 1.41421356f);
    PlaceVec3(0x82695070, 1, 0, 0);
    PlaceVec3(0x82695080, 0, 1, 0);
    PlaceVec3(0x82695090, 0, 0, 1);
    PlaceVec3(0x82AB2000, 0, 0, 0);
    const uint32_t table = Alloc(32);
    PlaceU32(table + 8, kEnter);
    PlaceU32(kShake, table);
    PlaceU32(kShake + 4, kMachine);
    PlaceU32(kShake + 44, 32);
    PlaceU32(kMachine + 2896 + 4 * 32, kShake);
    PlaceU32(kMachine + 11892, 0xFF);  // player -1 as a signed byte
    PlaceF32(kShake + 20, 0.0f);
    PlaceF32(kShake + 24, 10.0f);
    PlaceF32(kShake + 28, 2.0f);
    PlaceU32(kShake + 40, 0);
    // A view at (1, 2, 3) with the identity orientation and field of view 0.5.
    PlaceF32(kView + 16, 0.5f);
    for (uint32_t i = 0; i < 3; ++i) PlaceF32(kView + 32 + 4 * i, 0.0f);
    PlaceF32(kView + 44, 1.0f);
    PlaceVec3(kView + 48, 1, 2, 3);
  }
  void Update(double dt = 0.25) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kShake;
    ctx.r4.u64 = kView;
    ctx.f1.f64 = dt;
    sub_822F5128(ctx, base());
  }
  void ExpectQuaternion(float x, float y, float z, float w) {
    EXPECT_NEAR(F32(kView + 32), x, 1e-6f);
    EXPECT_NEAR(F32(kView + 36), y, 1e-6f);
    EXPECT_NEAR(F32(kView + 40), z, 1e-6f);
    EXPECT_NEAR(F32(kView + 44), w, 1e-6f);
  }

  std::map<uint32_t, float> curve_values;  // by record; others answer 0
  std::vector<uint32_t> curves_read;
  GuestDouble curve{0x822DD070, [this](PPCContext& c, uint8_t*) {
                      curves_read.push_back(c.r5.u32);
                      EXPECT_EQ(c.f1.f64, double(F32(kShake + 20)));
                      const auto it = curve_values.find(c.r5.u32);
                      SetFloatResult(c, it == curve_values.end() ? 0.0 : it->second);
                    }};
  GuestDouble framework_step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.125); }};
  GuestDouble reset{0x82104798};
  GuestDouble leave{0x822EFA40};
  GuestDouble vibrate{0x8210F5E0};
};

TEST_F(ViewShakeTest, StartSetsModeAndClockAndEntersBesideOtherStates) {
  GuestDouble enter{kEnter};
  rex::StoreU64(base(), kMask, uint64_t{1} << 9 | uint64_t{1} << 32);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = kShake;
  ctx.r4.u64 = 12;
  ctx.r5.u64 = 1;
  sub_822F50B0(ctx, base());
  EXPECT_EQ(U32(kShake + 36), 12u);
  EXPECT_EQ(U32(kShake + 40), 1u);
  ASSERT_EQ(enter.count(), 1u);
  EXPECT_EQ(enter.calls()[0].u32(3), kShake);
  EXPECT_EQ(enter.calls()[0].u32(4), kView);
  EXPECT_EQ(rex::LoadU64(base(), kMask), uint64_t{1} << 9 | uint64_t{1} << 32);
}

TEST_F(ViewShakeTest, ClockSelectorsAndTimeOut) {
  struct Case {
    const char* name;
    uint32_t mode, selector;
    float elapsed, elapsed_after;
    bool ends;
  };
  const Case cases[] = {
      {"the update's step", 5, 0, 1.0f, 1.25f, false},
      {"the framework step", 5, 1, 1.0f, 1.125f, false},
      {"a standing clock never times out", 5, 2, 9.0f, 9.0f, false},
      {"reaching the duration ends it", 5, 0, 9.75f, 10.0f, true},
      {"mode 2 never times out", 2, 0, 12.0f, 12.25f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(kShake + 36, c.mode);
    PlaceU32(kShake + 40, c.selector);
    PlaceF32(kShake + 20, c.elapsed);
    PlaceVec3(kView + 48, 1, 2, 3);
    const size_t resets = reset.count(), leaves = leave.count();
    Update();
    EXPECT_EQ(F32(kShake + 20), c.elapsed_after);
    EXPECT_EQ(reset.count() - resets, c.ends ? 1u : 0u);
    EXPECT_EQ(leave.count() - leaves, c.ends ? 1u : 0u);
    if (c.ends) {
      EXPECT_EQ(reset.calls().back().u32(3), kControllers);
      EXPECT_EQ(reset.calls().back().arg(4), ~uint64_t{0}) << "the player's byte, signed";
      EXPECT_EQ(leave.calls().back().u32(3), kMachine);
      EXPECT_EQ(leave.calls().back().u32(4), 32u);
    }
  }
}

TEST_F(ViewShakeTest, ZeroIntensityOnlyRenormalises) {
  PlaceU32(kShake + 36, 0);
  PlaceF32(kShake + 28, 0.0f);
  for (uint32_t a : {0x82694BACu, 0x82694BC4u, 0x82AB1F9Cu, 0x82AB1FB4u, 0x82AB1FCCu})
    curve_values[a] = 3.0f;
  // A quaternion of length 2 about no axis comes back as the unit one.
  PlaceF32(kView + 44, 2.0f);
  Update();
  EXPECT_EQ(curves_read,
            (std::vector<uint32_t>{0x82694BAC, 0x82694BC4, 0x82AB1F9C, 0x82AB1FB4, 0x82AB1FCC}));
  ExpectQuaternion(0, 0, 0, 1);
  EXPECT_EQ(F32(kView + 16), 0.5f);
  EXPECT_EQ(F32(kView + 48), 1.0f);
  EXPECT_EQ(F32(kView + 52), 2.0f);
  EXPECT_EQ(F32(kView + 56), 3.0f);
}

TEST_F(ViewShakeTest, ChannelsTurnMoveAndWidenTheView) {
  struct Case {
    const char* name;
    uint32_t mode;
    std::map<uint32_t, float> values;  // before the intensity of 2
    float q[4];
    float position[3];
    float field_of_view;
  };
  const Case cases[] = {
      {"A rolls about the view's side",
       5,
       {{0x8269583C, 45.0f}},
       {kRoot2, 0, 0, kRoot2},
       {1, 2, 3},
       0.5f},
      {"C turns about the fixed axis",
       9,
       {{0x82694D74, 45.0f}},
       {0, 0, kRoot2, kRoot2},
       {1, 2, 3},
       0.5f},
      {"D moves along the view's forward", 10, {{0x82694D8C, 1.5f}}, {0, 0, 0, 1}, {1, 2, 6}, 0.5f},
      {"E and G move along side and up, F widens",
       0,
       {{0x82AB1F9C, 0.5f}, {0x82AB1FB4, -1.0f}, {0x82AB1FCC, 0.25f}},
       {0, 0, 0, 1},
       {2, 0, 3},
       1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    curve_values = c.values;
    PlaceU32(kShake + 36, c.mode);
    PlaceF32(kShake + 20, 0.0f);
    PlaceF32(kView + 16, 0.5f);
    for (uint32_t i = 0; i < 3; ++i) PlaceF32(kView + 32 + 4 * i, 0.0f);
    PlaceF32(kView + 44, 1.0f);
    PlaceVec3(kView + 48, 1, 2, 3);
    Update();
    ExpectQuaternion(c.q[0], c.q[1], c.q[2], c.q[3]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(F32(kView + 48 + 4 * i), c.position[i], 1e-6f) << i;
    EXPECT_EQ(F32(kView + 16), c.field_of_view);
  }
}

TEST_F(ViewShakeTest, VibratingModesSetTheLevelFromChannelB) {
  struct Case {
    uint32_t mode;
    uint32_t b_curve;
    bool vibrates;
  };
  const Case cases[] = {{4, 0x82694C9C, true}, {10, 0x82694DBC, true}, {8, 0x82694D2C, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    curve_values = {{c.b_curve, 0.0f}};
    PlaceU32(kShake + 36, c.mode);
    const size_t before = vibrate.count();
    curve_values[c.b_curve] = 0.375f;
    Update();
    ASSERT_EQ(vibrate.count() - before, c.vibrates ? 1u : 0u);
    if (!c.vibrates) continue;
    const auto& call = vibrate.calls().back();
    EXPECT_EQ(call.u32(3), kControllers);
    EXPECT_EQ(call.arg(4), ~uint64_t{0});
    EXPECT_EQ(call.u32(6), 0xFFFFu);
    EXPECT_EQ(call.f[1], 0.75);
  }
}

TEST_F(ViewShakeTest, ModesPastTheTableApplyNothing) {
  PlaceU32(kShake + 36, 13);
  Update();
  EXPECT_TRUE(curves_read.empty());
  ExpectQuaternion(0, 0, 0, 1);
  EXPECT_EQ(F32(kView + 48), 1.0f);
}

}  // namespace
