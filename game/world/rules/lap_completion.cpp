// Lap line crossing and lap completion: the crossing time goes into the progress record's ring,
// then the lap is completed with its position value, best lap, lap-time rank, global best time,
// meter bonuses and the race-event handler's lap, last-lap and finish notices.
#include "game/world/racers/player_record.h"
#include "game/world/rules/progress_rules.h"
#include "game/world/stream/player_progress.h"
#include "game/world/stream/race_event_handler.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_progress;

namespace {

using progress_rules::Notice;

// Player record fields of the lap rules.
constexpr uint32_t kSegmentTimer = 13280;  // fed through the meter routine
constexpr uint32_t kLapPositions = 14720;  // a position value per lap, eight laps
constexpr uint32_t kCurrentPosition = 14752;
constexpr int32_t kLapSlots = 8;
constexpr int32_t kStateNotFinishing = 2;

// Race results: a result record per player index, then a 200-byte record per viewport.
constexpr uint32_t kResultRecords = 0x8276FB10;
constexpr int8_t kResultPlayers = 6;
constexpr uint32_t kViewportStats = 0x8276FB28;
constexpr uint32_t kViewportStatsSize = 200;
constexpr uint32_t kStatsGate = 0, kStatsLimits = 176, kStatsBestRank = 196;
constexpr int32_t kNoRank = 4;
constexpr uint32_t kResultSpecialFinish = 21;
constexpr int32_t kFinishCodeNoNotice = 9;

// Flags of the main game object and the race globals.
constexpr uint32_t kModeByte = 0x828BA56F;
constexpr uint32_t kNoFinishNotices = 0x828BA570;
constexpr uint32_t kNoStatisticsA = 0x828BA571;
constexpr uint32_t kNoStatisticsB = 0x828BA572;
constexpr uint32_t kPlaybackByte = 0x82D12F7B;
constexpr uint32_t kCourseWithoutLaps = 0x82CDFFE0;
constexpr uint32_t kFirstPlayerOffline = 0x82CE3BA9;
constexpr uint32_t kCurrentNameId = 0x82CDFFD8;
constexpr uint32_t kEventIdList = 0x8287B690;
constexpr uint32_t kGlobalTotals = 0x8281E608;
constexpr uint32_t kBonusAmountA = 0x825E2180, kBonusAmountB = 0x825E2184;

// Race-event handler slots.
constexpr uint32_t kLapCompletedSlot = 44;
constexpr uint32_t kFinishSlot = 46;
constexpr uint32_t kBonusASlot = 51, kBonusBSlot = 52;
constexpr uint32_t kLastLapSlot = 53;
constexpr uint32_t kFinishPlain = 1, kFinishSpecial = 4;

// Pays a pending bonus into the meter and tells the viewport; records whether it was given.
void Bonus(PPCContext& ctx, uint8_t* base, ProgressRef cs, ProgressField<uint8_t> pending,
           ProgressField<uint8_t> given, uint32_t amount, uint32_t slot, race_world::PlayerRef own,
           bool reports) {
  if (pending.Load(base, cs) == 0) {
    given.Store(base, cs, 0);
    return;
  }
  given.Store(base, cs, 1);
  ppc::Call(ctx, base, sub_820AC718, own.address() + kSegmentTimer, LoadF32(base, amount));
  if (reports) Notice(ctx, base, slot, race_world::kViewIndex.Load(base, own));
}

// The lap's time against the viewport's three limits: the best rank keeps the highest reached.
void RankLap(PPCContext& ctx, uint8_t* base, ProgressRef cs, race_world::PlayerRef own) {
  const uint32_t stats =
      kViewportStats + kViewportStatsSize * race_world::kViewIndex.Load(base, own);
  const uint32_t limits = LoadU32(base, stats + kStatsLimits);
  if (limits == 0) return;
  const float t = ppc::Call(ctx, base, sub_820B7E50, kLapTime.Load(base, cs)).f32();
  for (int32_t j = 2; j >= 0; --j) {
    if (!(t <= LoadF32(base, limits + 4 * static_cast<uint32_t>(j)))) continue;
    if (LoadU32(base, stats + kStatsGate) != 0) continue;
    const int32_t rank = static_cast<int32_t>(LoadU32(base, stats + kStatsBestRank));
    if (j > rank || rank == kNoRank) StoreU32(base, stats + kStatsBestRank, j);
  }
}

void FinishNotices(PPCContext& ctx, uint8_t* base, ProgressRef cs, race_world::PlayerRef own) {
  const int8_t index = race_world::kRacerSlot.Load(base, own);
  // Only the six players have result records.
  if (index < 0 || index >= kResultPlayers) return;
  const uint32_t result = LoadU32(base, kResultRecords + 4 * static_cast<uint32_t>(index));
  const int32_t code = static_cast<int32_t>(LoadU32(base, result));
  const bool special = LoadU8(base, result + kResultSpecialFinish) != 0;
  const bool running = kFinishSubstate.Load(base, cs) == 0;
  if (LoadU8(base, kFirstPlayerOffline) == 0 && code != kFinishCodeNoNotice)
    Notice(ctx, base, kFinishSlot, own, kFinishPlain);
  if (special && running && LoadU8(base, kCourseWithoutLaps) != 0)
    Notice(ctx, base, kFinishSlot, own, kFinishSpecial);
  if (!special && running && code != kFinishCodeNoNotice)
    Notice(ctx, base, kFinishSlot, own, kFinishPlain);
}

}  // namespace

