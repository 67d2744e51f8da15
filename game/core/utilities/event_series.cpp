// The event series of the active game mode: the world step and the multi-stage test, starting
// the series and its stages, finishing a stage, reporting the stage results to the session,
// the participant cursor and the ranking.
#include "game/core/utilities/event_series.h"

#include "game/core/main_game_object.h"
#include "game/online/net_session_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using main_game::kGame;
using main_game::kMainGameObject;
using net_session::kNetSession;

namespace {
constexpr uint32_t kStageGlobal = 0x8287C72C;   // `MainGameObject` +0x3614C
constexpr uint32_t kOnlineRecord = 0x82A9A698;  // its byte +835 is set at each world step
constexpr uint32_t kEndHandler = 0x8287C698;    // `MainGameObject` +0x360B8
constexpr uint32_t kOnlineFlowNotices = 0x82A5C100;
constexpr uint32_t kStartValue = 0x826B404C;
constexpr uint32_t kStartValueFallback = 0x826B4048;
constexpr uint32_t kTurnWorld = 0x82CC8940;         // the world object whose record names the turn
constexpr uint32_t kAwardSuppression = 0x82D12F7A;  // cleared when a series starts
constexpr uint32_t kModeOnline = 19;
constexpr uint32_t kModeOneAtATime = 15;

// Mode handler offsets in `MainGameObject` by stage kind 1..23; 0 = none.
constexpr uint32_t kModeHandlers[24] = {0,       0x36170, 0x36170, 0x3DFA0, 0x3AAE0, 0x39F10,
                                        0x386B0, 0x392F0, 0x40540, 0x37AC0, 0x3F940, 0x36D20,
                                        0,       0x3B6C0, 0x3C460, 0x3D200, 0,       0x44690,
                                        0,       0x41BB0, 0,       0x431A0, 0x45B80, 0x37AC0};

StageRef CurrentStage(const uint8_t* base, SeriesRef series) {
  return Stage(series, static_cast<uint32_t>(kCurrentStage.Load(base, series)));
}

uint32_t ActiveMode(const uint8_t* base) {
  return main_game::kCurrentGameMode.Load(base, kGame).address();
}

void StartStage(PPCContext& ctx, uint8_t* base, SeriesRef series, uint32_t mode, uint32_t v) {
  ppc::Call(ctx, base, sub_820FC608, series, mode, v);
}
}  // namespace

// World step: (series, world object).
PPC_FUNC_IMPL(__imp__sub_820FA420) {
  const SeriesRef series(ctx.r3.u32);
  const uint32_t world = ctx.r4.u32;
  const StageRef stage = CurrentStage(base, series);
  ppc::Call(ctx, base, sub_820B76C0, world, kStageWorldByte.at(stage), kStageLimit.at(stage));
  const int32_t d = kStageWorldByte.Load(base, stage);
  const uint32_t counter = static_cast<uint32_t>(kSeriesCounter.Load(base, series));
  kSeriesCounter.Store(base, series, static_cast<int32_t>(counter - static_cast<uint32_t>(d) + 10));
  ppc::Call(ctx, base, sub_821E9900, kOnlineRecord, 1u);
}

// Multi-stage test: (series) -> 1 for a series of two or more stages whose first stage is
// neither online nor played one participant at a time.
PPC_FUNC_IMPL(__imp__sub_820FA500) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t kind = kStageKind.Load(base, Stage(series, 0));
  bool yes = false;
  if (kStageCount.Load(base, series) >= 2 && kind != static_cast<int32_t>(kModeOnline)) {
    yes = kind != static_cast<int32_t>(kModeOneAtATime);
  }
  ctx.r3.u64 = yes ? 1 : 0;
}

// Start the series: (series).
PPC_FUNC_IMPL(__imp__sub_820FEB00) {
  const SeriesRef series(ctx.r3.u32);
  for (uint32_t p = 0; p < kMaxParticipants; ++p) {
    ppc::Call(ctx, base, sub_820FA6C8, Participant(series, p));
  }
  kCurrentStage.Store(base, series, 0);
  kSeriesStartValue.Store(base, series, 0);
  main_game::kPendingState.Store(base, kGame, main_game::kStateWaitAfterEnter);
  StoreU8(base, kAwardSuppression, 0);
  StartStage(ctx, base, series, ActiveMode(base), 0);
}

