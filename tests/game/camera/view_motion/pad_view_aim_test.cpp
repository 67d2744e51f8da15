// The pad-driven view aimed at its target, and its start.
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

constexpr float kToAngle = 57.3f;

class PadViewAimTest : public GuestTest {
 protected:
  PadViewAimTest() {
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceF32(0x820443A4, kToAngle);
    PlaceF32(0x82010C4C, 0.8f);
    b = Alloc(224);
    pose = Alloc(80);
    object = Alloc(1024);
    matrix = Alloc(64);
    PlaceU32(object + 516, matrix);
    PlaceU32(b + 184, 4);
    PlaceVec3(pose + 48, 4, 5, -11);  // (3, 4, -12) from the target at (1, 1, 1)
    PlaceU32(pose + 60, 0xE1);
  }
  void PlaceMatrix(const float rows[3][3]) {
    for (uint32_t i = 0; i < 3; ++i) PlaceVec3(matrix + 16 * i, rows[i][0], rows[i][1], rows[i][2]);
    PlaceVec3(matrix + 48, 1, 1, 1);
    PlaceU32(matrix + 60, 0x3F800000);
  }
  void Call(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = pose;
    f(ctx, base());
  }
  uint32_t b = 0, pose = 0, object = 0, matrix = 0;
  GuestDouble find{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, 4u);
                     SetResult(c, object);
                   }};
};

