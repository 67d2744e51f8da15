// Routines of single route records: the pending level over five steps, the gap between two
// records, the random delay value, the placement test at an entry, the follow adjustment towards
// neighbours on the same or the successor paths, and the reaction to an object of the race
// simulation; and three small routines of the world module (zone cursor, kind code from flags, the
// link test of a world object's route record).
#include <cmath>

#include "game/image_constants.h"
#include "game/simulation/race_world_state.h"
#include "game/world/data/world_module.h"
#include "game/world/data/world_records.h"
#include "game/world/effects/random_state.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace world_records;

namespace {

constexpr GuestRef<world_random::RandomState> kGenerator{0x82AFABB8};
constexpr uint32_t kPlaybackFlag = 0x82D12F7B;
constexpr uint32_t kCadenceByte = 0x82923170 + 22;
constexpr uint32_t kPlaybackCadence = 0x82AFE4A8;
constexpr uint32_t kLevelFloor = 0x8200F9C0;  // double
constexpr uint32_t kRateDecay = 0x820451D8;
constexpr uint32_t kGapKind35 = 0x82045030, kGapKind4 = 0x8204502C;
constexpr uint32_t kDelayLow = 0x8200F9CC, kDelayHigh = 0x8200ED80;
constexpr uint32_t kDrawScale = 0x82044E28, kDelayScale = 0x82044FA0, kDelayBase = 0x82044E70;
constexpr uint32_t kDelayCap = 0x82044FE0, kDelayCapValue = 0x820451E8;
constexpr uint32_t kDelayFloor = 0x82044FE4, kDelayFloorValue = 0x820451E0;
constexpr uint32_t kPlacementRecords = 0x82ACEB34, kPlacementRecordSize = 12;
constexpr uint32_t kLevelWeight = 0x82044DEC, kHalf = 0x82044E78, kTolerance = 0x82044FE0;
constexpr uint32_t kPull = 0x82045040;
constexpr uint32_t kNodeRecordSize = 18;
constexpr uint32_t kPartnerSlots = 0x82AFE030;
constexpr uint32_t kReachPartner = 0x8204500C, kSidePartner = 0x82044E50;
constexpr uint32_t kReach = 0x82044E4C, kSide = 0x82045018;
constexpr uint32_t kReachMargin = 0x82044E70, kHeightLimit = 0x82044E70, kMinLevel = 0x82044FD4;
constexpr uint32_t kTrackingEnabled = 0x828465E0 + 0x73F8F;
constexpr uint32_t kSoundObject = 0x82682420;
constexpr uint32_t kNearSound = 25;

constexpr uint32_t kExtentRear = 8, kExtentFront = 12, kStopDistance = 16, kRate = 20;
constexpr uint32_t kDelay = 24, kLevel = 40, kStepTable = 52, kSuccessorNodes = 56;
constexpr uint32_t kSuccessorPaths = 62, kStep = 67, kKind = 73, kPendingLevel = 76;
constexpr uint8_t kRefreshSuccessors = 0x01, kPlaced = 0x04;
constexpr uint8_t kReleasedState = 1, kHeldAtPoint = 4;

float F(const uint8_t* base, uint32_t a) { return LoadF32(base, a); }
float Zero(const uint8_t* base) { return F(base, image::kZeroFloat); }

float Sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

float Distance(PPCContext& ctx, uint8_t* base, PathRef path, float x) {
  return static_cast<float>(ppc::Call(ctx, base, sub_82327F80, path, double(x)).f64());
}

// The step table's array `array` (0, 4 or 8) at the record's step; false without table or step.
bool StepValue(const uint8_t* base, uint32_t record, uint32_t array, float& value) {
  const uint32_t table = LoadU32(base, record + kStepTable);
  const uint8_t step = LoadU8(base, record + kStep);
  if (table == 0 || step == kNoIndex) return false;
  value = F(base, LoadU32(base, table + array) + 4 * uint32_t(step));
  return true;
}

uint32_t TargetPoint(const uint8_t* base, uint32_t record) {
  return RouteTargetAt(LoadU8(base, record + 69)) + 48;
}

}  // namespace

