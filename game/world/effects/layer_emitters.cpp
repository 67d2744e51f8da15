// Layer particle emitters: four layers of particles at a position, counted with carried
// fractions of their own, and a fixed number of particles thrown out along random directions;
// their kinds come from the emitter layer table and their draws from the caller's generator.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// Emitter layer table: 64-byte entries; 0 to 3 are the four layers, 4 the thrown kind.
constexpr uint32_t kLayerTable = 0x825E6C60;
constexpr uint32_t kLayerEntrySize = 64;
constexpr uint32_t kLayerCount = 4;
constexpr uint32_t kThrownEntry = 4;
constexpr uint32_t kGroupIndexMask = 0x00FFFFFF;
// Carried fractions of the four layers.
constexpr uint32_t kLayerFractions = 0x8281E52C;
constexpr uint32_t kRateBase = 0x82002C04;
constexpr uint32_t kRateSpan = 0x82004638;
// Direction box of the thrown particles.
constexpr uint32_t kDirectionLowXZ = 0x8202C4E0;
constexpr uint32_t kDirectionLowY = 0x8200FE14;
constexpr uint32_t kDirectionSpanY = 0x8200FE10;
constexpr uint32_t kNormaliseOne = 0x8200ED18;   // f64
constexpr uint32_t kNormaliseHalf = 0x8200ED20;  // f64
// The caller's random state.
constexpr uint32_t kCallerRandom = 0xF0;

using Vec = rex::Vec3f;
float E(const uint8_t* base, uint32_t entry, uint32_t offset) {
  return LoadF32(base, entry + offset);
}
float Unit(uint8_t* base, GuestRef<world_random::RandomState> random) {
  return world_random::UnitValue(base, world_random::StepRandom(base, random));
}

}  // namespace

// Four layers of particles at P. r3 = record with the random state at +0xF0, r4 = P,
// f1, f3 = rate factors.
PPC_FUNC_IMPL(__imp__sub_820B6780) {
  const GuestRef<world_random::RandomState> random(ctx.r3.u32 + kCallerRandom);
  const Vec p = rex::LoadVec3(base, ctx.r4.u32);
  const float f1 = static_cast<float>(ctx.f1.f64), f3 = static_cast<float>(ctx.f3.f64);
  const RenderStateRef state = kWorldRenderState;

  const float u0 = Unit(base, random);
  const float r = (f1 * f3) * (LoadF32(base, kRateBase) + u0 * LoadF32(base, kRateSpan));
  const float one = LoadF32(base, image::kOneFloat);
  const float c0 = LoadF32(base, image::kZeroFloat);

  ppc::GuestStackFrame frame(ctx, base, 176);
  const uint32_t box1 = frame.local(0), box2 = frame.local(32), params_box = frame.local(64);
  const uint32_t j1_at = frame.local(96), j2_at = frame.local(112), w_at = frame.local(128);
  const uint32_t position = frame.local(144), velocity = frame.local(160);

  for (uint32_t layer = 0; layer < kLayerCount; ++layer) {
    const uint32_t e = kLayerTable + kLayerEntrySize * layer;
    const uint32_t fraction = kLayerFractions + 4 * layer;
    const float x = std::fmaf(E(base, e, 0x04), r, LoadF32(base, fraction));
    int32_t n = ppc::TruncToS32(x);
    StoreF32(base, fraction, x - static_cast<float>(n));

    const float a1 = E(base, e, 0x08), a2 = E(base, e, 0x18);
    rex::StoreVec3(base, box1, {-a1, E(base, e, 0x0C), -a1});
    rex::StoreVec3(base, box1 + 16, {a1 - -a1, E(base, e, 0x10) - E(base, e, 0x0C), a1 - -a1});
    rex::StoreVec3(base, box2, {-a2, E(base, e, 0x1C), -a2});
    rex::StoreVec3(base, box2 + 16, {a2 - -a2, E(base, e, 0x20) - E(base, e, 0x1C), a2 - -a2});
    rex::StoreVec3(base, params_box, {E(base, e, 0x28), E(base, e, 0x2C), E(base, e, 0x30)});
    StoreF32(base, params_box + 12, E(base, e, 0x38));
    rex::StoreVec3(
        base, params_box + 16,
        {one - E(base, e, 0x28), one - E(base, e, 0x2C), E(base, e, 0x34) - E(base, e, 0x30)});
    StoreF32(base, params_box + 28, E(base, e, 0x3C) - E(base, e, 0x38));

    const auto group = ParticleGroupAt(state, LoadU32(base, e) & kGroupIndexMask);
    const float factor = E(base, e, 0x14), half_range = E(base, e, 0x24);
    // A count below 1 emits nothing (the loop only stops when its count comes down to 0).
    while (n > 0) {
      --n;
      ppc::Call(ctx, base, sub_820B0758, j1_at, box1, random);
      ppc::Call(ctx, base, sub_820B0758, j2_at, box2, random);
      const float u = Unit(base, random);
      const Vec j1 = rex::LoadVec3(base, j1_at), j2 = rex::LoadVec3(base, j2_at);
      rex::StoreVec3(base, position, {p.x + j1.x, p.y + j1.y, p.z + j1.z});
      rex::StoreVec3(base, velocity,
                     {factor * j1.x + j2.x, c0 * j1.y + j2.y, factor * j1.z + j2.z});
      ppc::Call(ctx, base, sub_820B08A0, w_at, params_box, random);
      const float wx = LoadF32(base, w_at), wy = LoadF32(base, w_at + 4);
      const float wz = LoadF32(base, w_at + 8), ww = LoadF32(base, w_at + 12);
      const float spread = -half_range + u * (half_range - -half_range);
      ppc::Call(ctx, base, sub_8214D788, group, position, velocity,
                double{kEffectTime.Load(base, state)}, double{wz}, double{ww}, double{wx},
                double{wy}, double{spread}, uint8_t{1}, uint8_t{1});
    }
  }
}

