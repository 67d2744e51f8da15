// Activation of the look-at camera mode: behaviour 19 is aimed from the tracked car towards the
// best-weighted point of the viewport's target record and brought in at once or through the
// blend, with a blend time that depends on whether the car can see the camera.
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kBlockedBlend = 0x8200ED80;
constexpr uint32_t kClearBlend = 0x82000B34;
constexpr uint32_t kWindowLow = 0x8200ED28;
constexpr uint32_t kWindowHigh = 0x820443B8;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kBehaviour19 = 6944;
constexpr uint32_t kLookState = 19;
constexpr uint32_t kFirstKeyPointState = 25;
constexpr uint32_t kLastKeyPointState = 29;
}  // namespace

// Activation. r3 = the mode; returns 1.
PPC_FUNC_IMPL(__imp__sub_823151B8) {
  const GuestRef<CameraMode> mode(ctx.r3.u32);
  const GuestRef<CameraModeController> controller = kModeOwner.Load(base, mode);
  const uint32_t view_index = kModeControllerViewIndex.Load(base, controller);
  const MachineRef record = ViewStateMachineOf(view_index);
  kActivationTime.Store(base, mode, LoadF32(base, kRaceClock));

  // Without a car for the viewport there is nothing to aim from: only the mode restarts.
  if (static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))) {
    const TargetRef car(kLocalPlayerRecords + kLocalPlayerRecordSize * view_index);
    const uint32_t car_position = kTargetBody.Load(base, car) + kFramePosition;
    ppc::GuestStackFrame frame(ctx, base, 48);
    const uint32_t p = frame.local(0), c = frame.local(16), d = frame.local(32);
    for (uint32_t i = 0; i < 16; i += 4) {
      StoreU32(base, p + i, LoadU32(base, car_position + i));
      StoreU32(base, c + i, LoadU32(base, record + kView + kViewPosition + i));
    }
    const bool blocked = ppc::Call(ctx, base, sub_82303500, p, c, view_index).u8() != 0;
    const float duration = LoadF32(base, blocked ? kBlockedBlend : kClearBlend);

    const uint32_t entry =
        ppc::Call(ctx, base, sub_822EB738,
                  kModulePerViewRecord.Load(base, GuestRef<ViewModule>(controller.address())))
            .u32();
    const uint32_t look = record + kBehaviour19;
    StoreU8(base, look + 144, 1);
    StoreU8(base, look + 145, 1);
    StoreF32(base, look + 80, LoadF32(base, kZero));
    StoreF32(base, look + 84, LoadF32(base, kZero));
    // No weighted point: behaviour 19 keeps its direction.
    if (entry != 0) {
      StoreVec3(base, d, Sub(LoadVec3(base, entry), LoadVec3(base, p)));
      ppc::Call(ctx, base, sub_822F4C58, look, d);
    }

    const GuestRef<BlendBehaviour> blend(record + kBlendBehaviour);
    const MachineRef machine(LoadU32(base, blend + 4));
    const uint32_t k = kCurrentState.Load(base, machine);
    const bool key_point = k >= kFirstKeyPointState && k <= kLastKeyPointState;
    const bool active = k < 64 && ((kActiveMask.Load(base, machine) >> k) & 1);
    if (!key_point && !active) {
      ppc::Call(ctx, base, sub_822EFBC0, machine, kLookState);
    } else if (LoadF32(base, kWindowLow) <= duration && duration <= LoadF32(base, kWindowHigh)) {
      ppc::Call(ctx, base, sub_822EF9D0, machine, kLookState);
    } else if (k != kLookState) {
      kBlendFromState.Store(base, blend, k);
      kTransitionKind.Store(base, blend, 1);
      kBlendClockMode.Store(base, blend, kBlendOnGameClock);
      kBlendToState.Store(base, blend, kLookState);
      kBlendDuration.Store(base, blend, duration);
      kBlendByte468.Store(base, blend, 0);
      const float start = kGameClock.Load(base, machine);
      kBlendStartClock.Store(base, blend, start);
      kBlendClock.Store(base, blend, start);
      if (k < 64) {
        kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) & ~(uint64_t{1} << k));
      }
      ppc::Call(ctx, base, sub_822EF9D0, machine, kTransitionState.Load(base, blend));
    }
    StoreU32(base, kLookAtByView + 4 * view_index, car_position);
  }
  kModeState.Store(base, mode, 0);
  kModeStateArg.Store(base, mode, 0);
  kModeStateEntered.Store(base, mode, 1);
  ctx.r3.u64 = 1;
}
