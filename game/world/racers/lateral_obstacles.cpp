// The obstacles of a lane map block's lateral map each frame: the listed bodies predicted over
// their time to reach the block's racer, and the other racers' bodies through the one-object
// routine, each stamped with its poses, ahead distance and codes.
#include <cmath>
#include <cstdint>

#include "game/image_constants.h"
#include "game/world/racers/lane_map.h"
#include "game/world/racers/player_record.h"
#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

constexpr uint32_t kBlockPosition = 0x20;
constexpr uint32_t kBodyVelocity = 0xB0, kBodySpeed = 0xBC, kBodyHeading = 0xC0;
constexpr uint32_t kBodyTransform = 0x204, kBodyRacerIndex = 0x273, kBodyModel = 0x4CB9,
                   kBodyFlags = 0x4CD0;
constexpr uint32_t kForwardRow = 0x20, kPositionRow = 0x30;
constexpr uint32_t kRacerAheadAxis = 15792;  // three floats
constexpr uint32_t kIgnoredRacer = 15992;
constexpr uint32_t kLinkedRacer = 14432;
constexpr uint32_t kRacerModel = 0x90;
constexpr uint32_t kModelBox = 0x1D30;

constexpr uint32_t kBodyList = 0x82CC7FB8, kBodyCount = 0x82CC80CC;
constexpr uint32_t kModelTable = 0x82ACF230, kModelTableStride = 512;
constexpr uint32_t kBodyRacers = 0x82AFE030;
constexpr uint32_t kRaceWorld = 0x82AB6F80, kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kNear = 0x8276F924, kFar = 0x8276F938, kHeight = 0x8276F93C,
                   kLookAhead = 0x8276F940;
constexpr uint32_t kOffsets[4] = {0x8276F964, 0x8276F968, 0x8276F96C, 0x8276F970};
constexpr uint32_t kSoundQueue = 0x8267E0A0;

