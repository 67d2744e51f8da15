// The swaying orbit camera: it circles the followed car at a height and radius, rolls about its
// sight line with a rate that swings over randomly drawn periods, keeps its eye on the ground
// and moves round the car while the sight line is blocked.
#include <cmath>

#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/control/behaviours/orbit_eye.h"
#include "game/camera/orbit_camera.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kToRadians = 0x820443A0;
constexpr uint32_t kUnitScale = 0x820443D8;
constexpr uint32_t kViewValue = 0x820446C4;
constexpr uint32_t kLeadDecay = 0x8200F980;
constexpr uint32_t kPhaseScale = 0x8200FBD4;
constexpr uint32_t kPhaseOffset = 0x82010C4C;  // also the orbit step of a sight retry
constexpr int kSightRetries = 4;

using OrbitRef = GuestRef<SwayOrbitCameraBehaviour>;

float Sine(PPCContext& ctx, uint8_t* base, float a) {
  return ppc::Call(ctx, base, sub_8259C328, static_cast<double>(a)).f32();
}
float Cosine(PPCContext& ctx, uint8_t* base, float a) {
  return ppc::Call(ctx, base, sub_8259C400, static_cast<double>(a)).f32();
}

// Eye, camera matrix, view pose and sight test for the current orbit angle; true when the
// sight line is blocked.
bool PoseAndTest(PPCContext& ctx, uint8_t* base, OrbitRef b, uint32_t view, TargetRef car) {
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t eye = ppc::Call(ctx, base, sub_823185D0, frame.local(), b, 0u, car,
                                   static_cast<double>(kOrbitAngle.Load(base, b)))
                             .u32();
    Copy16(base, b + kOrbitEye, eye);
  }
  const Vec3f eye = LoadVec3(base, b + kOrbitEye);
  const Vec3f look = LoadVec3(base, b + kLookTarget);
  const float roll = kRollAngle.Load(base, b) * LoadF32(base, kToRadians);
  const Vec3f n = Normalise(base, Sub(eye, look));
  const float s = Sine(ctx, base, roll);
  const float c = Cosine(ctx, base, roll);
  const Rows3 r = AxisAngleRows(base, n, s, c);
  const float k0 = LoadF32(base, kCameraZero);
  const Vec3f hint = Normalise(base, {std::fmaf(k0, r.r[2].x, std::fmaf(k0, r.r[0].x, r.r[1].x)),
                                      std::fmaf(k0, r.r[2].y, std::fmaf(k0, r.r[0].y, r.r[1].y)),
                                      std::fmaf(k0, r.r[2].z, std::fmaf(k0, r.r[0].z, r.r[1].z))});
  const Rows3 basis = LookAtBasis(base, eye, look, hint);
  for (uint32_t row = 0; row < 3; ++row)
    StoreVec3(base, b + kOrbitCameraMatrix + 16 * row, basis.r[row]);
  StoreQuaternionFromBasis(base, view + kViewOrientation, basis, TraceOrder::kYZX);
  Copy16(base, view + kViewPosition, b + kOrbitEye);
  const Vec3f d = Sub(eye, look);
  const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return ppc::Call(ctx, base, sub_82303F18,
                   kViewCameraObject.Load(base, GuestRef<ViewObject>(view)), view, 0u,
                   kOrbitQueryIndex.Load(base, b), static_cast<double>(distance))
             .u8() != 0;
}
}  // namespace

// Orbit eye. r3 = output vector, r4 = behaviour, r6 = the followed car; returns the output.
PPC_FUNC_IMPL(__imp__sub_823185D0) {
  const uint32_t out = ctx.r3.u32;
  const OrbitRef b(ctx.r4.u32);
  const TargetRef car(ctx.r6.u32);
  OrbitEyeInFrame(ctx, base, out, b + kOrbitFrame, kOrbitAngle.Load(base, b),
                  kOrbitHeight.Load(base, b), kOrbitRadius.Load(base, b), car);
  ctx.r3.u64 = out;
}

// Swaying orbit camera update. r3 = behaviour, r4 = view, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_8231D838) {
  const OrbitRef b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  StoreF32(base, view + kViewFieldOfView.offset, LoadF32(base, kViewValue));
  const TargetRef car(
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kOrbitTargetSlot.Load(base, b)).u32());
  const uint32_t body = kTargetBody.Load(base, car).address();

  const uint32_t look = b + kLookTarget;
  if (kCoastTarget.Load(base, b) == 0) {
    Copy16(base, look, body + kFramePosition);
  } else {
    const float lead = kLeadFactor.Load(base, b) * LoadF32(base, kLeadDecay);
    kLeadFactor.Store(base, b, lead);
    const Vec3f v = LoadVec3(base, car + kTargetVelocity);
    const Vec3f t = LoadVec3(base, look);
    StoreVec3(base, look,
              {std::fmaf(v.x * dt, lead, t.x), std::fmaf(v.y * dt, lead, t.y),
               std::fmaf(v.z * dt, lead, t.z)});
  }
  StoreF32(base, look + 4, LoadF32(base, look + 4) + kTargetLift.Load(base, b));

  if (kHoldMotion.Load(base, b) == 0) {
    const float t = kSwayTime.Load(base, b) / kSwayPeriod.Load(base, b);
    kOrbitAngle.Store(base, b,
                      std::fmaf(kOrbitRate.Load(base, b) * dt, kOrbitRateScale.Load(base, b),
                                kOrbitAngle.Load(base, b)));
    const float c = Cosine(ctx, base,
                           std::fmaf(t, LoadF32(base, kPhaseScale), LoadF32(base, kPhaseOffset)) *
                               LoadF32(base, kToRadians));
    const float q = c >= LoadF32(base, kCameraZero) ? c * c : -(c * c);
    const float time = kSwayTime.Load(base, b) + dt;
    kSwayTime.Store(base, b, time);
    kRollAngle.Store(base, b, std::fmaf(dt, q * kSwayRate.Load(base, b), kRollAngle.Load(base, b)));
    if (time > kSwayPeriod.Load(base, b)) {
      kSwayTime.Store(base, b, time - kSwayPeriod.Load(base, b));
      const uint32_t word = containers::StepRandom(*kOrbitRandom.In(b).get(base));
      const float u = static_cast<float>(static_cast<double>(word)) * LoadF32(base, kUnitScale);
      const float low = kSwayPeriodMin.Load(base, b);
      kSwayPeriod.Store(base, b, std::fmaf(kSwayPeriodMax.Load(base, b) - low, u, low));
    }
  }

  bool blocked = PoseAndTest(ctx, base, b, view, car);
  for (int retry = 0; blocked && retry < kSightRetries; ++retry) {
    kOrbitAngle.Store(base, b, kOrbitAngle.Load(base, b) + LoadF32(base, kPhaseOffset));
    blocked = PoseAndTest(ctx, base, b, view, car);
  }
}
