// Choice of a node to head for along a side link: the side that leads the right way, then the
// nodes of the chain across the other slot scored by kind, preferred graph and how well their
// distance matches a reference; nodes another racer stands on are passed over.
#include <cmath>

#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/graph_handles.h"
#include "game/world/stream/route_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace link_graph;
using namespace graph_handles;

namespace {

constexpr uint32_t kRaceWorld = 0x82AB6F80;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;

constexpr uint32_t kStartScore = 0x8200FE38;
constexpr uint32_t kPlainKindValue = 0x82000B30;       // kinds 0, 2, 5, 7
constexpr uint32_t kBranchKindValue = 0x8200D6E8;      // kinds 1, 3
constexpr uint32_t kBranchKindAlternate = 0x8200D6A4;  // kinds 1, 3 while the switch is set
constexpr uint32_t kPreferredBonus = 0x8200D6A4;
constexpr uint32_t kSideKindValue = 0x82009594;  // kinds 4, 6
constexpr uint32_t kDistanceWeight = 0x8200EC20;
constexpr uint32_t kKindSwitch = 0x828BA571;  // `MainGameObject` +475025
constexpr uint8_t kNodeFlags = 0xC0;

float SquaredDistance(const Point3& a, const Point3& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float xx = dx * dx, yy = dy * dy, zz = dz * dz;
  return xx + yy + zz;
}
Point3 SectionPoint(const uint8_t* base, HandleRef h, bool second) {
  const auto [first, other] = SectionPoints(base, h, kHandleNode.Load(base, h));
  return LoadPoint3(base, PointAddress(base, second ? other : first));
}

}  // namespace

// Occupancy: r3 = 0 when another racer's current route handle names the same graph and node as
// C, else 1. r3 = `PlayerRecord`, r4 = handle C.
PPC_FUNC_IMPL(__imp__sub_820BD148) {
  const uint32_t player = ctx.r3.u32, c = ctx.r4.u32;
  const int32_t own = race_world::kRacerSlot.Load(base, race_world::PlayerRef(player));
  for (uint32_t i = 0; i < LoadU32(base, kPlayerCount); ++i) {
    if (static_cast<int32_t>(i) == own) continue;
    const uint32_t other = ppc::Call(ctx, base, sub_8232DA90, kRaceWorld, i).u32();
    // A current index past the block's four entries names none.
    const auto block = race_world::kRouteBlock.In(race_world::PlayerRef(other));
    const uint32_t current = route_block::kSelectedEntry.Load(base, block);
    if (current >= route_block::kMaxEntries) continue;
    const uint32_t h =
        block + route_block::kEntryHandles + route_block::kEntryHandleStride * current;
    if (LoadU32(base, h) == LoadU32(base, c) && LoadU16(base, h + 4) == LoadU16(base, c + 4)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
  ctx.r3.u64 = 1;
}

// Node choice: r3 = deciding `PlayerRecord`, r4 = reference handle S, r5 = start handle T
// (the fallback), r6 = result handle R, r7 = preferred graph slot.
PPC_FUNC_IMPL(__imp__sub_820BD210) {
  const uint32_t player = ctx.r3.u32;
  const HandleRef s(ctx.r4.u32), t(ctx.r5.u32), r(ctx.r6.u32);
  const uint32_t preferred = ctx.r7.u32;
  ppc::GuestStackFrame frame(ctx, base, 48);
  const HandleRef c(frame.local(0)), best(frame.local(8));
  const uint32_t centre = frame.local(16);

  ppc::Call(ctx, base, sub_820A8850, s, 0u, r, 0u);
  const Point3 a = SectionPoint(base, r, false);
  ppc::Call(ctx, base, sub_820A8850, s, 1u, r, 0u);
  const Point3 b = SectionPoint(base, r, true);
  ppc::Call(ctx, base, sub_820AAB50, s, centre);
  const Point3 q = LoadPoint3(base, centre);
  const float da = SquaredDistance(a, q), db = SquaredDistance(b, q);
  const uint32_t side = da < db ? 0 : 1;
  const float reference = da < db ? da : db;
  const uint32_t across = 1 - side;

  ppc::Call(ctx, base, sub_820A8850, t, side, r, 0u);
  const Point3 p = SectionPoint(base, r, side == 1);
  ppc::Call(ctx, base, sub_820A8720, r, across, c, 0u);
  StoreU64(base, best.address(), LoadU64(base, c.address()));
  bool found = false;
  float best_score = LoadF32(base, kStartScore);
  for (uint32_t round = 0; round < kMaxGraphRounds && Moved(base, c); ++round) {
    const uint8_t node =
        kNodeKind.Load(base, NodeAt(base, ChainOf(base, c), kHandleNode.Load(base, c)));
    if ((node & kNodeFlags) != 0 && ppc::Call(ctx, base, sub_820BD148, player, c).u32() != 0) {
      const uint8_t kind = node & kNodeKindMask;
      float value;
      if (kind == 1 || kind == 3) {
        value =
            LoadF32(base, LoadU8(base, kKindSwitch) != 0 ? kBranchKindAlternate : kBranchKindValue);
      } else if (kind == 4 || kind == 6) {
        value = LoadF32(base, kSideKindValue);
      } else {
        value = LoadF32(base, kPlainKindValue);
      }
      if (kHandleChainSlot.Load(base, c) == preferred)
        value = value + LoadF32(base, kPreferredBonus);
      ppc::Call(ctx, base, sub_820AAB50, c, centre);
      const float e = SquaredDistance(LoadPoint3(base, centre), p) - reference;
      const float score = value - std::fabs(e) * LoadF32(base, kDistanceWeight);
      if (score > best_score) {
        StoreU64(base, best.address(), LoadU64(base, c.address()));
        best_score = score;
        found = true;
      }
    }
    ppc::Call(ctx, base, sub_820A8720, c, across, c, 0u);
  }
  StoreU64(base, r.address(), LoadU64(base, (found ? best : t).address()));
}
