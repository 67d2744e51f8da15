// Tracking of the world entries a racer passes: the near entries listed for its slot enter a
// table of eight while the racer is fast enough, and each is counted once it falls behind; the
// counts form a chain with its own stage timer. The proximity test compares the footprints of
// the racer and the entry in the horizontal plane.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "game/world/stream/player_event_record.h"
#include "game/world/stream/race_event_handler.h"
#include "game/world/stream/stage_timer.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_events;
using race_world::PlayerRef;

namespace {

constexpr uint32_t kTrackingOn = 0x82AFAC04;
constexpr uint32_t kNearCounts = 0x82AFABCC;   // a byte per slot
constexpr uint32_t kNearEntries = 0x82AFAB1E;  // eight bytes per slot
constexpr uint32_t kNearCapacity = 8;
constexpr uint32_t kOnlineFlag = 0x82AA3381;
constexpr uint32_t kSlotRecords = 0x8276FB10;
constexpr uint32_t kSlotSkipByte = 21;
constexpr uint32_t kEntries = 0x82ACF140;  // 512-byte world entries
constexpr uint32_t kEntrySize = 512;
constexpr uint32_t kEntryOwner = 380;
constexpr uint32_t kOwnerTag = 491;
constexpr uint32_t kEntryFlags = 488;
constexpr uint32_t kEntryBarred = 500;
constexpr uint8_t kFree = 0xFF;
constexpr uint32_t kTableSize = 8;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kSpeedScale = 0x8200D550;
constexpr race_world::PlayerField<float> kSpeedValue{164};

// Race-event tuning variables.
constexpr uint32_t kNearDistance = 0x825E21C8;
constexpr uint32_t kEnterSpeed = 0x825E21CC;
constexpr uint32_t kChainSpeed = 0x825E21D0;
constexpr uint32_t kPassPayment = 0x825E21D4;
constexpr uint32_t kChainPause = 0x825E21D8;
constexpr uint32_t kChainEndedSlot = 27;

// Proximity.
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kAbove = 0x8200F9A4;
constexpr uint32_t kBelow = 0x8200F9DC;
constexpr uint32_t kNegate = 0x8200D098;
constexpr uint32_t kPlayerFootprint = 144;
constexpr uint32_t kEntryFootprint = 240;
constexpr uint32_t kCornerAX = 7472, kCornerAZ = 7480, kCornerBX = 7488, kCornerBZ = 7496;

struct Flat {
  float x, z;
};
float Dot(const Flat& a, const Flat& b) {
  const float xx = a.x * b.x, zz = a.z * b.z;
  return xx + zz;
}
float Squared(const Flat& a) { return Dot(a, a); }
Flat Scaled(const Flat& a, float k) { return {a.x * k, a.z * k}; }
Flat Minus(const Flat& a, const Flat& b) { return {a.x - b.x, a.z - b.z}; }
Flat Plus(const Flat& a, const Flat& b) { return {a.x + b.x, a.z + b.z}; }

// A body's footprint in the plane: its centre, half axes and radius.
struct Footprint {
  Flat centre, u, v;
  float radius;
};
Footprint FootprintOf(const uint8_t* base, uint32_t record, uint32_t x_axis, uint32_t z_axis,
                      uint32_t position, uint32_t footprint_word) {
  const uint32_t fp = LoadU32(base, record + footprint_word);
  const float h = LoadF32(base, kHalf);
  const float ax = LoadF32(base, fp + kCornerAX), az = LoadF32(base, fp + kCornerAZ);
  const float bx = LoadF32(base, fp + kCornerBX), bz = LoadF32(base, fp + kCornerBZ);
  const float hx = (ax - bx) * h, hz = (az - bz) * h;
  const float cx = bx + hx, cz = bz + hz;
  const Flat x{LoadF32(base, record + x_axis), LoadF32(base, record + x_axis + 8)};
  const Flat z{LoadF32(base, record + z_axis), LoadF32(base, record + z_axis + 8)};
  const Flat p{LoadF32(base, record + position), LoadF32(base, record + position + 8)};
  const Flat centre{(p.x + cx * x.x) + cz * z.x, (p.z + cx * x.z) + cz * z.z};
  const float hxx = hx * hx, hzz = hz * hz;
  return {centre, Scaled(x, hx), Scaled(z, hz), std::sqrt(hxx + hzz)};
}
// The squared distance from w to its projection on an axis, when smaller than m.
float Nearer(float m, const Flat& w, const Flat& axis, float along) {
  const float d = Squared(Minus(w, Scaled(axis, along / Squared(axis))));
  return d < m ? d : m;
}

}  // namespace

