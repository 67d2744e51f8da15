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
// `RaceWorldBlock` fields.
constexpr uint32_t kStateImageStore = 0x474C0;
constexpr rex::UntypedField<uint8_t> kStateImagePending{0x476F0};
constexpr rex::UntypedField<uint32_t> kStateImageRequest{0x476F4};
constexpr rex::UntypedField<uint8_t> kGlobalPauseA{0x476E4};
constexpr rex::UntypedField<uint8_t> kGlobalPauseB{0x476E5};
constexpr rex::UntypedField<uint32_t> kFreezeWord{0x47528};
constexpr rex::UntypedField<uint8_t> kWorldByte25BFF8{0x25BFF8};
constexpr rex::UntypedField<uint8_t> kWorldByte25BFF9{0x25BFF9};
constexpr rex::UntypedField<uint8_t> kWorldByte25BFFB{0x25BFFB};
constexpr rex::UntypedField<uint8_t> kWorldSoundOn{0x22CD29};
// `OnlineFlowObject`: its current component (whose 64-bit key is at +8) and a state word.
constexpr rex::UntypedField<uint32_t> kFlowCurrent{0x04};
constexpr rex::UntypedField<uint64_t> kComponentKey{0x08};
constexpr rex::UntypedField<uint32_t> kFlowWordAFC{0xAFC};
// The component of the online flow during which the system interface may pause the game.
constexpr uint64_t kInGameComponentKey = 0x94483A2578410651ull;

constexpr uint32_t kSoundObject = 0x82687808;

void Call(PPCContext& ctx, uint8_t* base, PPCFunc* f, uint32_t r3) {
  ctx.r3.u64 = r3;
  f(ctx, base);
}

bool FirstModeFlag(const uint8_t* base) { return LoadU8(base, kModeFlagRecord) != 0; }

// The online flow is in its in-game component.
bool FlowInGame(const uint8_t* base) {
  const uint32_t component = kFlowCurrent.Load(base, kOnlineFlowObject);
  return component != 0 && kComponentKey.Load(base, component) == kInGameComponentKey;
}

// The current game-mode object's sub-object, 0 when there is none.
uint32_t GameModeSubObject(const uint8_t* base, uint32_t g) {
  const uint32_t mode = kCurrentGameMode.Load(base, g);
  return mode != 0 ? kGameModeSubObject.Load(base, mode) : 0;
}

bool WorldAllowsPause(const uint8_t* base) {
  return kWorldByte25BFF9.Load(base, kRaceWorldBlock) == 0 &&
         kWorldByte25BFF8.Load(base, kRaceWorldBlock) == 0;
}

void Resume(PPCContext& ctx, uint8_t* base, uint32_t g) {
  if (kSoundSuspended.Load(base, g) == 0) return;
  const uint32_t flow_state = kFlowWordAFC.Load(base, kOnlineFlowObject);
  if (flow_state != 2 && flow_state != 3) {
    Call(ctx, base, sub_822ACA98, kSoundObject);
    kWorldSoundOn.Store(base, kRaceWorldBlock, 1);
  }
  ctx.r3.u64 = g + kControllerManager;
  ctx.r4.u64 = 0;
  sub_82114700(ctx, base);
  kSoundSuspended.Store(base, g, 0);
}

