// The trail emitter: particles stepped along a segment, odd-draw streaks and the second pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kAddTrail = 0x8214DF38;
constexpr uint32_t kAddStreak = 0x8214F6E8;
constexpr uint32_t kCarried = 0x825E6C50;

constexpr float kScale = 2.3283064e-10f;
constexpr float kC1 = 0.46875f, kC2 = 0.21875f, kCap = 1.0f;
constexpr float kLimit = 100.0f, kSpeedScale = 0.05f, kRateScale = 1.5f;
constexpr float kA = -0.3f, kB = 0.35f, kYB = 0.9f, kD = -0.2f, kE = 0.25f, kYC = 0.6f;
constexpr float kP = -0.1f;
constexpr float kTime = 8.25f;

struct V3 {
  float x, y, z;
};

struct Model {
  uint32_t s0, s1;
  uint32_t Step() {
    const uint32_t rotated = (s0 << 16) | (s0 >> 16);
    s0 = rotated - ((s0 >> 31) ? 0x10000u : 0u) + s1;
    s1 += s0;
    return s0;
  }
  float Unit() { return static_cast<float>(Step()) * kScale; }
  V3 Box(V3 lo, V3 span) {
    const float u1 = Unit(), u2 = Unit(), u3 = Unit();
    return {lo.x + span.x * u3, lo.y + span.y * u2, lo.z + span.z * u1};
  }
};

struct Particle {
  bool streak;
  V3 p, v;
  double height;
  uint32_t flag;
};

class TrailTest : public GuestTest {
 protected:
  TrailTest() {
    PlaceF32(0x8200D594, kScale);
    PlaceF32(0x820063D4, kC1);
    PlaceF32(0x8200F970, kC2);
    PlaceF32(0x82000B34, kCap);
    PlaceF32(0x8200FDA4, kLimit);
    PlaceF32(0x8202C4E4, kSpeedScale);
    PlaceF32(0x8200F990, kRateScale);
    PlaceF32(0x8202C4EC, kA);
    PlaceF32(0x8200D6E8, kB);
    PlaceF32(0x8200FD98, kYB);
    PlaceF32(0x8200FDA0, kD);
    PlaceF32(0x8200D5F0, kE);
    PlaceF32(0x8200FD94, kYC);
    PlaceF32(0x8200FD9C, kP);
    state = Alloc(0x76430);
    PlaceF32(state + 0x76420, kTime);
    start = Alloc(16);
    segment = Alloc(16);
    velocity = Alloc(16);
  }
  uint32_t state = 0, start = 0, segment = 0, velocity = 0;
};

