// The eye-and-target look-at behaviour: the view from a stored eye point at a stored target
// point, its field of view eased by a damped spring, and a smoothed value handed to the timed
// view shake (state 32) that it starts while it runs.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct EyeTargetBehaviour;
template <typename T>
using EyeTargetField = rex::Field<EyeTargetBehaviour, T>;
constexpr EyeTargetField<MachineRef> kEyeTargetOwner{4};
constexpr EyeTargetField<uint8_t> kEyeTargetFlag{9};
constexpr EyeTargetField<float> kEyeTargetWord12{12};
constexpr EyeTargetField<float> kEyeTargetWord16{16};
constexpr uint32_t kEyeTargetFrame = 32;  // right, up, forward, position
constexpr uint32_t kTargetRecord = 96;
constexpr uint32_t kTargetPoint = 112;
constexpr uint32_t kFieldOfViewSpring = 176;
constexpr EyeTargetField<float> kSpringValue{180};
constexpr uint32_t kEyePoint = 224;
constexpr EyeTargetField<uint32_t> kEyeTargetWord240{240};
constexpr EyeTargetField<float> kSmoothingInput{248};
constexpr EyeTargetField<float> kSmoothingFloor{252};
constexpr EyeTargetField<float> kSmoothedValue{256};
constexpr uint32_t kEyeTargetSlot8 = 8;

constexpr MachineField<uint32_t> kPosePlayerRecord{1300};  // the hook result
constexpr MachineField<uint32_t> kPoseBehaviour{1304};     // the hook owner
constexpr uint32_t kShakeIntensity = 28;                   // of the state 32 behaviour
constexpr uint32_t kShakeMode = 12;

constexpr uint32_t kHookOffset = 0x8202C4E0;   // K2
constexpr uint32_t kHookOffsetZ = 0x8200F9CC;  // K3
constexpr uint32_t kEntryFieldOfView = 0x820446C4;
constexpr uint32_t kInputCeiling = 0x820446EC;     // Sa
constexpr uint32_t kInputGain = 0x82044CE4;        // Sg
constexpr uint32_t kInputWeight = 0x82044CE8;      // Sb
constexpr uint32_t kPreviousWeight = 0x82044498;   // Sd
constexpr uint32_t kSmoothedCeiling = 0x8200F9B0;  // Sm
constexpr uint32_t kInputCap = 0x82044CF0;         // double
constexpr uint32_t kSmoothedCap = 0x820426D0;      // double

void ResetFields(uint8_t* base, GuestRef<EyeTargetBehaviour> b) {
  const float zero = LoadF32(base, kCameraZero);
  for (uint32_t at : {208u, 212u, 216u, 224u, 228u, 232u}) StoreF32(base, b + at, zero);
  kEyeTargetWord240.Store(base, b, 0);
  kSmoothingInput.Store(base, b, zero);
  kSmoothedValue.Store(base, b, zero);
}
void ResetRecords(PPCContext& ctx, uint8_t* base, GuestRef<EyeTargetBehaviour> b) {
  ppc::Call(ctx, base, sub_82242DE8, b + kTargetRecord);
  ppc::Call(ctx, base, sub_82242D18, b + kFieldOfViewSpring);
}
}  // namespace

// Initialiser (class slot 5): r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F6670) {
  const GuestRef<EyeTargetBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  ResetFields(base, b);
  ppc::Call(ctx, base, sub_82242D50, b + kTargetRecord);
  ppc::Call(ctx, base, sub_82242D18, b + kFieldOfViewSpring);
}

