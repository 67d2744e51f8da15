// The emitter with scattered start positions and the burst emitter.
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
using morvane::test::SetResult;

constexpr float kScale = 2.3283064e-10f;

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

constexpr uint32_t kType = 6;
constexpr uint32_t kEntry = 0x8200DC90 + 56 * kType;
constexpr float kHalf = 0.46875f, kRateBase = 0.75f, kRateSpan = 0.5f, kSmallest = 0.55f;
constexpr float kZero = 0.0625f, kOne = 1.0f, kFrameConst = 0.3f, kFactorHigh = 1.7f;
constexpr float kHeight = 0.8f, kScaleIn = 0.00390625f, kScaleOut = 256.0f;
constexpr float kDt = 0.25f, kTime = 2.125f;
constexpr float kE[10] = {1.25f, 0.3f, 0.7f, 0.2f, 0.1f, 0.9f, 0.5f, 1.5f, 2.0f, 1.0f};
constexpr uint32_t kOffsets[10] = {0x0C, 0x10, 0x14, 0x18, 0x20, 0x24, 0x28, 0x2C, 0x30, 0x34};

class ScatterTest : public GuestTest {
 protected:
  ScatterTest() {
    PlaceF32(0x8200D594, kScale);
    PlaceF32(0x820063D4, kHalf);
    PlaceF32(0x8200FD88, kRateBase);
    PlaceF32(0x8200F970, kRateSpan);
    PlaceF32(0x8200F9D8, kSmallest);
    PlaceF32(0x82000B30, kZero);
    PlaceF32(0x82000B34, kOne);
    PlaceF32(0x8200FA08, kFrameConst);
    PlaceF32(0x8200FD80, kFactorHigh);
    PlaceF32(0x8200FD90, kHeight);
    PlaceF32(0x8200FD8C, kScaleIn);
    PlaceF32(0x8200FD84, kScaleOut);
    PlaceU32(kEntry, 2);
    for (int i = 0; i < 10; ++i) PlaceF32(kEntry + kOffsets[i], kE[i]);
    state = Alloc(0x76430);
    PlaceF32(state + 0x76420, kTime);
  }
  uint32_t state = 0;
};

