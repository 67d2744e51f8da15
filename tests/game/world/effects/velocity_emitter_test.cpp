// The emitter with velocities along a segment: count, boxes, velocities and ring selectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kFrameTime = 0x8214D9A8;
constexpr uint32_t kAddParticle = 0x8214D788;
constexpr uint32_t kType = 5;
constexpr uint32_t kEntry = 0x8200DC90 + 56 * kType;

constexpr float kScale = 2.3283064e-10f;
constexpr float kHalf = 0.46875f, kRateBase = 0.75f, kRateSpan = 0.5f, kSmallest = 0.55f;
constexpr float kZero = 0.0625f, kOne = 1.0f, kFrameConst = 0.3f, kFactorHigh = 1.7f;
constexpr float kDt = 0.25f, kTime = 2.125f;
// Effect type: velocity scale, jitter xz, jitter y, parameter a, b low, b high, size low,
// size high, rate per time, rate per call.
constexpr float kE[10] = {1.25f, 0.3f, 0.7f, 0.2f, 0.1f, 0.9f, 0.5f, 1.5f, 2.0f, 1.0f};
constexpr uint32_t kOffsets[10] = {0x0C, 0x10, 0x14, 0x18, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34};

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
  V3 Box(V3 lo, V3 span) {
    const float u1 = Unit(), u2 = Unit(), u3 = Unit();
    return {lo.x + span.x * u3, lo.y + span.y * u2, lo.z + span.z * u1};
  }
};
struct Particle {
  V3 v;
  double f[7];
  uint8_t force, ring;
};

class VelocityEmitterTest : public GuestTest {
 protected:
  VelocityEmitterTest() {
    PlaceF32(0x8200D594, kScale);
    PlaceF32(0x820063D4, kHalf);
    PlaceF32(0x8200FD88, kRateBase);
    PlaceF32(0x8200F970, kRateSpan);
    PlaceF32(0x8200F9D8, kSmallest);
    PlaceF32(0x82000B30, kZero);
    PlaceF32(0x82000B34, kOne);
    PlaceF32(0x8200FA08, kFrameConst);
    PlaceF32(0x8200FD80, kFactorHigh);
    PlaceU32(kEntry, 7);
    for (int i = 0; i < 10; ++i) PlaceF32(kEntry + kOffsets[i], kE[i]);
    state = Alloc(0x76430);
    PlaceF32(state + 0x76420, kTime);
    position = Alloc(16);
    a = Alloc(16);
    b = Alloc(16);
    pair = Alloc(8);
  }
  uint32_t state = 0, position = 0, a = 0, b = 0, pair = 0;
};

