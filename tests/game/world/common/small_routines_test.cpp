// The small race-world tests, the member broadcast, the speed gate, the ease curves, the easing
// step and the record initialiser.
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

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;

class SmallTest : public GuestTest {
 protected:
  SmallTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
  }
  uint64_t Run(void (*f)(PPCContext&, uint8_t*), uint64_t r3, uint64_t r4 = 0) {
    ctx.r3.u64 = r3;
    ctx.r4.u64 = r4;
    f(ctx, base());
    return ctx.r3.u64;
  }
};

TEST_F(SmallTest, KeyTableFindsOnlyActiveEntries) {
  PlaceU32(0x8201173C, 3);
  const uint64_t keys[] = {0x1111222233334444ull, 0x5555ull, 0x5555ull};
  const uint8_t states[] = {1, 0, 1};
  for (uint32_t i = 0; i < 3; ++i) {
    rex::StoreU64(base(), 0x825E70B8 + 24 * i, keys[i]);
    PlaceU8(0x825E70B8 + 24 * i + 8, states[i]);
  }
  EXPECT_EQ(Run(sub_820A5D98, 0, 0x1111222233334444ull), 1u);
  EXPECT_EQ(Run(sub_820A5D98, 0, 0x5555), 1u);  // the second, active match
  PlaceU8(0x825E70B8 + 48 + 8, 2);
  EXPECT_EQ(Run(sub_820A5D98, 0, 0x5555), 0u);
  EXPECT_EQ(Run(sub_820A5D98, 0, 0x33334444), 0u);  // all 64 bits compared
  PlaceU32(0x8201173C, 0xFFFFFFFF);
  EXPECT_EQ(Run(sub_820A5D98, 0, 0x1111222233334444ull), 0u);
}

TEST_F(SmallTest, FieldTests) {
  const uint32_t object = Alloc(14240);
  const uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 0x85, 0x80};
  const uint64_t kind_results[] = {1, 1, 1, 0, 1, 1, 0, 0, 0};
  for (size_t i = 0; i < sizeof kinds; ++i) {
    PlaceU8(object + 12, kinds[i]);
    EXPECT_EQ(Run(sub_820A5EA8, object), kind_results[i]) << int(kinds[i]);
  }
  PlaceU32(object, 0x1234);
  PlaceU8(object + 12, 9);
  Run(sub_820A5F48, object);
  EXPECT_EQ(U32(object), 0x8200ED6Cu);
  EXPECT_EQ(U8(object + 12), 0);

  for (uint8_t flags : {0x02, 0xFD, 0x03}) {
    PlaceU8(object + 488, flags);
    EXPECT_EQ(Run(sub_820A5F00, object), (flags & 2) ? 1u : 0u);
  }

  rex::StoreU64(base(), object + 11856, (1ull << 37) | (1ull << 0) | (1ull << 63));
  const struct {
    uint32_t k;
    uint64_t expected;
  } states[] = {{37, 1}, {36, 0}, {0, 1}, {63, 1}, {64, 0}, {101, 0}, {128, 1}, {128 + 37, 1}};
  for (const auto& s : states) EXPECT_EQ(Run(sub_820A5F20, object, s.k), s.expected) << s.k;

  PlaceU16(object + 14230, 5);
  PlaceU16(object + 14232, 5);
  const struct {
    uint32_t v;
    uint64_t expected;
  } range[] = {{5, 1}, {4, 0}, {6, 0}, {0x10005, 0}};
  for (const auto& r : range) EXPECT_EQ(Run(sub_820A5F60, object, r.v), r.expected) << r.v;
}

TEST_F(SmallTest, MemberBroadcastSkipsEmptySlots) {
  const uint32_t object = Alloc(64);
  PlaceU32(object + 56, 3);
  const uint32_t members[] = {0x1000, 0, 0x3000};
  GuestDouble slot(0x82365758, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, object + 24);
    SetResult(c, members[c.r4.u32]);
  });
  GuestDouble record(0x8221ED90);
  ctx.r3.u64 = object;
  ctx.r4.u64 = 7;
  ctx.r5.u64 = 99;
  ctx.f1.f64 = 2.5;
  sub_820A5F88(ctx, base());
  ASSERT_EQ(record.count(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(record.calls()[k].u32(3), k == 0 ? 0x1000u : 0x3000u);
    EXPECT_EQ(record.calls()[k].u32(4), 7u);
    EXPECT_EQ(record.calls()[k].u32(5), 99u);
    EXPECT_EQ(record.calls()[k].f[1], 2.5);
  }
  PlaceU32(object + 56, 0);
  ctx.r3.u64 = object;
  sub_820A5F88(ctx, base());
  EXPECT_EQ(slot.count(), 3u);
}

