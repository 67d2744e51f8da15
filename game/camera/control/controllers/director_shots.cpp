// The camera director's graph shots: a random choice between the moving shot beside the car's
// path (state 30) and the shot placed on the link graph near the car (state 7).
#include <cmath>

#include "game/camera/camera_director.h"
#include "game/camera/camera_target.h"
#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "game/image_constants.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
constexpr uint32_t kMovingShotChance = 0x82010CBC;
constexpr uint32_t kOffsetLength = 0x82009594;
constexpr uint32_t kJitterDistance = 0x820446F8;
constexpr uint32_t kJitterLength = 0x8200D098;
constexpr uint32_t kWorldUp = 0x8268E620;  // also the placed shot's offset direction
constexpr uint32_t kMinimumSpeed = 0x8200F990;
constexpr uint32_t kShortestAim = 0x820443D8;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kReach = 0x8204481C;
constexpr uint32_t kSpreadScale = 0x8200F9A0;
constexpr uint32_t kSpreadOffset = 0x82018488;
constexpr uint32_t kBehaviour30Value = 0x820117A4;
constexpr uint32_t kLocalPlayerRecords = 0x82B552D0;
constexpr uint32_t kLocalPlayerRecordSize = 37344;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kFirstWorldQuery = 0x82CDED20;
constexpr uint32_t kWorldQuerySize = 704;
constexpr uint32_t kBehaviour30 = 9184;
constexpr uint32_t kMovingState = 30;
constexpr uint32_t kPlacedState = 7;

// The viewport's car, or none when the viewport has no local player record.
TargetRef TrackedCar(const uint8_t* base, MachineRef record) {
  const uint32_t view_index = kViewIndex.Load(base, record);
  if (static_cast<int32_t>(view_index) >= static_cast<int32_t>(LoadU32(base, kLocalPlayerCount))) {
    return TargetRef();
  }
  return TargetRef(kLocalPlayerRecords + kLocalPlayerRecordSize * view_index);
}
void Store16(uint8_t* base, uint32_t at, const Vec3f& v, uint32_t fourth) {
  StoreVec3(base, at, v);
  StoreU32(base, at + 12, fourth);
}
// A point settled on the ground below it along the axis: a hit puts it `lift` along the normal.
bool Settle(PPCContext& ctx, uint8_t* base, uint32_t query, uint32_t segment, uint32_t result,
            const Vec3f& point, const Vec3f& axis, float reach, Vec3f* hit, Vec3f* normal) {
  StoreVec3(base, segment, Add(point, Scale(axis, reach)));
  StoreVec3(base, segment + 16, Sub(point, Scale(axis, reach)));
  if (ppc::Call(ctx, base, sub_82331990, query, segment, result).u8() == 0) return false;
  *hit = LoadVec3(base, result);
  *normal = LoadVec3(base, result + 16);
  return true;
}
// The moving shot's work; false when it is refused.
bool MovingShot(PPCContext& ctx, uint8_t* base, DirectorRef director, MachineRef record) {
  const TargetRef car = TrackedCar(base, record);
  if (!car) return false;
  const Vec3f v = LoadVec3(base, car + kTargetVelocity);
  const float speed = std::sqrt(v.y * v.y + v.x * v.x + v.z * v.z);
  if (speed < LoadF32(base, kMinimumSpeed)) return false;
  const uint32_t body = kTargetBody.Load(base, car).address();
  const Vec3f side = LoadVec3(base, body + kFrameSide);
  const Vec3f up = LoadVec3(base, body + kFrameUp);
  const Vec3f position = LoadVec3(base, body + kFramePosition);
  const uint32_t fourth = LoadU32(base, body + kFramePosition + 12);
  const float h = LoadF32(base, kHalf);
  const float k = LoadF32(base, kReach);
  const uint32_t view_index = kViewIndex.Load(base, record);
  const uint32_t query = kFirstWorldQuery + kWorldQuerySize * view_index;

  ppc::GuestStackFrame frame(ctx, base, 192);
  const uint32_t segment = frame.local(0), result = frame.local(32), eye_at = frame.local(64);
  const uint32_t car_at = frame.local(80), look_at = frame.local(96),
                 camera_frame = frame.local(112);

  const float u1 = DirectorUnitRandom(base, director);
  Vec3f eye =
      u1 > h ? Add(Add(position, v), Scale(side, h)) : Sub(Add(position, v), Scale(side, h));
  Vec3f hit, normal;
  if (Settle(ctx, base, query, segment, result, eye, up, k, &hit, &normal)) {
    eye = Add(hit, Scale(normal, h));
  }
  Vec3f look = Add(position, Scale(v, k));
  if (Settle(ctx, base, query, segment, result, look, up, k, &hit, &normal)) {
    const float u2 = DirectorUnitRandom(base, director);
    look = Add(hit, Scale(normal, std::fmaf(h, u2, h)));
  }

  Store16(base, eye_at, eye, fourth);
  Store16(base, car_at, position, fourth);
  Store16(base, look_at, look, fourth);
  if (ppc::Call(ctx, base, sub_82303500, eye_at, car_at, view_index).u8() != 0) return false;
  if (ppc::Call(ctx, base, sub_82303500, eye_at, look_at, view_index).u8() != 0) return false;

  const Vec3f d = Sub(look, eye);
  const float q = d.y * d.y + d.z * d.z + d.x * d.x;
  if (q < LoadF32(base, kShortestAim)) return false;
  const Vec3f forward = ScaleByInverseRoot(base, d, q);
  const Vec3f across = Cross(LoadVec3(base, kWorldUp), forward);
  const Vec3f right = NormaliseYZX(base, across);
  StoreVec3(base, camera_frame + kFrameSide, right);
  StoreVec3(base, camera_frame + kFrameUp, Cross(forward, right));
  StoreVec3(base, camera_frame + kFrameForward, forward);
  StoreVec3(base, camera_frame + kFramePosition, eye);
  ppc::Call(ctx, base, sub_822ED8A0,
            kViewCameraObject.Load(base, GuestRef<ViewObject>(record + kView)), camera_frame,
            view_index);

  const float u3 = DirectorUnitRandom(base, director);
  const uint32_t b30 = record + kBehaviour30;
  const float zero = LoadF32(base, image::kZeroFloat);
  for (uint32_t off = 304; off <= 320; off += 4) StoreF32(base, b30 + off, zero);
  StoreU32(base, b30 + 324, 0);
  Store16(base, b30 + 368, look, fourth);
  Store16(base, b30 + 384, eye, fourth);
  StoreF32(base, b30 + 400,
           std::fmaf(u3, LoadF32(base, kSpreadScale), -LoadF32(base, kSpreadOffset)));
  StoreF32(base, b30 + 404, LoadF32(base, kBehaviour30Value));
  StoreF32(base, b30 + 408, zero);
  StoreU8(base, b30 + 416, 1);
  ppc::Call(ctx, base, sub_822EFBC0, record, kMovingState);
  return true;
}
}  // namespace

