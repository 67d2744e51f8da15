// Facing glow, blended-matrix point, and the direction and angle conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/arith.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

using GlowAnglesTest = GuestTest;

TEST_F(GlowAnglesTest, GlowFollowsTheAlignment) {
  PlaceF32(0x82000B30, 0.125f);
  PlaceF32(0x8200FDF0, 3.5f);
  PlaceF32(0x820063D4, 0.5f);
  const uint32_t record = Alloc(32), a = Alloc(16), b = Alloc(16), colour = Alloc(16);
  PlaceVec3(colour, 2, 4, 8);
  struct Case {
    float a[3], b[3];
    bool added;
    float d;
  } cases[] = {
      {{0, 1, 0}, {0, 0.5f, 0}, true, 0.5f},
      {{1, 0, 1}, {0.25f, 0, 0.5f}, true, 0.75f},
      {{0, 1, 0}, {0, 0.125f, 0}, false, 0},
      {{1, 0, 0}, {-1, 0, 0}, false, 0},
  };
  for (const auto& c : cases) {
    PlaceVec3(a, c.a[0], c.a[1], c.a[2]);
    PlaceVec3(b, c.b[0], c.b[1], c.b[2]);
    float seen[3] = {};
    GuestDouble add(0x8214ECC0, [&](PPCContext& x, uint8_t* bs) {
      for (int k = 0; k < 3; ++k) seen[k] = rex::LoadF32(bs, x.r5.u32 + 4 * k);
    });
    ctx.r3.u64 = record;
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    ctx.r6.u64 = 0x82400100;
    ctx.r7.u64 = colour;
    ctx.f1.f64 = 6.5;
    ctx.f2.f64 = 7.5;
    sub_820B4300(ctx, base());
    ASSERT_EQ(add.count(), c.added ? 1u : 0u);
    if (!c.added) continue;
    const auto& call = add.calls()[0];
    EXPECT_EQ(call.u32(3), record + 16);
    EXPECT_EQ(call.u32(4), 0x82400100u);
    EXPECT_EQ(call.f[1], 3.5);
    EXPECT_EQ(call.f[2], 6.5);
    EXPECT_EQ(call.f[3], 0.5);
    EXPECT_EQ(call.f[4], 7.5);
    EXPECT_EQ(seen[0], 2 * c.d);
    EXPECT_EQ(seen[1], 4 * c.d);
    EXPECT_EQ(seen[2], 8 * c.d);
  }
}

TEST_F(GlowAnglesTest, BlendedMatrixPoint) {
  PlaceF32(0x82000B34, 1.0f);
  // Fixed matrix: axes scaled by 2 (its translation is never used).
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t j = 0; j < 4; ++j) PlaceF32(0x8268E610 + 16 * i + 4 * j, i == j ? 2.0f : 0.0f);
  PlaceF32(0x8268E610 + 48, 100);
  const uint32_t array = Alloc(0xAE0 + 64 * 4), blend = Alloc(48), out = Alloc(16);
  // Matrix 1: identity, translation (1, 2, 3); matrix 3: swaps x and y, translation (10, 0, 0).
  const uint32_t m1 = array + 0xAE0 + 64, m3 = array + 0xAE0 + 192;
  for (uint32_t i = 0; i < 3; ++i) PlaceF32(m1 + 20 * i, 1);
  PlaceVec3(m1 + 48, 1, 2, 3);
  PlaceF32(m3 + 4, 1);
  PlaceF32(m3 + 16, 1);
  PlaceF32(m3 + 40, 1);
  PlaceVec3(m3 + 48, 10, 0, 0);
  PlaceVec3(blend, 1, 2, 3);
  PlaceU8(blend + 0x2C, 1);
  PlaceU8(blend + 0x2D, 3);
  struct Case {
    float u, v;
    float out[3];
  } cases[] = {
      {1, 0, {2, 4, 6}},   // A alone
      {0, 1, {12, 1, 3}},  // B alone
      {0, 0, {2, 4, 6}},   // the fixed axes, no translation
      {0.5f, 0.5f, {7, 2.5f, 4.5f}},
  };
  for (const auto& c : cases) {
    PlaceF32(blend + 0x24, c.u);
    PlaceF32(blend + 0x28, c.v);
    ctx.r4.u64 = blend;
    ctx.r5.u64 = array;
    ctx.r6.u64 = out;
    sub_820B4080(ctx, base());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(F32(out + 4 * k), c.out[k]) << c.u << " " << c.v;
  }
}