TEST_F(ScatterTest, ParticlesStartScatteredAroundTheBase) {
  const uint32_t origin = Alloc(16), a = Alloc(16), b = Alloc(16), pair = Alloc(8);
  const uint32_t carried = Alloc(4);
  PlaceVec3(origin, 10, 20, 30);
  PlaceVec3(a, 1, 2, 3);
  PlaceVec3(b, -2, 5, 0);
  PlaceF32(pair, 0.25f);
  PlaceF32(pair + 4, 1.75f);
  struct Case {
    const char* what;
    float radius, rate, size_scale;
    bool table_rate;
    uint8_t carried_in;
  } cases[] = {
      {"a plain call with a carried byte", 1.5f, 14, 1, false, 100},
      {"table-rate mode", 0.5f, 3, 1.1f, true, 0},
      {"no radius: only the height offset", 0, 9, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(state + 0x763E8, 0x0F1E2D3C);
    PlaceU32(state + 0x763EC, 0x4B5A6978);
    PlaceU8(carried, c.carried_in);
    Model m{0x0F1E2D3C, 0x4B5A6978};
    const float r = c.rate * std::fmaf(m.Unit(), kRateSpan, kRateBase);
    const float a0 = c.carried_in * kScaleIn;
    int n1, n2 = 0;
    float frac;
    if (!c.table_rate) {
      const float x = a0 + kDt * r;
      n1 = static_cast<int>(x);
      frac = x - n1;
    } else {
      const float x1 = a0 + (kDt * kE[8]) * r;
      n1 = static_cast<int>(x1);
      const float x2 = (x1 - static_cast<float>(n1)) + kE[9] * r;
      n2 = static_cast<int>(x2);
      frac = x2 - n2;
    }
    const float size_low = c.size_scale * kE[6];
    const V3 s_lo = {size_low, -kE[3], kE[4]};
    const V3 s_span = {c.size_scale * kE[7] - size_low, kE[3] + kE[3], kE[5] - kE[4]};
    const V3 l_lo = {1.75f * kHalf, kZero, kE[0] * kFrameConst};
    const V3 l_span = {1.75f - 1.75f * kHalf, kOne, kE[0] * kFactorHigh - kE[0] * kFrameConst};
    const V3 j_lo = {-kE[1], kZero, -kE[1]};
    const V3 j_span = {kE[1] + kE[1], kE[2], kE[1] + kE[1]};
    const V3 o_lo = {-c.radius, kHeight, -c.radius};
    const V3 o_span = {c.radius + c.radius, kZero, c.radius + c.radius};
    struct Out {
      V3 start, v;
      double q;
      uint8_t ring;
    };
    std::vector<Out> expected;
    for (int count = n1 + n2; count > 0;) {
      --count;
      const V3 s = m.Box(s_lo, s_span);
      if (!(s.x > kSmallest)) continue;
      const V3 l = m.Box(l_lo, l_span);
      const float u = m.Unit();
      const V3 p = {1 + (-3.0f) * u, 2 + 3.0f * u, 3 + (-3.0f) * u};
      const V3 j = m.Box(j_lo, j_span);
      const double q = std::fmaf(1.75f - l.x, l.y, 0.25f);
      const V3 o = m.Box(o_lo, o_span);
      expected.push_back({{10 + o.x, 20 + o.y, 30 + o.z},
                          {l.z * p.x + j.x, l.z * p.y + j.y, l.z * p.z + j.z},
                          q,
                          static_cast<uint8_t>(count > n1 ? 1 : 0)});
    }

    GuestDouble frame_time(0x8214D9A8, [](PPCContext& x, uint8_t*) { SetFloatResult(x, kDt); });
    std::vector<Out> seen;
    GuestDouble add(0x8214D788, [&](PPCContext& x, uint8_t* bs) {
      auto load = [&](uint32_t at) {
        return V3{rex::LoadF32(bs, at), rex::LoadF32(bs, at + 4), rex::LoadF32(bs, at + 8)};
      };
      EXPECT_EQ(x.r3.u32, state + 0x50 + 256 * 2);
      EXPECT_EQ(rex::LoadU8(bs, x.r1.u32 + 0x5F), 1);
      seen.push_back({load(x.r4.u32), load(x.r5.u32), x.f2.f64, rex::LoadU8(bs, x.r1.u32 + 0x67)});
    });
    const uint32_t frame = stack_top() - 0x100;
    ctx.r1.u64 = frame;
    ctx.r3.u64 = state;
    ctx.r4.u64 = origin;
    ctx.r6.u64 = a;
    ctx.r7.u64 = b;
    ctx.r8.u64 = kType;
    ctx.r10.u64 = pair;
    ctx.f1.f64 = c.radius;
    ctx.f2.f64 = c.rate;
    ctx.f3.f64 = c.size_scale;
    PlaceU32(frame + 0x5C, c.carried_in ? carried : 0);
    PlaceU8(frame + 0x67, 1);
    PlaceU8(frame + 0x6F, c.table_rate ? 1 : 0);
    sub_820B2190(ctx, base());

    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(seen[i].start.x, expected[i].start.x);
      EXPECT_EQ(seen[i].start.y, expected[i].start.y);
      EXPECT_EQ(seen[i].start.z, expected[i].start.z);
      EXPECT_EQ(seen[i].v.x, expected[i].v.x);
      EXPECT_EQ(seen[i].v.y, expected[i].v.y);
      EXPECT_EQ(seen[i].v.z, expected[i].v.z);
      EXPECT_EQ(seen[i].q, expected[i].q);
      EXPECT_EQ(seen[i].ring, expected[i].ring);
    }
    EXPECT_EQ(U32(state + 0x763E8), m.s0);
    EXPECT_EQ(U32(state + 0x763EC), m.s1);
    if (c.carried_in) {
      EXPECT_EQ(U8(carried), static_cast<uint8_t>(static_cast<int>(frac * kScaleOut)));
    }
  }
}

