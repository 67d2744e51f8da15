// The spray emitter: the emission count and the particles handed to the particle pool.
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
constexpr uint32_t kEffectTypes = 0x8200DC90;
constexpr uint32_t kType = 2;
constexpr uint32_t kEntry = kEffectTypes + 56 * kType;

constexpr float kScale = 2.3283064e-10f;
constexpr float kHalf = 0.46875f;
constexpr float kScaleIn = 0.00390625f;
constexpr float kScaleOut = 256.0f;
constexpr float kRateBase = 0.75f;
constexpr float kRateSpan = 0.5f;
constexpr float kSmallest = 0.6f;
constexpr float kZero = 0.0625f;
constexpr float kOne = 1.0f;
constexpr float kDt = 0.25f;
constexpr float kTime = 17.5f;

struct Effect {
  float velocity_scale = 1.25f, jitter_xz = 0.3f, jitter_y = 0.7f, param_a = 0.2f,
        param_b_low = 0.1f, param_b_high = 0.9f, size_low = 0.5f, size_high = 1.5f,
        rate_per_time = 2.0f, rate_per_call = 1.0f;
};

// The generator and the emitter written from their descriptions, step by step.
struct Model {
  uint32_t s0, s1;
  uint32_t Step() {
    const uint32_t rotated = (s0 << 16) | (s0 >> 16);
    s0 = rotated - ((s0 >> 31) ? 0x10000u : 0u) + s1;
    s1 += s0;
    return s0;
  }
  float Unit() { return static_cast<float>(Step()) * kScale; }
};

struct Particle {
  float velocity[3];
  double f[7];  // f1..f6
  uint8_t force, ring;
};

struct Inputs {
  float rate, size_scale;
  bool carried;
  uint8_t carried_in;
  bool table_rate;
  float h[3], v[3], p0, p1;
};

std::vector<Particle> Expect(Model& m, const Effect& e, const Inputs& in, uint8_t force,
                             uint8_t* carried_out) {
  const float a = in.carried ? static_cast<float>(in.carried_in) * kScaleIn : kHalf;
  const float r = in.rate * std::fmaf(m.Unit(), kRateSpan, kRateBase);
  int32_t n1, n2 = 0;
  float frac;
  if (!in.table_rate) {
    const float x = a + kDt * r;
    n1 = static_cast<int32_t>(x);
    frac = x - static_cast<float>(n1);
  } else {
    const float x1 = a + (kDt * e.rate_per_time) * r;
    n1 = static_cast<int32_t>(x1);
    const float x2 = (x1 - static_cast<float>(n1)) + e.rate_per_call * r;
    n2 = static_cast<int32_t>(x2);
    frac = x2 - static_cast<float>(n2);
  }
  if (in.carried) *carried_out = static_cast<uint8_t>(static_cast<int32_t>(frac * kScaleOut));
  std::vector<Particle> out;
  const float low_size = e.size_low * in.size_scale;
  const float span_size = std::fmaf(e.size_high, in.size_scale, -low_size);
  for (int32_t count = n1 + n2; count > 0;) {
    --count;
    const float size = low_size + m.Unit() * span_size;
    if (!(size > kSmallest)) continue;
    const float j_first = m.Unit(), j_second = m.Unit(), j_third = m.Unit();
    float j[3] = {-e.jitter_xz + 2 * e.jitter_xz * j_third, -e.jitter_y + 2 * e.jitter_y * j_second,
                  -e.jitter_xz + 2 * e.jitter_xz * j_first};
    const float d = std::fmaf(in.h[0], j[0], std::fmaf(in.h[2], j[2], in.h[1] * j[1]));
    if (d < kZero) {
      for (float& x : j) x = -x;
    }
    const float u2 = m.Unit();
    Particle p{};
    for (int k = 0; k < 3; ++k) {
      const float b = in.v[k] * e.velocity_scale;
      const float low = b * kHalf;
      p.velocity[k] = j[k] + (low + (b - low) * u2);
    }
    float w[4];
    for (int k = 3; k >= 0; --k) w[k] = m.Unit();
    const float p1_low = in.p1 * kHalf;
    const float wx = -e.param_a + 2 * e.param_a * w[0];
    const float wy = e.param_b_low + (e.param_b_high - e.param_b_low) * w[1];
    const float wz = p1_low + (in.p1 - p1_low) * w[2];
    const float ww = kZero + kOne * w[3];
    p.f[1] = kTime;
    p.f[2] = std::fmaf(in.p1 - wz, ww, in.p0);
    p.f[3] = wz;
    p.f[4] = wy;
    p.f[5] = size;
    p.f[6] = wx;
    p.force = force;
    p.ring = count >= n1 ? 1 : 0;
    out.push_back(p);
  }
  return out;
}