// r3 = route record: on the cadence tick its level five rate steps on, floored, kept pending, and
// its rate decayed.
PPC_FUNC_IMPL(__imp__sub_823292E8) {
  const uint32_t record = ctx.r3.u32;
  const bool cadence = LoadU8(base, kPlaybackFlag) == 0 ? LoadU8(base, kCadenceByte) != 0
                                                        : LoadU32(base, kPlaybackCadence) != 0;
  if (!cadence) return;
  float v = F(base, record + kLevel);
  const float r = F(base, record + kRate);
  for (int i = 0; i < 5; ++i) {
    v = v + r;
    if (v < 0.0f) v = static_cast<float>(LoadF64(base, kLevelFloor));
  }
  StoreF32(base, record + kPendingLevel, v);
  StoreF32(base, record + kRate, r * F(base, kRateDecay));
}

// r3 = record A, r4 = record B: f1 = the gap from A to B, less the room of B's kind.
PPC_FUNC_IMPL(__imp__sub_8232A708) {
  const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
  const uint32_t pa = TargetPoint(base, a), pb = TargetPoint(base, b);
  const float dx = F(base, pb) - F(base, pa), dy = F(base, pb + 4) - F(base, pa + 4),
              dz = F(base, pb + 8) - F(base, pa + 8);
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  float g = (F(base, b + kExtentFront) - F(base, a + kExtentRear)) + length;
  if (g < Zero(base)) g = Zero(base);
  const uint8_t kind = LoadU8(base, b + kKind);
  if (kind == 3 || kind == 5) g = g - F(base, kGapKind35);
  if (kind == 4) g = g - F(base, kGapKind4);
  ctx.f1.f64 = g;
}

// r3 = record: f1 = its delay value, redrawn when it lies inside the redraw range.
PPC_FUNC_IMPL(__imp__sub_82329388) {
  const float v = F(base, ctx.r3.u32 + kDelay);
  if (v < F(base, kDelayLow) || v > F(base, kDelayHigh)) {
    ctx.f1.f64 = v;
    return;
  }
  const uint32_t draw = world_random::StepRandom(base, kGenerator);
  float x = static_cast<float>(draw) * F(base, kDrawScale);
  x = x * F(base, kDelayScale) - F(base, kDelayBase);
  double result = x;
  if (result >= F(base, kDelayCap)) result = LoadF64(base, kDelayCapValue);
  if (result < F(base, kDelayFloor)) result = LoadF64(base, kDelayFloorValue);
  ctx.f1.f64 = result;
}

// r3 = record, r4 = placement record, r5 = point base: the placement check of the first placement
// entry at the record's entry, its answer kept in the placed flag.
PPC_FUNC_IMPL(__imp__sub_82332960) {
  const uint32_t record = ctx.r3.u32, placement = ctx.r4.u32, point_base = ctx.r5.u32;
  const uint8_t flags = LoadU8(base, record + 71);
  const uint8_t count = LoadU8(base, placement + 73);
  if ((flags & kPlaced) != 0 || count == 0) return;
  const uint32_t b = point_base + static_cast<uint32_t>(ppc::TruncToS32(F(base, record + 44))) + 4;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t entry =
        kPlacementRecords + kPlacementRecordSize * LoadU8(base, placement + 54 + i);
    if (LoadU32(base, LoadU32(base, entry + 4) + 4) != b) continue;
    const uint8_t placed = ppc::Call(ctx, base, sub_8232A7E0, entry, record + 72, record + 68,
                                     uint32_t(LoadU8(base, record + kKind)), record)
                               .u8();
    const uint8_t now = LoadU8(base, record + 71);
    StoreU8(base, record + 71, placed != 0 ? (now | kPlaced) : (now & ~kPlaced));
    return;
  }
}

