// An oscillating offset: a sine wave, optionally multiplied by a second one, whose amplitude
// rises or falls along a power-law envelope over a ramp interval.
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
// `OscillationParams`: six floats of the game's data.
struct OscillationParams;
template <typename T>
using OscillationField = Field<OscillationParams, T>;
constexpr OscillationField<float> kOscillationStart{0};
constexpr OscillationField<float> kOscillationRamp{4};  // not above zero: no envelope
constexpr OscillationField<float> kOscillationAmplitude{8};
constexpr OscillationField<float> kOscillationFrequency{12};
constexpr OscillationField<float> kOscillationFrequency2{16};  // zero: no second term
constexpr OscillationField<float> kOscillationExponent{20};    // negative: rising envelope

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kAngleFactor = 0x820443A8;

float Sine(PPCContext& ctx, uint8_t* base, float a) {
  return ppc::Call(ctx, base, sub_8259C328, a).f32();
}
}  // namespace

// f1 = time, r5 = parameters: f1 = the oscillation's value at that time.
PPC_FUNC_IMPL(__imp__sub_822DD070) {
  const float x = static_cast<float>(ctx.f1.f64);
  const GuestRef<OscillationParams> p(ctx.r5.u32);
  const float zero = LoadF32(base, kZero);
  const float start = kOscillationStart.Load(base, p);
  if (x < start) {
    ctx.f1.f64 = zero;
    return;
  }
  const float ramp = kOscillationRamp.Load(base, p);
  const float amplitude = kOscillationAmplitude.Load(base, p);
  float a = amplitude;
  if (!(ramp <= zero)) {
    const float t = (x - start) / ramp;
    const float exponent = kOscillationExponent.Load(base, p);
    float g;
    if (exponent < zero) {
      g = ppc::Call(ctx, base, sub_8259C6D0, t, -exponent).f32();
    } else {
      g = ppc::Call(ctx, base, sub_8259C6D0, LoadF32(base, kOne) - t, exponent).f32();
    }
    a = g * amplitude;
  }
  const float w = LoadF32(base, kAngleFactor);
  float r = a * Sine(ctx, base, x * kOscillationFrequency.Load(base, p) * w);
  const float frequency2 = kOscillationFrequency2.Load(base, p);
  if (frequency2 != zero) r = r * Sine(ctx, base, x * frequency2 * w);
  ctx.f1.f64 = r;
}