float C(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
Vec3f Sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f Add(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f Scale(Vec3f v, float k) { return {v.x * k, v.y * k, v.z * k}; }
float Dot(Vec3f a, Vec3f b) {
  const float xy = a.x * b.x + a.y * b.y;
  return xy + a.z * b.z;
}
float Length(Vec3f v) { return std::sqrt(Dot(v, v)); }
Vec3f Unit(const uint8_t* base, Vec3f v) { return Scale(v, C(base, image::kOneFloat) / Length(v)); }

// What every obstacle needs of the block: its racer, the racer's body and forward axis.
struct Frame {
  uint32_t block, racer, body;
  Vec3f own_position, ahead_axis;
};
Frame FrameOf(const uint8_t* base, uint32_t block) {
  const uint32_t racer = kLaneRacer.Load(base, GuestRef<LaneMapBlock>(block)).address();
  const uint32_t body = kSimulationObject.Load(base, PlayerRef(racer)).address();
  return {block, racer, body, LoadVec3(base, LoadU32(base, body + kBodyTransform) + kPositionRow),
          LoadVec3(base, racer + kRacerAheadAxis)};
}

// Relative motion of an obstacle moving at v: direction and speed (at least `least`); false
// when the obstacle lies too high or low.
bool Relative(const uint8_t* base, const Frame& f, Vec3f v, Vec3f position, float least,
              Vec3f* direction, float* speed, Vec3f* offset) {
  const Vec3f rel = Sub(LoadVec3(base, f.body + kBodyVelocity), v);
  if (Dot(rel, rel) < C(base, 0x8200D594)) {
    *direction = LoadVec3(base, f.racer + 48);
    *speed = least;
  } else {
    *direction = Unit(base, rel);
    const float len = Length(rel);
    *speed = len < least ? least : len;
  }
  *offset = Sub(position, LoadVec3(base, f.block + kBlockPosition));
  return !(std::fabs(offset->y) > C(base, kHeight));
}

void Stamp(PPCContext& ctx, uint8_t* base, const Frame& f, uint32_t tag, uint32_t p2, uint32_t p1,
           uint32_t h2, uint32_t h1, uint32_t box, float vd, float vt) {
  const float ahead = Dot(f.ahead_axis, Sub(LoadVec3(base, p2), f.own_position));
  ppc::Call(ctx, base, sub_820E4A88, f.block, tag, 0u, 0u, 0u, p2, p1, h2, h1, box, ahead, vd, vt);
}

}  // namespace

// The listed bodies, tag 3. r3 = lane map block.
PPC_FUNC_IMPL(__imp__sub_820E64B8) {
  const Frame f = FrameOf(base, ctx.r3.u32);
  const float k0 = C(base, image::kZeroFloat);
  const float look = C(base, kLookAhead);
  ppc::GuestStackFrame frame(ctx, base, 128);
  const uint32_t m = frame.local(0), m2 = frame.local(64);
  const int32_t bodies = static_cast<int32_t>(LoadU32(base, kBodyCount));
  for (int32_t i = 0; i < bodies; ++i) {
    const uint32_t e = LoadU32(base, kBodyList + 4 * static_cast<uint32_t>(i));
    if (LoadU32(base, e + kBodyFlags) & 1) continue;
    const int32_t index =
        static_cast<int8_t>(LoadU8(base, kBodyRacers + LoadU8(base, e + kBodyRacerIndex)));
    const uint32_t racer = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, index).u32();
    if (kParticipantKind.Load(base, PlayerRef(racer)) == 0) continue;
    const uint32_t transform = LoadU32(base, e + kBodyTransform);
    const Vec3f v = Scale(LoadVec3(base, transform + kForwardRow), C(base, e + kBodySpeed));
    Vec3f dr{}, d{};
    float sp = 0;
    if (!Relative(base, f, v, LoadVec3(base, transform + kPositionRow), C(base, 0x8200F9D8), &dr,
                  &sp, &d)) {
      continue;
    }
    if (-kPulseScale.Load(base, PlayerRef(f.racer)) > Dot(f.ahead_axis, d)) continue;
    const float dist = Length(d);
    float t = k0;
    if (!(dist < C(base, 0x8200DB58))) {
      const float ca = Dot(dr, Unit(base, d));
      if (C(base, 0x8200F9D8) > ca) continue;
      const float tt = dist / (sp * ca);
      if (k0 > tt) continue;
      t = tt - look * C(base, 0x820063D4);
      if (t < k0) {
        t = k0;
      } else if (t > C(base, 0x8200D5F0)) {
        continue;
      }
    }
    for (uint32_t k = 0; k < 64; k += 4) StoreU32(base, m + k, LoadU32(base, transform + k));
    const Vec3f p2 = Add(LoadVec3(base, m + kPositionRow), Scale(v, t));
    StoreVec3(base, m + kPositionRow, p2);
    for (uint32_t k = 0; k < 64; k += 4) StoreU32(base, m2 + k, LoadU32(base, m + k));
    StoreVec3(base, m2 + kPositionRow, Add(p2, Scale(v, look + t)));
    const uint32_t model =
        LoadU32(base, kModelTable + kModelTableStride * LoadU8(base, e + kBodyModel));
    Stamp(ctx, base, f, 3, m + kPositionRow, m2 + kPositionRow, m + kForwardRow, m2 + kForwardRow,
          model + kModelBox, dist, t);
  }
}

