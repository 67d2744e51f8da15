// The entry points of a racer's race-event record: the reset of its event state, stamps, coded
// events and pair marks, the event counter, the window tests, the per-player values and mode,
// the handler notices and the zone marks.
#include "game/world/stream/player_event_record.h"

#include "game/world/stream/player_progress.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_events;
using race_world::PlayerRef;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kZeroFloat = 0x82000B30;
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kZonesOff = 0x82CE0014;
constexpr uint32_t kCourseRecord = 0x82CC8940;
constexpr uint32_t kMeterAward = 0x825E220C;  // race-event tuning variable
constexpr uint32_t kNotifiedByte = 281;
constexpr uint32_t kZonePointFlag = 37;  // byte of the point record: the point takes part
constexpr uint32_t kNoZone = 3;

constexpr uint32_t kStampSlot = 38;
constexpr uint32_t kMeterSlot = 41;

PlayerRef Owner(const uint8_t* base, EventRef r) { return kEventOwner.Load(base, r); }
bool Excluded(const uint8_t* base, PlayerRef p) {
  return race_world::kEventExclusion.Load(base, p) == kExcluded;
}
float PlayerTime(const uint8_t* base, PlayerRef p) { return race_world::kRacerClock.Load(base, p); }
float NeverTime(const uint8_t* base) { return LoadF32(base, kNeverTime); }
// The slot of another racer, when it indexes the six per-slot entries.
bool SlotOf(const uint8_t* base, uint32_t other, uint32_t* slot) {
  const int32_t s = race_world::kRacerSlot.Load(base, PlayerRef(other));
  if (s < 0 || s >= static_cast<int32_t>(kPlayerEntries)) return false;
  *slot = static_cast<uint32_t>(s);
  return true;
}
// Players counted in the per-player arrays (the count is re-read each time).
bool InPlayers(const uint8_t* base, uint32_t i) {
  return i < LoadU32(base, kPlayerCount) && i < kPlayerEntries;
}
// 1 when the stamp t is in place and the player time is within the window after it.
uint64_t WithinWindow(const uint8_t* base, EventRef r, const EventField<float>& field,
                      float window) {
  const float t = field.Load(base, r);
  if (t < LoadF32(base, kZeroFloat)) return 0;
  return PlayerTime(base, Owner(base, r)) > t + window ? 0 : 1;
}

}  // namespace

// Reset of the event state: coded events other than 3, 4 and 5, the contact, stamp and pair
// fields, and the named player. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BA188) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  if (Excluded(base, pr)) return;
  for (uint32_t i = 0; InPlayers(base, i); ++i) {
    const uint32_t code = LoadU32(base, r + kCodes + 4 * i);
    if (code == 3 || code == 4 || code == 5) continue;
    StoreF32(base, r + kCodeTimes + 4 * i, NeverTime(base));
    StoreU32(base, r + kCodes + 4 * i, 9);
  }
  kByte730.Store(base, r, 0);
  const auto progress = race_world::kProgressRecord.In(pr);
  player_progress::kEventByte166.Store(base, progress, 0);
  player_progress::kEventByte164.Store(base, progress, 0);
  kContactTime.Store(base, r, NeverTime(base));
  kStampedElsewhere.Store(base, r, NeverTime(base));
  kTime644.Store(base, r, NeverTime(base));
  for (const auto& byte : {kByte917, kPursuitActive, kByte957, kByte958, kByte728, kByte729}) {
    byte.Store(base, r, 0);
  }
  kWord732.Store(base, r, 0);
  kResetTime.Store(base, r, PlayerTime(base, pr));
  kNamedPlayer.Store(base, r, 0);
  kNamedTime.Store(base, r, NeverTime(base));
  const uint32_t notified = kResetNotified.Load(base, r);
  if (notified != 0) StoreU8(base, notified + kNotifiedByte, 1);
}

// Pair mark towards another racer. r3 = record, r4 = the other's `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BA278) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  uint32_t s = 0;
  if (Excluded(base, pr) || race_world::kStampsSuppressed.Load(base, pr) != 0) return;
  if (!SlotOf(base, ctx.r4.u32, &s)) return;
  StoreU8(base, r + kPairMarks + s, 1);
  StoreF32(base, r + kPairMarkTimes + 4 * s, PlayerTime(base, pr));
}

