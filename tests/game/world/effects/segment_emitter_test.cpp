// The segment emitter: its carried count, velocities blended, jittered and kept off a plane.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kAddStreak = 0x8214F6E8;
constexpr uint32_t kKinds = 0x825E6BF0;
constexpr uint32_t kCarried = 0x825E6C54;

constexpr float kScale = 2.3283064e-10f;
constexpr float kC1 = 0.46875f, kC2 = 0.21875f, kLow2 = 0.8f, kOne = 1.0f;
constexpr float kNormalScale = 1.5f, kSpeedScale = 0.3f, kThreshold = 0.0625f;
constexpr float kTime = 3.75f;

struct V3 {
  float x, y, z;
};

struct Model {
  uint32_t s0, s1;
  float Unit() {
    const uint32_t rotated = (s0 << 16) | (s0 >> 16);
    s0 = rotated - ((s0 >> 31) ? 0x10000u : 0u) + s1;
    s1 += s0;
    return static_cast<float>(s0) * kScale;
  }
  // Lanes x, y, z of a box draw: three draws, the last one for x.
  V3 Box(V3 lo, V3 span) {
    const float u1 = Unit(), u2 = Unit(), u3 = Unit();
    return {lo.x + span.x * u3, lo.y + span.y * u2, lo.z + span.z * u1};
  }
};

class SegmentEmitterTest : public GuestTest {
 protected:
  SegmentEmitterTest() {
    PlaceF32(0x8200D594, kScale);
    PlaceF32(0x820063D4, kC1);
    PlaceF32(0x8200F970, kC2);
    PlaceF32(0x8200F980, kLow2);
    PlaceF32(0x82000B34, kOne);
    PlaceF32(0x8200D8B4, kNormalScale);
    PlaceF32(0x8200D6EC, kSpeedScale);
    PlaceF32(0x82000B30, kThreshold);
    for (uint32_t kind = 0; kind < 4; ++kind) {
      PlaceU32(kKinds + 12 * kind, kind);  // streak group = kind
      PlaceF32(kKinds + 12 * kind + 4, 0.4f + 0.1f * kind);
      PlaceF32(kKinds + 12 * kind + 8, 0.7f);
    }
    state = Alloc(0x76430);
    PlaceF32(state + 0x76420, kTime);
    centre = Alloc(16);
    a = Alloc(16);
    b = Alloc(16);
    speed = Alloc(16);
    normal = Alloc(16);
  }
  uint32_t state = 0, centre = 0, a = 0, b = 0, speed = 0, normal = 0;
};

TEST_F(SegmentEmitterTest, CarriedFractionAddsUpAcrossCalls) {
  GuestDouble add(kAddStreak);
  PlaceF32(kCarried, 0);
  PlaceU32(state + 0x763E8, 1);
  PlaceU32(state + 0x763EC, 2);
  const size_t expected[] = {0, 0, 0, 1, 1, 1, 1, 2};
  for (size_t call = 0; call < 8; ++call) {
    ctx.r3.u64 = state;
    ctx.r4.u64 = centre;
    ctx.r5.u64 = a;
    ctx.r6.u64 = b;
    ctx.r7.u64 = speed;
    ctx.r8.u64 = normal;
    ctx.r9.u64 = 1;
    ctx.f1.f64 = 0.25;
    ctx.f2.f64 = 0;
    sub_820B31D0(ctx, base());
    EXPECT_EQ(add.count(), expected[call]) << call;
  }
  EXPECT_EQ(F32(kCarried), 0.0f);

  // A negative rate takes the fraction below zero, with no particle.
  ctx.r3.u64 = state;
  ctx.f1.f64 = -0.75;
  sub_820B31D0(ctx, base());
  EXPECT_EQ(F32(kCarried), -0.75f);
  EXPECT_EQ(add.count(), 2u);
}

