// Standing order of the racers: the full order (finish keys, then laps, course marker and
// fraction), the order around the course's circle of markers, marker passing with its ring of
// recorded times, place reports, and the standings update that sorts the racers every 30 calls.
#include "game/frontend/game_setup.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/player_progress.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace player_progress;
using race_events::RaceEventHandler;
using race_world::PlayerRef;

namespace {

// Finish key table: one record address per racer slot; word +4 of the record is the key.
constexpr uint32_t kFinishKeySlots = 0x8276FB10;
constexpr uint32_t kFinishKeyWord = 4;
constexpr uint32_t kCourseMarkerCount = 0x82CDFF88;  // size of the circle of markers
constexpr uint32_t kNoLapsCourse = 0x82CDFFE0;
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kPlaceReportsForced = 0x82CE0010;

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kPlayerSlotCount = 0x82CDFFE8;
constexpr uint32_t kPlaceBase = 0x82CE0020;
constexpr uint32_t kOnlineFlag = 0x82AA3381;  // `NetSession` +0x3CB01
constexpr uint32_t kOnlineOnlyListed = 1;
constexpr uint32_t kStandingsCompare = 0x820BDB18;
constexpr uint32_t kMaxStandings = 20;
constexpr uint32_t kStandingsPeriod = 30;

// The overhead-marker set's standings words (`MarkerSet`, owned by the racer markers).
constexpr uint32_t kStandingsCounter = 24;  // 0..29; the standings run at 0
constexpr uint32_t kLeaderSlot = 28;        // slot of the best-ranked racer still racing

PlayerRef OwnerOf(const uint8_t* base, ProgressRef progress) {
  return kProgressOwner.Load(base, progress);
}
ProgressRef ProgressOf(PlayerRef player) { return race_world::kProgressRecord.In(player); }
bool Finished(const uint8_t* base, ProgressRef progress) {
  return kProgressState.Load(base, progress) == kFinishedState &&
         kFinishSubstate.Load(base, progress) == kFinishedSubstate;
}
int8_t SlotOf(const uint8_t* base, ProgressRef progress) {
  return race_world::kRacerSlot.Load(base, OwnerOf(base, progress));
}
int32_t FinishKey(const uint8_t* base, ProgressRef progress) {
  const uint32_t record = LoadU32(base, kFinishKeySlots + 4 * SlotOf(base, progress));
  return static_cast<int32_t>(LoadU32(base, record + kFinishKeyWord));
}
// The last tie-break of both orders: the higher slot stands first.
uint32_t BySlot(const uint8_t* base, ProgressRef a, ProgressRef b) {
  return SlotOf(base, a) > SlotOf(base, b) ? 1 : 0;
}
PlayerRef PlayerOfSlot(PPCContext& ctx, uint8_t* base, uint32_t slot) {
  return PlayerRef(ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, slot).u32());
}

}  // namespace

// Standing order: r3 non-zero when racer A stands before racer B (A's first-standing flag byte
// itself when the two flags differ). r3 = A, r4 = B (progress records).
PPC_FUNC_IMPL(__imp__sub_820B7AB0) {
  const ProgressRef a(ctx.r3.u32), b(ctx.r4.u32);
  const bool a_finished = Finished(base, a), b_finished = Finished(base, b);
  if (a_finished || b_finished) {
    if (a_finished && b_finished) {
      ctx.r3.u64 = FinishKey(base, a) < FinishKey(base, b) ? 1 : 0;
    } else {
      ctx.r3.u64 = a_finished ? 1 : 0;
    }
    return;
  }
  const uint8_t a_flag = race_world::kStandsFirst.Load(base, OwnerOf(base, a));
  const uint8_t b_flag = race_world::kStandsFirst.Load(base, OwnerOf(base, b));
  if (a_flag != b_flag) {
    ctx.r3.u64 = a_flag;
    return;
  }
  for (const auto& key : {kLaps, kCourseMarker}) {
    const int32_t ka = key.Load(base, a), kb = key.Load(base, b);
    if (ka != kb) {
      ctx.r3.u64 = ka > kb ? 1 : 0;
      return;
    }
  }
  const float fa = kSegmentFraction.Load(base, a), fb = kSegmentFraction.Load(base, b);
  if (fa > fb || fa < fb) {
    ctx.r3.u64 = fa > fb ? 1 : 0;
    return;
  }
  ctx.r3.u64 = BySlot(base, a, b);
}