// r3 = a progress record whose lap's intermediate count is complete: when the player has crossed
// the lap line, the crossing time goes into the ring and the lap is completed.
PPC_FUNC_IMPL(__imp__sub_820E2108) {
  const ProgressRef cs(ctx.r3.u32);
  const uint32_t line = kLapLine.Load(base, cs);
  if (line == 0) return;
  if (ppc::Call(ctx, base, sub_8232F810, line, cs.address() + kSegment).u8() == 0) return;
  const int32_t k = kRecordMultiplier.Load(base, cs);
  if (k >= 0) {
    const int32_t n = kMarkerCount.Load(base, cs);
    // A remainder below 0 (a negative intermediate total) names no slot of the ring.
    const int32_t slot =
        static_cast<int32_t>(static_cast<uint32_t>(n + 1) * static_cast<uint32_t>(k)) %
        static_cast<int32_t>(kMarkerValueCount);
    if (slot >= 0)
      StoreU32(base, cs.address() + kMarkerValues + 4 * static_cast<uint32_t>(slot),
               kPlayerTime.Load(base, cs));
  }
  ppc::Call(ctx, base, sub_820D0390, cs);
}

// r3 = a progress record: completes its lap.
PPC_FUNC_IMPL(__imp__sub_820D0390) {
  const ProgressRef cs(ctx.r3.u32);
  const race_world::PlayerRef own = kProgressOwner.Load(base, cs);
  const uint32_t o = own.address();
  int32_t k = kRecordMultiplier.Load(base, cs);
  // The position array holds eight laps.
  if (k >= 0 && k < kLapSlots)
    StoreU32(base, o + kLapPositions + 4 * static_cast<uint32_t>(k),
             LoadU32(base, o + kCurrentPosition));
  kLastLapClock.Store(base, cs, LoadF32(base, cs.address() + kPlayerTime.offset));
  const float lap = kLapTime.Load(base, cs);
  if (k == 0) kBestLapTime.Store(base, cs, lap);
  if (lap < kBestLapTime.Load(base, cs)) kBestLapTime.Store(base, cs, lap);

  const int32_t state = race_world::kParticipantKind.Load(base, own);
  const bool reports = state == 0;
  if (reports) {
    RankLap(ctx, base, cs, own);
    if (!ppc::Call(ctx, base, sub_821041A8).boolean() && LoadU8(base, kNoStatisticsB) == 0 &&
        LoadU8(base, kNoStatisticsA) == 0 && LoadU8(base, kModeByte) == 0 &&
        LoadU8(base, kPlaybackByte) == 0) {
      const int32_t i =
          ppc::Call(ctx, base, sub_822D2BA0, kEventIdList, LoadU64(base, kCurrentNameId)).s32();
      if (i != -1)
        ppc::Call(ctx, base, sub_820FB290, kGlobalTotals, i, kBestLapTime.Load(base, cs));
    }
  }
  Bonus(ctx, base, cs, kEventByte164, kBonusAGiven, kBonusAmountA, kBonusASlot, own, reports);
  Bonus(ctx, base, cs, kEventByte166, kBonusBGiven, kBonusAmountB, kBonusBSlot, own, reports);

  k = k + 1;
  kRecordMultiplier.Store(base, cs, k);
  const int32_t laps = kRaceLaps.Load(base, cs);
  if (laps >= 1) {
    if (k < laps) {
      if (k == laps - 1 && laps >= 2) Notice(ctx, base, kLastLapSlot, own);
    } else {
      const bool skip =
          (LoadU8(base, kModeByte) != 0 && race_world::kStampsSuppressed.Load(base, own) != 0) ||
          LoadU8(base, kNoFinishNotices) != 0 || state == kStateNotFinishing;
      if (!skip) FinishNotices(ctx, base, cs, own);
    }
  }

  if (kRecordMultiplier.Load(base, cs) >= kLapSlots) kRecordMultiplier.Store(base, cs, 0);
  StoreU32(base, o + kCurrentPosition, 0);
  kNextMarker.Store(base, cs, 0);
  kEventByte164.Store(base, cs, 1);
  if (progress_rules::BonusBSourceSet(base, own)) kEventByte166.Store(base, cs, 1);
  Notice(ctx, base, kLapCompletedSlot, own);
  if (LoadU8(base, kModeByte) != 0) kLapLine.Store(base, cs, 0);
}
