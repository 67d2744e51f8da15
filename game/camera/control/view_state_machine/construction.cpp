// Initialisation of a viewport's camera record: the keyed controller machine, both view
// modules, the camera-mode controller with its four modes, the script player and the state
// fields; it ends standing on the race-event controller.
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
constexpr uint32_t kComponentTableAddress = 0x820444E0;
constexpr uint32_t kRaceWorldClock = 0x82AB6F80;
constexpr uint32_t kMinusOne = 0x8200D098;  // the image's "unset" time

using ModeControllerRef = GuestRef<CameraModeController>;
}  // namespace

// Initialisation of the camera-mode controller. r3 = controller (record + 304), r4 = record.
PPC_FUNC_IMPL(__imp__sub_82314B10) {
  const ModeControllerRef controller(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  const GuestRef<ViewModule> module(controller.address());
  ppc::Call(ctx, base, sub_822EBC28, module, record);

  const uint32_t view_index = kViewIndex.Load(base, record);
  kModuleOwner.Store(base, module, record);
  kModuleView.Store(base, module, record + kView);
  kModulePerViewRecord.Store(base, module, PerViewRecordOf(view_index).address());
  kModeControllerViewIndex.Store(base, controller, view_index);
  StoreU32(base, kVantageList, 0);
  kPerViewRecordCopy.Store(base, controller, 0);
  kResetFlagB.Store(base, controller, 0);
  kCurrentMode.Store(base, controller, GuestRef<CameraMode>());

  InitialiseModes(base, controller, view_index);
}

// Initialisation of a viewport's camera record. r3 = record, r4 = viewport index (0 or 1).
PPC_FUNC_IMPL(__imp__sub_82317748) {
  const MachineRef record(ctx.r3.u32);
  const uint32_t view_index = ctx.r4.u32;
  for (uint32_t k = 0; k < kBehaviourCount; ++k)
    StoreU32(base, record + kBehaviourTable + 4 * k, 0);

  kUpdateSuspended.Store(base, record, 0);
  kWord11864.Store(base, record, 0);
  kViewIndex.Store(base, record, view_index);
  StoreU32(base, kUpdateClock.at(record), LoadU32(base, image::kZeroFloat));
  kPlayerSlot.Store(base, record, -1);
  const float zero = LoadF32(base, image::kZeroFloat);
  kGameClock.Store(base, record, zero);
  kClock11884.Store(base, record, zero);
  kClock11880.Store(base, record, zero);

  ppc::Call(ctx, base, sub_82362980, record, record, kComponentTableAddress, kRaceWorldClock);
  ppc::CallVirtualSlot(ctx, base, record + kView, kViewInitialiseSlot);
  ppc::CallVirtualSlot(ctx, base, record + kPreviousView, kViewInitialiseSlot);

  // moduleA's header, then its own view.
  const GuestRef<ViewModule> module_a(record + kModuleA);
  kModuleOwner.Store(base, module_a, record);
  kModuleView.Store(base, module_a, record + kView);
  kModuleAuxBehaviour.Store(base, module_a, record + kAuxBehaviourOffset);
  kModulePerViewRecord.Store(base, module_a, PerViewRecordOf(view_index).address());
  ppc::CallVirtualSlot(ctx, base, record + kModuleAView, kViewInitialiseSlot);

  kSearchMode.Store(base, record, 0);
  kModuleARunning.Store(base, record, 0);
  kModuleAWord272.Store(base, record, 0);
  kModuleAByte290.Store(base, record, 0);
  kModuleAByte291.Store(base, record, 0);
  kModuleAWord280.Store(base, record, 0);
  kModuleAByte293.Store(base, record, 0);
  kModuleAViewIndex.Store(base, record, kViewIndex.Load(base, kModuleOwner.Load(base, module_a)));
  kModuleAByte295.Store(base, record, 0);
  kModuleAWord260.Store(base, record, 0);
  kModuleAWord276.Store(base, record, 0);
  kModuleAByte292.Store(base, record, 0);
  StoreU32(base, kVantageList, 0);
  kSequenceState.Store(base, record, 0);
  kSequenceStateEntered.Store(base, record, 1);
  kSequenceStateArg.Store(base, record, 0);

  ppc::Call(ctx, base, sub_82314B10, record + kModeController, record, view_index);

  kUpdateEnabled.Store(base, record, 0);
  kByte11912.Store(base, record, 0);
  kStateSwitched.Store(base, record, 0);
  kByte11914.Store(base, record, 0);
  kByte11916.Store(base, record, 1);
  kValue11888.Store(base, record, LoadF32(base, kMinusOne));
  kByte11917.Store(base, record, 0);
  kActiveMask.Store(base, record, 0);
  kFixedViewState.Store(base, record, kInitialState);
  kCurrentState.Store(base, record, kInitialState);
  if (view_index == 0) StoreU32(base, kBehaviourMachineWord, 0);

  const GuestRef<CameraScriptPlayer> player(record + kScriptPlayer);
  const GuestRef<CameraScriptState> state(record + kScriptState);
  kPlayerRateBlendDuration.Store(base, player, zero);
  kPlayerOwner.Store(base, player, record);
  kLoadedScript.Store(base, player, GuestRef<CameraScript>());
  kPlayerFinishCallback.Store(base, player, 0);
  kPlayerFinishContext.Store(base, player, 0);
  kPlayerResetDone.Store(base, player, 0);
  kSegmentParam.Store(base, state, zero);
  kScriptOwner.Store(base, state, record);

  ppc::Call(ctx, base, sub_820A38E8, record, kRaceEventControllerKey, 0u, 0u);
}
