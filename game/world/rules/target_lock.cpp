// Target selection and lock: each frame a player picks the nearest other player within the
// distance limits that moves fast enough and lies inside an angular window of that player's own
// direction; while the same target stays chosen a lock timer runs and, past its threshold, the
// player's meter is fed; target changes wait for a hold time.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/stream/stage_timer.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using progress_rules::Notice;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kRaceWorldState = 0x82AFE6E0;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kMaxDistance = 0x825E23C4;
constexpr uint32_t kMinDistanceSquared = 0x8200D594;
constexpr uint32_t kMinDistance = 0x8200F9B0;
constexpr uint32_t kSpeedScale = 0x8200D550, kMinSpeed = 0x8200F9BC;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kLowerTest = 0x8200D098;
constexpr uint32_t kOneF64 = 0x8200ED18, kLowerF64 = 0x8200ED30, kHalfF64 = 0x8200ED20;
constexpr uint32_t kAngleScale = 0x8200D55C, kMaxAngle = 0x825E23CC;
constexpr uint32_t kCloseDistance = 0x825E23C8;
constexpr uint32_t kLockThreshold = 0x825E23D4;
constexpr uint32_t kMeterRate = 0x825E23D0;
constexpr uint32_t kHoldTime = 0x8202C4F8;

// Event record fields of the lock.
constexpr uint32_t kLockTimer = 872;  // a keyed timer; its +20 byte is the latch
constexpr uint32_t kTarget = 900;
// Player record fields.
constexpr uint32_t kDirection = 48, kPosition = 64;
constexpr uint32_t kSegmentTimer = 13280;
constexpr uint32_t kTargetedMark = 14600;
constexpr uint32_t kEffectRecord = 15920;
constexpr uint32_t kSimSpeed = 188;
constexpr uint32_t kLockEndedSlot = 18;
constexpr uint32_t kEffectMode = 2;

uint32_t Entry(PPCContext& ctx, uint8_t* base, int32_t i) {
  return ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
}

struct Vec {
  float x, y, z;
};
Vec LoadVec(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}

// The vector scaled to unit length with one refinement of its reciprocal length.
Vec Unit(const uint8_t* base, Vec v) {
  const float s = (v.x * v.x + v.y * v.y) + v.z * v.z;
  const float r = ppc::ReciprocalSqrt(s, 1, LoadF64(base, kOneF64), LoadF64(base, kHalfF64));
  return {v.x * r, v.y * r, v.z * r};
}

// The nearest qualifying other player's list index, -1 for none; `close` when it is nearer than
// the close distance.
int32_t Search(PPCContext& ctx, uint8_t* base, uint32_t own, bool& close) {
  int32_t best = -1;
  close = false;
  float radius = LoadF32(base, kMaxDistance);
  const Vec at = LoadVec(base, own + kPosition);
  for (int32_t i = 0; i < static_cast<int32_t>(LoadU32(base, kPlayerCount)); ++i) {
    const uint32_t p = Entry(ctx, base, i);
    if (p == own) continue;
    const uint32_t y = ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, i).u32();
    if (LoadF32(base, kSpeedScale) * LoadF32(base, y + kSimSpeed) < LoadF32(base, kMinSpeed))
      continue;
    const Vec pos = LoadVec(base, p + kPosition);
    const Vec d{pos.x - at.x, pos.y - at.y, pos.z - at.z};
    const float s = (d.x * d.x + d.y * d.y) + d.z * d.z;
    if (LoadF32(base, kMinDistanceSquared) > s) continue;
    const float dist = std::sqrt(s);
    const float k = LoadF32(base, kOne) / dist;
    if (!(dist <= radius) || !(dist > LoadF32(base, kMinDistance))) continue;
    const Vec u = Unit(base, {d.x * k, d.y * k, d.z * k});
    const Vec a = Unit(base, LoadVec(base, p + kDirection));
    const float dot = u.x * a.x + (u.y * a.y + u.z * a.z);
    double c = dot;
    if (c - LoadF32(base, kOne) >= 0) c = LoadF64(base, kOneF64);
    if (!(c - LoadF32(base, kLowerTest) >= 0)) c = LoadF64(base, kLowerF64);
    const float angle = ppc::Call(ctx, base, sub_8259C108, c).f32() * LoadF32(base, kAngleScale);
    if (!(angle <= LoadF32(base, kMaxAngle))) continue;
    best = i;
    radius = dist;
    if (dist < LoadF32(base, kCloseDistance)) close = true;
  }
  return best;
}

}  // namespace

// r3 = a player's event record, f1 = the player's clock value.
PPC_FUNC_IMPL(__imp__sub_820D0928) {
  const uint32_t w = ctx.r3.u32;
  const float clock = static_cast<float>(ctx.f1.f64);
  const uint32_t own = LoadU32(base, w);
  const uint32_t timer = w + kLockTimer;
  bool close = false;
  const int32_t best =
      static_cast<int32_t>(LoadU32(base, kPlayerCount)) >= 1 ? Search(ctx, base, own, close) : -1;
  auto latched = [&] { return stage_timer::TimerAt(base, timer).running != 0; };
  const int32_t cur = static_cast<int32_t>(LoadU32(base, w + kTarget));
  if (cur == best) {
    if (best != -1) {
      const float dt = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
      ppc::Call(ctx, base, sub_820B8000, timer,
                dt + static_cast<float>(stage_timer::TimerAt(base, timer).value));
      if (stage_timer::TimerAt(base, timer).value >= LoadF32(base, kLockThreshold)) {
        if (!latched()) {
          stage_timer::TimerAt(base, timer).running = 1;
        } else {
          const float step = ppc::Call(ctx, base, sub_8210B3C8, kRaceWorld).f32();
          ppc::Call(ctx, base, sub_820AC718, own + kSegmentTimer, step * LoadF32(base, kMeterRate));
          if (close) {
            const uint32_t t = Entry(ctx, base, cur);
            if (race_world::kParticipantKind.Load(base, race_world::PlayerRef(t)) != 0)
              StoreU8(base, t + kTargetedMark, 1);
            else if (race_world::kParticipantKind.Load(base, race_world::PlayerRef(own)) == 1)
              ppc::Call(ctx, base, sub_820A6138, own + kEffectRecord, kEffectMode);
          }
        }
      }
    }
  } else if (clock > static_cast<float>(stage_timer::TimerAt(base, timer).source_value) +
                         LoadF32(base, kHoldTime)) {
    uint32_t previous = 0;
    if (cur != -1) {
      previous = Entry(ctx, base, cur);
      StoreU8(base, previous + kTargetedMark, 0);
    }
    if (latched() && race_world::kParticipantKind.Load(base, race_world::PlayerRef(own)) == 0)
      Notice(ctx, base, kLockEndedSlot,
             race_world::kViewIndex.Load(base, race_world::PlayerRef(own)), previous, timer);
    stage_timer::RestartTimer(base, timer);
    StoreU32(base, w + kTarget, static_cast<uint32_t>(best));
  }
  // A target whose byte +15219 is set ends the lock.
  const int32_t target = static_cast<int32_t>(LoadU32(base, w + kTarget));
  if (latched() && target != -1 &&
      race_world::kStampsSuppressed.Load(base, race_world::PlayerRef(Entry(ctx, base, target))) !=
          0) {
    stage_timer::RestartTimer(base, timer);
    StoreU32(base, w + kTarget, 0xFFFFFFFF);
  }
}
