// Start values of a player's race-progress record: owner and slot numbers, cleared times and
// flags, the owner's route position with its lap offset, and the route distance from a held
// position to the end of the route.
#include <initializer_list>

#include "game/core/main_game_object.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "game/world/stream/route_block.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kZ = 0x82000B30, kC1 = 0x8200F9F4, kC2 = 0x8200D098;
constexpr uint32_t kWorldDataBase = 0x82AB6F80;
constexpr uint32_t kSlotBase = 0x82CE0020;
constexpr uint32_t kRouteNodeCount = 0x82CDFF88, kRouteDistances = 0x82CDFF84;
constexpr uint32_t kRouteDistanceStride = 8;
constexpr uint32_t kViewRecordSlot = 108, kViewRecordFlag = 45;
constexpr uint32_t kPositionRecord = 104;
constexpr uint32_t kRouteCursorSize = 44;

void Words(uint8_t* base, uint32_t r, std::initializer_list<uint32_t> at, uint32_t v) {
  for (uint32_t o : at) StoreU32(base, r + o, v);
}

// The route distance from the position held by the record to the route's end, when a cursor can
// be placed there on the graph; false otherwise.
bool DistanceToEnd(PPCContext& ctx, uint8_t* base, uint32_t held, float& distance) {
  if (held == 0) return false;
  ppc::GuestStackFrame frame(ctx, base, 48 + 16 + 16);
  const uint32_t cursor = frame.local(0), work = frame.local(48), position = frame.local(64);
  // The cursor starts empty, so the check places it rather than following stale bytes.
  for (uint32_t i = 0; i < kRouteCursorSize; i += 4) StoreU32(base, cursor + i, 0);
  StoreVec3(base, position, LoadVec3(base, LoadU32(base, held)));
  Call(ctx, base, sub_820F3AE8, cursor, work, position, 0u, 0u);
  const auto block = rex::GuestRef<RouteBlock>(cursor);
  if (route_block::kEntryCount.Load(base, block) == 0) return false;
  const link_graph::HandleRef current(cursor + route_block::kEntryHandleStride *
                                                   route_block::kSelectedEntry.Load(base, block));
  if ((link_graph::kHandleFlags.Load(base, current) & link_graph::kHandleValid) == 0) return false;
  const link_graph::HandleRef first(cursor);
  const auto node = link_graph::NodeAt(base, link_graph::ChainOf(base, first),
                                       link_graph::kHandleNode.Load(base, first));
  const int32_t p = link_graph::kNodeCoursePosition.Load(base, node);
  const uint32_t table = LoadU32(base, kRouteDistances);
  const int32_t last = int32_t(LoadU32(base, kRouteNodeCount)) - 1;
  distance = LoadF32(base, table + kRouteDistanceStride * uint32_t(last)) -
             LoadF32(base, table + kRouteDistanceStride * uint32_t(p));
  return true;
}

}  // namespace

// r3 = the race-progress record, r4 = the player's slot. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_820F42B8) {
  const uint32_t r = ctx.r3.u32;
  const int32_t slot = ctx.r4.s32;
  const uint32_t mode = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
  const uint32_t y =
      ppc::CallVirtualSlot(ctx, base, LoadU32(base, mode + 4), kViewRecordSlot).u32();
  const uint32_t owner = Call(ctx, base, sub_8232DA90, kWorldDataBase, slot).u32();
  StoreU32(base, r, owner);
  const uint32_t z = LoadU32(base, kZ), c2 = LoadU32(base, kC2);
  StoreU32(base, r + 12, z);
  StoreU16(base, r + 194, uint16_t(slot));
  StoreU32(base, r + 16, z);
  StoreU32(base, r + 28, LoadU32(base, kC1));
  StoreU16(base, r + 4, 0xFFFF);
  StoreU32(base, r + 8, 0);
  StoreU32(base, r + 20, 0xFFFFFFFF);
  StoreU16(base, r + 192, uint16_t(slot + int32_t(LoadU32(base, kSlotBase)) + 1));
  Words(base, r, {36, 40, 48}, c2);
  StoreU32(base, r + 44, z);
  StoreU32(base, r + 24, LoadU32(base, kRacerListCount));
  Words(base, r, {112, 116, 120, 128, 132, 136, 152, 156}, z);
  for (uint32_t at : {144u, 145u, 146u, 164u, 165u, 166u, 167u}) StoreU8(base, r + at, 0);
  Words(base, r, {160, 168}, c2);
  StoreU32(base, r + 56, 0);
  for (uint32_t i = 0; i < 8; ++i) StoreU32(base, r + 68 + 4 * i, 0);

  const int32_t nodes = int32_t(LoadU32(base, kRouteNodeCount));
  if (nodes < 1) {
    Words(base, r, {180, 172, 184}, 0xFFFFFFFF);
  } else {
    const uint16_t q = kRouteNode.Load(base, PlayerRef(owner));
    StoreU32(base, r + 180, q);
    StoreU32(base, r + 176, LoadU32(base, owner + 15168));
    StoreU32(base, r + 172, q);
    StoreU32(base, r + 184, int32_t(q) < nodes / 2 + 1 ? 0u : 0xFFFFFFFFu);
  }
  StoreU32(base, r + 32, LoadU8(base, y + kViewRecordFlag) == 0 ? 1 : 0);
  float distance = 0;
  if (DistanceToEnd(ctx, base, LoadU32(base, r + kPositionRecord), distance)) {
    StoreF32(base, r + 52, distance);
  } else {
    StoreU32(base, r + 52, z);
  }
  StoreU32(base, r + 188, z);
  ctx.r3.u64 = 1;
}
