// Controllers around the frame loop: pad polling against the console's ports, the per-frame
// input step, the vibration reset, pause handling and the system's relaunch request.
#include "game/core/main_game_object.h"
#include "game/core/presentation.h"
#include "game/core/sign_in_watcher.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace main_game;

namespace {
using ppc::Call;
using ManagerRef = GuestRef<ControllerManager>;

// `ControllerManager` layout (offsets from the manager).
constexpr uint32_t kPadRecords = 120;
constexpr uint32_t kPadRecordSize = 220;
constexpr uint32_t kControllerRecords = 1000;
constexpr uint32_t kControllerRecordSize = 360;
constexpr uint32_t kControllerInputState = 12;
constexpr Field<ControllerRecord, float> kControllerLastInput{356};
constexpr Field<ControllerManager, uint8_t> kVibrationSuspended{2508};
constexpr Field<ControllerManager, uint8_t> kVibrationRearm0{2509};
constexpr Field<ControllerManager, uint8_t> kVibrationRearm1{2510};
constexpr int32_t kPortConnected = 2;

// The graphics device object (its address at this word) and its overlay-state routine.
constexpr uint32_t kOverlayRoutineOffset = 0x1DC;

// The manager's controller record i.
GuestRef<ControllerRecord> Controller(ManagerRef m, uint32_t i) {
  return GuestRef<ControllerRecord>(m + (kControllerRecords + kControllerRecordSize * i));
}

void SuspendVibration(PPCContext& ctx, uint8_t* base, ManagerRef m, uint32_t on) {
  Call(ctx, base, sub_82114700, m, on);
}
}  // namespace

// Pad polling: attaches pad records to connected ports and detaches them from ports that left.
// r3 = the controller manager.
PPC_FUNC_IMPL(__imp__sub_8211A280) {
  const ManagerRef m(ctx.r3.u32);
  sub_8236AAD8(ctx, base);  // r3 = the manager, as it came
  for (int32_t i = 0; i < 4; ++i) {
    const uint32_t pad = m + (kPadRecords + kPadRecordSize * static_cast<uint32_t>(i));
    const int32_t attached = Call(ctx, base, sub_823608F8, pad).s32();
    const int32_t port_state = Call(ctx, base, sub_82360BF8, m, i).s32();
    if (attached == -1 && port_state == kPortConnected) {
      Call(ctx, base, sub_82360C78, m, pad, i);
    } else if (attached != -1 && port_state != kPortConnected) {
      Call(ctx, base, sub_82360D08, m, pad, attached);
    }
  }
  Call(ctx, base, sub_82115588, m);
}

// Vibration update and activity times. r3 = the controller manager.
PPC_FUNC_IMPL(__imp__sub_82115588) {
  const ManagerRef m(ctx.r3.u32);
  Call(ctx, base, sub_821145B8, m);
  for (uint32_t i = 0; i < 4; ++i) {
    const GuestRef<ControllerRecord> c = Controller(m, i);
    if (Call(ctx, base, sub_8210B630, c).u32() != 0)
      kControllerLastInput.Store(base, c, kActivityTime.Load(base, kGame));
  }
}

// Controller input step: each controller advances by its own frame time step.
// r3 = the controller manager.
PPC_FUNC_IMPL(__imp__sub_821155F8) {
  const ManagerRef m(ctx.r3.u32);
  for (uint32_t i = 0; i < 4; ++i) {
    const GuestRef<ControllerRecord> c = Controller(m, i);
    const double step = Call(ctx, base, sub_8210B3C8, kGame + kFrameTimeRecord).f64();
    // r3, r5 and f1 only: r4 is no argument of the input step.
    ctx.r3.u64 = c + kControllerInputState;
    ctx.r5.u64 = c.address();
    ctx.f1.f64 = step;
    sub_821117C8(ctx, base);
  }
}

PPC_FUNC_IMPL(__imp__sub_8211A318) { sub_821155F8(ctx, base); }

// Controller reset step: ends a vibration suspension and re-arms both players' vibration.
// r3 = the controller manager.
PPC_FUNC_IMPL(__imp__sub_82115650) {
  const ManagerRef m(ctx.r3.u32);
  if (kVibrationSuspended.Load(base, m) != 0) SuspendVibration(ctx, base, m, 0);
  kVibrationRearm0.Store(base, m, 1);
  kVibrationRearm1.Store(base, m, 1);
  Call(ctx, base, sub_821145B8, m);
}

// Pause handling: pause and resume requests become the paused state. r3 = the main game object.
PPC_FUNC_IMPL(__imp__sub_821152D0) {
  const GuestRef<MainGameObject> g(ctx.r3.u32);
  if (!FirstModeFlag(base)) return;

  if (kCurrentGameMode.Load(base, g) == GuestRef<GameMode>(g + kFirstGameMode))
    kOverlayWanted.Store(base, g, 0);
  const uint8_t wanted = kOverlayWanted.Load(base, g);
  if (wanted != kOverlayReported.Load(base, g)) {
    kOverlayReported.Store(base, g, wanted);
    const uint32_t device = presentation::Device(base);
    ppc::CallAddress(ctx, base, LoadU32(base, device + kOverlayRoutineOffset), device,
                     wanted != 0 ? 2u : 1u);
  }

  const ManagerRef m = kControllers.In(g);
  if (kPauseRequest.Load(base, g) != -1) {
    kPausedPlayer.Store(base, g, kPauseRequest.Load(base, g));
    Call(ctx, base, sub_82370CC0, kRaceWorld);
    Call(ctx, base, sub_822AE9B8, kAudioManager, 0u);
    SuspendVibration(ctx, base, m, 1);
    kPauseRequest.Store(base, g, -1);
    kResumeRequest.Store(base, g, -1);
  }

  if (kPausedPlayer.Load(base, g) != -1 && kResumeRequest.Load(base, g) != -1) {
    if (kResumeRequest.Load(base, g) == kPausedPlayer.Load(base, g)) {
      kPausedPlayer.Store(base, g, -1);
      const uint32_t record = kMusicResumeRecord.Load(base, g);
      const uint32_t b = LoadU32(base, record + 8);
      if (b != 0 && LoadU8(base, b + 0xB4C0) == 0) Call(ctx, base, sub_822AE9F0, kAudioManager);
      SuspendVibration(ctx, base, m, 0);
      Call(ctx, base, sub_82370C88, kRaceWorld);
    }
    kPauseRequest.Store(base, g, -1);
    kResumeRequest.Store(base, g, -1);
  }
}

// Relaunch request: shows its popup once, then, once confirmed and with the system interface
// closed, writes the launch data and sets the quit byte. r3 = the system-notification object.
// Returns 1 when it has set the quit byte.
PPC_FUNC_IMPL(__imp__sub_8211A6B8) {
  const sign_in::WatcherRef n(ctx.r3.u32);
  if (sign_in::kPopupShown.Load(base, n) == 0) {
    Call(ctx, base, sub_821149C0, n);
    sign_in::kPopupShown.Store(base, n, 1);
  }
  if (sign_in::kSystemUiShown.Load(base, n) != 0 ||
      sign_in::kRelaunchConfirmed.Load(base, n) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  Call(ctx, base, sub_82114230, kGame);
  kQuitByte.Store(base, kGame, 1);
  ctx.r3.u64 = 1;
}
