// Tick stamps of the two tick rates: a stamp is a counter of periods and a 16-bit tick that
// wraps. Conversions from one rate to the other and the signed time between two stamps, each
// step rounded to single precision.
#include <cmath>
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kPeriod1 = 0x82698100;  // one counter period at rate 1
constexpr uint32_t kPeriod2 = 0x82698104;  // one counter period at rate 2
constexpr uint32_t kTick1 = 0x82046930;    // one tick at rate 1
constexpr uint32_t kTick2 = 0x82046934;    // one tick at rate 2
constexpr uint32_t kTicksPerUnit2 = 0x82046A7C;
constexpr uint32_t kTicksPerUnit1 = 0x8200F984;
constexpr uint32_t kNoHint = 0x8200D098;
constexpr uint32_t kSameRates = 0x82D38584;  // u8: both sides of a difference at rate 1

struct Rate {
  float period;
  float tick;
};

Rate RateOf(const uint8_t* base, bool first) {
  return first ? Rate{rex::LoadF32(base, kPeriod1), rex::LoadF32(base, kTick1)}
               : Rate{rex::LoadF32(base, kPeriod2), rex::LoadF32(base, kTick2)};
}

// Time of counter c and tick t at a rate.
float TimeOf(const Rate& r, int32_t c, uint32_t t) {
  const float periods = static_cast<float>(c) * r.period;
  const float ticks = static_cast<float>(t) * r.tick;
  return periods + ticks;
}

// The counter adjustment of the wrap rule for tick t: +1 near the bottom of the range, -1 near
// the top, 0 in between.
int32_t WrapStep(uint32_t t, uint32_t w) {
  if (t < w) return 1;
  if (static_cast<int32_t>(w) > 65534 - static_cast<int32_t>(t)) return -1;
  return 0;
}

// The tick within its period of time R at a rate, scaled to ticks; the low 16 bits.
uint16_t TickOf(float time, float period, float per_unit) {
  const int32_t n = rex::ppc::TruncToS32(static_cast<float>(time / period));
  const float rest = time - static_cast<float>(n) * period;
  return static_cast<uint16_t>(rex::ppc::TruncToS64(static_cast<float>(rest * per_unit)));
}

}  // namespace

// Rate 1 to rate 2: r3 = tick, r4 = reference tick, r5 = counter, r6 = window, f1 = hint (the
// "no hint" value when absent). r3 = the rate-2 tick.
PPC_FUNC_IMPL(__imp__sub_82364210) {
  const uint32_t a = ctx.r3.u16;
  const uint32_t b = ctx.r4.u16;
  const int32_t c = ctx.r5.u16;
  const uint32_t w = ctx.r6.u16;
  const float hint = static_cast<float>(ctx.f1.f64);
  const Rate one = RateOf(base, true);
  const int32_t h = c + WrapStep(a, w);
  const float ta = TimeOf(one, h, a);
  const float tb = static_cast<float>(static_cast<float>(b) * one.tick) +
                   static_cast<float>(static_cast<float>(h) * one.period);
  float time = ta;
  if (hint != rex::LoadF32(base, kNoHint) &&
      std::fabs(static_cast<float>(tb - hint)) <= std::fabs(static_cast<float>(tb - ta))) {
    time = hint;
  }
  ctx.r3.u64 = TickOf(time, rex::LoadF32(base, kPeriod2), rex::LoadF32(base, kTicksPerUnit2));
}

// Rate 2 to rate 1: r3 = tick, r4 = reference tick (rate 1), r5 = counter, r6 = window. r3 = the
// rate-1 tick.
PPC_FUNC_IMPL(__imp__sub_823643B0) {
  const uint32_t a = ctx.r3.u16;
  const uint32_t b = ctx.r4.u16;
  const int32_t c = ctx.r5.u16;
  const uint32_t w = ctx.r6.u16;
  const Rate one = RateOf(base, true);
  const Rate two = RateOf(base, false);
  const float s = TimeOf(two, c, a);
  const float tb = static_cast<float>(static_cast<float>(b) * one.tick) +
                   static_cast<float>(static_cast<float>(c) * one.period);
  float time = s;
  const int32_t step = WrapStep(a, w);
  if (step != 0) {
    const float wrapped = TimeOf(two, c + step, a);
    if (std::fabs(static_cast<float>(tb - wrapped)) <= std::fabs(static_cast<float>(tb - s))) {
      time = wrapped;
    }
  }
  ctx.r3.u64 = TickOf(time, one.period, rex::LoadF32(base, kTicksPerUnit1));
}

// r3 = tick a, r4 = tick b, r5 = counter of a, r6 = a counts at rate 1, r7 = b counts at rate
// 1, r8 = window: f2 = time from the nearest occurrence of b to the stamp of a.
PPC_FUNC_IMPL(__imp__sub_82364558) {
  const uint32_t a = ctx.r3.u16;
  const uint32_t b = ctx.r4.u16;
  const int32_t c = ctx.r5.s32;
  const bool all_first = rex::LoadU8(base, kSameRates) != 0;
  const Rate src = RateOf(base, all_first || ctx.r6.u8 != 0);
  const Rate dst = RateOf(base, all_first || ctx.r7.u8 != 0);
  const uint32_t w = ctx.r8.u16;
  const float s = TimeOf(src, c, a);
  const int32_t n = rex::ppc::TruncToS32(static_cast<float>(s / dst.period));
  float d = s - TimeOf(dst, n, b);
  const int32_t step = WrapStep(b, w);
  if (step != 0) {
    const float other = s - TimeOf(dst, static_cast<int32_t>(static_cast<uint32_t>(n) + step), b);
    if (std::fabs(other) <= std::fabs(d)) d = other;
  }
  ctx.f2.f64 = d;
}
