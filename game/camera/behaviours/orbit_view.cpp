// The orbit view: bound to the followed player and its tuning set, it places the viewpoint on a
// circle round the vehicle by its orbit angle and aims it at a point near the vehicle.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct OrbitViewBehaviour;
template <typename T>
using OrbitField = rex::Field<OrbitViewBehaviour, T>;
constexpr OrbitField<MachineRef> kOrbitOwner{4};
constexpr uint32_t kOrbitKey = 24;
constexpr uint32_t kLookOffset = 32;    // three floats
constexpr uint32_t kOrbitCleared = 48;  // four floats
constexpr OrbitField<uint32_t> kOrbitTuning{64};
constexpr OrbitField<float> kOrbitAngle{68};
constexpr OrbitField<uint32_t> kOrbitPlayer{72};

constexpr uint32_t kVehicleTransform = 516;  // address word of the vehicle object
constexpr uint32_t kTransformPosition = 48;
constexpr uint32_t kRadiansFromAngle = 0x820443A0;
constexpr uint32_t kOrbitAxis = 0x82695670;  // also the up reference
constexpr uint32_t kLookOffsetScale = 0x82AB1FE8;
constexpr uint32_t kLookHeight = 0x82AB1FEC;
constexpr uint32_t kOrbitFieldOfView = 0x82694E84;
}  // namespace

// Set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822FB2D8) {
  const GuestRef<OrbitViewBehaviour> b(ctx.r3.u32);
  const MachineRef machine(ctx.r4.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const float zero = LoadF32(base, kCameraZero);
  for (uint32_t i : {8u, 12u, 0u, 4u}) StoreF32(base, b + kOrbitCleared + i, zero);
  const uint32_t player = static_cast<uint32_t>(kPlayerSlot.Load(base, machine));
  kOrbitPlayer.Store(base, b, player);
  kOrbitTuning.Store(base, b, BindTuningSet(ctx, base, player, b + kOrbitKey));
}

// Pose: r3 = behaviour, r4 = the machine's view. Answers what the view's camera hand-over answers.
PPC_FUNC_IMPL(__imp__sub_822FB348) {
  const GuestRef<OrbitViewBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const uint32_t vehicle =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kOrbitPlayer.Load(base, b)).u32();
  const Vec3f p = LoadVec3(base, LoadU32(base, vehicle + kVehicleTransform) + kTransformPosition);

  const float theta = kOrbitAngle.Load(base, b) * LoadF32(base, kRadiansFromAngle);
  const Vec3f up = LoadVec3(base, kOrbitAxis);
  const Vec3f a = Normalise(base, up);
  const float sn = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(theta)).f32();
  const float cs = ppc::Call(ctx, base, sub_8259C400, static_cast<double>(theta)).f32();
  const Vec3f w = LoadVec3(base, kOrbitTuning.Load(base, b));
  const Vec3f eye = Add(p, RotateAbout(w, a, sn, cs, LoadF32(base, kCameraOne)));

  const float g = LoadF32(base, kLookOffsetScale);
  const Vec3f e = LoadVec3(base, b + kLookOffset);
  const Vec3f look{p.x - g * e.x, p.y - g * e.y + LoadF32(base, kLookHeight), p.z - g * e.z};
  StoreQuaternionFromBasis(base, view + kViewOrientation, LookAtBasis(base, eye, look, up),
                           TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, eye);
  StoreU32(base, view + kViewFieldOfView.offset, LoadU32(base, kOrbitFieldOfView));

  ppc::GuestStackFrame frame(ctx, base, 16);
  StoreVec3(base, frame.local(0), look);
  ppc::Call(ctx, base, sub_822EC908, LoadU32(base, view + kViewCameraObject.offset), view,
            frame.local(0), kViewIndex.Load(base, kOrbitOwner.Load(base, b)));
}
