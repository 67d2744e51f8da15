// The heading view behaviour (state 19): the view placed round a followed object at a heading
// angle about the up axis. Its set-up (registering the class's tuning values once), tear-down,
// leave, retarget to a followed object, and the heading taken from a world direction.
#include <cstring>

#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
#include "game/camera/camera_target.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
struct HeadingViewBehaviour;
template <typename T>
using HeadingField = rex::Field<HeadingViewBehaviour, T>;
constexpr HeadingField<MachineRef> kHeadingOwner{4};
constexpr HeadingField<uint8_t> kSteeringHeld{8};  // steering off while set
constexpr HeadingField<uint8_t> kHeadingFlag{9};
constexpr uint32_t kHeadingKey = 24;        // u64
constexpr uint32_t kHeadingDirection = 64;  // 16 bytes, y kept at zero
constexpr HeadingField<float> kLatchedStickX{80};
constexpr HeadingField<float> kLatchedStickY{84};
constexpr HeadingField<float> kStickBias{88};
constexpr HeadingField<float> kHeadingWord92{92};
constexpr HeadingField<float> kHeadingWord96{96};
constexpr HeadingField<float> kHeadingWord100{100};
constexpr HeadingField<uint32_t> kHeadingTuning{104};
constexpr HeadingField<uint32_t> kHeadingParams{108};
constexpr HeadingField<float> kHeadingAngle{112};
constexpr HeadingField<float> kHeadingWord116{116};
constexpr HeadingField<float> kHeadingWord120{120};
constexpr HeadingField<float> kTargetOffsetLength{124};
constexpr HeadingField<float> kHeadingWord128{128};
constexpr HeadingField<uint32_t> kHeadingObject{132};
constexpr HeadingField<uint32_t> kHeadingPhase{140};
constexpr HeadingField<uint8_t> kSteeringOn{144};
constexpr HeadingField<uint8_t> kLatchPending{145};
constexpr HeadingField<uint8_t> kHeadingByte146{146};
constexpr HeadingField<uint8_t> kHeadingByte147{147};

constexpr uint32_t kDefaultHeadingParams = 0x82694B78;
constexpr uint32_t kHeadingRegistered = 0x82AB1F95;  // byte
constexpr uint32_t kHeadingStartValue = 0x8200F9F4;
constexpr uint32_t kShortestHeading = 0x820443D8;  // squared length
constexpr uint32_t kDefaultHeading = 0x8268E630;
constexpr uint32_t kReferenceHeading = 0x82695680;
constexpr uint32_t kAcosUpperValue = 0x8200ED18;  // double
constexpr uint32_t kAcosLowerBound = 0x8200D098;
constexpr uint32_t kAcosLowerValue = 0x8200ED30;  // double
constexpr uint32_t kHeadingTurnOffset = 0x8200FBD4;

void Retarget(PPCContext& ctx, uint8_t* base, GuestRef<HeadingViewBehaviour> b, uint32_t index) {
  kHeadingObject.Store(base, b, index);
  kHeadingTuning.Store(base, b, BindTuningSet(ctx, base, index, b + kHeadingKey));
}
}  // namespace

// Set-up: r3 = behaviour, r4 = machine.
PPC_FUNC_IMPL(__imp__sub_822F4310) {
  const GuestRef<HeadingViewBehaviour> b(ctx.r3.u32);
  const MachineRef machine(ctx.r4.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, machine);
  const float zero = LoadF32(base, kCameraZero);
  kHeadingWord96.Store(base, b, zero);
  kHeadingWord100.Store(base, b, zero);
  kStickBias.Store(base, b, zero);
  kHeadingWord92.Store(base, b, zero);
  Retarget(ctx, base, b, static_cast<uint32_t>(kPlayerSlot.Load(base, machine)));
  kSteeringOn.Store(base, b, 0);
  kLatchPending.Store(base, b, 1);
  kLatchedStickX.Store(base, b, zero);
  kLatchedStickY.Store(base, b, zero);
  kHeadingByte146.Store(base, b, 0);
  kHeadingParams.Store(base, b, kDefaultHeadingParams);
  kHeadingWord120.Store(base, b, zero);
  kHeadingByte147.Store(base, b, 0);
  kTargetOffsetLength.Store(base, b, zero);
  kHeadingPhase.Store(base, b, 0);
  kHeadingWord128.Store(base, b, zero);
  kHeadingWord116.Store(base, b, LoadF32(base, kHeadingStartValue));
  if (LoadU8(base, kHeadingRegistered) == 0) {
    ppc::Call(ctx, base, sub_822DC240, b);
    StoreU8(base, kHeadingRegistered, 1);
  }
}

