// One object's particle effect: the burst point in the object's frame under its height ceiling,
// the falloff that ends the emission, the two streams' counts and carried fractions, and each
// particle's place, velocity and values on a parallelogram fixed to the object.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x827A7DD0;
constexpr uint32_t kCarryB = 0x8281E550, kCarryA = 0x8281E554;

struct Burst {
  uint32_t record;
  float w[4], up[4], v[3];
};

struct Particle {
  uint32_t batch;
  float p[3], v[3];
  double now, span, start, one, f, r1;
  uint8_t spacing, list;
};

class ObjectEmitterTest : public GuestTest {
 protected:
  ObjectEmitterTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82010CA4, 0.25f);  // ageing of states other than 1
    PlaceF32(0x8200FD38, 1.0f);   // burst age
    PlaceF32(0x8200F970, 0.5f);
    PlaceF64(0x8200F9C0, 0.25);
    PlaceF64(0x8200ED18, 0.5);
    PlaceF32(0x8200F990, 1.5f);  // list-B rate
    PlaceF32(0x8200D594, 0.0f);  // inline draws are 0
    PlaceF32(0x8202C4E0, -0.5f);
    PlaceF32(0x8200ED80, 0.25f);
    PlaceF32(0x8202C4F8, 0.75f);
    PlaceF32(0x82010C9C, 0.125f);
    PlaceF32(0x82010CA0, 1.0f);
    PlaceF32(0x8200FDF4, 2.0f);
    PlaceF32(0x82010C24, 3.0f);
    PlaceF32(0x8200D778, 4.0f);
    PlaceF32(kWorld + 484384, 2.0f);  // now
    PlaceF32(kWorld + 484388, 0.4f);  // frame step
    PlaceU32(kWorld + 484328, 0x12345678);
    PlaceU32(kWorld + 484332, 0x9ABCDEF0);
    PlaceF32(kCarryB, 0.0f);
    PlaceF32(kCarryA, 1.5f);

    object = Alloc(2672);
    transform = Alloc(64);
    aux = Alloc(12896);
    model = Alloc(160);
    const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 5, 20, 7};
    for (uint32_t i = 0; i < 16; ++i) PlaceF32(transform + 4 * i, rows[i]);
    PlaceU32(object + 516, transform);
    PlaceU32(object + 2660, model);
    PlaceU32(object + 2664, aux);
    PlaceVec3(object + 176, 3, 0, 4);  // speed 5
    PlaceVec3(object + 464, 2, 0, 4);
    PlaceVec3(object + 480, -2, 0, -4);
    PlaceF32(aux + 12848, 2.0f);
    PlaceF32(aux + 12856, 1.0f);
    PlaceF32(aux + 2668, 0.25f);
    PlaceF32(aux + 12860, 0.0f);  // age 2: falloff 1 - 0.5^2
    PlaceU8(aux + 12893, 0x02);
  }
  void Run() { rex::ppc::Call(ctx, base(), sub_820CB148, kWorld, object, uint64_t{0x1122}); }
  uint8_t Flags() const { return U8(aux + 12893); }

  uint32_t object = 0, transform = 0, aux = 0, model = 0;
  std::vector<Burst> bursts;
  std::vector<Particle> particles;
  std::vector<float> box;
  float drawn[4] = {0.5f, 0.25f, 0.3f, 0.4f};  // R from the random box
  GuestDouble burst{0x820B6C50, [this](PPCContext& x, uint8_t* m) {
                      Burst b{x.r3.u32, {}, {}, {}};
                      for (uint32_t i = 0; i < 4; ++i) {
                        b.w[i] = rex::LoadF32(m, x.r4.u32 + 4 * i);
                        b.up[i] = rex::LoadF32(m, x.r5.u32 + 4 * i);
                      }
                      for (uint32_t i = 0; i < 3; ++i) b.v[i] = rex::LoadF32(m, x.r6.u32 + 4 * i);
                      bursts.push_back(b);
                    }};
  GuestDouble pair{0x820BF410, [this](PPCContext& x, uint8_t* m) {
                     EXPECT_EQ(x.r4.u32, model + 156);
                     rex::StoreF32(m, x.r3.u32, 2.0f);
                     rex::StoreF32(m, x.r3.u32 + 4, 4.0f);
                   }};
  GuestDouble rate{0x8214D9A8, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 0.5); }};
  GuestDouble draw{0x820B08A0, [this](PPCContext& x, uint8_t* m) {
                     EXPECT_EQ(x.r5.u32, kWorld + 484328);
                     box.clear();
                     for (uint32_t i = 0; i < 8; ++i)
                       box.push_back(rex::LoadF32(m, x.r4.u32 + 4 * i));
                     for (uint32_t i = 0; i < 4; ++i) rex::StoreF32(m, x.r3.u32 + 4 * i, drawn[i]);
                   }};
  GuestDouble queue{0x8214D788, [this](PPCContext& x, uint8_t* m) {
                      Particle p{};
                      p.batch = x.r3.u32;
                      for (uint32_t i = 0; i < 3; ++i) {
                        p.p[i] = rex::LoadF32(m, x.r4.u32 + 4 * i);
                        p.v[i] = rex::LoadF32(m, x.r5.u32 + 4 * i);
                      }
                      p.now = x.f1.f64;
                      p.span = x.f2.f64;
                      p.start = x.f3.f64;
                      p.one = x.f4.f64;
                      p.f = x.f5.f64;
                      p.r1 = x.f6.f64;
                      p.spacing = rex::LoadU8(m, x.r1.u32 + 95);
                      p.list = rex::LoadU8(m, x.r1.u32 + 103);
                      particles.push_back(p);
                      SetResult(x, 0u);  // refused: the loop still goes on
                    }};
};

