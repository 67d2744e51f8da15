// Span population: one span of a placement-area item filled with world objects at jittered
// spacings from its path length, density and kind weights, on free nodes only, and released again
// near an exclusion point. The node test also serves the path step.
#include <cmath>

#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "game/world/effects/random_state.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_module;
using ppc::Call;

namespace {

constexpr uint32_t kWorld = kWorldModule.address();
constexpr GuestRef<world_random::RandomState> kGenerator{kWorld + world_module::kWorldRandom};

// `PlacementArea` (288 bytes) fields of an item j.
constexpr uint32_t kAreaDensity = 0, kAreaWeightSet = 16, kAreaLayout = 64, kAreaFlags = 284;
// `AreaLayout`.
constexpr uint32_t kLayoutPaths = 0, kLayoutFlags = 12;
constexpr uint8_t kLayoutDisabled = 0x02;

constexpr ModuleField<uint32_t> kPointRecordMap{0x3EC78};
constexpr ModuleField<uint8_t> kFixedPlacementMode{0x3EC91};
constexpr uint32_t kKindCounters = 0x42090;
constexpr uint8_t kKindCounterWrap = 8;
constexpr uint32_t kRouteRecordSize = 80;
constexpr uint32_t kRouteNode = 44, kRouteSecond = 65, kRouteChoice = 67, kRouteList = 52;
constexpr uint32_t kObjectX = 160, kObjectZ = 168, kObjectReleasePending = 500;
constexpr uint8_t kCompanionKind = 4, kCompanion = 11;
constexpr uint8_t kNone = 255;

constexpr uint32_t kZero = 0x82000B30, kDensityScale = 0x82044DEC, kHalf = 0x82044E78;
constexpr uint32_t kCountScale = 0x8200FE34, kDrawScale = 0x82044E28, kJitterScale = 0x82044E70;
constexpr uint32_t kJitterFactor = kJitterScale + 500, kExclusionRadius = kJitterScale + 508;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }

// Truncation toward zero that saturates as the guest's conversion does.
int32_t Trunc(float v) {
  if (std::isnan(v) || v < -2147483648.0f) return INT32_MIN;
  if (v >= 2147483647.0f) return INT32_MAX;
  return int32_t(v);
}

uint32_t PathEntry(const uint8_t* base, uint32_t area, uint32_t j) {
  const uint32_t layout = LoadU32(base, area + kAreaLayout);
  const uint32_t path = LoadU32(base, LoadU32(base, layout + kLayoutPaths) + 4 * j);
  return world_records::kPathTable + world_records::kPathTableEntrySize * path;
}

uint32_t Header(const uint8_t* base, uint32_t entry) { return LoadU32(base, entry); }
int32_t NodeCount(const uint8_t* base, uint32_t header) {
  return int32_t(LoadU32(base, header + 16));
}
float Distance(const uint8_t* base, uint32_t header, int32_t n) {
  return F(base, LoadU32(base, header + 4) + 8 * uint32_t(n));
}
uint32_t Route(uint8_t s) { return kWorld + kRoutes + kRouteRecordSize * s; }
int32_t RouteNode(const uint8_t* base, uint8_t s) { return Trunc(F(base, Route(s) + kRouteNode)); }
uint8_t MapAt(const uint8_t* base, uint32_t point) {
  return LoadU8(base, kPointRecordMap.Load(base, kWorldModule) + point);
}

float Draw(uint8_t* base) {
  const int32_t draw = int32_t(world_random::StepRandom(base, kGenerator));
  return float(draw) * F(base, kDrawScale);
}

// The kind's counter before it advances (0..7).
uint8_t AdvanceCounter(uint8_t* base, uint32_t kind) {
  const uint32_t at = kWorld + kKindCounters + kind;
  const uint8_t old = LoadU8(base, at);
  const uint8_t next = uint8_t(old + 1);
  StoreU8(base, at, next >= kKindCounterWrap ? 0 : next);
  return old;
}

}  // namespace

