// The pad-driven view's per-frame update: the pose becomes a transform, follows the target
// (rigidly, by position, or onto it for the orbit), takes the pad's moves and turns, keeps its
// view value within limits, has its rows repaired and is written back as quaternion and position.
#include "game/camera/pad_view.h"

#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/view_motion/rigid_transform.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {

constexpr uint32_t kControllerRecords = 0x82846A58;
constexpr uint32_t kControllerRecordSize = 360;
constexpr uint32_t kOrbitAxis = 0x82695670;   // G
constexpr uint32_t kWorldBasis = 0x82695070;  // B: three rows
constexpr uint32_t kAngleToRadians = 0x820443A0;
constexpr uint32_t kAutoOrbitStep = 0x8202C4D4;
constexpr uint32_t kFlightSpeed = 0x8200F984;
constexpr uint32_t kSidewaysFactor = 0x820117C0;
constexpr uint32_t kClimbSpeed = 0x8200F9A8;
constexpr uint32_t kTurnRate = 0x82044CAC;
constexpr uint32_t kViewValueMin = 0x82009594;
constexpr uint32_t kViewValueMax = 0x820446B0;

// Pad inputs.
constexpr uint32_t kInputForward = 25, kInputSideways = 24, kInputPitch = 27, kInputYaw = 26;
constexpr uint32_t kInputShift = 23, kInputWorldOrbit = 22, kInputOrbit = 14, kInputFollow = 15;

// Pose fields of the view block.
constexpr uint32_t kPoseValue = 16, kPoseOrientation = 32, kPosePosition = 48;

using PadRef = GuestRef<PadViewBehaviour>;

Vec3f Row(const Transform& t, int i) { return {t.m[i][0], t.m[i][1], t.m[i][2]}; }
void SetPosition(Transform& t, const Vec3f& p) {
  t.m[3][0] = p.x;
  t.m[3][1] = p.y;
  t.m[3][2] = p.z;
}
Vec3f Scale3(const Vec3f& v, float s) { return {v.x * s, v.y * s, v.z * s}; }
Vec3f Add3(const Vec3f& a, const Vec3f& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

float ReadInput(PPCContext& ctx, uint8_t* base, uint32_t record, uint32_t input, uint32_t press) {
  return ppc::Call(ctx, base, sub_8210B580, record, input, press).f32();
}

}  // namespace

