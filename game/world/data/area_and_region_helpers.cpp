// The weighted choice of a neighbouring placement item, the region of the object draw lists
// that holds a point, and the rotation block about a coordinate axis.
#include "game/image_constants.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kDrawScale = 0x82044E28;
constexpr uint32_t kAreaWeights = 16, kAreaLayout = 64, kLayoutItems = 8, kAreaFlags = 284;
constexpr uint32_t kAreaItems = 4;  // an area keeps weight sets for four items
constexpr uint32_t kRegionRecords = 3216, kRegionRecordSize = 48, kRegionIds = 3648;
constexpr uint32_t kRegionCount = 3696;
constexpr int32_t kRegionRoom = 9;

float Draw(uint8_t* base) {
  return static_cast<float>(world_random::StepRandom(base, kGenerator)) * LoadF32(base, kDrawScale);
}

}  // namespace

// r3 = placement area, r4 = side byte, r5 = kind, r6 = current item, r7 = value: r3 = how many
// items the route moves (0 = it stays), the side and the new item's weight written.
PPC_FUNC_IMPL(__imp__sub_8232C180) {
  const uint32_t area = ctx.r3.u32, side = ctx.r4.u32, value_at = ctx.r7.u32;
  const uint32_t kind = ctx.r5.u32;
  const int32_t b = ctx.r6.s32;
  const float k0 = LoadF32(base, image::kZeroFloat);
  const int32_t n =
      static_cast<int32_t>(LoadU32(base, LoadU32(base, area + kAreaLayout) + kLayoutItems));
  // Items beyond the area's four weight sets weigh nothing, like items outside the area.
  const auto weight = [&](int32_t j) {
    if (j < 0 || j >= n || j >= int32_t(kAreaItems)) return k0;
    return LoadF32(base, LoadU32(base, area + kAreaWeights + 4 * uint32_t(j)) + 4 * kind);
  };
  const float v = LoadF32(base, value_at);
  const float w = weight(b);
  ctx.r3.u64 = 0;
  StoreF32(base, value_at, v);
  if (n == 1 || (LoadU8(base, area + kAreaFlags) & 1) != 0 || w >= v || w >= v * Draw(base)) {
    return;
  }
  float demand = v - w;
  for (int32_t k = 1; k < n; ++k) {
    const float y = weight(b - k), z = weight(b + k);
    const float sum = y + z;
    if (sum <= k0) continue;
    if (sum >= demand * Draw(base)) {
      bool lower;
      if (y <= k0) {
        lower = false;
      } else if (z <= k0) {
        lower = true;
      } else {
        lower = y >= sum * Draw(base);
      }
      StoreU8(base, side, lower ? 1 : 0);
      StoreF32(base, value_at, lower ? y : z);
      ctx.r3.u64 = static_cast<uint32_t>(k);
      return;
    }
    demand = demand - sum;
  }
}

// r3 = object draw lists, r4 = point: r3 = the id of the first region holding the point, or -1.
PPC_FUNC_IMPL(__imp__sub_8232BA08) {
  const uint32_t lists = ctx.r3.u32, point = ctx.r4.u32;
  int32_t n = static_cast<int32_t>(LoadU32(base, lists + kRegionCount));
  // The lists hold nine regions.
  if (n > kRegionRoom) n = kRegionRoom;
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t record = lists + kRegionRecords + kRegionRecordSize * uint32_t(i);
    if (ppc::Call(ctx, base, sub_823272F0, record, point).u8() != 0) {
      ctx.r3.u64 = LoadU32(base, lists + kRegionIds + 4 * uint32_t(i));
      return;
    }
  }
  ctx.r3.s64 = -1;
}

// r3 = 64-byte block, r4 = axis, f1 = angle: the rotation about a coordinate axis (the fourth
// column kept).
PPC_FUNC_IMPL(__imp__sub_8232BA90) {
  const uint32_t out = ctx.r3.u32, axis = ctx.r4.u32;
  const double angle = ctx.f1.f64;
  const float s = static_cast<float>(ppc::Call(ctx, base, sub_8259C328, angle).f64());
  const float c = static_cast<float>(ppc::Call(ctx, base, sub_8259C400, angle).f64());
  const float u = LoadF32(base, image::kOneFloat), z0 = LoadF32(base, image::kZeroFloat);
  const float x = LoadF32(base, axis), y = LoadF32(base, axis + 4), z = LoadF32(base, axis + 8);
  const auto diagonal = [&](float a) { return u - (u - c) * (u - a); };
  const float rows[4][3] = {{diagonal(x), s * z, -(s * y)},
                            {-(s * z), diagonal(y), s * x},
                            {s * y, -(s * x), diagonal(z)},
                            {z0, z0, z0}};
  for (uint32_t r = 0; r < 4; ++r) {
    for (uint32_t k = 0; k < 3; ++k) StoreF32(base, out + 16 * r + 4 * k, rows[r][k]);
  }
}