// Circular order: r3 = 1 when A is ahead of B around the circle of course markers (it leads by
// less than half the circle or trails by more), else 0. r3 = A, r4 = B.
PPC_FUNC_IMPL(__imp__sub_820B7BC0) {
  const ProgressRef a(ctx.r3.u32), b(ctx.r4.u32);
  const int32_t n = static_cast<int32_t>(LoadU32(base, kCourseMarkerCount));
  const int32_t half = n / 2;
  const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(kCourseMarker.Load(base, a)) -
                                         static_cast<uint32_t>(kCourseMarker.Load(base, b)));
  if (d == 0) {
    const float fa = kSegmentFraction.Load(base, a), fb = kSegmentFraction.Load(base, b);
    if (fa > fb || fa < fb) {
      ctx.r3.u64 = fa > fb ? 1 : 0;
    } else {
      ctx.r3.u64 = BySlot(base, a, b);
    }
    return;
  }
  if (LoadU8(base, kNoLapsCourse) != 0) {
    ctx.r3.u64 = d > 0 ? 1 : 0;
    return;
  }
  ctx.r3.u64 = d >= 1 ? (d < half ? 1 : 0) : (d < -half ? 1 : 0);
}

// Marker passing: when the segment from the previous to the current position passes the next
// marker, records the racer's time in the ring, moves on to the following marker and tells the
// race-event handler. r3 = progress record.
PPC_FUNC_IMPL(__imp__sub_820B7C90) {
  const ProgressRef progress(ctx.r3.u32);
  const uint32_t markers = kMarkers.Load(base, progress);
  if (markers == 0) return;
  const int32_t next = kNextMarker.Load(base, progress);
  const uint32_t element = markers + kMarkerStride * static_cast<uint32_t>(next);
  if (ppc::Call(ctx, base, sub_8232F810, element, progress + kSegment).u8() == 0) return;
  const int32_t multiplier = kRecordMultiplier.Load(base, progress);
  if (multiplier >= 0) {
    const uint32_t count = static_cast<uint32_t>(kMarkerCount.Load(base, progress));
    const int32_t sum = static_cast<int32_t>((count + 1) * static_cast<uint32_t>(multiplier) +
                                             static_cast<uint32_t>(next));
    int32_t i = sum % static_cast<int32_t>(kMarkerValueCount);
    // A negative sum (a wrapped product) still lands in the ring.
    if (i < 0) i += kMarkerValueCount;
    StoreU32(base, progress + kMarkerValues + 4 * static_cast<uint32_t>(i),
             kPlayerTime.Load(base, progress));
  }
  kNextMarker.Store(base, progress, next + 1);
  const uint32_t handler = RaceEventHandler(base);
  ppc::CallVirtualSlot(ctx, base, handler, kMarkerPassedSlot, OwnerOf(base, progress));
}

// Place reports: brings the reported place down to the displayed place one place at a time,
// reporting each place gained while reports are allowed. r3 = progress record.
PPC_FUNC_IMPL(__imp__sub_820B7D60) {
  const ProgressRef progress(ctx.r3.u32);
  while (kDisplayedPlace.Load(base, progress) < kReportedPlace.Load(base, progress)) {
    const int32_t place = kReportedPlace.Load(base, progress) - 1;
    kReportedPlace.Store(base, progress, place);
    if (static_cast<int32_t>(LoadU32(base, kPlaceReportsForced)) <= 0 &&
        static_cast<int32_t>(LoadU32(base, kGameState)) < 2) {
      continue;
    }
    const PlayerRef owner = OwnerOf(base, progress);
    if (race_world::kParticipantKind.Load(base, owner) != 0) continue;
    const uint32_t handler = RaceEventHandler(base);
    if ((ppc::CallVirtualSlot(ctx, base, handler, kReportsAllowedSlot).u32() & 1) == 0) continue;
    ppc::CallVirtualSlot(ctx, base, RaceEventHandler(base), kPlaceReportSlot,
                         race_world::kViewIndex.Load(base, owner), place);
  }
}

