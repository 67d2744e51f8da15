// The floating label of a racer's object.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

using ObjectLabelSetUpTest = GuestTest;

TEST_F(ObjectLabelSetUpTest, PointTextNameAndDraw) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x820063D4, 0.5f);
  const uint32_t owner = Alloc(8600), racer = Alloc(19700), body = Alloc(64), shape = Alloc(256);
  const uint32_t dims = Alloc(7480), text = Alloc(16), name = Alloc(16);
  PlaceU32(racer + 516, body);
  PlaceVec3(body + 48, 1.0f, 2.0f, 3.0f);
  PlaceU32(body + 60, 0x5A5A5A5A);
  PlaceU32(racer + 2660, shape);
  PlaceU32(shape + 128, dims);
  PlaceF32(dims + 7476, 1.5f);
  PlaceU8(racer + 19641, 2);
  PlaceU32(0x82ACF320 + 1024, name);
  float point[4] = {};
  uint32_t fourth = 0, stack_byte = 0;
  GuestDouble build{0x821F84E0};
  GuestDouble copy_name{0x82361F88};
  GuestDouble draw{0x820BE1D0, [&](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 3; ++i) point[i] = rex::LoadF32(b, c.r4.u32 + 4 * i);
                     fourth = rex::LoadU32(b, c.r4.u32 + 12);
                     stack_byte = rex::LoadU8(b, c.r1.u32 + 0x57);
                   }};
  ctx.f1.f64 = 0.75;
  ctx.r3.u64 = owner;
  ctx.r4.u64 = racer;
  ctx.r5.u64 = 0xFE000003;  // only the low 25 bits: slot 3
  ctx.r6.u64 = text;
  ctx.r8.u64 = 0x101;
  sub_820D5368(ctx, base());
  EXPECT_EQ(F32(0x826B2134), 1.5f);
  EXPECT_EQ(build.calls()[0].u32(3), owner + 60 + 128 * 3);
  EXPECT_EQ(build.calls()[0].u32(4), text);
  EXPECT_EQ(copy_name.calls()[0].u32(3), 0x8276F858u);
  EXPECT_EQ(copy_name.calls()[0].u32(4), 64u);
  EXPECT_EQ(copy_name.calls()[0].u32(5), name);
  ASSERT_EQ(draw.count(), 1u);
  EXPECT_EQ(point[0], 1.0f);
  EXPECT_EQ(point[1], 3.5f);
  EXPECT_EQ(point[2], 3.0f);
  EXPECT_EQ(fourth, 0x5A5A5A5Au);
  const auto& d = draw.calls()[0];
  EXPECT_EQ(d.u32(3), owner);
  EXPECT_EQ(d.u32(5), owner + 60 + 384);
  EXPECT_EQ(d.u32(6), 0xFFFFFFFFu);
  EXPECT_EQ(d.u32(7), 0u);
  EXPECT_EQ(d.u32(8), 0u);
  EXPECT_EQ(d.u32(10), text);
  EXPECT_EQ(d.f[1], 0.75);
  EXPECT_EQ(d.f[2], 0.5) << "centred";
  EXPECT_EQ(stack_byte, 1u);

  ctx.r3.u64 = owner;
  ctx.r4.u64 = racer;
  ctx.r5.u64 = 66;  // past the owner's text block
  ctx.r6.u64 = text;
  ctx.r8.u64 = 0;
  sub_820D5368(ctx, base());
  EXPECT_EQ(draw.count(), 1u);
}

}  // namespace
