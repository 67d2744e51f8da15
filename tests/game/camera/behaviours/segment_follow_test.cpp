// The follow point step and the segment follow behaviour.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

class FollowPointTest : public GuestTest {
 protected:
  FollowPointTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820443D8, 0.0625f);  // points nearer than 0.25 are not normalised
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    f = Alloc(240);
    target = Alloc(16);
    result = Alloc(16);
    PlaceF32(f + 216, 0.5f);  // damping
    PlaceF32(f + 220, 8.0f);  // cruising speed
    PlaceF32(f + 224, 2.0f);  // radius
  }
  void Step() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = result;
    ctx.r4.u64 = f;
    ctx.r5.u64 = target;
    sub_822FCD80(ctx, base());
  }
  uint32_t f = 0, target = 0, result = 0;
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x828465E0u + 0x5C);
                     SetFloatResult(c, 0.25);
                   }};
};

TEST_F(FollowPointTest, SpeedEasesTowardsCruisingOutsideTheRadiusAndDecaysInside) {
  struct Case {
    const char* name;
    float target[3];
    float speed, speed_after;
    float moved[3];
  };
  const Case cases[] = {
      // Outside: 1 + 0.25 (8 - 0.5) = 2.875 along +x.
      {"outside the radius", {10, 0, 0}, 1.0f, 2.875f, {2.875f, 0, 0}},
      // Exactly on the radius counts as outside.
      {"on the radius", {0, 2, 0}, 1.0f, 2.875f, {0, 2.875f, 0}},
      // Inside: 1 + 0.25 (0 - 0.5) = 0.875 along the unit direction (0.6, 0.8).
      {"inside the radius", {0.6f, 0.8f, 0}, 1.0f, 0.875f, {0.525f, 0.7f, 0}},
      // Nearer than the smallest normalised distance: the step is speed times d itself.
      {"too near to normalise", {0, 0, 0.125f}, 1.0f, 0.875f, {0, 0, 0.109375f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceVec3(f + 176, 0, 0, 0);
    PlaceF32(f + 228, c.speed);
    PlaceVec3(target, c.target[0], c.target[1], c.target[2]);
    Step();
    EXPECT_EQ(F32(f + 228), c.speed_after);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(F32(result + 4 * i), c.moved[i], 1e-6f) << i;
      EXPECT_EQ(F32(f + 176 + 4 * i), F32(result + 4 * i)) << i;
    }
  }
}

class SegmentFollowTest : public GuestTest {
 protected:
  SegmentFollowTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F9F4, 40.0f);
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) PlaceF32(kRows[i] + 4 * j, float(10 * i + j));
    }
    b = Alloc(256);
  }
  static constexpr uint32_t kRows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
  uint32_t b = 0;
};

TEST_F(SegmentFollowTest, SetUpAndEnter) {
  GuestDouble common{0x822E6A78};
  GuestDouble common_enter{0x820FC018};
  for (uint32_t o = 8; o < 244; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  ctx.r4.u64 = 0x82873940;
  sub_822F0F50(ctx, base());
  ASSERT_EQ(common.count(), 1u);
  EXPECT_EQ(common.calls()[0].u32(3), b);
  EXPECT_EQ(common.calls()[0].u32(4), 0x82873940u);
  for (uint32_t o :
       {96u, 104u, 112u, 120u, 132u, 144u, 152u, 160u, 168u, 176u, 184u, 200u, 204u, 208u})
    EXPECT_EQ(F32(b + o), 0.0f) << o;
  EXPECT_EQ(U32(b + 128), 0u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(b + 32 + 16 * i + 8), float(10 * i + 2));
  EXPECT_EQ(F32(b + 212), 0.5f);
  EXPECT_EQ(F32(b + 216), 40.0f);
  EXPECT_EQ(F32(b + 224), 0.5f);
  EXPECT_EQ(U32(b + 228), 2u);
  EXPECT_EQ(U32(b + 232), 0u);
  EXPECT_EQ(U32(b + 236), 0u);
  EXPECT_EQ(U8(b + 240), 0xFFu);
  EXPECT_EQ(U8(b + 241), 0u);

  PlaceU8(b + 9, 1);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = b;
  sub_822F1090(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(U8(b + 9), 0u);
  EXPECT_EQ(F32(b + 12), 0.0f);
  EXPECT_EQ(F32(b + 16), 0.0f);
  EXPECT_EQ(common_enter.count(), 1u);
}

TEST_F(SegmentFollowTest, DistanceMeasureToThePointAtTheParameter) {
  struct Case {
    float t, duration;
  };
  // View at (3, 4, 12); P = (3, 4, 0), Q = (3, 4, 24); speed 2.
  const Case cases[] = {{0.0f, 6.0f}, {1.0f, 6.0f}, {0.25f, 3.0f}, {0.5f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    PlaceVec3(b + 80, 3, 4, 12);
    PlaceU32(b + 92, 0xABCD);
    PlaceVec3(b + 160, 3, 4, 0);
    PlaceVec3(b + 176, 3, 4, 24);
    PlaceF32(b + 208, 2.0f);
    PlaceF32(b + 212, c.t);
    PlaceF32(b + 200, 9.0f);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    sub_822F10D8(ctx, base());
    EXPECT_EQ(F32(b + 204), c.duration);
    EXPECT_EQ(F32(b + 200), 0.0f);
    EXPECT_EQ(F32(b + 152), 12.0f);
    EXPECT_EQ(U32(b + 156), 0xABCDu);
  }
}

}  // namespace
