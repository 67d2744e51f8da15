// A position on a two-edged path as a frame: a cubic curve through four blended entry points
// gives the position and the direction of travel, the line between the edges the side.
#include <algorithm>

#include "game/image_constants.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kPositionBasis = 0x82695B60;   // 4 x 4, turns control points into coefficients
constexpr uint32_t kDirectionBasis = 0x82695BA0;  // the same for the direction of travel
constexpr uint32_t kRsqrtOne = 0x8200ED18;
constexpr uint32_t kRsqrtHalf = 0x8200ED20;

Vec3f Lerp(const Vec3f& a, const Vec3f& b, float s) {
  return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s, a.z + (b.z - a.z) * s};
}

// Rows of one basis times the four control points.
void BasisRows(uint8_t* base, uint32_t basis, const Vec3f p[4], uint32_t out) {
  for (uint32_t r = 0; r < 4; ++r) {
    const uint32_t row = basis + 16 * r;
    const float m0 = LoadF32(base, row), m1 = LoadF32(base, row + 4);
    const float m2 = LoadF32(base, row + 8), m3 = LoadF32(base, row + 12);
    StoreVec3(base, out + 16 * r,
              {m0 * p[0].x + m1 * p[1].x + m2 * p[2].x + m3 * p[3].x,
               m0 * p[0].y + m1 * p[1].y + m2 * p[2].y + m3 * p[3].y,
               m0 * p[0].z + m1 * p[1].z + m2 * p[2].z + m3 * p[3].z});
    StoreF32(base, out + 16 * r + 12, 0.0f);
  }
}

}  // namespace

// r3 = route record, f1 = path parameter, r5 = the 64-byte frame to fill. A record on no path
// has no geometry and leaves the frame as it is.
PPC_FUNC_IMPL(__imp__sub_82329460) {
  const RouteRef route(ctx.r3.u32);
  float u = static_cast<float>(ctx.f1.f64);
  const uint32_t frame = ctx.r5.u32;
  const uint8_t path_index = kRoutePath.Load(base, route);
  if (path_index == kNoIndex) return;
  const PathHeaderRef header = kPathHeader.Load(base, PathAt(path_index));
  const uint32_t entries = kPathEntries.Load(base, header);
  const uint32_t points = kPathPoints.Load(base, header);
  const int32_t n = kPathEntryCount.Load(base, header);

  int32_t i = ppc::TruncToS32(u);
  if (i >= n - 1) {
    i = n - 2;
    u = static_cast<float>(n - 1);
  }
  const float t = u - static_cast<float>(i);
  const float t2 = t * t;
  const float t3 = t2 * t;
  Vec3f a[4], b[4], p[4];
  const float s = kRouteLateral.Load(base, route);
  for (int32_t k = 0; k < 4; ++k) {
    const int32_t j = std::clamp(i - 1 + k, 0, std::max(n - 1, 0));
    const uint32_t entry = entries + 4 * uint32_t(j);
    a[k] = LoadVec3(base, points + kPathPointSize * LoadU16(base, entry));
    b[k] = LoadVec3(base, points + kPathPointSize * LoadU16(base, entry + 2));
    p[k] = Lerp(a[k], b[k], s);
  }
  const Vec3f first = Lerp(a[1], a[2], t), second = Lerp(b[1], b[2], t);
  const Vec3f d{first.x - second.x, first.y - second.y, first.z - second.z};
  const float q = d.x * d.x + d.y * d.y + d.z * d.z;
  const float y = ppc::ReciprocalSqrt(q, 2, LoadF64(base, kRsqrtOne), LoadF64(base, kRsqrtHalf));

  // Weights, coefficient rows and the side reference live in this frame for the builder.
  ppc::GuestStackFrame locals(ctx, base, 16 + 64 + 64 + 16);
  const uint32_t weights = locals.local(0), position_rows = locals.local(16);
  const uint32_t direction_rows = locals.local(80), side = locals.local(144);
  StoreF32(base, weights, t3);
  StoreF32(base, weights + 4, t2);
  StoreF32(base, weights + 8, t);
  StoreF32(base, weights + 12, LoadF32(base, image::kOneFloat));
  StoreVec3(base, side, {d.x * y, d.y * y, d.z * y});
  StoreF32(base, side + 12, 0.0f);
  // The control points for the coefficient routine, each a 16-byte point.
  ppc::GuestStackFrame control(ctx, base, 64);
  for (uint32_t k = 0; k < 4; ++k) {
    StoreVec3(base, control.local(16 * k), p[k]);
    StoreF32(base, control.local(16 * k + 12), 0.0f);
  }
  ppc::Call(ctx, base, sub_823289D0, control.local(0), control.local(16), control.local(32),
            control.local(48), position_rows, direction_rows);
  ppc::Call(ctx, base, sub_82328FA8, frame, weights, position_rows, direction_rows, side);
}

// r3..r6 = four control points, r7 = four rows for the position basis, r8 = four rows for the
// direction basis.
PPC_FUNC_IMPL(__imp__sub_823289D0) {
  const Vec3f p[4] = {LoadVec3(base, ctx.r3.u32), LoadVec3(base, ctx.r4.u32),
                      LoadVec3(base, ctx.r5.u32), LoadVec3(base, ctx.r6.u32)};
  const uint32_t position_rows = ctx.r7.u32, direction_rows = ctx.r8.u32;
  BasisRows(base, kPositionBasis, p, position_rows);
  BasisRows(base, kDirectionBasis, p, direction_rows);
}
