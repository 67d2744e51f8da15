// Tick stamp conversions between the two rates over a table of stamps, with the wrap of the
// counter near both ends of the tick range, the hint, and the signed difference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

// Rate 1: 65536 ticks of 1/60 s a period; rate 2: 65536 ticks of 1/100 s. Inexact in binary.
constexpr float kU1 = 1.0f / 60.0f;
constexpr float kU2 = 0.01f;
const float kP1 = 65536.0f * kU1;
const float kP2 = 65536.0f * kU2;
constexpr float kK1 = 60.0f;
constexpr float kK2 = 100.0f;
constexpr float kNoHint = -1.5e9f;
constexpr uint32_t kWindow = 21845;

// Each operation in double, rounded to float.
float R(double x) { return static_cast<float>(x); }
int64_t Trunc(double x) { return static_cast<int64_t>(std::trunc(x)); }

// Bottom third 0..21844 one period up, top third 43690..65535 one down.
int WrapOf(uint32_t t) { return t <= 21844 ? 1 : (t >= 43690 ? -1 : 0); }

float Time(int c, uint32_t t, float period, float tick) {
  return R(static_cast<double>(R(double(c) * period)) + R(double(t) * tick));
}

uint16_t Reference1To2(uint32_t a, uint32_t b, int c, float x) {
  const int h = c + WrapOf(a);
  const float ta = Time(h, a, kP1, kU1);
  const float tb = Time(h, b, kP1, kU1);
  float r = ta;
  if (x != kNoHint && std::fabs(R(double(tb) - x)) <= std::fabs(R(double(tb) - ta))) r = x;
  const int64_t n = Trunc(R(double(r) / kP2));
  const float rest = R(double(r) - R(double(R(double(n))) * kP2));
  return static_cast<uint16_t>(Trunc(R(double(rest) * kK2)));
}

uint16_t Reference2To1(uint32_t a, uint32_t b, int c) {
  const float s = Time(c, a, kP2, kU2);
  const float tb = Time(c, b, kP1, kU1);
  float r = s;
  if (WrapOf(a) != 0) {
    const float s2 = Time(c + WrapOf(a), a, kP2, kU2);
    if (std::fabs(R(double(tb) - s2)) <= std::fabs(R(double(tb) - s))) r = s2;
  }
  const int64_t n = Trunc(R(double(r) / kP1));
  const float rest = R(double(r) - R(double(R(double(n))) * kP1));
  return static_cast<uint16_t>(Trunc(R(double(rest) * kK1)));
}

class TickStampsTest : public GuestTest {
 protected:
  TickStampsTest() {
    PlaceF32(0x82698100, kP1);
    PlaceF32(0x82698104, kP2);
    PlaceF32(0x82046930, kU1);
    PlaceF32(0x82046934, kU2);
    PlaceF32(0x82046A7C, kK2);
    PlaceF32(0x8200F984, kK1);
    PlaceF32(0x8200D098, kNoHint);
    PlaceU8(0x82D38584, 0);
  }
  uint16_t To2(uint32_t a, uint32_t b, uint32_t c, float x) {
    ctx.f1.f64 = x;
    return static_cast<uint16_t>(Call(ctx, base(), sub_82364210, a, b, c, kWindow, x).u32());
  }
  uint16_t To1(uint32_t a, uint32_t b, uint32_t c) {
    return static_cast<uint16_t>(Call(ctx, base(), sub_823643B0, a, b, c, kWindow).u32());
  }
  float Difference(uint32_t a, uint32_t b, int32_t c, bool src1, bool dst1) {
    Call(ctx, base(), sub_82364558, a, b, c, src1 ? 1 : 0, dst1 ? 1 : 0, kWindow);
    return static_cast<float>(ctx.f2.f64);
  }
};

TEST_F(TickStampsTest, ConversionsMatchTheReferenceAcrossTheWrap) {
  struct Case {
    uint32_t a, b, c;
  };
  const Case cases[] = {
      {0, 0, 5},         {21844, 21844, 5},     {21845, 21845, 5}, {43689, 43689, 5},
      {43690, 43690, 5}, {65535, 65535, 5},     {1000, 64000, 9},  {64000, 1000, 9},
      {30000, 30123, 0}, {12345, 60000, 65535},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(To2(c.a, c.b, c.c, kNoHint), Reference1To2(c.a, c.b, c.c, kNoHint))
        << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(To1(c.a, c.b, c.c), Reference2To1(c.a, c.b, c.c)) << c.a << " " << c.b;
  }
}