// Tear-down: r3 = behaviour. Only player 0's machine withdraws the class's tuning values.
PPC_FUNC_IMPL(__imp__sub_822F43F8) {
  const GuestRef<HeadingViewBehaviour> b(ctx.r3.u32);
  if (kViewIndex.Load(base, kHeadingOwner.Load(base, b)) != 0) return;
  ppc::Call(ctx, base, sub_822DC5E0, b);
  StoreU8(base, kHeadingRegistered, 0);
}

// Leave: r3 = behaviour. Clears the heading direction, stops steering and re-arms the latch.
PPC_FUNC_IMPL(__imp__sub_822F4438) {
  const GuestRef<HeadingViewBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_8212BB98, b, 0u);
  const float zero = LoadF32(base, kCameraZero);
  kHeadingFlag.Store(base, b, 0);
  StoreVec3(base, b + kHeadingDirection, {zero, zero, zero});
  kSteeringOn.Store(base, b, 0);
  kLatchPending.Store(base, b, 1);
  kLatchedStickX.Store(base, b, zero);
  kLatchedStickY.Store(base, b, zero);
}

// Retarget: r3 = behaviour, r4 = the followed object's index.
PPC_FUNC_IMPL(__imp__sub_822F4C08) {
  Retarget(ctx, base, GuestRef<HeadingViewBehaviour>(ctx.r3.u32), ctx.r4.u32);
}

// Heading from a direction: r3 = behaviour, r4 = the direction. Its horizontal part (or the
// previous direction, or the default one, when too short) becomes the heading direction, and the
// heading angle is its signed angle from the reference direction.
PPC_FUNC_IMPL(__imp__sub_822F4C58) {
  const GuestRef<HeadingViewBehaviour> b(ctx.r3.u32);
  const uint32_t direction = b + kHeadingDirection;
  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  uint8_t old[16];
  std::memcpy(old, base + direction, sizeof old);
  Copy16(base, direction, ctx.r4.u32);
  StoreF32(base, direction + 4, zero);
  const float shortest = LoadF32(base, kShortestHeading);
  auto squared = [](const Vec3f& v) { return v.x * v.x + v.y * v.y + v.z * v.z; };
  if (squared(LoadVec3(base, direction)) < shortest) {
    std::memcpy(base + direction, old, sizeof old);
    if (!(squared(LoadVec3(base, direction)) >= shortest)) {
      Copy16(base, direction, kDefaultHeading);
    }
  }
  const Vec3f a = Normalise(base, LoadVec3(base, direction));
  StoreVec3(base, direction, a);
  const Vec3f ref = Normalise(base, LoadVec3(base, kReferenceHeading));
  float c = Dot(a, ref);
  if (c - one >= zero) c = static_cast<float>(LoadF64(base, kAcosUpperValue));
  if (c - LoadF32(base, kAcosLowerBound) < zero)
    c = static_cast<float>(LoadF64(base, kAcosLowerValue));
  const float alpha = ppc::Call(ctx, base, sub_8259C108, static_cast<double>(c)).f32() *
                      LoadF32(base, kAngleFromRadians);
  const float s = Dot(LoadVec3(base, kLookAtUpHint), Cross(a, ref));
  kHeadingAngle.Store(base, b, s < zero ? alpha - LoadF32(base, kHeadingTurnOffset) : -alpha);
}

namespace {
constexpr uint32_t kMainGameObject = 0x828465E0;
constexpr uint32_t kControllerOfViewport = kMainGameObject + 0xA19;  // signed bytes
constexpr uint32_t kControllerRecords = kMainGameObject + 1144;
constexpr uint32_t kControllerRecordSize = 360;
constexpr uint32_t kSteeringSuppressed = 0x82D12F7B;  // byte
constexpr uint32_t kSteeringRate = kDefaultHeadingParams + 28;
constexpr uint32_t kSteeringBiasFactor = kDefaultHeadingParams + 32;
constexpr uint32_t kLatchRelease = kDefaultHeadingParams + 36;  // squared stick distance
constexpr uint32_t kRadiansFromAngle = 0x820443A0;
constexpr uint32_t kLookLift = 0x8268E620;  // direction of the target offset
constexpr uint32_t kObjectTransform = 516;
constexpr uint32_t kTransformPosition = 48;

// `HeadingViewParams`: target pull, target lift, eye lift, field of view, distance scale.
constexpr uint32_t kTargetPull = 0;
constexpr uint32_t kTargetLift = 4;
constexpr uint32_t kEyeLift = 8;
constexpr uint32_t kParamsFieldOfView = 12;
constexpr uint32_t kDistanceScale = 16;
}  // namespace

