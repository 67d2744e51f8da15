// The follow camera of behaviours 9 and 10: a chase position that rides partly on the car's
// body matrix and partly on the camera's own orbit, following the car's pitch and heading with
// lag, written into the view as an orientation quaternion and a position.
#include "game/camera/follow_camera.h"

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
constexpr uint32_t kSpeedScaleA = 0x82044398;
constexpr uint32_t kSpeedScaleB = 0x820449B0;
constexpr uint32_t kBlendRate = 0x8200ED80;
constexpr uint32_t kBlendGoal = 0x82002C04;
constexpr uint32_t kToRecordAngle = 0x820443A4;
constexpr uint32_t kToRadians = 0x820443A0;
constexpr uint32_t kShortFlatLength = 0x820443D8;
constexpr uint32_t kShakeAmount = 0x82044498;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kBasisRows = 0x82695070;  // three 16-byte rows
constexpr uint32_t kPitchAxis = 0x82695660;  // also the tilt axis
constexpr uint32_t kLagAxis = 0x82695670;
constexpr uint32_t kFallbackHeading = 0x82695680;

// Guest locals: the body matrix, the camera frame, the two flattened headings, the two follow
// factors.
constexpr uint32_t kLocalBody = 0;
constexpr uint32_t kLocalFrame = 64;
constexpr uint32_t kLocalHeadingCar = 128;
constexpr uint32_t kLocalHeadingCamera = 144;
constexpr uint32_t kLocalFactors = 160;
constexpr uint32_t kLocalsSize = 176;

// The turn by angle a (radians) about the unit axis n, with the sine and cosine from the C
// runtime.
Rows3 AxisTurn(PPCContext& ctx, uint8_t* base, const Vec3f& n, float angle) {
  const float s = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(angle)).f32();
  const float c = ppc::Call(ctx, base, sub_8259C400, static_cast<double>(angle)).f32();
  const float oc = LoadF32(base, image::kOneFloat) - c;
  Rows3 m;
  m.r[0] = {c + oc * n.x * n.x, oc * n.x * n.y + s * n.z, oc * n.x * n.z - s * n.y};
  m.r[1] = {oc * n.x * n.y - s * n.z, c + oc * n.y * n.y, oc * n.y * n.z + s * n.x};
  m.r[2] = {oc * n.x * n.z + s * n.y, oc * n.y * n.z - s * n.x, c + oc * n.z * n.z};
  return m;
}

// Turns rows [first, last] of the frame at `frame` by m, as directions.
void TurnRows(uint8_t* base, uint32_t frame, uint32_t first, uint32_t last, const Rows3& m) {
  for (uint32_t row = first; row <= last; ++row) {
    const uint32_t at = frame + 16 * row;
    StoreVec3(base, at, Turn(LoadVec3(base, at), m));
  }
}

// A flattened heading: (x, zero, z), or the fallback direction when it is too short or not a
// number, then normalised.
void FlatHeading(uint8_t* base, uint32_t out, const Vec3f& direction, uint32_t fourth) {
  const float x = direction.x, z = direction.z;
  if (x * x + z * z < LoadF32(base, kShortFlatLength) || std::isnan(x) || std::isnan(z)) {
    Copy16(base, out, kFallbackHeading);
  } else {
    StoreVec3(base, out, {x, LoadF32(base, image::kZeroFloat), z});
    StoreU32(base, out + 12, fourth);
  }
  StoreVec3(base, out, Normalise(base, LoadVec3(base, out)));
}

}  // namespace

