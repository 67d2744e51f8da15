// The particle emitter along a stretch of motion: a count from the motion, the strength and the
// caller's carried fraction, at most eight particles per ring, spread evenly from point A to
// point B with velocities, positions and values drawn from random boxes.
#include <algorithm>
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

constexpr uint32_t kCarryIn = 0x8200FD8C, kCarryOut = 0x8200FD84;
constexpr uint32_t kRateBase = 0x8200FD88, kRateSpan = 0x8200F970;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kSmallestStrength = 0x8200F9D8;
constexpr uint32_t kBlendXScale = 0x825E6DD8, kBlendXSpan = 0x825E6DCC;
constexpr uint32_t kBlendYScale = 0x825E6DD0, kBlendYSpan = 0x825E6DD4;
constexpr int32_t kMostPerRing = 8;

constexpr Field<WorldRenderState, float> kFrameStep{484388};

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
void StoreBox(uint8_t* base, uint32_t box, const Vec3f& lower, const Vec3f& upper) {
  StoreVec3(base, box, lower);
  StoreVec3(base, box + 16, {upper.x - lower.x, upper.y - lower.y, upper.z - lower.z});
}

}  // namespace

// r3 = render state, r4 = point A, r5 = point B, r6 = source velocity, r7 = kind, r10 = pair
// (p, q), f1 = motion, f2 = strength, f3 = spawn-strength scale; stack: carry byte address,
// force flag, second-ring flag.
PPC_FUNC_IMPL(__imp__sub_820CA1A0) {
  ppc::ArgReader args(ctx, base);
  const RenderStateRef world(args.u32());
  const Vec3f a = LoadVec3(base, args.u32());
  const Vec3f b = LoadVec3(base, args.u32());
  const Vec3f source = LoadVec3(base, args.u32());
  const auto kind = EffectType(args.u32());
  const float motion = args.f32();
  const float strength = args.f32();
  const uint32_t pair = args.u32();
  const float spawn_scale = args.f32();
  const uint32_t carry = args.u32();
  const uint8_t force = args.u8();
  const uint8_t second_ring = args.u8();

  const auto random = kEffectRandom.In(world);
  const auto unit = [&] {
    return world_random::UnitValue(base, world_random::StepRandom(base, random));
  };
  const float c = F(base, kHalf);
  const float k0 = F(base, image::kZeroFloat), k1 = F(base, image::kOneFloat);

  // Count.
  const float carried = static_cast<float>(LoadU8(base, carry)) * F(base, kCarryIn);
  const float amount = strength * (motion * kEffectMotionRate.Load(base, kind));
  const float m = std::fmaf(unit(), F(base, kRateSpan), F(base, kRateBase));
  const float total = amount * m;
  const float k = ppc::Call(ctx, base, sub_8214D9A8).f32();
  int32_t n1, n2 = 0;
  float rest;
  if (second_ring == 0) {
    const float x = std::fmaf(k, total, carried);
    n1 = ppc::TruncToS32(x);
    rest = x - static_cast<float>(n1);
  } else {
    const float x = std::fmaf(k * kEffectRatePerTime.Load(base, kind), total, carried);
    n1 = ppc::TruncToS32(x);
    const float y =
        std::fmaf(kEffectRatePerCall.Load(base, kind), total, x - static_cast<float>(n1));
    n2 = ppc::TruncToS32(y);
    rest = y - static_cast<float>(n2);
  }
  StoreU8(base, carry, static_cast<uint8_t>(ppc::TruncToS32(rest * F(base, kCarryOut))));
  if (static_cast<uint32_t>(n1) + static_cast<uint32_t>(n2) == 0) return;
  const int32_t c1 = std::min(n1, kMostPerRing), c2 = std::min(n2, kMostPerRing);

  // Boxes.
  ppc::GuestStackFrame frame(ctx, base, 224);
  const uint32_t value_box = frame.local(0), blend_box = frame.local(32);
  const uint32_t jitter_box = frame.local(64), velocity_box = frame.local(96);
  const uint32_t values = frame.local(128), blends = frame.local(144);
  const uint32_t jitter = frame.local(160), drift = frame.local(176);
  const uint32_t position = frame.local(192), velocity = frame.local(208);
  StoreBox(base, value_box,
           {spawn_scale * kEffectSizeLow.Load(base, kind), -kEffectParamA.Load(base, kind),
            kEffectParamBLow.Load(base, kind)},
           {spawn_scale * kEffectSizeHigh.Load(base, kind), kEffectParamA.Load(base, kind),
            kEffectParamBHigh.Load(base, kind)});
  const float share = kEffectVelocityScale.Load(base, kind);
  const Vec3f inherited{c * (c * (share * source.x)), c * (c * (share * source.y)),
                        c * (c * (share * source.z))};
  const float wide = kEffectJitterXZ.Load(base, kind), high = kEffectJitterY.Load(base, kind);
  StoreBox(base, velocity_box, {inherited.x - wide, inherited.y, inherited.z - wide},
           {inherited.x + wide, inherited.y + high, inherited.z + wide});
  const float p = LoadF32(base, pair), q = LoadF32(base, pair + 4);
  const float blend_x = p * F(base, kBlendXScale), blend_y = q * F(base, kBlendYScale);
  StoreVec3(base, blend_box, {blend_x, blend_y, k0});
  StoreF32(base, blend_box + 12, k0);
  StoreVec3(base, blend_box + 16,
            {(blend_x + F(base, kBlendXSpan)) - blend_x,
             ((F(base, kBlendYScale) + F(base, kBlendYSpan)) * q) - blend_y, k1});
  StoreF32(base, blend_box + 28, k1);
  const float cube = kEffectPositionJitter.Load(base, kind);
  StoreBox(base, jitter_box, {-cube, -cube, -cube}, {cube, cube, cube});
  const float upward =
      (kEffectUpwardSpeed.Load(base, kind) * kInverseTimeStep.Load(base, world)) * motion;
  const float smallest = F(base, kSmallestStrength);
  const auto system = ParticleGroupAt(world, kEffectGroup.Load(base, kind) & 0xFFFFFF);

  struct Phase {
    uint8_t ring;
    int32_t count;
  };
  Phase phases[2] = {{second_ring, c2}, {0, c1}};
  const size_t first = second_ring != 0 ? 0 : 1;
  for (size_t ph = first; ph < 2; ++ph) {
    const int32_t n = phases[ph].count;
    if (n < 1) continue;
    const float u = unit();
    const float g = k1 / static_cast<float>(n);
    const Vec3f step{(b.x - a.x) * g, (b.y - a.y) * g, (b.z - a.z) * g};
    Vec3f at{a.x + u * step.x, a.y + u * step.y, a.z + u * step.z};
    const float frame_step = kFrameStep.Load(base, world);
    float time = kEffectTime.Load(base, world) - frame_step;
    const float dt = g * frame_step;
    for (int32_t i = 0; i < n; ++i) {
      ppc::Call(ctx, base, sub_820B0758, values, value_box, random);
      const Vec3f svw = LoadVec3(base, values);
      bool refused = false;
      if (svw.x > smallest) {
        ppc::Call(ctx, base, sub_820B08A0, blends, blend_box, random);
        ppc::Call(ctx, base, sub_820B0758, jitter, jitter_box, random);
        ppc::Call(ctx, base, sub_820B0758, drift, velocity_box, random);
        const Vec3f bl = LoadVec3(base, blends);
        const float a3 = LoadF32(base, blends + 12);
        const Vec3f off = LoadVec3(base, jitter), j = LoadVec3(base, drift);
        StoreVec3(base, velocity,
                  {((inherited.x * bl.z + k0 * a3) + j.x) - c * off.x,
                   ((inherited.y * bl.z + upward * a3) + j.y) - c * off.y,
                   ((inherited.z * bl.z + k0 * a3) + j.z) - c * off.z});
        StoreVec3(base, position, {at.x + off.x, at.y + off.y, at.z + off.z});
        float e, d;
        if (bl.y >= k1) {
          e = k1;
          d = k0;
        } else {
          e = bl.y;
          d = bl.x + bl.y > k1 ? k1 - bl.y : bl.x;
        }
        refused = (ppc::Call(ctx, base, sub_8214D788, system, position, velocity, double{time},
                             double{d}, double{e}, double{svw.z}, double{svw.x}, double{svw.y},
                             force, phases[ph].ring)
                       .u32() &
                   0xFF) == 0;
      }
      if (refused) break;
      at = {at.x + step.x, at.y + step.y, at.z + step.z};
      time = time + dt;
    }
  }
}
