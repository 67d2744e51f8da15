// Positions, directions and object frames: the reset of a target record, the direction and
// distance (or time) to its chosen point, the tilt of an object's frame when it sinks below its
// height limit, and two proximity tests of players against an object's frame.
#include <cmath>

#include "game/world/common/vector_copy.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kNormaliseOne = 0x8200ED18;   // f64
constexpr uint32_t kNormaliseHalf = 0x8200ED20;  // f64

// Target record.
constexpr uint32_t kTargetVectors = 21;
constexpr uint32_t kTargetByte = 0x150, kTargetSelector = 0x151, kTargetOwner = 0x154;
constexpr uint32_t kLead = 0x110, kLeadAlt = 0x130, kPoint = 0x120, kPointAlt = 0x140;
constexpr uint32_t kLeadScale = 0x8200D6A4;

// Tilt object and its parameter record.
constexpr uint32_t kTiltFrame = 0x10;  // four rows
constexpr uint32_t kTiltParams = 0x90;
constexpr uint32_t kHeight = 0xBA4, kHeightLimit = 0xBAC;
constexpr uint32_t kTiltMode = 9, kTiltT0 = 0x19E8, kTiltT1 = 0x1A68;
constexpr uint8_t kTiltModeMin = 3;
constexpr uint32_t kAngleScale = 0x8200D55C, kAngleOffset = 0x8281E520, kAngleFactor = 0x8200FBD8;

// Proximity.
constexpr uint32_t kObjectPlayer = 0x30, kObjectFrame = 0x204;
constexpr uint32_t kAheadLimit = 0x825F8DA8;
constexpr uint32_t kNearLimit = 0x825F8DA4;
constexpr uint32_t kForwardRow = 0x20, kPositionRow = 0x30;

float InverseLength(const uint8_t* base, float length_squared) {
  return ppc::ReciprocalSqrt(length_squared, 2, LoadF64(base, kNormaliseOne),
                             LoadF64(base, kNormaliseHalf));
}

uint32_t PlayerOf(PPCContext& ctx, uint8_t* base, int32_t i) {
  return ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
}

