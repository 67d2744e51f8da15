// A world object trailing its leading object: the target point ahead of the leader, the
// follower's placements and frame rebuilt from it, and the rotation angle advanced by the
// distance moved.
#include <cmath>

#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kAngleWrap = 0x8203F238;   // K1
constexpr uint32_t kAngleFloor = 0x8203F23C;  // K2
constexpr uint32_t kPlacementA = 0, kPlacementB = 48;
constexpr uint32_t kSide = 112, kUp = 128, kForward = 144, kPosition = 160;

Vec3f Add(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// p + d·v with the product first.
Vec3f Along(Vec3f p, float d, Vec3f v) { return {d * v.x + p.x, d * v.y + p.y, d * v.z + p.z}; }

// Stores the unit vector of v at `a`; answers whether its length was zero (the caller then
// applies its own rule over what was stored).
bool Normalize(uint8_t* base, uint32_t a, Vec3f v) {
  float s = v.y * v.y;
  s = std::fmaf(v.x, v.x, s);
  s = std::fmaf(v.z, v.z, s);
  const float n = std::sqrt(s);
  const float k = LoadF32(base, image::kOneFloat) / n;
  StoreVec3(base, a, {v.x * k, k * v.y, k * v.z});
  return n == LoadF32(base, image::kZeroFloat);
}

Vec3f Cross(Vec3f a, Vec3f b) {
  return {std::fmaf(a.y, b.z, -(a.z * b.y)), std::fmaf(a.z, b.x, -(a.x * b.z)),
          std::fmaf(a.x, b.y, -(a.y * b.x))};
}

void Copy16(uint8_t* base, uint32_t to, uint32_t from) {
  for (uint32_t w = 0; w < 16; w += 4) StoreU32(base, to + w, LoadU32(base, from + w));
}

bool FindSegment(PPCContext& ctx, uint8_t* base, uint32_t block) {
  return ppc::Call(ctx, base, sub_82331F40, block, 0u, -1).u8() != 0;
}

}  // namespace

// r3 = the follower.
PPC_FUNC_IMPL(__imp__sub_823348C0) {
  const uint32_t o = ctx.r3.u32;
  const uint32_t leader = LoadU32(base, o + 380);
  const bool with_a = (LoadU8(base, o + 488) & 4) != 0 && leader != 0 && LoadU8(base, o + 487) == 9;
  const float one = LoadF32(base, image::kOneFloat);
  const Vec3f p0 = LoadVec3(base, o + kPlacementB);
  const Vec3f target = Along(LoadVec3(base, leader + kPosition), LoadF32(base, leader + 420),
                             LoadVec3(base, leader + kForward));
  const float dt = LoadF32(base, o + 424), db = LoadF32(base, o + 444);

  if (Normalize(base, o + kForward, Sub(target, p0))) Copy16(base, o + kForward, leader + kForward);
  Vec3f u = LoadVec3(base, o + kForward);
  StoreVec3(base, o + kPosition, Along(target, dt, u));
  StoreVec3(base, o + kPlacementB, Along(LoadVec3(base, o + kPosition), db, u));
  if (!FindSegment(ctx, base, o + kPlacementB)) Copy16(base, o + kPlacementB + 16, leader + kUp);
  if (with_a) {
    StoreVec3(base, o + kPlacementA, target);
    if (!FindSegment(ctx, base, o + kPlacementA)) {
      Copy16(base, o + kPlacementA + 16, leader + kUp);
    }
    ppc::GuestStackFrame frame(ctx, base, 32);
    StoreVec3(base, frame.local(0), target);
    ppc::Call(ctx, base, sub_82327CA0, o + kPlacementA, frame.local(0));
    StoreVec3(base, frame.local(16), LoadVec3(base, o + kPlacementA));
    ppc::Call(ctx, base, sub_82327CA0, o + kPlacementB, frame.local(16));
  }
  if (Normalize(base, o + kForward, Sub(target, LoadVec3(base, o + kPlacementB)))) {
    StoreF32(base, o + kForward + 8, one);
  }
  u = LoadVec3(base, o + kForward);
  StoreVec3(base, o + kPosition, Along(target, dt, u));
  if (Normalize(base, o + kUp,
                Add(LoadVec3(base, o + kPlacementB + 16), LoadVec3(base, leader + kUp)))) {
    StoreF32(base, o + kUp + 4, one);
  }
  const Vec3f w = LoadVec3(base, o + kUp);
  if (Normalize(base, o + kSide, Cross(w, u))) StoreF32(base, o + kSide, one);
  const Vec3f s = LoadVec3(base, o + kSide);
  if (Normalize(base, o + kUp, Cross(u, s))) StoreF32(base, o + kUp + 4, one);

  const Vec3f moved = Sub(LoadVec3(base, o + kPlacementB), p0);
  float d2 = moved.y * moved.y;
  d2 = std::fmaf(moved.z, moved.z, d2);
  d2 = std::fmaf(moved.x, moved.x, d2);
  const float d = std::sqrt(d2);
  if (static_cast<int8_t>(LoadU8(base, LoadU32(base, o + 240) + 9)) >= 1) {
    const float a = d / LoadF32(base, o + 400) + LoadF32(base, o + 408);
    const float wrap = LoadF32(base, kAngleWrap);
    float angle = a;
    if (a > wrap) {
      angle = a - wrap;
    } else if (a < LoadF32(base, kAngleFloor)) {
      angle = a + wrap;
    }
    StoreF32(base, o + 408, angle);
  }
}