// r3 = area, r4 = item, r5 = player, r6 = node: r3 = 1 when the node of the item's path may take
// a new object (not past the path, not in the other player's zone, not a route record's node).
PPC_FUNC_IMPL(__imp__sub_8232C080) {
  const uint32_t area = ctx.r3.u32, j = ctx.r4.u32, player = ctx.r5.u32;
  const int32_t n = ctx.r6.s32;
  const uint32_t entry = PathEntry(base, area, j);
  auto answer = [&](uint64_t v) { ctx.r3.u64 = v; };
  if (n >= NodeCount(base, Header(base, entry))) return answer(0);
  if (n == 0 && (LoadU8(base, area + kAreaFlags) & 1) != 0) return answer(1);
  const uint16_t k = uint16_t(LoadU16(base, entry + 4) + uint32_t(n));
  if (Call(ctx, base, sub_8232AEB0, kWorld, player, uint32_t(k)).u32() == 1) return answer(0);
  const uint8_t s = MapAt(base, k);
  if (s == kNone) return answer(1);
  answer(RouteNode(base, s) == n ? 0 : 1);
}

// r3 = area, r4 = item, r5/r6 = the span's end nodes, r7 = player, r8/r9 = exclusion points and
// their count, r10 = adjust (measure the span up to its route records).
PPC_FUNC_IMPL(__imp__sub_82340618) {
  const uint32_t area = ctx.r3.u32, j = ctx.r4.u32, player = ctx.r7.u32;
  const int32_t a = ctx.r5.s32, b = ctx.r6.s32;
  const uint32_t points = ctx.r8.u32;
  const int32_t point_count = ctx.r9.s32;
  const bool adjust = ctx.r10.u8 != 0;
  const uint32_t layout = LoadU32(base, area + kAreaLayout);
  if ((LoadU8(base, layout + kLayoutFlags) & kLayoutDisabled) != 0) return;
  const uint32_t entry = PathEntry(base, area, j);
  const uint32_t header = Header(base, entry);
  const int32_t lo = a < b ? a : b, hi = a < b ? b : a;

  float length = Distance(base, header, hi) - Distance(base, header, lo);
  if (adjust) {
    const uint8_t s = MapAt(base, uint16_t(LoadU16(base, entry + 4) + uint32_t(lo)));
    int32_t f, g = 0;
    if (s != kNone) {
      f = RouteNode(base, s);
      const uint8_t s2 = LoadU8(base, Route(s) + kRouteSecond);
      if (s2 != kNone) g = RouteNode(base, s2);
    } else {
      f = NodeCount(base, header) - 1;
      const uint8_t s3 = LoadU8(base, entry + 70);
      if (s3 != kNone) g = RouteNode(base, s3);
    }
    if (f >= hi) {
      length = f - hi < lo - g ? Distance(base, header, f) - Distance(base, header, lo)
                               : Distance(base, header, hi) - Distance(base, header, g);
    }
  }

  const uint32_t weights = LoadU32(base, area + kAreaWeightSet + 4 * j);
  float wsum = F(base, weights);
  for (uint32_t i = 1; i < 6; ++i) wsum = wsum + F(base, weights + 4 * i);
  const float zero = F(base, kZero);
  if (!(wsum > zero)) return;
  const float density = F(base, LoadU32(base, area + kAreaDensity + 4 * j));
  const float q = density * F(base, kDensityScale);
  if (!(q > zero)) return;
  const float half = F(base, kHalf);
  const float expected = wsum * ((length / q) * F(base, kCountScale));
  if (expected < half) return;
  const int32_t count = Trunc(half + expected);
  const float spacing = length / expected;
  if (count < 1) return;

  const bool fixed_steps = kWholeRouteMode.Load(base, kWorldModule) != 0 ||
                           kFixedPlacementMode.Load(base, kWorldModule) != 0;
  uint64_t name2 = 0;
  uint8_t c2 = 0;
  for (int32_t k = 0; k < count; ++k) {
    const float step = fixed_steps ? spacing : Draw(base) * spacing;
    const float delta = float(k) * step;
    const float nu = Call(ctx, base, sub_82328008, entry, double(delta)).f32();
    float p = float(lo) + nu;
    const float t = Draw(base) - half;
    p = p + (p * (F(base, kJitterScale) * t)) * F(base, kJitterFactor);
    if (p < float(lo)) p = float(lo);
    if (p > float(hi)) p = float(hi);

    int32_t n = Trunc(p);
    float position = p;
    bool free = Call(ctx, base, sub_8232C080, area, j, player, n).boolean();
    for (int32_t tries = 1; !free && tries <= 3 && n + 1 < hi; ++tries) {
      ++n;
      free = Call(ctx, base, sub_8232C080, area, j, player, n).boolean();
      position = float(n);
    }
    if (!free) continue;

    const uint32_t kind = Call(ctx, base, sub_8232BFB0, area, j, double(wsum)).u32();
    const uint64_t name = LoadU64(base, Call(ctx, base, sub_8232AA18, kWorld, kind).u32());
    const uint8_t c1 = AdvanceCounter(base, kind);
    uint32_t kind2 = 0;
    if (kind == kCompanionKind) {
      name2 = LoadU64(base, Call(ctx, base, sub_8232AA18, kWorld, uint32_t(kCompanion)).u32());
      kind2 = kCompanion;
      c2 = AdvanceCounter(base, kCompanion);
    }
    const float weight = F(base, weights + 4 * kind);
    const uint32_t object =
        Call(ctx, base, sub_82338958, kWorld, kind, name, kind2, name2, entry, double(position),
             double(density), double(weight), uint32_t(c1), uint32_t(c2), 0u)
            .u32();
    if (object == 0) continue;

    const uint32_t route = LoadU32(base, object + kObjectRoute);
    StoreU32(base, route + kRouteList,
             Call(ctx, base, sub_8232C450, area, 0u, 0u, j, route + kRouteChoice).u32());
    StoreF32(base, route, Call(ctx, base, sub_8232C428, area, 0u, 0u, j).f32());
    Call(ctx, base, sub_8232A278, route);

    for (int32_t i = 0; i < point_count; ++i) {
      const uint32_t point = points + 16 * uint32_t(i);
      const float dx = F(base, point) - F(base, object + kObjectX);
      const float dz = F(base, point + 8) - F(base, object + kObjectZ);
      const float distance = std::sqrt(dx * dx + dz * dz);
      if (!(F(base, kExclusionRadius) > distance)) continue;
      if (Call(ctx, base, sub_8232B108, kWorld).u32() != 0 ||
          kWholeRouteMode.Load(base, kWorldModule) == 0) {
        Call(ctx, base, sub_8233BF58, object, 0u);
      } else {
        StoreU8(base, object + kObjectReleasePending, 1);
      }
      break;
    }
  }
}

