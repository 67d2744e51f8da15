// The frame body: the fixed head, one game state's work and the fixed tail that ends in the
// present.
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "game/core/main_loop/frame_body.h"
#include "game/core/platform/containers.h"
#include "game/core/sign_in_watcher.h"
#include "game/online/net_session_fields.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;
using namespace net_session;

namespace {
using GameRef = GuestRef<MainGameObject>;
using ppc::Call;

// The voice layer and music player live in the audio manager record.
constexpr uint32_t kAudio = kAudioManager;

void SetState(uint8_t* base, GameRef g, int32_t state) {
  kPendingState.Store(base, g, state);
  kState.Store(base, g, state);
}

void ResetPlayerRequests(uint8_t* base, GameRef g) {
  kPausedPlayer.Store(base, g, -1);
  kPauseRequest.Store(base, g, -1);
  kResumeRequest.Store(base, g, -1);
}

void SessionUpdate(PPCContext& ctx, uint8_t* base) { Call(ctx, base, sub_82231138, kNetSession); }

void TakePendingGameMode(PPCContext& ctx, uint8_t* base, GameRef g) {
  kCurrentGameMode.Store(base, g, kPendingGameMode.Load(base, g));
  kPendingGameMode.Store(base, g, GuestRef<GameMode>());
  SessionUpdate(ctx, base);
  Call(ctx, base, sub_82362AA0, kOnlineFlow);
  Call(ctx, base, sub_8222FD48, kNetSession);
}

// States 7, 9 and 11: the transition wait; true when it reports completion.
bool TransitionComplete(PPCContext& ctx, uint8_t* base, GameRef g) {
  return Call(ctx, base, sub_8210EF60, g).boolean();
}

// Stops the world (states 8 and 10).
void StopWorld(PPCContext& ctx, uint8_t* base, GameRef g) {
  ResetPlayerRequests(base, g);
  Call(ctx, base, sub_82115650, kControllers.In(g));
  Call(ctx, base, sub_822A0118, kAudio);
  Call(ctx, base, sub_8233CB58, kRaceWorld);
  kWorldReady.Store(base, g, 0);
  kGameModeStopped.Store(base, kCurrentGameMode.Load(base, g), 1);
}

// World loading: the world update, and when it reports ready, the step timer reset and the
// running world in the same frame.
void LoadWorld(PPCContext& ctx, uint8_t* base, GameRef g) {
  const uint8_t ready =
      Call(ctx, base, sub_82344708, kRaceWorld, kWorldUpdateArg.Load(base, g)).u8();
  kWorldReady.Store(base, g, ready);
  if (ready == 0) {
    Call(ctx, base, sub_82104260, g);
    Call(ctx, base, sub_82362AA0, kOnlineFlow);
    if (kSessionNoControllers.Load(base, kNetSession) == 0) {
      Call(ctx, base, sub_82115650, kControllers.In(g));
      Call(ctx, base, sub_8211A280, kControllers.In(g));
    }
    Call(ctx, base, sub_822AE800, kAudio);
    SessionUpdate(ctx, base);
    Call(ctx, base, sub_8222FD48, kNetSession);
    return;
  }
  kWorldUpdateArg.Store(base, g, 0);
  kInterfaceFill.Store(base, g, 0);
  const GuestRef<GameMode> mode = kCurrentGameMode.Load(base, g);
  if (mode) {
    const uint32_t sub = kGameModeSubObject.Load(base, mode);
    if (sub != 0) ppc::CallVirtualOffset(ctx, base, sub, kSubObjectWorldReadyOffset);
  }
  Call(ctx, base, sub_82363E38, kStepTimerRecord.In(g));
  SetState(base, g, kStateWorldRunning);
  if (kWorldByte25BFFB.Load(base, kRaceWorld) == 0 &&
      kWorldByte25BFFA.Load(base, kRaceWorld) == 0) {
    Call(ctx, base, sub_82203880, kOnlineFlow);
  }
  RunWorldState(ctx, base, g);
}

void Head(PPCContext& ctx, uint8_t* base, GameRef g) {
  // One step of the frame mixing pair.
  containers::StepRandom(*rex::GuestRef<containers::RandomWordPair>(kMixWord0.at(g)).get(base));

  Call(ctx, base, sub_82101D08, kModeFlags);

  // A clear request wins over a set request of the same frame.
  if (kStateEnableClear.Load(base, g) != 0) {
    kStateEnable.Store(base, g, 0);
  } else if (kStateEnableSet.Load(base, g) != 0) {
    kStateEnable.Store(base, g, 1);
  }
  kStateEnableClear.Store(base, g, 0);
  kStateEnableSet.Store(base, g, 0);

  if (kStateEnable.Load(base, g) != 0 && FirstModeFlag(base)) {
    const int32_t pending = kPendingState.Load(base, g);
    if (kState.Load(base, g) != pending) kState.Store(base, g, pending);
  }

  Call(ctx, base, sub_8210DE48, g + kFileReader);
  Call(ctx, base, sub_8210CE60, kFrameworkServices);
  Call(ctx, base, sub_82361090, LoadU32(base, kDisplayValueWord));

  const double step = Call(ctx, base, sub_8210B3C8, g + kFrameTimeRecord).f64();
  StoreF32(base, kGameTime,
           static_cast<float>(static_cast<double>(LoadF32(base, kGameTime)) + step));

  if (kState.Load(base, g) != kStateWorldRunning) kStepCount.Store(base, g, 1);

  Call(ctx, base, sub_82361AB8, kSignInWatcherRecord.In(g));
  Call(ctx, base, sub_8210D660, kSignInWatcherRecord.In(g));
  if (sign_in::kProfileEvent.Load(base, kSignInWatcherRecord.In(g)) != 0)
    Call(ctx, base, sub_8211A6B8, kSignInWatcherRecord.In(g));

  Call(ctx, base, sub_8210D8F8, g + kKeyboardRequest);
  Call(ctx, base, sub_820FC018, g + kTailRecord);
  Call(ctx, base, sub_8211F620, g + kReplayManager);
  Call(ctx, base, sub_82222878, g + kNetSessionMember);

  const int32_t state = kState.Load(base, g);
  const bool world_shown =
      (kWorldReady.Load(base, g) != 0 && state != kStateWaitAfterEnter) || state == kStateFirst;
  if (!(world_shown && LoadU8(base, kFrontEndBusyByte) == 0))
    Call(ctx, base, sub_821508C0, kFrameRenderer);
}

void StateWork(PPCContext& ctx, uint8_t* base, GameRef g) {
  const int32_t state = kState.Load(base, g);
  switch (state) {
    case kStateFirst:
      Call(ctx, base, sub_82104260, g);
      TakePendingGameMode(ctx, base, g);
      kPendingState.Store(base, g, kStateWaitAfterEnter);
      break;
    case 2:
    case 3:
      break;
    case kStateWorldLoading:
      LoadWorld(ctx, base, g);
      break;
    case kStateWorldRunning:
      RunWorldState(ctx, base, g);
      break;
    case kStateLeaveWorld:
      Call(ctx, base, sub_82104260, g);
      ResetPlayerRequests(base, g);
      if (kSessionNoControllers.Load(base, kNetSession) == 0) {
        Call(ctx, base, sub_82115650, kControllers.In(g));
        Call(ctx, base, sub_8211A280, kControllers.In(g));
      }
      Call(ctx, base, sub_8233CB58, kRaceWorld);
      kWorldReady.Store(base, g, 0);
      ppc::CallVirtualOffset(ctx, base, kCurrentGameMode.Load(base, g).address(),
                             kGameModeLeaveOffset);
      kOverlayWanted.Store(base, g, 0);
      TakePendingGameMode(ctx, base, g);
      kPendingState.Store(base, g, kStateWaitAfterEnter);
      break;
    case kStateWaitAfterEnter:
    case kStateWaitAfterStop:
      if (TransitionComplete(ctx, base, g)) SetState(base, g, kStateWorldLoading);
      break;
    case kStateStopWorld:
      Call(ctx, base, sub_82104260, g);
      StopWorld(ctx, base, g);
      SessionUpdate(ctx, base);
      Call(ctx, base, sub_8222FD48, kNetSession);
      SetState(base, g, kStateWaitAfterStop);
      break;
    case kStateStopForRestart:
      StopWorld(ctx, base, g);
      SetState(base, g, kStateWaitForRestart);
      [[fallthrough]];
    case kStateWaitForRestart:
      if (TransitionComplete(ctx, base, g)) SetState(base, g, kStateRestart);
      break;
    case kStateRestart:
      ppc::CallVirtualOffset(ctx, base, kCurrentGameMode.Load(base, g).address(),
                             kGameModeRestartOffset);
      SetState(base, g, kStateWorldLoading);
      LoadWorld(ctx, base, g);
      break;
    default:  // 0, negative or above 12: head and tail only
      break;
  }
}

void Tail(PPCContext& ctx, uint8_t* base, GameRef g) {
  Call(ctx, base, sub_82150A38, kFrameRenderer);
  Call(ctx, base, sub_8217EA50, kFrameRenderer, 1u);

  if (kWorldReady.Load(base, g) == 0 && kInterfaceFill.Load(base, g) != 0) {
    Call(ctx, base, sub_82142CD8, kFrameRenderer, g + kInterfaceFillArg, 1u);
  } else {
    Call(ctx, base, sub_821F9320, kFrontEndRecord);
    Call(ctx, base, sub_8210B3C8, g + kFrameTimeRecord);  // result unused
    Call(ctx, base, sub_821FF308, kFrontEndData);
    Call(ctx, base, sub_8215C0E8, kHudPassRecord);
  }

  Call(ctx, base, sub_8210EFE8, kControllers.In(g), 0u);
  Call(ctx, base, sub_82150858, kFrameRenderer);
  Call(ctx, base, sub_82223A58, kFrameRenderer);
  Call(ctx, base, sub_821508A0, kFrameRenderer);

  camera::kStateSwitched.Store(base, camera::MachineRef(g + kViewStateMachine0), 0);
  camera::kStateSwitched.Store(base, camera::MachineRef(g + kViewStateMachine1), 0);
}
}  // namespace

// r3 = the main game object.
PPC_FUNC_IMPL(__imp__sub_8211FA28) {
  const GameRef g(ctx.r3.u32);
  Head(ctx, base, g);
  StateWork(ctx, base, g);
  Tail(ctx, base, g);
}
