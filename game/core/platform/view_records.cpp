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

using ViewRef = GuestRef<RenderView>;
using RegionRef = GuestRef<SurfaceRegion>;

// The part of a parent region that narrowing keeps: x, y, width, height.
struct RegionPart {
  be<uint32_t> x;
  be<uint32_t> y;
  be<uint32_t> width;
  be<uint32_t> height;
};
static_assert(sizeof(RegionPart) == 16);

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
void UpdateDepthTerms(uint8_t* base, ViewRef view) {
  const float one = LoadF32(base, image::kOneFloat);
  const float n = kViewNear.Load(base, view);
  const float f = kViewFar.Load(base, view);
  float a, b;
  if (kViewMode.Load(base, view) == 2) {
    a = f;
    b = n;
  } else {
    a = one / f;
    b = one / n;
  }
  const float d = a - b;
  const float s = a + b;
  const float q = LoadF32(base, kDepthScaleConstant) / d;
  kViewDepthScale.Store(base, view, q);
  const float t = std::fmaf(-s, q, one);
  kViewDepthOffset.Store(base, view, t * LoadF32(base, kDepthOffsetConstant));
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
  const RegionRef region(TakeRecord(base, kRegionPool));
  if (region) {
    SurfaceRegion& r = *region.get(base);
    r.root = region.address();
    r.width = width;
    r.height = height;
    r.format = format;
    r.kind = kind;
    r.created_width = width;
    r.created_height = height;
    r.created_format = format;
  }
  ctx.r3.u64 = region.address();
}
PPC_FUNC_IMPL(__imp__sub_8234AA70) { ctx.r3.u64 = GiveBackRecord(base, kRegionPool, ctx.r3.u32); }

// Narrowing: r3 = destination region, r4 = parent region, r5 = x, y, width, height (words).
// Offsets accumulate, so the destination is placed within the parent's root.
PPC_FUNC_IMPL(__imp__sub_8234AAC0) {
  SurfaceRegion& dest = *RegionRef(ctx.r3.u32).get(base);
  const SurfaceRegion& parent = *RegionRef(ctx.r4.u32).get(base);
  const RegionPart& part = *GuestRef<RegionPart>(ctx.r5.u32).get(base);
  dest.width = part.width.get();
  dest.height = part.height.get();
  // Each offset sum is kept to 16 bits.
  dest.offset_x = static_cast<int16_t>(static_cast<uint16_t>(parent.offset_x.get()) + part.x);
  dest.offset_y = static_cast<int16_t>(static_cast<uint16_t>(parent.offset_y.get()) + part.y);
  dest.root = parent.root.get();
}

// Links: r3 = view, r4 = the transform block, first region or second region; r3 stays the view.
PPC_FUNC_IMPL(__imp__sub_8234ACC0) {
  kViewTransform.Store(base, ViewRef(ctx.r3.u32), GuestRef<ViewTransformBlock>(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_8234ACA8) {
  kViewRegion.Store(base, ViewRef(ctx.r3.u32), RegionRef(ctx.r4.u32));
}
PPC_FUNC_IMPL(__imp__sub_8234ACB0) {
  kViewRegion2.Store(base, ViewRef(ctx.r3.u32), RegionRef(ctx.r4.u32));
}

// Projection extents: r3 = view, r4 = two floats (horizontal, vertical), copied as words.
PPC_FUNC_IMPL(__imp__sub_8234ABC0) {
  const ViewRef view(ctx.r3.u32);
  const uint32_t extents = ctx.r4.u32;
  StoreU32(base, kViewExtentX.at(view), LoadU32(base, extents));
  StoreU32(base, kViewExtentY.at(view), LoadU32(base, extents + 4));
  const float one = LoadF32(base, image::kOneFloat);
  kViewScaleX.Store(base, view, one / kViewExtentX.Load(base, view));
  kViewScaleY.Store(base, view, one / kViewExtentY.Load(base, view));
}

// Near distance: r3 = view, f1 = distance.
PPC_FUNC_IMPL(__imp__sub_8234ABF8) {
  const ViewRef view(ctx.r3.u32);
  kViewNear.Store(base, view, static_cast<float>(ctx.f1.f64));
  UpdateDepthTerms(base, view);
}

// Far distance: r3 = view, f1 = distance.
PPC_FUNC_IMPL(__imp__sub_8234AC50) {
  const ViewRef view(ctx.r3.u32);
  kViewFar.Store(base, view, static_cast<float>(ctx.f1.f64));
  UpdateDepthTerms(base, view);
}

// The far distance of a view (r3) in f1.
PPC_FUNC_IMPL(__imp__sub_8234ACB8) { ctx.f1.f64 = kViewFar.Load(base, ViewRef(ctx.r3.u32)); }
