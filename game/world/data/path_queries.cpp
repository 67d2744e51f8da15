// Queries along paths: the link to another path a few entries ahead, a distance turned into a
// path parameter, the lateral band check of a world object against a point, and the cadence of
// fixed steps.
#include <algorithm>

#include "game/image_constants.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kLinkEntrySize = 18;
constexpr uint32_t kLinkSlotPaths = 12;

constexpr uint32_t kBandReachHigh = 0x82044E4C;  // Q
constexpr uint32_t kBandReachLow = 0x82010DE0;   // A
constexpr uint32_t kLookAhead = 0x8201105C;
constexpr uint32_t kBand1Low = 0x8200ED64, kBand1High = 0x8202C4E0;
constexpr uint32_t kBand2Low = 0x82044E78, kBand2High = 0x820450CC;
constexpr uint32_t kNudgeStep = 0x820450C4;
constexpr uint32_t kKindFloors = 0x82045114;

constexpr uint32_t kStepCounter = 0x82D2AE48;
constexpr uint32_t kCadenceBase1 = 0x82AB6F8C, kCadenceBase2 = 0x82AB6F98;
constexpr uint32_t kPlaybackSelector = 0x82D12F7B;
constexpr uint32_t kPeriodFlagPlayback = 0x82AFE4A8;
constexpr uint32_t kPeriodFlagLive = 0x82923186;

float Distance(const uint8_t* base, uint32_t table, int32_t k) {
  return LoadF32(base, table + kPathDistanceSize * uint32_t(k));
}

// Offset of a point along a frame's side from the frame's position.
float Lateral(const uint8_t* base, uint32_t frame, uint32_t point) {
  const Vec3f side = LoadVec3(base, frame + kFrameSide);
  const Vec3f p = LoadVec3(base, point), o = LoadVec3(base, frame + kFramePosition);
  const float dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
  return side.x * dx + (side.z * dz + side.y * dy);
}

bool InBand(const uint8_t* base, float e) {
  return (LoadF32(base, kBand1Low) < e && e < LoadF32(base, kBand1High)) ||
         (LoadF32(base, kBand2Low) < e && e < LoadF32(base, kBand2High));
}

}  // namespace

// r3 = route record, r4/r5/r6 = results (linked path, position on it, position here), r7 and
// r8 = flags. r3 = 1 when a link was found within reach ahead.
PPC_FUNC_IMPL(__imp__sub_82329EB0) {
  const RouteRef x(ctx.r3.u32);
  const uint32_t linked = ctx.r4.u32, there = ctx.r5.u32, here = ctx.r6.u32;
  const bool a = ctx.r7.u8 != 0, b = ctx.r8.u8 != 0;
  ctx.r3.u64 = 0;
  if (kRoutePath.Load(base, x) == kNoIndex) return;  // on no path there is nothing ahead
  const PathHeaderRef header = kPathHeader.Load(base, PathAt(kRoutePath.Load(base, x)));
  const int32_t n = kPathEntryCount.Load(base, header);
  const uint32_t links = kPathLinks.Load(base, header);
  const uint16_t s = uint16_t(ppc::TruncToS64(kRouteParameter.Load(base, x)));
  uint16_t g = uint16_t(s + (b ? 1 : (kRouteTurn.Load(base, x) < 2 ? 3 : 1)));
  if (int32_t(g) >= n) g = uint16_t(n - 1);
  const uint32_t slot = (a ? 0 : 1) + (b ? 0 : 2);
  if (g < s) return;
  const float c0 = LoadF32(base, image::kZeroFloat), c1 = LoadF32(base, image::kOneFloat);
  for (int32_t i = g; i >= s; --i) {
    if (i >= n) continue;
    const uint32_t entry = links + kLinkEntrySize * uint32_t(i);
    const uint8_t l = LoadU8(base, entry + kLinkSlotPaths + slot);
    if (l == kNoIndex) continue;
    StoreU32(base, linked, PathAt(l).address());
    const uint16_t d = LoadU16(base, entry + 2 * slot);
    if (!b && i < n - 1) {
      StoreF32(base, here, static_cast<float>(i));
      StoreF32(base, there, static_cast<float>(d));
    } else if (!b) {
      const uint32_t m = std::min<uint32_t>(uint16_t(i - s - 1), 4);
      StoreF32(base, here, static_cast<float>(i - int32_t(m)));
      StoreF32(base, there, d > m ? static_cast<float>(d - m) : c0);
    } else if (d != 0) {
      StoreF32(base, there, static_cast<float>(d) - c1);
      StoreF32(base, here, static_cast<float>(i));
    } else {
      StoreF32(base, there, c0);
      StoreF32(base, here, c1 + static_cast<float>(i));
    }
    ctx.r3.u64 = 1;
    return;
  }
}

