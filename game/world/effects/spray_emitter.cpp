// The spray emitter: particles at one position with jittered velocities kept on the side of a
// half-space, random sizes and parameters, added to the effect type's particle group.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/particle_emission.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kSmallestSize = 0x8200F9D8;

using Vec = rex::Vec3f;

}  // namespace

// r3 = render state, r4 = position, r5 = half-space vector, r6 = base velocity, r7 = effect
// type, f1 = rate, r9 = parameter pair, f2 = size scale; ninth: carried-fraction byte or 0,
// tenth: force flag for the pool, eleventh: table-rate mode.
PPC_FUNC_IMPL(__imp__sub_820B2790) {
  ppc::ArgReader args(ctx, base);
  const RenderStateRef state(args.u32());
  const uint32_t position = args.u32();
  const Vec h = rex::LoadVec3(base, args.u32());
  const Vec v = rex::LoadVec3(base, args.u32());
  const auto effect = EffectType(args.u32());
  const float rate = args.f32();
  const uint32_t pair = args.u32();
  const float size_scale = args.f32();
  const uint32_t carried = args.u32();
  const uint8_t force = args.u8();
  const bool table_rate = args.u8() != 0;

  const auto group = ParticleGroupAt(state, kEffectGroup.Load(base, effect));
  const EmissionCount emission = CountEmission(ctx, base, state, effect, rate, carried, table_rate);
  int32_t count = emission.count;

  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t jitter_box = frame.local(0), param_box = frame.local(32);
  const uint32_t jitter = frame.local(64), velocity = frame.local(80), params = frame.local(96);

  const float half = LoadF32(base, kHalfFloat);
  const float c0 = LoadF32(base, image::kZeroFloat);
  const float jxz = kEffectJitterXZ.Load(base, effect), jy = kEffectJitterY.Load(base, effect);
  rex::StoreVec3(base, jitter_box, {-jxz, -jy, -jxz});
  rex::StoreVec3(base, jitter_box + 16, {jxz - -jxz, jy - -jy, jxz - -jxz});

  const float scale = kEffectVelocityScale.Load(base, effect);
  const Vec b = {v.x * scale, v.y * scale, v.z * scale};
  const Vec low = {b.x * half, b.y * half, b.z * half};
  const Vec span = {b.x - low.x, b.y - low.y, b.z - low.z};

  const float low_size = kEffectSizeLow.Load(base, effect) * size_scale;
  const float span_size = std::fmaf(kEffectSizeHigh.Load(base, effect), size_scale, -low_size);

  const float p0 = LoadF32(base, pair), p1 = LoadF32(base, pair + 4);
  const float pa = kEffectParamA.Load(base, effect);
  const float pb_low = kEffectParamBLow.Load(base, effect);
  const float p1_low = p1 * half;
  rex::StoreVec3(base, param_box, {-pa, pb_low, p1_low});
  StoreF32(base, param_box + 12, c0);
  rex::StoreVec3(base, param_box + 16,
                 {pa - -pa, kEffectParamBHigh.Load(base, effect) - pb_low, p1 - p1_low});
  StoreF32(base, param_box + 28, LoadF32(base, image::kOneFloat));

  while (count > 0) {
    --count;
    const float size = low_size + UnitDraw(base, state) * span_size;
    if (!(size > LoadF32(base, kSmallestSize))) continue;

    ppc::Call(ctx, base, sub_820B0758, jitter, jitter_box, kEffectRandom.In(state));
    Vec j = rex::LoadVec3(base, jitter);
    float d = h.y * j.y;
    d = std::fmaf(h.z, j.z, d);
    d = std::fmaf(h.x, j.x, d);
    if (d < c0) j = {-j.x, -j.y, -j.z};

    const float u2 = UnitDraw(base, state);
    rex::StoreVec3(
        base, velocity,
        {j.x + (low.x + span.x * u2), j.y + (low.y + span.y * u2), j.z + (low.z + span.z * u2)});

    ppc::Call(ctx, base, sub_820B08A0, params, param_box, kEffectRandom.In(state));
    const float wx = LoadF32(base, params), wy = LoadF32(base, params + 4);
    const float wz = LoadF32(base, params + 8), ww = LoadF32(base, params + 12);
    const float q = std::fmaf(p1 - wz, ww, p0);
    const uint8_t ring = count >= emission.n1 ? 1 : 0;

    const double time = kEffectTime.Load(base, state);
    ppc::Call(ctx, base, sub_8214D788, group, position, velocity, time, double{q}, double{wz},
              double{wy}, double{size}, double{wx}, force, ring);
  }
}