TEST_F(PadViewAimTest, FrameLooksAtTheTargetAndAnglesAreInItsFrame) {
  const struct {
    const char* name;
    float rows[3][3];
    float local[3];
  } cases[] = {
      {"target unturned", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {3, 4, -12}},
      {"target turned a quarter about y", {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {12, 4, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceMatrix(c.rows);
    Call(sub_822DD180);
    // Forward from the camera to the target, right = up x forward, up = forward x right.
    const double f[3] = {-3 / 13.0, -4 / 13.0, 12 / 13.0};
    const double rl = std::sqrt(12.0 * 12 + 3 * 3);
    const double r[3] = {12 / rl, 0, 3 / rl};
    const double u[3] = {f[1] * r[2] - f[2] * r[1], f[2] * r[0] - f[0] * r[2],
                         f[0] * r[1] - f[1] * r[0]};
    for (uint32_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(F32(b + 96 + 4 * i), r[i], 1e-6) << i;
      EXPECT_NEAR(F32(b + 112 + 4 * i), u[i], 1e-6) << i;
      EXPECT_NEAR(F32(b + 128 + 4 * i), f[i], 1e-6) << i;
    }
    EXPECT_EQ(U32(b + 140), 0x3F800000u);  // forward's fourth word: the target position's
    EXPECT_EQ(F32(b + 144), 4.0f);
    EXPECT_EQ(F32(b + 152), -11.0f);
    EXPECT_EQ(U32(b + 156), 0xE1u);
    EXPECT_NEAR(F32(b + 160), 13.0f, 1e-5f);
    EXPECT_NEAR(F32(b + 172), std::asin(c.local[1] / 13.0) * kToAngle, 1e-4);
    EXPECT_NEAR(F32(b + 164), std::atan2(-c.local[0], -c.local[2]) * kToAngle, 1e-4);
  }
}

TEST_F(PadViewAimTest, StartCopiesTheTargetChoosesThePadAndAimsUnlessForbidden) {
  const float rows[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  PlaceMatrix(rows);
  PlaceU32(b + 180, 0x000001FF);  // slot -1
  const struct {
    const char* name;
    uint64_t controller;
    uint32_t forbid;
    uint32_t pad, mode;
  } cases[] = {
      {"controller 1, aims", 1, 0, 0, 3},
      {"no controller", ~0ull, 0, 1, 3},
      {"1 only in the low word", 0x100000001ull, 0, 1, 3},
      {"aim forbidden", 1, 7, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GuestDouble controller(0x82104600, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, 0x82846670u);
      EXPECT_EQ(x.r4.u32, 0xFFFFFFFFu);
      SetResult(x, c.controller);
    });
    PlaceU32(b + 192, c.forbid);
    PlaceU8(b + 217, 1);
    PlaceU8(b + 218, 1);
    PlaceU32(b + 188, 99);
    PlaceF32(b + 160, -1.0f);
    PlaceF32(pose + 16, 0.125f);
    Call(sub_822DDEC0);
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(U32(b + 176), c.pad);
    EXPECT_EQ(U32(b + 196), c.mode);
    EXPECT_EQ(U32(b + 188), 4u);
    EXPECT_EQ(U8(b + 217), 0);
    EXPECT_EQ(U8(b + 218), 0);
    for (uint32_t o = 0; o < 64; o += 4) EXPECT_EQ(U32(b + 32 + o), U32(matrix + o)) << o;
    if (c.forbid == 0) {
      EXPECT_NEAR(F32(b + 160), 13.0f, 1e-5f);
      EXPECT_EQ(F32(pose + 16), 0.8f);
    } else {
      EXPECT_EQ(F32(b + 160), -1.0f);
      EXPECT_EQ(F32(pose + 16), 0.125f);
    }
  }
}

class PadViewRebaseTest : public GuestTest {
 protected:
  PadViewRebaseTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820443B4, std::sqrt(2.0f));
    PlaceF32(0x820063D4, 0.5f);
    b = Alloc(224);
    pose = Alloc(80);
    old_object = Alloc(1024);
    new_object = Alloc(1024);
    new_matrix = Alloc(64);
    PlaceU32(new_object + 516, new_matrix);
    PlaceU32(b + 188, 3);
  }
  void PlaceRows(uint32_t a, const float rows[4][3]) {
    for (uint32_t i = 0; i < 4; ++i) PlaceVec3(a + 16 * i, rows[i][0], rows[i][1], rows[i][2]);
  }
  uint32_t b = 0, pose = 0, old_object = 0, new_object = 0, new_matrix = 0;
};

TEST_F(PadViewRebaseTest, CameraKeepsItsPlaceRelativeToTheTarget) {
  std::vector<uint32_t> looked_up;
  GuestDouble find(0x8223D0B0, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
    looked_up.push_back(c.r4.u32);
    SetResult(c, c.r4.u32 == 3 ? old_object : new_object);
  });
  // The old target stood at (1, 2, 3) unturned; the new one stands at (10, 0, 0) turned a quarter
  // about y. The camera, unturned at (4, 2, 3), was 3 along the old target's x axis.
  const float to_old[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -2, -3}};
  const float new_to_world[4][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {10, 0, 0}};
  PlaceRows(old_object + 112, to_old);
  PlaceRows(new_matrix, new_to_world);
  PlaceVec3(pose + 32, 0, 0, 0);
  PlaceF32(pose + 44, 1);
  PlaceVec3(pose + 48, 4, 2, 3);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = 8;
  ctx.r5.u64 = pose;
  sub_822DD680(ctx, base());
  EXPECT_EQ(looked_up, (std::vector<uint32_t>{3, 8}));
  EXPECT_EQ(U32(b + 184), 8u);
  EXPECT_EQ(U32(b + 188), 8u);
  EXPECT_NEAR(F32(pose + 48), 10.0f, 1e-6f);
  EXPECT_NEAR(F32(pose + 52), 0.0f, 1e-6f);
  EXPECT_NEAR(F32(pose + 56), -3.0f, 1e-6f);
  for (uint32_t o = 0; o < 16; o += 4) EXPECT_EQ(U32(pose + 48 + o), U32(b + 144 + o)) << o;
  // The camera turned with the target: a quarter about y.
  const float h = std::sqrt(0.5f);
  const float sign = F32(pose + 44) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(sign * F32(pose + 32), 0.0f, 1e-6f);
  EXPECT_NEAR(sign * F32(pose + 36), h, 1e-6f);
  EXPECT_NEAR(sign * F32(pose + 40), 0.0f, 1e-6f);
  EXPECT_NEAR(sign * F32(pose + 44), h, 1e-6f);
  EXPECT_NEAR(F32(b + 96 + 8), -1.0f, 1e-6f);  // the frame's x axis, turned
}

}  // namespace