// Start the current stage: (series, mode object, value for the session).
PPC_FUNC_IMPL(__imp__sub_820FC608) {
  const SeriesRef series(ctx.r3.u32);
  const GuestRef<main_game::GameMode> mode(ctx.r4.u32);
  const uint32_t v = ctx.r5.u32;
  const StageRef stage = CurrentStage(base, series);
  StoreU32(base, kStageGlobal, kStageGlobalWord.Load(base, stage));
  const int32_t kind = kStageKind.Load(base, stage);
  if (kind >= 1 && kind <= 23 && kModeHandlers[kind] != 0) {
    main_game::kGameModeSubObject.Store(base, mode, kMainGameObject + kModeHandlers[kind]);
  }
  ppc::Call(ctx, base, sub_820FA1E0, series);
  ppc::Call(ctx, base, sub_8222A758, kNetSession, v);
  ppc::Call(ctx, base, sub_820FA258, series);
  ppc::Call(ctx, base, sub_82104110, kGame, mode);
}

// Start the current stage for the active mode object: (series).
PPC_FUNC_IMPL(__imp__sub_820FEAE0) {
  const SeriesRef series(ctx.r3.u32);
  StartStage(ctx, base, series, ActiveMode(base), 0);
}

// Stage player check: (series). Few enough players clear the stage's third group.
PPC_FUNC_IMPL(__imp__sub_820FA1E0) {
  const SeriesRef series(ctx.r3.u32);
  const StageRef stage = CurrentStage(base, series);
  const int32_t t = kStageSelector.Load(base, stage);
  if (t >= 0 && t <= 5 && net_session::kSessionPlayerCount.Load(base, kNetSession) <= t) {
    kStageGroup3Size.Store(base, stage, 0);
  }
}

// Finish the current stage: (series). Ends the series or moves on to the next (or the same)
// stage.
PPC_FUNC_IMPL(__imp__sub_820FE968) {
  const SeriesRef series(ctx.r3.u32);
  const bool counts =
      ppc::CallVirtualOffset(ctx, base, series.address(), kStageFinishedMethod).boolean();
  const bool last = kStageCount.Load(base, series) == kCurrentStage.Load(base, series) + 1;
  const bool ends = kSeriesEnd.Load(base, series) != 0 ||
                    kSeriesEndNoticeA.Load(base, series) != 0 ||
                    kSeriesEndNoticeB.Load(base, series) != 0 || (last && counts) ||
                    net_session::kSessionEndsSeries.Load(base, kNetSession) != 0;
  if (ends) {
    ppc::Call(ctx, base, sub_82104110, kGame, kEndHandler);
    if (kSeriesEndNoticeB.Load(base, series) != 0) {
      ppc::Call(ctx, base, sub_82204210, kOnlineFlowNotices);
    } else if (kSeriesEndNoticeA.Load(base, series) != 0) {
      ppc::Call(ctx, base, sub_82204200, kOnlineFlowNotices);
    }
    return;
  }
  if (counts) {
    kCurrentStage.Store(base, series, kCurrentStage.Load(base, series) + 1);
    kStageLimit.Store(base, CurrentStage(base, series), 0);
  }
  int32_t start = static_cast<int32_t>(LoadU32(base, kStartValue));
  if (start < 0) start = static_cast<int32_t>(LoadU32(base, kStartValueFallback));
  kSeriesStartValue.Store(base, series, start);
  StartStage(ctx, base, series, ActiveMode(base), 0);
}