// r3 = record: f1 = the adjustment that keeps it at its following distance from the neighbour on
// its path or, without one, from those on its successor paths.
PPC_FUNC_IMPL(__imp__sub_8232A350) {
  const uint32_t record = ctx.r3.u32;
  const float c0 = Zero(base);
  float lookahead = 0.0f;
  if (!StepValue(base, record, 0, lookahead) || lookahead < c0) {
    ctx.f1.f64 = c0;
    return;
  }
  const PathRef path = PathAt(LoadU8(base, record + 61));
  const float position = F(base, record + 44);
  int32_t neighbours = 0;
  float contribution = c0;
  const uint32_t same = ppc::Call(ctx, base, sub_82328260, path, record).u32();
  if (same != 0) {
    const float gap =
        Distance(ctx, base, path, F(base, same + 44)) - Distance(ctx, base, path, position);
    const float k = F(base, kLevelWeight);
    const float own = std::fabs(F(base, record + kLevel) - k * F(base, record + 0));
    const float theirs = std::fabs(F(base, same + kLevel) - k * F(base, same + 0));
    if (std::fabs(gap) < lookahead && own > theirs) {
      neighbours = 1;
      float other = 0.0f;
      const float w =
          StepValue(base, same, 0, other) ? (lookahead + other) * F(base, kHalf) : lookahead;
      const float off = std::fabs(gap) - w;
      contribution =
          std::fabs(off) > w * F(base, kTolerance) ? Sign(gap) * off * F(base, kPull) : c0;
    }
  }
  if ((LoadU8(base, record + 71) & kRefreshSuccessors) != 0) {
    const uint32_t nodes = LoadU32(base, kPathHeader.Load(base, path).address() + 8);
    const uint32_t node =
        nodes + kNodeRecordSize * static_cast<uint32_t>(ppc::TruncToS32(position));
    StoreU8(base, record + kSuccessorPaths, LoadU8(base, node + 14));
    StoreU8(base, record + kSuccessorPaths + 1, LoadU8(base, node + 15));
    StoreU16(base, record + kSuccessorNodes, LoadU16(base, node + 4));
    StoreU16(base, record + kSuccessorNodes + 2, LoadU16(base, node + 6));
  }
  if (neighbours == 0) {
    const float fraction = position - static_cast<float>(ppc::TruncToS32(position));
    const float reach = F(base, LoadU32(base, record + kStepTable) + 12);
    for (uint32_t s = 0; s < 2; ++s) {
      const uint8_t successor = LoadU8(base, record + kSuccessorPaths + s);
      const uint16_t node = LoadU16(base, record + kSuccessorNodes + 2 * s);
      float value = 0.0f;
      StepValue(base, record, 4 + 4 * s, value);
      if (successor == kNoIndex || node == 0xFFFF || value < c0) continue;
      const PathRef next = PathAt(successor);
      const float at = static_cast<float>(node) + fraction;
      const uint32_t n = ppc::Call(ctx, base, sub_82328120, next, record, double(at)).u32();
      if (n == 0) continue;
      const float gap = Distance(ctx, base, next, F(base, n + 44)) - Distance(ctx, base, next, at);
      if (!(std::fabs(gap) < reach)) continue;
      ++neighbours;
      float other = 0.0f;
      const float w =
          StepValue(base, n, 8 - 4 * s, other) ? (value + other) * F(base, kHalf) : value;
      contribution = Sign(gap) * (std::fabs(gap) - w) * F(base, kPull);
    }
  }
  if (neighbours == 0) {
    ctx.f1.f64 = c0;
    return;
  }
  const float limit = F(base, record + 0) * F(base, kTolerance);
  float result = contribution / static_cast<float>(neighbours);
  if (result > limit) result = limit;
  if (result < -limit) result = -limit;
  ctx.f1.f64 = result;
}