// The thrown kind's fixed number of particles from P along random directions, their velocities
// mixed from two velocities. r3 = record with the random state at +0xF0, r4 = P, r5 = v1,
// r6 = v2.
PPC_FUNC_IMPL(__imp__sub_820B6C50) {
  const GuestRef<world_random::RandomState> random(ctx.r3.u32 + kCallerRandom);
  const Vec p = rex::LoadVec3(base, ctx.r4.u32);
  const Vec v1 = rex::LoadVec3(base, ctx.r5.u32), v2 = rex::LoadVec3(base, ctx.r6.u32);
  const RenderStateRef state = kWorldRenderState;
  const uint32_t e = kLayerTable + kLayerEntrySize * kThrownEntry;
  const float one = LoadF32(base, image::kOneFloat);

  ppc::GuestStackFrame frame(ctx, base, 176);
  const uint32_t weights_box = frame.local(0), direction_box = frame.local(32);
  const uint32_t jitter_box = frame.local(64), w_at = frame.local(96), c_at = frame.local(112);
  const uint32_t k_at = frame.local(128), position = frame.local(144);
  const uint32_t velocity = frame.local(160);

  const float t = kEffectTime.Load(base, state);
  const float wz = E(base, e, 0x34);
  rex::StoreVec3(base, weights_box, {E(base, e, 0x2C), E(base, e, 0x20), -wz});
  StoreF32(base, weights_box + 12, t);
  rex::StoreVec3(
      base, weights_box + 16,
      {E(base, e, 0x30) - E(base, e, 0x2C), E(base, e, 0x24) - E(base, e, 0x20), wz - -wz});
  StoreF32(base, weights_box + 28, (t + E(base, e, 0x38)) - t);
  const float dxz = LoadF32(base, kDirectionLowXZ);
  rex::StoreVec3(base, direction_box, {dxz, LoadF32(base, kDirectionLowY), dxz});
  rex::StoreVec3(base, direction_box + 16, {one, LoadF32(base, kDirectionSpanY), one});
  const float jxz = E(base, e, 0x14);
  rex::StoreVec3(base, jitter_box, {-jxz, E(base, e, 0x18), -jxz});
  rex::StoreVec3(base, jitter_box + 16,
                 {jxz - -jxz, E(base, e, 0x1C) - E(base, e, 0x18), jxz - -jxz});

  const auto group = ParticleGroupAt(state, LoadU32(base, e) & kGroupIndexMask);
  const float s_low = E(base, e, 0x08), s_high = E(base, e, 0x0C), y_factor = E(base, e, 0x10);
  const float direction_factor = E(base, e, 0x28);
  const uint8_t ring = LoadU8(base, e + 0x44);
  // A count below 1 emits nothing (the loop only stops when its count comes down to 0).
  for (int32_t count = static_cast<int32_t>(LoadU32(base, e + 0x04)); count > 0; --count) {
    ppc::Call(ctx, base, sub_820B08A0, w_at, weights_box, random);
    ppc::Call(ctx, base, sub_820B0758, c_at, direction_box, random);
    const float u = Unit(base, random);
    const Vec c = rex::LoadVec3(base, c_at);
    const float length_squared = (c.z * c.z + c.y * c.y) + c.x * c.x;
    const float y = ppc::ReciprocalSqrt(length_squared, 2, LoadF64(base, kNormaliseOne),
                                        LoadF64(base, kNormaliseHalf));
    const Vec unit = {c.x * y, c.y * y, c.z * y};
    const float s = s_low + (s_high - s_low) * u;
    const float low_y = s_low * y_factor;
    const float s_y = low_y + (s_high * y_factor - low_y) * u;
    const Vec d = {s * unit.x, s_y * unit.y, s * unit.z};
    ppc::Call(ctx, base, sub_820B0758, k_at, jitter_box, random);
    const Vec k = rex::LoadVec3(base, k_at);
    const float wx = LoadF32(base, w_at), wy = LoadF32(base, w_at + 4);
    const float wzv = LoadF32(base, w_at + 8), ww = LoadF32(base, w_at + 12);
    rex::StoreVec3(base, position, {p.x + d.x, p.y + d.y, p.z + d.z});
    rex::StoreVec3(base, velocity,
                   {((d.x * direction_factor + k.x) + wx * v1.x) + wy * v2.x,
                    ((d.y * direction_factor + k.y) + wx * v1.y) + wy * v2.y,
                    ((d.z * direction_factor + k.z) + wx * v1.z) + wy * v2.z});
    ppc::Call(ctx, base, sub_8214D788, group, position, velocity, double{ww},
              double{E(base, e, 0x3C)}, double{E(base, e, 0x40)}, double{one}, double{one},
              double{wzv}, uint8_t{1}, ring);
  }
}
