// The follow view's enter: the view put at once into its rest pose behind the followed vehicle,
// the base frame tilted by the vehicle's pitch, turned to its heading and rolled by the tuning
// set's angle, with the behaviour's running values reset for the update.
#include <cmath>

#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/follow_camera.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kEnterWord = 0x82CDFFD8;
constexpr uint32_t kVehicleTransform = 516;  // address word of the vehicle object
constexpr uint32_t kViewOffsetRow = 0;       // of the tuning values: the view offset vector
constexpr uint32_t kPivotOffset = 16;
constexpr uint32_t kRollAngle = 48;

constexpr uint32_t kClampLow = 0x8200ED30;  // double
constexpr uint32_t kLowBound = 0x8200D098;  // also the factor that turns the heading's sign
constexpr uint32_t kAngleFromRadians = 0x820443A4;
constexpr uint32_t kRadiansFromAngle = 0x820443A0;
constexpr uint32_t kShortestHorizontal = 0x820443D8;  // squared length
constexpr uint32_t kEnterValue92 = 0x82044774;
constexpr uint32_t kEnterFieldOfView = 0x82044778;
constexpr uint32_t kBaseRows[3] = {0x82695070, 0x82695080, 0x82695090};
constexpr uint32_t kPitchAxis = 0x82695660;
constexpr uint32_t kHeadingAxis = 0x82695670;
constexpr uint32_t kFallbackDirection = 0x82695680;

using FollowRef = GuestRef<FollowCameraBehaviour>;

float Library(PPCContext& ctx, uint8_t* base, PPCFunc* f, float x) {
  return ppc::Call(ctx, base, f, static_cast<double>(x)).f32();
}
}  // namespace

// Enter: r3 = behaviour, r4 = the machine's view. Answers 1.
PPC_FUNC_IMPL(__imp__sub_822FBA00) {
  const FollowRef b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  kFreeLookYaw.Store(base, b, zero);
  kFovOffset.Store(base, b, zero);
  kYawLagEnabled.Store(base, b, 1);
  kFreeLookActive.Store(base, b, 0);
  kFollowValue92.Store(base, b, LoadF32(base, kEnterValue92));
  kFollowEnterWord.Store(base, b, LoadU64(base, kEnterWord));

  const uint32_t vehicle =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kFollowTargetSlot.Load(base, b)).u32();
  const uint32_t transform = LoadU32(base, vehicle + kVehicleTransform);
  Vec3f t[4];
  for (uint32_t i = 0; i < 4; ++i) t[i] = LoadVec3(base, transform + 16 * i);
  const uint32_t tuning = LoadU32(base, b + kFollowSettings.offset);
  const Vec3f o = LoadVec3(base, tuning + kPivotOffset);
  const Vec3f pivot = Add(Add(Add(t[3], Scale(t[0], o.x)), Scale(t[1], o.y)), Scale(t[2], o.z));

  Vec3f frame[4] = {LoadVec3(base, kBaseRows[0]), LoadVec3(base, kBaseRows[1]),
                    LoadVec3(base, kBaseRows[2]), LoadVec3(base, tuning + kViewOffsetRow)};
  const float to_angle = LoadF32(base, kAngleFromRadians);
  const float to_radians = LoadF32(base, kRadiansFromAngle);
  auto rotate = [&](const Vec3f& axis, float angle, uint32_t rows) {
    const Vec3f a = Normalise(base, axis);
    const float theta = angle * to_radians;
    const float sn = Library(ctx, base, sub_8259C328, theta);
    const float cs = Library(ctx, base, sub_8259C400, theta);
    for (uint32_t i = 0; i < rows; ++i) frame[i] = RotateAbout(frame[i], a, sn, cs, one);
  };

  kPitchFollow.Store(base, b, Library(ctx, base, sub_8259C100, t[2].y) * to_angle);
  kYawLag.Store(base, b, zero);
  rotate(LoadVec3(base, kPitchAxis), -kPitchFollow.Load(base, b), 4);

  // The heading between the pitched frame's and the vehicle's horizontal directions.
  const float shortest = LoadF32(base, kShortestHorizontal);
  auto horizontal = [&](const Vec3f& v) {
    if (v.x * v.x + v.z * v.z < shortest || std::isnan(v.x) || std::isnan(v.z)) {
      return LoadVec3(base, kFallbackDirection);
    }
    return Vec3f{v.x, zero, v.z};
  };
  float d = Dot(Normalise(base, horizontal(frame[2])), Normalise(base, horizontal(t[2])));
  if (d - one >= 0) d = static_cast<float>(LoadF64(base, kNormaliseOne));
  const float low = LoadF32(base, kLowBound);
  if (d - low < 0 || std::isnan(d)) d = static_cast<float>(LoadF64(base, kClampLow));
  float heading = Library(ctx, base, sub_8259C108, d) * to_angle;
  if (Dot(t[2], frame[0]) < zero) heading = low * heading;
  kYawLag.Store(base, b, kYawLag.Load(base, b) + heading);
  rotate(LoadVec3(base, kHeadingAxis), heading, 4);

  const Vec3f eye = Add(pivot, frame[3]);
  rotate(frame[3], LoadF32(base, tuning + kRollAngle), 3);
  StoreQuaternionFromBasis(base, view + kViewOrientation, Rows3{{frame[0], frame[1], frame[2]}},
                           TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, eye);
  StoreU32(base, view + kViewFieldOfView.offset, LoadU32(base, kEnterFieldOfView));
  const Vec3f gap = Sub(t[3], eye);
  kTargetDistance.Store(base, b, std::sqrt(Dot(gap, gap)));

  StoreVec3(base, b + kExtraOffset, {zero, zero, zero});
  kFreeLookEnabled.Store(base, b, 1);
  StoreF32(base, b + kExtraOffset2, zero);
  ctx.r3.u64 = 1;
}
