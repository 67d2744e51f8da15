// The object-chasing fixed-point view: the viewpoint at a stored point drifting along a fixed
// direction with its elapsed time, turned to a chase point that relaxes its speed towards a
// cruising speed while it is outside the chase radius of the followed object and towards zero
// within it; the field of view zooms once over the zoom time.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct ChasePointBehaviour;
template <typename T>
using ChaseField = rex::Field<ChasePointBehaviour, T>;
constexpr ChaseField<MachineRef> kChaseOwner{4};
constexpr uint32_t kChaseBasePoint = 32;
constexpr uint32_t kChasePoint = 48;
constexpr ChaseField<float> kChaseElapsed{64};
constexpr ChaseField<float> kChaseSpeed{68};
constexpr ChaseField<uint32_t> kChaseObject{72};
constexpr ChaseField<uint8_t> kChaseShown{76};

constexpr uint32_t kObjectMatrix = 516;
constexpr uint32_t kMatrixPosition = 48;
constexpr uint32_t kFrameClock = 0x8284663C;  // the main game object's +92

constexpr uint32_t kZoomStart = 0x82694E38;       // Z0
constexpr uint32_t kZoomEnd = 0x82694E3C;         // Z1
constexpr uint32_t kFixedScale = 0x82694E40;      // kA
constexpr uint32_t kDriftScale = 0x82694E44;      // kB
constexpr uint32_t kZoomTime = 0x82694E48;        // TZ
constexpr uint32_t kRelaxRate = 0x82694E4C;       // kR
constexpr uint32_t kCruiseSpeed = 0x82694E50;     // VS
constexpr uint32_t kChaseRadius = 0x82694E54;     // RC
constexpr uint32_t kFixedOffset = 0x82695270;     // V1
constexpr uint32_t kDriftDirection = 0x82695280;  // V2
constexpr uint32_t kChaseRadiusSquared = 0x82AB2024;
constexpr uint32_t kShortestChase = 0x820443D8;  // squared length
}  // namespace

// Initialiser (class slot 5): r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F6E20) {
  const GuestRef<ChasePointBehaviour> b(ctx.r3.u32);
  const MachineRef machine(ctx.r4.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const float zero = LoadF32(base, kCameraZero);
  StoreVec3(base, b + kChaseBasePoint, {zero, zero, zero});
  StoreVec3(base, b + kChasePoint, {zero, zero, zero});
  kChaseElapsed.Store(base, b, zero);
  kChaseSpeed.Store(base, b, zero);
  kChaseShown.Store(base, b, 0);
  kChaseObject.Store(base, b, static_cast<uint32_t>(kPlayerSlot.Load(base, machine)));
}

// Pose: r3 = behaviour, r4 = the machine's view, f1 = the time step.
PPC_FUNC_IMPL(__imp__sub_822F6E88) {
  const GuestRef<ChasePointBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const MachineRef machine = kChaseOwner.Load(base, b);
  const uint32_t player = kViewIndex.Load(base, machine);
  const uint32_t object =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kChaseObject.Load(base, b)).u32();
  const Vec3f p = LoadVec3(base, LoadU32(base, object + kObjectMatrix) + kMatrixPosition);

  const float elapsed = kChaseElapsed.Load(base, b);
  const Vec3f fixed = Scale(LoadVec3(base, kFixedOffset), LoadF32(base, kFixedScale));
  const Vec3f drift = Scale(LoadVec3(base, kDriftDirection), LoadF32(base, kDriftScale));
  const Vec3f eye = Add(Add(LoadVec3(base, b + kChaseBasePoint), fixed), Scale(drift, elapsed));

  const float radius = LoadF32(base, kChaseRadius);
  StoreF32(base, kChaseRadiusSquared, radius * radius);
  const Vec3f chase = LoadVec3(base, b + kChasePoint);
  const Vec3f d = Sub(p, chase);
  const float q = Dot(d, d);
  const float goal =
      !(q < radius * radius) ? LoadF32(base, kCruiseSpeed) : LoadF32(base, kCameraZero);
  const Vec3f w = !(q < LoadF32(base, kShortestChase)) ? Normalise(base, d) : d;
  const float frame_step = ppc::Call(ctx, base, sub_8210B3C8, kFrameClock).f32();
  const float v = kChaseSpeed.Load(base, b);
  const float speed = v + frame_step * (goal - v * LoadF32(base, kRelaxRate));
  kChaseSpeed.Store(base, b, speed);
  const Vec3f next = Add(chase, Scale(w, speed));
  StoreVec3(base, b + kChasePoint, next);

  StoreQuaternionFromBasis(base, view + kViewOrientation, LookAtRows(base, eye, next),
                           TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, eye);
  float r = elapsed / LoadF32(base, kZoomTime);
  if (r >= LoadF32(base, kCameraOne)) r = LoadF32(base, kCameraOne);
  const float z0 = LoadF32(base, kZoomStart);
  StoreF32(base, view + kViewFieldOfView.offset, z0 + r * (LoadF32(base, kZoomEnd) - z0));
  kChaseElapsed.Store(base, b, elapsed + dt);

  ppc::GuestStackFrame frame(ctx, base, 16);
  StoreVec3(base, frame.local(0), next);
  ppc::Call(ctx, base, sub_822EC908, LoadU32(base, view + kViewCameraObject.offset), view,
            frame.local(0), player);
  const uint32_t shown =
      ppc::Call(ctx, base, sub_822EDAE0, view, kChaseObject.Load(base, b), player).u32();
  kChaseShown.Store(base, b, static_cast<uint8_t>(shown & 0xFF));
}
