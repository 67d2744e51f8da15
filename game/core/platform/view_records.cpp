// View records of the cameras: the fixed pools of render views, transform blocks and surface
// regions, region set-up and narrowing, and the projection and depth parameters of a view.
#include <cmath>
#include <cstring>

#include "game/core/presentation.h"
#include "game/image_constants.h"
#include "rex/memory/be.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace presentation;

namespace {

// First fit over a fixed pool: marks the record in use, clears its leading bytes, 0 when full.
uint32_t TakeRecord(uint8_t* base, const FixedPool& pool) {
  for (uint32_t i = 0; i < kFixedPoolRecords; ++i) {
    const uint32_t record = pool.first + i * pool.record_size;
    if (LoadU8(base, record + pool.in_use) != 0) continue;
    StoreU8(base, record + pool.in_use, 1);
    std::memset(GuestToHost(base, record), 0, pool.cleared);
    return record;
  }
  return 0;
}

// Frees the record that starts at `address`; 1 when it was one of the pool's records.
uint32_t GiveBackRecord(uint8_t* base, const FixedPool& pool, uint32_t address) {
  for (uint32_t i = 0; i < kFixedPoolRecords; ++i) {
    const uint32_t record = pool.first + i * pool.record_size;
    if (record != address) continue;
    StoreU8(base, record + pool.in_use, 0);
    return 1;
  }
  return 0;
}

// The depth scale and offset of a view from its near and far distances.
void UpdateDepthTerms(uint8_t* base, uint32_t view) {
  const float one = LoadF32(base, image::kOneFloat);
  const float n = LoadF32(base, view + kViewNear);
  const float f = LoadF32(base, view + kViewFar);
  float a, b;
  if (LoadU32(base, view + kViewMode) == 2) {
    a = f;
    b = n;
  } else {
    a = one / f;
    b = one / n;
  }
  const float d = a - b;
  const float s = a + b;
  const float q = LoadF32(base, kDepthScaleConstant) / d;
  StoreF32(base, view + kViewDepthScale, q);
  const float t = std::fmaf(-s, q, one);
  StoreF32(base, view + kViewDepthOffset, t * LoadF32(base, kDepthOffsetConstant));
}

}  // namespace

// Render views: take one (r3 = it or 0), give one back (r3 = address; r3 = 1 when it was one).
PPC_FUNC_IMPL(__imp__sub_8234AB00) { ctx.r3.u64 = TakeRecord(base, kRenderViewPool); }
PPC_FUNC_IMPL(__imp__sub_8234AB70) {
  ctx.r3.u64 = GiveBackRecord(base, kRenderViewPool, ctx.r3.u32);
}

// Transform blocks: the same.
PPC_FUNC_IMPL(__imp__sub_8234A8A8) { ctx.r3.u64 = TakeRecord(base, kTransformPool); }
PPC_FUNC_IMPL(__imp__sub_8234A920) {
  ctx.r3.u64 = GiveBackRecord(base, kTransformPool, ctx.r3.u32);
}

// Surface regions: r3 = width, r4 = height, r5 = format, r6 = kind. r3 = a new region that is
// its own root, or 0 when all ten are in use.
PPC_FUNC_IMPL(__imp__sub_8234A9A0) {
  const uint32_t width = ctx.r3.u32, height = ctx.r4.u32, format = ctx.r5.u32;
  const uint8_t kind = ctx.r6.u8;
  const uint32_t region = TakeRecord(base, kRegionPool);
  if (region != 0) {
    StoreU32(base, region + kRegionRoot, region);
    StoreU32(base, region + kRegionWidth, width);
    StoreU32(base, region + kRegionHeight, height);
    StoreU32(base, region + kRegionFormat, format);
    StoreU8(base, region + kRegionKind, kind);
    StoreU32(base, region + kRegionCreatedWidth, width);
    StoreU32(base, region + kRegionCreatedHeight, height);
    StoreU32(base, region + kRegionCreatedFormat, format);
  }
  ctx.r3.u64 = region;
}
PPC_FUNC_IMPL(__imp__sub_8234AA70) { ctx.r3.u64 = GiveBackRecord(base, kRegionPool, ctx.r3.u32); }

// Narrows a region to a part of another: r3 = destination, r4 = parent, r5 = x, y, width,
// height. Offsets accumulate, so the destination is placed within the parent's root.
PPC_FUNC_IMPL(__imp__sub_8234AAC0) {
  const uint32_t dest = ctx.r3.u32, parent = ctx.r4.u32, rect = ctx.r5.u32;
  StoreU32(base, dest + kRegionWidth, LoadU32(base, rect + 8));
  StoreU32(base, dest + kRegionHeight, LoadU32(base, rect + 12));
  StoreU16(base, dest + kRegionOffsetX,
           static_cast<uint16_t>(LoadU16(base, parent + kRegionOffsetX) + LoadU32(base, rect)));
  StoreU16(base, dest + kRegionOffsetY,
           static_cast<uint16_t>(LoadU16(base, parent + kRegionOffsetY) + LoadU32(base, rect + 4)));
  StoreU32(base, dest + kRegionRoot, LoadU32(base, parent + kRegionRoot));
}

// Links: r3 = view, r4 = the transform block, first region or second region; r3 stays the view.
PPC_FUNC_IMPL(__imp__sub_8234ACC0) { StoreU32(base, ctx.r3.u32 + kViewTransform, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_8234ACA8) { StoreU32(base, ctx.r3.u32 + kViewRegion, ctx.r4.u32); }
PPC_FUNC_IMPL(__imp__sub_8234ACB0) { StoreU32(base, ctx.r3.u32 + kViewRegion2, ctx.r4.u32); }

// Projection extents: r3 = view, r4 = two floats (horizontal, vertical).
PPC_FUNC_IMPL(__imp__sub_8234ABC0) {
  const uint32_t view = ctx.r3.u32, extents = ctx.r4.u32;
  StoreU32(base, view + kViewExtentX, LoadU32(base, extents));
  StoreU32(base, view + kViewExtentY, LoadU32(base, extents + 4));
  const float one = LoadF32(base, image::kOneFloat);
  StoreF32(base, view + kViewScaleX, one / LoadF32(base, view + kViewExtentX));
  StoreF32(base, view + kViewScaleY, one / LoadF32(base, view + kViewExtentY));
}

// Near distance: r3 = view, f1 = distance.
PPC_FUNC_IMPL(__imp__sub_8234ABF8) {
  StoreF32(base, ctx.r3.u32 + kViewNear, static_cast<float>(ctx.f1.f64));
  UpdateDepthTerms(base, ctx.r3.u32);
}

// Far distance: r3 = view, f1 = distance.
PPC_FUNC_IMPL(__imp__sub_8234AC50) {
  StoreF32(base, ctx.r3.u32 + kViewFar, static_cast<float>(ctx.f1.f64));
  UpdateDepthTerms(base, ctx.r3.u32);
}

// The far distance of a view (r3) in f1.
PPC_FUNC_IMPL(__imp__sub_8234ACB8) { ctx.f1.f64 = LoadF32(base, ctx.r3.u32 + kViewFar); }