// One object. r3 = block, r4 = transform, r5 = velocity, r6 = predict byte, r7 = extra limits
// byte, r8 = tag, r9 = box; answers 1 when it was stamped.
PPC_FUNC_IMPL(__imp__sub_820E5BD8) {
  const Frame f = FrameOf(base, ctx.r3.u32);
  const uint32_t m = ctx.r4.u32;
  const Vec3f v = LoadVec3(base, ctx.r5.u32);
  const bool predict = ctx.r6.u8 != 0, limits = ctx.r7.u8 != 0;
  const uint32_t tag = ctx.r8.u32, box = ctx.r9.u32;
  const float k0 = C(base, image::kZeroFloat), look = C(base, kLookAhead);
  const double negative = LoadF64(base, 0x8200F9C0);
  Vec3f dr{}, d{};
  float sp = 0;
  if (!Relative(base, f, v, LoadVec3(base, m + kPositionRow), C(base, 0x8200ED80), &dr, &sp, &d)) {
    ctx.r3.u64 = 0;
    return;
  }
  const float dist_squared = Dot(d, d);
  const float dist = std::sqrt(dist_squared);
  Vec3f u = d;
  if (!(C(base, 0x8200ED28) <= dist && dist <= C(base, 0x8200D574))) {
    u = Scale(d, ppc::ReciprocalSqrt(dist_squared, 2, LoadF64(base, 0x8200ED18),
                                     LoadF64(base, 0x8200ED20)));
  }
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t p1 = frame.local(0);
  float vd = 0, vt = 0;
  if (predict) {
    if (dist > C(base, kFar) ||
        C(base, 0x82011060) > Dot(LoadVec3(base, f.body + kBodyHeading), u)) {
      ctx.r3.u64 = 0;
      return;
    }
    StoreVec3(base, p1, Add(LoadVec3(base, m + kPositionRow), Scale(v, look)));
    vd = dist;
    vt = look * C(base, 0x820063D4);
  } else {
    if (limits &&
        (dist > C(base, kNear) ||
         kPulseScale.Load(base, PlayerRef(f.racer)) * C(base, 0x8202C4E0) > Dot(f.ahead_axis, d))) {
      ctx.r3.u64 = 0;
      return;
    }
    float ca = Dot(dr, u);
    if (ca < C(base, 0x8200ED80)) ca = C(base, 0x8200ED80);
    float big_u = k0, big_v = k0;
    if (!(dist < C(base, 0x8200DB58))) {
      const float tt = dist / (ca * sp);
      if (k0 > tt) {
        ctx.r3.u64 = 0;
        return;
      }
      const float t = tt - look * C(base, 0x820063D4);
      if (t > C(base, 0x8200D5F0)) {
        ctx.r3.u64 = 0;
        return;
      }
      big_u = t;
      big_v = ca * (tt * C(base, f.body + kBodySpeed));
    }
    const auto floored = [&](float x) { return x < 0.0f ? static_cast<float>(negative) : x; };
    if (!limits) {
      vt = (big_u >= 0.0f ? big_u : static_cast<float>(negative)) * C(base, 0x82009594);
      vd = big_v * C(base, 0x82010C58);
    } else {
      vt = floored(big_u + (C(base, kOffsets[0]) + C(base, kOffsets[2])));
      const float offset_v = C(base, kOffsets[1]) + C(base, kOffsets[3]);
      vd = floored(big_v + offset_v) * C(base, 0x82010C58);
    }
    StoreVec3(base, p1, LoadVec3(base, m + kPositionRow));
  }
  Stamp(ctx, base, f, tag, m + kPositionRow, p1, m + kForwardRow, m + kForwardRow, box, vd, vt);
  ctx.r3.u64 = 1;
}

// The other racers' bodies, tags 5 (out of play) and 6. r3 = block.
PPC_FUNC_IMPL(__imp__sub_820E6118) {
  const uint32_t block = ctx.r3.u32;
  const uint32_t own = kLaneRacer.Load(base, GuestRef<LaneMapBlock>(block)).address();
  const PlayerRef w(own);
  if (kEventExclusion.Load(base, w) == 0) return;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t velocity = frame.local(0);
  const int32_t racers = static_cast<int32_t>(LoadU32(base, kRacerListCount));
  for (int32_t j = 0; j < racers; ++j) {
    const uint32_t x = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, j).u32();
    if (x == own) continue;
    const PlayerRef other(x);
    const uint8_t out_of_play = kStampsSuppressed.Load(base, other);
    if (kRacerClock.Load(base, w) > C(base, 0x8200F990)) {
      if (x == LoadU32(base, own + kIgnoredRacer)) continue;
      if (out_of_play == 0 && kParticipantKind.Load(base, other) == 0 &&
          kSpecialMode.Load(base, other) == 0) {
        continue;
      }
    }
    if (out_of_play != 0 && LoadU32(base, x + kLinkedRacer) == own) continue;
    if (std::fabs(LoadF32(base, own + 0x44) - LoadF32(base, x + 0x44)) > C(base, kHeight)) continue;
    const uint32_t tag = out_of_play != 0 ? 5 : 6;
    const uint32_t body =
        ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kRacerSlot.Load(base, other)).u32();
    for (uint32_t k = 0; k < 12; k += 4)
      StoreU32(base, velocity + k, LoadU32(base, body + kBodyVelocity + k));
    const uint8_t stamped =
        ppc::Call(ctx, base, sub_820E5BD8, block, x + kModelMatrix, velocity, out_of_play, 1u, tag,
                  LoadU32(base, x + kRacerModel) + kModelBox)
            .u8();
    if (kParticipantKind.Load(base, other) == 0 && out_of_play != 0 && stamped != 0) {
      ppc::Call(ctx, base, sub_822C9080, kSoundQueue, x, own);
    }
  }
}
