// The segment emitter: streak particles whose velocities blend randomly between two vectors,
// widened by a jitter that grows with a speed and kept off the far side of a plane, placed in
// a small cube around a centre.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/particle_emission.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_render;

namespace {

// Kind table: 12-byte entries (streak group, horizontal jitter factor, extra vertical factor).
constexpr uint32_t kStreakKinds = 0x825E6BF0;
constexpr uint32_t kStreakKindSize = 12;
// The carried fraction shared by every call.
constexpr uint32_t kCarriedFraction = 0x825E6C54;
constexpr uint32_t kQuarter = 0x8200F970;  // c2: the cube's half-size and a factor
constexpr uint32_t kKind2Low = 0x8200F980;
constexpr uint32_t kNormalScale = 0x8200D8B4;
constexpr uint32_t kSpeedScale = 0x8200D6EC;
constexpr uint32_t kKindFixedFactors = 2;
constexpr uint32_t kKindOwnSpeed = 3;

using Vec = rex::Vec3f;

}  // namespace

// r3 = render state, r4 = centre, r5 = velocity A, r6 = velocity B, r7 = speed vector (kind 3),
// r8 = plane normal, r9 = kind, f1 = particles to add, f2 = ground height for the pool.
PPC_FUNC_IMPL(__imp__sub_820B31D0) {
  const RenderStateRef state(ctx.r3.u32);
  const Vec centre = rex::LoadVec3(base, ctx.r4.u32);
  const Vec a = rex::LoadVec3(base, ctx.r5.u32);
  const Vec b = rex::LoadVec3(base, ctx.r6.u32);
  const uint32_t speed_vector = ctx.r7.u32;
  const Vec plane = rex::LoadVec3(base, ctx.r8.u32);
  const uint32_t kind = ctx.r9.u32;
  const float add = static_cast<float>(ctx.f1.f64);
  const double height = ctx.f2.f64;

  const float x = add + LoadF32(base, kCarriedFraction);
  int32_t count = ppc::TruncToS32(x);
  StoreF32(base, kCarriedFraction, x - static_cast<float>(count));

  const uint32_t kind_entry = kStreakKinds + kStreakKindSize * kind;
  const auto group = StreakGroupAt(state, LoadU32(base, kind_entry));
  const float e1 = LoadF32(base, kind_entry + 4), e2 = LoadF32(base, kind_entry + 8);
  const float c1 = LoadF32(base, kHalfFloat), c2 = LoadF32(base, kQuarter);
  const float low = kind == kKindFixedFactors ? LoadF32(base, kKind2Low) : c2;
  const float high = kind == kKindFixedFactors ? LoadF32(base, image::kOneFloat) : c1;

  const float ns = LoadF32(base, kNormalScale);
  const Vec normal = {plane.x * ns, plane.y * ns, plane.z * ns};
  const Vec sv = kind == kKindOwnSpeed ? rex::LoadVec3(base, speed_vector) : a;
  const float speed = std::sqrt(std::fmaf(sv.z, sv.z, std::fmaf(sv.x, sv.x, sv.y * sv.y)));
  const float l = speed * LoadF32(base, kSpeedScale);

  ppc::GuestStackFrame frame(ctx, base, 112);
  const uint32_t jitter_box = frame.local(0), cube = frame.local(32);
  const uint32_t jitter = frame.local(64), position = frame.local(80);
  const uint32_t velocity = frame.local(96);
  const float e1l = e1 * l, c2l = c2 * l;
  rex::StoreVec3(base, jitter_box, {-e1l, c2l, -e1l});
  rex::StoreVec3(base, jitter_box + 16, {e1l - -e1l, l * (c2 + e2) - c2l, e1l - -e1l});
  const Vec cube_low = {centre.x - c2, centre.y - c2, centre.z - c2};
  rex::StoreVec3(base, cube, cube_low);
  rex::StoreVec3(
      base, cube + 16,
      {(centre.x + c2) - cube_low.x, (centre.y + c2) - cube_low.y, (centre.z + c2) - cube_low.z});
  const Vec d = {b.x - a.x, b.y - a.y, b.z - a.z};
  const float threshold = LoadF32(base, image::kZeroFloat);

  while (count > 0) {
    --count;
    const float u1 = UnitDraw(base, state);
    const Vec p = {a.x + d.x * u1, a.y + d.y * u1, a.z + d.z * u1};
    const float u2 = UnitDraw(base, state);
    const float f = std::fmaf(u2, high - low, low);
    Vec v = {p.x * f, p.y * f, p.z * f};
    ppc::Call(ctx, base, sub_820B0758, jitter, jitter_box, kEffectRandom.In(state));
    const Vec j = rex::LoadVec3(base, jitter);
    v = {v.x + j.x, v.y + j.y, v.z + j.z};
    const float side = std::fmaf(v.x, normal.x, std::fmaf(v.z, normal.z, v.y * normal.y));
    if (side < threshold) {
      v = {v.x - normal.x * side, v.y - normal.y * side, v.z - normal.z * side};
    }
    rex::StoreVec3(base, velocity, v);
    ppc::Call(ctx, base, sub_820B0758, position, cube, kEffectRandom.In(state));
    ppc::Call(ctx, base, sub_8214F6E8, group, position, velocity,
              double{kEffectTime.Load(base, state)}, height);
  }
}