namespace {

constexpr uint32_t kPointBits = world_module::kPathCellFlags;  // `PointVisibilityBits`
constexpr uint32_t kPointBitsSize = world_module::kPathCellFlagsSize;

}  // namespace

// r3 = world module, r4 = player, r5 = point, r6 = set, r7 = force: the player's bit of the point
// set or cleared, with two local players or when forced.
PPC_FUNC_IMPL(__imp__sub_8232AF18) {
  const uint32_t player = ctx.r4.u32;
  const uint16_t point = uint16_t(ctx.r5.u32);
  const bool set = ctx.r6.u8 != 0, force = ctx.r7.u8 != 0;
  if (!Call(ctx, base, sub_821041A8).boolean() && !force) return;
  const uint32_t bit = player + 2 * uint32_t(point & 3);
  // Points beyond the bit array (possible from a path table's 16-bit sums) have no bits.
  if (bit >= 8 || uint32_t(point >> 2) >= kPointBitsSize) return;
  const uint32_t at = kPointBits + (point >> 2);
  const uint8_t mask = uint8_t(1u << bit);
  const uint8_t old = LoadU8(base, at);
  StoreU8(base, at, set ? uint8_t(old | mask) : uint8_t(old & ~mask));
}

// r3 = world module, r4 = player, r5 = point: r3 = 1 when the point lies in the other player's
// active zone (never in whole-route mode).
PPC_FUNC_IMPL(__imp__sub_8232AEB0) {
  const uint16_t point = uint16_t(ctx.r5.u32);
  if (kWholeRouteMode.Load(base, ModuleRef(ctx.r3.u32)) != 0 ||
      uint32_t(point >> 2) >= kPointBitsSize) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t bit = 2 * uint32_t(point & 3) + (ctx.r4.u32 == 0 ? 1 : 0);
  ctx.r3.u64 = (LoadU8(base, kPointBits + (point >> 2)) >> bit) & 1;
}