TEST_F(ScatterTest, BurstByTheSourcesKind) {
  PlaceF32(0x8202C4E0, -0.5f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200F978, -0.25f);
  PlaceF32(0x82000B30, 0.0625f);
  PlaceF32(0x8200F9A8, 0.5f);
  PlaceF32(0x8200D5D0, 0.75f);
  PlaceF32(0x8200FDEC, 0.125f);
  PlaceF32(0x8202C4B4, 0.375f);
  const uint32_t source = Alloc(32), record = Alloc(32), body = Alloc(256);
  PlaceU32(source, record);
  PlaceU8(source + 0x10, 0xFE);  // player -2
  PlaceVec3(record, 4, 5, 6);
  PlaceVec3(body + 0xB0, 8, -4, 2);
  const uint32_t trails[10] = {3, 2, 5, 3, 1, 6, 6, 2, 0, 6};
  for (uint32_t kind = 0; kind < 11; ++kind) {
    SCOPED_TRACE(kind);
    const uint8_t kind_byte = kind == 10 ? 200 : static_cast<uint8_t>(kind);
    PlaceU8(record + 0x10, kind_byte);
    PlaceU32(state + 0x763E8, 0xA5A5A5A5);
    PlaceU32(state + 0x763EC, 0x5A5A5A5A);
    GuestDouble body_of(0x8223D0B0, [body](PPCContext& x, uint8_t*) { SetResult(x, body); });
    struct Out {
      V3 p, v;
    };
    std::vector<Out> seen;
    GuestDouble add(0x8214DE58, [&](PPCContext& x, uint8_t* bs) {
      auto load = [&](uint32_t at) {
        return V3{rex::LoadF32(bs, at), rex::LoadF32(bs, at + 4), rex::LoadF32(bs, at + 8)};
      };
      EXPECT_EQ(x.r7.u32, 0u);
      EXPECT_EQ(x.f1.f64, kTime);
      seen.push_back({load(x.r4.u32), load(x.r5.u32)});
    });
    ctx.r3.u64 = state;
    ctx.r4.u64 = source;
    sub_820B3D58(ctx, base());
    ASSERT_EQ(body_of.count(), 1u);
    EXPECT_EQ(body_of.calls()[0].u32(3), 0x82AFE6E0u);
    EXPECT_EQ(body_of.calls()[0].u32(4), 0xFFFFFFFEu);
    Model m{0xA5A5A5A5, 0x5A5A5A5A};
    if (kind == 8) {
      EXPECT_EQ(add.count(), 0u);
      EXPECT_EQ(U32(state + 0x763E8), m.s0);
      continue;
    }
    ASSERT_EQ(add.count(), 100u);
    const uint32_t trail = kind == 10 ? 6 : trails[kind];
    EXPECT_EQ(add.calls()[0].u32(3), state + 0x48E90 + 240 * trail);
    const V3 low = {8 * 0.125f, -4 * 0.125f, 2 * 0.125f};
    const V3 span = {8 * 0.375f - low.x, -4 * 0.375f - low.y, 2 * 0.375f - low.z};
    for (size_t i = 0; i < 100; ++i) {
      const V3 j = m.Box({-0.5f, -0.5f, -0.5f}, {1, 1, 1});
      const float u = m.Unit();
      const V3 k = m.Box({-0.25f, 0.0625f, -0.25f}, {0.5f, 0.75f, 0.5f});
      if (i < 3) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].p.x, 4 + j.x);
        EXPECT_EQ(seen[i].p.y, 5 + j.y);
        EXPECT_EQ(seen[i].p.z, 6 + j.z);
        EXPECT_EQ(seen[i].v.x, (low.x + span.x * u) + k.x);
        EXPECT_EQ(seen[i].v.y, (low.y + span.y * u) + k.y);
        EXPECT_EQ(seen[i].v.z, (low.z + span.z * u) + k.z);
      }
    }
    EXPECT_EQ(U32(state + 0x763E8), m.s0);
    EXPECT_EQ(U32(state + 0x763EC), m.s1);
  }
}

}  // namespace