TEST_F(GlowAnglesTest, HeadingAndHeight) {
  const float c0 = 0, one = 1, h = 0.159f, q1 = 0.25f, q2 = 0.125f, q3 = 0.75f;
  PlaceF32(0x82000B30, c0);
  PlaceF32(0x82000B34, one);
  PlaceF32(0x8200D570, h);
  PlaceF32(0x820063D4, q1);
  PlaceF32(0x8200F970, q2);
  PlaceF32(0x8200FA08, q3);
  auto at = [](float p, float q) { return rex::math::Atan2(p, q); };
  struct Case {
    float x, y, z;
    float heading;
  } cases[] = {
      {2, 0.5f, 1, at(1, 2) * h},
      {0, 0, 0, std::fmaf(-h, at(0, 0), q2)},
      {1, 0, 2, std::fmaf(-h, at(1, 2), q2)},
      {-1, 0, 2, std::fmaf(h, at(1, 2), q2)},
      {-2, 0, 1, std::fmaf(-h, at(1, 2), q1)},
      {1, 0, -2, std::fmaf(h, at(1, 2), q3)},
      {2, 0, -1, std::fmaf(-h, at(1, 2), one)},
      {-2, -0.75f, -1, std::fmaf(h, at(1, 2), q1)},
      {-1, -0.01f, -2, std::fmaf(-h, at(1, 2), q3)},
  };
  const uint32_t heading = Alloc(4), height = Alloc(4), d = Alloc(16);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
    PlaceVec3(d, c.x, c.y, c.z);
    ctx.r4.u64 = heading;
    ctx.r5.u64 = height;
    ctx.r6.u64 = d;
    sub_820B6418(ctx, base());
    EXPECT_EQ(F32(heading), c.heading);
    const float expected_height =
        c.y >= 0 ? one - std::sqrt(one - c.y) : std::sqrt(c.y + one) - one;
    EXPECT_EQ(F32(height), expected_height);
  }
}

TEST_F(GlowAnglesTest, AnglesToADirection) {
  PlaceF32(0x82000B30, 0);
  PlaceF32(0x82000B34, 1);
  PlaceF32(0x8200D558, 0.5f);
  const uint32_t out = Alloc(0x40), a = Alloc(16), b = Alloc(16);
  PlaceVec3(a, 0.2f, 0.4f, 5);
  PlaceVec3(b, 1.0f, -0.6f, 9);
  struct Case {
    float t;
    float v[3];
  } cases[] = {
      {0, {0.2f, 0.4f, 5}},
      {-1, {0.2f, 0.4f, 5}},
      {1, {1.0f, -0.6f, 9}},
      {0.25f, {std::fmaf(0.8f, 0.25f, 0.2f), std::fmaf(-0.6f - 0.4f, 0.25f, 0.4f), 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    ctx.r3.u64 = out;
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    ctx.f1.f64 = c.t;
    sub_820B6628(ctx, base());
    const float yaw = c.v[0] * 0.5f, pitch = c.v[1] * 0.5f;
    EXPECT_FLOAT_EQ(F32(out + 0x34), std::sin(pitch));
    EXPECT_FLOAT_EQ(F32(out + 0x30), std::cos(pitch) * std::cos(yaw));
    EXPECT_FLOAT_EQ(F32(out + 0x38), std::cos(pitch) * std::sin(yaw));
    EXPECT_EQ(F32(out + 0x1C), c.v[2]);
  }
}

}  // namespace
