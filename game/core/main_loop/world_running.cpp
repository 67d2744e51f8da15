// The running world: a fixed-step logic loop that spends the step count the step timer gave at
// the end of the previous frame, with lost-controller and system-interface checks between steps.
#include "game/core/main_game_object.h"
#include "game/core/main_loop/frame_body.h"
#include "game/core/sign_in_watcher.h"
#include "game/core/state_image_control_fields.h"
#include "game/online/net_session_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;
using namespace net_session;

namespace {
using GameRef = GuestRef<MainGameObject>;

// `RaceWorld` fields.
constexpr uint32_t kStateImageStore = 0x474C0;
constexpr Field<RaceWorld, uint8_t> kStateImagePending{0x476F0};
constexpr Field<RaceWorld, uint32_t> kStateImageRequest{0x476F4};
constexpr Field<RaceWorld, uint8_t> kGlobalPauseA{0x476E4};
constexpr Field<RaceWorld, uint8_t> kGlobalPauseB{0x476E5};
constexpr Field<RaceWorld, uint32_t> kFreezeWord{0x47528};
constexpr Field<RaceWorld, uint8_t> kWorldSoundOn{0x22CD29};
// The race clock's timing fields that the step snapshot copies and a frozen step writes back.
constexpr Field<RaceWorld, uint32_t> kClockWord04{0x04};
constexpr Field<RaceWorld, uint32_t> kClockWord08{0x08};
constexpr Field<RaceWorld, uint32_t> kClockWord0C{0x0C};
constexpr Field<RaceWorld, uint32_t> kClockWord10{0x10};
constexpr Field<RaceWorld, uint32_t> kClockWord14{0x14};
constexpr Field<RaceWorld, uint32_t> kClockWord18{0x18};
constexpr Field<RaceWorld, uint32_t> kClockWord1C{0x1C};
constexpr Field<RaceWorld, uint32_t> kClockStep{0x20};  // float bits
constexpr Field<RaceWorld, uint32_t> kClockWord24{0x24};
constexpr Field<RaceWorld, uint32_t> kClockWord28{0x28};
constexpr Field<RaceWorld, uint8_t> kClockRunning{0x2C};

// `OnlineFlowObject`: its current component (whose 64-bit key is at +8) and a state word.
struct FlowComponent;
constexpr Field<OnlineFlowObject, GuestRef<FlowComponent>> kFlowCurrent{0x04};
constexpr Field<FlowComponent, uint64_t> kComponentKey{0x08};
constexpr Field<OnlineFlowObject, uint32_t> kFlowWordAFC{0xAFC};
// The component of the online flow during which the system interface may pause the game.
constexpr uint64_t kInGameComponentKey = 0x94483A2578410651ull;

constexpr uint32_t kSoundObject = 0x82687808;

// The online flow is in its in-game component.
bool FlowInGame(const uint8_t* base) {
  const GuestRef<FlowComponent> component = kFlowCurrent.Load(base, kOnlineFlow);
  return component && kComponentKey.Load(base, component) == kInGameComponentKey;
}

// The current game-mode object's sub-object, none when there is none.
GuestRef<GameModeSubObject> GameModeSub(const uint8_t* base, GameRef g) {
  const GuestRef<GameMode> mode = kCurrentGameMode.Load(base, g);
  return mode ? GuestRef<GameModeSubObject>(kGameModeSubObject.Load(base, mode))
              : GuestRef<GameModeSubObject>();
}

bool WorldAllowsPause(const uint8_t* base) {
  return kWorldByte25BFF9.Load(base, kRaceWorld) == 0 &&
         kWorldByte25BFF8.Load(base, kRaceWorld) == 0;
}

void Resume(PPCContext& ctx, uint8_t* base, GameRef g) {
  if (kSoundSuspended.Load(base, g) == 0) return;
  const uint32_t flow_state = kFlowWordAFC.Load(base, kOnlineFlow);
  if (flow_state != 2 && flow_state != 3) {
    ppc::Call(ctx, base, sub_822ACA98, kSoundObject);
    kWorldSoundOn.Store(base, kRaceWorld, 1);
  }
  ppc::Call(ctx, base, sub_82114700, kControllers.In(g), 0u);
  kSoundSuspended.Store(base, g, 0);
}

// Lost-controller and system-interface checks of one step. lost_byte = guest address of the
// presence check's result byte.
void ControllerWork(PPCContext& ctx, uint8_t* base, GameRef g, uint32_t lost_byte) {
  const GuestRef<ControllerManager> controllers = kControllers.In(g);
  ppc::Call(ctx, base, sub_8211A280, controllers);
  const bool all_present = ppc::Call(ctx, base, sub_8210EFE8, controllers, lost_byte).boolean();
  const bool suspend_on_loss = kSessionSuspendOnLoss.Load(base, kNetSession) != 0;
  const GuestRef<GameModeSubObject> sub = GameModeSub(base, g);
  const uint8_t ui_shown = sign_in::kSystemUiShown.Load(base, kSignInWatcherRecord.In(g));

  if (all_present) {
    if (ui_shown == 1 && kSystemUiMark.Load(base, g) == 0 && kPausedPlayer.Load(base, g) == -1 &&
        kPauseRequest.Load(base, g) == -1 && FlowInGame(base) && WorldAllowsPause(base) && sub &&
        kSubObjectByteC8.Load(base, sub) == 0 && kSubObjectByte13C.Load(base, sub) != 0) {
      if (!suspend_on_loss) kPauseRequest.Store(base, g, 0);
      kSystemUiMark2.Store(base, g, 1);
      kSystemUiMark.Store(base, g, 1);
    } else if (ui_shown == 0 && kSystemUiMark.Load(base, g) != 0) {
      kSystemUiMark.Store(base, g, 0);
    } else {
      Resume(ctx, base, g);
    }
  } else if (suspend_on_loss) {
    if (kSoundSuspended.Load(base, g) == 0) {
      ppc::Call(ctx, base, sub_822ACA88, kSoundObject);
      kWorldSoundOn.Store(base, kRaceWorld, 0);
      ppc::Call(ctx, base, sub_82114700, controllers, 1u);
      kSoundSuspended.Store(base, g, 1);
    }
  } else if (kPausedPlayer.Load(base, g) == -1 && FlowInGame(base) && WorldAllowsPause(base) &&
             sub && kSubObjectByte13C.Load(base, sub) != 0) {
    kPauseRequest.Store(base, g, static_cast<int8_t>(LoadU8(base, lost_byte)));
    kSystemUiMark2.Store(base, g, 0);
  }

  if (LoadU8(base, kFrontEndBusyByte) == 0) ppc::Call(ctx, base, sub_821155F8, controllers);
}

// The step snapshot's results as the clock read-out stores them: results 1 to 11 are words
// (8 and 9 hold float bits), result 12 is the clock's running byte, one byte at its slot.
struct Snapshot {
  uint32_t word[12];  // results 1 to 11 at [1]..[11]
  uint8_t running;
};

Snapshot ReadSnapshot(const uint8_t* base, uint32_t results) {
  Snapshot s{};
  for (uint32_t k = 1; k <= 11; ++k) s.word[k] = LoadU32(base, results + 4 * (k - 1));
  s.running = LoadU8(base, results + 44);
  return s;
}

// Writes the step snapshot back into the race clock's timing fields (a frozen step), the
// stamps re-based on the counter's current value.
void RestoreSnapshot(PPCContext& ctx, uint8_t* base, const Snapshot& s) {
  const GuestRef<RaceWorld> w = kRaceWorld;
  const uint32_t counter = LoadU32(base, kFrameCounter);
  kClockStep.Store(base, w, s.word[8]);
  kClockWord04.Store(base, w, counter - s.word[1]);
  kClockWord24.Store(base, w, s.word[9]);
  kClockWord08.Store(base, w, s.word[2]);
  kClockWord0C.Store(base, w, s.word[3]);
  kClockWord10.Store(base, w, s.word[4]);
  kClockWord14.Store(base, w, s.word[5]);
  kClockWord18.Store(base, w, counter - s.word[6]);
  kClockWord1C.Store(base, w, s.word[7]);
  kClockWord28.Store(base, w, s.word[10]);
  kClockRunning.Store(base, w, s.running);
  ppc::Call(ctx, base, sub_82363B90, w, s.word[11]);
}

bool FrozenStep(const uint8_t* base) {
  const GuestRef<RaceWorld> w = kRaceWorld;
  return kGlobalPauseA.Load(base, w) != 0 && kGlobalPauseB.Load(base, w) != 0 &&
         LoadU8(base, kFiftyHertz) == 0 && kFreezeWord.Load(base, w) != 0 &&
         LoadU32(base, kFrameCounter) % 6 == 0;
}

// One logic step. Returns false for a frozen step, which skips the rest of the iteration.
bool LogicStep(PPCContext& ctx, uint8_t* base, GameRef g, const ppc::GuestStackFrame& frame) {
  // The snapshot's twelve result slots at locals +0..+44, the lost-player byte at +48.
  const uint32_t r = frame.local(0);
  const uint32_t lost_byte = frame.local(48);
  ppc::Call(ctx, base, sub_8210DC70, kRaceWorld, r, r + 4, r + 8, r + 12, r + 16, r + 20, r + 24,
            r + 28, r + 32, r + 36, r + 40, r + 44);

  ppc::Call(ctx, base, sub_82104260, g);

  if (FrozenStep(base)) {
    RestoreSnapshot(ctx, base, ReadSnapshot(base, r));
    return false;
  }

  if (kSessionNoControllers.Load(base, kNetSession) == 0) ControllerWork(ctx, base, g, lost_byte);

  ppc::Call(ctx, base, sub_821124D0, kPlayerInputRecord0.In(g));
  ppc::Call(ctx, base, sub_821124D0, kPlayerInputRecord1.In(g));
  ppc::Call(ctx, base, sub_82101E18, kModeFlags);

  if (kPausedPlayer.Load(base, g) == -1) {
    ppc::Call(ctx, base, sub_8210ECF0, g);
  } else if (FirstModeFlag(base)) {
    ppc::Call(ctx, base, sub_82231138, kNetSession);
    ppc::Call(ctx, base, sub_8222FD48, kNetSession);
  }

  if (FirstModeFlag(base)) ppc::Call(ctx, base, sub_82362AA0, kOnlineFlow);
  ppc::Call(ctx, base, sub_821F92A0, kFrontEndRecord);
  return true;
}
}  // namespace

