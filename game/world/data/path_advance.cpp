// One step of a route record along its path: the parameter grows by the distance travelled over
// the segment's length, entries crossed carry the remainder on, the record stops past the path's
// end, and its frame and sideways-shifted position are rebuilt.
#include <algorithm>

#include "game/image_constants.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {
constexpr uint32_t kLateralLimitScale = 0x8204503C;
}  // namespace

// r3 = route record, r5 = flag handed to the arrival routine, f1 = step length. r3 = 1 while the
// record stays on its path, 0 when it was inactive or ran off the end.
PPC_FUNC_IMPL(__imp__sub_82337C48) {
  const RouteRef record(ctx.r3.u32);
  const uint32_t arrival_flag = ctx.r5.u32;
  const float step = static_cast<float>(ctx.f1.f64);
  kRouteFlags.Store(base, record, kRouteFlags.Load(base, record) & ~kRouteCrossed);
  if (kRouteMode.Load(base, record) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const PathRef path = PathAt(kRoutePath.Load(base, record));
  const PathHeaderRef header = kPathHeader.Load(base, path);
  const int32_t n = kPathEntryCount.Load(base, header);
  const uint32_t table = kPathDistances.Load(base, header);
  const uint32_t target = RouteTargetAt(kRouteIndex.Load(base, record));
  const float zero = LoadF32(base, image::kZeroFloat), one = LoadF32(base, image::kOneFloat);

  const float u = kRouteParameter.Load(base, record);
  int32_t i = ppc::TruncToS32(u);
  const float advanced =
      (step * kRouteSpeed.Load(base, record)) / kRouteSegmentLength.Load(base, record) + u;
  kRouteParameter.Store(base, record, advanced);
  if (advanced > static_cast<float>(n)) {
    kRouteMode.Store(base, record, 0);
    ctx.r3.u64 = 0;
    return;
  }
  float r = advanced - static_cast<float>(i);
  float previous = kRouteSegmentLength.Load(base, record);
  // Entries are crossed while the remainder reaches one; the distance table has n entries, so
  // the last entry is never crossed into a segment beyond it.
  while (i < n - 1 && r >= one) {
    ++i;
    kRouteFlags.Store(base, record, kRouteFlags.Load(base, record) | kRouteCrossed);
    const uint32_t at = table + kPathDistanceSize * uint32_t(i);
    const float length = LoadF32(base, at) - LoadF32(base, at - kPathDistanceSize);
    kRouteSegmentLength.Store(base, record, length);
    if (length > zero) r = (previous * (r - one)) / length;
    previous = length;
    kRouteParameter.Store(base, record, r + static_cast<float>(i));
  }
  ppc::Call(ctx, base, sub_82329460, record, 0u, target,
            static_cast<double>(kRouteParameter.Load(base, record)));
  for (uint32_t w = 0; w < 16; w += 4) {
    StoreU32(base, target + kTargetOffsetPosition + w, LoadU32(base, target + kFramePosition + w));
  }
  const float nudge = kRouteNudge.Load(base, record);
  if (nudge != zero) {
    const int32_t limit_entry = std::clamp(i, 0, std::max(n - 1, 0));
    const float c = LoadF32(base, table + kPathDistanceSize * uint32_t(limit_entry) + 4) *
                    LoadF32(base, kLateralLimitScale);
    float x = -nudge;
    x = ppc::SelectOnSign(x - c, c, x);
    x = ppc::SelectOnSign(x + c, x, -c);
    const uint32_t offset = target + kTargetOffsetPosition;
    StoreF32(base, offset, LoadF32(base, offset) + x * LoadF32(base, target + kFrameSide));
    StoreF32(base, offset + 4, LoadF32(base, offset + 4) + x * LoadF32(base, target + 4));
    StoreF32(base, offset + 8, LoadF32(base, offset + 8) + x * LoadF32(base, target + 8));
  }
  const uint8_t flags = kRouteFlags.Load(base, record);
  if ((flags & kRouteCrossed) == 0 || (flags & kRouteNoCrossing) != 0) {
    ctx.r3.u64 = 1;
    return;
  }
  const WorldObjectRef owner = WorldObjectAt(kRouteOwner.Load(base, record));
  if ((kObjectStateFlags.Load(base, owner) & kObjectHeld) == 0) {
    ppc::Call(ctx, base, sub_82332960, record, path, 3u);
  }
  const uint32_t held = (kObjectStateFlags.Load(base, owner) & kObjectHeld) != 0 ? 1 : 0;
  ppc::Call(ctx, base, sub_82332810, record, path, held, 0u, arrival_flag);
  ctx.r3.u64 = 1;
}