// Lost-controller and system-interface checks of one step. lost_byte = guest address of the
// presence check's result byte.
void ControllerWork(PPCContext& ctx, uint8_t* base, uint32_t g, uint32_t lost_byte) {
  Call(ctx, base, sub_8211A280, g + kControllerManager);
  ctx.r3.u64 = g + kControllerManager;
  ctx.r4.u64 = lost_byte;
  sub_8210EFE8(ctx, base);
  const bool all_present = ctx.r3.u8 != 0;
  const bool suspend_on_loss = kSessionSuspendOnLoss.Load(base, kNetSession) != 0;
  const uint32_t sub = GameModeSubObject(base, g);

  if (all_present) {
    if (sign_in::kSystemUiShown.Load(base, g + kSignInWatcher) == 1 &&
        kSystemUiMark.Load(base, g) == 0 && kPausedPlayer.Load(base, g) == -1 &&
        kPauseRequest.Load(base, g) == -1 && FlowInGame(base) && WorldAllowsPause(base) &&
        sub != 0 && kSubObjectByteC8.Load(base, sub) == 0 &&
        kSubObjectByte13C.Load(base, sub) != 0) {
      if (!suspend_on_loss) kPauseRequest.Store(base, g, 0);
      kSystemUiMark2.Store(base, g, 1);
      kSystemUiMark.Store(base, g, 1);
    } else if (sign_in::kSystemUiShown.Load(base, g + kSignInWatcher) == 0 &&
               kSystemUiMark.Load(base, g) != 0) {
      kSystemUiMark.Store(base, g, 0);
    } else {
      Resume(ctx, base, g);
    }
  } else if (suspend_on_loss) {
    if (kSoundSuspended.Load(base, g) == 0) {
      Call(ctx, base, sub_822ACA88, kSoundObject);
      kWorldSoundOn.Store(base, kRaceWorldBlock, 0);
      ctx.r3.u64 = g + kControllerManager;
      ctx.r4.u64 = 1;
      sub_82114700(ctx, base);
      kSoundSuspended.Store(base, g, 1);
    }
  } else if (kPausedPlayer.Load(base, g) == -1 && FlowInGame(base) && WorldAllowsPause(base) &&
             sub != 0 && kSubObjectByte13C.Load(base, sub) != 0) {
    kPauseRequest.Store(base, g, static_cast<int8_t>(LoadU8(base, lost_byte)));
    kSystemUiMark2.Store(base, g, 0);
  }

  if (LoadU8(base, kFrontEndBusyByte) == 0) Call(ctx, base, sub_821155F8, g + kControllerManager);
}

// Writes the step snapshot back into the race world's timing fields (a frozen step).
void RestoreSnapshot(PPCContext& ctx, uint8_t* base, const uint32_t* r) {
  const uint32_t w = kRaceWorldBlock;
  const uint32_t counter = LoadU32(base, kFrameCounter);
  StoreU32(base, w + 0x20, r[8]);
  StoreU32(base, w + 0x04, counter - r[1]);
  StoreU32(base, w + 0x24, r[9]);
  StoreU32(base, w + 0x08, r[2]);
  StoreU32(base, w + 0x0C, r[3]);
  StoreU32(base, w + 0x10, r[4]);
  StoreU32(base, w + 0x14, r[5]);
  StoreU32(base, w + 0x18, counter - r[6]);
  StoreU32(base, w + 0x1C, r[7]);
  StoreU32(base, w + 0x28, r[10]);
  StoreU8(base, w + 0x2C, static_cast<uint8_t>(r[12]));
  ctx.r3.u64 = w;
  ctx.r4.u64 = r[11];
  sub_82363B90(ctx, base);
}

bool FrozenStep(const uint8_t* base) {
  const uint32_t w = kRaceWorldBlock;
  return kGlobalPauseA.Load(base, w) != 0 && kGlobalPauseB.Load(base, w) != 0 &&
         LoadU8(base, kFiftyHertz) == 0 && kFreezeWord.Load(base, w) != 0 &&
         LoadU32(base, kFrameCounter) % 6 == 0;
}