class SprayTest : public GuestTest {
 protected:
  SprayTest() {
    PlaceF32(0x8200D594, kScale);
    PlaceF32(0x820063D4, kHalf);
    PlaceF32(0x8200FD8C, kScaleIn);
    PlaceF32(0x8200FD84, kScaleOut);
    PlaceF32(0x8200FD88, kRateBase);
    PlaceF32(0x8200F970, kRateSpan);
    PlaceF32(0x8200F9D8, kSmallest);
    PlaceF32(0x82000B30, kZero);
    PlaceF32(0x82000B34, kOne);
    state = Alloc(0x76430);
    PlaceF32(state + 0x76420, kTime);
    PlaceU32(kEntry, 3);  // group 3
    position = Alloc(16);
    PlaceVec3(position, 10, 20, 30);
    h = Alloc(16);
    v = Alloc(16);
    pair = Alloc(8);
    carried = Alloc(4);
  }
  void PlaceEffect(const Effect& e) {
    const float fields[10] = {e.velocity_scale, e.jitter_xz,    e.jitter_y, e.param_a,
                              e.param_b_low,    e.param_b_high, e.size_low, e.size_high,
                              e.rate_per_time,  e.rate_per_call};
    const uint32_t offsets[10] = {0x0C, 0x10, 0x14, 0x18, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34};
    for (int i = 0; i < 10; ++i) PlaceF32(kEntry + offsets[i], fields[i]);
  }

  uint32_t state = 0, position = 0, h = 0, v = 0, pair = 0, carried = 0;
};

TEST_F(SprayTest, EmitsTheCountedParticlesWithTheirDraws) {
  struct Case {
    const char* what;
    Inputs in;
    uint8_t force;
    size_t at_least;  // particles the case is meant to show
  } cases[] = {
      {"plain mode", {12, 1, false, 0, false, {0, 1, 0}, {2, -1, 4}, 0.3f, 1.7f}, 0, 2},
      {"a half-space along x mirrors some jitter",
       {16, 1.2f, false, 0, false, {1, 0, 0.5f}, {-3, 0.5f, 1}, -1, 2.5f},
       1,
       3},
      {"table-rate mode: the first n2 go to ring 1",
       {3, 1, false, 0, true, {0, 1, 0}, {1, 1, 1}, 0.5f, 0.25f},
       0,
       3},
      {"a carried fraction in and out", {7, 1, true, 200, false, {0, 0, 1}, {0, 2, 0}, 0, 1}, 0, 1},
      {"small sizes are skipped after one draw",
       {20, 0.45f, false, 0, false, {0, 1, 0}, {1, 0, 0}, 0, 1},
       0,
       0},
      {"a count of zero", {0.01f, 1, false, 0, false, {0, 1, 0}, {1, 0, 0}, 0, 1}, 0, 0},
  };
  Effect e;
  PlaceEffect(e);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(state + 0x763E8, 0x12345678);
    PlaceU32(state + 0x763EC, 0x0BADF00D);
    Model m{0x12345678, 0x0BADF00D};
    PlaceVec3(h, c.in.h[0], c.in.h[1], c.in.h[2]);
    PlaceVec3(v, c.in.v[0], c.in.v[1], c.in.v[2]);
    PlaceF32(pair, c.in.p0);
    PlaceF32(pair + 4, c.in.p1);
    PlaceU8(carried, c.in.carried_in);
    uint8_t carried_out = c.in.carried_in;
    const std::vector<Particle> expected = Expect(m, e, c.in, c.force, &carried_out);
    ASSERT_GE(expected.size(), c.at_least);

    GuestDouble frame_time(kFrameTime, [](PPCContext& x, uint8_t*) { SetFloatResult(x, kDt); });
    std::vector<Particle> seen;
    GuestDouble add(kAddParticle, [&](PPCContext& x, uint8_t* b) {
      Particle p{};
      for (int k = 0; k < 3; ++k) p.velocity[k] = rex::LoadF32(b, x.r5.u32 + 4 * k);
      p.f[1] = x.f1.f64;
      p.f[2] = x.f2.f64;
      p.f[3] = x.f3.f64;
      p.f[4] = x.f4.f64;
      p.f[5] = x.f5.f64;
      p.f[6] = x.f6.f64;
      p.force = rex::LoadU8(b, x.r1.u32 + 0x5F);
      p.ring = rex::LoadU8(b, x.r1.u32 + 0x67);
      seen.push_back(p);
    });
    const uint32_t frame = stack_top() - 0x100;
    ctx.r1.u64 = frame;
    ctx.r3.u64 = state;
    ctx.r4.u64 = position;
    ctx.r5.u64 = h;
    ctx.r6.u64 = v;
    ctx.r7.u64 = kType;
    ctx.f1.f64 = c.in.rate;
    ctx.r9.u64 = pair;
    ctx.f2.f64 = c.in.size_scale;
    PlaceU32(frame + 0x54, c.in.carried ? carried : 0);
    PlaceU8(frame + 0x5F, c.force);
    PlaceU8(frame + 0x67, c.in.table_rate ? 1 : 0);
    sub_820B2790(ctx, base());

    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(add.calls()[i].u32(3), state + 0x50 + 256 * 3);
      EXPECT_EQ(add.calls()[i].u32(4), position);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(seen[i].velocity[k], expected[i].velocity[k]) << k;
      for (int k = 1; k <= 6; ++k) EXPECT_EQ(seen[i].f[k], expected[i].f[k]) << "f" << k;
      EXPECT_EQ(seen[i].force, expected[i].force);
      EXPECT_EQ(seen[i].ring, expected[i].ring);
    }
    EXPECT_EQ(U32(state + 0x763E8), m.s0);
    EXPECT_EQ(U32(state + 0x763EC), m.s1);
    EXPECT_EQ(U8(carried), carried_out);
    EXPECT_EQ(ctx.r1.u32, frame);
  }
}

}  // namespace