// Follow camera update. r3 = behaviour, r4 = view, f1 = frame time step.
PPC_FUNC_IMPL(__imp__sub_82318848) {
  const GuestRef<FollowCameraBehaviour> behaviour(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double time_step = ctx.f1.f64;
  ppc::GuestStackFrame frame(ctx, base, kLocalsSize);
  const uint32_t body = frame.local(kLocalBody);
  const uint32_t cam = frame.local(kLocalFrame);
  const uint32_t heading_car = frame.local(kLocalHeadingCar);
  const uint32_t heading_camera = frame.local(kLocalHeadingCamera);
  const uint32_t factors = frame.local(kLocalFactors);

  const uint32_t slot = kFollowTargetSlot.Load(base, behaviour);
  const uint32_t slot_record = ppc::Call(ctx, base, sub_8232DA90, kRaceWorldData, slot).u32();
  const GuestRef<CameraTarget> target(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, slot).u32());

  const uint32_t target_body = kTargetBody.Load(base, target).address();
  for (uint32_t row = 0; row < 4; ++row) Copy16(base, body + 16 * row, target_body + 16 * row);
  Copy16(base, behaviour + kFollowTargetPosition, body + kFramePosition);
  const Vec3f m1 = LoadVec3(base, body + kFrameUp);
  const Vec3f m2 = LoadVec3(base, body + kFrameForward);
  const Vec3f m3 = LoadVec3(base, body + kFramePosition);

  const float one = LoadF32(base, image::kOneFloat);
  float speed_factor =
      kTargetSpeed.Load(base, target) * LoadF32(base, kSpeedScaleA) * LoadF32(base, kSpeedScaleB);
  if (speed_factor > one) speed_factor = one;
  ppc::Call(ctx, base, sub_822E6180, behaviour, factors, factors + 4,
            static_cast<double>(speed_factor));
  const float pitch_factor = LoadF32(base, factors);
  const float heading_factor = LoadF32(base, factors + 4);
  ppc::Call(ctx, base, sub_822E64E0, behaviour);

  // The share of the attached offset that rides on the car: per call, not per second.
  float blend = kAttachBlend.Load(base, behaviour);
  const float rate = LoadF32(base, kBlendRate);
  if (kFreeLookActive.Load(base, behaviour) == 0) {
    blend = blend + rate * (LoadF32(base, kBlendGoal) - blend);
  } else {
    blend = blend - blend * rate;
  }
  kAttachBlend.Store(base, behaviour, blend);

  const GuestRef<FollowCameraSettings> settings = kFollowSettings.Load(base, behaviour);
  const Vec3f attached = LoadVec3(base, settings + kAttachedOffset);
  const Vec3f carried = Scale(attached, blend);
  const MachineRef owner = kFollowOwner.Load(base, behaviour);
  if (LoadU8(base, kAlternateFlow) != 0) {
    ppc::Call(ctx, base, sub_82304270, target, owner, owner + kBehaviour32,
              behaviour + kExtraOffset, behaviour + kExtraOffset2, time_step);
  }
  const Vec3f target_point = Add(Add(m3, Turn(carried, Rows3{{LoadVec3(base, body), m1, m2}})),
                                 LoadVec3(base, behaviour + kExtraOffset));
  Vec3f orbit = Add(LoadVec3(base, settings + kBaseOffset), Sub(attached, carried));
  const uint32_t orbit_fourth = LoadU32(base, settings + kBaseOffset + 12);

  const double asin_pitch = ppc::Call(ctx, base, sub_8259C100, static_cast<double>(m2.y)).f64();
  const float pitch =
      static_cast<float>(static_cast<double>(LoadF32(base, kToRecordAngle)) * asin_pitch);
  float pitch_follow = kPitchFollow.Load(base, behaviour);
  pitch_follow = pitch_follow + pitch_factor * (pitch - pitch_follow);
  kPitchFollow.Store(base, behaviour, pitch_follow);

  for (uint32_t row = 0; row < 3; ++row) Copy16(base, cam + 16 * row, kBasisRows + 16 * row);
  const float to_radians = LoadF32(base, kToRadians);
  const Vec3f pitch_axis = Normalise(base, LoadVec3(base, kPitchAxis));
  const Rows3 r1 = AxisTurn(ctx, base, pitch_axis, -(to_radians * pitch_follow));
  TurnRows(base, cam, 0, 2, r1);
  orbit = Turn(orbit, r1);
  const Rows3 r2 = AxisTurn(ctx, base, Normalise(base, LoadVec3(base, kLagAxis)),
                            to_radians * kYawLag.Load(base, behaviour));
  TurnRows(base, cam, 0, 2, r2);
  orbit = Turn(orbit, r2);
  StoreVec3(base, cam + kFramePosition, orbit);
  StoreU32(base, cam + kFramePosition + 12, orbit_fourth);

  FlatHeading(base, heading_car, m2, LoadU32(base, body + kFrameForward + 12));
  FlatHeading(base, heading_camera, LoadVec3(base, cam + kFrameForward),
              LoadU32(base, cam + kFrameForward + 12));
  const float heading =
      ppc::Call(ctx, base, sub_822E6318, behaviour, heading_car, heading_camera,
                body + kFrameForward, cam + kFrameSide, static_cast<double>(heading_factor))
          .f32();
  if (kYawLagEnabled.Load(base, behaviour) != 0) {
    kYawLag.Store(base, behaviour, kYawLag.Load(base, behaviour) + heading);
  }
  ppc::Call(ctx, base, sub_822FC970, behaviour, kFreeLookYaw.at(behaviour),
            kFovOffset.at(behaviour), cam, static_cast<double>(heading));

  const Rows3 r3 = AxisTurn(ctx, base, Normalise(base, m1),
                            to_radians * (kFreeLookYaw.Load(base, behaviour) + heading));
  TurnRows(base, cam, 0, 3, r3);
  StoreVec3(base, cam + kFramePosition, Add(LoadVec3(base, cam + kFramePosition), target_point));

  // Tilt about the camera's own axis: the turn multiplies from the other side.
  const Rows3 r4 = AxisTurn(ctx, base, pitch_axis, to_radians * kTiltAngle.Load(base, settings));
  const Vec3f rows[3] = {LoadVec3(base, cam), LoadVec3(base, cam + kFrameUp),
                         LoadVec3(base, cam + kFrameForward)};
  const float zero = LoadF32(base, image::kZeroFloat);
  const Vec3f position = LoadVec3(base, cam + kFramePosition);
  for (uint32_t i = 0; i < 3; ++i) {
    const Vec3f& k = r4.r[i];
    StoreVec3(base, cam + 16 * i,
              Add(Add(Scale(rows[0], k.x), Scale(rows[1], k.y)), Scale(rows[2], k.z)));
  }
  StoreVec3(base, cam + kFramePosition,
            Add(position, Scale(Add(Add(rows[0], rows[1]), rows[2]), zero)));
  StoreU32(base, cam + kFramePosition + 12, LoadU32(base, kPitchAxis + 12));

  ppc::Call(ctx, base, sub_822E6408, behaviour, cam, view, slot_record);

  const Vec3f a = Normalise(base, LoadVec3(base, cam));
  const Vec3f b = Normalise(base, LoadVec3(base, cam + kFrameUp));
  const Vec3f g = Normalise(base, LoadVec3(base, cam + kFrameForward));
  StoreVec3(base, cam, a);
  StoreVec3(base, cam + kFrameUp, b);
  StoreVec3(base, cam + kFrameForward, g);
  StoreVec3(base, cam + kFramePosition,
            Add(LoadVec3(base, cam + kFramePosition), LoadVec3(base, behaviour + kExtraOffset)));

  StoreQuaternionFromBasis(base, view + kViewOrientation, Rows3{{a, b, g}}, TraceOrder::kXYZ);
  Copy16(base, view + kViewPosition, cam + kFramePosition);

  ppc::Call(ctx, base, sub_8230EBF8, behaviour, view, target);

  const Vec3f seen = LoadVec3(base, view + kViewPosition);
  const Vec3f car = LoadVec3(base, kTargetBody.Load(base, target) + kFramePosition);
  const Vec3f d = Sub(seen, car);
  kTargetDistance.Store(base, behaviour, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));

  ppc::Call(ctx, base, sub_822FCF58, behaviour, target,
            static_cast<double>(LoadF32(base, kShakeAmount)));
}
