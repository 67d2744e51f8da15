// Route records on a path: the path's list ordered by parameter (head = furthest along) and its
// occupancy cells, one per entry, naming the record met first at or after that entry.
#include "game/image_constants.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kSpeedScale = 0x82044DEC;
constexpr uint32_t kLateralHighTest = 0x82044E54;  // f32
constexpr uint32_t kLateralHigh = 0x820184E8;      // f64
constexpr uint32_t kLateralLowTest = 0x8202C4F0;   // f32
constexpr uint32_t kLateralLow = 0x820451F0;       // f64
constexpr uint32_t kNoPendingLevel = 0x8200D098;

uint32_t Cell(const uint8_t* base, PathRef path, int32_t k) {
  return LoadU32(base, kPathOccupancy) + kPathCells.Load(base, path) + uint32_t(k);
}

// Cells k = from, from - 1, ..., 0 that hold `match` take `value`, down to the first that does
// not.
void ReplaceRunDown(uint8_t* base, PathRef path, int32_t from, uint8_t match, uint8_t value) {
  for (int32_t k = from; k >= 0 && LoadU8(base, Cell(base, path, k)) == match; --k) {
    StoreU8(base, Cell(base, path, k), value);
  }
}

// Puts `record` (index self) at the head of the path's list.
void InsertAtHead(uint8_t* base, RouteRef record, PathRef path, int32_t i) {
  const uint8_t self = kRouteIndex.Load(base, record);
  const uint8_t head = kPathHead.Load(base, path);
  if (head != kNoIndex) {
    kRouteBehind.Store(base, record, head);
    kRouteAhead.Store(base, RouteAt(head), self);
  }
  kPathHead.Store(base, path, self);
  ReplaceRunDown(base, path, i, kNoIndex, self);
}

}  // namespace