// Pose step: r3 = behaviour, r4 = the `HeadingViewParams`, r5 = the machine's view. Lets the
// player steer the heading with the left stick, then places the eye round the followed object at
// the heading and aims at a point near it.
PPC_FUNC_IMPL(__imp__sub_822F4498) {
  const GuestRef<HeadingViewBehaviour> b(ctx.r3.u32);
  const uint32_t params = ctx.r4.u32, view = ctx.r5.u32;
  const MachineRef machine = kHeadingOwner.Load(base, b);
  const uint32_t player = kViewIndex.Load(base, machine);
  const uint32_t object =
      ppc::Call(ctx, base, sub_8223D0B0, kRaceWorldState, kHeadingObject.Load(base, b)).u32();
  const Vec3f t = LoadVec3(base, LoadU32(base, object + kObjectTransform) + kTransformPosition);

  const float zero = LoadF32(base, kCameraZero), one = LoadF32(base, kCameraOne);
  if (kSteeringOn.Load(base, b) != 0 && kSteeringHeld.Load(base, b) == 0 &&
      LoadU8(base, kSteeringSuppressed) == 0) {
    const int32_t pad = static_cast<int8_t>(LoadU8(base, kControllerOfViewport + player));
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t record = kControllerRecords + kControllerRecordSize * static_cast<uint32_t>(pad);
    const uint32_t v = ppc::Call(ctx, base, sub_8210BA88, frame.local(0), record).u32();
    const float sx = LoadF32(base, v), sy = LoadF32(base, v + 4);
    if (kLatchPending.Load(base, b) != 0) {
      const float lx = kLatchedStickX.Load(base, b), ly = kLatchedStickY.Load(base, b);
      if (lx == zero && ly == zero) {
        kLatchedStickX.Store(base, b, sx);
        kLatchedStickY.Store(base, b, sy);
      } else if ((lx - sx) * (lx - sx) + (ly - sy) * (ly - sy) > LoadF32(base, kLatchRelease)) {
        kLatchPending.Store(base, b, 0);
      }
    } else {
      const float steer = (sx - kStickBias.Load(base, b) * LoadF32(base, kSteeringBiasFactor)) *
                          LoadF32(base, kSteeringRate);
      kHeadingAngle.Store(base, b, kHeadingAngle.Load(base, b) + steer);
    }
  }

  const float theta = kHeadingAngle.Load(base, b) * LoadF32(base, kRadiansFromAngle);
  const Vec3f up = Normalise(base, LoadVec3(base, kLookAtUpHint));
  const float sn = ppc::Call(ctx, base, sub_8259C328, static_cast<double>(theta)).f32();
  const float cs = ppc::Call(ctx, base, sub_8259C400, static_cast<double>(theta)).f32();
  const Vec3f w = LoadVec3(base, kHeadingTuning.Load(base, b));
  const float stretch = one + LoadF32(base, params + kDistanceScale);
  const Vec3f offset = RotateAbout({stretch * w.x, w.y, stretch * w.z}, up, sn, cs, one);
  Vec3f eye = Add(t, offset);
  eye.y = eye.y + LoadF32(base, params + kEyeLift);

  const float pull = LoadF32(base, params + kTargetPull);
  const Vec3f heading = LoadVec3(base, b + kHeadingDirection);
  Vec3f base_target = Sub(t, Scale(heading, pull));
  base_target.y = base_target.y + LoadF32(base, params + kTargetLift);
  const Vec3f look =
      Add(base_target, Scale(LoadVec3(base, kLookLift), kTargetOffsetLength.Load(base, b)));
  StoreQuaternionFromBasis(base, view + kViewOrientation, LookAtRows(base, eye, look),
                           TraceOrder::kYZX);
  StoreVec3(base, view + kViewPosition, eye);
  StoreU32(base, view + kViewFieldOfView.offset,
           LoadU32(base, kHeadingParams.Load(base, b) + kParamsFieldOfView));

  ppc::GuestStackFrame frame(ctx, base, 16);
  StoreVec3(base, frame.local(0), base_target);
  ppc::Call(ctx, base, sub_822EC908, LoadU32(base, view + kViewCameraObject.offset), view,
            frame.local(0), player);
}