// The racer's rank, sign-extended. r3 = progress record.
PPC_FUNC_IMPL(__imp__sub_820B7F60) {
  ctx.r3.u64 =
      static_cast<uint64_t>(static_cast<int64_t>(kRank.Load(base, ProgressRef(ctx.r3.u32))));
}

// Sort comparison of the standings: -1 when the first racer stands before the second, else 1
// (never 0). r3, r4 = addresses of words holding the two `PlayerRecord` addresses.
PPC_FUNC_IMPL(__imp__sub_820BDB18) {
  const PlayerRef a(LoadU32(base, ctx.r3.u32)), b(LoadU32(base, ctx.r4.u32));
  const bool before = ppc::Call(ctx, base, sub_820B7AB0, ProgressOf(a), ProgressOf(b)).u8() != 0;
  ctx.r3.u64 = before ? static_cast<uint64_t>(-1) : 1;
}

// Standings update, on the first call and every 30th after it: sorts the racers by standing,
// reports a change of the first and the last place, writes each racer's displayed place and
// rank, and keeps the slot of the best-ranked racer still racing. r3 = marker set.
PPC_FUNC_IMPL(__imp__sub_820BDB60) {
  const uint32_t set = ctx.r3.u32;
  if (LoadU32(base, set + kStandingsCounter) == 0) {
    ppc::GuestStackFrame frame(ctx, base, 4 * kMaxStandings);
    const uint32_t list = frame.local(0);
    const bool online_listed =
        LoadU8(base, kOnlineFlag) != 0 &&
        game_setup::kOnlineMode.Load(base, game_setup::kGameSetup) == kOnlineOnlyListed;
    uint32_t n = 0;
    // The list holds at most 20 racers; slots past that are left out of the standings.
    for (uint32_t i = 0; i < LoadU32(base, kPlayerSlotCount) && n < kMaxStandings; ++i) {
      const PlayerRef player = PlayerOfSlot(ctx, base, i);
      if (online_listed && race_world::kOutOfOnlineStandings.Load(base, player) != 0) continue;
      StoreU32(base, list + 4 * n++, player.address());
    }
    ppc::Call(ctx, base, sub_8259CD88, list, n, 4u, kStandingsCompare);
    if (n != 0) {
      const ProgressRef last = ProgressOf(PlayerRef(LoadU32(base, list + 4 * (n - 1))));
      if (kDisplayedPlace.Load(base, last) != static_cast<int32_t>(n)) {
        ppc::CallVirtualSlot(ctx, base, RaceEventHandler(base), kLastPlaceChangedSlot,
                             LoadU32(base, list + 4 * (n - 1)));
      }
      const ProgressRef first = ProgressOf(PlayerRef(LoadU32(base, list)));
      if (kDisplayedPlace.Load(base, first) != 1) {
        ppc::CallVirtualSlot(ctx, base, RaceEventHandler(base), kFirstPlaceChangedSlot,
                             LoadU32(base, list));
      }
    }
    const uint32_t place_base = LoadU32(base, kPlaceBase);
    for (uint32_t k = 0; k < n; ++k) {
      const ProgressRef progress = ProgressOf(PlayerRef(LoadU32(base, list + 4 * k)));
      kDisplayedPlace.Store(base, progress, static_cast<int16_t>(k + 1 + place_base));
      kRank.Store(base, progress, static_cast<int16_t>(k + 1));
    }
    int32_t best = static_cast<int32_t>(LoadU32(base, kPlayerSlotCount));
    for (uint32_t i = 0; i < LoadU32(base, kPlayerSlotCount); ++i) {
      const PlayerRef player = PlayerOfSlot(ctx, base, i);
      const int32_t rank = kRank.Load(base, ProgressOf(player));
      if (race_world::kParticipantKind.Load(base, player) == 0 && rank < best) {
        StoreU32(base, set + kLeaderSlot, i);
        best = rank;
      }
    }
  }
  uint32_t counter = LoadU32(base, set + kStandingsCounter) + 1;
  if (counter >= kStandingsPeriod) counter = 0;
  StoreU32(base, set + kStandingsCounter, counter);
}
