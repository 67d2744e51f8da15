// Parameter ramps along one of six curve shapes, and cross-fades of a pair of levels.
#include <cmath>

#include "game/core/platform/audio/audio_records.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace audio;

namespace {

constexpr uint32_t kCurveTables[5] = {0x82695D18, 0x82696110, 0x82696508, 0x82696900, 0x82696CF8};
constexpr uint32_t kCurveScale = 0x820459F8;

// Advances the ramp by the frame time toward its target and sets its current value.
void Update(PPCContext& ctx, uint8_t* base, GuestRef<ParameterRamp> ref, float time, float target) {
  ref.get(base)->target = target;
  const float zero = LoadF32(base, image::kZeroFloat);
  const float dt = time < zero ? zero : time;
  const float elapsed = ref.get(base)->elapsed + dt;
  ref.get(base)->elapsed = elapsed;
  const float duration = ref.get(base)->duration;
  if (elapsed > duration) {
    ref.get(base)->elapsed = duration;
    ref.get(base)->current = target;
    return;
  }
  const float t = elapsed / duration;
  const float s = ppc::Call(ctx, base, sub_82348968, ref.get(base)->shape.get(), t).f32();
  const float start = ref.get(base)->start;
  ref.get(base)->current = std::fmaf(s, target - start, start);
}

}  // namespace

// Ramp reset: r3 = ramp. Start and target zero, linear, duration one; the current value stays.
PPC_FUNC_IMPL(__imp__sub_82348A68) {
  ParameterRamp& ramp = *GuestRef<ParameterRamp>(ctx.r3.u32).get(base);
  const float zero = LoadF32(base, image::kZeroFloat);
  ramp.start = zero;
  ramp.shape = 0;
  ramp.target = zero;
  ramp.elapsed = zero;
  ramp.duration = LoadF32(base, image::kOneFloat);
}

// Ramp update: r3 = ramp, f1 = frame time, f2 = target.
PPC_FUNC_IMPL(__imp__sub_82348AE0) {
  Update(ctx, base, GuestRef<ParameterRamp>(ctx.r3.u32), static_cast<float>(ctx.f1.f64),
         static_cast<float>(ctx.f2.f64));
}

// Ramp update toward the stored target: r3 = ramp, f1 = frame time.
PPC_FUNC_IMPL(__imp__sub_8234C900) {
  const GuestRef<ParameterRamp> ramp(ctx.r3.u32);
  Update(ctx, base, ramp, static_cast<float>(ctx.f1.f64), ramp.get(base)->target);
}

// r3 = 1 when the ramp's elapsed time equals its duration.
PPC_FUNC_IMPL(__imp__sub_82348B70) {
  const ParameterRamp& ramp = *GuestRef<ParameterRamp>(ctx.r3.u32).get(base);
  ctx.r3.u64 = static_cast<float>(ramp.elapsed) == static_cast<float>(ramp.duration) ? 1 : 0;
}

// Curve shape: r3 = shape, f1 = position. f1 = the shaped position: linear for shape 0 and
// shapes above 5, else the entry of the shape's table at the scaled position.
PPC_FUNC_IMPL(__imp__sub_82348968) {
  const uint32_t shape = ctx.r3.u32;
  float t = static_cast<float>(ctx.f1.f64);
  const float zero = LoadF32(base, image::kZeroFloat), one = LoadF32(base, image::kOneFloat);
  if (t < zero) {
    t = zero;
  } else if (t > one) {
    t = one;
  }
  if (shape == 0 || shape > 5) {
    ctx.f1.f64 = t;
    return;
  }
  const int32_t index = ppc::TruncToS32(t * LoadF32(base, kCurveScale));
  ctx.f1.f64 = LoadF32(base, kCurveTables[shape - 1] + 4 * static_cast<uint32_t>(index));
}

// Cross-fade: r3 = cross-fade, r4 = two output floats, f1 = frame time. While time remains the
// outputs move from the start pair toward the target pair; after it they hold the target.
PPC_FUNC_IMPL(__imp__sub_82348CE0) {
  ParameterCrossFade& fade = *GuestRef<ParameterCrossFade>(ctx.r3.u32).get(base);
  const uint32_t out = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const float zero = LoadF32(base, image::kZeroFloat);
  const float r = fade.remaining, d = fade.duration;
  const uint32_t target = fade.target;
  if (r >= zero && d > zero) {
    const float p = LoadF32(base, image::kOneFloat) - r / d;
    const float s0 = fade.start0, s1 = fade.start1;
    StoreF32(base, out, std::fmaf(LoadF32(base, target) - s0, p, s0));
    StoreF32(base, out + 4, std::fmaf(LoadF32(base, target + 4) - s1, p, s1));
    fade.remaining = r - dt;
  } else if (target != 0) {
    StoreF32(base, out, LoadF32(base, target));
    StoreF32(base, out + 4, LoadF32(base, target + 4));
  }
}