// One logic step. Returns false for a frozen step, which skips the rest of the iteration.
bool LogicStep(PPCContext& ctx, uint8_t* base, uint32_t g, const ppc::GuestStackFrame& frame) {
  // The snapshot's twelve result slots at locals +0..+44, the lost-player byte at +48.
  const uint32_t results = frame.local(0);
  const uint32_t lost_byte = frame.local(48);
  ctx.r3.u64 = kRaceWorldBlock;
  ctx.r4.u64 = results + 0;
  ctx.r5.u64 = results + 4;
  ctx.r6.u64 = results + 8;
  ctx.r7.u64 = results + 12;
  ctx.r8.u64 = results + 16;
  ctx.r9.u64 = results + 20;
  ctx.r10.u64 = results + 24;
  for (uint32_t n = 9; n <= 13; ++n)
    StoreU32(base, frame.outgoing_arg(n) + 4, results + 4 * (n - 2));
  sub_8210DC70(ctx, base);

  Call(ctx, base, sub_82104260, g);

  if (FrozenStep(base)) {
    // Results 1 to 11 are words; result 12 (the clock's running byte) is one byte at its slot.
    uint32_t r[13] = {};
    for (uint32_t k = 1; k <= 11; ++k) r[k] = LoadU32(base, results + 4 * (k - 1));
    r[12] = LoadU8(base, results + 44);
    RestoreSnapshot(ctx, base, r);
    return false;
  }

  if (kSessionNoControllers.Load(base, kNetSession) == 0) ControllerWork(ctx, base, g, lost_byte);

  Call(ctx, base, sub_821124D0, g + kPlayerInput0);
  Call(ctx, base, sub_821124D0, g + kPlayerInput1);
  Call(ctx, base, sub_82101E18, kModeFlagRecord);

  if (kPausedPlayer.Load(base, g) == -1) {
    Call(ctx, base, sub_8210ECF0, g);
  } else if (FirstModeFlag(base)) {
    Call(ctx, base, sub_82231138, kNetSession);
    Call(ctx, base, sub_8222FD48, kNetSession);
  }

  if (FirstModeFlag(base)) Call(ctx, base, sub_82362AA0, kOnlineFlowObject);
  Call(ctx, base, sub_821F92A0, kFrontEndRecord);
  return true;
}
}  // namespace

namespace main_game {

void RunWorldState(PPCContext& ctx, uint8_t* base, uint32_t g) {
  const uint32_t w = kRaceWorldBlock;
  if (kStateImagePending.Load(base, w) != 0 || kStateImageRequest.Load(base, w) != 0) {
    Call(ctx, base, sub_82346C68, w + kStateImageStore);
    return;
  }

  Call(ctx, base, sub_821152D0, g);

  const int32_t mode =
      kTimerMode.Load(base, g) == 3 ? kTimerModeAlt.Load(base, g) : kTimerMode.Load(base, g);
  const bool pause =
      kPausedPlayer.Load(base, g) != -1 || kStateEnable.Load(base, g) == 0 || !FirstModeFlag(base);
  ctx.r3.u64 = g + kStepTimer;
  ctx.r4.s64 = mode;
  ctx.r5.u64 = pause ? 1 : 0;
  sub_82363E58(ctx, base);

  Call(ctx, base, sub_820F9CB0, state_image::kStateImageControl);
  if (ctx.r3.u8 != 0 && kWorldByte25BFFB.Load(base, w) != 0)
    kStepCount.Store(base, g, kStepCount.Load(base, g) + 2);

  {
    ppc::GuestStackFrame frame(ctx, base, 64, 5);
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

  Call(ctx, base, sub_82104038, g);
  const uint8_t overlay = kOverlayReported.Load(base, g);
  ctx.r3.u64 = g + kStepTimer;
  ctx.r4.u64 = overlay ? 2 : 1;
  ctx.r5.u64 = overlay ? 8 : 4;
  ctx.r6.u64 = overlay;
  sub_82363E68(ctx, base);
  kStepCount.Store(base, g, ctx.r3.s32);
  Call(ctx, base, sub_82142A90, kFrameRenderer);
  ppc::CallVirtualOffset(ctx, base, kCurrentGameMode.Load(base, g), kGameModeAfterStepsOffset);
}

}  // namespace main_game