Vec3f Difference(const Vec3f& a, const Vec3f& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

// r3 = target record, r4 = owner: clears the 21 vectors and the two bytes. Answers 1.
PPC_FUNC_IMPL(__imp__sub_820AB520) {
  const uint32_t target = ctx.r3.u32;
  StoreU32(base, target + kTargetOwner, ctx.r4.u32);
  const float zero = LoadF32(base, kZero);
  for (uint32_t i = 0; i < kTargetVectors; ++i)
    StoreVec3(base, target + 16 * i, {zero, zero, zero});
  StoreU8(base, target + kTargetByte, 0);
  StoreU8(base, target + kTargetSelector, 0);
  ctx.r3.u64 = 1;
}

// r3 = target record, r4 = output vector: the unit direction from the owner to the selected
// point, led by the selected lead vector; answers the distance (a time when the owner moves
// faster than one).
PPC_FUNC_IMPL(__imp__sub_820AB640) {
  const uint32_t target = ctx.r3.u32, out = ctx.r4.u32;
  const bool alternate = LoadU8(base, target + kTargetSelector) != 0;
  const uint32_t lead = target + (alternate ? kLeadAlt : kLead);
  const uint32_t point = target + (alternate ? kPointAlt : kPoint);
  world_common::CopyVector(base, out, lead);
  const PlayerRef player(LoadU32(base, target + kTargetOwner));
  const Vec3f d = Difference(LoadVec3(base, point), LoadVec3(base, kPosition.at(player)));
  float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const float speed = kSimSpeedValue.Load(base, kSimulationObject.Load(base, player));
  if (speed > LoadF32(base, kOne)) r = r / speed;
  const Vec3f l = LoadVec3(base, lead);
  const float scale = LoadF32(base, kLeadScale);
  const Vec3f e{d.x + l.x * scale, d.y + l.y * scale, d.z + l.z * scale};
  const float inverse = InverseLength(base, e.x * e.x + e.y * e.y + e.z * e.z);
  StoreVec3(base, out, {e.x * inverse, e.y * inverse, e.z * inverse});
  ctx.f1.f64 = r;
}

// r4 = object: below its height limit (in a mode of 3 or more) the object's frame pitches
// about its own X axis by an angle that grows with the depth; otherwise only the height is
// copied into the frame's position.
PPC_FUNC_IMPL(__imp__sub_820AD010) {
  const uint32_t object = ctx.r4.u32;
  const uint32_t params = LoadU32(base, object + kTiltParams);
  const uint32_t frame = object + kTiltFrame;
  const float height = LoadF32(base, object + kHeight);
  const float t0 = LoadF32(base, params + kTiltT0), t1 = LoadF32(base, params + kTiltT1);
  const float range = t0 - t1;
  // An empty range has no tilt (it would divide by zero).
  if (LoadU8(base, params + kTiltMode) < kTiltModeMin ||
      !(height < LoadF32(base, object + kHeightLimit)) || range == 0.0f) {
    StoreF32(base, frame + 0x34, height);
    return;
  }
  const float zero = LoadF32(base, kZero), one = LoadF32(base, kOne);
  const float h = height - LoadF32(base, object + kHeightLimit);
  const float v = one / range;
  const float theta0 = ppc::Call(ctx, base, sub_8259C110, static_cast<double>(h * v)).f32();
  const float theta = (theta0 * LoadF32(base, kAngleScale) + LoadF32(base, kAngleOffset)) *
                      LoadF32(base, kAngleFactor);
  const Vec3f x = LoadVec3(base, frame);
  const float inverse = InverseLength(base, x.x * x.x + x.y * x.y + x.z * x.z);
  const Vec3f a{x.x * inverse, x.y * inverse, x.z * inverse};
  StoreVec3(base, frame + 0x30, {zero, zero, -t1});
  const float s = ppc::Call(ctx, base, sub_8259C328, theta).f32();
  const float c = ppc::Call(ctx, base, sub_8259C400, theta).f32();
  const float rest = one - c;
  for (uint32_t row = 0; row < 4; ++row) {
    const Vec3f r = LoadVec3(base, frame + 16 * row);
    const Vec3f cross{a.y * r.z - a.z * r.y, a.z * r.x - a.x * r.z, a.x * r.y - a.y * r.x};
    const float along = a.x * r.x + a.y * r.y + a.z * r.z;
    StoreVec3(
        base, frame + 16 * row,
        {r.x * c + cross.x * s + a.x * along * rest, r.y * c + cross.y * s + a.y * along * rest,
         r.z * c + cross.z * s + a.z * along * rest});
  }
  StoreF32(base, frame + 0x34, height - v * t0 * h);
  StoreF32(base, frame + 0x38, zero);
}

// r3 = object with a player index at +0x30, r4 = object with a frame at +0x204: 1 when the
// frame's position lies far enough ahead of the player along the frame's forward row.
PPC_FUNC_IMPL(__imp__sub_820ADA60) {
  const int32_t index = static_cast<int32_t>(LoadU32(base, ctx.r3.u32 + kObjectPlayer));
  const uint32_t frame = LoadU32(base, ctx.r4.u32 + kObjectFrame);
  const PlayerRef player(PlayerOf(ctx, base, index));
  const Vec3f d =
      Difference(LoadVec3(base, frame + kPositionRow), LoadVec3(base, kPosition.at(player)));
  const Vec3f f = LoadVec3(base, frame + kForwardRow);
  const float ahead = (f.y * d.y + f.z * d.z) + f.x * d.x;
  ctx.r3.u64 = ahead > LoadF32(base, kAheadLimit) ? 1 : 0;
}

// r4 = frame, r5 = own player index, r6 = float output: the last other player (by index) near
// the frame's position and behind it along its forward row; its distance goes to r6 (zero when
// none).
PPC_FUNC_IMPL(__imp__sub_820AD948) {
  const uint32_t frame = ctx.r4.u32, out = ctx.r6.u32;
  const int32_t own = ctx.r5.s32;
  uint32_t found = 0;
  float distance = LoadF32(base, kZero);
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kPlayerCount)); ++i) {
    if (i == own) continue;
    const PlayerRef player(PlayerOf(ctx, base, i));
    const Vec3f d =
        Difference(LoadVec3(base, frame + kPositionRow), LoadVec3(base, kPosition.at(player)));
    const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vec3f f = LoadVec3(base, frame + kForwardRow);
    if (r < LoadF32(base, kNearLimit) && f.x * d.x + f.y * d.y + f.z * d.z > LoadF32(base, kZero)) {
      found = player.address();
      distance = r;
    }
  }
  StoreF32(base, out, distance);
  ctx.r3.u64 = found;
}