TEST_F(TickStampsTest, WrapAdjustmentStartsAtTheThirds) {
  // With the reference tick at the stamp's own tick, the stamp's time keeps its counter
  // adjustment: 21844 and 43690 move a period, 21845 and 43689 do not.
  struct Case {
    uint32_t a;
    int shift;
  };
  for (const Case c : {Case{21844, 1}, Case{21845, 0}, Case{43689, 0}, Case{43690, -1}}) {
    const float time = Time(10 + c.shift, c.a, kP1, kU1);
    const int64_t n = Trunc(R(double(time) / kP2));
    const float rest = R(double(time) - R(double(R(double(n))) * kP2));
    EXPECT_EQ(To2(c.a, c.a, 10, kNoHint), static_cast<uint16_t>(Trunc(R(double(rest) * kK2))))
        << c.a;
  }
}

TEST_F(TickStampsTest, HintWinsWhenAtLeastAsCloseAsTheStamp) {
  const uint32_t a = 30000, b = 30060, c = 3;
  const float ta = Time(c, a, kP1, kU1);
  const float tb = Time(c, b, kP1, kU1);
  const float tie = R(2.0 * tb - ta);  // as far from Tb as Ta, on the other side
  const float farther = R(double(tb) + 1.5 * (double(tb) - ta));
  EXPECT_EQ(To2(a, b, c, tie), Reference1To2(a, b, c, tie));
  EXPECT_NE(Reference1To2(a, b, c, tie), Reference1To2(a, b, c, kNoHint));
  EXPECT_EQ(To2(a, b, c, farther), Reference1To2(a, b, c, kNoHint));
  EXPECT_EQ(To2(a, b, c, kNoHint), Reference1To2(a, b, c, kNoHint));
}

TEST_F(TickStampsTest, DifferenceToTheNearestOccurrence) {
  // Same rates and b the stamp's own tick: no time between them.
  EXPECT_EQ(Difference(5000, 5000, 7, true, true), 0.0f);
  EXPECT_EQ(Difference(5000, 5000, 7, false, false), 0.0f);
  // The flag puts both sides on rate 1 whatever the arguments say.
  PlaceU8(0x82D38584, 1);
  EXPECT_EQ(Difference(5000, 5000, 7, false, false), 0.0f);
  PlaceU8(0x82D38584, 0);

  struct Case {
    uint32_t a, b;
    int32_t c;
    bool src1, dst1;
  };
  const Case cases[] = {
      {100, 65500, 4, true, true},    {65500, 100, 4, true, true}, {30000, 20000, 2, true, false},
      {30000, 50000, 2, false, true}, {10, 10, 0, false, true},
  };
  for (const Case& c : cases) {
    const float ps = c.src1 ? kP1 : kP2, us = c.src1 ? kU1 : kU2;
    const float pd = c.dst1 ? kP1 : kP2, ud = c.dst1 ? kU1 : kU2;
    const float s = Time(c.c, c.a, ps, us);
    const int n = static_cast<int>(Trunc(R(double(s) / pd)));
    float d = R(double(s) - Time(n, c.b, pd, ud));
    if (WrapOf(c.b) != 0) {
      const float other = R(double(s) - Time(n + WrapOf(c.b), c.b, pd, ud));
      if (std::fabs(other) <= std::fabs(d)) d = other;
    }
    EXPECT_EQ(Difference(c.a, c.b, c.c, c.src1, c.dst1), d) << c.a << " " << c.b;
  }
  // Near the ends the nearest occurrence lies in the neighbouring period: the answer is small.
  EXPECT_LT(std::fabs(Difference(100, 65500, 4, true, true)), 200 * kU1);
}

TEST_F(TickStampsTest, UnorderedAndInfiniteIntermediatesSaturate) {
  PlaceF32(0x82698104, 0.0f);
  PlaceF32(0x82698100, 0.0f);
  // 0 / 0: the period count converts to 0x80000000, whose multiple of a zero period is -0.
  EXPECT_EQ(To2(0, 0, 1, kNoHint), 0);
  EXPECT_EQ(To1(0, 0, 1), 0);
  // An infinite scaled rest converts to the largest 64-bit integer: its low half-word.
  PlaceF32(0x82046A7C, INFINITY);
  EXPECT_EQ(To2(500, 500, 1, kNoHint), 0xFFFF);
}

}  // namespace
