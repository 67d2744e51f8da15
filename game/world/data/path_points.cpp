// Contact points that stay on a path: attaching a point to its world object, tracking the
// segment it lies over from frame to frame, and pulling it onto the centre line of that segment
// while keeping its distance to a reference point.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

// `PathPoint` fields (48 bytes; another record of the same name belongs to the racers' graph).
constexpr uint32_t kPointHeight = 12, kPointUp = 16;
constexpr uint32_t kPointNear = 32, kPointFar = 36;  // two u16 point indexes each
constexpr uint32_t kPointArray = 40, kPointNode = 44, kPointPath = 46, kPointOwner = 47;
constexpr uint16_t kNoPoint = 0xFFFF;
constexpr int32_t kSearchDepth = 10;

constexpr uint32_t kPullScale = 0x8200F9F8;  // double
constexpr uint32_t kPullRefine = 0x82044E70;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;

struct V3 {
  float x, y, z;
};
V3 Load3(const uint8_t* base, uint32_t a) {
  return {LoadF32(base, a), LoadF32(base, a + 4), LoadF32(base, a + 8)};
}
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Add(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

uint32_t HeaderOf(const uint8_t* base, uint8_t path) {
  return kPathHeader.Load(base, PathAt(path)).address();
}

// Node n's two point indexes into the point's near or far pair.
void PutNode(uint8_t* base, uint32_t point, uint32_t pair, uint32_t header, int32_t n) {
  const uint32_t node = LoadU32(base, header + 0) + 4 * static_cast<uint32_t>(n);
  StoreU32(base, point + pair, LoadU32(base, node));
}

bool Probe(PPCContext& ctx, uint8_t* base, uint32_t point) {
  return ppc::Call(ctx, base, sub_823279E8, point).u32() != 0;
}

bool Lost(uint8_t* base, uint32_t point) {
  StoreU16(base, point + kPointNode, 0xFFFF);
  return false;
}

bool Track(PPCContext& ctx, uint8_t* base, uint32_t point) {
  const uint8_t path = LoadU8(base, point + kPointPath);
  if (path == kNoIndex) return false;
  const int32_t j = static_cast<int16_t>(LoadU16(base, point + kPointNode));
  if (j >= 0) {
    if (Probe(ctx, base, point)) return true;
    const uint32_t header = HeaderOf(base, path);
    const int32_t n = static_cast<int32_t>(LoadU32(base, header + 16));
    if (j >= n - 2) return Lost(base, point);
    StoreU16(base, point + kPointNode, uint16_t(j + 1));
    StoreU32(base, point + kPointNear, LoadU32(base, point + kPointFar));
    PutNode(base, point, kPointFar, header, j + 2);  // the far node of segment j + 1
    return Probe(ctx, base, point) || Lost(base, point);
  }
  // Search back from the owner's node: the leader's rear point, or its route record.
  const uint8_t owner_number = LoadU8(base, point + kPointOwner);
  if (owner_number == kNoIndex) return Lost(base, point);
  const uint32_t owner = WorldObjectAt(owner_number).address();
  const uint32_t leader = LoadU32(base, owner + world_module::kObjectLeader);
  int32_t i;
  uint8_t p;
  if (leader != 0) {
    i = static_cast<int16_t>(LoadU16(base, leader + 48 + kPointNode));
    p = LoadU8(base, leader + 48 + kPointPath);
  } else {
    const uint32_t route = LoadU32(base, owner + world_module::kObjectRoute);
    i = ppc::TruncToS32(LoadF32(base, route + 44));
    p = LoadU8(base, route + 61);
  }
  if (p == kNoIndex) return Lost(base, point);
  for (uint32_t b = 0; b < 16; b += 4)
    StoreU32(base, point + kPointUp + b, LoadU32(base, owner + 128 + b));
  const uint32_t header = HeaderOf(base, p);
  // A node at or past the last one starts from the last segment; the node array ends there.
  const int32_t n = static_cast<int32_t>(LoadU32(base, header + 16));
  if (i > n - 2) i = n - 2;
  if (i < 0) return Lost(base, point);
  PutNode(base, point, kPointNear, header, i + 1);
  for (int32_t j2 = i; j2 >= 0 && j2 >= i - kSearchDepth; --j2) {
    StoreU32(base, point + kPointFar, LoadU32(base, point + kPointNear));
    PutNode(base, point, kPointNear, header, j2);
    if (Probe(ctx, base, point)) {
      StoreU16(base, point + kPointNode, uint16_t(j2));
      StoreU8(base, point + kPointPath, LoadU8(base, PathAt(p) + 71));
      return true;
    }
  }
  return Lost(base, point);
}

}  // namespace

