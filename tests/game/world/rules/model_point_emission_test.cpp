// Particle emission from a model's emission points, and from its second point list.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kState = 0x827A7DD0;

// What the point-source emitter received, read while the call lasts.
struct Emission {
  uint32_t state, velocity_a, velocity_b, kind, pair, carry;
  float position[3], velocity[3];
  double rate, strength;
  uint8_t force, table_rate;
  float pair_values[2];
};

class ModelPointEmissionTest : public GuestTest {
 protected:
  ModelPointEmissionTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82010C78, 0.9f);        // wear bound
    PlaceF32(0x82010C74, 0.5f);        // wear scale
    PlaceF32(0x82010C6C, 0.0078125f);  // level scale
    PlaceF32(0x82010C68, 0.25f);       // rate base
    PlaceF32(0x82010C70, 1.5f);        // rate span
    PlaceF32(0x8202C4B8, 3.0f);        // speed base
    PlaceF32(0x8200FD80, 2.0f);        // speed span
    PlaceF32(kState + 484388, 2.0f);   // frame time
    object = Alloc(13200);
    model = Alloc(8704);
    points = Alloc(48 * 2);
    PlaceU32(object + 144, model);
    PlaceU32(model + 8628, points);
    PlaceU8(model + 8676, 2);
    PlaceF32(object + 164, 0.5f);
    PlaceU32(object + 13192, 64);
    // Rows (0,1,0), (-1,0,0), (0,0,2) and origin (10,20,30).
    PlaceVec3(object + 16, 0, 1, 0);
    PlaceVec3(object + 32, -1, 0, 0);
    PlaceVec3(object + 48, 0, 0, 2);
    PlaceVec3(object + 64, 10, 20, 30);
    PlaceVec3(points, 1, 2, 3);
    PlaceVec3(points + 16, 1, 0, 1);
    PlaceVec3(points + 48, 0, 0, 0);
    PlaceVec3(points + 48 + 16, 0, 1, 0);
  }
  void Emit() {
    ctx.r3.u64 = kState;
    ctx.r4.u64 = object;
    ctx.r5.u64 = 0x40001230;
    sub_820C9280(ctx, base());
  }

  uint32_t object = 0, model = 0, points = 0;
  std::vector<Emission> seen;
  GuestDouble emitter{0x820B1C70, [this](PPCContext& c, uint8_t* b) {
                        Emission e{};
                        e.state = c.r3.u32;
                        e.velocity_a = c.r5.u32;
                        e.velocity_b = c.r6.u32;
                        e.kind = c.r7.u32;
                        e.pair = c.r9.u32;
                        e.rate = c.f1.f64;
                        e.strength = c.f2.f64;
                        e.carry = rex::LoadU32(b, c.r1.u32 + 84);
                        e.force = rex::LoadU8(b, c.r1.u32 + 95);
                        e.table_rate = rex::LoadU8(b, c.r1.u32 + 103);
                        for (uint32_t i = 0; i < 3; ++i) {
                          e.position[i] = rex::LoadF32(b, c.r4.u32 + 4 * i);
                          e.velocity[i] = rex::LoadF32(b, c.r5.u32 + 4 * i);
                        }
                        for (uint32_t i = 0; i < 2; ++i)
                          e.pair_values[i] = rex::LoadF32(b, c.r9.u32 + 4 * i);
                        seen.push_back(e);
                      }};
};