// Report the stage results: (series, number of players).
PPC_FUNC_IMPL(__imp__sub_820FC820) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t n = ctx.r4.s32;
  const net_session::SessionRef session = kNetSession;
  for (int32_t k = 0; k < n; ++k) {
    const ParticipantRef p = Participant(series, static_cast<uint32_t>(k));
    const int32_t s = kCurrentStage.Load(base, series);
    ppc::Call(ctx, base, sub_820FA830, p, s);
    if (net_session::kSessionSuspendOnLoss.Load(base, session) == 0) continue;
    const uint32_t players = net_session::kSessionLobby.In(session).address();
    const uint32_t entry = ppc::Call(ctx, base, sub_82365758, players, k).u32();
    const uint32_t id = entry ? ppc::Call(ctx, base, sub_823475C0, entry).u32()
                              : ppc::Call(ctx, base, sub_823656E8, players).u32();
    const EntryRef e = StageEntry(p, static_cast<uint32_t>(kCurrentStage.Load(base, series)));
    int32_t value = 0;
    switch (kStageKind.Load(base, CurrentStage(base, series))) {
      case 17:
      case 19:
      case 21:
        value = kEntryScore.Load(base, e);
        break;
      case 10:
        value = kEntryValue72.Load(base, e);
        break;
      case 8:
        value = kEntryFlag.Load(base, e) != 0 ? 1 : 0;
        break;
      default:
        break;
    }
    ppc::Call(ctx, base, sub_8221F5A8, session + net_session::kSessionResultTable, id,
              kEntryValue80.Load(base, e), value, kEntryTime.Load(base, e));
  }
}

// Next participant with a live result: (series, address of the answer word) -> 1 when found.
PPC_FUNC_IMPL(__imp__sub_820FAAC8) {
  const SeriesRef series(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  ppc::GuestStackFrame frame(ctx, base, 16);
  ppc::Call(ctx, base, sub_820B76C0, kTurnWorld, frame.local(0), frame.local(4));
  const int32_t limit = static_cast<int32_t>(LoadU32(base, frame.local(4)));
  const int32_t n = kParticipantCount.Load(base, series);
  const uint32_t s = static_cast<uint32_t>(kCurrentStage.Load(base, series));
  int32_t j = kCurrentParticipant.Load(base, series);
  // Each participant once, from the one after the cursor, the cursor's own last.
  for (int32_t looked = 0; looked < n; ++looked) {
    j = j + 1 >= n ? 0 : j + 1;
    const EntryRef e = StageEntry(Participant(series, static_cast<uint32_t>(j)), s);
    if (kEntryState.Load(base, e) <= 9 && kEntryScore.Load(base, e) < limit) {
      StoreU32(base, out, static_cast<uint32_t>(j));
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Rank of participant i: (series, i) -> how many participants come before it.
PPC_FUNC_IMPL(__imp__sub_820FACD8) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t i = ctx.r4.s32;
  const int32_t n = kParticipantCount.Load(base, series);
  const int16_t mine = kSum61.Load(base, Participant(series, static_cast<uint32_t>(i)));
  int32_t rank = 0;
  for (int32_t j = 0; j < n; ++j) {
    if (j == i) continue;
    const int16_t theirs = kSum61.Load(base, Participant(series, static_cast<uint32_t>(j)));
    if (theirs < mine || (theirs == mine && j < i)) ++rank;
  }
  ctx.r3.u64 = static_cast<uint32_t>(rank);
}

// Cursor at the end: (series) -> 1 (and the cursor back to 0) when it reached the count.
PPC_FUNC_IMPL(__imp__sub_820FA9B0) {
  const SeriesRef series(ctx.r3.u32);
  const bool end = kCurrentParticipant.Load(base, series) == kParticipantCount.Load(base, series);
  if (end) kCurrentParticipant.Store(base, series, 0);
  ctx.r3.u64 = end ? 1 : 0;
}

// Clear the cursor, the participant count and the finished flag: (series).
PPC_FUNC_IMPL(__imp__sub_820FAA98) {
  const SeriesRef series(ctx.r3.u32);
  kCurrentParticipant.Store(base, series, 0);
  kParticipantCount.Store(base, series, 0);
  kSeriesFinished.Store(base, series, 0);
}

// Finished or stage done: (series).
PPC_FUNC_IMPL(__imp__sub_820FAC48) {
  const SeriesRef series(ctx.r3.u32);
  ctx.r3.u64 =
      (kSeriesFinished.Load(base, series) != 0 || kStageDone.Load(base, series) != 0) ? 1 : 0;
}

// Clear the stage-done flag, then restart the stage with the same arguments.
PPC_FUNC_IMPL(__imp__sub_820FECF8) {
  kStageDone.Store(base, SeriesRef(ctx.r3.u32), 0);
  sub_820FEB98(ctx, base);
}