TEST_F(TrailTest, ParticlesAlongTheSegment) {
  struct Case {
    const char* what;
    V3 s, d, v;
    uint32_t flag;
    float rate, carried;
    size_t passes;
  } cases[] = {
      {"one pass of three", {1, 2, 3}, {3, 1.5f, -6}, {2, 1, -3}, 0x100, 2.75f, 0.5f, 1},
      {"one particle sits at the start", {1, 2, 3}, {3, 1.5f, -6}, {2, 1, -3}, 0, 1.0f, 0.25f, 1},
      {"a fast source: boxes scaled by the cap", {0, 0, 0}, {1, 0, 0}, {12, 0, 0}, 0, 4.0f, 0, 1},
      {"two passes share the fraction", {-4, 0, 2}, {0, 2, 8}, {1, -1, 1}, 0x7, 2.5f, 0.75f, 2},
      {"no particle", {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, 0, 0.25f, 0.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceVec3(start, c.s.x, c.s.y, c.s.z);
    PlaceVec3(segment, c.d.x, c.d.y, c.d.z);
    PlaceVec3(velocity, c.v.x, c.v.y, c.v.z);
    PlaceF32(kCarried, c.carried);
    PlaceU32(state + 0x763E8, 0x600DF00D);
    PlaceU32(state + 0x763EC, 0x13572468);

    Model m{0x600DF00D, 0x13572468};
    const float q = std::fmaf(c.v.x, c.v.x, std::fmaf(c.v.z, c.v.z, c.v.y * c.v.y));
    const float s = q > kLimit ? kCap : std::sqrt(q) * kSpeedScale;
    const V3 low = {c.v.x * kC2, c.v.y * kC2, c.v.z * kC2};
    const V3 span = {c.v.x * kC1 - low.x, c.v.y * kC1 - low.y, c.v.z * kC1 - low.z};
    const V3 blo = {s * kA, s * kC1, s * kA};
    const V3 bspan = {s * kB - s * kA, s * kYB - s * kC1, s * kB - s * kA};
    const V3 clo = {s * kD, s * kC2, s * kD};
    const V3 cspan = {s * kE - s * kD, s * kYC - s * kC2, s * kE - s * kD};
    std::vector<Particle> expected;
    float carried = c.carried;
    for (size_t pass = 0; pass < c.passes; ++pass) {
      const uint32_t flag = pass == 0 ? c.flag : 0;
      const float x = (flag & 0xFF) ? std::fmaf(c.rate, kRateScale, carried) : carried + c.rate;
      const int n = static_cast<int>(x);
      carried = x - static_cast<float>(n);
      if (n < 1) continue;
      const float step = kCap / static_cast<float>(n);
      V3 at = c.s;
      float g = 0.5f;
      for (int i = 0; i < n; ++i) {
        const float u = m.Unit();
        const V3 j1 = m.Box(blo, bspan);
        const V3 v = {(low.x + span.x * u) + j1.x, (low.y + span.y * u) + j1.y,
                      (low.z + span.z * u) + j1.z};
        const V3 j2 = m.Box({kP, kP, kP}, {kC1, kC1, kC1});
        const V3 p = {at.x + j2.x, at.y + j2.y, at.z + j2.z};
        expected.push_back({false, p, v, g, flag});
        if (m.Step() & 1) {
          const float u2 = m.Unit();
          const V3 j3 = m.Box(clo, cspan);
          expected.push_back({true,
                              p,
                              {(low.x + span.x * u2) + j3.x, (low.y + span.y * u2) + j3.y,
                               (low.z + span.z * u2) + j3.z},
                              g,
                              0});
        }
        at = {at.x + c.d.x * step, at.y + c.d.y * step, at.z + c.d.z * step};
        g = g + c.d.y * step;
      }
    }

    std::vector<Particle> seen;
    auto load = [](uint8_t* b, uint32_t at) {
      return V3{rex::LoadF32(b, at), rex::LoadF32(b, at + 4), rex::LoadF32(b, at + 8)};
    };
    GuestDouble trail(kAddTrail, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, state + 0x48E90);
      EXPECT_EQ(x.f1.f64, kTime);
      seen.push_back({false, load(b, x.r4.u32), load(b, x.r5.u32), x.f2.f64, x.r8.u32});
    });
    GuestDouble streak(kAddStreak, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r3.u32, state + 0x2850);
      EXPECT_EQ(x.f1.f64, kTime);
      seen.push_back({true, load(b, x.r4.u32), load(b, x.r5.u32), x.f2.f64, 0});
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = start;
    ctx.r5.u64 = segment;
    ctx.r6.u64 = velocity;
    ctx.r9.u64 = c.flag;
    ctx.f1.f64 = c.rate;
    ctx.f2.f64 = 0.5;
    sub_820B2C88(ctx, base());

    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      const Particle &a = seen[i], &e = expected[i];
      EXPECT_EQ(a.streak, e.streak);
      EXPECT_EQ(a.p.x, e.p.x);
      EXPECT_EQ(a.p.y, e.p.y);
      EXPECT_EQ(a.p.z, e.p.z);
      EXPECT_EQ(a.v.x, e.v.x);
      EXPECT_EQ(a.v.y, e.v.y);
      EXPECT_EQ(a.v.z, e.v.z);
      EXPECT_EQ(a.height, e.height);
      EXPECT_EQ(a.flag, e.flag);
    }
    EXPECT_EQ(F32(kCarried), carried);
    EXPECT_EQ(U32(state + 0x763E8), m.s0);
    EXPECT_EQ(U32(state + 0x763EC), m.s1);
  }
}

}  // namespace
