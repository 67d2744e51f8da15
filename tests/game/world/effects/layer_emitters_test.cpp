// Layer particle emitters: four counted layers, and the thrown kind's fixed count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/arith.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr float kScale = 2.3283064e-10f;
constexpr uint32_t kTable = 0x825E6C60;
constexpr uint32_t kFractions = 0x8281E52C;
constexpr uint32_t kManager = 0x827A7DD0;
constexpr float kTime = 12.5f;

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
  void Box4(const float lo[4], const float span[4], float out[4]) {
    float u[4];
    for (float& x : u) x = Unit();
    for (int k = 0; k < 4; ++k) out[k] = lo[k] + span[k] * u[3 - k];
  }
};
struct Particle {
  uint32_t group;
  V3 p, v;
  double f[7];
  uint8_t force, ring;
};

class LayerTest : public GuestTest {
 protected:
  LayerTest() {
    PlaceF32(0x8200D594, kScale);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82000B30, 0.0625f);
    PlaceF32(0x82002C04, 0.75f);
    PlaceF32(0x82004638, 0.5f);
    PlaceF32(0x8202C4E0, -0.5f);
    PlaceF32(0x8200FE14, 0.2f);
    PlaceF32(0x8200FE10, 0.6f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(kManager + 0x76420, kTime);
    record = Alloc(0x100);
    point = Alloc(16);
    PlaceVec3(point, 1, 2, 3);
  }
  GuestDouble Recorder(std::vector<Particle>& seen) {
    return GuestDouble(0x8214D788, [&seen](PPCContext& x, uint8_t* b) {
      auto load = [&](uint32_t at) {
        return V3{rex::LoadF32(b, at), rex::LoadF32(b, at + 4), rex::LoadF32(b, at + 8)};
      };
      seen.push_back({x.r3.u32,
                      load(x.r4.u32),
                      load(x.r5.u32),
                      {0, x.f1.f64, x.f2.f64, x.f3.f64, x.f4.f64, x.f5.f64, x.f6.f64},
                      rex::LoadU8(b, x.r1.u32 + 0x5F),
                      rex::LoadU8(b, x.r1.u32 + 0x67)});
    });
  }
  uint32_t record = 0, point = 0;
};

void ExpectSame(const std::vector<Particle>& seen, const std::vector<Particle>& expected) {
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    const Particle &a = seen[i], &e = expected[i];
    EXPECT_EQ(a.group, e.group);
    EXPECT_EQ(a.p.x, e.p.x);
    EXPECT_EQ(a.p.y, e.p.y);
    EXPECT_EQ(a.p.z, e.p.z);
    EXPECT_EQ(a.v.x, e.v.x);
    EXPECT_EQ(a.v.y, e.v.y);
    EXPECT_EQ(a.v.z, e.v.z);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(a.f[k], e.f[k]) << "f" << k;
    EXPECT_EQ(a.force, e.force);
    EXPECT_EQ(a.ring, e.ring);
  }
}

TEST_F(LayerTest, FourLayersCarryTheirFractions) {
  // Layer j: group 10 + j (high byte set: only the low 24 bits count), rate factor 0.4 + 0.5 j.
  for (uint32_t j = 0; j < 4; ++j) {
    const uint32_t e = kTable + 64 * j;
    PlaceU32(e, 0xAB000000 + 10 + j);
    const float fields[15] = {0.4f + 0.5f * j, 0.3f, 0.1f, 0.9f, 1.25f, 0.2f, -0.1f, 0.4f,
                              0.35f,           0.1f, 0.2f, 0.3f, 0.8f,  0.5f, 0.7f};
    for (uint32_t k = 0; k < 15; ++k) PlaceF32(e + 4 + 4 * k, fields[k]);
  }
  for (uint32_t j = 0; j < 4; ++j) PlaceF32(kFractions + 4 * j, 0.25f * j);
  PlaceU32(record + 0xF0, 0x31415926);
  PlaceU32(record + 0xF4, 0x27182818);
  Model m{0x31415926, 0x27182818};
  float fractions[4] = {0, 0.25f, 0.5f, 0.75f};
  std::vector<Particle> expected;
  for (int call = 0; call < 2; ++call) {
    const float u0 = m.Unit();
    const float r = (1.5f * 2.0f) * (0.75f + u0 * 0.5f);
    for (uint32_t j = 0; j < 4; ++j) {
      const float rate = 0.4f + 0.5f * j;
      const float x = std::fmaf(rate, r, fractions[j]);
      int n = static_cast<int>(x);
      fractions[j] = x - static_cast<float>(n);
      const float lo4[4] = {0.1f, 0.2f, 0.3f, 0.5f};
      const float span4[4] = {1.0f - 0.1f, 1.0f - 0.2f, 0.8f - 0.3f, 0.7f - 0.5f};
      for (; n > 0; --n) {
        const V3 j1 = m.Box({-0.3f, 0.1f, -0.3f}, {0.6f, 0.9f - 0.1f, 0.6f});
        const V3 j2 = m.Box({-0.2f, -0.1f, -0.2f}, {0.4f, 0.4f - -0.1f, 0.4f});
        const float u = m.Unit();
        float w[4];
        m.Box4(lo4, span4, w);
        expected.push_back({kManager + 0x50 + 256 * (10 + j),
                            {1 + j1.x, 2 + j1.y, 3 + j1.z},
                            {1.25f * j1.x + j2.x, 0.0625f * j1.y + j2.y, 1.25f * j1.z + j2.z},
                            {0, kTime, w[2], w[3], w[0], w[1], -0.35f + u * 0.7f},
                            1,
                            1});
      }
    }
  }
  std::vector<Particle> seen;
  GuestDouble add = Recorder(seen);
  for (int call = 0; call < 2; ++call) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = point;
    ctx.f1.f64 = 1.5;
    ctx.f2.f64 = 99;
    ctx.f3.f64 = 2.0;
    sub_820B6780(ctx, base());
  }
  ASSERT_GE(expected.size(), 4u);
  ExpectSame(seen, expected);
  for (uint32_t j = 0; j < 4; ++j) EXPECT_EQ(F32(kFractions + 4 * j), fractions[j]) << j;
  EXPECT_EQ(U32(record + 0xF0), m.s0);
  EXPECT_EQ(U32(record + 0xF4), m.s1);
}

