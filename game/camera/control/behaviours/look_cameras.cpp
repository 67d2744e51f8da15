// Two camera behaviours that aim from their own eye: one trails a look point behind a moving
// source and lifts its eye off the ground, the other runs its class's update body on request or
// re-aims at the race object it follows.
#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
// Fields both behaviour classes share.
struct EyeBehaviour;
constexpr rex::Field<EyeBehaviour, rex::GuestRef<ViewStateMachine>> kEyeOwner{4};
constexpr uint32_t kEyeFrame = 32;  // side, up, forward, eye
constexpr uint32_t kEyeUp = 48;
constexpr uint32_t kEyeForward = 64;
constexpr uint32_t kEye = 80;

// The trailing look-point behaviour.
constexpr rex::Field<EyeBehaviour, uint8_t> kMotionHeld{9};
constexpr uint32_t kLookPoint = 96;
constexpr uint32_t kLastSourceSample = 112;
constexpr rex::Field<EyeBehaviour, uint32_t> kSourcePoint{128};
constexpr rex::Field<EyeBehaviour, float> kSurfaceClearance{224};
constexpr uint32_t kTrailFactor = 0x82002C04;
constexpr uint32_t kProbeHalfLength = 0x8200F9B8;
constexpr uint32_t kUpHint = 0x8268E620;

// The target behaviour.
constexpr uint32_t kAimPoint = 176;
constexpr rex::Field<EyeBehaviour, float> kBodyTime{212};
constexpr rex::Field<EyeBehaviour, float> kAimDistance{240};
constexpr rex::Field<EyeBehaviour, uint32_t> kAimSlot{244};
constexpr rex::Field<EyeBehaviour, uint8_t> kBodyMode{252};
constexpr rex::Field<EyeBehaviour, uint8_t> kBodyRequest{254};
constexpr rex::Field<EyeBehaviour, uint8_t> kLastSightResult{257};
constexpr rex::Field<EyeBehaviour, uint8_t> kAimAtTarget{259};
constexpr uint32_t kFarDistance = 0x8200F9F4;
constexpr uint32_t kAimHint = 0x82695670;

constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;

Rows3 FrameRows(const uint8_t* base, uint32_t frame) {
  return Rows3{{LoadVec3(base, frame), LoadVec3(base, frame + 16), LoadVec3(base, frame + 32)}};
}
// The behaviour's frame into the view: orientation from its rows, position from its eye.
void PoseView(uint8_t* base, GuestRef<EyeBehaviour> behaviour, uint32_t view, const Rows3& rows) {
  StoreQuaternionFromBasis(base, view + kViewOrientation, rows, TraceOrder::kYZX);
  Copy16(base, view + kViewPosition, behaviour + kEye);
}
}  // namespace