TEST_F(SmallTest, SpeedGate) {
  const uint32_t object = Alloc(0x2D0), player = Alloc(19200), sim = Alloc(200);
  PlaceU32(object + 4, player);
  PlaceU32(player + 18240, sim);
  PlaceF32(0x8276F980, 10.0f);
  PlaceF32(object + 0x1EC, 5.0f);
  struct Case {
    uint32_t block, mode;
    float value, speed;
    uint8_t flag;
  } cases[] = {{0, 1, 4, 11, 1}, {0, 2, 4, 11, 1}, {0, 3, 4, 11, 0}, {1, 1, 4, 11, 0},
               {0, 1, 5, 11, 0}, {0, 1, 4, 10, 0}, {0, 0, 4, 11, 0}};
  for (const Case& c : cases) {
    PlaceU32(object + 0x1FC, c.block);
    PlaceU32(object + 0x1F8, c.mode);
    PlaceF32(object + 0x2C8, c.value);
    PlaceF32(sim + 188, c.speed);
    PlaceU8(object + 0x200, 0xAA);
    Run(sub_820AB4A0, object);
    EXPECT_EQ(U8(object + 0x200), c.flag);
  }
}

TEST_F(SmallTest, EaseCurvesPeakAtOneAndFallOffSymmetrically) {
  const uint32_t record = Alloc(0x20);
  for (float x : {1.0f, 0.5f, 1.5f, 3.0f, -1.0f, 1.1f}) {
    SCOPED_TRACE(x);
    const float d = x - 1.0f;
    const float expected = static_cast<float>(1.0 - static_cast<double>(d) * d);
    PlaceF32(record + 0x1C, x);
    PlaceF32(record + 0x10, x);
    Run(sub_820ABA80, record);
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), expected);
    Run(sub_820AC4D8, record);
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), expected);
  }
}

TEST_F(SmallTest, EasingMovesBothValuesAndWrapsThePhase) {
  GuestDouble dt(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
  PlaceF32(0x8200D6F0, 2.0f);   // s1 = 1
  PlaceF32(0x820063D4, 0.5f);   // s2 = 0.25
  PlaceF32(0x8200D5F0, 10.0f);  // target of A
  PlaceF32(0x8200FBD4, 3.0f);   // phase wrap
  const uint32_t object = Alloc(0x1D0);
  struct Case {
    float a, a_after, b, b_after, phase, phase_after;
  } cases[] = {
      {9.8f, 10.0f, 1.2f, 1.0f, 0.0f, 1.0f},    // both snap
      {5.0f, 6.0f, 0.5f, 0.75f, 2.5f, 0.5f},    // up; the phase wraps
      {12.0f, 11.0f, 3.0f, 2.75f, 5.0f, 3.0f},  // down; one wrap only
      {10.5f, 10.5f, 1.0f, 1.0f, 1.0f, 2.0f},   // between a + s2 and a + s1: stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    PlaceF32(object + 0x1C4, c.a);
    PlaceF32(object + 0x1C8, c.b);
    PlaceF32(object + 0x1C0, c.phase);
    Run(sub_820ACED0, object, 0);
    EXPECT_FLOAT_EQ(F32(object + 0x1C4), c.a_after);
    EXPECT_FLOAT_EQ(F32(object + 0x1C8), c.b_after);
    EXPECT_FLOAT_EQ(F32(object + 0x1C0), c.phase_after);
  }
  Run(sub_820ACED0, object, 1);
  EXPECT_EQ(dt.count(), 5u);
  EXPECT_FLOAT_EQ(F32(object + 0x1C4), 10.5f);
}

TEST_F(SmallTest, InitialiserSetsTheListedFieldsOnly) {
  PlaceF32(kZero, -0.0f);  // K0 as a distinct bit pattern
  PlaceF32(0x8200D098, -1.0f);
  const uint32_t r = Alloc(0x360);
  for (uint32_t a = 0; a < 0x360; a += 4) PlaceU32(r + a, 0xA5A5A5A5);
  Run(sub_820ADAF8, r);
  EXPECT_EQ(U32(r + 0xF4), 0x35u);
  EXPECT_EQ(U32(r + 0xFC), 0x80000000u);
  EXPECT_EQ(F32(r + 0x120), -1.0f);
  EXPECT_EQ(U32(r + 0x13C), 0xA5A5A5A5u);  // fourth word of a vector
  EXPECT_EQ(U8(r + 0x163), 0xA5);
  EXPECT_EQ(U32(r + 0x170 + 8), 0u);
  EXPECT_EQ(U32(r + 0x18C + 8), 0x80000000u);
  EXPECT_EQ(U32(r + 0x1CC), 0xA5A5A5A5u);
  EXPECT_EQ(U32(r + 0x1DC), 0xA5A5A5A5u);
  EXPECT_EQ(U8(r + 0x1F5), 0xA5);
  EXPECT_EQ(U32(r + 0x228), 0x35u);
  EXPECT_EQ(U16(r + 0x238), 0xFFFFu);
  EXPECT_EQ(U8(r + 0x22D), 0xA5);
  EXPECT_EQ(U32(r + 0x338), 0u);
  EXPECT_EQ(U32(r + 0x354), 0u);
  EXPECT_EQ(U32(r + 0x358), 0xA5A5A5A5u);
}

}  // namespace