TEST_F(ModelPointEmissionTest, EveryPointIsCarriedThroughTheTransformWithSharedRates) {
  Emit();
  ASSERT_EQ(seen.size(), 2u);
  // k = 0.5: a = 0.75, g = 1 - 0.75 * 0.5, strength = 1 - g², rate = 2 * (0.25 + 0.75),
  // speed = 3 + 1.
  const float positions[2][3] = {{8, 21, 36}, {10, 20, 30}};
  const float velocities[2][3] = {{0, 4, 8}, {-4, 0, 0}};
  for (size_t n = 0; n < 2; ++n) {
    const Emission& e = seen[n];
    EXPECT_EQ(e.state, kState);
    EXPECT_EQ(e.velocity_a, e.velocity_b);
    EXPECT_EQ(e.kind, 9u);
    EXPECT_EQ(e.pair, 0x40001230u);
    EXPECT_EQ(e.rate, 2.0);
    EXPECT_EQ(e.strength, 0.609375);
    EXPECT_EQ(e.carry, 0x8281E54Cu);
    EXPECT_EQ(e.force, 0);
    EXPECT_EQ(e.table_rate, 0);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(e.position[c], positions[n][c]) << "point " << n << " axis " << c;
      EXPECT_EQ(e.velocity[c], velocities[n][c]) << "point " << n << " axis " << c;
    }
  }
}

TEST_F(ModelPointEmissionTest, WornOrHighLevelObjectsAndEmptyModelsEmitNothing) {
  struct Case {
    float wear;
    uint32_t level;
    uint8_t points;
    size_t calls;
  };
  const Case cases[] = {
      {0.9f, 64, 2, 0},           // wear at its bound
      {0.5f, 9999, 2, 0},         // level past 9998
      {0.5f, 9998, 2, 2},         // the highest level still emits
      {0.5f, 64, 0, 0},           // no points
      {-1.0f, 0xFFFFFFFF, 1, 1},  // a negative level counts as low
  };
  for (const Case& k : cases) {
    seen.clear();
    PlaceF32(object + 164, k.wear);
    PlaceU32(object + 13192, k.level);
    PlaceU8(model + 8676, k.points);
    Emit();
    EXPECT_EQ(seen.size(), k.calls) << "wear " << k.wear << " level " << k.level;
  }
}

TEST_F(ModelPointEmissionTest, SecondPointListUsesTheFixedVelocityAndTheSwitchedRate) {
  const uint32_t holder = Alloc(2672), pose = Alloc(160), second = Alloc(48);
  PlaceU32(holder + 2660, pose);
  PlaceVec3(pose, 2, 0, 0);
  PlaceVec3(pose + 16, 0, 2, 0);
  PlaceVec3(pose + 32, 0, 0, 2);
  PlaceVec3(pose + 48, 1, 1, 1);
  PlaceU32(pose + 128, model);
  PlaceU32(model + 8632, second);
  PlaceU8(model + 8677, 1);
  PlaceVec3(second, 1, -1, 0.5f);
  PlaceF32(0x82010C7C, 1.75f);
  for (uint8_t flag : {uint8_t{1}, uint8_t{0}}) {
    seen.clear();
    PlaceU8(0x828BA56F, flag);
    ctx.r3.u64 = kState;
    ctx.r4.u64 = holder;
    sub_820C9540(ctx, base());
    ASSERT_EQ(seen.size(), 1u);
    const Emission& e = seen[0];
    EXPECT_EQ(e.rate, flag ? 3.5 : 0.0);
    EXPECT_EQ(e.strength, 1.0);
    EXPECT_EQ(e.kind, 17u);
    EXPECT_EQ(e.velocity_a, 0x82AB1DF0u);
    EXPECT_EQ(e.velocity_b, 0x82AB1DF0u);
    EXPECT_EQ(e.carry, 0x8281E54Du);
    EXPECT_EQ(e.pair_values[0], 0.0f);
    EXPECT_EQ(e.pair_values[1], 0.0f);
    EXPECT_EQ(e.position[0], 3.0f);
    EXPECT_EQ(e.position[1], -1.0f);
    EXPECT_EQ(e.position[2], 2.0f);
  }
  PlaceU8(model + 8677, 0);
  seen.clear();
  ctx.r3.u64 = kState;
  ctx.r4.u64 = holder;
  sub_820C9540(ctx, base());
  EXPECT_TRUE(seen.empty());
}

}  // namespace
