// The eye-and-target look-at behaviour: its entry pose and hook, the per-frame spring and
// smoothing that feed the view shake, and the leave.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine1 = 0x82873940 + 11920;
constexpr uint32_t kShake = 0x40003000;

class EyeTargetTest : public GuestTest {
 protected:
  EyeTargetTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceF32(0x8202C4E0, 1.25f);  // K2
    PlaceF32(0x8200F9CC, 3.0f);   // K3
    PlaceF32(0x820446C4, 0.75f);  // entry field of view
    PlaceF32(0x820446EC, 1.0f);   // input ceiling
    PlaceF32(0x82044CE4, 2.0f);
    PlaceF32(0x82044CE8, 0.5f);
    PlaceF32(0x82044498, 0.5f);
    PlaceF32(0x8200F9B0, 10.0f);  // smoothed ceiling
    PlaceF64(0x82044CF0, 0.75);
    PlaceF64(0x820426D0, 9.0);
    PlaceU32(kMachine1 + 11892, 1);
    PlaceU32(kMachine1 + 2896 + 4 * 32, kShake);
    b = Alloc(272);
    for (uint32_t i = 0; i < 272; ++i) PlaceU8(b + i, 0xA5);
    PlaceU32(b + 4, kMachine1);
    view = Alloc(80);
  }
  void Call(void (*f)(PPCContext&, uint8_t*), double dt = 0.0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = view;
    ctx.f1.f64 = dt;
    f(ctx, base());
  }
  uint32_t b = 0, view = 0;
};

TEST_F(EyeTargetTest, EntryLooksFromTheEyeAtTheTargetAndAlwaysTakesTheHook) {
  PlaceVec3(b + 224, 1, 2, 3);
  PlaceU32(b + 236, 0x99);
  PlaceVec3(b + 112, 1, 2, 13);
  PlaceU32(kMachine1 + 1304, b);  // already the hook owner
  GuestDouble stub(0x820FC018);
  GuestDouble hook(0x82280BE8, [&](PPCContext& c, uint8_t* m) {
    EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
    EXPECT_EQ(c.r4.u32, 1u);
    EXPECT_EQ(c.r5.u32, b + 32);
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(rex::LoadF32(m, c.r6.u32 + 4 * i), i < 2 ? 1.25f : 3.0f);
      EXPECT_EQ(rex::LoadF32(m, c.r7.u32 + 4 * i), 0.5f);
    }
    SetResult(c, 0x82B00040);
  });
  Call(sub_822F6770);
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(hook.count(), 1u);
  EXPECT_EQ(U32(kMachine1 + 1300), 0x82B00040u);
  const float rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(F32(b + 32 + 16 * r + 4 * i), rows[r][i]);
  }
  EXPECT_EQ((std::vector<float>{F32(view + 32), F32(view + 36), F32(view + 40), F32(view + 44)}),
            (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ((std::vector<uint32_t>{U32(view + 48), U32(view + 52), U32(view + 56), U32(view + 60)}),
            (std::vector<uint32_t>{U32(b + 224), U32(b + 228), U32(b + 232), 0x99u}));
  EXPECT_EQ(U32(b + 80 + 12), 0x99u);
  EXPECT_EQ(F32(view + 16), 0.75f);
  EXPECT_EQ(F32(b + 248), 0.0f);
  EXPECT_EQ(F32(b + 256), 0.0f);
  EXPECT_EQ(U8(b + 9), 0);
}

// Input weight 2 * 0.5, previous weight 0.5; the input is capped at 0.75 from 1 on, the result
// at 9 from 10 on, and never below the floor.
TEST_F(EyeTargetTest, StepEasesTheFieldOfViewAndFeedsTheSmoothedValueToTheShake) {
  struct Case {
    const char* name;
    bool shaking;
    float in, previous, floor;
    float smoothed;
  };
  const Case cases[] = {
      {"starts the shake", false, 0.5f, 2.0f, 0.0f, 1.5f},
      {"input capped, shake running", true, 2.0f, 2.0f, 0.0f, 1.75f},
      {"result capped", true, 0.5f, 30.0f, 0.0f, 9.0f},
      {"held at the floor", true, 0.5f, 2.0f, 3.0f, 3.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlaceU32(kMachine1 + 11856, k.shaking ? 1u : 0u);  // bit 32 of the mask
    PlaceU32(kMachine1 + 11860, 0);
    PlaceF32(b + 248, k.in);
    PlaceF32(b + 256, k.previous);
    PlaceF32(b + 252, k.floor);
    GuestDouble spring(0x82242C60, [&](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, b + 176);
      EXPECT_EQ(c.f1.f64, 0.25);
      rex::StoreF32(m, b + 180, 0.625f);
    });
    GuestDouble start(0x822F50B0);
    Call(sub_822F6D28, 0.25);
    EXPECT_EQ(F32(view + 16), 0.625f);
    ASSERT_EQ(start.count(), k.shaking ? 0u : 1u);
    if (!k.shaking) {
      EXPECT_EQ(start.calls()[0].u32(3), kShake);
      EXPECT_EQ(start.calls()[0].u32(4), 12u);
      EXPECT_EQ(start.calls()[0].u32(5), 0u);
    }
    EXPECT_EQ(F32(b + 256), k.smoothed);
    EXPECT_EQ(F32(kShake + 28), k.smoothed);
    EXPECT_EQ(F32(b + 248), 0.0f);
  }
}

TEST_F(EyeTargetTest, LeaveReleasesTheHookEndsARunningShakeAndResets) {
  for (bool shaking : {true, false}) {
    SCOPED_TRACE(shaking);
    PlaceU32(kMachine1 + 11856, shaking ? 1u : 0u);
    PlaceU32(kMachine1 + 11860, 0);
    PlaceVec3(b + 224, 1, 2, 3);
    PlaceF32(b + 256, 4.0f);
    GuestDouble empty(0x8212BB98);
    GuestDouble release(0x822D9E80);
    GuestDouble leave_state(0x822EFA40);
    std::vector<uint32_t> resets;
    GuestDouble record(0x82242DE8, [&](PPCContext& c, uint8_t*) { resets.push_back(c.r3.u32); });
    GuestDouble spring(0x82242D18, [&](PPCContext& c, uint8_t*) { resets.push_back(c.r3.u32); });
    Call(sub_822F6C68);
    ASSERT_EQ(release.count(), 1u);
    EXPECT_EQ(release.calls()[0].u32(3), kMachine1);
    EXPECT_EQ(release.calls()[0].u32(4), b);
    ASSERT_EQ(leave_state.count(), shaking ? 1u : 0u);
    if (shaking) {
      EXPECT_EQ(leave_state.calls()[0].u32(4), 32u);
    }
    EXPECT_EQ(resets, (std::vector<uint32_t>{b + 96, b + 176}));
    for (uint32_t at : {224u, 228u, 232u, 248u, 256u}) EXPECT_EQ(F32(b + at), 0.0f) << at;
    EXPECT_EQ(U32(b + 240), 0u);
    EXPECT_EQ(U8(b + 9), 0);
  }
}

}  // namespace
