// Path points of the spline-following behaviours: the four control points around a segment, the
// parameter carried from one segment to the next, the Catmull-Rom point and a segment's length;
// and the per-key tuning sets held in a six-entry cache.
#include <cmath>

#include "game/camera/camera_vectors.h"
#include "game/camera/view_state_machine.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace camera;

namespace {
// `PathPointList`: a count and the address of its 32-byte `PathPoint` entries.
constexpr uint32_t kPathPointSize = 32;
constexpr uint32_t kPointKey = 0;        // float: the value the parameter routines compare
constexpr uint32_t kPointFlags = 20;     // bits 4 to 7: the point's kind
constexpr uint32_t kContinuingKind = 3;  // a point that carries the curve on

// Catmull-Rom constants: the clamp, the weights 2, 5, 4, 3 and the half.
constexpr uint32_t kClampTop = 0x8200ED18;     // double
constexpr uint32_t kClampBottom = 0x8200F9C0;  // double
constexpr uint32_t kWeightTwo = 0x82009594;
constexpr uint32_t kWeightFive = 0x8200F9B8;
constexpr uint32_t kWeightFour = 0x8200F9A4;
constexpr uint32_t kWeightThree = 0x8202C4D4;
constexpr uint32_t kSegmentLengthStep = 0x8203CF3C;
constexpr int kSegmentLengthSteps = 120;

// The tuning-set cache: six 432-byte records with their 64-bit key at +160 (0: free).
constexpr uint32_t kTuningSetCount = 6;
constexpr uint32_t kTuningSetSize = 432;
constexpr uint32_t kTuningSetKey = 160;

uint32_t Kind(const uint8_t* base, uint32_t point) {
  return (LoadU32(base, point + kPointFlags) >> 4) & 0xF;
}
float Key(const uint8_t* base, uint32_t point) { return LoadF32(base, point + kPointKey); }

float CatmullRom(const uint8_t* base, float p0, float p1, float p2, float p3, float t, float t2,
                 float t3) {
  const float k2 = LoadF32(base, kWeightTwo);
  const float k5 = LoadF32(base, kWeightFive);
  const float k4 = LoadF32(base, kWeightFour);
  const float k3 = LoadF32(base, kWeightThree);
  const float h = LoadF32(base, kQuaternionHalf);
  const float a = k2 * p1;
  const float b = (p2 - p0) * t;
  const float c = (k2 * p0 - k5 * p1 + k4 * p2 - p3) * t2;
  const float d = (k3 * p1 - p0 - k3 * p2 + p3) * t3;
  return h * (a + b + c + d);
}

// The Catmull-Rom point at t (clamped to the image's bounds) between p1 and p2.
Vec3f CurvePoint(const uint8_t* base, const Vec3f& p0, const Vec3f& p1, const Vec3f& p2,
                 const Vec3f& p3, float t) {
  if (!(t - LoadF32(base, kCameraOne) < 0)) t = static_cast<float>(LoadF64(base, kClampTop));
  if (t < 0) t = static_cast<float>(LoadF64(base, kClampBottom));
  const float t2 = t * t;
  const float t3 = t * t2;
  return {CatmullRom(base, p0.x, p1.x, p2.x, p3.x, t, t2, t3),
          CatmullRom(base, p0.y, p1.y, p2.y, p3.y, t, t2, t3),
          CatmullRom(base, p0.z, p1.z, p2.z, p3.z, t, t2, t3)};
}
}  // namespace

// The four points around segment i (r4) of a path point list (r3), stored through r5 to r8. A
// neighbour that does not continue the curve is replaced by the segment's own end.
PPC_FUNC_IMPL(__imp__sub_822EEEB8) {
  const uint32_t list = ctx.r3.u32;
  const uint32_t i = ctx.r4.u32;
  const uint32_t count = LoadU32(base, list);
  const uint32_t points = LoadU32(base, list + 4);
  auto entry = [&](uint32_t n) { return points + kPathPointSize * n; };
  const uint32_t p1 = entry(i);
  const uint32_t p2 = entry(i + 1);
  const uint32_t p0 = i != 0 && Kind(base, entry(i - 1)) == kContinuingKind ? entry(i - 1) : p1;
  const uint32_t p3 =
      i + 2 < count && Kind(base, entry(i + 2)) == kContinuingKind ? entry(i + 2) : p2;
  StoreU32(base, ctx.r5.u32, p0);
  StoreU32(base, ctx.r6.u32, p1);
  StoreU32(base, ctx.r7.u32, p2);
  StoreU32(base, ctx.r8.u32, p3);
}

