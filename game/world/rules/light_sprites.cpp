// Light sprites of a posed model: the viewer's direction in the model's own axes, then for every
// light group the flags switch on, each light placed in the world (through the part frames when
// the pose is valid) and handed on with its facing vector and colour table.
#include <cmath>

#include "game/image_constants.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr uint32_t kViewerPoint = 484304;
// `SimObjectModel`: transform, definition and light flags.
constexpr uint32_t kModelDefinition = 128, kModelLightFlags = 152;
// Model definition: light list k and its byte count.
constexpr uint32_t kDefLightLists = 8596, kDefLightCounts = 8668;
constexpr uint32_t kLightSize = 48, kLightFacing = 16;
// `PartPoseRecord`: its part frames count only when this byte is 1.
constexpr uint32_t kPoseValid = 12915;

constexpr uint32_t kSizeGrowth = 0x82010CC0, kGroupParameter = 0x8200F970;
constexpr uint32_t kSizeKind0 = 0x82010C1C, kSizeKind2 = 0x8200D88C, kSizeKind1 = 0x82010CBC;
constexpr uint32_t kHalf = 0x820063D4;
constexpr uint32_t kColours2 = 0x825E6980, kColours1 = 0x825E6990, kColoursSide = 0x825E69A0;
constexpr uint32_t kColours4 = 0x825E69B0, kColours0A = 0x825E69C0, kColours0B = 0x825E69D0;
constexpr uint32_t kColours0C = 0x825E69E0, kColours0D = 0x825E69F0;

struct Frame {
  Vec3f row[3];
  Vec3f pos;
};
Frame LoadFrame(const uint8_t* base, uint32_t a) {
  return {{LoadVec3(base, a), LoadVec3(base, a + 16), LoadVec3(base, a + 32)},
          LoadVec3(base, a + 48)};
}
float Dot(const Vec3f& a, const Vec3f& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// One light group; lights whose point z is below zero take the low table.
void DrawGroup(PPCContext& ctx, uint8_t* base, uint32_t context, uint32_t model, uint32_t kind,
               uint32_t table, uint32_t low_table, uint32_t viewer, uint32_t pose, double size,
               double parameter) {
  const uint32_t definition = LoadU32(base, model + kModelDefinition);
  const uint32_t count = LoadU8(base, definition + kDefLightCounts + kind);
  if (count == 0) return;
  uint32_t entry = LoadU32(base, definition + kDefLightLists + 4 * kind);
  const uint32_t parts = pose != 0 && LoadU8(base, pose + kPoseValid) == 1 ? pose : 0;
  const Frame t = LoadFrame(base, model);
  const float c0 = LoadF32(base, image::kZeroFloat);
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t point = frame.local(0), facing = frame.local(16), world = frame.local(32);
  for (uint32_t i = 0; i < count; ++i, entry += kLightSize) {
    if (parts != 0) {
      ppc::Call(ctx, base, sub_820B4080, context, entry, parts, point);
    } else {
      StoreVec3(base, point, LoadVec3(base, entry));
    }
    const Vec3f p = LoadVec3(base, point);
    Vec3f w;
    float* o = &w.x;
    for (int c = 0; c < 3; ++c) {
      const float* r0 = &t.row[0].x;
      const float* r1 = &t.row[1].x;
      const float* r2 = &t.row[2].x;
      o[c] = (((&t.pos.x)[c] + p.x * r0[c]) + p.y * r1[c]) + p.z * r2[c];
    }
    StoreVec3(base, world, w);
    StoreVec3(base, facing, LoadVec3(base, entry + kLightFacing));
    const uint32_t colours = LoadF32(base, entry + 8) < c0 ? low_table : table;
    ppc::Call(ctx, base, sub_820B4300, context, viewer, facing, world, colours, size, parameter);
  }
}

}  // namespace

// One light group with one colour table. r3 = effect context, r4 = model, r5 = kind, r6 = colour
// table, r7 = viewer direction, r9 = pose or 0, f1 = size, f2 = parameter.
PPC_FUNC_IMPL(__imp__sub_820CC400) {
  DrawGroup(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r6.u32, ctx.r7.u32,
            ctx.r9.u32, ctx.f1.f64, ctx.f2.f64);
}

// The same with the table for lights below zero in r7; the viewer direction in r8 and the pose
// in r10.
PPC_FUNC_IMPL(__imp__sub_820CC670) {
  DrawGroup(ctx, base, ctx.r3.u32, ctx.r4.u32, ctx.r5.u32, ctx.r6.u32, ctx.r7.u32, ctx.r8.u32,
            ctx.r10.u32, ctx.f1.f64, ctx.f2.f64);
}

// r3 = effect context, r4 = model, r5 = two-table side lights, r6 = kind-0 table choice, r7 = pose
// or 0.
PPC_FUNC_IMPL(__imp__sub_820CC928) {
  const uint32_t context = ctx.r3.u32, model = ctx.r4.u32, pose = ctx.r7.u32;
  const bool two_tables = ctx.r5.u8 != 0, first_tables = ctx.r6.u8 != 0;
  const Frame t = LoadFrame(base, model);
  const Vec3f e = LoadVec3(base, context + kViewerPoint);
  const Vec3f l{Dot(t.row[0], e) - Dot(t.row[0], t.pos), Dot(t.row[1], e) - Dot(t.row[1], t.pos),
                Dot(t.row[2], e) - Dot(t.row[2], t.pos)};
  const float one = LoadF32(base, image::kOneFloat);
  const float dist = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
  const float inv = one / dist;
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t viewer = frame.local();
  StoreVec3(base, viewer, {l.x * inv, l.y * inv, l.z * inv});
  const float s = std::fmaf(dist, LoadF32(base, kSizeGrowth), one);
  const double parameter = LoadF32(base, kGroupParameter);
  const float h = LoadF32(base, kHalf);
  const uint8_t flags = LoadU8(base, model + kModelLightFlags);
  const auto one_table = [&](uint32_t kind, uint32_t table, float size) {
    ppc::Call(ctx, base, sub_820CC400, context, model, kind, table, viewer, 0u, pose, double{size},
              parameter);
  };
  if (flags & 0x02) {
    one_table(0, first_tables ? kColours0A : kColours0B, s * LoadF32(base, kSizeKind0));
  } else if (flags & 0x04) {
    one_table(0, first_tables ? kColours0C : kColours0D, s);
  }
  if (flags & 0x10) {
    one_table(2, kColours2, s * LoadF32(base, kSizeKind2));
  } else if (flags & 0x08) {
    one_table(1, kColours1, s * LoadF32(base, kSizeKind1));
  }
  for (const auto& [bit, kind] : {std::pair<uint8_t, uint32_t>{0x20, 5}, {0x40, 6}}) {
    if ((flags & bit) == 0) continue;
    if (two_tables) {
      ppc::Call(ctx, base, sub_820CC670, context, model, kind, kColoursSide, kColours1, viewer, 0u,
                pose, double{s * h}, parameter);
    } else {
      one_table(kind, kColoursSide, s * h);
    }
  }
  if (flags & 0x80) one_table(4, kColours4, s * h);
}
