// The event series record: reset, restart of the current stage, the network players of a stage
// and the stage start for the network; and the turn, ranking and completion tests over it.
#include "game/core/main_game_object.h"
#include "game/core/utilities/event_series.h"
#include "game/core/utilities/progress_records.h"
#include "game/core/utilities/progress_walk.h"
#include "game/online/net_session_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

constexpr uint32_t kTurnWorld = 0x82CC8940;  // the world object whose record holds the turn target
constexpr uint32_t kNetPlayerSelected = 23048;  // byte of a session player entry
constexpr uint32_t kSelectorAll = 6;
constexpr uint32_t kSelectorNone = 7;
constexpr int32_t kKindOnline = 19;
constexpr int32_t kKindOneAtATime = 15;
constexpr uint32_t kLastSeries = 0x828AE948;  // `MainGameObject` +426856
constexpr uint32_t kNetStartMethod = 268;     // class-table byte offset

uint32_t ActiveHost(const uint8_t* base) {
  return main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
}

StageRef CurrentStageOf(const uint8_t* base, SeriesRef series) {
  return Stage(series, static_cast<uint32_t>(kCurrentStage.Load(base, series)));
}

EntryRef CurrentEntry(const uint8_t* base, SeriesRef series, uint32_t p) {
  return StageEntry(Participant(series, p),
                    static_cast<uint32_t>(kCurrentStage.Load(base, series)));
}

// The turn target, read through the world object.
int32_t TurnTarget(PPCContext& ctx, uint8_t* base) {
  ppc::GuestStackFrame frame(ctx, base, 16);
  Call(ctx, base, sub_820B76C0, kTurnWorld, frame.local(0), frame.local(4));
  return static_cast<int32_t>(LoadU32(base, frame.local(4)));
}

// A participant still needs a turn: state 0..9 (unsigned) and progress below the target.
bool NeedsTurn(const uint8_t* base, EntryRef entry, int32_t target) {
  return static_cast<uint8_t>(kEntryState.Load(base, entry)) <= 9 &&
         kEntryScore.Load(base, entry) < target;
}

// n - 1, wrapping as the guest's 32-bit arithmetic does.
int32_t OneLess(int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) - 1u); }

bool LastStage(const uint8_t* base, SeriesRef series) {
  return kCurrentStage.Load(base, series) == OneLess(kStageCount.Load(base, series));
}

}  // namespace

// Full reset: one empty stage, every participant re-initialised, the notices cleared; 1.
PPC_FUNC_IMPL(__imp__sub_820FC520) {
  const SeriesRef series(ctx.r3.u32);
  kStageCount.Store(base, series, 1);
  kCurrentStage.Store(base, series, 0);
  Call(ctx, base, sub_8259D300, series + kStages, 0, kStageSize * 18);
  for (uint32_t p = 0; p < kMaxParticipants; ++p) {
    Call(ctx, base, sub_820FA6C8, Participant(series, p));
  }
  kSeriesEnd.Store(base, series, 0);
  kSeriesStartValue.Store(base, series, 0);
  kSeriesEndNoticeA.Store(base, series, 0);
  kSeriesEndNoticeB.Store(base, series, 0);
  kSeriesCounter.Store(base, series, 0);
  progress::ClearNotices(base, progress::kProgressNotices);
  ctx.r3.u64 = 1;
}

// Reset, then no turn and not finished; 1 when the reset reported success.
PPC_FUNC_IMPL(__imp__sub_820FC9A8) {
  const SeriesRef series(ctx.r3.u32);
  const bool reset = Call(ctx, base, sub_820FC520, series).boolean();
  kCurrentParticipant.Store(base, series, 0);
  kSeriesFinished.Store(base, series, 0);
  ctx.r3.u64 = reset ? 1 : 0;
}

PPC_FUNC_IMPL(__imp__sub_820FCA18) {
  ctx.r3.u64 = Call(ctx, base, sub_820FC9A8, ctx.r3.u32).u32() != 0 ? 1 : 0;
}

