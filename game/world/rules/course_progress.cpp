// Course progress of a player: the race distance from its marker, fraction and laps, the
// distance since the progress mark and still to cover, the mark set at a trigger, the completion
// ratio of the race, and the finish record with the per-viewport best.
#include <cmath>

#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/stream/player_progress.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_progress;

namespace {

using progress_rules::kCourseEntries;
using progress_rules::kZero;
using progress_rules::LapLength;
using progress_rules::Zero;
constexpr auto Distance = progress_rules::MarkerDistance;

constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kCourseWithoutLaps = 0x82CDFFE0;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;
// Finish records: one per player slot, then a 200-byte record per viewport.
constexpr uint32_t kResultRecords = 0x8276FB10;
constexpr int8_t kResultPlayers = 6;
constexpr uint32_t kViewportStats = 0x8276FB28;
constexpr uint32_t kViewportStatsSize = 200;
constexpr uint32_t kStatsBest = 32, kStatsImproved = 180;

bool MarkSet(const uint8_t* base, ProgressRef cs) {
  return LoadU32(base, kProgressMark.at(cs)) != LoadU32(base, kNeverTime);
}

float Progress(PPCContext& ctx, uint8_t* base, ProgressRef cs) {
  return ppc::Call(ctx, base, sub_820D0018, cs).f32();
}

}  // namespace

// r3 = progress record: f1 := the race distance covered, from the marker table.
PPC_FUNC_IMPL(__imp__sub_820D0018) {
  const ProgressRef cs(ctx.r3.u32);
  const int32_t n = static_cast<int32_t>(LoadU32(base, kCourseEntries));
  if (n == 0) {
    ctx.f1.f64 = Zero(base);
    return;
  }
  const int32_t i = kCourseMarker.Load(base, cs);
  const float frac = kSegmentFraction.Load(base, cs);
  const float start = i == 0 ? Zero(base) : Distance(base, i - 1);
  const float seg = Distance(base, i) - start;
  if (LoadU8(base, kCourseWithoutLaps) != 0) {
    ctx.f1.f64 = std::fmaf(frac, seg, start);
    return;
  }
  const float within = std::fmaf(seg, frac, start);
  const float laps = static_cast<float>(kLaps.Load(base, cs) + 1);
  ctx.f1.f64 = std::fmaf(laps, Distance(base, n - 1), within);
}

// r3 = progress record: f1 := the distance since the progress mark (zero while none is set).
PPC_FUNC_IMPL(__imp__sub_820D00D8) {
  const ProgressRef cs(ctx.r3.u32);
  if (!MarkSet(base, cs)) {
    ctx.f1.f64 = Zero(base);
    return;
  }
  ctx.f1.f64 = Progress(ctx, base, cs) - kProgressMark.Load(base, cs);
}

// r3 = progress record: f1 := the distance still to cover in the run's laps.
PPC_FUNC_IMPL(__imp__sub_820D01D8) {
  const ProgressRef cs(ctx.r3.u32);
  const float total = LapLength(base) * static_cast<float>(kRaceLaps.Load(base, cs));
  if (LoadU8(base, kCourseWithoutLaps) != 0) {
    const float left = total - Progress(ctx, base, cs);
    ctx.f1.f64 = left - kProgressOffset.Load(base, cs);
    return;
  }
  const float covered =
      MarkSet(base, cs) ? Progress(ctx, base, cs) - kProgressMark.Load(base, cs) : Zero(base);
  ctx.f1.f64 = total - covered;
}

// r3 = progress record: sets the progress mark where the player passes its trigger.
PPC_FUNC_IMPL(__imp__sub_820D02E8) {
  const ProgressRef cs(ctx.r3.u32);
  const uint32_t trigger = kMarkTrigger.Load(base, cs);
  if (trigger != 0 &&
      ppc::Call(ctx, base, sub_8232F810, trigger, cs.address() + kSegment).u8() == 0)
    return;
  const float p = Progress(ctx, base, cs);
  StoreU32(base, kLastLapClock.at(cs), LoadU32(base, kPlayerTime.at(cs)));
  kProgressMark.Store(base, cs, p);
  StoreU32(base, kLapTime.at(cs), LoadU32(base, kZero));
  kRecordMultiplier.Store(base, cs, 0);
  kEventByte164.Store(base, cs, 1);
  if (progress_rules::BonusBSourceSet(base, kProgressOwner.Load(base, cs)))
    kEventByte166.Store(base, cs, 1);
}

// r3 = progress record: f1 := the part of the race covered since the mark.
PPC_FUNC_IMPL(__imp__sub_820D0128) {
  const ProgressRef cs(ctx.r3.u32);
  const int32_t laps = kRaceLaps.Load(base, cs);
  if (!MarkSet(base, cs) || laps < 1) {
    ctx.f1.f64 = Zero(base);
    return;
  }
  const float d = ppc::Call(ctx, base, sub_820D00D8, cs).f32();
  const float whole = LapLength(base) * static_cast<float>(laps);
  ctx.f1.f64 = d / whole;
}

// r3 = progress record, r4 = finish sub-state: closes the run and records the player's finish
// values in its slot record (once) and the viewport's best.
PPC_FUNC_IMPL(__imp__sub_820D0820) {
  const ProgressRef cs(ctx.r3.u32);
  kFinishSubstate.Store(base, cs, ctx.r4.u32);
  kProgressState.Store(base, cs, kFinishedState);
  if (LoadU8(base, kPlaybackByte) != 0) return;
  const race_world::PlayerRef own = kProgressOwner.Load(base, cs);
  const int8_t slot = race_world::kRacerSlot.Load(base, own);
  // Only the six player slots have finish records.
  if (slot >= 0 && slot < kResultPlayers) {
    const uint32_t holder = kResultRecords + 4 * static_cast<uint32_t>(slot);
    auto open = [&] { return LoadU32(base, LoadU32(base, holder)) == 0; };
    if (open())
      StoreU32(base, LoadU32(base, holder) + 4,
               static_cast<uint32_t>(static_cast<int32_t>(kDisplayedPlace.Load(base, cs))));
    if (open()) StoreU32(base, LoadU32(base, holder) + 12, LoadU32(base, kPlayerTime.at(cs)));
    if (open())
      StoreF32(base, LoadU32(base, holder) + 16,
               kFinishValue.Load(base, cs) / LoadF32(base, kPlayerTime.at(cs)));
  }
  if (race_world::kParticipantKind.Load(base, own) != 0) return;
  const uint32_t stats =
      kViewportStats + kViewportStatsSize * race_world::kViewIndex.Load(base, own);
  if (LoadU32(base, stats) != 0) return;
  const float value = kBestLapTime.Load(base, cs);
  if (value < LoadF32(base, stats + kStatsBest)) {
    StoreF32(base, stats + kStatsBest, value);
    StoreU8(base, stats + kStatsImproved, 1);
  }
}
