// The emitter with scattered start positions: the velocity emitter's particles, each started
// at a random point of a box around the base position.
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
constexpr uint32_t kFrameTimeConstant = 0x8200FA08;
constexpr uint32_t kFactorHigh = 0x8200FD80;
constexpr uint32_t kScatterHeight = 0x8200FD90;

using Vec = rex::Vec3f;

}  // namespace

// Arguments in order: render state (r3), base position (r4), an unread word (r5), velocity A
// (r6), velocity B (r7), effect type (r8), scatter radius (f1), pair T0, T1 (r10), rate (f2),
// carried-fraction byte or 0 (tenth, r1 + 0x5C), force flag for the pool (eleventh), table-rate
// mode (twelfth), size scale (f3).
PPC_FUNC_IMPL(__imp__sub_820B2190) {
  ppc::ArgReader args(ctx, base);
  const RenderStateRef state(args.u32());
  const uint32_t origin = args.u32();
  args.u32();
  const Vec a = rex::LoadVec3(base, args.u32());
  const Vec b = rex::LoadVec3(base, args.u32());
  const auto effect = EffectType(args.u32());
  const float radius = args.f32();
  const uint32_t pair = args.u32();
  const float rate = args.f32();
  const uint32_t carried = args.u32();
  const uint8_t force = args.u8();
  const bool table_rate = args.u8() != 0;
  const float size_scale = args.f32();

  const auto group = ParticleGroupAt(state, kEffectGroup.Load(base, effect));
  const EmissionCount emission = CountEmission(ctx, base, state, effect, rate, carried, table_rate);
  int32_t count = emission.count;

  ppc::GuestStackFrame frame(ctx, base, 224);
  const uint32_t size_box = frame.local(0), param_box = frame.local(32);
  const uint32_t jitter_box = frame.local(64), scatter_box = frame.local(96);
  const uint32_t sizes = frame.local(128), params = frame.local(144);
  const uint32_t jitter = frame.local(160), offset = frame.local(176);
  const uint32_t velocity = frame.local(192), start = frame.local(208);

  const float c1 = LoadF32(base, kHalfFloat), c0 = LoadF32(base, image::kZeroFloat);
  const float size_low = size_scale * kEffectSizeLow.Load(base, effect);
  const float pa = kEffectParamA.Load(base, effect);
  const float pb_low = kEffectParamBLow.Load(base, effect);
  rex::StoreVec3(base, size_box, {size_low, -pa, pb_low});
  rex::StoreVec3(base, size_box + 16,
                 {size_scale * kEffectSizeHigh.Load(base, effect) - size_low, pa + pa,
                  kEffectParamBHigh.Load(base, effect) - pb_low});
  const float t0 = LoadF32(base, pair), t1 = LoadF32(base, pair + 4);
  const float scale = kEffectVelocityScale.Load(base, effect);
  const float t1_low = t1 * c1;
  const float factor_low = scale * LoadF32(base, kFrameTimeConstant);
  rex::StoreVec3(base, param_box, {t1_low, c0, factor_low});
  rex::StoreVec3(base, param_box + 16,
                 {t1 - t1_low, LoadF32(base, image::kOneFloat),
                  scale * LoadF32(base, kFactorHigh) - factor_low});
  const float jxz = kEffectJitterXZ.Load(base, effect);
  rex::StoreVec3(base, jitter_box, {-jxz, c0, -jxz});
  rex::StoreVec3(base, jitter_box + 16, {jxz + jxz, kEffectJitterY.Load(base, effect), jxz + jxz});
  rex::StoreVec3(base, scatter_box, {-radius, LoadF32(base, kScatterHeight), -radius});
  rex::StoreVec3(base, scatter_box + 16, {radius + radius, c0, radius + radius});

  const Vec o = rex::LoadVec3(base, origin);
  const Vec d = {b.x - a.x, b.y - a.y, b.z - a.z};
  const auto random = kEffectRandom.In(state);
  while (count > 0) {
    --count;
    ppc::Call(ctx, base, sub_820B0758, sizes, size_box, random);
    const Vec s = rex::LoadVec3(base, sizes);
    if (!(s.x > LoadF32(base, kSmallestSize))) continue;
    ppc::Call(ctx, base, sub_820B0758, params, param_box, random);
    const Vec l = rex::LoadVec3(base, params);
    const float u = UnitDraw(base, state);
    const Vec p = {a.x + d.x * u, a.y + d.y * u, a.z + d.z * u};
    const Vec v = {l.z * p.x, l.z * p.y, l.z * p.z};
    ppc::Call(ctx, base, sub_820B0758, jitter, jitter_box, random);
    const Vec j = rex::LoadVec3(base, jitter);
    rex::StoreVec3(base, velocity, {v.x + j.x, v.y + j.y, v.z + j.z});
    const float q = std::fmaf(t1 - l.x, l.y, t0);
    ppc::Call(ctx, base, sub_820B0758, offset, scatter_box, random);
    const Vec off = rex::LoadVec3(base, offset);
    rex::StoreVec3(base, start, {o.x + off.x, o.y + off.y, o.z + off.z});
    const uint8_t ring = count > emission.n1 ? 1 : 0;
    ppc::Call(ctx, base, sub_8214D788, group, start, velocity,
              double{kEffectTime.Load(base, state)}, double{q}, double{l.x}, double{s.z},
              double{s.x}, double{s.y}, force, ring);
  }
}
