// The timed view shake: a behaviour started with a mode and a clock selector beside the running
// view, which perturbs the view every frame by up to seven curve channels (three rotations in the
// view's own frame, three offsets along its axes and a field-of-view change), drives the
// controller's vibration in two modes, and leaves its state when its time is up.
#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
// Behaviour start fields, and the shake's own.
struct ShakeBehaviour;
template <typename T>
using ShakeField = rex::Field<ShakeBehaviour, T>;
constexpr ShakeField<MachineRef> kShakeOwner{4};
constexpr ShakeField<float> kShakeElapsed{20};
constexpr ShakeField<float> kShakeDuration{24};
constexpr ShakeField<float> kShakeIntensity{28};
constexpr ShakeField<uint32_t> kStartMode{36};
constexpr ShakeField<uint32_t> kClockSelector{40};
constexpr ShakeField<uint32_t> kOwnState{44};

constexpr uint32_t kFrameTimer = main_game::kMainGameObject + main_game::kFrameTimeRecord;
constexpr uint32_t kControllers = main_game::kMainGameObject + main_game::kControllerManager;
constexpr uint32_t kAllMotors = 0xFFFF;

constexpr uint32_t kFirstRotationAxis = 0x82695090;
constexpr uint32_t kAngleUnit = 0x820443A0;
constexpr uint32_t kQuaternionScale = 0x820443B4;

constexpr uint32_t kEndlessMode = 2;
constexpr uint32_t kLastMode = 12;
// Channels: A (roll about row 0), B (about row 1; the vibration level), C (about the fixed
// axis), D (along the view's forward), E (along its side), F (field of view), G (along its up).
enum Channel { kA, kB, kC, kD, kE, kF, kG, kChannelCount };
struct CurveUse {
  Channel channel;
  uint32_t curve;  // `ShakeCurve` record
};
struct ModeCurves {
  uint32_t count;
  CurveUse uses[5];
  bool vibrates;
};
// Per mode, the curves in the order they are evaluated.
constexpr ModeCurves kModes[kLastMode + 1] = {
    {5,
     {{kA, 0x82694BAC}, {kC, 0x82694BC4}, {kE, 0x82AB1F9C}, {kG, 0x82AB1FB4}, {kF, 0x82AB1FCC}},
     false},
    {1, {{kF, 0x82694BDC}}, false},
    {3, {{kA, 0x82694BF4}, {kE, 0x82694C0C}, {kD, 0x82694C24}}, false},
    {4, {{kA, 0x82694C6C}, {kB, 0x82694C54}, {kC, 0x82694C6C}, {kD, 0x82694C3C}}, false},
    {2, {{kB, 0x82694C9C}, {kA, 0x82694C84}}, true},
    {1, {{kA, 0x8269583C}}, false},
    {3, {{kA, 0x826956E8}, {kB, 0x826956D0}, {kC, 0x82695808}}, false},
    {3, {{kA, 0x8269586C}, {kB, 0x82695700}, {kC, 0x82695854}}, false},
    {2, {{kA, 0x82694D14}, {kB, 0x82694D2C}}, false},
    {3, {{kA, 0x82694D44}, {kB, 0x82694D5C}, {kC, 0x82694D74}}, false},
    {4, {{kA, 0x82694DA4}, {kB, 0x82694DBC}, {kC, 0x82694DD4}, {kD, 0x82694D8C}}, true},
    {2, {{kB, 0x82694CCC}, {kA, 0x82694CB4}}, false},
    {3, {{kA, 0x82694DEC}, {kB, 0x82694E04}, {kC, 0x82694E1C}}, false},
};

uint64_t Player(const uint8_t* base, MachineRef machine) {
  return static_cast<uint64_t>(
      static_cast<int64_t>(static_cast<int8_t>(kViewIndex.Load(base, machine) & 0xFF)));
}

}  // namespace

// Behaviour start: r3 = behaviour, r4 = mode, r5 = clock selector. Enters the behaviour's own
// state beside the active ones.
PPC_FUNC_IMPL(__imp__sub_822F50B0) {
  const GuestRef<ShakeBehaviour> b(ctx.r3.u32);
  const uint32_t state = kOwnState.Load(base, b);
  const MachineRef machine = kShakeOwner.Load(base, b);
  kStartMode.Store(base, b, ctx.r4.u32);
  kClockSelector.Store(base, b, ctx.r5.u32);
  const uint32_t behaviour = LoadU32(base, machine + kBehaviourTable + 4 * state);
  ppc::CallVirtualSlot(ctx, base, behaviour, kStateEnterSlot, machine + kView);
  const uint64_t bit = state < 64 ? uint64_t{1} << state : 0;
  kActiveMask.Store(base, machine, kActiveMask.Load(base, machine) | bit);
}