// r3 = point, r4 = its world object: the point attached to the object's path and its segment
// searched. r3 = 1 when found.
PPC_FUNC_IMPL(__imp__sub_82337908) {
  const uint32_t point = ctx.r3.u32, owner = ctx.r4.u32;
  const uint32_t leader = LoadU32(base, owner + world_module::kObjectLeader);
  const uint8_t path = leader != 0
                           ? LoadU8(base, leader + 48 + kPointPath)
                           : LoadU8(base, LoadU32(base, owner + world_module::kObjectRoute) + 61);
  StoreU8(base, point + kPointPath, path);
  StoreU8(base, point + kPointOwner, LoadU8(base, owner + world_module::kObjectNumber));
  StoreU32(base, point + kPointHeight, LoadU32(base, owner + world_module::kObjectForward));
  // Without a path there is no point array to take.
  StoreU32(base, point + kPointArray,
           path != kNoIndex ? LoadU32(base, HeaderOf(base, path) + 12) : 0);
  StoreU16(base, point + kPointNode, 0xFFFF);
  ctx.r3.u64 = Track(ctx, base, point) ? 1 : 0;
}

// r3 = point: r3 = 1 when it lies over its current, the next or a segment found behind it.
PPC_FUNC_IMPL(__imp__sub_82331F40) { ctx.r3.u64 = Track(ctx, base, ctx.r3.u32) ? 1 : 0; }

// r3 = point, r4 = reference point: the point moved onto its segment's centre line at its old
// distance from the reference.
PPC_FUNC_IMPL(__imp__sub_82327CA0) {
  const uint32_t point = ctx.r3.u32, reference = ctx.r4.u32;
  uint16_t index[4];
  for (uint32_t i = 0; i < 4; ++i) {
    index[i] = LoadU16(base, point + kPointNear + 2 * i);
    if (index[i] == kNoPoint) return;
  }
  const uint32_t points = LoadU32(base, point + kPointArray);
  V3 a[4];
  for (uint32_t i = 0; i < 4; ++i) a[i] = Load3(base, points + 16 * uint32_t(index[i]));
  const float k1 = LoadF32(base, image::kOneFloat);
  const float c = LoadF32(base, kPullRefine);
  float r = static_cast<float>(1.0 / LoadF64(base, kPullScale));
  for (int i = 0; i < 2; ++i) r = r * (k1 + (k1 - c * r));
  const V3 m01 = Scale(Add(a[0], a[1]), r), m23 = Scale(Add(a[2], a[3]), r);
  const V3 axis = Sub(m23, m01);
  const double one = LoadF64(base, kRsqrtOne), half = LoadF64(base, kRsqrtHalf);
  const float axis_square = Dot(axis, axis);
  const V3 p = Load3(base, point), q = Load3(base, reference);
  // A segment whose two midpoints coincide has no centre line to pull onto.
  if (!(axis_square > 0.0f)) return;
  const V3 n = Scale(axis, ppc::ReciprocalSqrt(axis_square, 2, one, half));
  const V3 pq = Sub(p, q);
  const float length = std::sqrt(Dot(pq, pq));
  const V3 x = Add(m01, Scale(n, Dot(n, Sub(p, m01))));
  const V3 y = Sub(x, q);
  const float y_square = Dot(y, y);
  // The reference on the centre line at the projection gives no direction to keep.
  if (!(y_square > 0.0f)) return;
  const V3 moved = Add(q, Scale(Scale(y, ppc::ReciprocalSqrt(y_square, 2, one, half)), length));
  StoreF32(base, point + 0, moved.x);
  StoreF32(base, point + 4, moved.y);
  StoreF32(base, point + 8, moved.z);
}
