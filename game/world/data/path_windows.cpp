// Route records inside path windows: the candidate at a window's far end, the walk toward
// smaller parameters for the first record that qualifies, and the kept choice of windows 2 and 3.
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kChosen = 16;
constexpr uint32_t kCached2 = 21, kCached3 = 22;
constexpr uint32_t kExcluded = 23;
constexpr uint8_t kReady = 0x04;  // flag bit 2 of a route record

struct Window {
  uint32_t path;
  int32_t low, high;
};

Window WindowOf(const uint8_t* base, uint32_t set, uint32_t k) {
  const uint32_t table = LoadU32(base, set);
  return {LoadU32(base, table + 4 * k), int32_t(LoadU32(base, table + 4 * (k + 6))),
          int32_t(LoadU32(base, table + 4 * (k + 10)))};
}

int32_t EntryOf(const uint8_t* base, RouteRef r) {
  return ppc::TruncToS32(kRouteParameter.Load(base, r));
}

uint32_t Candidate(PPCContext& ctx, uint8_t* base, uint32_t set, uint32_t k) {
  if (ppc::Call(ctx, base, sub_82326670, set, k).u32() != 0) return 0;
  const Window w = WindowOf(base, set, k);
  const PathRef path = PathAt(w.path);
  const uint8_t v =
      LoadU8(base, LoadU32(base, kPathOccupancy) + kPathCells.Load(base, path) + uint32_t(w.high));
  uint8_t x;
  if (v == kNoIndex) {
    x = kPathHead.Load(base, path);
  } else {
    x = kRouteBehind.Load(base, RouteAt(v));
  }
  if (x == kNoIndex || EntryOf(base, RouteAt(x)) < w.low) return 0;
  return RouteAt(x).address();
}

}  // namespace

// r3 = window set, r4 = window: the record at the window's far end to start from, or 0.
PPC_FUNC_IMPL(__imp__sub_82326728) { ctx.r3.u64 = Candidate(ctx, base, ctx.r3.u32, ctx.r4.u32); }

// r3 = window set, r4 = window, r5 = wanted byte +72 (zero or not): the index of the first ready
// record in the window whose byte +72 matches, or 255.
PPC_FUNC_IMPL(__imp__sub_82336B10) {
  const uint32_t set = ctx.r3.u32, k = ctx.r4.u32;
  const bool wanted = ctx.r5.u32 != 0;
  const Window w = WindowOf(base, set, k);
  uint32_t at = Candidate(ctx, base, set, k);
  ctx.r3.u64 = kNoIndex;
  if (at == 0 || EntryOf(base, RouteRef(at)) > w.high) {
    ctx.r3.u64 = kNoIndex;
    return;
  }
  for (;;) {
    const RouteRef x(at);
    if (EntryOf(base, x) < w.low) break;
    if ((kRouteFlags.Load(base, x) & kReady) == 0 && k == 3) {
      const uint8_t path_index = kRoutePath.Load(base, x);
      const uint32_t path = path_index == kNoIndex ? 0 : PathAt(path_index).address();
      for (uint32_t j = 0; j < 8 && (kRouteFlags.Load(base, x) & kReady) == 0; ++j) {
        ppc::Call(ctx, base, sub_82332960, x, path, j);
      }
    }
    if ((kRouteFlags.Load(base, x) & kReady) != 0 &&
        (kRouteDownward.Load(base, x) != 0) == wanted) {
      ctx.r3.u64 = kRouteIndex.Load(base, x);
      return;
    }
    const uint8_t behind = kRouteBehind.Load(base, x);
    if (behind == kNoIndex) break;
    at = RouteAt(behind).address();
    if (EntryOf(base, RouteRef(at)) > w.high) break;
  }
  ctx.r3.u64 = kNoIndex;
}

// r3 = window set, r4 = window, r5 = wanted byte for the walk: windows 2 and 3 keep one chosen
// record, marked and given its distance to the window's end; otherwise the choice is released.
PPC_FUNC_IMPL(__imp__sub_82336CA0) {
  const uint32_t set = ctx.r3.u32, k = ctx.r4.u32, wanted = ctx.r5.u32;
  const uint32_t cache = k == 3 ? set + kCached3 : k == 2 ? set + kCached2 : 0;
  if (cache != 0) {
    uint8_t s = LoadU8(base, cache);
    bool keep = true;
    if (s == kNoIndex) {
      s = ppc::Call(ctx, base, sub_82336B10, set, k, wanted).u8();
      StoreU8(base, cache, s);
      if (s == LoadU8(base, set + kExcluded)) {
        StoreU8(base, cache, kNoIndex);
        keep = false;
      } else if (s == kNoIndex) {
        keep = false;
      }
    }
    if (keep) {
      const RouteRef x = RouteAt(s);
      const Window w = WindowOf(base, set, k);
      const PathRef path = PathAt(w.path);
      const float end = static_cast<float>(
          ppc::Call(ctx, base, sub_82327F80, path, double(static_cast<float>(w.high))).f64());
      const float at = static_cast<float>(
          ppc::Call(ctx, base, sub_82327F80, path, double(kRouteParameter.Load(base, x))).f64());
      StoreF32(base, x + 16, end - at);
      kRouteMode.Store(base, x, 2);
      StoreU8(base, set + kChosen + k, s);
      return;
    }
  }
  ppc::Call(ctx, base, sub_82326600, set, k);
}
