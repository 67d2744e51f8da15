// Geometry questions routed to the whole-world geometry or to the loaded sections around a view
// (segment, and two further query kinds), the quick test of a segment against a section's
// outline, and the basis matrix built from two transforms of one vector and an up vector.
#include "game/image_constants.h"
#include "game/world/data/section_streaming.h"
#include "game/world/data/world_data.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr uint32_t kWholeWorldGeometry = 0x68;  // of the `SectionLayout`
constexpr uint32_t kSlotOutline = 128, kSlotGeometry = 176;
constexpr uint32_t kSlotHandleCount = (kCurrentBlock0.offset - kList8Handles) / 4;
constexpr int32_t kSectionsAround = 9;
constexpr uint32_t kRsqrtOne = 0x8200ED18, kRsqrtHalf = 0x8200ED20;

uint32_t WholeWorld(const uint8_t* base) {
  return LoadU32(base, LoadU32(base, world_data::kWorldDataImage) + kWholeWorldGeometry);
}

uint32_t Usable(PPCContext& ctx, uint8_t* base, uint32_t view, int32_t slot) {
  return ppc::Call(ctx, base, sub_82326B20, view, slot, 1u).u32();
}

// Multiplies the three floats of a row by the reciprocal square root of their squared length.
void NormaliseRow(uint8_t* base, uint32_t row, const uint32_t (&order)[3]) {
  const float x = LoadF32(base, row), y = LoadF32(base, row + 4), z = LoadF32(base, row + 8);
  const float q = y * y + x * x + z * z;
  const float s = ppc::ReciprocalSqrt(q, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));
  const float v[3] = {x, y, z};
  for (uint32_t i : order) StoreF32(base, row + 4 * i, v[i] * s);
}

void Transform(uint8_t* base, uint32_t out, uint32_t v, uint32_t m) {
  const float v0 = LoadF32(base, v), v1 = LoadF32(base, v + 4), v2 = LoadF32(base, v + 8),
              v3 = LoadF32(base, v + 12);
  for (uint32_t c = 0; c < 3; ++c) {
    const float sum = (v0 * LoadF32(base, m + 4 * c) + v1 * LoadF32(base, m + 16 + 4 * c) +
                       v2 * LoadF32(base, m + 32 + 4 * c)) +
                      v3 * LoadF32(base, m + 48 + 4 * c);
    StoreF32(base, out + 4 * c, sum);
  }
}

void CrossRows(uint8_t* base, uint32_t out, uint32_t a, uint32_t b) {
  const float a0 = LoadF32(base, a), a1 = LoadF32(base, a + 4), a2 = LoadF32(base, a + 8);
  const float b0 = LoadF32(base, b), b1 = LoadF32(base, b + 4), b2 = LoadF32(base, b + 8);
  StoreF32(base, out, a1 * b2 - a2 * b1);
  StoreF32(base, out + 4, a2 * b0 - a0 * b2);
  StoreF32(base, out + 8, a0 * b1 - a1 * b0);
}

}  // namespace

