// The look-at view pose and release, and the frame maths behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/camera/behaviours/view_frame.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr uint32_t kView = kMachine + 2736;
constexpr float kRoot2 = 0.70710678f;

class LookAtPoseTest : public GuestTest {
 protected:
  LookAtPoseTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x82695670, 0, 1, 0);  // up hint
    PlaceVec3(0x82695680, 0, 0, 2);  // roll axis, normalised on use
    PlaceF32(0x820443A0, 0.0174532925f);
    PlaceF32(0x8202C4E0, 0.375f);
    PlaceF32(0x8200F9CC, 1.5f);
    PlaceF32(0x8200D098, 0.8f);
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) PlaceF32(kHookRows[i] + 4 * j, float(10 * i + j));
    }
    PlaceU32(kMachine + 11892, 1);
    b = Alloc(416);
    PlaceU32(b + 4, kMachine);
    PlaceU32(b + 324, 0);
    PlaceVec3(b + 384, 1, 2, 3);
    PlaceU32(b + 396, 0x12345678);
    PlaceVec3(b + 368, 1, 2, 8);  // straight ahead along +z
    PlaceF32(b + 400, 0.0f);
  }
  void Pose() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kView;
    sub_822F8218(ctx, base());
  }
  void ExpectQuaternion(float x, float y, float z, float w) {
    EXPECT_NEAR(F32(kView + 32), x, 1e-6f);
    EXPECT_NEAR(F32(kView + 36), y, 1e-6f);
    EXPECT_NEAR(F32(kView + 40), z, 1e-6f);
    EXPECT_NEAR(F32(kView + 44), w, 1e-6f);
  }
  static constexpr uint32_t kHookRows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
  uint32_t b = 0;
  GuestDouble start{0x820FC018};
  GuestDouble tracked{0x822E43A8, [](PPCContext& c, uint8_t* m) {
                        rex::StoreVec3(m, c.r4.u32, {9, 2, 3});  // along +x from the eye
                      }};
  GuestDouble hook{0x82280BE8, [this](PPCContext& c, uint8_t* m) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, 1u);
                     EXPECT_EQ(c.r5.u32, b + 240);
                     EXPECT_EQ(rex::LoadF32(m, c.r6.u32), 0.375f);
                     EXPECT_EQ(rex::LoadF32(m, c.r6.u32 + 4), 0.375f);
                     EXPECT_EQ(rex::LoadF32(m, c.r6.u32 + 8), 1.5f);
                     for (int i = 0; i < 3; ++i) EXPECT_EQ(rex::LoadF32(m, c.r7.u32 + 4 * i), 0.5f);
                     EXPECT_EQ(rex::LoadU32(m, kMachine + 1304), b) << "owner stored first";
                     SetResult(c, 0x82B00040);
                   }};
};

TEST_F(LookAtPoseTest, FixedTargetWithoutRollIsThePlainLookAt) {
  PlaceU32(kMachine + 1304, 0x1111);
  Pose();
  EXPECT_EQ(ctx.r3.u64, 1u);
  ExpectQuaternion(0, 0, 0, 1);
  EXPECT_EQ(F32(kView + 48), 1.0f);
  EXPECT_EQ(F32(kView + 56), 3.0f);
  EXPECT_EQ(U32(kView + 60), 0x12345678u);
  EXPECT_EQ(U32(kMachine + 1300), 0x82B00040u);
  EXPECT_EQ(U32(kMachine + 1304), b);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(b + 240 + 16 * i + 4), float(10 * i + 1));
  EXPECT_EQ(tracked.count(), 0u);
  EXPECT_EQ(start.count(), 1u);
}

TEST_F(LookAtPoseTest, RollTurnsAboutTheAxisOnlyForAFixedTarget) {
  PlaceF32(b + 400, 90.0f);
  Pose();
  ExpectQuaternion(0, 0, kRoot2, kRoot2);

  // A tracked target ignores the roll: looking along +x is a quarter turn about y.
  PlaceU32(b + 324, 1);
  Pose();
  ASSERT_EQ(tracked.count(), 1u);
  EXPECT_EQ(tracked.calls()[0].u32(3), b);
  ExpectQuaternion(0, kRoot2, 0, kRoot2);
}

