// Particle emission from a model's emission points: every point carried into the world through
// the object's transform, with rate, strength and speed from two values of the object, and the
// fixed-velocity emission from the model's second point list.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/effects/world_render_state.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

// Object fields.
constexpr uint32_t kObjectRows = 16, kObjectModel = 144, kObjectWear = 164;
constexpr uint32_t kObjectLevel = 13192;
constexpr int32_t kHighestLevel = 9998;
// Second object kind: its posed sub-record, whose first 64 bytes are its transform.
constexpr uint32_t kObjectPose = 2660, kPoseModel = 128;

// Model fields: the two emission-point lists (48-byte points) and their byte counts.
constexpr uint32_t kModelPoints = 8628, kModelSecondPoints = 8632;
constexpr uint32_t kModelPointCount = 8676, kModelSecondPointCount = 8677;
constexpr uint32_t kPointSize = 48, kPointDirection = 16;

constexpr uint32_t kWearBound = 0x82010C78, kWearScale = 0x82010C74;
constexpr uint32_t kLevelScale = 0x82010C6C, kRateBase = 0x82010C68, kRateSpan = 0x82010C70;
constexpr uint32_t kSpeedBase = 0x8202C4B8, kSpeedSpan = 0x8200FD80;
constexpr uint32_t kFastRate = 0x82010C7C, kFastRateFlag = 0x828BA56F;
constexpr uint32_t kFixedVelocity = 0x82AB1DF0;

constexpr uint32_t kPointKind = 9, kSecondPointKind = 17;
// Carried-fraction bytes shared by every object.
constexpr uint32_t kPointCarry = 0x8281E54C, kSecondPointCarry = 0x8281E54D;

struct Transform {
  Vec3f rows[3];
  Vec3f origin;
};
Transform LoadTransform(const uint8_t* base, uint32_t a) {
  return {{LoadVec3(base, a), LoadVec3(base, a + 16), LoadVec3(base, a + 32)},
          LoadVec3(base, a + 48)};
}
// origin + v.x·row0 + v.y·row1 + v.z·row2, or without the origin, summed left to right.
Vec3f Carry(const Transform& t, const Vec3f& v, bool with_origin) {
  Vec3f out{};
  float* o = &out.x;
  const float* r0 = &t.rows[0].x;
  const float* r1 = &t.rows[1].x;
  const float* r2 = &t.rows[2].x;
  const float* p = &t.origin.x;
  for (int c = 0; c < 3; ++c) {
    const float a = v.x * r0[c], b = v.y * r1[c], d = v.z * r2[c];
    o[c] = with_origin ? ((p[c] + a) + b) + d : (a + b) + d;
  }
  return out;
}
float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

}  // namespace

// r3 = render state, r4 = object, r5 = the emitter's float pair (handed on).
PPC_FUNC_IMPL(__imp__sub_820C9280) {
  const uint32_t state = ctx.r3.u32, object = ctx.r4.u32, pair = ctx.r5.u32;
  const float v = F(base, object + kObjectWear);
  const int32_t level = static_cast<int32_t>(LoadU32(base, object + kObjectLevel));
  if (v >= F(base, kWearBound) || level > kHighestLevel) return;
  const Transform t = LoadTransform(base, object + kObjectRows);
  const uint32_t model = LoadU32(base, object + kObjectModel);
  const uint32_t n = LoadU8(base, model + kModelPointCount);
  const uint32_t points = LoadU32(base, model + kModelPoints);

  const float one = F(base, image::kOneFloat);
  const float dt =
      world_render::kContactTrailRateScale.Load(base, world_render::RenderStateRef(state));
  const float a = std::fmaf(-v, F(base, kWearScale), one);
  const float k = static_cast<float>(level) * F(base, kLevelScale);
  const float b = one - k;
  const float g = std::fmaf(-a, b, one);
  const float strength = std::fmaf(-g, g, one);
  const float rate = dt * std::fmaf(k, F(base, kRateSpan), F(base, kRateBase));
  const float speed = std::fmaf(k, F(base, kSpeedSpan), F(base, kSpeedBase));
  if (n == 0) return;

  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t position = frame.local(0), velocity = frame.local(16);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t point = points + kPointSize * i;
    StoreVec3(base, position, Carry(t, LoadVec3(base, point), true));
    const Vec3f d = Carry(t, LoadVec3(base, point + kPointDirection), false);
    StoreVec3(base, velocity, {speed * d.x, speed * d.y, speed * d.z});
    ppc::Call(ctx, base, sub_820B1C70, state, position, velocity, velocity, kPointKind,
              double{rate}, pair, double{strength}, kPointCarry, uint8_t{0}, uint8_t{0});
  }
}

// r3 = render state, r4 = object whose posed sub-record carries the model.
PPC_FUNC_IMPL(__imp__sub_820C9540) {
  const uint32_t state = ctx.r3.u32, object = ctx.r4.u32;
  const float factor =
      LoadU8(base, kFastRateFlag) != 0 ? F(base, kFastRate) : F(base, image::kZeroFloat);
  const float rate =
      factor * world_render::kContactTrailRateScale.Load(base, world_render::RenderStateRef(state));
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t pair = frame.local(0), position = frame.local(16);
  StoreF32(base, pair, F(base, image::kZeroFloat));
  StoreF32(base, pair + 4, F(base, image::kZeroFloat));
  const uint32_t pose = LoadU32(base, object + kObjectPose);
  const Transform t = LoadTransform(base, pose);
  const uint32_t model = LoadU32(base, pose + kPoseModel);
  const uint32_t n = LoadU8(base, model + kModelSecondPointCount);
  const uint32_t points = LoadU32(base, model + kModelSecondPoints);
  for (uint32_t i = 0; i < n; ++i) {
    StoreVec3(base, position, Carry(t, LoadVec3(base, points + kPointSize * i), true));
    ppc::Call(ctx, base, sub_820B1C70, state, position, kFixedVelocity, kFixedVelocity,
              kSecondPointKind, double{rate}, pair, double{F(base, image::kOneFloat)},
              kSecondPointCarry, uint8_t{0}, uint8_t{0});
  }
}
