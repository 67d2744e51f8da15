// The controller that runs the camera-mode controller: its enter message resets the viewport's
// target record and the mode controller, its frame message steps a loaded script and the
// current camera mode, its leave message hands everything back, and its events go to the modes
// or to other controllers.
#include "game/camera/camera_script.h"
#include "game/camera/control/view_state_machine/camera_modes.h"
#include "game/camera/per_view_record.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kFrameTimeStep = 0x828BA578;
constexpr uint32_t kCueTwoFlag = 0x828BA586;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kRaceCameraTableAddress = 0x82CC8E80;
constexpr uint32_t kIntroScriptKey = 4;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kFirstWorldQueryFlag = 0x82CDEFD0;  // word +688 of query record 0
constexpr uint32_t kWorldQueryRecordSize = 704;
constexpr uint64_t kResumeKey = 0xAC61A9EFC4C57F1E;
constexpr uint32_t kLinkBehaviour = 9020;  // behaviour 32

using ControllerRef = GuestRef<CameraModeController>;
using ModeRef = GuestRef<CameraMode>;

void SwitchController(PPCContext& ctx, uint8_t* base, MachineRef record, uint64_t key,
                      uint32_t arg) {
  ppc::Call(ctx, base, sub_820A38E8, record, key, arg, 0u);
}

// An event for the current mode; there is none before the first enter message.
void ModeEvent(PPCContext& ctx, uint8_t* base, ControllerRef controller, uint32_t code,
               uint32_t data) {
  const ModeRef mode = kCurrentMode.Load(base, controller);
  if (!mode) return;
  ppc::CallVirtualSlot(ctx, base, mode.address(), kModeEventSlot, code, data);
}

void Event(PPCContext& ctx, uint8_t* base, MachineRef record, uint32_t event, uint32_t data) {
  const ControllerRef controller(record + kModeController);
  switch (event) {
    case 6:
      ppc::Call(ctx, base, sub_822F50B0, record + kLinkBehaviour, 0u, 1u);
      return;
    case 16:
      SwitchController(ctx, base, record, kRaceEventControllerKey, 0);
      return;
    case 17:
      SwitchController(ctx, base, record, kResumeKey, 0);
      return;
    case 20:
      SwitchController(ctx, base, record, kScriptControllerKey, data);
      return;
    case 27:
      ModeEvent(ctx, base, controller, 12, 0);
      return;
    case 28:
      ModeEvent(ctx, base, controller, 1, data);
      return;
    case 29:
      ModeEvent(ctx, base, controller, 3, data);
      return;
    case 30:
      ModeEvent(ctx, base, controller, 4, data);
      return;
    case 33:
      ModeEvent(ctx, base, controller, 5, data);
      return;
    case 34: {
      const ModeRef mode3(controller + kModeOffsets[3]);
      kCurrentMode.Store(base, controller, mode3);
      ppc::CallVirtualSlot(ctx, base, mode3.address(), kModeActivateSlot, 0u);
      return;
    }
    case 35:
      ModeEvent(ctx, base, controller, 8, data);
      return;
    case 36:
      ModeEvent(ctx, base, controller, 11, data);
      return;
    case 38:
      ppc::CallVirtualSlot(ctx, base, controller + kModeOffsets[1], kModeEventSlot, 13u, data);
      return;
    case 44:
      SwitchController(ctx, base, record, kResumeKey, 0);
      ppc::CallVirtualSlot(ctx, base, record.address(), kMachineRequestSlot, 44u, data);
      return;
    default:
      return;
  }
}
}  // namespace

// Reset of a camera-mode controller. r3 = controller; returns 1.
PPC_FUNC_IMPL(__imp__sub_82314C50) {
  const ControllerRef controller(ctx.r3.u32);
  const GuestRef<ViewModule> module(controller.address());
  ppc::CallVirtualSlot(ctx, base, controller + kModeControllerOwnView, 2);
  kResetFlagA.Store(base, controller, 0);
  StoreU32(base, kModeClock.at(controller), LoadU32(base, image::kZeroFloat));
  kModeControllerRunning.Store(base, controller, 1);
  StoreU32(base, kVantageList,
           ppc::Call(ctx, base, sub_822EC040, kRaceCameraTableAddress, kIntroScriptKey).u32());
  kResetFlagB.Store(base, controller, 0);
  kPerViewRecordCopy.Store(base, controller, kModulePerViewRecord.Load(base, module));
  const uint32_t view_index = kModeControllerViewIndex.Load(base, controller);
  kModeControllerPlayerRecord.Store(
      base, controller,
      static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))
          ? kLocalPlayerRecords + kLocalPlayerRecordSize * view_index
          : 0);
  const ModeRef mode0(controller + kModeOffsets[0]);
  kCurrentMode.Store(base, controller, mode0);
  InitialiseModes(base, controller, view_index);
  ppc::CallVirtualSlot(ctx, base, mode0.address(), kModeActivateSlot, 0u);
  const uint32_t flag = kFirstWorldQueryFlag + kWorldQueryRecordSize * view_index;
  kSavedViewFlag.Store(base, controller, LoadU32(base, flag));
  StoreU32(base, flag, 1);
  ctx.r3.u64 = 1;
}

// Message handler. r3 = controller (not read), r4 = message code, r5 = view machine, r6 = event
// id, r7 = message data.
PPC_FUNC_IMPL(__imp__sub_82320D18) {
  const uint32_t code = ctx.r4.u32;
  const MachineRef record(ctx.r5.u32);
  const uint32_t event = ctx.r6.u32;
  const uint32_t data = ctx.r7.u32;
  const ControllerRef controller(record + kModeController);
  const PerViewRef per_view = PerViewRecordOf(kViewIndex.Load(base, record));
  switch (code) {
    case kMessageEnter:
      ppc::Call(ctx, base, sub_823144E0, per_view, data);
      ppc::Call(ctx, base, sub_82314C50, controller);
      break;
    case kMessageLeave:
      ppc::Call(ctx, base, sub_822EFB38, record);
      ppc::Call(ctx, base, sub_822EBD00, controller);
      ppc::Call(ctx, base, sub_82301E08, per_view);
      if (LoadU8(base, kStateImageLocked) == 0) {
        ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, 1u);
      }
      StoreU8(base, kCueTwoFlag, 1);
      break;
    case kMessageFrame:
      if (LoadU32(base, record + kScriptPlayer + kLoadedScript.offset) != 0) {
        ppc::Call(ctx, base, sub_82320C88, record + kScriptPlayer);
      }
      if (kModeControllerRunning.Load(base, controller) != 0) {
        ppc::Call(ctx, base, sub_822EBCA8, controller,
                  static_cast<double>(LoadF32(base, kFrameTimeStep)));
      }
      break;
    case kMessageEvent:
      Event(ctx, base, record, event, data);
      break;
    default:
      break;
  }
}