// Entry pose: r3 = behaviour, r4 = the machine's view. Looks from the eye at the target, writes
// the view and lends the frame to the player record; answers 1.
PPC_FUNC_IMPL(__imp__sub_822F6770) {
  const GuestRef<EyeTargetBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820FC018, b);
  const uint32_t position = b + kEyeTargetFrame + 48;
  Copy16(base, position, b + kEyePoint);
  const float zero = LoadF32(base, kCameraZero);
  kEyeTargetWord12.Store(base, b, zero);
  kEyeTargetWord16.Store(base, b, zero);
  kEyeTargetFlag.Store(base, b, 0);

  const Rows3 rows =
      LookAtRows(base, LoadVec3(base, b + kEyePoint), LoadVec3(base, b + kTargetPoint));
  for (int i = 0; i < 3; ++i) StoreVec3(base, b + kEyeTargetFrame + 16 * i, rows.r[i]);
  StoreQuaternionFromBasis(base, view + kViewOrientation, rows, TraceOrder::kYZX);
  Copy16(base, view + kViewPosition, position);
  StoreU32(base, view + kViewFieldOfView.offset, LoadU32(base, kEntryFieldOfView));

  kSmoothingInput.Store(base, b, zero);
  kSmoothedValue.Store(base, b, zero);
  const MachineRef machine = kEyeTargetOwner.Load(base, b);
  kPoseBehaviour.Store(base, machine, b.address());
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t offset = frame.local(0), scale = frame.local(16);
  const float k2 = LoadF32(base, kHookOffset), h = LoadF32(base, kQuaternionHalf);
  StoreVec3(base, offset, {k2, k2, LoadF32(base, kHookOffsetZ)});
  StoreVec3(base, scale, {h, h, h});
  kPosePlayerRecord.Store(
      base, machine,
      ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState, kViewIndex.Load(base, machine),
                b + kEyeTargetFrame, offset, scale)
          .u32());
  ctx.r3.u64 = 1;
}

// Leave: r3 = behaviour. Gives the hook back, ends a running view shake and resets.
PPC_FUNC_IMPL(__imp__sub_822F6C68) {
  const GuestRef<EyeTargetBehaviour> b(ctx.r3.u32);
  const MachineRef machine = kEyeTargetOwner.Load(base, b);
  ppc::Call(ctx, base, sub_8212BB98, b, 0u);
  kEyeTargetFlag.Store(base, b, 0);
  ppc::Call(ctx, base, sub_822D9E80, machine, b);
  if ((kActiveMask.Load(base, machine) >> kShakeState) & 1) {
    ppc::Call(ctx, base, sub_822EFA40, machine, kShakeState);
  }
  ResetFields(base, b);
  ResetRecords(ctx, base, b);
}

// Reset: r3 = behaviour. Reaches slot 8 on player 0's machine.
PPC_FUNC_IMPL(__imp__sub_822F66E0) {
  const GuestRef<EyeTargetBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b);
  if (kViewIndex.Load(base, kEyeTargetOwner.Load(base, b)) == 0) {
    ppc::CallVirtualSlot(ctx, base, b.address(), kEyeTargetSlot8);
  }
  ResetRecords(ctx, base, b);
  ResetFields(base, b);
}

// Per-frame step: r3 = behaviour, r4 = the machine's view, f1 = the time step. Eases the field of
// view, keeps the view shake running and feeds it the smoothed value.
PPC_FUNC_IMPL(__imp__sub_822F6D28) {
  const GuestRef<EyeTargetBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double dt = ctx.f1.f64;
  const MachineRef machine = kEyeTargetOwner.Load(base, b);
  const uint32_t shake = LoadU32(base, machine + kBehaviourTable + 4 * kShakeState);
  ppc::Call(ctx, base, sub_82242C60, b + kFieldOfViewSpring, dt);
  StoreF32(base, view + kViewFieldOfView.offset, kSpringValue.Load(base, b));
  if (((kActiveMask.Load(base, machine) >> kShakeState) & 1) == 0) {
    ppc::Call(ctx, base, sub_822F50B0, shake, kShakeMode, 0u);
  }

  const float zero = LoadF32(base, kCameraZero);
  float in = kSmoothingInput.Load(base, b);
  if (!(in - LoadF32(base, kInputCeiling) < zero))
    in = static_cast<float>(LoadF64(base, kInputCap));
  float y = (in * LoadF32(base, kInputGain)) * LoadF32(base, kInputWeight) +
            kSmoothedValue.Load(base, b) * LoadF32(base, kPreviousWeight);
  if (!(y - LoadF32(base, kSmoothedCeiling) < zero)) {
    y = static_cast<float>(LoadF64(base, kSmoothedCap));
  }
  const float floor = kSmoothingFloor.Load(base, b);
  if (y - floor < zero) y = floor;
  kSmoothedValue.Store(base, b, y);
  StoreF32(base, shake + kShakeIntensity, y);
  kSmoothingInput.Store(base, b, zero);
}