// r3 = outline, r4 = segment: r3 = 1 when the segment may touch the section.
PPC_FUNC_IMPL(__imp__sub_823273D0) {
  const uint32_t q = ctx.r3.u32, s = ctx.r4.u32;
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);
  const float sx = LoadF32(base, s), sz = LoadF32(base, s + 8);
  const float dx = LoadF32(base, s + 16) - sx, dz = LoadF32(base, s + 24) - sz;
  float d[4];
  bool inside = true;
  for (uint32_t k = 0; k < 4; ++k) {
    d[k] = (LoadF32(base, q + 4 * k) * sx + LoadF32(base, q + 16 + 4 * k) * sz) -
           LoadF32(base, q + 32 + 4 * k);
    inside = inside && c0 < d[k];
  }
  if (inside) {
    ctx.r3.u64 = 1;
    return;
  }
  for (uint32_t k = 0; k < 4; ++k) {
    const float t = -d[k] / (LoadF32(base, q + 4 * k) * dx + LoadF32(base, q + 16 + 4 * k) * dz);
    if (c0 <= t && t <= c1) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// r3 = view section record, r4 = segment, r5 = out: r3 = 1 when the segment query succeeds in
// the whole world or in one of the nine sections around the view's current one.
PPC_FUNC_IMPL(__imp__sub_82331990) {
  const uint32_t view = ctx.r3.u32, segment = ctx.r4.u32, out = ctx.r5.u32;
  const uint32_t whole = WholeWorld(base);
  if (whole != 0) {
    ctx.r3.u64 = ppc::Call(ctx, base, sub_8235EAE8, whole, segment, out).u32() == 1 ? 1 : 0;
    return;
  }
  const WindowRef record(view);
  if (kFilled.Load(base, record) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const int32_t n = kList8Length.Load(base, record);
  int32_t first = kTarget8.Load(base, record) - 4;
  if (first < 0) first += n;
  for (int32_t e = first; e < first + kSectionsAround; ++e) {
    const int32_t j = Wrap(e, n);
    // Slots outside the record's handles, or without a buffer, have no outline to test.
    if (j < 0 || uint32_t(j) >= kSlotHandleCount) continue;
    const uint32_t buffer = LoadU32(base, view + kList8Handles + 4 * uint32_t(j));
    if (buffer == 0) continue;
    if (ppc::Call(ctx, base, sub_823273D0, buffer + kSlotOutline, segment).u32() != 1) continue;
    const uint32_t usable = Usable(ctx, base, view, j);
    if (usable == 0) continue;
    if (ppc::Call(ctx, base, sub_8235EAE8, LoadU32(base, usable + kSlotGeometry), segment, out)
            .u32() == 1) {
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// r3 = view section record, r4 = slot, r5 = segment, r6 = out: r3 = 1 when the segment query
// succeeds in that slot's section (or in the whole world).
PPC_FUNC_IMPL(__imp__sub_823374B8) {
  const uint32_t view = ctx.r3.u32, segment = ctx.r5.u32, out = ctx.r6.u32;
  const int32_t slot = ctx.r4.s32;
  if (WholeWorld(base) != 0) {
    ctx.r3.u64 = ppc::Call(ctx, base, sub_82331990, view, segment, out).u32();
    return;
  }
  const uint32_t usable = Usable(ctx, base, view, slot);
  ctx.r3.u64 = usable != 0 && ppc::Call(ctx, base, sub_8235EAE8,
                                        LoadU32(base, usable + kSlotGeometry), segment, out)
                                      .u32() == 1
                   ? 1
                   : 0;
}

namespace {

// The two further query kinds in a slot's section or the whole world: 1 when the query ran.
void SlotQuery(PPCContext& ctx, uint8_t* base, PPCFunc* query) {
  const uint32_t view = ctx.r3.u32, a = ctx.r5.u32, b = ctx.r6.u32, c = ctx.r7.u32;
  const int32_t slot = ctx.r4.s32;
  uint32_t geometry = WholeWorld(base);
  if (geometry == 0) {
    const uint32_t usable = Usable(ctx, base, view, slot);
    if (usable == 0) {
      ctx.r3.u64 = 0;
      return;
    }
    geometry = LoadU32(base, usable + kSlotGeometry);
  }
  ppc::Call(ctx, base, query, geometry, a, b, c);
  ctx.r3.u64 = 1;
}

}  // namespace

PPC_FUNC_IMPL(__imp__sub_82331B10) { SlotQuery(ctx, base, sub_8235EEC0); }

PPC_FUNC_IMPL(__imp__sub_82331B88) { SlotQuery(ctx, base, sub_8235F288); }

// r3 = out, r4 = vector, r5 = transform A, r6 = transform B, r7 = up: row 3 the vector through A,
// row 2 its direction through B, rows 1 and 0 completing the basis with the up vector.
PPC_FUNC_IMPL(__imp__sub_82328FA8) {
  const uint32_t out = ctx.r3.u32, v = ctx.r4.u32, a = ctx.r5.u32, b = ctx.r6.u32, up = ctx.r7.u32;
  Transform(base, out + 48, v, a);
  Transform(base, out + 32, v, b);
  NormaliseRow(base, out + 32, {1, 2, 0});
  CrossRows(base, out + 16, out + 32, up);
  NormaliseRow(base, out + 16, {0, 1, 2});
  CrossRows(base, out + 0, out + 16, out + 32);
  NormaliseRow(base, out + 0, {0, 1, 2});
}
