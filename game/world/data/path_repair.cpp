// Keeping paths in order after records moved in place: the repair of every record in use and of
// one record by its entry cell, the nearest record on a path, and the hold groups that hold
// records at stop positions.
#include <vector>

#include "game/image_constants.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr uint32_t kHoldRelease = 0x8200D098;
constexpr uint32_t kDistanceToSpeed = 0x82044E54;

uint32_t CellAddress(const uint8_t* base, PathRef path, int32_t k) {
  return LoadU32(base, kPathOccupancy) + kPathCells.Load(base, path) + uint32_t(k);
}
uint8_t CellAt(const uint8_t* base, PathRef path, int32_t k) {
  return LoadU8(base, CellAddress(base, path, k));
}

int32_t EntryOf(const uint8_t* base, RouteRef r) {
  return ppc::TruncToS32(kRouteParameter.Load(base, r));
}

void FillEmptyRunDown(uint8_t* base, PathRef path, int32_t from, uint8_t value) {
  for (int32_t k = from; k >= 0 && CellAt(base, path, k) == kNoIndex; --k) {
    StoreU8(base, CellAddress(base, path, k), value);
  }
}

void Link(PPCContext& ctx, uint8_t* base, RouteRef r) {
  ppc::Call(ctx, base, sub_82329988, r, PathAt(kRoutePath.Load(base, r)),
            double(kRouteParameter.Load(base, r)), double(kRouteLateral.Load(base, r)),
            int32_t(kRouteMode.Load(base, r)));
}

// Unlinks and links the record again at its parameter; its speed survives the link.
void Relink(PPCContext& ctx, uint8_t* base, RouteRef r) {
  const uint32_t speed = LoadU32(base, kRouteSpeed.at(r));
  ppc::Call(ctx, base, sub_82329CA0, r);
  Link(ctx, base, r);
  StoreU32(base, kRouteSpeed.at(r), speed);
}

float Distance(PPCContext& ctx, uint8_t* base, PathRef path, float x) {
  return static_cast<float>(ppc::Call(ctx, base, sub_82327F80, path, double(x)).f64());
}

// Of the records ahead (f) and behind (b) of parameter x, the nearer along the path; the one
// behind on a tie.
uint32_t Nearer(PPCContext& ctx, uint8_t* base, PathRef path, RouteRef f, RouteRef b, float x) {
  const float df = Distance(ctx, base, path, kRouteParameter.Load(base, f));
  const float dx1 = Distance(ctx, base, path, x);
  const float d1 = df - dx1;
  const float dx2 = Distance(ctx, base, path, x);
  const float db = Distance(ctx, base, path, kRouteParameter.Load(base, b));
  const float d2 = dx2 - db;
  return d1 < d2 ? f.address() : b.address();
}

}  // namespace

// r3 = world module: every record in use put back in order on its path, then its cells.
PPC_FUNC_IMPL(__imp__sub_8232B280) {
  const world_module::ModuleRef pools(ctx.r3.u32);
  std::vector<uint32_t> listed;
  for (uint32_t index = 0; index < 255; ++index) {
    const uint32_t word = LoadU32(base, pools + world_module::kRouteMask + 4 * (index >> 5));
    if (word & (1u << (index & 31))) {
      listed.push_back(pools + world_module::kRoutes + kRouteRecordSize * index);
    }
  }
  for (uint32_t address : listed) {
    const RouteRef x(address);
    const uint8_t ahead = kRouteAhead.Load(base, x), behind = kRouteBehind.Load(base, x);
    if (ahead != kNoIndex &&
        kRouteParameter.Load(base, RouteAt(ahead)) < kRouteParameter.Load(base, x)) {
      Relink(ctx, base, x);
    }
    if (behind != kNoIndex &&
        kRouteParameter.Load(base, x) < kRouteParameter.Load(base, RouteAt(behind))) {
      Relink(ctx, base, RouteAt(behind));
    }
  }
  for (uint32_t address : listed) {
    const RouteRef x(address);
    const PathRef path = PathAt(kRoutePath.Load(base, x));
    const uint8_t self = kRouteIndex.Load(base, x);
    const int32_t i = EntryOf(base, x);
    const uint8_t c = CellAt(base, path, i);
    if (c == kNoIndex) {
      FillEmptyRunDown(base, path, i, self);
    } else if (c == self) {
      for (int32_t k = i; k >= 0 && CellAt(base, path, k) == self; --k) {
        for (uint8_t f = kRouteBehind.Load(base, x); f != kNoIndex;
             f = kRouteBehind.Load(base, RouteAt(f))) {
          if (EntryOf(base, RouteAt(f)) < k) break;
          StoreU8(base, CellAddress(base, path, k), f);
        }
      }
    }
  }
}