// r3 = record, r4 = its world object, r5 = its route target, r6 = simulation object S, r7 = a
// point of S, r9/r10 = whole-route and fixed-placement modes, f1 = S's size: the record reacts to
// S ahead of it. r3 = 1 when S was reported to the simulation.
PPC_FUNC_IMPL(__imp__sub_82332558) {
  const uint32_t record = ctx.r3.u32, object = ctx.r4.u32, target = ctx.r5.u32;
  const uint32_t s = ctx.r6.u32, q = ctx.r7.u32;
  const bool whole_route = ctx.r9.u8 != 0, fixed = ctx.r10.u8 != 0;
  const float size = static_cast<float>(ctx.f1.f64);
  const float c0 = Zero(base);
  uint8_t partner = 0;
  if (LoadU8(base, s + 599) != 0) {
    const uint32_t slot = LoadU8(base, kPartnerSlots + LoadU8(base, s + 627));
    const uint32_t other =
        ppc::Call(ctx, base, sub_8223D0B0, simulation::kRaceWorldState, slot).u32();
    partner = other != 0 ? LoadU8(base, other + 599) : 0;
  }
  const bool near_partner = partner != 0 && !fixed;
  const float reach = F(base, near_partner ? kReachPartner : kReach);
  const float side = F(base, near_partner ? kSidePartner : kSide);
  const bool hold_flag = whole_route && fixed;

  const float dx = F(base, q) - F(base, target + 48), dy = F(base, q + 4) - F(base, target + 52),
              dz = F(base, q + 8) - F(base, target + 56);
  const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  const float ahead =
      dx * F(base, target + 32) + dy * F(base, target + 36) + dz * F(base, target + 40);
  if (!(dist < reach) || !(ahead > c0)) {
    ctx.r3.u64 = 0;
    return;
  }
  float g = dist - ((F(base, record + kExtentRear) + size) + F(base, kReachMargin));
  if (g < 0.0f) g = static_cast<float>(LoadF64(base, kLevelFloor));
  const float u = g * F(base, kHalf);
  const float level = F(base, record + kLevel);
  bool reacting = false;
  if (u < level) {
    const uint8_t state = LoadU8(base, record + 66);
    if (state == kReleasedState || F(base, record + kStopDistance) < F(base, kHalf)) {
      if (!hold_flag) {
        StoreU8(base, record + 66, kHeldAtPoint);
        const float delay = static_cast<float>(ppc::Call(ctx, base, sub_82329388, record).f64());
        StoreF32(base, record + kDelay, delay);
      }
      reacting = true;
    }
  }
  if (g < level && LoadU8(base, kTrackingEnabled) != 0 &&
      (LoadU8(base, object + world_module::kObjectFlags) & world_module::kObjectListed) != 0) {
    ppc::Call(ctx, base, sub_822C9A28, kSoundObject, kNearSound, 0u);
  }
  const float across =
      dx * F(base, target + 0) + dy * F(base, target + 4) + dz * F(base, target + 8);
  if (reacting && std::fabs(across) < side && std::fabs(dy) < F(base, kHeightLimit) &&
      F(base, record + kLevel) > F(base, kMinLevel)) {
    ppc::Call(ctx, base, sub_82291D80, simulation::kRaceWorldState, object, 1u);
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

// r3 = the world module, r4 = value, r5 = player: the player's zone cursor moved by at most one
// zone towards the value. r3 = 1 when it moved.
PPC_FUNC_IMPL(__imp__sub_8232AC80) {
  const uint32_t world = ctx.r3.u32;
  const int32_t v = ctx.r4.s32;
  const uint32_t cursor_at = world + 0x3EC83 + ctx.r5.u32;
  const uint32_t layout = LoadU32(base, world);
  const uint32_t zones = LoadU32(base, layout + 172);
  const int32_t n = static_cast<int32_t>(LoadU32(base, layout + 176));
  const int32_t c = LoadU8(base, cursor_at);
  const auto low = [&](int32_t z) {
    return static_cast<int32_t>(LoadU32(base, zones + 24 * uint32_t(z) + 4));
  };
  const auto high = [&](int32_t z) {
    return static_cast<int32_t>(LoadU32(base, zones + 24 * uint32_t(z) + 8));
  };
  uint32_t moved = 1;
  if (n < 1) {
    moved = 0;  // no zones to move through
  } else if (c == n - 1 && v == 0) {
    StoreU8(base, cursor_at, 0);
  } else if (c == 0 && v == high(n - 1)) {
    StoreU8(base, cursor_at, uint8_t(n - 1));
  } else if (c >= n) {
    moved = 0;  // a cursor outside the zones reads none of them
  } else if (v > high(c)) {
    StoreU8(base, cursor_at, uint8_t(c + 1));
  } else if (v < low(c)) {
    StoreU8(base, cursor_at, uint8_t(c - 1));
  } else {
    moved = 0;
  }
  ctx.r3.u64 = moved;
}

// r3 = object: the kind code of the lowest flag bit of its record's flags byte, or 0.
PPC_FUNC_IMPL(__imp__sub_8232BF40) {
  const uint8_t flags = LoadU8(base, LoadU32(base, ctx.r3.u32 + 64) + 13);
  uint32_t kind = 0;
  for (uint32_t bit = 0; bit < 5; ++bit) {
    if ((flags >> bit) & 1) {
      kind = 6 + bit;
      break;
    }
  }
  ctx.r3.u64 = kind;
}

// r3 = world object: the link test of its route record; a placed record whose test answers is
// taken off its placement.
PPC_FUNC_IMPL(__imp__sub_8232CB08) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t route = LoadU32(base, object + world_module::kObjectRoute);
  const bool placed = (LoadU8(base, route + 71) & kPlaced) != 0;
  const uint32_t found =
      ppc::Call(ctx, base, sub_82329EB0, route, object + 392, object + 396, object + 464,
                uint32_t(LoadU8(base, route + 72)), placed ? 1u : 0u)
          .u32();
  if (found != 0 && placed) {
    StoreU8(base, route + 68, 0);
    StoreU8(base, route + 71, LoadU8(base, route + 71) & ~kPlaced);
  }
}