// r3 = behaviour, r4 = view pose, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_822DDFA8) {
  const PadRef b(ctx.r3.u32);
  const uint32_t pose = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const RigidConstants k = RigidConstants::Read(base);
  const float zero = k.zero;

  if (kPadViewRebasedTarget.Load(base, b) != kPadViewTarget.Load(base, b))
    ppc::Call(ctx, base, sub_822DD680, b, kPadViewTarget.Load(base, b), pose, dt);

  // The pad: four levels, the shift that moves three of them to their second use, and the
  // three press switches.
  const int8_t index = static_cast<int8_t>(kPadViewController.Load(base, b) & 0xFF);
  const uint32_t record =
      kControllerRecords +
      kControllerRecordSize * static_cast<uint32_t>(static_cast<int32_t>(index));
  const float in25 = ReadInput(ctx, base, record, kInputForward, 0);
  const float in24 = ReadInput(ctx, base, record, kInputSideways, 0);
  const float in27 = ReadInput(ctx, base, record, kInputPitch, 0);
  const float in26 = ReadInput(ctx, base, record, kInputYaw, 0);
  float a = zero, bb = zero, c = zero, d = zero, a2 = zero, b2 = zero, c2 = zero;
  if (ReadInput(ctx, base, record, kInputShift, 0) != zero) {
    a2 = in25;
    b2 = in24;
    c2 = in27;
  } else {
    a = in25;
    bb = in24;
    c = in27;
    d = in26;
  }
  if (ReadInput(ctx, base, record, kInputWorldOrbit, 1) != zero)
    kWorldOrbit.Store(base, b, kWorldOrbit.Load(base, b) == 0 ? 1 : 0);
  if (ReadInput(ctx, base, record, kInputOrbit, 1) != zero) {
    if (kPadViewMode.Load(base, b) == kPadViewOrbit) {
      kPadViewMode.Store(base, b, kPadViewFree);
    } else {
      kPadViewMode.Store(base, b, kPadViewOrbit);
      ppc::Call(ctx, base, sub_822DD180, b, pose);
    }
  }
  if (ReadInput(ctx, base, record, kInputFollow, 1) != zero)
    kPadViewMode.Store(base, b,
                       kPadViewMode.Load(base, b) == kPadViewPositionFollow
                           ? kPadViewRigidFollow
                           : kPadViewPositionFollow);

  const uint32_t entity =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kPadViewTarget.Load(base, b)).u32();
  const Transform e = LoadTransform(base, LoadU32(base, entity + kTargetBody.offset));

  Transform v = LoadTransform(base, b + kPadViewTransform);
  RowsFromQuaternion(k, LoadQuaternion(base, pose + kPoseOrientation), v);
  for (int j = 0; j < 4; ++j) v.m[3][j] = LoadF32(base, pose + kPosePosition + 4 * j);

  const Transform m = LoadTransform(base, b + kPadViewTargetTransform);
  const uint32_t mode = kPadViewMode.Load(base, b);
  if (mode == kPadViewRigidFollow) {
    v = TransformProduct(TransformProduct(v, RigidInverse(m)), e);
  } else if (mode == kPadViewPositionFollow) {
    for (int j = 0; j < 3; ++j) v.m[3][j] = e.m[3][j] + (v.m[3][j] - m.m[3][j]);
  } else if (mode == kPadViewOrbit) {
    v = e;
  }
  StoreTransform(base, b + kPadViewTargetTransform, e);

  if (kPitchAsRead.Load(base, b) == 0) c = -c;

  const float to_radians = LoadF32(base, kAngleToRadians);
  auto turn = [&](const Vec3f& axis, float angle) {
    return AxisAngleRows(ctx, base, k, axis, angle);
  };
  const Vec3f orbit_axis = LoadVec3(base, kOrbitAxis);
  if (mode == kPadViewOrbit) {
    bool world = false;
    if (kAutoOrbit.Load(base, b) != 0) {
      kAutoOrbitAngle.Store(base, b, kAutoOrbitAngle.Load(base, b) + LoadF32(base, kAutoOrbitStep));
    } else {
      kOrbitDistance.Store(base, b, kOrbitDistance.Load(base, b) - a);
      kOrbitYaw.Store(base, b, kOrbitYaw.Load(base, b) + d);
      kOrbitPitch.Store(base, b, kOrbitPitch.Load(base, b) + c);
      world = kWorldOrbitBlocked.Load(base, b) == 0 && kWorldOrbit.Load(base, b) != 0;
      if (world) {
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 4; ++j) v.m[i][j] = LoadF32(base, kWorldBasis + 16 * i + 4 * j);
      }
    }
    const float distance = kOrbitDistance.Load(base, b);
    SetPosition(v, Scale3(Row(v, 2), -distance));
    const Vec3f yaw_axis = world ? orbit_axis : Row(e, 1);
    v = TransformProduct(
        v, turn(RefinedUnitVector(k, yaw_axis), to_radians * kOrbitYaw.Load(base, b)));
    v = TransformProduct(
        v, turn(RefinedUnitVector(k, Row(v, 0)), to_radians * kOrbitPitch.Load(base, b)));
    if (kAutoOrbit.Load(base, b) != 0)
      v = TransformProduct(
          v, turn(RefinedUnitVector(k, orbit_axis), to_radians * kAutoOrbitAngle.Load(base, b)));
    SetPosition(v, Add3(Row(v, 3), Row(e, 3)));
  } else {
    // Free flight: moves along the rows as they were before this call's turns.
    const float rate = LoadF32(base, kTurnRate);
    auto angle = [&](float x) { return rate * (dt * (x * std::fabs(x))); };
    const Vec3f x_axis = Row(v, 0), y_axis = Row(v, 1), z_axis = Row(v, 2);
    const float speed = LoadF32(base, kFlightSpeed);
    if (a != zero) SetPosition(v, Add3(Row(v, 3), Scale3(z_axis, speed * (a * dt))));
    if (bb != zero) {
      const float g = speed * ((-bb) * dt);
      SetPosition(v, Add3(Row(v, 3), Scale3(Scale3(x_axis, g), LoadF32(base, kSidewaysFactor))));
    }
    const float unit = ConstantAxisFactor(k);
    if (d != zero) RotateRowsInPlace(k, v, turn({zero, k.one * unit, zero}, angle(-d)));
    if (c != zero) RotateRowsInPlace(k, v, turn(RefinedUnitVector(k, Row(v, 0)), angle(c)));
    if (b2 != zero) {
      RotateRowsInPlace(k, v, turn({zero, zero, k.one * unit}, angle(b2)));
    } else if (a2 != zero) {
      SetPosition(
          v, Add3(Row(v, 3), Scale3(Scale3(Scale3(y_axis, a2), dt), LoadF32(base, kClimbSpeed))));
    }
  }

  if (c2 != zero) {
    float value = LoadF32(base, pose + kPoseValue) - c2;
    if (value < LoadF32(base, kViewValueMin)) {
      value = LoadF32(base, kViewValueMin);
    } else if (value > LoadF32(base, kViewValueMax)) {
      value = LoadF32(base, kViewValueMax);
    }
    StoreF32(base, pose + kPoseValue, value);
  }

  OrthonormaliseRows(k, v);
  StoreTransform(base, b + kPadViewTransform, v);
  StoreQuaternion(base, pose + kPoseOrientation, QuaternionFromRows(k, v));
  for (int j = 0; j < 4; ++j) StoreF32(base, pose + kPosePosition + 4 * j, v.m[3][j]);
}
