// The scene camera controller: its reset with a random draw from the clock, its start at the
// scene's fixed points, and one frame of a running shot (look-at orientation as a quaternion,
// sound cue before the end, hand-over to view slot 2) with the end that advances the flow steps.
#include <cmath>
#include <cstring>

#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kHalf = 0x820063D4;
constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kOneF64 = 0x8200ED18, kHalfF64 = 0x8200ED20;
constexpr uint32_t kShotLimit = 0x8200DA9C;
constexpr uint32_t kCueTime = 0x82002C04, kCueLow = 0x8200ED28, kCueHigh = 0x8200D574;
constexpr uint32_t kFlowStepRecord = 0x825E5600;
constexpr uint32_t kWorldUp = 0x825E68C0;
constexpr uint32_t kFlowStateMachine = 0x82A59E98;
constexpr uint64_t kQueueDoneComponent = 0x94410F7E6C98D108ull;
constexpr uint32_t kFrameTime = 0x8284663C;
constexpr uint32_t kViewSet = 0x82923170;
constexpr uint32_t kViewSlot = 2;
constexpr uint32_t kSoundTrigger = 0x827A7DD0;
constexpr uint32_t kStartPoints = 0x825E68D0;  // two 16-byte points
constexpr uint32_t kCameraValue = 0x82010BFC;
constexpr uint32_t kStartY = 0x8200D5F0;

// Controller fields.
constexpr uint32_t kCamera = 224, kCameraValueField = 240, kQuaternion = 256, kPosition = 272;
constexpr uint32_t kBlock = 304, kCleared384 = 384, kStartCopy = 400, kTargets = 416;
constexpr uint32_t kTargetIndex = 460, kByte464 = 464, kByte465 = 465, kElapsed = 468;
constexpr uint32_t kActive = 472, kShot = 476, kByte480 = 480, kByte481 = 481, kWord484 = 484;
constexpr uint32_t kDraw = 88, kRandomA = 8, kRandomB = 12;  // the generator's two words
constexpr uint32_t kDrawRange = 11;
constexpr uint32_t kCameraUpdateSlot = 4;

struct V3 {
  float x, y, z;
};
V3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 Unit(const uint8_t* base, V3 v) {
  const float s = (v.x * v.x + v.y * v.y) + v.z * v.z;
  const float r = ppc::ReciprocalSqrt(s, 2, LoadF64(base, kOneF64), LoadF64(base, kHalfF64));
  return {v.x * r, v.y * r, v.z * r};
}

// The quaternion (x, y, z, w) of the rotation whose rows are m[0..2].
void Quaternion(const uint8_t* base, const float m[3][3], float q[4]) {
  const float h = LoadF32(base, kHalf), e = LoadF32(base, kOne);
  const float trace = (m[0][0] + m[1][1]) + m[2][2];
  if (trace > LoadF32(base, kZero)) {
    const float s = std::sqrt(trace + e);
    const float k = h / s;
    q[3] = h * s;
    q[0] = (m[1][2] - m[2][1]) * k;
    q[1] = (m[2][0] - m[0][2]) * k;
    q[2] = (m[0][1] - m[1][0]) * k;
    return;
  }
  int i = 0;
  if (m[1][1] > m[0][0]) i = 1;
  if (m[2][2] > m[i][i]) i = 2;
  const int j = (i + 1) % 3, k3 = (j + 1) % 3;
  const float s = std::sqrt((m[i][i] - (m[j][j] + m[k3][k3])) + e);
  const float k = h / s;
  q[i] = h * s;
  q[3] = (m[j][k3] - m[k3][j]) * k;
  q[j] = (m[i][j] + m[j][i]) * k;
  q[k3] = (m[i][k3] + m[k3][i]) * k;
}

}  // namespace

// r3 = scene camera controller: one frame of its running shot, or the shot's end.
PPC_FUNC_IMPL(__imp__sub_820C5F90) {
  const uint32_t c = ctx.r3.u32;
  const float t = LoadF32(base, c + kElapsed), limit = LoadF32(base, kShotLimit);
  if (t > limit) {
    StoreU32(base, c + kShot, 0);
    const bool next = ppc::Call(ctx, base, sub_820C5C88, kFlowStepRecord).u8() != 0;
    StoreU8(base, c + kActive, 0);
    StoreU32(base, c + kElapsed, LoadU32(base, kZero));
    if (!next) ppc::Call(ctx, base, sub_820A38E8, kFlowStateMachine, kQueueDoneComponent, 0u, 0u);
    return;
  }
  const uint32_t shot = LoadU32(base, c + kShot);
  const V3 p = Load3(base, shot + 48);
  const V3 target = Load3(base, c + kTargets + 16 * LoadU32(base, c + kTargetIndex));
  const V3 f = Unit(base, {target.x - p.x, target.y - p.y, target.z - p.z});
  const V3 r = Unit(base, Cross(Load3(base, kWorldUp), f));
  const V3 u = Cross(f, r);
  const float m[3][3] = {{r.x, r.y, r.z}, {u.x, u.y, u.z}, {f.x, f.y, f.z}};
  float q[4];
  Quaternion(base, m, q);

  const float cue = LoadF32(base, kCueTime);
  const float x = cue - (limit - t);
  if (x <= LoadF32(base, kCueHigh) && LoadF32(base, kCueLow) <= x)
    ppc::Call(ctx, base, sub_820B4B30, kSoundTrigger, 1u, cue);
  StoreU32(base, c + kCameraValueField, LoadU32(base, shot + 84));
  const float dt = ppc::Call(ctx, base, sub_8210B3C8, kFrameTime).f32();
  StoreF32(base, c + kElapsed, t + dt);
  ppc::Call(ctx, base, sub_82142B00, kViewSet, kViewSlot, c + kCamera, c + kBlock);
  for (uint32_t i = 0; i < 4; ++i) StoreF32(base, c + kQuaternion + 4 * i, q[i]);
  std::memmove(base + c + kPosition, base + shot + 48, 16);
  const float dt2 = ppc::Call(ctx, base, sub_8210B3C8, kFrameTime).f32();
  ppc::CallVirtualSlot(ctx, base, c + kCamera, kCameraUpdateSlot, dt2);
  ppc::Call(ctx, base, sub_82173950, kViewSet, kViewSlot);
}

