// Particle trails behind a moving world object and behind the falling loose pieces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kState = 0x827A7DD0;
constexpr uint32_t kBlock = 0x8281E420;

// What the trail emitter received, read while the call lasts.
struct Trail {
  uint32_t state, kind, carry;
  float a[3], b[3], c[3], pair[2];
  double motion, strength, spawn;
  uint8_t force, second_ring;
};

class MotionTrailsTest : public GuestTest {
 protected:
  MotionTrailsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200F9B0, 0.8f);   // upper bound of the trail value
    PlaceF32(0x82010C58, 0.5f);   // slope
    PlaceF32(0x820063D4, 0.5f);   // half
    PlaceF32(0x8200FDBC, 0.1f);   // motion threshold
    PlaceF32(0x8200FA08, 0.25f);  // strength base
    PlaceF32(0x8200F970, 2.0f);   // strength span
    PlaceF32(0x8200FBE4, -8.0f);  // fall acceleration
    PlaceF32(0x82009594, 0.75f);  // ramp time
    PlaceF32(kState + 484388, 0.5f);
    PlaceU32(0x825E6EE0, 21);
  }
  std::vector<Trail> seen;
  GuestDouble emitter{0x820CA1A0, [this](PPCContext& c, uint8_t* b) {
                        Trail t{};
                        t.state = c.r3.u32;
                        t.kind = c.r7.u32;
                        for (uint32_t i = 0; i < 3; ++i) {
                          t.a[i] = rex::LoadF32(b, c.r4.u32 + 4 * i);
                          t.b[i] = rex::LoadF32(b, c.r5.u32 + 4 * i);
                          t.c[i] = rex::LoadF32(b, c.r6.u32 + 4 * i);
                        }
                        t.pair[0] = rex::LoadF32(b, c.r10.u32);
                        t.pair[1] = rex::LoadF32(b, c.r10.u32 + 4);
                        t.motion = c.f1.f64;
                        t.strength = c.f2.f64;
                        t.spawn = c.f3.f64;
                        t.carry = rex::LoadU32(b, c.r1.u32 + 92);
                        t.force = rex::LoadU8(b, c.r1.u32 + 103);
                        t.second_ring = rex::LoadU8(b, c.r1.u32 + 111);
                        seen.push_back(t);
                      }};
};

class ObjectTrailTest : public MotionTrailsTest {
 protected:
  ObjectTrailTest() {
    object = Alloc(1264);
    const uint32_t body = Alloc(64), source = Alloc(16);
    PlaceU32(object + 516, body);
    PlaceVec3(body + 48, 1, 2, 3);
    PlaceU32(object + 800, source);
    PlaceU32(source + 8, 1);
    PlaceF32(object + 804, 0.5f);
    PlaceVec3(object + 176, 4, 0, -6);
    PlaceF32(object + 1244, 0.125f);
    PlaceF32(object + 1248, 0.375f);
  }
  void Run() {
    ctx.r3.u64 = kState;
    ctx.r4.u64 = object;
    sub_820CBA20(ctx, base());
  }
  uint32_t object = 0;
};

TEST_F(ObjectTrailTest, EmitsTheFrameStretchBehindTheObject) {
  for (uint8_t full : {uint8_t{1}, uint8_t{0}}) {
    seen.clear();
    PlaceU8(0x828BA56F, full);
    Run();
    ASSERT_EQ(seen.size(), 1u);
    const Trail& t = seen[0];
    EXPECT_EQ(t.state, kState);
    EXPECT_EQ(t.kind, 7u);
    const float a[3] = {-1, 2, 6}, b[3] = {1, 2, 3}, c[3] = {4, 0, -6};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(t.a[i], a[i]);
      EXPECT_EQ(t.b[i], b[i]);
      EXPECT_EQ(t.c[i], c[i]);
    }
    EXPECT_FLOAT_EQ(t.motion, std::sqrt(13.0));
    // h = 1 - 0.5 * 0.5, halved unless full strength.
    const double h = full ? 0.75 : 0.375;
    EXPECT_EQ(t.strength, 0.25 + 2 * h);
    EXPECT_EQ(t.spawn, 0.5 * h);
    EXPECT_EQ(t.pair[0], 0.125f);
    EXPECT_EQ(t.pair[1], 0.375f);
    EXPECT_EQ(t.carry, object + 811);
    EXPECT_EQ(t.force, 0);
    EXPECT_EQ(t.second_ring, 0);
  }
}