// Graph shot choice. r3 = director, r4 = view machine; returns 1 when a shot was set up.
PPC_FUNC_IMPL(__imp__sub_8231C4C0) {
  const DirectorRef director(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  if (DirectorUnitRandom(base, director) < LoadF32(base, kMovingShotChance) &&
      ppc::Call(ctx, base, sub_823136F8, director, record).u32() != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82313508, director, record).u32();
}

// Placed shot on the link graph near the car. r3 = director, r4 = view machine; returns 1 when
// state 7 was switched to, 0 when no camera point was found.
PPC_FUNC_IMPL(__imp__sub_82313508) {
  const DirectorRef director(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  const TargetRef car = TrackedCar(base, record);
  if (!car) {
    ctx.r3.u64 = 0;
    return;
  }
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t a = frame.local(0), b = frame.local(16), p = frame.local(32);
  const uint32_t car_position = kTargetBody.Load(base, car) + kFramePosition;
  for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, p + i, LoadU32(base, car_position + i));
  if (ppc::Call(ctx, base, sub_823048E0, record, a, b).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const Vec3f o = LoadVec3(base, kWorldUp);
  const float k = LoadF32(base, kOffsetLength);
  Vec3f point = LoadVec3(base, a);
  point.y = point.y + o.y * k;
  point.z = point.z + k * o.z;
  point.x = point.x + o.x * k;
  const Vec3f d = Sub(LoadVec3(base, p), point);
  const float distance = std::fmaf(d.x, d.x, d.y * d.y + d.z * d.z);
  if (distance > LoadF32(base, kJitterDistance)) {
    const float u = DirectorUnitRandom(base, director);
    const float j = LoadF32(base, kJitterLength);
    point = {point.x + u * o.x * j, point.y + u * o.y * j, point.z + u * o.z * j};
  }
  StoreVec3(base, a, point);
  ppc::Call(ctx, base, sub_822EE688, record, a, b, p);
  ppc::Call(ctx, base, sub_822EB1E8, director, record, car, a);
  ppc::Call(ctx, base, sub_822EFBC0, record, kPlacedState);
  ctx.r3.u64 = 1;
}

// Moving shot beside the car's path. r3 = director, r4 = view machine; returns 1 when state 30
// was switched to, 0 when refused.
PPC_FUNC_IMPL(__imp__sub_823136F8) {
  const DirectorRef director(ctx.r3.u32);
  const MachineRef record(ctx.r4.u32);
  const bool set_up = MovingShot(ctx, base, director, record);
  ctx.r3.u64 = set_up ? 1 : 0;
}