// Raises the event counter; r3 = 0 for an excluded racer, else 1. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BA3C0) {
  const EventRef r(ctx.r3.u32);
  if (Excluded(base, Owner(base, r))) {
    ctx.r3.u64 = 0;
    return;
  }
  kCounterRaisedAt.Store(base, r, LoadF32(base, kWorldClock));
  kEventCounter.Store(base, r, kEventCounter.Load(base, r) + 1);
  ctx.r3.u64 = 1;
}

// Coded event towards another racer; with stamps suppressed only codes 3, 4 and 5 count.
// r3 = record, r4 = the other's `PlayerRecord`, r5 = code.
PPC_FUNC_IMPL(__imp__sub_820BA400) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  const uint32_t code = ctx.r5.u32;
  if (Excluded(base, pr)) return;
  if (race_world::kStampsSuppressed.Load(base, pr) != 0 && code != 3 && code != 4 && code != 5) {
    return;
  }
  uint32_t s = 0;
  if (!SlotOf(base, ctx.r4.u32, &s)) return;
  StoreF32(base, r + kCodeTimes + 4 * s, PlayerTime(base, pr));
  StoreU32(base, r + kCodes + 4 * s, code);
}

// Names a racer with the time. r3 = record, r4 = `PlayerRecord`.
PPC_FUNC_IMPL(__imp__sub_820BA888) {
  const EventRef r(ctx.r3.u32);
  kNamedPlayer.Store(base, r, ctx.r4.u32);
  kNamedTime.Store(base, r, PlayerTime(base, Owner(base, r)));
}

// The named racer while within the window of its time, else 0. r3 = record, f1 = window.
PPC_FUNC_IMPL(__imp__sub_820BA8A0) {
  const EventRef r(ctx.r3.u32);
  const float window = static_cast<float>(ctx.f1.f64);
  const float t = kNamedTime.Load(base, r);
  const bool gone = t == NeverTime(base) || t + window < PlayerTime(base, Owner(base, r));
  ctx.r3.u64 = gone ? 0 : kNamedPlayer.Load(base, r);
}

// The `PlayerRecord` of the racer being tailed, or 0. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BA8D8) {
  const int32_t i = kTailedPlayer.Load(base, EventRef(ctx.r3.u32));
  if (i == -1) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
}

// Window tests of three stamps: 1 while the player time is within f1 after the stamp.
// r3 = record, f1 = window.
PPC_FUNC_IMPL(__imp__sub_820BA8F8) {
  ctx.r3.u64 =
      WithinWindow(base, EventRef(ctx.r3.u32), kStampedElsewhere, static_cast<float>(ctx.f1.f64));
}
PPC_FUNC_IMPL(__imp__sub_820BA938) {
  ctx.r3.u64 =
      WithinWindow(base, EventRef(ctx.r3.u32), kContactTime, static_cast<float>(ctx.f1.f64));
}
PPC_FUNC_IMPL(__imp__sub_820BA978) {
  ctx.r3.u64 = WithinWindow(base, EventRef(ctx.r3.u32), kResetTime, static_cast<float>(ctx.f1.f64));
}

// Clears the per-player values and times. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BB1D8) {
  const EventRef r(ctx.r3.u32);
  for (uint32_t i = 0; InPlayers(base, i); ++i) {
    StoreF32(base, r + kPlayerTimes + 4 * i, NeverTime(base));
    StoreU32(base, r + kPlayerValues + 4 * i, 0);
  }
}

namespace player_events {

void SetModeValue(uint8_t* base, EventRef r, uint32_t request) {
  const int32_t state = race_world::kParticipantKind.Load(base, Owner(base, r));
  if (state == 2 || state == 0) {
    kModeValue.Store(base, r, static_cast<uint32_t>(state));
    return;
  }
  if (request <= 2) kModeValue.Store(base, r, 2 - request);
}

}  // namespace player_events

// Mode value from the racer's state and a request. r3 = record, r4 = request.
PPC_FUNC_IMPL(__imp__sub_820BB220) { SetModeValue(base, EventRef(ctx.r3.u32), ctx.r4.u32); }