TEST_F(ObjectEmitterTest, BurstPointUnderTheCeilingAndOnlyOnceOldEnough) {
  struct Case {
    const char* what;
    float start, bz, allowance;
    bool burst;
    float w[3];
  };
  const Case cases[] = {
      {"clamped to the ceiling row3.y - allowance", 0, 1, 0.25f, true, {11, 4.75f, 21.5f}},
      {"z not above zero takes the floor", 0, -1, 0.25f, true, {11, 4.75f, 20.25f}},
      {"allowance of one or more is replaced", 0, 1, 1.0f, true, {11, 4.5f, 21.5f}},
      {"effect not yet old enough", 1.0f, 1, 0.25f, false, {}},
  };
  for (const Case& k : cases) {
    bursts.clear();
    PlaceU8(aux + 12893, 0x06);
    PlaceF32(aux + 12860, k.start);
    PlaceF32(aux + 12856, k.bz);
    PlaceF32(aux + 2668, k.allowance);
    Run();
    EXPECT_EQ(Flags(), k.burst ? 0x02 : 0x06) << k.what;
    ASSERT_EQ(bursts.size(), k.burst ? 1u : 0u) << k.what;
    if (!k.burst) continue;
    const Burst& b = bursts[0];
    EXPECT_EQ(b.record, 0x8281E420u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(b.w[c], k.w[c]) << k.what << " " << c;
    EXPECT_EQ(b.w[3], 7.0f);
    EXPECT_EQ(b.up[1], 1.0f);
    EXPECT_EQ(b.v[0], 3.0f);
    EXPECT_EQ(b.v[2], 4.0f);
  }
}

TEST_F(ObjectEmitterTest, FalloffAtTheFloorEndsTheEmission) {
  struct Case {
    const char* what;
    int8_t state;
    float start;
    uint8_t flags_after;
  };
  const Case cases[] = {
      {"other states age by the slow constant", 0, -2.0f, 0x00},
      {"state 1 ages by the fast one", 1, 0.0f, 0x00},
      {"above the floor the emission keeps running", 0, 0.0f, 0x02},
  };
  for (const Case& k : cases) {
    particles.clear();
    PlaceU8(aux + 12893, 0x02);
    PlaceU8(object + 624, static_cast<uint8_t>(k.state));
    PlaceF32(aux + 12860, k.start);
    Run();
    EXPECT_EQ(Flags(), k.flags_after) << k.what;
    EXPECT_EQ(particles.empty(), k.flags_after == 0) << k.what;
  }
}

TEST_F(ObjectEmitterTest, StreamsSplitTheParticlesAndCarryTheirFractions) {
  const uint32_t s0 = U32(kWorld + 484328), s1 = U32(kWorld + 484332);
  Run();
  // List B: 0 + 1.5 * (0.75 * 5 * 0.4) = 2.25; list A: the carried 1.5 (its rate factor is c0).
  EXPECT_EQ(F32(kCarryB), 0.25f);
  EXPECT_EQ(F32(kCarryA), 0.5f);
  ASSERT_EQ(particles.size(), 3u);
  EXPECT_EQ(particles[0].list, 1);
  EXPECT_EQ(particles[1].list, 1);
  EXPECT_EQ(particles[2].list, 0);

  // Edges U = (4, 0, 0) and V = (0, 0, 8) about the centre (10, 5, 20); every inline draw is 0,
  // so the offset is the lower end k2 * f of both edges.
  const Particle& p = particles[0];
  EXPECT_EQ(p.batch, kWorld + 1872);
  const float pos[3] = {8.5f, 5.0f, 17.0f}, vel[3] = {0.0f, 0.0f, -0.5f};
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(p.p[c], pos[c]) << c;
    EXPECT_EQ(p.v[c], vel[c]) << c;
  }
  EXPECT_EQ(p.now, 2.0);
  EXPECT_FLOAT_EQ(p.span, 0.4);
  EXPECT_FLOAT_EQ(p.start, 0.3);
  EXPECT_EQ(p.one, 1.0);
  EXPECT_EQ(p.f, 0.75);
  EXPECT_EQ(p.r1, 0.25);
  EXPECT_EQ(p.spacing, 0);
  const std::vector<float> want_box = {0.125f, 0.125f, 2.0f, 0.5f, 1.0f, 2.0f, 10.0f, 7.5f};
  EXPECT_EQ(box, want_box);

  // Three inline draws per particle on the context's own generator.
  rex::StoreU32(base(), 0x80000000, s0);
  rex::StoreU32(base(), 0x80000004, s1);
  for (int i = 0; i < 9; ++i)
    world_random::StepRandom(base(), rex::GuestRef<world_random::RandomState>(0x80000000));
  EXPECT_EQ(U32(kWorld + 484328), U32(0x80000000));
  EXPECT_EQ(U32(kWorld + 484332), U32(0x80000004));
}