namespace {

// `FixedPlacementList` and its 32-byte `FixedPlacement`s.
constexpr uint32_t kAreaFixedList = 48, kAreaFixedCount = 280;
constexpr uint32_t kListEntries = 0, kListDistance = 4, kListTotal = 8, kListAtOnce = 9;
constexpr uint32_t kFixedSize = 32;
constexpr uint32_t kFixedName = 0, kFixedName2 = 8, kFixedDistance = 16, kFixedTrigger = 20;
constexpr uint32_t kFixedKind = 24, kFixedCounter = 25, kFixedCounter2 = 26, kFixedFlags = 27;
constexpr uint32_t kLayoutItemCount = 8;
constexpr uint32_t kFixedValueOverride = 0x82D12FE0, kFixedOverrideValue = 0x8204500C;

void CreateFixed(PPCContext& ctx, uint8_t* base, uint32_t area, uint32_t j, uint32_t fixed,
                 float distance) {
  const uint32_t entry = PathEntry(base, area, j);
  const uint8_t kind = LoadU8(base, fixed + kFixedKind);
  const uint32_t kind2 = kind == kCompanionKind ? kCompanion : 0;
  const float position = Call(ctx, base, sub_82328008, entry, double(distance)).f32();
  const float density = F(base, LoadU32(base, area + kAreaDensity + 4 * j));
  const float weight = F(base, LoadU32(base, area + kAreaWeightSet + 4 * j) + 4 * kind);
  Call(ctx, base, sub_82338958, kWorld, uint32_t(kind), LoadU64(base, fixed + kFixedName), kind2,
       LoadU64(base, fixed + kFixedName2), entry, double(position), double(density), double(weight),
       uint32_t(LoadU8(base, fixed + kFixedCounter)),
       uint32_t(LoadU8(base, fixed + kFixedCounter2)),
       uint32_t(LoadU8(base, fixed + kFixedFlags) & 1));
}

}  // namespace

// r3 = area, r4 = item: the item's first group of fixed placements, each at its own distance.
PPC_FUNC_IMPL(__imp__sub_8233BE38) {
  const uint32_t area = ctx.r3.u32, j = ctx.r4.u32;
  const uint32_t list = LoadU32(base, area + kAreaFixedList + 4 * j);
  if (list == 0) return;
  for (uint32_t e = 0; e < LoadU8(base, list + kListAtOnce); ++e) {
    const uint32_t fixed = LoadU32(base, list + kListEntries) + kFixedSize * e;
    CreateFixed(ctx, base, area, j, fixed, F(base, fixed + kFixedDistance));
  }
  StoreU8(base, area + kAreaFixedCount + j, LoadU8(base, list + kListAtOnce));
}

// r3 = area, r4 = item, f1 = value: the item's next fixed placement once the value reaches its
// trigger, at the list's common distance.
PPC_FUNC_IMPL(__imp__sub_8233BD00) {
  const uint32_t area = ctx.r3.u32, j = ctx.r4.u32;
  const float value = float(ctx.f1.f64);
  const uint32_t list = LoadU32(base, area + kAreaFixedList + 4 * j);
  if (list == 0) return;
  const uint8_t c = LoadU8(base, area + kAreaFixedCount + j);
  if (c >= LoadU8(base, list + kListTotal)) return;
  const uint32_t fixed = LoadU32(base, list + kListEntries) + kFixedSize * c;
  if (!(value >= F(base, fixed + kFixedTrigger))) return;
  CreateFixed(ctx, base, area, j, fixed, F(base, list + kListDistance));
  StoreU8(base, area + kAreaFixedCount + j, uint8_t(LoadU8(base, area + kAreaFixedCount + j) + 1));
}

// r3 = area, r4/r5 = passed to the path step, r7 = whole-route flag, r8 = fixed-placement flag,
// f1 = value: the area's fixed placements in fixed-placement mode, else its path steps where they
// run.
PPC_FUNC_IMPL(__imp__sub_8233F798) {
  const uint32_t area = ctx.r3.u32, a = ctx.r4.u32, b = ctx.r5.u32;
  const bool whole_route = ctx.r7.u8 != 0, fixed = ctx.r8.u8 != 0;
  const double value = ctx.f1.f64;
  const uint32_t layout = LoadU32(base, area + kAreaLayout);
  auto items = [&] { return int32_t(LoadU32(base, layout + kLayoutItemCount)); };
  if (fixed) {
    for (int32_t j = 0; j < items(); ++j) {
      const double v =
          LoadU8(base, kFixedValueOverride) == 0 ? value : double(F(base, kFixedOverrideValue));
      Call(ctx, base, sub_8233BD00, area, uint32_t(j), v);
    }
  } else if ((LoadU8(base, area + kAreaFlags) & 1) != 0 || whole_route) {
    for (int32_t j = 0; j < items(); ++j) {
      Call(ctx, base, sub_8233B968, area, uint32_t(j), a, b, value);
    }
  }
}
