// View transitions: the request that starts a blended change of state (or switches or enters at
// once when no blend is needed), the simple blend along a line with its easing and clocks, and
// the spline position through the transition's four view positions.
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kInstantWindowTop = 0x820443B8;
constexpr uint32_t kInstantWindowBottom = 0x8200ED28;
constexpr uint32_t kSubstituteDuration = 0x820443C8;
constexpr uint32_t kEaseTwo = 0x82009594;
constexpr uint32_t kEaseThree = 0x8202C4D4;
// A change out of one of the point states 25 to 29 blends even when that state is not active.
constexpr uint32_t kFirstPointState = 25;
constexpr uint32_t kLastPointState = 29;
// Curve modes: 2 always blends; 0 is linear, 1 a smoothstep of a smoothstep, 3 a smoothstep.
enum CurveMode : uint32_t { kLinear = 0, kDoubleSmooth = 1, kAlwaysBlend = 2, kSmooth = 3 };

using TransitionRef = GuestRef<BlendBehaviour>;
constexpr rex::Field<BlendBehaviour, MachineRef> kTransitionOwner{4};

uint64_t StateBit(int32_t state) {
  return static_cast<uint32_t>(state) < 64 ? uint64_t{1} << state : 0;
}
// The clock a transition's blend is measured on; a clock mode past the known ones reads as the
// blend's own start, so its blend never moves.
float ClockReading(const uint8_t* base, TransitionRef t, MachineRef machine) {
  switch (kBlendClockMode.Load(base, t)) {
    case kBlendOnUpdateClock:
      return kUpdateClock.Load(base, machine);
    case kBlendOnGameClock:
      return kGameClock.Load(base, machine);
    case kBlendUnclocked:
      return kBlendOwnClock.Load(base, t);
    default:
      return kBlendStartClock.Load(base, t);
  }
}
}  // namespace

// Transition request: r3 = transition, r4 = from state A, r5 = to state B, r7 = curve mode, r8 =
// clock mode, f1 = duration.
PPC_FUNC_IMPL(__imp__sub_822F7448) {
  const TransitionRef t(ctx.r3.u32);
  const int32_t from = ctx.r4.s32;
  const uint32_t to = ctx.r5.u32;
  const uint32_t mode = ctx.r7.u32;
  const uint32_t clock = ctx.r8.u32;
  float duration = static_cast<float>(ctx.f1.f64);
  const MachineRef machine = kTransitionOwner.Load(base, t);
  const bool in_window = LoadF32(base, kInstantWindowBottom) <= duration &&
                         duration <= LoadF32(base, kInstantWindowTop);
  const bool point_state = from >= static_cast<int32_t>(kFirstPointState) &&
                           from <= static_cast<int32_t>(kLastPointState);
  if (mode != kAlwaysBlend && !point_state &&
      (kActiveMask.Load(base, machine) & StateBit(from)) == 0) {
    ppc::Call(ctx, base, sub_822EFBC0, machine, to);
    return;
  }
  if (mode != kAlwaysBlend && in_window) {
    ppc::Call(ctx, base, sub_822EF9D0, machine, to);
    return;
  }
  if (static_cast<uint32_t>(from) == to) return;

  kBlendFromState.Store(base, t, static_cast<uint32_t>(from));
  kBlendToState.Store(base, t, to);
  kTransitionKind.Store(base, t, mode);
  kBlendClockMode.Store(base, t, clock);
  if (in_window) duration = LoadF32(base, kSubstituteDuration);
  kBlendDuration.Store(base, t, duration);
  kBlendByte468.Store(base, t, 0);
  switch (clock) {
    case kBlendOnUpdateClock:
      kBlendStartClock.Store(base, t, kUpdateClock.Load(base, machine));
      break;
    case kBlendOnGameClock:
      kBlendStartClock.Store(base, t, kGameClock.Load(base, machine));
      break;
    case kBlendUnclocked:
      kBlendStartClock.Store(base, t, LoadF32(base, kCameraZero));
      kBlendOwnClock.Store(base, t, LoadF32(base, kCameraZero));
      break;
    default:
      break;
  }
  kBlendClock.Store(base, t, kBlendStartClock.Load(base, t));
  // The from state hands its place to the transition without being left.
  kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) & ~StateBit(from));
  ppc::Call(ctx, base, sub_822EF9D0, machine, kTransitionState.Load(base, t));
}

// Simple blend: r3 = transition, r4 = the machine's view, f1 = time step. Moves the viewpoint along
// the blend's line, aimed at its look point, and the field of view between its ends; leaves the
// transition's own state once the blend is complete.
PPC_FUNC_IMPL(__imp__sub_822F75E8) {
  const TransitionRef t(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const MachineRef machine = kTransitionOwner.Load(base, t);
  if (kBlendClockMode.Load(base, t) == kBlendUnclocked) {
    kBlendOwnClock.Store(base, t, kBlendOwnClock.Load(base, t) + dt);
  }
  const float reading = ClockReading(base, t, machine);
  const float f = (reading - kBlendStartClock.Load(base, t)) / kBlendDuration.Load(base, t);
  if (f >= LoadF32(base, kCameraOne)) {
    ppc::Call(ctx, base, sub_822EFA40, machine, kTransitionState.Load(base, t));
    return;
  }
  const float k2 = LoadF32(base, kEaseTwo), k3 = LoadF32(base, kEaseThree);
  auto ease = [&](float v) { return v * (v * (k3 - k2 * v)); };
  float s = f;  // linear, and for curve modes without an easing of their own
  switch (kTransitionKind.Load(base, t)) {
    case kDoubleSmooth:
      s = ease(ease(f));
      break;
    case kSmooth:
      s = ease(f);
      break;
    default:
      break;
  }
  const Vec3f start = LoadVec3(base, t + kBlendLineStart);
  const Vec3f end = LoadVec3(base, t + kBlendLineEnd);
  const Vec3f p = Add(start, Scale(Sub(end, start), s));
  const Vec3f look = LoadVec3(base, t + kBlendLookPoint);

  // Look-at frame with the up hint (zero, 1, zero); the frame is not re-orthonormalised.
  const float zero = LoadF32(base, kCameraZero);
  const Vec3f n = Normalise(base, Sub(look, p));
  const Vec3f side = Normalise(base, {n.z - zero * n.y, zero * n.x - zero * n.z, zero * n.y - n.x});
  StoreQuaternionFromBasis(base, view + kViewOrientation, Rows3{{side, Cross(n, side), n}},
                           TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, p);
  const float fov0 = kBlendStartFieldOfView.Load(base, t);
  kViewFieldOfView.Store(base, GuestRef<ViewObject>(view),
                         fov0 + s * (kBlendEndFieldOfView.Load(base, t) - fov0));
}

// Spline position: r3 = transition, r4 = result, f1 = parameter. The Catmull-Rom point through the
// positions of the transition's four view blocks, from the second (0) to the third (1).
PPC_FUNC_IMPL(__imp__sub_822F7A18) {
  const TransitionRef t(ctx.r3.u32);
  const uint32_t result = ctx.r4.u32;
  const double u = ctx.f1.f64;
  ppc::GuestStackFrame frame(ctx, base, 80);
  for (uint32_t i = 0; i < 4; ++i) {
    Copy16(base, frame.local(16 * i), t + kBlendViewPositions[i]);
  }
  ppc::Call(ctx, base, sub_822EF0B0, frame.local(64), frame.local(0), frame.local(16),
            frame.local(32), frame.local(48), u);
  Copy16(base, result, frame.local(64));
}
