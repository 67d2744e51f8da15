// Small leaf routines and the body vector with its length and direction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

using LeafRoutineTest = GuestTest;

TEST_F(LeafRoutineTest, GettersAndSetters) {
  const uint32_t r = Alloc(80);
  std::memset(rex::GuestToHost(base(), r), 0x3C, 80);
  PlaceU32(r + 4, 0xFEEDF00D);
  ctx.r3.u64 = r;
  sub_820FBE68(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0xFEEDF00Du);
  ctx.r3.u64 = r;
  sub_820FC2E0(ctx, base());
  EXPECT_EQ(U8(r), 0);
  EXPECT_EQ(U8(r + 1), 0);
  EXPECT_EQ(U8(r + 2), 0x3C);
  PlaceF32(r + 4, 16777216.0f);
  ctx.r3.u64 = r;
  ctx.f1.f64 = 1.0;
  sub_820FB590(ctx, base());
  EXPECT_EQ(F32(r + 4), 16777216.0f) << "single-precision sum";
  ctx.r3.u64 = r;
  ctx.r4.u64 = 0x0123456789ABCDEFull;
  ctx.r5.u64 = 0xAAAABBBBCCCCDDDDull;
  sub_82103EC8(ctx, base());
  EXPECT_EQ(rex::LoadU64(base(), r + 56), 0x0123456789ABCDEFull);
  EXPECT_EQ(U32(r + 64), 0xCCCCDDDDu);
  EXPECT_EQ(U32(r + 68), 0x3C3C3C3Cu);
  for (uint32_t fourth = 0; fourth < 7; ++fourth) {
    ctx.r6.u64 = fourth;
    sub_82103EF0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, (fourth == 3 || fourth == 4) ? 0u : 1u) << fourth;
  }
}

TEST_F(LeafRoutineTest, LinearPoolRefusesWhatWouldReachItsEnd) {
  PlaceU32(0x82825C3C, 0x90000000);
  PlaceU32(0x82825C40, 0x90000000);
  PlaceU32(0x82825C44, 100);
  const struct {
    uint32_t size, count;
    uint64_t result;
    uint32_t next;
  } steps[] = {{10, 4, 0x90000000, 0x90000028},
               {25, 2, 0x90000028, 0x9000005A},
               {5, 2, 0, 0x9000005A},  // would end exactly at the pool's end
               {9, 1, 0x9000005A, 0x90000063},
               {0x40000000, 4, 0x90000063, 0x90000063}};  // the product wraps to 0
  for (const auto& s : steps) {
    ctx.r4.u64 = s.size;
    ctx.r5.u64 = s.count;
    sub_821019A8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, s.result);
    EXPECT_EQ(U32(0x82825C40), s.next);
  }
}

TEST_F(LeafRoutineTest, BodyVectorLengthAndDirection) {
  PlaceF32(0x82011800, 0.25f);  // minimum squared length
  PlaceF32(0x82000B30, -0.5f);  // "zero", placed inexact
  PlaceF32(0x82000B34, 1.0f);
  const uint32_t body = Alloc(0x210), input = Alloc(16), orientation = Alloc(0x40);
  PlaceU32(body + 0x204, orientation);
  for (uint32_t i = 0; i < 4; ++i) PlaceF32(orientation + 0x20 + 4 * i, 10.0f + i);
  const struct {
    const char* what;
    float x, y, z;
    bool fallback;
  } cases[] = {{"3-4-0", 3, 4, 0, false},
               {"exactly the minimum", 0.3f, 0.4f, 0, false},
               {"below the minimum", 0.1f, 0.2f, 0.3f, true},
               {"zero", 0, 0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(rex::GuestToHost(base(), body + 0xB0), 0x77, 0x20);
    PlaceVec3(input, c.x, c.y, c.z);
    PlaceU32(input + 12, 0xABCD0123);
    ctx.r3.u64 = body;
    ctx.r4.u64 = input;
    sub_820FC020(ctx, base());
    EXPECT_EQ(F32(body + 0xB0), c.x);
    EXPECT_EQ(F32(body + 0xB4), c.y);
    EXPECT_EQ(F32(body + 0xB8), c.z);
    if (c.fallback) {
      EXPECT_EQ(F32(body + 0xBC), -0.5f);
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(body + 0xC0 + 4 * i), 10.0f + i);
    } else {
      const float length = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
      EXPECT_EQ(F32(body + 0xBC), length);
      EXPECT_FLOAT_EQ(F32(body + 0xC0), c.x / length);
      EXPECT_FLOAT_EQ(F32(body + 0xC4), c.y / length);
      EXPECT_EQ(U32(body + 0xCC), 0xABCD0123u) << "the input's fourth word";
    }
  }
}

}  // namespace