// Parameter t (f1) of point quad A (r4) carried over to quad B (r5): t times A's key span over
// B's.
PPC_FUNC_IMPL(__imp__sub_822EEF98) {
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const float t = static_cast<float>(ctx.f1.f64);
  const float span_a = Key(base, LoadU32(base, a + 8)) - Key(base, LoadU32(base, a + 4));
  const float span_b = Key(base, LoadU32(base, b + 8)) - Key(base, LoadU32(base, b + 4));
  ctx.f1.f64 = (t * span_a) / span_b;
}

// Parameter t (f1) advanced by the distance d (f2) over the key span from P1 (r6) to P2 (r7): by
// d over the span while d is shorter, else by a whole segment (d / d).
PPC_FUNC_IMPL(__imp__sub_822EF020) {
  const float t = static_cast<float>(ctx.f1.f64);
  const float d = static_cast<float>(ctx.f2.f64);
  const float span = Key(base, ctx.r7.u32) - Key(base, ctx.r6.u32);
  const float step = d - span < 0 ? d / span : d / d;
  ctx.f1.f64 = t + step;
}

// The Catmull-Rom point at t (f1) of the points at r4 to r7, stored at r3 (x, y, z).
PPC_FUNC_IMPL(__imp__sub_822EF0B0) {
  const Vec3f p = CurvePoint(base, LoadVec3(base, ctx.r4.u32), LoadVec3(base, ctx.r5.u32),
                             LoadVec3(base, ctx.r6.u32), LoadVec3(base, ctx.r7.u32),
                             static_cast<float>(ctx.f1.f64));
  StoreVec3(base, ctx.r3.u32, p);
}

// Length of the curve from P1 to P2 (points at r3 to r6): a sum of 120 chords.
PPC_FUNC_IMPL(__imp__sub_822EF278) {
  const Vec3f p0 = LoadVec3(base, ctx.r3.u32), p1 = LoadVec3(base, ctx.r4.u32);
  const Vec3f p2 = LoadVec3(base, ctx.r5.u32), p3 = LoadVec3(base, ctx.r6.u32);
  float t = LoadF32(base, kCameraZero);
  float length = t;
  const float step = LoadF32(base, kSegmentLengthStep);
  Vec3f previous = p1;
  for (int i = 0; i < kSegmentLengthSteps; ++i) {
    t = t + step;
    const Vec3f p = CurvePoint(base, p0, p1, p2, p3, t);
    const Vec3f d = Sub(p, previous);
    length = length + std::sqrt(LengthSquaredYZX(d));
    previous = p;
  }
  ctx.f1.f64 = length;
}

// The tuning set of the 64-bit key (r3): the record holding it, else the first free record,
// claimed and its tuning values registered; 0 when all six hold other keys.
PPC_FUNC_IMPL(__imp__sub_822EF408) {
  const uint64_t key = ctx.r3.u64;
  const uint32_t sets = LoadU32(base, kBehaviourMachineWord);
  for (uint32_t i = 0; i < kTuningSetCount; ++i) {
    const uint32_t set = sets + kTuningSetSize * i;
    if (LoadU64(base, set + kTuningSetKey) == key) {
      ctx.r3.u64 = set;
      return;
    }
  }
  for (uint32_t i = 0; i < kTuningSetCount; ++i) {
    const uint32_t set = sets + kTuningSetSize * i;
    if (LoadU64(base, set + kTuningSetKey) != 0) continue;
    StoreU64(base, set + kTuningSetKey, key);
    ppc::Call(ctx, base, sub_822D9010, set);
    ctx.r3.u64 = set;
    return;
  }
  ctx.r3.u64 = 0;
}