// A race object's requested mode: recorded, and the mode value of its racer set from it.
// r3 = race object, r4 = request.
PPC_FUNC_IMPL(__imp__sub_820C2D88) {
  constexpr uint32_t kObjectPlayer = 2016;  // of a race object: its `PlayerRecord`
  constexpr uint32_t kObjectRequest = 2672;
  const uint32_t object = ctx.r3.u32, request = ctx.r4.u32;
  StoreU32(base, object + kObjectRequest, request);
  const uint32_t player = LoadU32(base, object + kObjectPlayer);
  SetModeValue(base, EventRef(player + race_world::kPlayerEventRecord), request);
}

// The larger of this record's value for player i and player i's own mode value.
// r3 = record, r4 = i.
PPC_FUNC_IMPL(__imp__sub_820BB288) {
  const EventRef r(ctx.r3.u32);
  const uint32_t i = ctx.r4.u32;
  const int32_t local = static_cast<int32_t>(LoadU32(base, r + kPlayerValues + 4 * i));
  const PlayerRef other(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32());
  const int32_t mode = static_cast<int32_t>(
      LoadU32(base, other.address() + race_world::kPlayerEventRecord + kModeValue.offset));
  ctx.r3.u64 = static_cast<uint64_t>(static_cast<int64_t>(mode > local ? mode : local));
}

// Per-player flag i. r3 = record, r4 = i.
PPC_FUNC_IMPL(__imp__sub_820BB2D8) {
  ctx.r3.u64 = LoadU8(base, ctx.r3.u32 + kPlayerFlags + ctx.r4.u32) != 0 ? 1 : 0;
}

// Stamp with a handler notice: the stamp unless suppressed, then, while racing, the handler's
// method 38 with the caller's values, whose answer is the answer. r3 = record, r4, r5, r7 =
// values handed on.
PPC_FUNC_IMPL(__imp__sub_820BA2C8) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  const uint32_t a = ctx.r4.u32, b = ctx.r5.u32, c = ctx.r7.u32;
  if (Excluded(base, pr)) return;
  const uint8_t suppressed = race_world::kStampsSuppressed.Load(base, pr);
  if (suppressed == 0) kStampTime.Store(base, r, PlayerTime(base, pr));
  if (race_world::kParticipantKind.Load(base, pr) != 0) return;
  ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kStampSlot,
                       race_world::kViewIndex.Load(base, pr), a, b, suppressed, c);
}

// Meter award and, while racing, the handler's method 41. r3 = record.
PPC_FUNC_IMPL(__imp__sub_820BA338) {
  const EventRef r(ctx.r3.u32);
  const PlayerRef pr = Owner(base, r);
  if (Excluded(base, pr)) return;
  ppc::Call(ctx, base, sub_820AC718, race_world::kMeter.In(pr), LoadF32(base, kMeterAward));
  if (race_world::kParticipantKind.Load(base, pr) != 0) return;
  ppc::CallVirtualSlot(ctx, base, race_events::RaceEventHandler(base), kMeterSlot,
                       race_world::kViewIndex.Load(base, pr));
}

// Zone mark: the course zone holding the point record's point is marked once. r3 = record,
// r4 = point record (or 0), r5 = event code.
PPC_FUNC_IMPL(__imp__sub_820BB2F8) {
  const EventRef r(ctx.r3.u32);
  const uint32_t point = ctx.r4.u32, code = ctx.r5.u32;
  kZoneMarkSet.Store(base, r, 0);
  if (code == 3 || code == 5 || point == 0 || LoadU8(base, point + kZonePointFlag) == 0) return;
  if (static_cast<int32_t>(LoadU32(base, kGameState)) > 1 ||
      static_cast<int32_t>(LoadU32(base, kZonesOff)) >= 1) {
    ctx.r3.u64 = 1;
    return;
  }
  if (race_world::kParticipantKind.Load(base, Owner(base, r)) != 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t k = ppc::Call(ctx, base, sub_820B7708, kCourseRecord, point).u32();
  if (k >= kNoZone || LoadU8(base, r + kZoneMarks + k) != 0) return;
  StoreU8(base, r + kZoneMarks + k, 1);
  kZoneMarkSet.Store(base, r, 1);
}