TEST_F(ObjectTrailTest, NothingOutsideTheTrailWindowOrWithoutMotion) {
  struct Case {
    const char* what;
    float value;
    uint32_t live;
    float vx;
  };
  const Case cases[] = {
      {"value at the upper bound", 0.8f, 1, 4}, {"value at the lower bound", 0.0f, 1, 4},
      {"value NaN", std::nanf(""), 1, 4},       {"trail source not live", 0.5f, 0, 4},
      {"too little motion", 0.5f, 1, 0.1f},
  };
  for (const Case& k : cases) {
    seen.clear();
    PlaceF32(object + 804, k.value);
    PlaceU32(U32(object + 800) + 8, k.live);
    PlaceVec3(object + 176, k.vx, 0, 0);
    Run();
    EXPECT_TRUE(seen.empty()) << k.what;
  }
  PlaceU32(object + 800, 0);
  Run();
  EXPECT_TRUE(seen.empty()) << "no trail source";
}

class LoosePiecesTest : public MotionTrailsTest {
 protected:
  void Run(float dt) {
    ctx.r3.u64 = kBlock;
    ctx.f1.f64 = dt;
    sub_820CEE38(ctx, base());
  }
  void Piece(uint32_t i, float x, float y, float z, float vx, float vy, float vz, float time) {
    PlaceVec3(kBlock + 48 * i, x, y, z);
    PlaceVec3(kBlock + 48 * i + 16, vx, vy, vz);
    PlaceF32(kBlock + 48 * i + 32, time);
  }
};

TEST_F(LoosePiecesTest, LivePiecesMoveEmitAgeAndFall) {
  Piece(0, 0, 10, 0, 3, 4, 0, 2.0f);  // moves 2.5, full strength
  Piece(1, 5, 5, 5, 0, 0, 0, 0.5f);   // still: ages and gains velocity, no trail
  Piece(2, 1, 1, 1, 2, 0, 0, 0.0f);   // spent: frozen
  Piece(3, 0, 0, 0, 0, 0, 4, 0.5f);   // within the ramp: strength from its time
  Piece(4, 7, 7, 7, 1, 1, 1, -1.0f);
  Run(0.5f);
  EXPECT_EQ(U32(0x8281E5F0) & 1, 1u);
  EXPECT_EQ(F32(0x8281E5E4), -8.0f);
  ASSERT_EQ(seen.size(), 2u);
  const Trail& t = seen[0];
  EXPECT_EQ(t.state, kState);
  EXPECT_EQ(t.kind, 21u);
  const float moved[3] = {1.5f, 12, 0}, old[3] = {0, 10, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.a[i], moved[i]);
    EXPECT_EQ(t.b[i], old[i]) << "from the new position back to the old one";
    EXPECT_EQ(t.c[i], 0.0f);
  }
  EXPECT_EQ(t.motion, 2.5);
  EXPECT_EQ(t.strength, 1.0);
  EXPECT_EQ(t.spawn, 1.0);
  EXPECT_EQ(t.pair[0], 0.0f);
  EXPECT_EQ(t.pair[1], 1.0f);
  EXPECT_EQ(t.carry, 0x8281E5D0u);
  EXPECT_EQ(t.second_ring, 1);
  EXPECT_EQ(seen[1].strength, 0.25) << "time 0.5 at or below the ramp time, times one half";
  // Piece 0 moved, fell and aged.
  EXPECT_EQ(F32(kBlock + 0), 1.5f);
  EXPECT_EQ(F32(kBlock + 4), 12.0f);
  EXPECT_EQ(F32(kBlock + 20), 0.0f);
  EXPECT_EQ(F32(kBlock + 32), 1.5f);
  // Piece 1 did not move but aged and gained velocity.
  EXPECT_EQ(F32(kBlock + 48 + 4), 5.0f);
  EXPECT_EQ(F32(kBlock + 48 + 20), -4.0f);
  EXPECT_EQ(F32(kBlock + 48 + 32), 0.0f);
  // Pieces 2 and 4 untouched.
  EXPECT_EQ(F32(kBlock + 96), 1.0f);
  EXPECT_EQ(F32(kBlock + 96 + 16), 2.0f);
  EXPECT_EQ(F32(kBlock + 96 + 32), 0.0f);
  EXPECT_EQ(F32(kBlock + 192 + 32), -1.0f);
}

TEST_F(LoosePiecesTest, TheAccelerationIsSetOnlyOnFirstUse) {
  PlaceU32(0x8281E5F0, 1);
  PlaceVec3(0x8281E5E0, 0, -2, 0);
  Piece(0, 0, 0, 0, 0, 0, 0, 1.0f);
  Run(0.5f);
  EXPECT_EQ(F32(0x8281E5E4), -2.0f);
  EXPECT_EQ(F32(kBlock + 20), -1.0f);
}

}  // namespace
