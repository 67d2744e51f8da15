// Start operations of the two orbit cameras: the orbit frame laid along the route at the car,
// the first eye over a pivot above the car, the first pose into the view; the swaying camera
// also resets its sway, draws its first period and hands its matrix to the local player record.
#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/orbit_camera.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kViewValue = 0x820446C4;
constexpr uint32_t kRiseLimit = 0x82044734;
constexpr uint32_t kRandomScale = 0x820443D8;
constexpr uint32_t kUpHint = 0x82695670;
constexpr uint32_t kPoseScaleA = 0x8200D098;
constexpr uint32_t kPoseScaleB = 0x8203E584;
constexpr uint32_t kPoseOffset = 0x8202C4E8;
constexpr uint32_t kPosePlayerRecord = 1300;
constexpr uint32_t kPoseBehaviour = 1304;

// The fields a start reads, as offsets of each orbit camera's record.
struct OrbitLayout {
  uint32_t frame, angle, start_angle, height, radius, lift, slot;
};
constexpr OrbitLayout kSwayLayout{
    kOrbitFrame,         kOrbitAngle.offset, kOrbitStartAngle.offset, kOrbitHeight.offset,
    kOrbitRadius.offset, kTargetLift.offset, kOrbitTargetSlot.offset};
constexpr OrbitLayout kLookaheadLayout{kLookaheadFrame,
                                       kLookaheadAngle.offset,
                                       kLookaheadStartAngle.offset,
                                       kLookaheadHeight.offset,
                                       kLookaheadRadius.offset,
                                       kLookaheadLift.offset,
                                       kLookaheadTargetSlot.offset};

struct StartPose {
  Vec3f eye, look;
  uint32_t fourth;
  Rows3 basis;
};

// Steps shared by both starts; writes the view and answers the pose.
StartPose Start(PPCContext& ctx, uint8_t* base, uint32_t b, uint32_t view, const OrbitLayout& f) {
  const TargetRef car(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, LoadU32(base, b + f.slot)).u32());
  const uint32_t body = kTargetBody.Load(base, car).address();
  StoreF32(base, view + kViewFieldOfView.offset, LoadF32(base, kViewValue));
  StoreF32(base, b + f.angle, LoadF32(base, b + f.start_angle));
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t along = frame.local();
    ppc::Call(ctx, base, sub_820A8B20,
              CurrentLinkHandle(base, kTargetRouteProgress.Load(base, car)), along);
    ppc::Call(ctx, base, sub_823171A8, b + f.frame, car, along);
  }
  const uint32_t pivot = b + f.frame + kFramePosition;
  const float body_y = LoadF32(base, body + kFramePosition + 4);
  const float d = body_y - LoadF32(base, pivot + 4);
  const float m = LoadF32(base, kRiseLimit) - LoadF32(base, b + f.height);
  for (uint32_t i = 0; i < 16; i += 4)
    StoreU32(base, pivot + i, LoadU32(base, body + kFramePosition + i));
  StoreF32(base, pivot + 4, body_y + (d - m < 0 ? d : m));

  const Vec3f f0 = LoadVec3(base, b + f.frame), f1 = LoadVec3(base, b + f.frame + 16);
  const Vec3f f2 = LoadVec3(base, b + f.frame + 32), f3 = LoadVec3(base, pivot);
  const float c0 = LoadF32(base, kCameraZero);
  const float height = LoadF32(base, b + f.height), radius = LoadF32(base, b + f.radius);
  auto place = [&](float a0, float a1, float a2, float a3) {
    return std::fmaf(radius, a2, std::fmaf(height, a1, std::fmaf(c0, a0, a3)));
  };
  StartPose pose;
  pose.eye = {place(f0.x, f1.x, f2.x, f3.x), place(f0.y, f1.y, f2.y, f3.y),
              place(f0.z, f1.z, f2.z, f3.z)};
  pose.fourth = LoadU32(base, pivot + 12);
  pose.look = LoadVec3(base, body + kFramePosition);
  pose.look.y = pose.look.y + LoadF32(base, b + f.lift);
  pose.basis = LookAtBasis(base, pose.eye, pose.look, LoadVec3(base, kUpHint));
  StoreQuaternionFromBasis(base, view + kViewOrientation, pose.basis, TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, pose.eye);
  StoreU32(base, view + kViewPosition + 12, LoadU32(base, body + kFramePosition + 12));
  return pose;
}
}  // namespace

// Start of the swaying orbit camera. r3 = behaviour, r4 = view; returns 1.
PPC_FUNC_IMPL(__imp__sub_8231D1A0) {
  const GuestRef<SwayOrbitCameraBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const float c0 = LoadF32(base, kCameraZero), c1 = LoadF32(base, kCameraOne);
  kRollAngle.Store(base, b, c0);
  kSwayTime.Store(base, b, c0);
  const StartPose pose = Start(ctx, base, b.address(), view, kSwayLayout);
  StoreVec3(base, b + kOrbitEye, pose.eye);
  StoreU32(base, b + kOrbitEye + 12, pose.fourth);
  StoreVec3(base, b + kLookTarget, pose.look);
  for (uint32_t row = 0; row < 3; ++row)
    StoreVec3(base, b + kOrbitCameraMatrix + 16 * row, pose.basis.r[row]);
  kLeadFactor.Store(base, b, c1);
  kHoldMotion.Store(base, b, 0);
  kCoastTarget.Store(base, b, 0);
  const uint32_t word = containers::StepRandom(*kOrbitRandom.In(b).get(base));
  const float r = static_cast<float>(static_cast<double>(word)) * LoadF32(base, kRandomScale);
  const float low = kSwayPeriodMin.Load(base, b);
  kSwayPeriod.Store(base, b, std::fmaf(kSwayPeriodMax.Load(base, b) - low, r, low));

  const MachineRef owner = kOrbitOwner.Load(base, b);
  StoreU32(base, owner + kPoseBehaviour, b.address());
  ppc::GuestStackFrame frame(ctx, base, 32);
  const uint32_t scale = frame.local(0), offset = frame.local(16);
  StoreVec3(base, scale,
            {LoadF32(base, kPoseScaleA), LoadF32(base, kPoseScaleB), LoadF32(base, kPoseScaleA)});
  StoreVec3(base, offset, {c1, LoadF32(base, kPoseOffset), c1});
  StoreU32(base, owner + kPosePlayerRecord,
           ppc::Call(ctx, base, sub_82280BE8, kRaceWorldState, kViewIndex.Load(base, owner),
                     b + kOrbitCameraMatrix, scale, offset)
               .u32());
  ctx.r3.u64 = 1;
}

// Start of the lookahead orbit camera. r3 = behaviour, r4 = view; returns 1.
PPC_FUNC_IMPL(__imp__sub_8231E7B8) {
  const GuestRef<LookaheadOrbitCameraBehaviour> b(ctx.r3.u32);
  Start(ctx, base, b.address(), ctx.r4.u32, kLookaheadLayout);
  kLookaheadHoldMotion.Store(base, b, 0);
  ctx.r3.u64 = 1;
}
