// A racer's relation block, once per frame: reset (in the held mode or on the owner's request)
// or its trackers refreshed by their update routines, then its timed per-racer counters, its
// speed tracker and the shift of its per-racer flags.
#include <algorithm>
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/stage_timer.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kZ0 = 0x82000B30, kTimerMarker = 0x8200D098, kCounterInterval = 0x8200D5D0;
constexpr uint32_t kSpeedFactor = 0x8200D550, kSpeedThreshold = 0x8200FD44;
constexpr uint32_t kWorldDataBase = 0x82AB6F80, kWorldClock = 0x82AB6FA4;
constexpr uint32_t kWorldStateRecord = 0x82AFE6E0;

// The per-racer arrays hold six racers; a larger racer count is kept to them.
constexpr int32_t kRacerRoom = 6;

constexpr uint32_t kOwner = 0, kSpeedTracker = 88, kSpeedUpdated = 108;
constexpr uint32_t kMarks = 148, kMarkBytes = 8;
constexpr uint32_t kRacerBytes = 272, kRacerTimes = 288, kCounters = 588, kDueTimes = 616;
constexpr uint32_t kRacerValues = 764, kFlagsBefore = 812, kFlagsNow = 818;
constexpr uint32_t kLinkedRacer = 900;
constexpr uint32_t kLinkedRacerMark = 14600;
constexpr uint32_t kStateRecord = 13460, kSpeedOn = 13466, kSpeedOnState2 = 13467;
constexpr uint32_t kResetRequest = 15220;
constexpr uint32_t kBodySpeed = 188;

int32_t Racers(const uint8_t* base) {
  return std::min(int32_t(LoadU32(base, kRacerListCount)), kRacerRoom);
}

}  // namespace

// r3 = the relation block, f1 = x, f2 = y (the owner's clock and its second time).
PPC_FUNC_IMPL(__imp__sub_820EC530) {
  const uint32_t a = ctx.r3.u32;
  const double x = ctx.f1.f64, y = ctx.f2.f64;
  const uint32_t owner = LoadU32(base, a + kOwner);
  const PlayerRef player(owner);
  const int32_t n = Racers(base);
  const bool held = main_game::kUploadIdFromRecord.Load(base, main_game::kGame) != 0;
  const bool requested =
      kStampsSuppressed.Load(base, player) != 0 || LoadU8(base, owner + kResetRequest) != 0;
  if (held || requested) {
    const bool r2 = !held;
    if (r2) {
      Call(ctx, base, sub_820E28B8, a, x);
    } else {
      Call(ctx, base, sub_820D12A8, a, y);
    }
    for (uint32_t i = 0; i < kMarkBytes; ++i) StoreU8(base, a + kMarks + i, 0xFF);
    StoreU32(base, a + 124, 0);
    StoreU32(base, a + 252, 0);
    for (uint32_t at : {117u, 118u, 904u}) StoreU8(base, a + at, 0);
    if (r2) StoreU8(base, a + 116, 0);
    const int32_t linked = int32_t(LoadU32(base, a + kLinkedRacer));
    if (linked != -1) {
      const uint32_t racer = Call(ctx, base, sub_8232DA90, kWorldDataBase, linked).u32();
      StoreU8(base, racer + kLinkedRacerMark, 0);
      StoreU32(base, a + kLinkedRacer, 0xFFFFFFFF);
    }
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t u = uint32_t(k);
      StoreU8(base, a + kRacerBytes + u, 0);
      StoreU32(base, a + kRacerTimes + 4 * u, LoadU32(base, kTimerMarker));
      StoreU32(base, a + kRacerValues + 4 * u, LoadU32(base, kZ0));
      StoreU8(base, a + kFlagsNow + u, 0);
      StoreU8(base, a + kFlagsBefore + u, 0);
    }
    if (r2) stage_timer::RestartTimer(base, a + 4);
    for (uint32_t at : {32u, 60u, 828u, 872u, 924u, 196u, 224u})
      stage_timer::RestartTimer(base, a + at);
  } else {
    Call(ctx, base, sub_820BA9B8, a);
    Call(ctx, base, sub_820BAD28, a);
    Call(ctx, base, sub_820E23D8, a, x);
    Call(ctx, base, sub_820D0928, a, x);
    Call(ctx, base, sub_820D0DB0, a);
    Call(ctx, base, sub_820B9DC8, a);
    Call(ctx, base, sub_820D12A8, a, y);
    Call(ctx, base, sub_820D1618, a, y);
    Call(ctx, base, sub_820D18D8, a, y);
    Call(ctx, base, sub_820E28B8, a, x);
    Call(ctx, base, sub_820BA018, a);
  }

  const float now = LoadF32(base, kWorldClock);
  for (int32_t k = 0; k < n; ++k) {
    const uint32_t counter = a + kCounters + 4 * uint32_t(k), due = a + kDueTimes + 4 * uint32_t(k);
    int32_t count = int32_t(LoadU32(base, counter));
    if (count == 0 || !(LoadF32(base, due) < now)) continue;
    if (count > 0) {
      --count;
      StoreU32(base, counter, uint32_t(count));
      if (count > 0) StoreF32(base, due, now + LoadF32(base, kCounterInterval));
    }
  }

  const uint32_t state_record = LoadU32(base, owner + kStateRecord);
  const uint32_t enable = kParticipantKind.Load(base, PlayerRef(state_record)) == 2
                              ? owner + kSpeedOnState2
                              : owner + kSpeedOn;
  bool fast = false;
  if (LoadU8(base, enable) != 0) {
    const uint32_t body =
        Call(ctx, base, sub_8223D0B0, kWorldStateRecord, int32_t(kRacerSlot.Load(base, player)))
            .u32();
    fast = LoadF32(base, kSpeedFactor) * LoadF32(base, body + kBodySpeed) >
           LoadF32(base, kSpeedThreshold);
  }
  if (fast) {
    const float dt = Call(ctx, base, sub_8210B3C8, kWorldDataBase).f32();
    const float value = stage_timer::TimerAt(base, a + kSpeedTracker).value;
    Call(ctx, base, sub_820B8000, a + kSpeedTracker, value + dt);
    StoreU8(base, a + kSpeedUpdated, 1);
  } else {
    stage_timer::RestartTimer(base, a + kSpeedTracker);
  }

  for (int32_t k = 0; k < n; ++k) {
    const uint32_t u = uint32_t(k);
    StoreU8(base, a + kFlagsBefore + u, LoadU8(base, a + kFlagsNow + u));
    StoreU8(base, a + kFlagsNow + u, 0);
  }
}