TEST_F(SegmentEmitterTest, ParticlesByKind) {
  struct Case {
    const char* what;
    uint32_t kind;
    V3 centre, a, b, speed, normal;
    float count;
  } cases[] = {
      {"a plain kind", 1, {1, 2, 3}, {4, 0, 3}, {-2, 6, 1}, {9, 9, 9}, {0, 1, 0}, 3.5f},
      {"kind 2: fixed blend factors",
       2,
       {0, 0, 0},
       {1, 1, 1},
       {2, -1, 0.5f},
       {9, 9, 9},
       {0.6f, 0.8f, 0},
       4},
      {"kind 3: its own speed", 3, {5, 5, 5}, {3, -4, 0}, {0, -6, 2}, {0, 2, 1}, {0, 1, 0}, 3},
      {"kind 3 at rest: no jitter", 3, {5, 5, 5}, {3, 4, 0}, {1, 6, 2}, {0, 0, 0}, {0, -1, 0}, 2},
      {"a plane facing away from every blend",
       0,
       {0, 0, 0},
       {0, -5, 0},
       {1, -6, 0},
       {0, 0, 0},
       {0, 1, 0},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(kCarried, 0.125f);
    PlaceU32(state + 0x763E8, 0xCAFEBABE);
    PlaceU32(state + 0x763EC, 0x00C0FFEE);
    PlaceVec3(centre, c.centre.x, c.centre.y, c.centre.z);
    PlaceVec3(a, c.a.x, c.a.y, c.a.z);
    PlaceVec3(b, c.b.x, c.b.y, c.b.z);
    PlaceVec3(speed, c.speed.x, c.speed.y, c.speed.z);
    PlaceVec3(normal, c.normal.x, c.normal.y, c.normal.z);

    // Expected, from the description.
    Model m{0xCAFEBABE, 0x00C0FFEE};
    const float x = c.count + 0.125f;
    const int n = static_cast<int>(x);
    const float e1 = 0.4f + 0.1f * c.kind, e2 = 0.7f;
    const float low = c.kind == 2 ? kLow2 : kC2, high = c.kind == 2 ? kOne : kC1;
    const V3 nv = {c.normal.x * kNormalScale, c.normal.y * kNormalScale, c.normal.z * kNormalScale};
    const V3 sv = c.kind == 3 ? c.speed : c.a;
    const float l =
        std::sqrt(std::fmaf(sv.z, sv.z, std::fmaf(sv.x, sv.x, sv.y * sv.y))) * kSpeedScale;
    const V3 jlo = {-(e1 * l), kC2 * l, -(e1 * l)};
    const V3 jspan = {2 * (e1 * l), l * (kC2 + e2) - kC2 * l, 2 * (e1 * l)};
    const V3 clo = {c.centre.x - kC2, c.centre.y - kC2, c.centre.z - kC2};
    const V3 cspan = {(c.centre.x + kC2) - clo.x, (c.centre.y + kC2) - clo.y,
                      (c.centre.z + kC2) - clo.z};
    struct Out {
      V3 p, v;
    };
    std::vector<Out> expected;
    for (int i = 0; i < n; ++i) {
      const float u1 = m.Unit();
      const V3 p = {c.a.x + (c.b.x - c.a.x) * u1, c.a.y + (c.b.y - c.a.y) * u1,
                    c.a.z + (c.b.z - c.a.z) * u1};
      const float f = std::fmaf(m.Unit(), high - low, low);
      const V3 j = m.Box(jlo, jspan);
      V3 v = {p.x * f + j.x, p.y * f + j.y, p.z * f + j.z};
      const float d = std::fmaf(v.x, nv.x, std::fmaf(v.z, nv.z, v.y * nv.y));
      if (d < kThreshold) v = {v.x - nv.x * d, v.y - nv.y * d, v.z - nv.z * d};
      expected.push_back({m.Box(clo, cspan), v});
    }

    std::vector<Out> seen;
    GuestDouble add(kAddStreak, [&](PPCContext& x, uint8_t* bs) {
      auto load = [&](uint32_t at) {
        return V3{rex::LoadF32(bs, at), rex::LoadF32(bs, at + 4), rex::LoadF32(bs, at + 8)};
      };
      seen.push_back({load(x.r4.u32), load(x.r5.u32)});
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = centre;
    ctx.r5.u64 = a;
    ctx.r6.u64 = b;
    ctx.r7.u64 = speed;
    ctx.r8.u64 = normal;
    ctx.r9.u64 = c.kind;
    ctx.f1.f64 = c.count;
    ctx.f2.f64 = -4.5;
    sub_820B31D0(ctx, base());
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      const auto& call = add.calls()[i];
      EXPECT_EQ(call.u32(3), state + 0x2850 + 0xE140 * c.kind);
      EXPECT_EQ(call.f[1], kTime);
      EXPECT_EQ(call.f[2], -4.5);
      EXPECT_EQ(seen[i].p.x, expected[i].p.x);
      EXPECT_EQ(seen[i].p.y, expected[i].p.y);
      EXPECT_EQ(seen[i].p.z, expected[i].p.z);
      EXPECT_EQ(seen[i].v.x, expected[i].v.x);
      EXPECT_EQ(seen[i].v.y, expected[i].v.y);
      EXPECT_EQ(seen[i].v.z, expected[i].v.z);
    }
    EXPECT_EQ(U32(state + 0x763E8), m.s0);
    EXPECT_EQ(U32(state + 0x763EC), m.s1);
    EXPECT_EQ(F32(kCarried), x - static_cast<float>(n));
  }
}

}  // namespace