// r3 = path, f1 = distance along it: the path parameter at that distance, or 0 before the path.
PPC_FUNC_IMPL(__imp__sub_82328008) {
  const PathHeaderRef header = kPathHeader.Load(base, PathRef(ctx.r3.u32));
  const float d = static_cast<float>(ctx.f1.f64);
  const int32_t n = kPathEntryCount.Load(base, header);
  const uint32_t table = kPathDistances.Load(base, header);
  const float c0 = LoadF32(base, image::kZeroFloat);
  const float q = d / Distance(base, table, n - 1);
  // The guess stays inside the table: a distance before the path starts at entry 0 and one
  // beyond it at the last entry.
  const int32_t i = std::clamp(ppc::TruncToS32(static_cast<float>(n) * q), 0, n);
  const float v = Distance(base, table, i >= 1 ? i - 1 : i);
  int32_t j = i;
  if (v > d) {
    if (i < 1) {
      ctx.f1.f64 = c0;
      return;
    }
    while (Distance(base, table, j - 1) >= d) {
      if (--j == 0) {
        ctx.f1.f64 = c0;
        return;
      }
    }
  } else if (j < n) {
    float at = v;
    while (at < d) {
      if (++j >= n) break;
      at = Distance(base, table, j - 1);
    }
  }
  // Entry 0 has no span before it: the start of the path.
  if (j < 2) {
    ctx.f1.f64 = c0;
    return;
  }
  const int32_t k = j - 1;
  const float hi = Distance(base, table, k), lo = Distance(base, table, k - 1);
  const float span = hi - lo;
  const float e = hi - d;
  ctx.f1.f64 = static_cast<float>(static_cast<float>(k) + (span - e) / span);
}

// r3 = world object, r4 = points, r5 = point index, f1 = a value compared with the reach: 1 when
// the point lies in a lateral band beside the object's path position (its record is nudged to
// that side), else 0.
PPC_FUNC_IMPL(__imp__sub_82335240) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t point = ctx.r4.u32 + 80 * ctx.r5.u32;
  const uint8_t k = ctx.r5.u8;
  const float value = static_cast<float>(ctx.f1.f64);
  const RouteRef h(LoadU32(base, object + 388));
  const uint32_t frame = RouteTargetAt(kRouteIndex.Load(base, h));
  const float v = LoadF32(base, object + 352 + 4 * ctx.r5.u32);
  const float k0 = LoadF32(base, image::kZeroFloat);
  float e;
  bool taken;
  if (v < k0) {
    if (value >= LoadF32(base, kBandReachHigh)) {
      ctx.r3.u64 = 0;
      return;
    }
    e = Lateral(base, frame, point);
    taken = InBand(base, e);
  } else {
    const float d = Lateral(base, frame, point);
    taken = LoadF32(base, kBandReachLow) < d && d < LoadF32(base, kBandReachHigh);
    e = d;
    if (taken) {
      ppc::GuestStackFrame locals(ctx, base, kPathFrameSize);
      const float ahead = kRouteParameter.Load(base, h) + LoadF32(base, kLookAhead) * v;
      ppc::Call(ctx, base, sub_82329460, h, 0u, locals.local(), double(ahead));
      e = Lateral(base, locals.local(), point);
      taken = ppc::Call(ctx, base, sub_8232CBA8, object, double(e)).u32() != 0;
    }
  }
  if (!taken) {
    ctx.r3.u64 = 0;
    return;
  }
  const float step = LoadF32(base, kNudgeStep);
  kRouteNudge.Store(base, h,
                    e > k0 ? kRouteNudge.Load(base, h) + step : kRouteNudge.Load(base, h) - step);
  const float floor = LoadF32(base, kKindFloors + 4 * LoadU8(base, object + 487));
  const float current = LoadF32(base, object + 404);
  StoreF32(base, object + 404, ppc::SelectOnSign(floor - current, floor, current));
  if (v > k0) {
    if (LoadU8(base, object + 486) == 0) {
      StoreU8(base, object + 486, 2);
      ppc::Call(ctx, base, sub_8232CC98, object);
    }
    StoreU8(base, object + 484, k);
  }
  ctx.r3.u64 = 1;
}

// 1 on every fifth or sixth fixed step counted from the base, else 0.
PPC_FUNC_IMPL(__imp__sub_8232B108) {
  const int32_t c = int32_t(LoadU32(base, kStepCounter) - LoadU32(base, kCadenceBase1) -
                            LoadU32(base, kCadenceBase2));
  const bool five = LoadU8(base, kPlaybackSelector) != 0 ? LoadU32(base, kPeriodFlagPlayback) != 0
                                                         : LoadU8(base, kPeriodFlagLive) != 0;
  ctx.r3.u64 = c % (five ? 5 : 6) == 0 ? 1 : 0;
}