// r3 = controller: the random generator seeded from the clock and one draw from 0 to 10.
PPC_FUNC_IMPL(__imp__sub_820C5B78) {
  const uint32_t c = ctx.r3.u32;
  StoreU32(base, c, LoadU32(base, kNeverTime));
  StoreU32(base, c + 32, LoadU32(base, kNeverTime));
  StoreU8(base, c + 4, 0xFF);
  StoreU8(base, c + 89, 0xFF);
  StoreU8(base, c + 36, 0);
  ppc::GuestStackFrame frame(ctx, base, 16);
  ppc::Call(ctx, base, sub_82360F70, frame.local());
  auto field = [&](uint32_t i) { return static_cast<uint32_t>(LoadU16(base, frame.local(2 * i))); };
  const uint32_t s = ((field(2) * 60 + field(3)) * 60 + field(4)) * 60 + field(5);
  StoreU32(base, c + kRandomA, ~s);
  StoreU32(base, c + kRandomB, s);
  const uint32_t draw =
      world_random::StepRandom(base, GuestRef<world_random::RandomState>(c + kRandomA));
  StoreU8(base, c + kDraw, static_cast<uint8_t>(draw % kDrawRange));
}

// r3 = controller: back to its idle state with a new random draw.
PPC_FUNC_IMPL(__imp__sub_820C5D80) {
  const uint32_t c = ctx.r3.u32;
  const uint32_t never = LoadU32(base, kNeverTime);
  for (uint32_t f : {448u, 452u, 456u, kElapsed}) StoreU32(base, c + f, never);
  StoreU64(base, c + kCleared384, 0);
  StoreU32(base, c + kTargetIndex, 2);
  StoreU8(base, c + kByte464, 0xFF);
  StoreU8(base, c + kByte465, 0xFF);
  StoreU8(base, c + kActive, 0);
  StoreU32(base, c + kShot, 0);
  ppc::CallVirtualSlot(ctx, base, c + kCamera, 0);
  ppc::CallVirtualSlot(ctx, base, c + kBlock, 0);
  ppc::Call(ctx, base, sub_820C5B78, c);
  for (uint32_t point : {kTargets, kTargets + 16})
    for (uint32_t i = 0; i < 12; i += 4) StoreU32(base, c + point + i, LoadU32(base, kZero));
  StoreU32(base, c + kWord484, 0);
}

// r3 = controller: started at the scene's fixed points with its camera bound to view slot 2.
// r3 := 1.
PPC_FUNC_IMPL(__imp__sub_820C5E78) {
  const uint32_t c = ctx.r3.u32;
  StoreU32(base, c + 448, LoadU32(base, kZero));
  StoreU32(base, c + kElapsed, LoadU32(base, kZero));
  StoreU32(base, c + 452, LoadU32(base, kStartY));
  StoreU32(base, c + 456, LoadU32(base, kOne));
  StoreU32(base, c + kTargetIndex, 0);
  StoreU64(base, c + kCleared384, 0);
  for (uint32_t b : {kByte464, kByte465, kActive, kByte480, kByte481}) StoreU8(base, c + b, 0);
  StoreU32(base, c + kShot, 0);
  StoreU32(base, c + kWord484, 0);
  ppc::Call(ctx, base, sub_820AD420, c);
  std::memmove(base + c + kTargets, base + kStartPoints, 32);
  ppc::Call(ctx, base, sub_820ACC40, c);
  ppc::CallVirtualSlot(ctx, base, c + kCamera, 2);
  StoreU32(base, c + kCameraValueField, LoadU32(base, kCameraValue));
  ppc::Call(ctx, base, sub_82142B00, kViewSet, kViewSlot, c + kCamera, c + kBlock);
  std::memmove(base + c + kStartCopy, base + c + kTargets, 16);
  ctx.r3.u64 = 1;
}
