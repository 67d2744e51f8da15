// Two movers of the views: a point that follows a target at an eased, damped speed, and the
// segment follow behaviour whose view travels relative to a straight segment (its set-up, enter
// and the distance measure that starts a travel).
#include <cmath>

#include "game/camera/behaviours/behaviour_common.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/core/main_game_object.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kFrameTimer = main_game::kMainGameObject + main_game::kFrameTimeRecord;

// `FollowPoint`.
struct FollowPoint;
constexpr uint32_t kFollowPosition = 176;
constexpr rex::Field<FollowPoint, float> kFollowDamping{216};
constexpr rex::Field<FollowPoint, float> kCruisingSpeed{220};
constexpr rex::Field<FollowPoint, float> kFollowRadius{224};
constexpr rex::Field<FollowPoint, float> kFollowSpeed{228};
constexpr uint32_t kSmallestNormalised = 0x820443D8;  // squared distance

// `SegmentFollowBehaviour`.
struct SegmentFollowBehaviour;
template <typename T>
using SegmentField = rex::Field<SegmentFollowBehaviour, T>;
constexpr SegmentField<uint8_t> kSegmentFlag{9};
constexpr SegmentField<float> kSegmentWord12{12};
constexpr SegmentField<float> kSegmentWord16{16};
constexpr uint32_t kSegmentFrame = 32;
constexpr uint32_t kSegmentViewPosition = 80;
constexpr uint32_t kSegmentVectorA = 96;
constexpr uint32_t kSegmentVectorB = 112;
constexpr SegmentField<uint32_t> kSegmentWord128{128};
constexpr SegmentField<float> kSegmentScalar132{132};
constexpr uint32_t kMeasuredPosition = 144;
constexpr uint32_t kSegmentStart = 160;
constexpr uint32_t kSegmentEnd = 176;
constexpr SegmentField<float> kTravelElapsed{200};
constexpr SegmentField<float> kTravelDuration{204};
constexpr SegmentField<float> kTravelSpeed{208};
constexpr SegmentField<float> kSegmentParameter{212};
constexpr SegmentField<float> kSegmentScalar216{216};
constexpr SegmentField<float> kSegmentScalar224{224};
constexpr SegmentField<uint32_t> kSegmentWord228{228};
constexpr SegmentField<uint32_t> kSegmentWord232{232};
constexpr SegmentField<uint32_t> kSegmentWord236{236};
constexpr SegmentField<uint8_t> kSegmentByte240{240};
constexpr SegmentField<uint8_t> kSegmentByte241{241};
constexpr uint32_t kSegmentScalar216Default = 0x8200F9F4;
}  // namespace

// Follow point step: r3 = result, r4 = the follow point, r5 = target.
PPC_FUNC_IMPL(__imp__sub_822FCD80) {
  const uint32_t result = ctx.r3.u32;
  const GuestRef<FollowPoint> f(ctx.r4.u32);
  const uint32_t target = ctx.r5.u32;
  const Vec3f position = LoadVec3(base, f + kFollowPosition);
  const Vec3f d = Sub(LoadVec3(base, target), position);
  const float q = d.x * d.x + d.y * d.y + d.z * d.z;
  const float radius = kFollowRadius.Load(base, f);
  const float desired =
      !(radius * radius > q) ? kCruisingSpeed.Load(base, f) : LoadF32(base, kCameraZero);
  const Vec3f dir = !(q < LoadF32(base, kSmallestNormalised)) ? Normalise(base, d) : d;
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kFrameTimer).f32();
  const float speed0 = kFollowSpeed.Load(base, f);
  const float speed = speed0 + dt * (desired - kFollowDamping.Load(base, f) * speed0);
  kFollowSpeed.Store(base, f, speed);
  const Vec3f p = Add(position, Scale(dir, speed));
  StoreVec3(base, result, p);
  StoreVec3(base, f + kFollowPosition, p);
}

// Segment follow set-up: r3 = behaviour, r4 = the owning machine.
PPC_FUNC_IMPL(__imp__sub_822F0F50) {
  const GuestRef<SegmentFollowBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_822E6A78, b, ctx.r4.u32);
  const float zero = LoadF32(base, kCameraZero);
  const float half = LoadF32(base, kQuaternionHalf);
  StoreVec3(base, b + kSegmentVectorA, {zero, zero, zero});
  StoreVec3(base, b + kSegmentVectorB, {zero, zero, zero});
  kSegmentScalar132.Store(base, b, zero);
  kSegmentWord128.Store(base, b, 0);
  StoreVec3(base, b + kMeasuredPosition, {zero, zero, zero});
  StoreVec3(base, b + kSegmentStart, {zero, zero, zero});
  StoreVec3(base, b + kSegmentEnd, {zero, zero, zero});
  for (uint32_t i = 0; i < 4; ++i) Copy16(base, b + kSegmentFrame + 16 * i, kDefaultFrameRows[i]);
  kTravelElapsed.Store(base, b, zero);
  kTravelDuration.Store(base, b, zero);
  kTravelSpeed.Store(base, b, zero);
  kSegmentWord232.Store(base, b, 0);
  kSegmentWord236.Store(base, b, 0);
  kSegmentByte240.Store(base, b, 0xFF);
  kSegmentParameter.Store(base, b, half);
  kSegmentByte241.Store(base, b, 0);
  kSegmentScalar216.Store(base, b, LoadF32(base, kSegmentScalar216Default));
  kSegmentWord228.Store(base, b, 2);
  kSegmentScalar224.Store(base, b, half);
}

// Segment follow enter: r3 = behaviour. Answers 1; the hook is not taken.
PPC_FUNC_IMPL(__imp__sub_822F1090) {
  const GuestRef<SegmentFollowBehaviour> b(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820FC018, b);
  const float zero = LoadF32(base, kCameraZero);
  kSegmentWord12.Store(base, b, zero);
  kSegmentFlag.Store(base, b, 0);
  kSegmentWord16.Store(base, b, zero);
  ctx.r3.u64 = 1;
}

// Distance measure: r3 = behaviour. The travel's duration is the distance from the view to the
// segment's point at the parameter, over the travel speed; the elapsed time starts again.
PPC_FUNC_IMPL(__imp__sub_822F10D8) {
  const GuestRef<SegmentFollowBehaviour> b(ctx.r3.u32);
  Copy16(base, b + kMeasuredPosition, b + kSegmentViewPosition);
  kTravelElapsed.Store(base, b, LoadF32(base, kCameraZero));
  const float t = kSegmentParameter.Load(base, b);
  const Vec3f p = LoadVec3(base, b + kSegmentStart);
  const Vec3f x = Add(p, Scale(Sub(LoadVec3(base, b + kSegmentEnd), p), t));
  const Vec3f d = Sub(LoadVec3(base, b + kSegmentViewPosition), x);
  kTravelDuration.Store(base, b, std::sqrt(LengthSquaredYZX(d)) / kTravelSpeed.Load(base, b));
}