// Proximity of a world entry to the racer: 1 when near. r3 = event record, r4 = world entry.
PPC_FUNC_IMPL(__imp__sub_820B99B8) {
  const uint32_t player = kEventOwner.Load(base, EventRef(ctx.r3.u32)).address();
  const uint32_t entry = ctx.r4.u32;
  const float dy = LoadF32(base, entry + 164) - LoadF32(base, player + 68);
  if (dy > LoadF32(base, kAbove) || dy < LoadF32(base, kBelow)) {
    ctx.r3.u64 = 0;
    return;
  }
  const float zero = LoadF32(base, kZero), near = LoadF32(base, kNearDistance);
  Footprint p = FootprintOf(base, player, 16, 48, 64, kPlayerFootprint);
  Footprint e = FootprintOf(base, entry, 112, 144, 160, kEntryFootprint);
  const Flat c = Minus(e.centre, p.centre);
  if ((p.radius + e.radius) + near < std::sqrt(Squared(c))) {
    ctx.r3.u64 = 0;
    return;
  }
  const float negate = LoadF32(base, kNegate);
  if (Dot(p.u, c) < zero) p.u = Scaled(p.u, negate);
  if (Dot(p.v, c) < zero) p.v = Scaled(p.v, negate);
  if (Dot(e.u, c) >= zero) e.u = Scaled(e.u, negate);
  if (Dot(e.v, c) >= zero) e.v = Scaled(e.v, negate);
  const Flat w = Minus(Plus(Plus(e.centre, e.u), e.v), Plus(Plus(p.centre, p.u), p.v));
  float m = Squared(w);
  if (const float along = Dot(w, e.v); along >= zero) {
    m = Nearer(m, w, e.v, along);
  } else if (const float along_u = Dot(w, e.u); along_u >= zero) {
    m = Nearer(m, w, e.u, along_u);
  }
  if (const float along = Dot(w, p.v); along < zero) {
    m = Nearer(m, w, p.v, along);
  } else if (const float along_u = Dot(w, p.u); along_u < zero) {
    m = Nearer(m, w, p.u, along_u);
  }
  ctx.r3.u64 = m < near * near ? 1 : 0;
}