// Restarts the current stage for every participant.
PPC_FUNC_IMPL(__imp__sub_820FEB98) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t count = kParticipantCount.Load(base, series);
  for (int32_t p = 0; p < count; ++p) {
    Call(ctx, base, sub_820FA560, Participant(series, static_cast<uint32_t>(p)),
         kCurrentStage.Load(base, series));
  }
  kCurrentParticipant.Store(base, series, 0);
  kSeriesFinished.Store(base, series, 0);
  if (kParticipantCount.Load(base, series) > 1) {
    Call(ctx, base, sub_820FC608, series, ActiveHost(base), 0);
  }
}

// Re-initialises the entry the participant's counter names, then lowers the counter.
PPC_FUNC_IMPL(__imp__sub_820FA748) {
  const ParticipantRef participant(ctx.r3.u32);
  const int16_t index = kEntryIndex.Load(base, participant);
  Call(ctx, base, sub_820FA560, participant, static_cast<int32_t>(index));
  kEntryIndex.Store(base, participant,
                    static_cast<int16_t>(kEntryIndex.Load(base, participant) - 1));
}

// Marks the session players that take part in the current stage.
PPC_FUNC_IMPL(__imp__sub_820FA258) {
  const SeriesRef series(ctx.r3.u32);
  const uint32_t selector =
      static_cast<uint32_t>(kStageSelector.Load(base, CurrentStageOf(base, series)));
  for (int32_t i = 0; i < net_session::kSessionPlayerCount.Load(base, net_session::kNetSession);
       ++i) {
    const uint32_t player = Call(ctx, base, sub_82365758, net_session::kNetSession + 24, i).u32();
    if (player == 0) continue;
    uint8_t selected;
    if (selector == kSelectorAll) {
      selected = 1;
    } else if (selector == kSelectorNone) {
      selected = 0;
    } else {
      selected = static_cast<uint32_t>(i) == selector ? 1 : 0;
    }
    StoreU8(base, player + kNetPlayerSelected, selected);
  }
}

// Starts the current stage for the network.
PPC_FUNC_IMPL(__imp__sub_820FE900) {
  const SeriesRef series(ctx.r3.u32);
  const uint32_t host = ctx.r4.u32;
  Call(ctx, base, sub_820FC608, series, host, 1);
  const uint32_t object = LoadU32(base, host + 4);
  ppc::CallVirtualOffset(ctx, base, object, kNetStartMethod);
  if (net_session::kSessionByte3CB02.Load(base, net_session::kNetSession) != 0) {
    Call(ctx, base, sub_8221CC78, net_session::kNetSession);
  }
}

