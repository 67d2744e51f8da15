// Records found by name in a counted table, and the transforms between a body's frame and the
// world: the frame setter, point and direction transforms and the rate of a carried point.
#include "game/world/graph/body_frame.h"
#include "game/world/graph/link_graph.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace body_frame;
using link_graph::LoadPoint3;
using link_graph::Point3;
using link_graph::StorePoint3;

namespace {

struct NamedRecordTable;
constexpr Field<NamedRecordTable, int32_t> kTableCount{8};
constexpr Field<NamedRecordTable, uint32_t> kTableEntries{12};
constexpr uint32_t kTableEntryStride = 16;
constexpr uint32_t kEntryName = 8;  // the name's address, also the record's

float M(const uint8_t* base, uint32_t m, uint32_t row, uint32_t column) {
  return LoadF32(base, m + 16 * row + 4 * column);
}

// p times the matrix at m, translation included; the translation row (with its fourth word) is
// copied to the output first.
void TransformPoint(uint8_t* base, uint32_t m, uint32_t point, uint32_t out) {
  const Point3 p = LoadPoint3(base, point);
  StoreU64(base, out, LoadU64(base, m + 48));
  StoreU64(base, out + 8, LoadU64(base, m + 56));
  Point3 r;
  r.x = ((p.x * M(base, m, 0, 0) + M(base, m, 3, 0)) + p.y * M(base, m, 1, 0)) +
        p.z * M(base, m, 2, 0);
  r.y = ((p.x * M(base, m, 0, 1) + M(base, m, 3, 1)) + p.y * M(base, m, 1, 1)) +
        p.z * M(base, m, 2, 1);
  r.z = ((p.x * M(base, m, 0, 2) + M(base, m, 3, 2)) + p.y * M(base, m, 1, 2)) +
        p.z * M(base, m, 2, 2);
  StorePoint3(base, out, r);
}

}  // namespace

// The first record of a counted table whose name equals the given one, else 0.
// r3 = table, r4 = name.
PPC_FUNC_IMPL(__imp__sub_820A58C8) {
  const GuestRef<NamedRecordTable> table(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  for (int32_t i = 0; i < kTableCount.Load(base, table); ++i) {
    const uint32_t entry = kTableEntries.Load(base, table) + kTableEntryStride * i;
    const uint32_t record = LoadU32(base, entry + kEntryName);
    if (ppc::Call(ctx, base, sub_8259CCE0, record, name).u32() == 0) {
      ctx.r3.u64 = record;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Sets a body's world frame and keeps its inverse (for a rotation and translation): the
// transposed 3x3 block and the translation taken back through it. r3 = body, r4 = frame.
PPC_FUNC_IMPL(__imp__sub_820A5940) {
  const BodyRef body(ctx.r3.u32);
  const uint32_t frame = ctx.r4.u32;
  const uint32_t world = kWorldFrame.Load(base, body).address();
  const uint32_t inverse = body + kInverseFrame;
  for (uint32_t i = 0; i < 64; i += 8) StoreU64(base, world + i, LoadU64(base, frame + i));
  for (uint32_t i = 0; i < 64; i += 8) StoreU64(base, inverse + i, LoadU64(base, world + i));
  for (uint32_t i = 0; i < 3; ++i) {
    for (uint32_t j = i + 1; j < 3; ++j) {
      const uint32_t ij = inverse + 16 * i + 4 * j, ji = inverse + 16 * j + 4 * i;
      const uint32_t a = LoadU32(base, ij);
      StoreU32(base, ij, LoadU32(base, ji));
      StoreU32(base, ji, a);
    }
  }
  const Point3 t = LoadPoint3(base, frame + kTranslationRow);
  const uint32_t fourth = LoadU32(base, frame + 44);
  float row3[3];
  for (uint32_t r = 0; r < 3; ++r) {
    const Point3 axis = LoadPoint3(base, frame + 16 * r);
    row3[r] = -((t.x * axis.x + t.y * axis.y) + t.z * axis.z);
  }
  StorePoint3(base, inverse + 48, {row3[0], row3[1], row3[2]});
  StoreU32(base, inverse + 60, fourth);
}

// A world point in the body's frame. r3 = body, r4 = point, r5 = output.
PPC_FUNC_IMPL(__imp__sub_820A5A90) {
  TransformPoint(base, ctx.r3.u32 + kInverseFrame, ctx.r4.u32, ctx.r5.u32);
}

// A body point in the world. r3 = body, r4 = point, r5 = output.
PPC_FUNC_IMPL(__imp__sub_820A5B58) {
  TransformPoint(base, kWorldFrame.Load(base, BodyRef(ctx.r3.u32)).address(), ctx.r4.u32,
                 ctx.r5.u32);
}

// A world direction in the body's frame (no translation); the output's fourth word is left.
// r3 = body, r4 = direction, r5 = output.
PPC_FUNC_IMPL(__imp__sub_820A5C20) {
  const uint32_t m = ctx.r3.u32 + kInverseFrame;
  const Point3 d = LoadPoint3(base, ctx.r4.u32);
  Point3 r;
  r.x = (d.x * M(base, m, 0, 0) + d.y * M(base, m, 1, 0)) + d.z * M(base, m, 2, 0);
  r.y = (d.x * M(base, m, 0, 1) + d.y * M(base, m, 1, 1)) + d.z * M(base, m, 2, 1);
  r.z = (d.x * M(base, m, 0, 2) + d.y * M(base, m, 1, 2)) + d.z * M(base, m, 2, 2);
  StorePoint3(base, ctx.r5.u32, r);
}

// Rate of a world point carried along by the body: B + W x (p - P), with P the body's world
// position; the fourth word is the position's. r3 = output, r4 = body, r5 = point.
PPC_FUNC_IMPL(__imp__sub_820A5CE0) {
  const uint32_t out = ctx.r3.u32;
  const BodyRef body(ctx.r4.u32);
  const Point3 p = LoadPoint3(base, ctx.r5.u32);
  const uint32_t position = kWorldFrame.Load(base, body).address() + kTranslationRow;
  const uint32_t fourth = LoadU32(base, position + 12);
  const Point3 d = link_graph::Sub(p, LoadPoint3(base, position));
  const Point3 w = {kAngularRate.x(base, body), kAngularRate.y(base, body),
                    kAngularRate.z(base, body)};
  const Point3 c = {w.y * d.z - w.z * d.y, w.z * d.x - w.x * d.z, w.x * d.y - w.y * d.x};
  StorePoint3(base, out,
              {c.x + kLinearRate.x(base, body), c.y + kLinearRate.y(base, body),
               c.z + kLinearRate.z(base, body)});
  StoreU32(base, out + 12, fourth);
}
