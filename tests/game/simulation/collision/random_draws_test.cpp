// The simulation's generator step and the two draws built on it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kDrawScale = 0x8203BE64;
constexpr uint32_t kDrawOffset = 0x82000B34;
constexpr uint32_t kFirstFactor = 0x820063D4;
constexpr uint32_t kSecondFactor = 0x8202C4D4;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kShared = 0x82CDFFD0;
constexpr uint32_t kMethod = 0x82400040;  // slot 8 (byte offset 32) of the test class table

struct StepCase {
  uint32_t a, b;
  uint32_t draw;  // also the new A
  uint32_t new_b;
};
// The upper half of A is taken as a signed 16-bit number.
constexpr StepCase kSteps[] = {
    {0x00010000, 0, 1, 1},
    {0x80000000, 0, 0xFFFF8000, 0xFFFF8000},
    {0x1234ABCD, 0x00000010, 0xABCD1244, 0xABCD1254},
    {0xFFFF0000, 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD},
};

class RandomDrawsTest : public GuestTest {
 protected:
  RandomDrawsTest() {
    PlaceF32(kDrawScale, 0x1p-32f);
    PlaceF32(kDrawOffset, 0.75f);
    PlaceF32(kFirstFactor, 0.5f);
    PlaceF32(kSecondFactor, 3.0f);
    PlaceF32(kZero, 0.0f);
  }
};

TEST_F(RandomDrawsTest, SharedDrawStepsTheGeneratorAndStoresTheScaledValue) {
  for (const StepCase& c : kSteps) {
    SCOPED_TRACE(c.a);
    PlaceU32(kShared, c.a);
    PlaceU32(kShared + 4, c.b);
    const uint32_t object = Alloc(1248);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = object;
    sub_82233A28(ctx, base());
    EXPECT_EQ(U32(kShared), c.draw);
    EXPECT_EQ(U32(kShared + 4), c.new_b);
    const float x = static_cast<float>(c.draw);
    const float expected =
        static_cast<float>((static_cast<double>(x) * 0x1p-32 + 0.75)) * 0.5f * 3.0f;
    EXPECT_FLOAT_EQ(F32(object + 1240), expected);
  }
}

TEST_F(RandomDrawsTest, SharedDrawRoundsTheMultiplyAddOnce) {
  // x = 2^24 + 2; x·(1 + 2^-23) = 2^24 + 4 + 2^-22, whose tail a rounded product would lose
  // before the offset cancels the rest.
  PlaceF32(kDrawScale, 1.0f + 0x1p-23f);
  PlaceF32(kDrawOffset, -16777220.0f);
  PlaceF32(kFirstFactor, 1.0f);
  PlaceF32(kSecondFactor, 1.0f);
  PlaceU32(kShared, 0x01000000);  // hi = 0x100, lo = 0: draw 0x100 + B
  PlaceU32(kShared + 4, 0x01000002 - 0x100);
  const uint32_t object = Alloc(1248);
  ctx.r3.u64 = object;
  sub_82233A28(ctx, base());
  ASSERT_EQ(U32(kShared), 0x01000002u);
  EXPECT_EQ(F32(object + 1240), 0x1p-22f);
}

TEST_F(RandomDrawsTest, FlagDrawCallsTheMethodThenChoosesBitTwoFromTheOwnersGenerator) {
  struct Case {
    uint32_t a, b;
    float scale;
    bool bit2;
  };
  // With scale 2^-32 the draw becomes a fraction of one, compared with 0.5.
  const Case cases[] = {
      {0x00010000, 0, 0x1p-32f, false},
      {0x80000000, 0, 0x1p-32f, true},  // a draw of 0x8000 would clear it
      {0x80000000, 0, std::numeric_limits<float>::quiet_NaN(), true},
  };
  const uint32_t table = Alloc(64);
  PlaceU32(table + 32, kMethod);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    PlaceF32(kDrawScale, c.scale);
    const uint32_t owner = Alloc(320);
    PlaceU32(owner + 304, c.a);
    PlaceU32(owner + 308, c.b);
    const uint32_t object = Alloc(19700);
    PlaceU32(object, table);
    PlaceF32(object + 19652, 7.0f);
    PlaceU32(object + 19664, 0x80000010u | (c.bit2 ? 0u : 2u));
    GuestDouble method(kMethod);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = owner;
    ctx.r4.u64 = object;
    ctx.r5.u64 = 0x82005000;
    sub_82237AA0(ctx, base());
    ASSERT_EQ(method.count(), 1u);
    EXPECT_EQ(method.calls()[0].u32(3), object);
    EXPECT_EQ(method.calls()[0].u32(4), 0x82005000u);
    EXPECT_EQ(method.calls()[0].u32(5), 0u);
    EXPECT_EQ(method.calls()[0].u32(6), 0u);
    EXPECT_EQ(F32(object + 19652), 0.0f);
    EXPECT_EQ(U32(object + 19664), 0x80000010u | 0x4u | 0x8u | (c.bit2 ? 2u : 0u));
    EXPECT_NE(U32(owner + 304), c.a);
  }
}

}  // namespace