// 1 when no participant still needs a turn in the current stage.
PPC_FUNC_IMPL(__imp__sub_820FAB90) {
  const SeriesRef series(ctx.r3.u32);
  for (int32_t p = 0; p < kParticipantCount.Load(base, series); ++p) {
    const int32_t target = TurnTarget(ctx, base);
    if (NeedsTurn(base, CurrentEntry(base, series, static_cast<uint32_t>(p)), target)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}

// 1 when nobody needs a turn and the current stage is the last.
PPC_FUNC_IMPL(__imp__sub_820FAC80) {
  const SeriesRef series(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const bool someone = Call(ctx, base, sub_820FAAC8, series, frame.local(0)).boolean();
  ctx.r3.u64 = (!someone && LastStage(base, series)) ? 1 : 0;
}

// 1 when the current participant is the last one and the current stage is the last.
PPC_FUNC_IMPL(__imp__sub_820FA9E8) {
  const SeriesRef series(ctx.r3.u32);
  const bool last =
      kCurrentParticipant.Load(base, series) == OneLess(kParticipantCount.Load(base, series));
  ctx.r3.u64 = (last && LastStage(base, series)) ? 1 : 0;
}

// Forces the end: the last stage, finished, the participant one past the last.
PPC_FUNC_IMPL(__imp__sub_820FA920) {
  const SeriesRef series(ctx.r3.u32);
  kCurrentStage.Store(base, series, OneLess(kStageCount.Load(base, series)));
  kSeriesFinished.Store(base, series, 1);
  kCurrentParticipant.Store(base, series, kParticipantCount.Load(base, series));
}

// Rank of participant i by total score: how many others score higher, ties to the lower index.
PPC_FUNC_IMPL(__imp__sub_820FAA30) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t i = ctx.r4.s32;
  const int32_t n = kParticipantCount.Load(base, series);
  int32_t rank = 0;
  if (n > 0) {
    const int32_t mine = kTotal.Load(base, Participant(series, static_cast<uint32_t>(i)));
    for (int32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const int32_t theirs = kTotal.Load(base, Participant(series, static_cast<uint32_t>(j)));
      if (mine < theirs || (theirs == mine && j < i)) ++rank;
    }
  }
  ctx.r3.u64 = static_cast<uint32_t>(rank);
}

// Online limit test of the current stage.
PPC_FUNC_IMPL(__imp__sub_820FA370) {
  const SeriesRef series(ctx.r3.u32);
  const StageRef stage = CurrentStageOf(base, series);
  if (kStageKind.Load(base, stage) != kKindOnline) {
    ctx.r3.u64 = 1;
    return;
  }
  int32_t n;
  if (net_session::kSessionSuspendOnLoss.Load(base, net_session::kNetSession) != 0) {
    n = net_session::kSessionPlayerCount.Load(base, net_session::kNetSession);
  } else {
    n = static_cast<int32_t>(static_cast<uint32_t>(kStageGroup1Size.Load(base, stage)) +
                             static_cast<uint32_t>(kStageGroup2Size.Load(base, stage)) +
                             static_cast<uint32_t>(kStageGroup3Size.Load(base, stage)));
  }
  const int32_t limit = static_cast<int32_t>(kStageLimit.Load(base, stage));
  for (int32_t p = 0; p < n; ++p) {
    if (kEntryWord84.Load(base, CurrentEntry(base, series, static_cast<uint32_t>(p))) > limit) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = kEntryWord88.Load(base, CurrentEntry(base, series, 0)) > 8 ? 1 : 0;
}

// Kind test of the series.
PPC_FUNC_IMPL(__imp__sub_820FA4B0) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t kind = kStageKind.Load(base, Stage(series, 0));
  bool answer;
  if (kind == kKindOnline) {
    answer = true;
  } else if (kStageCount.Load(base, series) >= 2) {
    answer = kind == kKindOneAtATime;
  } else {
    answer = series.address() == kLastSeries;
  }
  ctx.r3.u64 = answer ? 1 : 0;
}

// No turn, not finished, then the series restarts.
PPC_FUNC_IMPL(__imp__sub_820FEC38) {
  const SeriesRef series(ctx.r3.u32);
  kCurrentParticipant.Store(base, series, 0);
  kSeriesFinished.Store(base, series, 0);
  ctx.r3.u64 = Call(ctx, base, sub_820FEB00, series).u64();
}

// Stage not done, no turn, not finished, then the series restarts.
PPC_FUNC_IMPL(__imp__sub_820FED10) {
  const SeriesRef series(ctx.r3.u32);
  kStageDone.Store(base, series, 0);
  kCurrentParticipant.Store(base, series, 0);
  kSeriesFinished.Store(base, series, 0);
  ctx.r3.u64 = Call(ctx, base, sub_820FEB00, series).u64();
}

// The next participant (at most 6), then the step after a turn change.
PPC_FUNC_IMPL(__imp__sub_820FEC58) {
  const SeriesRef series(ctx.r3.u32);
  const int32_t current = kCurrentParticipant.Load(base, series);
  if (current <= 5) kCurrentParticipant.Store(base, series, current + 1);
  ctx.r3.u64 = Call(ctx, base, sub_820FE968, series).u64();
}

// Advances to the next participant who needs a turn; none left marks the stage done.
PPC_FUNC_IMPL(__imp__sub_820FEC80) {
  const SeriesRef series(ctx.r3.u32);
  const bool found =
      Call(ctx, base, sub_820FAAC8, series, kCurrentParticipant.at(series)).boolean();
  kStageDone.Store(base, series, found ? 0 : 1);
  if (!found) kCurrentParticipant.Store(base, series, 0);
  ctx.r3.u64 = Call(ctx, base, sub_820FE968, series).u64();
}
