// Geometry tests of the race world: the nine ring entries around a window's position, a point
// in a quadrilateral of the ground plane, a moving point crossing a target sphere, and the glow
// of a light point sized by its distance from the viewer.
#include <cmath>

#include "game/image_constants.h"
#include "game/world/data/section_streaming.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sections;

namespace {

constexpr uint32_t kShortSegment = 0x82044E28;
constexpr uint32_t kFacingScale = 0x8200D098;
constexpr uint32_t kSizeSlope = 0x82045200;
constexpr uint32_t kSizeBase = 0x82045030;
constexpr uint32_t kGlowParameter = 0x8200F970;
constexpr uint32_t kGlowRecord = 0x827A7DD0;

}  // namespace

// r3 = window, r4 = routine, r5 = value: the routine called for the nine code-8 entries from four
// before to four after the window's position.
PPC_FUNC_IMPL(__imp__sub_82326BE8) {
  const WindowRef w(ctx.r3.u32);
  const uint32_t routine = ctx.r4.u32, value = ctx.r5.u32;
  const int32_t n = kList8Length.Load(base, w);
  if (n <= 0) return;  // an empty list has no entry to visit
  int32_t s = kTarget8.Load(base, w) - 4;
  if (s < 0) s += n;
  for (int32_t t = s; t < s + 9; ++t) {
    const int32_t j = Wrap(t, n);
    ppc::CallAddress(ctx, base, routine, LoadU32(base, w + kList8Handles + 4 * uint32_t(j)), j,
                     value);
  }
}

// r3 = region of four edge equations, r4 = point: 1 when the point's x and z lie inside.
PPC_FUNC_IMPL(__imp__sub_823272F0) {
  const uint32_t region = ctx.r3.u32, point = ctx.r4.u32;
  const float x = LoadF32(base, point), z = LoadF32(base, point + 8);
  ctx.r3.u64 = 1;
  for (uint32_t k : {0u, 2u, 1u, 3u}) {
    const float value =
        (z * LoadF32(base, region + 16 + 4 * k) + x * LoadF32(base, region + 4 * k)) -
        LoadF32(base, region + 32 + 4 * k);
    if (value < 0.0f) {
      ctx.r3.u64 = 0;
      return;
    }
  }
}

// r3 = entry holding the target's address, r4 = segment (start +0, end +16): 1 when the segment
// reached the target's sphere and ends beyond its plane.
PPC_FUNC_IMPL(__imp__sub_8232F810) {
  const uint32_t target = LoadU32(base, ctx.r3.u32), segment = ctx.r4.u32;
  const Vec3f a = LoadVec3(base, segment), e = LoadVec3(base, segment + 16);
  const Vec3f t = LoadVec3(base, target);
  const float dy = e.y - a.y, dz = e.z - a.z, dx = e.x - a.x;
  const float length = std::fmaf(dx, dx, std::fmaf(dz, dz, dy * dy));
  if (length < LoadF32(base, kShortSegment)) {
    const float vy = t.y - e.y, vz = t.z - e.z, vx = t.x - e.x;
    const float d = std::fmaf(vx, vx, std::fmaf(vz, vz, vy * vy));
    const float r = LoadF32(base, target + 12);
    if (d > r * r) {
      ctx.r3.u64 = 0;
      return;
    }
  } else if (ppc::Call(ctx, base, sub_82354AB0, segment, target).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const float vx = t.x - e.x, vy = t.y - e.y, vz = t.z - e.z;
  const Vec3f facing = LoadVec3(base, target + 16);
  const float s = std::fmaf(facing.x, vx, std::fmaf(facing.z, vz, facing.y * vy));
  ctx.r3.u64 = s < LoadF32(base, image::kZeroFloat) ? 1 : 0;
}

// r3 = block record, r4 = offset, r5 = intensities, r6 = light point, r7 = viewer: the light's
// glow, sized by its distance from the viewer.
PPC_FUNC_IMPL(__imp__sub_8232BC40) {
  const uint32_t table = LoadU32(base, LoadU32(base, ctx.r3.u32) + 180);
  const uint32_t offset = ctx.r4.u32, intensities = ctx.r5.u32, viewer = ctx.r7.u32;
  const uint32_t light = table + 32 * ctx.r6.u32;
  const float scale = LoadF32(base, kFacingScale);
  const Vec3f facing = LoadVec3(base, light + 16);
  const Vec3f o = LoadVec3(base, offset), p0 = LoadVec3(base, light);
  const Vec3f p{p0.x + o.x, p0.y + o.y, p0.z + o.z};
  const Vec3f eye = LoadVec3(base, viewer + 48);
  const Vec3f v{p.x - eye.x, p.y - eye.y, p.z - eye.z};
  const float length = std::sqrt(std::fmaf(v.x, v.x, std::fmaf(v.z, v.z, v.y * v.y)));
  const float inverse = LoadF32(base, image::kOneFloat) / length;
  const float size = std::fmaf(length, LoadF32(base, kSizeSlope), LoadF32(base, kSizeBase));
  ppc::GuestStackFrame frame(ctx, base, 48);
  const uint32_t u = frame.local(0), f = frame.local(16), position = frame.local(32);
  StoreVec3(base, u, {v.x * inverse, v.y * inverse, v.z * inverse});
  StoreVec3(base, f, {facing.x * scale, facing.y * scale, facing.z * scale});
  StoreVec3(base, position, p);
  StoreU32(base, position + 12, LoadU32(base, light + 12));
  ppc::Call(ctx, base, sub_820B4300, kGlowRecord, u, f, position, intensities, size,
            LoadF32(base, kGlowParameter));
}