// r3 = a record on a path: put right by the cell at its own entry. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82332328) {
  const RouteRef a(ctx.r3.u32);
  const PathRef path = PathAt(kRoutePath.Load(base, a));
  const int32_t n = kPathEntryCount.Load(base, kPathHeader.Load(base, path));
  const uint8_t self = kRouteIndex.Load(base, a);
  int32_t i = EntryOf(base, a);
  if (i >= n) i = n - 1;
  ctx.r3.u64 = 1;
  const uint8_t c = CellAt(base, path, i);
  if (c == self) return;
  if (c == kNoIndex) {
    FillEmptyRunDown(base, path, i, self);
    return;
  }
  const RouteRef x = RouteAt(c);
  bool ahead = false;
  for (uint8_t at = kRouteAhead.Load(base, a); at != kNoIndex && !ahead;
       at = kRouteAhead.Load(base, RouteAt(at))) {
    ahead = at == c;
  }
  const float ua = kRouteParameter.Load(base, a), ux = kRouteParameter.Load(base, x);
  if (!ahead) {
    if (ux > ua) Relink(ctx, base, a);
  } else if (ux < ua) {
    const uint32_t speed = LoadU32(base, kRouteSpeed.at(x));
    ppc::Call(ctx, base, sub_82329CA0, x);
    ppc::Call(ctx, base, sub_82332328, a);
    Link(ctx, base, x);
    StoreU32(base, kRouteSpeed.at(x), speed);
  } else {
    for (int32_t k = i; k >= 0 && CellAt(base, path, k) == c; --k) {
      StoreU8(base, CellAddress(base, path, k), self);
    }
  }
  ctx.r3.u64 = 1;
}

// r3 = path, r4 = record on it: the nearer of its two neighbours, or 0.
PPC_FUNC_IMPL(__imp__sub_82328260) {
  const PathRef path(ctx.r3.u32);
  const RouteRef x(ctx.r4.u32);
  const uint8_t a = kRouteAhead.Load(base, x), b = kRouteBehind.Load(base, x);
  if (a != kNoIndex && b != kNoIndex) {
    ctx.r3.u64 = Nearer(ctx, base, path, RouteAt(a), RouteAt(b), kRouteParameter.Load(base, x));
  } else if (a != kNoIndex) {
    ctx.r3.u64 = RouteAt(a).address();
  } else {
    ctx.r3.u64 = b != kNoIndex ? RouteAt(b).address() : 0;
  }
}

// r3 = path, f1 = parameter: the record on the path nearest to it, or 0.
PPC_FUNC_IMPL(__imp__sub_82328120) {
  const PathRef path(ctx.r3.u32);
  const float x = static_cast<float>(ctx.f1.f64);
  const uint16_t k = uint16_t(ppc::TruncToS64(x));
  const uint8_t c = LoadU8(base, LoadU32(base, kPathOccupancy) + kPathCells.Load(base, path) + k);
  if (c == kNoIndex) {
    const uint8_t head = kPathHead.Load(base, path);
    ctx.r3.u64 = head != kNoIndex ? RouteAt(head).address() : 0;
    return;
  }
  const uint8_t b = kRouteBehind.Load(base, RouteAt(c));
  ctx.r3.u64 =
      b == kNoIndex ? RouteAt(c).address() : Nearer(ctx, base, path, RouteAt(c), RouteAt(b), x);
}

