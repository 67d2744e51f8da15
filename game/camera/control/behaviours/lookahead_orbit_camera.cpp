// The lookahead orbit camera: it circles the followed car either in its own orbit frame or fixed
// to the car's axes, looks at the car, slows its orbit when the world lies close ahead of it,
// and sweeps round the car while its sight line is blocked.
#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/control/behaviours/orbit_eye.h"
#include "game/camera/orbit_camera.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kViewValue = 0x820446C4;
constexpr uint32_t kUpHint = 0x82695670;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kToRadians = 0x820443A0;
constexpr uint32_t kLookaheadTime = 0x8200F9A0;
constexpr uint32_t kClearanceScale = 0x820117C0;
constexpr uint32_t kObstacleScale = 0x8200D098;
constexpr uint32_t kSweepAngle = 0x8200FBD4;
constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;

using LookaheadRef = GuestRef<LookaheadOrbitCameraBehaviour>;

uint32_t Eye(PPCContext& ctx, uint8_t* base, uint32_t scratch, LookaheadRef b, TargetRef car,
             float angle) {
  return ppc::Call(ctx, base, sub_82319D10, scratch, b, 0u, car, static_cast<double>(angle)).u32();
}

// The view looks from the eye at the look point; answers the distance between them.
float Pose(uint8_t* base, uint32_t view, uint32_t eye_at, const Vec3f& look) {
  const Vec3f eye = LoadVec3(base, eye_at);
  const Rows3 basis = LookAtBasis(base, eye, look, LoadVec3(base, kUpHint));
  StoreQuaternionFromBasis(base, view + kViewOrientation, basis, TraceOrder::kYZX);
  for (uint32_t i = 0; i < 16; i += 4)
    StoreU32(base, view + kViewPosition + i, LoadU32(base, eye_at + i));
  const Vec3f d = Sub(eye, look);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool Obstructed(PPCContext& ctx, uint8_t* base, LookaheadRef b, uint32_t view, float distance) {
  return ppc::Call(ctx, base, sub_82303F18,
                   kViewCameraObject.Load(base, GuestRef<ViewObject>(view)), view, 0u,
                   kLookaheadQueryIndex.Load(base, b), static_cast<double>(distance))
             .u8() != 0;
}
}  // namespace

// Orbit eye of the lookahead camera. r3 = output, r4 = behaviour, r6 = the followed car, f1 =
// angle (fixed to the car only); returns the output.
PPC_FUNC_IMPL(__imp__sub_82319D10) {
  const uint32_t out = ctx.r3.u32;
  const LookaheadRef b(ctx.r4.u32);
  const TargetRef car(ctx.r6.u32);
  const float angle = static_cast<float>(ctx.f1.f64);
  if (kAttachToTarget.Load(base, b) == 0) {
    OrbitEyeInFrame(ctx, base, out, b + kLookaheadFrame, kLookaheadAngle.Load(base, b),
                    kLookaheadHeight.Load(base, b), kLookaheadRadius.Load(base, b), car);
    ctx.r3.u64 = out;
    return;
  }
  const uint32_t body = kTargetBody.Load(base, car).address();
  const Vec3f up = LoadVec3(base, body + kFrameUp);
  const Vec3f v = Scale(LoadVec3(base, body + kFrameForward), kLookaheadRadius.Load(base, b));
  const Vec3f n = Normalise(base, up);
  const float a = angle * LoadF32(base, kToRadians);
  const float s = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(a)).f32();
  const float c = ppc::Call(ctx, base, sub_8259C400, static_cast<double>(a)).f32();
  const Vec3f turned = Turn(v, AxisAngleRows(base, n, s, c));
  const Vec3f centre = Add(LoadVec3(base, body + kFramePosition), Scale(up, LoadF32(base, kHalf)));
  StoreVec3(base, out, Add(centre, turned));
  ctx.r3.u64 = out;
}

// Lookahead orbit camera update. r3 = behaviour, r4 = view, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_8231EC40) {
  const LookaheadRef b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  StoreF32(base, view + kViewFieldOfView.offset, LoadF32(base, kViewValue));
  const TargetRef car(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kLookaheadTargetSlot.Load(base, b))
          .u32());
  const uint32_t body = kTargetBody.Load(base, car).address();
  ppc::GuestStackFrame frame(ctx, base, 80);
  const uint32_t scratch = frame.local(0), segment = frame.local(16), hit = frame.local(48);
  Vec3f look = LoadVec3(base, body + kFramePosition);
  look.y = look.y + kLookaheadLift.Load(base, b);
  const uint32_t look_fourth = LoadU32(base, body + kFramePosition + 12);

  if (kLookaheadHoldMotion.Load(base, b) == 0) {
    kLookaheadAngle.Store(
        base, b,
        std::fmaf(kLookaheadRate.Load(base, b) * dt, kLookaheadRateScale.Load(base, b),
                  kLookaheadAngle.Load(base, b)));
  }
  float distance =
      Pose(base, view, Eye(ctx, base, scratch, b, car, kLookaheadAngle.Load(base, b)), look);

  const bool attached = kAttachToTarget.Load(base, b) != 0;
  if (attached) {
    const float ahead = std::fmaf(kLookaheadRateScale.Load(base, b), LoadF32(base, kLookaheadTime),
                                  kLookaheadAngle.Load(base, b));
    const uint32_t eye2 = Eye(ctx, base, scratch, b, car, ahead);
    StoreVec3(base, segment, look);
    StoreU32(base, segment + 12, look_fourth);
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, segment + 16 + i, LoadU32(base, eye2 + i));
    const MachineRef owner(kLookaheadOwner.Load(base, b));
    if (ppc::Call(ctx, base, sub_82331990,
                  kFirstWorldQuery + kWorldQuerySize * kViewIndex.Load(base, owner), segment, hit)
            .u8() != 0) {
      const Vec3f h = Sub(LoadVec3(base, hit), look);
      if (kLookaheadRadius.Load(base, b) * LoadF32(base, kClearanceScale) >
          std::sqrt(h.x * h.x + h.y * h.y + h.z * h.z)) {
        kLookaheadRateScale.Store(
            base, b, kLookaheadRateScale.Load(base, b) * LoadF32(base, kObstacleScale));
      }
    }
  }
  bool obstructed = Obstructed(ctx, base, b, view, distance);
  if (!obstructed || attached) return;

  const float scale = kLookaheadRateScale.Load(base, b) * LoadF32(base, kObstacleScale);
  kLookaheadRateScale.Store(base, b, scale);
  const float step = kLookaheadRate.Load(base, b) * dt * scale;
  // A step of zero would sweep without end: no sweep then.
  if (step == 0) return;
  const int32_t count = ppc::TruncToS32(std::fabs(LoadF32(base, kSweepAngle) / step));
  for (int32_t i = 0; i < count && obstructed; ++i) {
    kLookaheadAngle.Store(base, b, kLookaheadAngle.Load(base, b) + step);
    distance =
        Pose(base, view, Eye(ctx, base, scratch, b, car, kLookaheadAngle.Load(base, b)), look);
    obstructed = Obstructed(ctx, base, b, view, distance);
  }
}
