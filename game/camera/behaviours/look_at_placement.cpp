// The look-at placement behaviour (state 20): a frame that looks at a given point from a fixed
// distance along a horizontal direction, handed to the viewport's player record while the
// behaviour is active.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct PlacementBehaviour;
template <typename T>
using PlacementField = rex::Field<PlacementBehaviour, T>;
constexpr PlacementField<MachineRef> kPlacementOwner{4};
constexpr PlacementField<uint8_t> kPlacementFlag{9};
constexpr PlacementField<float> kPlacementWord12{12};
constexpr PlacementField<float> kPlacementWord16{16};
constexpr uint32_t kPlacementFrame = 32;  // right, up, forward, eye
constexpr uint32_t kPlacementEye = 80;
constexpr uint32_t kPlacementValues = 96;  // three floats
constexpr uint32_t kViewDirection = 112;
constexpr PlacementField<uint32_t> kTargetAddress{128};
constexpr PlacementField<float> kPlacementBlend{132};

constexpr MachineField<uint32_t> kPosePlayerRecord{1300};  // the hook result
constexpr MachineField<uint32_t> kPoseBehaviour{1304};     // the hook owner

constexpr uint32_t kHookScale = 0x8202C4E8;
constexpr uint32_t kHookOffset = 0x8203E584;
constexpr uint32_t kPlacedFieldOfView = 0x820446C4;
constexpr uint32_t kShortestDirection = 0x820443D8;  // squared length
constexpr uint32_t kDefaultDirection = 0x8268E630;
constexpr uint32_t kEyeDistance = 0x8200F9B8;
}  // namespace

// Set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F3E28) {
  const uint32_t b = ctx.r3.u32;
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  for (uint32_t i = 0; i < 4; ++i) Copy16(base, b + kPlacementFrame + 16 * i, kDefaultFrameRows[i]);
}

// Enter: r3 = behaviour, r4 = the machine's view. Takes the hook and hands the frame over;
// answers 1.
PPC_FUNC_IMPL(__imp__sub_822F3EC8) {
  const GuestRef<PlacementBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  ppc::Call(ctx, base, sub_820FC018, b);
  const float zero = LoadF32(base, kCameraZero);
  kPlacementWord12.Store(base, b, zero);
  kPlacementWord16.Store(base, b, zero);
  kPlacementFlag.Store(base, b, 0);
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t scale = frame.local(0), offset = frame.local(16);
  const float s = LoadF32(base, kHookScale), o = LoadF32(base, kHookOffset);
  StoreVec3(base, scale, {s, s, s});
  StoreVec3(base, offset, {o, o, o});
  const MachineRef machine = kPlacementOwner.Load(base, b);
  kPoseBehaviour.Store(base, machine, b.address());
  kPosePlayerRecord.Store(
      base, machine,
      ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState, kViewIndex.Load(base, machine),
                b + kPlacementFrame, offset, scale)
          .u32());
  StoreU32(base, view + kViewFieldOfView.offset, LoadU32(base, kPlacedFieldOfView));
  kPlacementBlend.Store(base, b, LoadF32(base, kQuaternionHalf));
  ctx.r3.u64 = 1;
}

// Leave: r3 = behaviour. Gives the hook back when it still holds it.
PPC_FUNC_IMPL(__imp__sub_822F3F78) {
  const GuestRef<PlacementBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b, 0u);
  kPlacementFlag.Store(base, b, 0);
  ppc::Call(ctx, base, sub_822D9E80, kPlacementOwner.Load(base, b), b);
}

// Placement: r3 = behaviour, r4 = target point, r5 = direction. The eye stands back from the
// target along the direction's horizontal part (or the default direction when that is too short).
PPC_FUNC_IMPL(__imp__sub_822F3FC0) {
  const GuestRef<PlacementBehaviour> b(ctx.r3.u32);
  const uint32_t target = ctx.r4.u32;
  const float zero = LoadF32(base, kCameraZero);
  Copy16(base, b + kViewDirection, ctx.r5.u32);
  StoreF32(base, b + kViewDirection + 4, zero);
  const Vec3f d = LoadVec3(base, b + kViewDirection);
  if (!(d.x * d.x + d.y * d.y + d.z * d.z < LoadF32(base, kShortestDirection))) {
    StoreVec3(base, b + kViewDirection, Normalise(base, d));
  } else {
    Copy16(base, b + kViewDirection, kDefaultDirection);
  }
  kTargetAddress.Store(base, b, target);
  const Vec3f p = LoadVec3(base, target);
  const Vec3f eye = Sub(p, Scale(LoadVec3(base, b + kViewDirection), LoadF32(base, kEyeDistance)));
  StoreVec3(base, b + kPlacementEye, eye);
  StoreVec3(base, b + kPlacementValues, {zero, zero, zero});
  kPlacementBlend.Store(base, b, zero);
  const Rows3 rows = LookAtRows(base, eye, p);
  for (uint32_t i = 0; i < 3; ++i) StoreVec3(base, b + kPlacementFrame + 16 * i, rows.r[i]);
}