TEST_F(ObjectEmitterTest, SpanWhenTheStartReachesOneOrTheEndPassesIt) {
  struct Case {
    float r2, r3;
    double start, span;
  };
  const Case cases[] = {
      {0.3f, 0.4f, 0.3f, 0.4f}, {0.75f, 0.5f, 0.75f, 0.25f}, {1.5f, 0.5f, 1.0f, 0.0f}};
  for (const Case& k : cases) {
    particles.clear();
    drawn[2] = k.r2;
    drawn[3] = k.r3;
    PlaceF32(kCarryA, 0.0f);
    PlaceF32(kCarryB, 0.0f);
    Run();
    ASSERT_FALSE(particles.empty());
    EXPECT_FLOAT_EQ(particles[0].start, k.start) << k.r2;
    EXPECT_FLOAT_EQ(particles[0].span, k.span) << k.r2;
  }
}

TEST_F(ObjectEmitterTest, StationaryObjectKeepsTheFractionsAndEmitsNothing) {
  PlaceVec3(object + 176, 0, 0, 0);
  PlaceF32(kCarryB, 0.625f);
  PlaceF32(kCarryA, 0.5f);
  Run();
  EXPECT_TRUE(particles.empty());
  EXPECT_EQ(F32(kCarryB), 0.625f);
  EXPECT_EQ(F32(kCarryA), 0.5f);
  EXPECT_EQ(Flags(), 0x02);
}

}  // namespace