// r3 = hold group: its entries hold approaching records at their stop positions and let go of
// records that left the path.
PPC_FUNC_IMPL(__imp__sub_82328598) {
  const uint32_t group = ctx.r3.u32;
  const uint32_t descriptor = LoadU32(base, group);
  const float k0 = LoadF32(base, image::kZeroFloat);
  for (uint32_t i = 0; i < LoadU8(base, descriptor + 21); ++i) {
    const uint32_t l = LoadU32(base, LoadU32(base, descriptor + 12) + 4 * i);
    const int32_t start = int32_t(LoadU32(base, LoadU32(base, descriptor) + 4 * i));
    const int32_t stop = int32_t(LoadU32(base, LoadU32(base, descriptor + 4) + 4 * i));
    const PathRef path = PathAt(l);
    const uint32_t held = group + 16 + i;
    const uint8_t a = LoadU8(base, held);
    if (a != kNoIndex) {
      const RouteRef x = RouteAt(a);
      if (kRoutePath.Load(base, x) != (l & 0xFF)) {
        if (kRouteMode.Load(base, x) == 2) {
          StoreU32(base, x + 16, LoadU32(base, kHoldRelease));
          kRouteMode.Store(base, x, 1);
        }
        StoreU8(base, held, kNoIndex);
        continue;
      }
      const float to_stop = Distance(ctx, base, path, static_cast<float>(stop));
      float d = to_stop - Distance(ctx, base, path, kRouteParameter.Load(base, x));
      if (k0 > d) d = k0;
      if (kRouteMode.Load(base, x) == 2) StoreF32(base, x + 16, d);
      continue;
    }
    uint8_t candidate;
    const uint8_t c = CellAt(base, path, stop);
    candidate = c != kNoIndex ? kRouteBehind.Load(base, RouteAt(c)) : kPathHead.Load(base, path);
    for (; candidate != kNoIndex; candidate = kRouteBehind.Load(base, RouteAt(candidate))) {
      const RouteRef y = RouteAt(candidate);
      const float dy = Distance(ctx, base, path, kRouteParameter.Load(base, y));
      const float d = Distance(ctx, base, path, static_cast<float>(stop)) - dy;
      const float e = dy - Distance(ctx, base, path, static_cast<float>(start));
      if (d > k0 && e > k0 && d * LoadF32(base, kDistanceToSpeed) < kRouteSpeed.Load(base, y)) {
        if (kRouteMode.Load(base, y) == 1 || d < LoadF32(base, y + 16)) StoreF32(base, y + 16, d);
        kRouteMode.Store(base, y, 2);
        StoreU8(base, held, kRouteIndex.Load(base, y));
        break;
      }
    }
  }
}

// r3 = hold group, r4 = set (non-zero) or clear: the two cell flags of the ten cells from each
// stop position.
PPC_FUNC_IMPL(__imp__sub_82332250) {
  const uint32_t group = ctx.r3.u32, value = ctx.r4.u32;
  const uint32_t descriptor = LoadU32(base, group);
  for (uint32_t i = 0; i < LoadU8(base, descriptor + 21); ++i) {
    const PathRef path = PathAt(LoadU32(base, LoadU32(base, descriptor + 12) + 4 * i));
    const int32_t stop = int32_t(LoadU32(base, LoadU32(base, descriptor + 4) + 4 * i));
    const uint16_t c0 = kPathCells.Load(base, path);
    const int32_t m = kPathEntryCount.Load(base, kPathHeader.Load(base, path));
    for (int32_t e = stop; e < stop + 10 && e < m; ++e) {
      const uint32_t cell = uint16_t(e + c0);
      for (uint32_t flag = 0; flag < 2; ++flag) {
        ppc::Call(ctx, base, sub_8232AF18, world_module::kWorldModule, flag, cell, value, 1u);
      }
    }
  }
}
