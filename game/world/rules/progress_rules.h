// Small rules shared by the progress routines of the race rules: the lap length of the course
// table, the bonus B source of a player, and notices to the race-event handler.
#pragma once

#include <cstdint>

#include "game/world/racers/player_record.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"

namespace progress_rules {

constexpr uint32_t kZero = 0x82000B30;
// The course marker table: 8-byte entries whose first float is the distance at the marker.
constexpr uint32_t kCourseTable = 0x82CDFF84;
constexpr uint32_t kCourseEntries = 0x82CDFF88;

// Player record fields of the progress rules.
constexpr uint32_t kRelatedRecord = 13460;  // a player record whose state word picks a flag
constexpr uint32_t kBonusBSource = 13466;   // byte; +13467 when the related state word is 2

inline float Zero(const uint8_t* base) { return rex::LoadF32(base, kZero); }

// The distance at marker k.
inline float MarkerDistance(const uint8_t* base, int32_t k) {
  return rex::LoadF32(base, rex::LoadU32(base, kCourseTable) + 8 * static_cast<uint32_t>(k));
}

// One lap's length, the distance at the last marker; zero without a course table.
inline float LapLength(const uint8_t* base) {
  const int32_t n = static_cast<int32_t>(rex::LoadU32(base, kCourseEntries));
  return n > 0 ? MarkerDistance(base, n - 1) : Zero(base);
}

// Whether the owner's bonus B source byte is set: the second byte when the related record's
// state word is 2, else the first.
inline bool BonusBSourceSet(const uint8_t* base, race_world::PlayerRef own) {
  const race_world::PlayerRef related(rex::LoadU32(base, own.address() + kRelatedRecord));
  const bool second = race_world::kParticipantKind.Load(base, related) == 2;
  return rex::LoadU8(base, own.address() + kBonusBSource + (second ? 1 : 0)) != 0;
}

// A notice to the race-event handler's slot; none goes out while no game mode holds a handler.
template <typename... Args>
void Notice(PPCContext& ctx, uint8_t* base, uint32_t slot, Args... args) {
  const uint32_t holder = rex::LoadU32(base, race_events::kModeControllerHolder);
  if (holder == 0) return;
  const uint32_t handler = race_events::RaceEventHandler(base);
  if (handler == 0) return;
  rex::ppc::CallVirtualSlot(ctx, base, handler, slot, args...);
}

// The race-event handler's progress notice (slot 95): r4 = viewport, r5 = -1, r7 = the kind,
// r8 = 2, f1 = the value; r6 is not part of it.
inline void ProgressNotice(PPCContext& ctx, uint8_t* base, uint32_t view, uint32_t kind,
                           float value) {
  const uint32_t holder = rex::LoadU32(base, race_events::kModeControllerHolder);
  if (holder == 0) return;
  const uint32_t handler = race_events::RaceEventHandler(base);
  if (handler == 0) return;
  ctx.r3.u64 = handler;
  ctx.r4.u64 = view;
  ctx.r5.s64 = -1;
  ctx.r7.u64 = kind;
  ctx.r8.u64 = 2;
  ctx.f1.f64 = value;
  rex::ppc::CallIndirect(ctx, base, rex::ppc::VirtualSlot(base, handler, 95));
}

}  // namespace progress_rules