namespace main_game {

void RunWorldState(PPCContext& ctx, uint8_t* base, GameRef g) {
  const GuestRef<RaceWorld> w = kRaceWorld;
  if (kStateImagePending.Load(base, w) != 0 || kStateImageRequest.Load(base, w) != 0) {
    ppc::Call(ctx, base, sub_82346C68, w + kStateImageStore);
    return;
  }

  ppc::Call(ctx, base, sub_821152D0, g);

  const int32_t mode =
      kTimerMode.Load(base, g) == 3 ? kTimerModeAlt.Load(base, g) : kTimerMode.Load(base, g);
  const bool pause =
      kPausedPlayer.Load(base, g) != -1 || kStateEnable.Load(base, g) == 0 || !FirstModeFlag(base);
  ppc::Call(ctx, base, sub_82363E58, kStepTimerRecord.In(g), mode, pause ? 1u : 0u);

  const bool bonus = ppc::Call(ctx, base, sub_820F9CB0, state_image::kStateImageControl).boolean();
  if (bonus && kWorldByte25BFFB.Load(base, w) != 0)
    kStepCount.Store(base, g, kStepCount.Load(base, g) + 2);

  {
    ppc::GuestStackFrame frame(ctx, base, 64);
    for (int32_t i = 0; i < kStepCount.Load(base, g); ++i) {
      if (kPauseRequest.Load(base, g) != -1) {
        kStepsBeforeStop.Store(base, g, i);
        break;
      }
      if (!LogicStep(ctx, base, g, frame)) continue;
      // A request that only repeats the enable byte's value is dropped; any other ends the loop.
      if (kStateEnable.Load(base, g) != 0) {
        kStateEnableSet.Store(base, g, 0);
      } else {
        kStateEnableClear.Store(base, g, 0);
      }
      if (kPendingState.Load(base, g) != kStateWorldRunning ||
          kStateEnableClear.Load(base, g) != 0 || kStateEnableSet.Load(base, g) != 0) {
        break;
      }
    }
  }

  ppc::Call(ctx, base, sub_82104038, g);
  const uint8_t overlay = kOverlayReported.Load(base, g);
  const int32_t next_steps = ppc::Call(ctx, base, sub_82363E68, kStepTimerRecord.In(g),
                                       overlay ? 2u : 1u, overlay ? 8u : 4u, overlay)
                                 .s32();
  kStepCount.Store(base, g, next_steps);
  ppc::Call(ctx, base, sub_82142A90, kFrameRenderer);
  ppc::CallVirtualOffset(ctx, base, kCurrentGameMode.Load(base, g).address(),
                         kGameModeAfterStepsOffset);
}

}  // namespace main_game
