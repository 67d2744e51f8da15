// The look-at view pose: the view placed at the behaviour's position and turned towards a fixed
// or tracked target, optionally rolled, with the reset hook matrix lent to the viewport's player
// record; and the release that puts the view settings back and returns the hook.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct LookAtBehaviour;
template <typename T>
using LookAtField = rex::Field<LookAtBehaviour, T>;
constexpr LookAtField<MachineRef> kLookAtOwner{4};
constexpr LookAtField<uint8_t> kLookAtFlag{9};
constexpr LookAtField<float> kLookAtWord12{12};
constexpr LookAtField<float> kLookAtWord16{16};
constexpr uint32_t kHookMatrix = 240;
constexpr LookAtField<uint32_t> kTargetMode{324};  // 0: the fixed target point
constexpr uint32_t kTargetPoint = 368;
constexpr uint32_t kViewPoint = 384;
constexpr LookAtField<float> kRollAngle{400};
constexpr LookAtField<float> kBaseFieldOfView{404};
constexpr LookAtField<float> kZoomLimit{408};

constexpr MachineField<uint32_t> kPosePlayerRecord{1300};  // the hook result
constexpr MachineField<uint32_t> kPoseBehaviour{1304};     // the hook owner

constexpr uint32_t kRollAxis = 0x82695680;
constexpr uint32_t kRollScale = 0x820443A0;
constexpr uint32_t kDefaultFieldOfView = 0x8200D098;
constexpr uint32_t kHookScaleSide = 0x8202C4E0;
constexpr uint32_t kHookScaleDepth = 0x8200F9CC;
}  // namespace

// Look-at pose: r3 = behaviour, r4 = the machine's view. Answers 1.
PPC_FUNC_IMPL(__imp__sub_822F8218) {
  const GuestRef<LookAtBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820FC018);
  ppc::GuestStackFrame frame(ctx, base, 64);
  const uint32_t eye = frame.local(0), target = frame.local(16);
  const uint32_t scale = frame.local(32), offset = frame.local(48);
  Copy16(base, eye, b + kViewPoint);
  kLookAtFlag.Store(base, b, 0);
  const float zero = LoadF32(base, kCameraZero);
  kLookAtWord12.Store(base, b, zero);
  kLookAtWord16.Store(base, b, zero);

  const uint32_t mode = kTargetMode.Load(base, b);
  if (mode == 0) {
    Copy16(base, target, b + kTargetPoint);
  } else {
    ppc::Call(ctx, base, sub_822E43A8, b, target);
  }
  Rows3 rows = LookAtRows(base, LoadVec3(base, eye), LoadVec3(base, target));
  const float roll = kRollAngle.Load(base, b);
  if (mode == 0 && roll != zero) {
    const Vec3f axis = Normalise(base, LoadVec3(base, kRollAxis));
    const double theta = static_cast<float>(roll * LoadF32(base, kRollScale));
    const float sn = ppc::Call(ctx, base, sub_8259C328, theta).f32();
    const float cs = ppc::Call(ctx, base, sub_8259C400, theta).f32();
    rows = RollRows(base, rows, axis, sn, cs);
  }

  for (uint32_t i = 0; i < 4; ++i)
    Copy16(base, b + kHookMatrix + kFrameRowSize * i, kDefaultFrameRows[i]);
  const MachineRef machine = kLookAtOwner.Load(base, b);
  kPoseBehaviour.Store(base, machine, b.address());
  const float side = LoadF32(base, kHookScaleSide), half = LoadF32(base, kQuaternionHalf);
  StoreVec3(base, scale, {side, side, LoadF32(base, kHookScaleDepth)});
  StoreVec3(base, offset, {half, half, half});
  kPosePlayerRecord.Store(base, machine,
                          ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState,
                                    kViewIndex.Load(base, machine), b + kHookMatrix, scale, offset)
                              .u32());

  StoreQuaternionFromBasis(base, view + kViewOrientation, Reorthonormalise(base, rows),
                           TraceOrder::kYZX);
  Copy16(base, view + kViewPosition, eye);
  ctx.r3.u64 = 1;
}

// Look-at release: r3 = behaviour. Default field of view, fixed target, no zoom limit; the hook
// goes back to the machine when this behaviour still holds it.
PPC_FUNC_IMPL(__imp__sub_822F95A0) {
  const GuestRef<LookAtBehaviour> b(ctx.r3.u32);
  StoreU32(base, b + kBaseFieldOfView.offset, LoadU32(base, kDefaultFieldOfView));
  kTargetMode.Store(base, b, 0);
  StoreU32(base, b + kZoomLimit.offset, LoadU32(base, kCameraZero));
  ppc::Call(ctx, base, sub_8212BB98, b);
  kLookAtFlag.Store(base, b, 0);
  ppc::Call(ctx, base, sub_822D9E80, kLookAtOwner.Load(base, b), b);
}
