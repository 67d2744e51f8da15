// What the particle emitters share: the number of particles a call emits, from a rate with a
// random factor, the frame time and a fraction carried between calls.
#pragma once

#include <cmath>
#include <cstdint>

#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "rex/ppc/context.h"

namespace world_render {

// Emitters' constants.
constexpr uint32_t kHalfFloat = 0x820063D4;        // default carried fraction
constexpr uint32_t kCarriedScaleIn = 0x8200FD8C;   // carried byte to fraction
constexpr uint32_t kCarriedScaleOut = 0x8200FD84;  // fraction to carried byte
constexpr uint32_t kRateFactorBase = 0x8200FD88;
constexpr uint32_t kRateFactorSpan = 0x8200F970;

inline float UnitDraw(uint8_t* base, RenderStateRef state) {
  return world_random::UnitValue(base, world_random::StepRandom(base, kEffectRandom.In(state)));
}

struct EmissionCount {
  int32_t count;  // n1 + n2
  int32_t n1;     // particles of the time-rate part
};

// rate: the emission rate; carried: address of the carried-fraction byte, or 0; table_rate:
// take the effect type's own per-time and per-call rates.
inline EmissionCount CountEmission(PPCContext& ctx, uint8_t* base, RenderStateRef state,
                                   rex::GuestRef<EffectTypeEntry> effect, float rate,
                                   uint32_t carried, bool table_rate) {
  const float a = carried != 0 ? static_cast<float>(rex::LoadU8(base, carried)) *
                                     rex::LoadF32(base, kCarriedScaleIn)
                               : rex::LoadF32(base, kHalfFloat);
  const float u = UnitDraw(base, state);
  const float r =
      rate * std::fmaf(u, rex::LoadF32(base, kRateFactorSpan), rex::LoadF32(base, kRateFactorBase));
  const float dt = rex::ppc::Call(ctx, base, sub_8214D9A8).f32();
  int32_t n1, n2;
  float fraction;
  if (!table_rate) {
    const float x = a + dt * r;
    n1 = rex::ppc::TruncToS32(x);
    n2 = 0;
    fraction = x - static_cast<float>(n1);
  } else {
    const float x1 = a + (dt * kEffectRatePerTime.Load(base, effect)) * r;
    n1 = rex::ppc::TruncToS32(x1);
    const float x2 = (x1 - static_cast<float>(n1)) + kEffectRatePerCall.Load(base, effect) * r;
    n2 = rex::ppc::TruncToS32(x2);
    fraction = x2 - static_cast<float>(n2);
  }
  if (carried != 0) {
    const float scaled = fraction * rex::LoadF32(base, kCarriedScaleOut);
    rex::StoreU8(base, carried, static_cast<uint8_t>(rex::ppc::TruncToS32(scaled)));
  }
  return {static_cast<int32_t>(static_cast<uint32_t>(n1) + static_cast<uint32_t>(n2)), n1};
}

}  // namespace world_render
