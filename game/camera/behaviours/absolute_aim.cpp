// The absolute aim of a freshly reset view rig: the follow modes turn the reset frame by the
// world yaw and pitch towards the followed object (the yaw led to one side by a dead-zone width,
// the pitch only beyond its zone) and level the roll; the target-point modes use the look-at.
#include <cstring>

#include "game/camera/behaviours/view_rig.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kNearVerticalHigh = 0x820443B8;
constexpr uint32_t kNearVerticalLow = 0x8200ED28;
constexpr uint32_t kVerticalPitch = 0x82010C4C;
constexpr uint32_t kWorldUp = 0x8268E620;
constexpr uint32_t kMotionVector = 192;  // of the followed object
constexpr uint32_t kLeadFromMotion = 3;  // rig variant
}  // namespace

// r3 = the rig, f1 = the aspect factor.
PPC_FUNC_IMPL(__imp__sub_822F1170) {
  const uint32_t rig = ctx.r3.u32;
  const GuestRef<ViewRig> r(rig);
  const float aspect = static_cast<float>(ctx.f1.f64);
  const uint32_t mode = kRigAimMode.Load(base, r);
  if (mode == 0 || mode > 3) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t target = frame.local(0);
    // A mode past 6 has no target point to look at: the rig is left as it was.
    if (!RigTargetPoint(ctx, base, rig, target)) return;
    RigLookAt(base, rig, LoadVec3(base, target));
    return;
  }

  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  const float to_angle = LoadF32(base, kRadiansToAngle);
  const Vec3f p = LoadVec3(base, rig + kRigPosition);
  const uint32_t followed = RigFollowedPosition(base, rig);
  const Vec3f t = LoadVec3(base, followed);
  const Vec3f d = Sub(t, p);
  const float dist = std::sqrt((d.x * d.x + d.z * d.z) + d.y * d.y);
  float yaw = ppc::Call(ctx, base, sub_8259C1F8, d.x, d.z).f32() * to_angle;
  const float s = d.y / dist;
  const float h = one - std::fabs(s);
  float a;
  if (h > LoadF32(base, kNearVerticalHigh) || h < LoadF32(base, kNearVerticalLow)) {
    a = ppc::Call(ctx, base, sub_8259C100, s).f32() * to_angle;
  } else {
    a = std::copysign(LoadF32(base, kVerticalPitch), s);
  }
  const float pitch = -a;

  const bool leads = mode != 3;
  if (kRigAutoFit.Load(base, r) != 0 && leads) {
    float f = ppc::Call(ctx, base, sub_8259C110, LoadF32(base, kFitSize) / dist).f32() * to_angle;
    if (!(f - LoadF32(base, kFitMaximum) < zero)) f = LoadF32(base, kFitMaximum);
    if (f - LoadF32(base, kFitMinimum) < zero) f = LoadF32(base, kFitMinimum);
    const float fov = kRigFieldOfView.Load(base, r);
    kRigFieldOfView.Store(base, r, fov + (f - fov) * LoadF32(base, kFitRate));
  }
  const float fov = kRigFieldOfView.Load(base, r);
  const bool second_pair = mode == 2;
  const float wy = fov * LoadF32(base, second_pair ? kYawDeadZoneMode2 : kYawDeadZone);
  const float wp =
      (fov / aspect) * LoadF32(base, second_pair ? kPitchDeadZoneMode2 : kPitchDeadZone);
  const float turn = DeadZoneExcess(base, pitch, wp);

  if (leads) {
    // The side the yaw leads to: the object's motion across the view, or the anchor's X axis.
    float v;
    if (kRigVariant.Load(base, r) == kLeadFromMotion) {
      const uint32_t object = RigFollowedObject(base, rig);
      const Vec3f n = Normalise(base, d);
      v = Dot(LoadVec3(base, object + kMotionVector), Cross(n, LoadVec3(base, kWorldUp)));
    } else {
      v = Dot(d, LoadVec3(base, rig + kRigAnchorFrame));
    }
    yaw = v > zero ? yaw - wy : yaw + wy;
  }

  uint8_t held[16];
  std::memcpy(held, base + rig + kRigPosition, sizeof held);
  StoreVec3(base, rig + kRigPosition, {zero, zero, zero});
  TurnRigFrame(ctx, base, rig, kRigUp, yaw);
  TurnRigFrame(ctx, base, rig, kRigRight, turn);
  const float roll =
      -(ppc::Call(ctx, base, sub_8259C100, LoadF32(base, rig + kRigRight + 4)).f32() * to_angle);
  TurnRigFrame(ctx, base, rig, kRigForward, roll);
  std::memcpy(base + rig + kRigPosition, held, sizeof held);
}