// Trailing look-point camera update. r3 = behaviour, r4 = view, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_82317938) {
  const GuestRef<EyeBehaviour> behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double dt = ctx.f1.f64;
  const MachineRef owner = kEyeOwner.Load(base, behaviour);
  if (kMotionHeld.Load(base, behaviour) == 0) {
    ppc::Call(ctx, base, sub_82306B08, behaviour, dt);
    ppc::Call(ctx, base, sub_822DB010, behaviour, dt);
  }

  const uint32_t source = kSourcePoint.Load(base, behaviour);
  const Vec3f s = LoadVec3(base, source);
  const Vec3f p = LoadVec3(base, behaviour + kLastSourceSample);
  const Vec3f look = LoadVec3(base, behaviour + kLookPoint);
  const float trail = LoadF32(base, kTrailFactor);
  StoreVec3(base, behaviour + kLookPoint,
            {std::fmaf(s.x - p.x, trail, look.x), std::fmaf(s.y - p.y, trail, look.y),
             std::fmaf(s.z - p.z, trail, look.z)});
  Copy16(base, behaviour + kLastSourceSample, source);

  const uint32_t view_index = kViewIndex.Load(base, owner);
  ppc::Call(ctx, base, sub_822ED8A0, kViewCameraObject.Load(base, GuestRef<ViewObject>(view)),
            behaviour + kEyeFrame, view_index);

  {
    ppc::GuestStackFrame frame(ctx, base, 64);
    const uint32_t segment = frame.local(0), result = frame.local(32);
    const Vec3f e = LoadVec3(base, behaviour + kEye);
    const Vec3f a = LoadVec3(base, behaviour + kEyeUp);
    const float half = LoadF32(base, kProbeHalfLength);
    StoreVec3(base, segment, Add(e, Scale(a, half)));
    StoreVec3(base, segment + 16, Sub(e, Scale(a, half)));
    if (ppc::Call(ctx, base, sub_82331990, kFirstWorldQuery + kWorldQuerySize * view_index, segment,
                  result)
            .u8() != 0) {
      const Vec3f hit = LoadVec3(base, result);
      const Vec3f normal = LoadVec3(base, result + 16);
      const float clearance = kSurfaceClearance.Load(base, behaviour);
      StoreVec3(base, behaviour + kEye,
                {std::fmaf(clearance, normal.x, hit.x), std::fmaf(clearance, normal.y, hit.y),
                 std::fmaf(clearance, normal.z, hit.z)});
    }
  }

  const Rows3 rows = LookAtBasis(base, LoadVec3(base, behaviour + kEye),
                                 LoadVec3(base, behaviour + kLookPoint), LoadVec3(base, kUpHint));
  PoseView(base, behaviour, view, rows);
}

// Target camera update: the class's update body on request, else an optional re-aim at the
// followed race object. r3 = behaviour, r4 = view, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_8231A388) {
  const GuestRef<EyeBehaviour> behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double dt = ctx.f1.f64;
  const MachineRef owner = kEyeOwner.Load(base, behaviour);
  const uint32_t camera = kViewCameraObject.Load(base, GuestRef<ViewObject>(view));

  if (kBodyRequest.Load(base, behaviour) != 0 || kBodyMode.Load(base, behaviour) != 0) {
    ppc::Call(ctx, base, sub_8230F1B8, behaviour, view, dt, 0u);
    kLastSightResult.Store(base, behaviour,
                           ppc::Call(ctx, base, sub_82303368, view, kAimSlot.Load(base, behaviour),
                                     kViewIndex.Load(base, owner))
                               .u8());
    ppc::Call(ctx, base, sub_822EC908, camera, view, behaviour + kAimPoint,
              kViewIndex.Load(base, owner));
    PoseView(base, behaviour, view, FrameRows(base, behaviour + kEyeFrame));
    ppc::Call(ctx, base, sub_822E68D8, behaviour, view);
    kBodyTime.Store(base, behaviour, kBodyTime.Load(base, behaviour) + static_cast<float>(dt));
    kBodyRequest.Store(base, behaviour, 0);
    return;
  }

  if (kAimAtTarget.Load(base, behaviour) != 0) {
    StoreU32(base, kAimDistance.at(behaviour), LoadU32(base, kFarDistance));
    const TargetRef target(
        ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kAimSlot.Load(base, behaviour)).u32());
    const uint32_t position = kTargetBody.Load(base, target) + kFramePosition;
    const Rows3 rows = LookAtBasis(base, LoadVec3(base, behaviour + kEye), LoadVec3(base, position),
                                   LoadVec3(base, kAimHint));
    StoreVec3(base, behaviour + kEyeFrame, rows.r[0]);
    StoreVec3(base, behaviour + kEyeUp, rows.r[1]);
    StoreVec3(base, behaviour + kEyeForward, rows.r[2]);
    Copy16(base, behaviour + kAimPoint, position);
  }
  PoseView(base, behaviour, view, FrameRows(base, behaviour + kEyeFrame));
  ppc::Call(ctx, base, sub_822EC908, camera, view, behaviour + kAimPoint,
            kViewIndex.Load(base, owner));
  ppc::Call(ctx, base, sub_822E68D8, behaviour, view);
}
