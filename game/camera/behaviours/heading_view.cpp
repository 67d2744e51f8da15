// The heading view behaviour (state 19): the view placed round a followed object at a heading
// angle about the up axis. Its set-up (registering the class's tuning values once), tear-down,
// leave, retarget to a followed object, and the heading taken from a world direction.
#include <cstring>

#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/behaviours/view_frame.h"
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
