// The sweep of the six player events: each running event's extent grows every world step, the
// id-table entries whose sort key lies within the extent of its centre are offered to the event's
// contact routine once, and its timer runs down.
#include <cmath>

#include "game/simulation/race_world_state.h"
#include "game/simulation/world_step/step_globals.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace simulation;
using namespace simulation::step_globals;

namespace {

// Image constants.
constexpr uint32_t kSpent = 0x8200D098;
constexpr uint32_t kReachMargin = 0x8203C540;
// Per event code: the period and the rate.
constexpr uint32_t kPeriods = 0x82AA5258;
constexpr uint32_t kRates = 0x82AA5360;

// The id table's two key-sorted lists of 8-byte sort records (f32 key, s16 entry, u16 side
// flag), with their counts.
constexpr uint32_t kStaticList = 96384;
constexpr uint32_t kDynamicList = 125648;
constexpr uint32_t kStaticCount = 255008;
constexpr uint32_t kDynamicCount = 255012;

// `PlayerEventTable` fields, by slot k.
constexpr uint32_t kHandledSets = 0;  // 256 bytes per slot: one bit per id
constexpr uint32_t kCentre = 1536;    // + 16k: x (the sweep's key), y, z, extent
constexpr uint32_t kExtent = 1548;
constexpr uint32_t kTimer = 1640;
constexpr uint32_t kStrength = 1712;
constexpr uint32_t kProgress = 1736;
constexpr uint32_t kStepWord = 1740;
constexpr uint32_t kCode = 1744;
constexpr uint32_t kEventSlots = 6;

float Period(const uint8_t* base, uint32_t table, uint32_t k) {
  return LoadF32(base, kPeriods + 4 * uint32_t{LoadU8(base, table + kCode + k)});
}
float Rate(const uint8_t* base, uint32_t table, uint32_t k) {
  return LoadF32(base, kRates + 4 * uint32_t{LoadU8(base, table + kCode + k)});
}

// Offers the window of one sorted list to slot k.
void SweepList(PPCContext& ctx, uint8_t* base, uint32_t table, uint32_t k, uint32_t list,
               uint32_t count_word, float low, float high) {
  const IdTableRef ids = kIdTable.In(kRaceWorldState);
  ppc::GuestStackFrame frame(ctx, base, 16);
  ctx.r3.u64 = ids.address();
  ctx.r4.u64 = ids + list;
  ctx.r5.u64 = LoadU32(base, ids + count_word);
  ctx.f1.f64 = low;
  ctx.f2.f64 = high;
  ctx.r8.u64 = frame.local();
  sub_82232998(ctx, base);
  const uint32_t first = ctx.r3.u32;
  ppc::Call(ctx, base, sub_8229CBA0, table, k, first, LoadU32(base, frame.local()));
}

}  // namespace

// r3 = PlayerEventTable, f1 = the time step.
PPC_FUNC_IMPL(__imp__sub_8229F4F8) {
  const uint32_t table = ctx.r3.u32;
  const double dt = ctx.f1.f64;
  StoreU32(base, table + kStepWord, 0);
  for (uint32_t k = 0; k < kEventSlots; ++k) {
    if (LoadF32(base, table + kTimer + 4 * k) > LoadF32(base, kZero)) {
      ppc::Call(ctx, base, sub_8229F1C8, table, k, dt);
    }
  }
}

// Advances slot k. r3 = PlayerEventTable, r4 = k, f1 = the time step.
PPC_FUNC_IMPL(__imp__sub_8229F1C8) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t k = ctx.r4.u32;
  const float dt = static_cast<float>(ctx.f1.f64);
  const float strength = LoadF32(base, table + kStrength + 4 * k);
  const float timer = LoadF32(base, table + kTimer + 4 * k);

  const float q = LoadF32(base, kOne) / (strength * Period(base, table, k));
  StoreF32(base, table + kProgress, q * timer);
  const uint32_t extent_at = table + kExtent + 16 * k;
  const float grown =
      std::fmaf((q * dt) * Rate(base, table, k), strength, LoadF32(base, extent_at));
  StoreF32(base, extent_at, grown);

  const float centre = LoadF32(base, table + kCentre + 16 * k);
  SweepList(ctx, base, table, k, kDynamicList, kDynamicCount, centre - grown, centre + grown);
  const float extent = LoadF32(base, extent_at);
  SweepList(ctx, base, table, k, kStaticList, kStaticCount, centre - extent, centre + extent);

  const float left = timer - dt;
  StoreF32(base, table + kTimer + 4 * k, left);
  if (!(left > LoadF32(base, kZero))) StoreU32(base, table + kTimer + 4 * k, LoadU32(base, kSpent));
}

// Offers a window of sort records to slot k. r3 = PlayerEventTable, r4 = k, r5 = the first
// record, r6 = the number of records. Records naming no id of the table are passed over.
PPC_FUNC_IMPL(__imp__sub_8229CBA0) {
  const uint32_t table = ctx.r3.u32;
  const uint32_t k = ctx.r4.u32;
  const uint32_t first = ctx.r5.u32;
  const int32_t count = ctx.r6.s32;
  const float reach = std::fmaf(Rate(base, table, k), LoadF32(base, table + kStrength + 4 * k),
                                LoadF32(base, kReachMargin));
  const double reach2 = reach * reach;
  if (count < 1) return;
  const IdTableRef ids = kIdTable.In(kRaceWorldState);
  const uint32_t handled = table + kHandledSets + 256 * k;
  for (int32_t r = 0; r < count; ++r) {
    const uint32_t record = first + 8 * static_cast<uint32_t>(r);
    const int16_t id = static_cast<int16_t>(LoadU16(base, record + 4));
    if (id < 0 || id >= static_cast<int16_t>(kIdCount)) continue;
    const uint32_t word = handled + 8 * (id / 64);
    const uint64_t bit = uint64_t{1} << (id % 64);
    if (LoadU64(base, word) & bit) continue;
    if (!IdPresent(base, ids, id)) continue;
    const IdEntryRef entry = IdEntry(ids, id);
    const int8_t kind = kEntryKind.Load(base, entry);
    if (kind == 9) {
      StoreU64(base, word, LoadU64(base, word) | bit);
      continue;
    }
    if (LoadU16(base, record + 6) == 0 || static_cast<uint8_t>(kind) < 3) {
      ppc::Call(ctx, base, sub_8229A448, table, entry, int32_t{id}, k, reach2);
    }
  }
}
