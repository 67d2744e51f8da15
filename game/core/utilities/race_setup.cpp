// Racers from the current stage of the active event series, the frame tick, and the timer reset
// by game mode.
#include <algorithm>

#include "game/core/main_game_object.h"
#include "game/core/utilities/event_series.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace utilities;
using rex::ppc::Call;

namespace {

constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kRaceWorldObject = 0x82CC8940;
constexpr uint32_t kFrameRenderer = 0x82923170;
constexpr uint32_t kMusicRecord = 0x826798F0;
constexpr uint32_t kRacerTotal = 0x82CDFFF0;
constexpr uint32_t kStageRaceByteCopy = 0x82AFAC04;
constexpr uint32_t kFrontEndRaceByte = 0x82A52FD4;
constexpr uint32_t kMusicFlagA = 0x82D12F7A;
constexpr uint32_t kMusicFlagB = 0x82D12F7C;
constexpr uint32_t kTickCounter = 0x82A667E0;
constexpr uint32_t kStepTimerRecord = 0x828BA400;
constexpr uint32_t kAudioManager = 0x825FB780;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kRacerByte = 169;

// Racer record arrays of the three groups, and the identities the stage has room for.
struct Group {
  uint32_t records, stride, ids, words, room;
};
constexpr Group kGroup1{0x82CE0030, 19200, kStageGroup1Ids, kStageGroup1Words, 6};
constexpr Group kGroup2{0x82CE9630, 18288, kStageGroup2Ids, kStageGroup2Words, 5};
constexpr Group kGroup3{0x82CFFB60, 15744, kStageGroup3Ids, kStageGroup3Words, 11};

// Set-up owner record (the same two leading fields as the game-mode host).
constexpr uint32_t kOwnerObject = 4;
constexpr uint32_t kOwnerSeries = 8;
constexpr uint32_t kOwnerPending = 12;

// Gives racer k of a group the stage's identity j and the top byte of its per-player word j.
void SetRacer(PPCContext& ctx, uint8_t* base, StageRef stage, const Group& g, uint32_t k,
              uint32_t j) {
  const uint32_t record = g.records + g.stride * k;
  Call(ctx, base, sub_820BD648, record, LoadU64(base, stage + (g.ids + 8 * j)));
  StoreU8(base, record + kRacerByte, LoadU8(base, stage + (g.words + 4 * j)));
}

// Racers of a group: the stage's size, never more than the stage has identities for.
uint32_t Racers(int32_t size, const Group& g) {
  return static_cast<uint32_t>(std::clamp<int32_t>(size, 0, static_cast<int32_t>(g.room)));
}

}  // namespace

// Race set-up from the current stage (once per request), the owner's method and the music.
PPC_FUNC_IMPL(__imp__sub_821042B0) {
  const uint32_t owner = ctx.r3.u32;
  const SeriesRef series(LoadU32(base, owner + kOwnerSeries));
  if (LoadU8(base, owner + kOwnerPending) != 0 && series) {
    const StageRef stage = Stage(series, static_cast<uint32_t>(kCurrentStage.Load(base, series)));
    const int32_t size1 = kStageGroup1Size.Load(base, stage);
    const int32_t size2 = kStageGroup2Size.Load(base, stage);
    const int32_t size3 = kStageGroup3Size.Load(base, stage);
    const int32_t capped2 = std::min(size2, 5);
    Call(ctx, base, sub_8232D168, kRaceWorldBlock, size1, capped2, size3);
    StoreU32(
        base, kRacerTotal,
        static_cast<uint32_t>(size1) + static_cast<uint32_t>(size2) + static_cast<uint32_t>(size3));
    const int32_t kind = kStageKind.Load(base, stage);
    if (kind == 14 || kind == 15) {
      const uint32_t current = static_cast<uint32_t>(kCurrentParticipant.Load(base, series));
      SetRacer(ctx, base, stage, kGroup1, 0, current);
    } else {
      for (uint32_t k = 0; k < Racers(size1, kGroup1); ++k)
        SetRacer(ctx, base, stage, kGroup1, k, k);
    }
    for (uint32_t k = 0; k < Racers(capped2, kGroup2); ++k)
      SetRacer(ctx, base, stage, kGroup2, k, k);
    for (uint32_t k = 0; k < Racers(size3, kGroup3); ++k) SetRacer(ctx, base, stage, kGroup3, k, k);
    Call(ctx, base, sub_820B7540, kRaceWorldObject, stage + kStageBlock);
    Call(ctx, base, sub_820B7580, kRaceWorldObject, kStageWorldValue.Load(base, stage));
    Call(ctx, base, sub_8232D4E0, kRaceWorldBlock, kStageValue.Load(base, stage));
    StoreU8(base, kStageRaceByteCopy, kStageRaceByte.Load(base, stage));
    Call(ctx, base, sub_82142C88, kFrameRenderer);
    StoreU8(base, owner + kOwnerPending, 0);
  }
  if (const uint32_t object = LoadU32(base, owner + kOwnerObject)) {
    ppc::CallVirtualOffset(ctx, base, object, 4);
  }
  const uint8_t front_end = LoadU8(base, kFrontEndRaceByte);
  if (front_end != 0) {
    StoreU8(base, kMusicFlagA, 1);
    StoreU8(base, kMusicFlagB, front_end);
  } else {
    StoreU8(base, kMusicFlagB, 0);
  }
  ctx.r3.u64 = Call(ctx, base, sub_822CB488, kMusicRecord).boolean() ? 1 : 0;
}

// One game tick: the platform's tick sequence, the tick counter, the frame-time records.
PPC_FUNC_IMPL(__imp__sub_82104260) {
  const uint32_t game = ctx.r3.u32;
  Call(ctx, base, sub_82363C10);
  StoreU32(base, kTickCounter, LoadU32(base, kTickCounter) + 1);
  Call(ctx, base, sub_8236BE50, game + main_game::kFrameTimeRecord);
  Call(ctx, base, sub_8236BE50, kRaceWorldBlock);
}

// Timer reset with the parameters of the game mode; 0 when the mode says no.
PPC_FUNC_IMPL(__imp__sub_82103F10) {
  const uint32_t game = ctx.r3.u32;
  Call(ctx, base, sub_822AE800, kAudioManager);
  const uint32_t host =
      LoadU32(base, main_game::kCurrentGameMode.at(GuestRef<main_game::MainGameObject>(game)));
  if (!ppc::CallVirtualOffset(ctx, base, host, 4).boolean()) {
    ctx.r3.u64 = 0;
    return;
  }
  bool flag = true;
  if (host != game + 221368) {
    const uint32_t record = ppc::CallVirtualOffset(ctx, base, LoadU32(base, host + 4), 432).u32();
    if (LoadU32(base, record + 16) == 1) flag = false;
  }
  const bool fifty = LoadU8(base, main_game::kFiftyHertz) != 0;
  const uint32_t first =
      flag ? (fifty ? 0x8200F9A8 : 0x8201346C) : (fifty ? 0x8200F998 : 0x82013468);
  Call(ctx, base, sub_82363D80, kStepTimerRecord, LoadF32(base, first), LoadF32(base, kZero));
  ctx.r3.u64 = 1;
}