// Shake update: r3 = behaviour, r4 = the machine's view, f1 = time step.
PPC_FUNC_IMPL(__imp__sub_822F5128) {
  const GuestRef<ShakeBehaviour> b(ctx.r3.u32);
  const uint32_t view = ctx.r4.u32;
  const double dt = ctx.f1.f64;
  const MachineRef machine = kShakeOwner.Load(base, b);
  const uint32_t mode = kStartMode.Load(base, b);
  switch (kClockSelector.Load(base, b)) {
    case 0:
      kShakeElapsed.Store(base, b, kShakeElapsed.Load(base, b) + static_cast<float>(dt));
      break;
    case 1: {
      const float step = ppc::Call(ctx, base, sub_8210B3C8, kFrameTimer).f32();
      kShakeElapsed.Store(base, b, kShakeElapsed.Load(base, b) + step);
      break;
    }
    default:
      break;
  }
  const float elapsed = kShakeElapsed.Load(base, b);
  if (mode != kEndlessMode && elapsed >= kShakeDuration.Load(base, b)) {
    ppc::Call(ctx, base, sub_82104798, kControllers, Player(base, machine));
    ppc::Call(ctx, base, sub_822EFA40, machine, kOwnState.Load(base, b));
    return;
  }

  const float zero = LoadF32(base, kCameraZero);
  const float one = LoadF32(base, kCameraOne);
  float ch[kChannelCount];
  for (float& c : ch) c = zero;
  if (mode <= kLastMode) {
    const ModeCurves& m = kModes[mode];
    for (uint32_t i = 0; i < m.count; ++i) {
      ctx.r5.u64 = m.uses[i].curve;
      ctx.f1.f64 = elapsed;
      sub_822DD070(ctx, base);
      ch[m.uses[i].channel] = static_cast<float>(ctx.f1.f64);
    }
    if (m.vibrates) {
      ctx.r3.u64 = kControllers;
      ctx.r4.u64 = Player(base, machine);
      ctx.r6.u64 = kAllMotors;
      ctx.f1.f64 = ch[kB] * kShakeIntensity.Load(base, b);
      sub_8210F5E0(ctx, base);
    }
  }
  const float intensity = kShakeIntensity.Load(base, b);
  for (float& c : ch) c = c * intensity;

  // The shake's rotation in the view's own frame.
  Rows3 local{{LoadVec3(base, kDefaultFrameRows[0]), LoadVec3(base, kDefaultFrameRows[1]),
               LoadVec3(base, kDefaultFrameRows[2])}};
  const float unit = LoadF32(base, kAngleUnit);
  auto rotate = [&](const Vec3f& axis, float channel) {
    if (channel == zero) return;
    const Vec3f a = Normalise(base, axis);
    const double theta = static_cast<float>(channel * unit);
    const float sn = ppc::Call(ctx, base, sub_8259C328, theta).f32();
    const float cs = ppc::Call(ctx, base, sub_8259C400, theta).f32();
    for (Vec3f& row : local.r) row = RotateAbout(row, a, sn, cs, one);
  };
  rotate(LoadVec3(base, kFirstRotationAxis), ch[kC]);
  rotate(local.r[1], ch[kB]);
  rotate(local.r[0], ch[kA]);

  // The view's orientation as rows, from its quaternion scaled by the image's factor.
  const float c = LoadF32(base, kQuaternionScale);
  const float x = LoadF32(base, view + kViewOrientation) * c;
  const float y = LoadF32(base, view + kViewOrientation + 4) * c;
  const float z = LoadF32(base, view + kViewOrientation + 8) * c;
  const float w = LoadF32(base, view + kViewOrientation + 12) * c;
  const Rows3 q{{{one - y * y - z * z, x * y + z * w, x * z - y * w},
                 {x * y - z * w, one - x * x - z * z, y * z + w * x},
                 {x * z + y * w, y * z - w * x, one - x * x - y * y}}};
  Rows3 r;
  for (int i = 0; i < 3; ++i) r.r[i] = Normalise(base, Turn(local.r[i], q));
  const Vec3f p = LoadVec3(base, view + kViewPosition);
  const Vec3f moved =
      Add(Add(Add(p, Scale(q.r[0], ch[kE])), Scale(q.r[1], ch[kG])), Scale(q.r[2], ch[kD]));
  const GuestRef<ViewObject> v(view);
  kViewFieldOfView.Store(base, v, kViewFieldOfView.Load(base, v) + ch[kF]);
  StoreQuaternionFromBasis(base, view + kViewOrientation, r, TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, moved);
}
