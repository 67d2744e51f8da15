// The input-driven camera mode: the viewport player's input turns behaviour 20 and moves its
// steered value within its bounds; an idle input or the tracked car hands the viewport back to
// mode 1.
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
enum InputState : uint32_t { kInputIdle = 1, kInputTrigger = 2, kInputAxis = 3 };

constexpr uint32_t kInputRecords = 0x82846A58;
constexpr uint32_t kInputRecordSize = 360;
constexpr uint32_t kInputRecordOfViewport = 0x82846FF9;  // signed bytes
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kHandBackRequest = 604;  // byte of the tracked car
constexpr uint32_t kTurnRate = 0x82AB6F9C;
constexpr uint32_t kRaceWorldBlock = 0x82AB6F80;
constexpr uint32_t kStateImageWanted = 0x82AB6FB0;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kSteeringStopped = 0x82D12F7B;
constexpr uint32_t kIdleHandBack = 0x820063D4;  // also the rest value of the steered value
constexpr uint32_t kRelaxRate = 0x8204449C;
constexpr uint32_t kSteerDelay = 0x8200ED80;
constexpr uint32_t kTurnGain = 0x8200F984;
constexpr uint32_t kAboveBound = 0x8200ED18;  // doubles
constexpr uint32_t kBelowZero = 0x8200F9C0;
constexpr uint32_t kRestValue = 0x8200ED20;
constexpr uint32_t kBehaviour20 = 7104;
constexpr uint32_t kSteeredValue = 132;
constexpr uint32_t kModeLeaveSlot = 1;

void HandBack(PPCContext& ctx, uint8_t* base, GuestRef<CameraMode> mode,
              GuestRef<CameraModeController> controller) {
  ppc::CallVirtualSlot(ctx, base, mode.address(), kModeLeaveSlot);
  const GuestRef<CameraMode> mode1(controller + kModeOffsets[1]);
  kCurrentMode.Store(base, controller, mode1);
  ppc::CallVirtualSlot(ctx, base, mode1.address(), kModeActivateSlot, 0u);
}
}  // namespace

// Per-frame update. r3 = the mode, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82314DF0) {
  const GuestRef<CameraMode> mode(ctx.r3.u32);
  const float dt = static_cast<float>(ctx.f1.f64);
  const GuestRef<CameraModeController> controller = kModeOwner.Load(base, mode);
  const uint32_t view_index = kModeControllerViewIndex.Load(base, controller);
  const MachineRef record = ViewStateMachineOf(view_index);
  ppc::Call(ctx, base, sub_82302B98, mode, static_cast<int8_t>(view_index),
            static_cast<double>(dt));
  const bool entered = kModeStateEntered.Load(base, mode) != 0;
  kModeStateEntered.Store(base, mode, 0);
  if (entered) kModeTimer.Store(base, mode, LoadF32(base, image::kZeroFloat));
  // A viewport without a car has nobody to ask for the hand-back.
  if (static_cast<int32_t>(view_index) < static_cast<int32_t>(LoadU32(base, kLocalPlayerCount)) &&
      LoadU8(base, kLocalPlayerRecords + kLocalPlayerRecordSize * view_index + kHandBackRequest) !=
          0) {
    HandBack(ctx, base, mode, controller);
    return;
  }

  const uint32_t steered = record + kBehaviour20 + kSteeredValue;
  const float timer = kModeTimer.Load(base, mode);
  bool request = false;
  switch (kModeState.Load(base, mode)) {
    case kInputIdle:
      if (timer > LoadF32(base, kIdleHandBack)) {
        HandBack(ctx, base, mode, controller);
        return;
      }
      if (timer > LoadF32(base, image::kOneFloat)) {
        const float v = LoadF32(base, steered);
        const float rest = LoadF32(base, kIdleHandBack);
        const float step = LoadF32(base, kRelaxRate) * dt;
        float next;
        if (v > rest) {
          next = v - step;
          if (next - rest < 0) next = static_cast<float>(LoadF64(base, kRestValue));
        } else {
          next = v + step;
          if (!(next - rest < 0)) next = static_cast<float>(LoadF64(base, kRestValue));
        }
        StoreF32(base, steered, next);
      }
      request = true;
      break;
    case kInputTrigger:
      if (LoadU8(base, kStateImageLocked) == 0 && LoadU8(base, kStateImageWanted) != 0) {
        ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, 3u);
      }
      break;
    case kInputAxis:
      if (timer > LoadF32(base, kSteerDelay)) {
        const float g = static_cast<float>(static_cast<int32_t>(LoadU32(base, kTurnRate))) * dt;
        float turn = LoadF32(base, image::kZeroFloat);
        float move = turn;
        if (LoadU8(base, kSteeringStopped) == 0) {
          const int8_t input =
              static_cast<int8_t>(LoadU8(base, kInputRecordOfViewport + view_index));
          const uint32_t input_record =
              kInputRecords + kInputRecordSize * static_cast<uint32_t>(static_cast<int32_t>(input));
          const float a1 = ppc::Call(ctx, base, sub_8210B7A8, input_record).f32();
          turn = a1 * g * LoadF32(base, kTurnGain);
          const float a2 = ppc::Call(ctx, base, sub_8210B840, input_record).f32();
          move = -(a2 * g);
        }
        ppc::Call(ctx, base, sub_822DBD28, record + kBehaviour20, static_cast<double>(turn));
        float next = LoadF32(base, steered) + move;
        if (!(next - LoadF32(base, image::kOneFloat) < 0)) {
          next = static_cast<float>(LoadF64(base, kAboveBound));
        }
        if (next < 0) next = static_cast<float>(LoadF64(base, kBelowZero));
        StoreF32(base, steered, next);
      }
      request = true;
      break;
    default:
      break;
  }
  if (request && LoadU8(base, kStateImageLocked) == 0) {
    ppc::Call(ctx, base, sub_82363CE0, kRaceWorldBlock, 1u);
  }
  kModeTimer.Store(base, mode, kModeTimer.Load(base, mode) + dt);
}