TEST_F(LookAtPoseTest, ReleaseRestoresSettingsAndReturnsTheHook) {
  GuestDouble empty{0x8212BB98};
  GuestDouble release{0x822D9E80};
  PlaceU32(b + 324, 1);
  PlaceF32(b + 408, 3.0f);
  PlaceU8(b + 9, 1);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822F95A0(ctx, base());
  EXPECT_EQ(F32(b + 404), 0.8f);
  EXPECT_EQ(U32(b + 324), 0u);
  EXPECT_EQ(F32(b + 408), 0.0f);
  EXPECT_EQ(U8(b + 9), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), kMachine);
  EXPECT_EQ(release.calls()[0].u32(4), b);
}

// The frame maths on their own.
class FrameMathsTest : public GuestTest {
 protected:
  FrameMathsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    out = Alloc(16);
  }
  uint32_t out = 0;
};

TEST_F(FrameMathsTest, QuaternionBranchesAtTheirTies) {
  const float third = -1.0f / 3, two_thirds = 2.0f / 3;
  const float h = std::sqrt(0.5f);
  struct Case {
    const char* name;
    camera::Rows3 rows;
    float q[4];
  };
  const Case cases[] = {
      // A third of a turn about (1, 1, 1): trace exactly zero takes the diagonal branch (x).
      {"trace exactly zero", {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}, {0.5f, 0.5f, 0.5f, -0.5f}},
      // A half turn about (1, 1, 1): equal diagonal elements pick x.
      {"equal diagonal picks x",
       {{{third, two_thirds, two_thirds},
         {two_thirds, third, two_thirds},
         {two_thirds, two_thirds, third}}},
       {0.57735026f, 0.57735026f, 0.57735026f, 0}},
      // A half turn about (0, 1, 1): m11 > m00 with m22 = m11 picks y.
      {"m11 above m00, m22 equal picks y", {{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}}, {0, h, h, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera::StoreQuaternionFromBasis(base(), out, c.rows, camera::TraceOrder::kYZX);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(F32(out + 4 * j), c.q[j], 1e-6f) << j;
  }
}

TEST_F(FrameMathsTest, ReorthonormaliseKeepsTheRowOfTheMostSquarePair) {
  using camera::Rows3;
  struct Case {
    const char* name;
    Rows3 in;
    Rows3 out;
  };
  const Case cases[] = {
      {"orthonormal rows stay",
       {{{0, 0, 2}, {3, 0, 0}, {0, 4, 0}}},
       {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}}},
      // b and c square to each other, a leans: b kept, a and c rebuilt.
      {"b kept", {{{1, 0.5f, 0.2f}, {0, 1, 0}, {0, 0, 1}}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      // (b, c) and (c, a) equally square: c kept, a tie going to (c, a).
      {"tie keeps c",
       {{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}},
       {{{0.70710678f, 0.70710678f, 0}, {-0.70710678f, 0.70710678f, 0}, {0, 0, 1}}}},
      // a and b square, c leans towards both unequally: a kept.
      {"a kept", {{{1, 0, 0}, {0, 1, 0}, {0.1f, 0.5f, 1}}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      // c and a square, b leans: c kept.
      {"c kept", {{{1, 0, 0}, {0.2f, 1, 0.5f}, {0, 0, 1}}}, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
      // A zero row is rebuilt from the other two.
      {"zero row rebuilt",
       {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
       {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rows3 r = camera::Reorthonormalise(base(), c.in);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.r[i].x, c.out.r[i].x, 1e-6f) << i;
      EXPECT_NEAR(r.r[i].y, c.out.r[i].y, 1e-6f) << i;
      EXPECT_NEAR(r.r[i].z, c.out.r[i].z, 1e-6f) << i;
    }
  }
}

}  // namespace
