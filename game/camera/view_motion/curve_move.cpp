// A scripted camera move: the camera rides one quadratic curve and looks at a point riding a
// second, the progress advancing at a speed that depends on the progress.
#include <cmath>

#include "game/camera/camera_vectors.h"
#include "game/camera/view_motion/rigid_transform.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct CurveMoveBehaviour;
template <typename T>
using CurveMoveField = Field<CurveMoveBehaviour, T>;
constexpr CurveMoveField<uint8_t> kMoveFinished{9};
constexpr uint32_t kPositionCurve = 32;  // three control points, 16 bytes apart
constexpr uint32_t kLookCurve = 80;
constexpr CurveMoveField<float> kMoveSpeed{128};
constexpr CurveMoveField<float> kMoveProgress{132};
constexpr CurveMoveField<float> kLookProgress{136};

constexpr uint32_t kMoveUp = 0x82695240;
constexpr uint32_t kSpeedA1 = 0x8200FE18, kSpeedA2 = 0x8200FDEC, kSpeedA3 = 0x82044674,
                   kLookRate = 0x82044CA8;
constexpr uint32_t kFinishedAt = 0x8200F980;
constexpr uint32_t kPoseOrientation = 32, kPosePosition = 48;

Vec3f Lerp(const Vec3f& a, const Vec3f& b, float t) { return Add(a, Scale(Sub(b, a), t)); }

Vec3f OnCurve(const uint8_t* base, uint32_t curve, float t) {
  const Vec3f p0 = LoadVec3(base, curve), p1 = LoadVec3(base, curve + 16),
              p2 = LoadVec3(base, curve + 32);
  return Lerp(Lerp(p0, p1, t), Lerp(p1, p2, t), t);
}
}  // namespace

// r3 = behaviour, r4 = view pose, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_822DC6F8) {
  const GuestRef<CurveMoveBehaviour> b(ctx.r3.u32);
  const uint32_t pose = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const RigidConstants k = RigidConstants::Read(base);
  const float t = kMoveProgress.Load(base, b);
  if (t < k.one) {
    const float g = std::fmaf(t, LoadF32(base, kSpeedA1), k.half);
    const float c = std::fmaf(t, LoadF32(base, kSpeedA2), LoadF32(base, kSpeedA3)) - g;
    const float e = std::fmaf(c, t, g);
    const float speed = e * e;
    kMoveSpeed.Store(base, b, speed);
    kMoveProgress.Store(base, b, std::fmaf(speed, dt, t));
    kLookProgress.Store(base, b, speed * LoadF32(base, kLookRate));
  }
  const Vec3f a = OnCurve(base, b + kPositionCurve, kMoveProgress.Load(base, b));
  const Vec3f look = OnCurve(base, b + kLookCurve, kLookProgress.Load(base, b));
  const Vec3f d = Sub(look, a);
  const Vec3f f = ScaleByInverseRoot(base, d, std::fmaf(d.y, d.y, std::fmaf(d.x, d.x, d.z * d.z)));
  const Vec3f u = LoadVec3(base, kMoveUp);
  const Vec3f r0 = {std::fmaf(f.z, u.y, -(f.y * u.z)), std::fmaf(u.z, f.x, -(f.z * u.x)),
                    std::fmaf(u.x, f.y, -(f.x * u.y))};
  const Vec3f r =
      ScaleByInverseRoot(base, r0, std::fmaf(r0.x, r0.x, std::fmaf(r0.z, r0.z, r0.y * r0.y)));
  const Vec3f v = {std::fmaf(r.z, f.y, -(r.y * f.z)), std::fmaf(r.x, f.z, -(r.z * f.x)),
                   std::fmaf(r.y, f.x, -(r.x * f.y))};
  Transform rows{};
  const Vec3f axes[3] = {r, v, f};
  for (int i = 0; i < 3; ++i) {
    rows.m[i][0] = axes[i].x;
    rows.m[i][1] = axes[i].y;
    rows.m[i][2] = axes[i].z;
  }
  StoreQuaternion(base, pose + kPoseOrientation, QuaternionFromRows(k, rows));
  StoreVec3(base, pose + kPosePosition, a);
  if (kMoveProgress.Load(base, b) > LoadF32(base, kFinishedAt)) kMoveFinished.Store(base, b, 1);
}
