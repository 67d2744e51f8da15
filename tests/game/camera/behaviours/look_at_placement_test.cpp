// The look-at placement behaviour of state 20.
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

class LookAtPlacementTest : public GuestTest {
 protected:
  LookAtPlacementTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8202C4E8, 0.375f);
    PlaceF32(0x8203E584, 1.5f);
    PlaceF32(0x820446C4, 1.1f);
    PlaceF32(0x820443D8, 0.01f);
    PlaceF32(0x8200F9B8, 10.0f);
    PlaceVec3(0x8268E630, 0, 0, 1);
    PlaceU32(0x8268E63C, 0x600D);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceU32(kMachine + 11892, 1);
    b = Alloc(144);
    target = Alloc(16);
    direction = Alloc(16);
    PlaceU32(b + 4, kMachine);
    PlaceVec3(target, 5, 1, 5);
  }
  void Place(float x, float y, float z) {
    PlaceVec3(direction, x, y, z);
    PlaceU32(direction + 12, 0xD1);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = target;
    ctx.r5.u64 = direction;
    sub_822F3FC0(ctx, base());
  }
  uint32_t b = 0, target = 0, direction = 0;
};

TEST_F(LookAtPlacementTest, EyeStandsBackAlongTheHorizontalDirection) {
  struct Case {
    const char* name;
    float d[3];
    float dir[3];
    uint32_t fourth;
  };
  const Case cases[] = {
      {"the horizontal part, normalised", {3, 7, 4}, {0.6f, 0, 0.8f}, 0xD1},
      {"a vertical direction takes the default", {0, -2, 0}, {0, 0, 1}, 0x600D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceF32(b + 132, 9.0f);
    Place(c.d[0], c.d[1], c.d[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(F32(b + 112 + 4 * i), c.dir[i], 1e-6f) << i;
    EXPECT_EQ(U32(b + 124), c.fourth);
    EXPECT_EQ(U32(b + 128), target);
    // Eye 10 back from (5, 1, 5); forward is the direction, up stays +y, right = up x forward.
    EXPECT_NEAR(F32(b + 80), 5 - 10 * c.dir[0], 1e-5f);
    EXPECT_EQ(F32(b + 84), 1.0f);
    EXPECT_NEAR(F32(b + 88), 5 - 10 * c.dir[2], 1e-5f);
    EXPECT_NEAR(F32(b + 64), c.dir[0], 1e-6f);
    EXPECT_NEAR(F32(b + 72), c.dir[2], 1e-6f);
    EXPECT_NEAR(F32(b + 52), 1.0f, 1e-6f);
    EXPECT_NEAR(F32(b + 32), c.dir[2], 1e-6f);
    EXPECT_NEAR(F32(b + 40), -c.dir[0], 1e-6f);
    for (uint32_t o : {96u, 100u, 104u, 132u}) EXPECT_EQ(F32(b + o), 0.0f);
  }
}

TEST_F(LookAtPlacementTest, EnterTakesTheHookAndLeaveGivesItBack) {
  GuestDouble common{0x822E6A78};
  const uint32_t rows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
  for (uint32_t i = 0; i < 4; ++i) PlaceVec3(rows[i], float(i), 0, 0);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = kMachine;
  sub_822F3E28(ctx, base());
  EXPECT_EQ(common.calls()[0].u32(4), kMachine);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(b + 32 + 16 * i), float(i));

  GuestDouble common_enter{0x820FC018};
  GuestDouble hook{0x82280BE8, [this](PPCContext& c, uint8_t* m) {
                     EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
                     EXPECT_EQ(c.r4.u32, 1u);
                     EXPECT_EQ(c.r5.u32, b + 32);
                     EXPECT_EQ(rex::LoadF32(m, c.r6.u32 + 8), 1.5f);
                     EXPECT_EQ(rex::LoadF32(m, c.r7.u32 + 8), 0.375f);
                     EXPECT_EQ(rex::LoadU32(m, kMachine + 1304), b);
                     SetResult(c, 0x82B00040);
                   }};
  PlaceU8(b + 9, 1);
  for (int i = 0; i < 2; ++i) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kView;
    sub_822F3EC8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
  }
  EXPECT_EQ(hook.count(), 2u);
  EXPECT_EQ(U32(kMachine + 1300), 0x82B00040u);
  EXPECT_EQ(F32(kView + 16), 1.1f);
  EXPECT_EQ(F32(b + 132), 0.5f);
  EXPECT_EQ(U8(b + 9), 0u);

  GuestDouble empty{0x8212BB98};
  GuestDouble release{0x822D9E80};
  PlaceU8(b + 9, 1);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822F3F78(ctx, base());
  EXPECT_EQ(U8(b + 9), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), kMachine);
  EXPECT_EQ(release.calls()[0].u32(4), b);
}

}  // namespace