TEST_F(VelocityEmitterTest, ParticlesOverATableOfInputs) {
  struct Case {
    const char* what;
    float rate, size_scale;
    bool table_rate;
    V3 a, b;
    float t0, t1;
  } cases[] = {
      {"plain mode", 14, 1, false, {1, 2, 3}, {-2, 5, 0}, 0.25f, 1.75f},
      {"table-rate mode: ring 1 for count above n1", 3, 1, true, {0, 1, 0}, {1, 1, 1}, 1, 2},
      {"equal velocities", 10, 1.1f, false, {2, -1, 0.5f}, {2, -1, 0.5f}, 0, 1},
      {"small sizes dropped after three steps", 20, 0.4f, false, {1, 1, 1}, {0, 0, 0}, 0, 1},
      {"a negative rate", -8, 1, false, {1, 1, 1}, {0, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(state + 0x763E8, 0x0F1E2D3C);
    PlaceU32(state + 0x763EC, 0x4B5A6978);
    PlaceVec3(a, c.a.x, c.a.y, c.a.z);
    PlaceVec3(b, c.b.x, c.b.y, c.b.z);
    PlaceF32(pair, c.t0);
    PlaceF32(pair + 4, c.t1);

    Model m{0x0F1E2D3C, 0x4B5A6978};
    const float r = c.rate * std::fmaf(m.Unit(), kRateSpan, kRateBase);
    int n1, n2 = 0;
    if (!c.table_rate) {
      n1 = static_cast<int>(kHalf + kDt * r);
    } else {
      const float x1 = kHalf + (kDt * kE[8]) * r;
      n1 = static_cast<int>(x1);
      n2 = static_cast<int>((x1 - static_cast<float>(n1)) + kE[9] * r);
    }
    const float size_low = c.size_scale * kE[6];
    const V3 s_lo = {size_low, -kE[3], kE[4]};
    const V3 s_span = {c.size_scale * kE[7] - size_low, kE[3] + kE[3], kE[5] - kE[4]};
    const V3 l_lo = {c.t1 * kHalf, kZero, kE[0] * kFrameConst};
    const V3 l_span = {c.t1 - c.t1 * kHalf, kOne, kE[0] * kFactorHigh - kE[0] * kFrameConst};
    const V3 j_lo = {-kE[1], kZero, -kE[1]};
    const V3 j_span = {kE[1] + kE[1], kE[2], kE[1] + kE[1]};
    std::vector<Particle> expected;
    for (int count = n1 + n2; count > 0;) {
      --count;
      const V3 s = m.Box(s_lo, s_span);
      if (!(s.x > kSmallest)) continue;
      const V3 l = m.Box(l_lo, l_span);
      const float u = m.Unit();
      const V3 p = {c.a.x + (c.b.x - c.a.x) * u, c.a.y + (c.b.y - c.a.y) * u,
                    c.a.z + (c.b.z - c.a.z) * u};
      const V3 j = m.Box(j_lo, j_span);
      Particle e{{l.z * p.x + j.x, l.z * p.y + j.y, l.z * p.z + j.z},
                 {0, kTime, std::fmaf(c.t1 - l.x, l.y, c.t0), l.x, s.z, s.x, s.y},
                 1,
                 static_cast<uint8_t>(count > n1 ? 1 : 0)};
      expected.push_back(e);
    }
    if (c.table_rate) {
      ASSERT_GE(n2, 2);
      EXPECT_EQ(expected.front().ring, 1);
    }

    GuestDouble frame_time(kFrameTime, [](PPCContext& x, uint8_t*) { SetFloatResult(x, kDt); });
    std::vector<Particle> seen;
    GuestDouble add(kAddParticle, [&](PPCContext& x, uint8_t* bs) {
      Particle p{{rex::LoadF32(bs, x.r5.u32), rex::LoadF32(bs, x.r5.u32 + 4),
                  rex::LoadF32(bs, x.r5.u32 + 8)},
                 {0, x.f1.f64, x.f2.f64, x.f3.f64, x.f4.f64, x.f5.f64, x.f6.f64},
                 rex::LoadU8(bs, x.r1.u32 + 0x5F),
                 rex::LoadU8(bs, x.r1.u32 + 0x67)};
      seen.push_back(p);
    });
    const uint32_t frame = stack_top() - 0x100;
    ctx.r1.u64 = frame;
    ctx.r3.u64 = state;
    ctx.r4.u64 = position;
    ctx.r5.u64 = a;
    ctx.r6.u64 = b;
    ctx.r7.u64 = kType;
    ctx.f1.f64 = c.rate;
    ctx.r9.u64 = pair;
    ctx.f2.f64 = c.size_scale;
    PlaceU32(frame + 0x54, 0);
    PlaceU8(frame + 0x5F, 1);
    PlaceU8(frame + 0x67, c.table_rate ? 1 : 0);
    sub_820B1C70(ctx, base());

    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(add.calls()[i].u32(3), state + 0x50 + 256 * 7);
      EXPECT_EQ(add.calls()[i].u32(4), position);
      EXPECT_EQ(seen[i].v.x, expected[i].v.x);
      EXPECT_EQ(seen[i].v.y, expected[i].v.y);
      EXPECT_EQ(seen[i].v.z, expected[i].v.z);
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(seen[i].f[k], expected[i].f[k]) << "f" << k;
      EXPECT_EQ(seen[i].force, 1);
      EXPECT_EQ(seen[i].ring, expected[i].ring);
    }
    EXPECT_EQ(U32(state + 0x763E8), m.s0);
    EXPECT_EQ(U32(state + 0x763EC), m.s1);
  }
}

}  // namespace