// Per-frame tracking of passed entries. r3 = event record.
PPC_FUNC_IMPL(__imp__sub_820BAD28) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = kEventOwner.Load(base, r);
  const int32_t slot = race_world::kRacerSlot.Load(base, pr);
  const float now = race_world::kRacerClock.Load(base, pr);
  const float v = kSpeedValue.Load(base, pr) * LoadF32(base, kSpeedScale);
  if (LoadU8(base, kTrackingOn) == 0) return;
  if (LoadU8(base, kOnlineFlag) != 0 &&
      LoadU8(base, LoadU32(base, kSlotRecords + 4 * static_cast<uint32_t>(slot)) + kSlotSkipByte) !=
          0) {
    return;
  }
  const uint32_t tags = r + kTrackedTags, times = r + kTrackedNearTimes,
                 flags = r + kTrackedUncounted;
  const float previous = kPassTableTime.Load(base, r);

  // The list holds eight entries a slot.
  const uint32_t listed = LoadU8(base, kNearCounts + static_cast<uint32_t>(slot));
  for (uint32_t k = 0; k < listed && k < kNearCapacity; ++k) {
    const uint32_t index = LoadU8(base, kNearEntries + 8 * static_cast<uint32_t>(slot) + k);
    const uint32_t entry = kEntries + kEntrySize * index;
    if (ppc::Call(ctx, base, sub_820B99B8, r, entry).u32() == 0) continue;
    const uint32_t owner = LoadU32(base, entry + kEntryOwner);
    const uint8_t tag = owner != 0 ? LoadU8(base, owner + kOwnerTag) : static_cast<uint8_t>(index);
    if (!(v >= LoadF32(base, kEnterSpeed))) continue;
    int32_t held = -1, free = -1, oldest = -1;
    float oldest_time = previous;
    for (uint32_t j = 0; j < kTableSize; ++j) {
      const uint8_t t = LoadU8(base, tags + j);
      if (t == tag && held < 0) held = static_cast<int32_t>(j);
      if (t == kFree && free < 0) free = static_cast<int32_t>(j);
      const float time = LoadF32(base, times + 4 * j);
      if (time < oldest_time) {
        oldest = static_cast<int32_t>(j);
        oldest_time = time;
      }
    }
    if (held >= 0) {
      StoreF32(base, times + 4 * static_cast<uint32_t>(held), now);
      continue;
    }
    const int32_t j = free >= 0 ? free : oldest;
    if (j < 0) continue;
    StoreU8(base, tags + static_cast<uint32_t>(j), tag);
    StoreF32(base, times + 4 * static_cast<uint32_t>(j), now);
    StoreU8(base, flags + static_cast<uint32_t>(j), 1);
  }

  const uint32_t timer = r + kChainTimer;
  if (kPassesInChain.Load(base, r) != 0 &&
      (kLatestPassTime.Load(base, r) + LoadF32(base, kChainPause) < now ||
       v < LoadF32(base, kChainSpeed))) {
    const int8_t stage = stage_timer::TimerAt(base, timer).stage;
    kChainEndTime.Store(base, r, now);
    kPassesInChain.Store(base, r, 0);
    if (stage >= 0 && race_world::kParticipantKind.Load(base, pr) == 0) {
      ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kChainEndedSlot, timer,
                           race_world::kViewIndex.Load(base, pr));
    }
    stage_timer::RestartTimer(base, timer);
  }

  for (uint32_t j = 0; j < kTableSize; ++j) {
    const uint8_t t = LoadU8(base, tags + j);
    if (t == kFree) continue;
    const uint32_t entry = kEntries + kEntrySize * t;
    const uint8_t entry_flags = LoadU8(base, entry + kEntryFlags);
    if ((entry_flags & 2) || !(entry_flags & 1) || LoadU8(base, entry + kEntryBarred) != 0) {
      StoreU8(base, flags + j, 0);
      StoreU8(base, tags + j, kFree);
      continue;
    }
    const float time = LoadF32(base, times + 4 * j);
    if (time < previous && LoadU8(base, flags + j) != 0) {
      StoreU8(base, flags + j, 0);
      kPassesInChain.Store(base, r, kPassesInChain.Load(base, r) + 1);
      kPassesTotal.Store(base, r, kPassesTotal.Load(base, r) + 1);
      ppc::Call(ctx, base, sub_820AC718, race_world::kMeter.In(pr), LoadF32(base, kPassPayment));
      stage_timer::TimerAt(base, timer).running = 1;
      ppc::Call(ctx, base, sub_820B8000, timer, static_cast<float>(kPassesInChain.Load(base, r)));
      kLatestPassTime.Store(base, r, now);
    }
    if (time + LoadF32(base, kOne) < previous) StoreU8(base, tags + j, kFree);
  }
  kPassTableTime.Store(base, r, now);
}