// Link: r3 = route record, r4 = path, f1 = parameter, f2 = lateral blend, r7 = mode. r3 = 1 when
// linked, 0 when the entry's cell belongs to a record of another path or the record is already
// on the list.
PPC_FUNC_IMPL(__imp__sub_82329988) {
  const RouteRef record(ctx.r3.u32);
  const PathRef path(ctx.r4.u32);
  const float u = static_cast<float>(ctx.f1.f64);
  double s = ctx.f2.f64;
  const int32_t i = ppc::TruncToS32(ctx.f1.f64);
  // A record already on this path's list would be linked a second time and break the list.
  const uint8_t self = kRouteIndex.Load(base, record);
  if (kRoutePath.Load(base, record) == kPathIndex.Load(base, path) &&
      (kRouteAhead.Load(base, record) != kNoIndex || kRouteBehind.Load(base, record) != kNoIndex ||
       kPathHead.Load(base, path) == self)) {
    ctx.r3.u64 = 0;
    return;
  }
  int32_t mode = ctx.r7.s32;
  if (mode >= 3) mode = 1;
  kRouteMode.Store(base, record, static_cast<uint8_t>(mode));
  kRouteParameter.Store(base, record, u);
  if (s - LoadF32(base, kLateralHighTest) >= 0) s = LoadF64(base, kLateralHigh);
  if (s - LoadF32(base, kLateralLowTest) < 0) s = LoadF64(base, kLateralLow);
  kRouteLateral.Store(base, record, static_cast<float>(s));
  kRoutePendingLevel.Store(base, record, LoadF32(base, kNoPendingLevel));
  kRouteFlags.Store(base, record, kRouteFlags.Load(base, record) | kRouteOnPath);
  const uint8_t path_index = kPathIndex.Load(base, path);
  kRoutePath.Store(base, record, path_index);
  const uint32_t table = kPathDistances.Load(base, kPathHeader.Load(base, path));
  const uint32_t at = table + kPathDistanceSize * uint32_t(i);
  if (i > 0) {
    kRouteSegmentLength.Store(base, record,
                              LoadF32(base, at) - LoadF32(base, at - kPathDistanceSize));
  } else {
    StoreU32(base, kRouteSegmentLength.at(record), LoadU32(base, at));
  }
  kRouteSpeed.Store(base, record, kRouteBaseSpeed.Load(base, record) * LoadF32(base, kSpeedScale));

  const uint8_t first = LoadU8(base, Cell(base, path, i));
  if (first == kNoIndex) {
    InsertAtHead(base, record, path, i);
    ctx.r3.u64 = 1;
    return;
  }
  const RouteRef l = RouteAt(first);
  if (kRoutePath.Load(base, l) != path_index) {
    ctx.r3.u64 = 0;
    return;
  }
  if (u <= kRouteParameter.Load(base, l)) {
    if (first == self) {  // already on the list: linking it behind itself would break it
      ctx.r3.u64 = 0;
      return;
    }
    const uint8_t behind = kRouteBehind.Load(base, l);
    kRouteBehind.Store(base, record, behind);
    if (behind != kNoIndex) kRouteAhead.Store(base, RouteAt(behind), self);
    kRouteAhead.Store(base, record, first);
    kRouteBehind.Store(base, l, self);
    ReplaceRunDown(base, path, i, first, self);
    ctx.r3.u64 = 1;
    return;
  }
  // Walk ahead to the first record at or beyond u.
  uint8_t v = first;
  while (u > kRouteParameter.Load(base, RouteAt(v))) {
    if (v == self) {  // met itself on the way: it is on the list already
      ctx.r3.u64 = 0;
      return;
    }
    v = kRouteAhead.Load(base, RouteAt(v));
    if (v == kNoIndex) {
      InsertAtHead(base, record, path, i);
      ctx.r3.u64 = 1;
      return;
    }
  }
  if (v == self) {
    ctx.r3.u64 = 0;
    return;
  }
  const RouteRef ahead = RouteAt(v);
  const uint8_t behind = kRouteBehind.Load(base, ahead);
  kRouteBehind.Store(base, record, behind);
  if (behind != kNoIndex) kRouteAhead.Store(base, RouteAt(behind), self);
  kRouteAhead.Store(base, record, v);
  kRouteBehind.Store(base, ahead, self);
  ctx.r3.u64 = 1;
}

// Unlink: r3 = route record on a path. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82329CA0) {
  const RouteRef record(ctx.r3.u32);
  const PathRef path = PathAt(kRoutePath.Load(base, record));
  const uint8_t self = kRouteIndex.Load(base, record);
  const uint8_t ahead = kRouteAhead.Load(base, record), behind = kRouteBehind.Load(base, record);
  if (behind != kNoIndex) kRouteAhead.Store(base, RouteAt(behind), ahead);
  if (ahead != kNoIndex) {
    kRouteBehind.Store(base, RouteAt(ahead), behind);
  } else {
    kPathHead.Store(base, path, behind);
  }
  const int32_t n = kPathEntryCount.Load(base, kPathHeader.Load(base, path));
  int32_t i = ppc::TruncToS32(kRouteParameter.Load(base, record));
  if (i >= n) i = n - 1;
  ReplaceRunDown(base, path, i, self, ahead);
  if (n >= 1 && LoadU8(base, Cell(base, path, n - 1)) == self) {
    StoreU8(base, Cell(base, path, n - 1), kNoIndex);
  }
  for (int32_t k = n - 2; k >= 0; --k) {
    if (LoadU8(base, Cell(base, path, k)) == self) {
      StoreU8(base, Cell(base, path, k), LoadU8(base, Cell(base, path, k + 1)));
    }
  }
  kRouteAhead.Store(base, record, kNoIndex);
  kRouteBehind.Store(base, record, kNoIndex);
  StoreU32(base, kRouteWord24.at(record), LoadU32(base, image::kZeroFloat));
  ctx.r3.u64 = 1;
}
