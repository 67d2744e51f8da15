// A distance-faded spray of falling sprites between two vectors: the fade from the longer
// vector's length and a four-value table, a sprite count with its fraction carried between
// calls, each sprite's start and velocity drawn at random, then the effect shape over the same
// vectors.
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

constexpr uint32_t kSpriteList = 298640;
constexpr Field<WorldRenderState, float> kFadeScale{484388};
constexpr uint32_t kDirectionRecord = 0x8268E5F0;
constexpr uint32_t kCarry = 0x825E6DDC;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kSecondRate = 0x8200F990, kLongSquared = 0x8200FDA4, kShortSpeed = 0x8202C4E4;
constexpr uint32_t kSpreadA = 0x8202C4EC, kSpreadB = 0x8200D6E8, kSpreadC = 0x8200FD98;
constexpr uint32_t kArea = 0x8200F970, kDirectionScale = 0x8200D8B4, kShapeRate = 0x8200D778;

// Fade table: near and far distances, and the values there.
constexpr uint32_t kNear = 0, kFar = 4, kNearValue = 8, kFarValue = 12;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
// z·z, then + y·y, then + x·x.
float LengthSquared(const Vec3f& v) { return (v.z * v.z + v.y * v.y) + v.x * v.x; }
void StoreBox(uint8_t* base, uint32_t box, const Vec3f& low, const Vec3f& span) {
  StoreVec3(base, box, low);
  StoreVec3(base, box + 16, span);
}

}  // namespace

// r3 = effect context, r4 = centre, r5 = A, r6 = B, r7 = fade table, r10 = flag byte, f1 = handed
// on, f2 = base rate.
PPC_FUNC_IMPL(__imp__sub_820CCD28) {
  const RenderStateRef context(ctx.r3.u32);
  const uint32_t table = ctx.r7.u32;
  const float la = LengthSquared(LoadVec3(base, ctx.r5.u32));
  const float lb = LengthSquared(LoadVec3(base, ctx.r6.u32));
  const float dist = std::sqrt(la - lb < 0.0f ? lb : la);
  const float near = F(base, table + kNear), far = F(base, table + kFar);
  float fade;
  if (!(dist > near)) {
    fade = F(base, image::kZeroFloat);
  } else if (!(dist < far)) {
    fade = F(base, table + kFarValue) * kFadeScale.Load(base, context);
  } else {
    const float near_value = F(base, table + kNearValue);
    const float ratio = (dist - near) / (far - near);
    fade = (near_value + ratio * (F(base, table + kFarValue) - near_value)) *
           kFadeScale.Load(base, context);
  }
  const double passed = ctx.f1.f64;
  ctx.f1.f64 = fade * static_cast<float>(ctx.f2.f64);
  ctx.f2.f64 = passed;
  ctx.r7.u64 = kDirectionRecord;
  sub_820CA900(ctx, base);
}

// r3 = effect context, r4 = centre, r5 = A, r6 = B, r7 = direction record, r10 = flag byte,
// f1 = rate, f2 = handed on.
PPC_FUNC_IMPL(__imp__sub_820CA900) {
  const RenderStateRef context(ctx.r3.u32);
  const uint32_t centre = ctx.r4.u32, a_at = ctx.r5.u32, b_at = ctx.r6.u32;
  const uint32_t direction = ctx.r7.u32;
  const uint8_t flag = ctx.r10.u8;
  const float rate = static_cast<float>(ctx.f1.f64);
  const double passed = ctx.f2.f64;
  const float c0 = F(base, image::kZeroFloat), c1 = F(base, image::kOneFloat);

  float acc = F(base, kCarry) + rate;
  const int32_t n1 = ppc::TruncToS32(acc);
  acc = acc - static_cast<float>(n1);
  StoreF32(base, kCarry, acc);
  int32_t n2 = 0;
  if (flag != 0) {
    acc = acc + rate * F(base, kSecondRate);
    n2 = ppc::TruncToS32(acc);
    acc = acc - static_cast<float>(n2);
    StoreF32(base, kCarry, acc);
  }
  // A negative rate could make the total negative; it then queues nothing.
  int32_t remaining = static_cast<int32_t>(static_cast<uint32_t>(n1) + static_cast<uint32_t>(n2));

  const Vec3f a = LoadVec3(base, a_at), b = LoadVec3(base, b_at), p0 = LoadVec3(base, centre);
  const float a2 = LengthSquared(a);
  const float v = a2 > F(base, kLongSquared) ? c1 : std::sqrt(a2) * F(base, kShortSpeed);
  const float ca = F(base, kSpreadA), cb = F(base, kSpreadB), cc = F(base, kSpreadC);
  const float k = F(base, kHalf), e = F(base, kArea);
  ppc::GuestStackFrame frame(ctx, base, 96);
  const uint32_t spread = frame.local(0), area = frame.local(32);
  const uint32_t start = frame.local(64), velocity = frame.local(80);
  StoreBox(base, spread, {v * ca, v * k, v * ca},
           {v * cb - v * ca, v * cc - v * k, v * cb - v * ca});
  const Vec3f low{p0.x - e, p0.y - e, p0.z - e};
  StoreBox(base, area, low, {(p0.x + e) - low.x, (p0.y + e) - low.y, (p0.z + e) - low.z});
  const float ds = F(base, kDirectionScale);
  const Vec3f d0 = LoadVec3(base, direction);
  const Vec3f n{d0.x * ds, d0.y * ds, d0.z * ds};
  const auto random = kEffectRandom.In(context);
  const auto unit = [&] {
    return world_random::UnitValue(base, world_random::StepRandom(base, random));
  };
  while (remaining > 0) {
    --remaining;
    const float t1 = unit();
    const float t2 = unit();
    const Vec3f at{a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1, a.z + (b.z - a.z) * t1};
    const float s = t2 * e + e;
    ppc::Call(ctx, base, sub_820B0758, velocity, spread, random);
    const Vec3f jitter = LoadVec3(base, velocity);
    Vec3f q{at.x * s + jitter.x, at.y * s + jitter.y, at.z * s + jitter.z};
    const float d = std::fmaf(q.x, n.x, std::fmaf(q.z, n.z, q.y * n.y));
    if (d < c0) q = {q.x - n.x * d, q.y - n.y * d, q.z - n.z * d};
    StoreVec3(base, velocity, q);
    ppc::Call(ctx, base, sub_820B0758, start, area, random);
    ppc::Call(ctx, base, sub_8214DF38, context + kSpriteList, start, velocity, 0u, 0u,
              remaining > n1 ? 1u : 0u, double{kEffectTime.Load(base, context)}, passed);
  }
  ppc::Call(ctx, base, sub_820B31D0, context, centre, a_at, b_at, 0u, direction, 0u,
            double{F(base, kShapeRate) * rate}, passed, flag);
}
