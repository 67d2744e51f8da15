// The relative aim of a view rig, run every frame: the follow modes turn the rig frame from where
// it points by the followed object's direction in that frame (beyond dead zones where they
// apply, the pitch drifting back to level inside its zone), right the roll and square the frame;
// the target-point modes rebuild it by a look-at.
#include <cstring>

#include "game/camera/behaviours/view_rig.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kAsinUpperValue = 0x8200ED18;  // double
constexpr uint32_t kAsinLowerBound = 0x8200D098;
constexpr uint32_t kAsinLowerValue = 0x8200ED30;  // double
constexpr uint32_t kAsinToAngle = 0x82044CE0;
constexpr uint32_t kRollBandHigh = 0x820443B8;
constexpr uint32_t kRollBandLow = 0x8200ED28;
constexpr uint32_t kUpsideDownRoll = 0x82010BF4;

float Asin(PPCContext& ctx, uint8_t* base, float x) {
  return ppc::Call(ctx, base, sub_8259C100, x).f32();
}
}  // namespace

// r3 = the rig, f1 = the aspect factor.
PPC_FUNC_IMPL(__imp__sub_822F2250) {
  const uint32_t rig = ctx.r3.u32;
  const float aspect = static_cast<float>(ctx.f1.f64);
  const uint32_t mode = kRigAimMode.Load(base, GuestRef<ViewRig>(rig));
  if (mode == 0) return;
  if (mode > 3) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t target = frame.local(0);
    // A mode past 6 has no target point to look at: the rig is left as it was.
    if (!RigTargetPoint(ctx, base, rig, target)) return;
    RigLookAt(base, rig, LoadVec3(base, target));
    return;
  }

  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  const float to_angle = LoadF32(base, kRadiansToAngle),
              asin_to_angle = LoadF32(base, kAsinToAngle);
  const Vec3f right = LoadVec3(base, rig + kRigRight), up = LoadVec3(base, rig + kRigUp);
  const Vec3f forward = LoadVec3(base, rig + kRigForward);
  const Vec3f p = LoadVec3(base, rig + kRigPosition);
  const Vec3f t = LoadVec3(base, RigFollowedPosition(base, rig));

  // The target in the frame's coordinates.
  const Vec3f l{Dot(right, t) + -Dot(right, p), Dot(up, t) + -Dot(up, p),
                Dot(forward, t) + -Dot(forward, p)};
  const float length = std::sqrt((l.z * l.z + l.x * l.x) + l.y * l.y);
  float yaw = ppc::Call(ctx, base, sub_8259C1F8, l.x, l.z).f32() * to_angle;
  float s = l.y / length;
  if (s - one >= zero) s = static_cast<float>(LoadF64(base, kAsinUpperValue));
  if (s - LoadF32(base, kAsinLowerBound) < zero)
    s = static_cast<float>(LoadF64(base, kAsinLowerValue));
  const float pitch = Asin(ctx, base, s) * asin_to_angle;

  const GuestRef<ViewRig> r(rig);
  const float fov = kRigFieldOfView.Load(base, r);
  const bool second_pair = mode == 2;
  const float wy = fov * LoadF32(base, second_pair ? kYawDeadZoneMode2 : kYawDeadZone);
  const float wp =
      (fov / aspect) * LoadF32(base, second_pair ? kPitchDeadZoneMode2 : kPitchDeadZone);

  if (kRigAutoFit.Load(base, r) != 0 && mode != 3) {
    const float d = std::sqrt(Dot(Sub(t, p), Sub(t, p)));
    const float fitted = ppc::Call(ctx, base, sub_822DB5E8, d, LoadF32(base, kFitSize)).f32();
    kRigFieldOfView.Store(base, r, fov + (fitted - fov) * LoadF32(base, kFitRate));
    yaw = DeadZoneExcess(base, yaw, wy);
  }

  float turn;
  if (std::fabs(pitch) > wp) {
    turn = pitch - std::copysign(1.0f, pitch) * wp;
  } else {
    const float c = Asin(ctx, base, forward.y) * to_angle;
    const float e = pitch + std::copysign(1.0f, c) * wp;
    turn = std::fabs(c) > std::fabs(e) ? e : c;
  }

  uint8_t held[16];
  std::memcpy(held, base + rig + kRigPosition, sizeof held);
  StoreVec3(base, rig + kRigPosition, {zero, zero, zero});
  TurnRigFrame(ctx, base, rig, kRigUp, yaw);
  TurnRigFrame(ctx, base, rig, kRigRight, turn);

  const float x = LoadF32(base, rig + kRigRight + 4);
  float roll;
  if (x > LoadF32(base, kRollBandHigh) || x < LoadF32(base, kRollBandLow)) {
    roll = Asin(ctx, base, x) * asin_to_angle;
  } else if (Dot(LoadVec3(base, rig + kRigUp), LoadVec3(base, kLookAtUpHint)) >= zero) {
    roll = zero;
  } else {
    roll = LoadF32(base, kUpsideDownRoll);
  }
  TurnRigFrame(ctx, base, rig, kRigForward, roll);
  std::memcpy(base + rig + kRigPosition, held, sizeof held);

  const Rows3 rows =
      Reorthonormalise(base, Rows3{{LoadVec3(base, rig + kRigRight), LoadVec3(base, rig + kRigUp),
                                    LoadVec3(base, rig + kRigForward)}});
  for (int i = 0; i < 3; ++i) StoreVec3(base, rig + kRigFrame + 16 * i, rows.r[i]);
}