TEST_F(LayerTest, ThrownKindEmitsItsFixedCount) {
  const uint32_t e = kTable + 64 * 4;
  PlaceU32(e, 0x00000007);
  // s from 0.5 to 1.5, y factor 2, jitter xz 0.1, jitter y 0.2..0.4, weight y 0.3..0.6,
  // direction factor 0.75, weight x 0.1..0.2, weight z 0.05, time spread 0.25, f2 4.5, f3 5.5.
  const float fields[16] = {0.5f,  1.5f, 2.0f, 0.1f,  0.2f,  0.4f, 0.3f, 0.6f,
                            0.75f, 0.1f, 0.2f, 0.05f, 0.25f, 4.5f, 5.5f, 0};
  for (uint32_t k = 0; k < 15; ++k) PlaceF32(e + 8 + 4 * k, fields[k]);
  PlaceU8(e + 0x44, 1);
  const uint32_t v1 = Alloc(16), v2 = Alloc(16);
  PlaceVec3(v1, 4, 0, -4);
  PlaceVec3(v2, 0, 8, 2);
  for (uint32_t count : {3u, 0u}) {
    SCOPED_TRACE(count);
    PlaceU32(e + 4, count);
    PlaceU32(record + 0xF0, 0x0BADCAFE);
    PlaceU32(record + 0xF4, 0x00FACADE);
    Model m{0x0BADCAFE, 0x00FACADE};
    std::vector<Particle> expected;
    const float lo4[4] = {0.1f, 0.3f, -0.05f, kTime};
    const float span4[4] = {0.2f - 0.1f, 0.6f - 0.3f, 0.05f - -0.05f, (kTime + 0.25f) - kTime};
    for (uint32_t i = 0; i < count; ++i) {
      float w[4];
      m.Box4(lo4, span4, w);
      const V3 c = m.Box({-0.5f, 0.2f, -0.5f}, {1, 0.6f, 1});
      const float u = m.Unit();
      const float y = rex::ppc::ReciprocalSqrt((c.z * c.z + c.y * c.y) + c.x * c.x, 2, 1.0, 0.5);
      const float s = 0.5f + (1.5f - 0.5f) * u;
      const float sy = 0.5f * 2.0f + (1.5f * 2.0f - 0.5f * 2.0f) * u;
      const V3 d = {s * (c.x * y), sy * (c.y * y), s * (c.z * y)};
      const V3 k = m.Box({-0.1f, 0.2f, -0.1f}, {0.2f, 0.4f - 0.2f, 0.2f});
      expected.push_back({kManager + 0x50 + 256 * 7,
                          {1 + d.x, 2 + d.y, 3 + d.z},
                          {((d.x * 0.75f + k.x) + w[0] * 4) + w[1] * 0,
                           ((d.y * 0.75f + k.y) + w[0] * 0) + w[1] * 8,
                           ((d.z * 0.75f + k.z) + w[0] * -4) + w[1] * 2},
                          {0, w[3], 4.5f, 5.5f, 1, 1, w[2]},
                          1,
                          1});
    }
    std::vector<Particle> seen;
    GuestDouble add = Recorder(seen);
    ctx.r3.u64 = record;
    ctx.r4.u64 = point;
    ctx.r5.u64 = v1;
    ctx.r6.u64 = v2;
    sub_820B6C50(ctx, base());
    ExpectSame(seen, expected);
    EXPECT_EQ(U32(record + 0xF0), m.s0);
    EXPECT_EQ(U32(record + 0xF4), m.s1);
  }
}

}  // namespace
