// A participant's route flag, which puts the record back on its route tracker (or releases its
// body's held state), and the route reset that takes the record off the link graph.
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kRouteFlag = 19176, kRouteFlagB = 19179;
constexpr uint32_t kCheckpoint = 18188;
constexpr uint32_t kBodyHoldTime = 6888, kBodyState = 6820;
constexpr int32_t kHeldState = 4;
constexpr int32_t kRouteRestart = 56;

}  // namespace

// r3 = participant, r4 = the new flag (low byte). Without route tracking the flag stays 0.
PPC_FUNC_IMPL(__imp__sub_820ED7A0) {
  const uint32_t p = ctx.r3.u32;
  const uint8_t v = ctx.r4.u8;
  if (v == LoadU8(base, p + kRouteFlag)) return;
  if (LoadU32(base, link_graph::kLinkEntryCount) == 0) {
    StoreU8(base, p + kRouteFlag, 0);
    return;
  }
  StoreU8(base, p + kRouteFlag, v);
  if (v != 0) {
    const uint32_t z = LoadU32(base, kZero);
    for (uint32_t k = 0; k < 3; ++k) StoreU32(base, p + kClearedVectorB + 4 * k, z);
    Call(ctx, base, sub_820E80E0, p + kRaceBlock.offset);
  } else {
    const uint32_t body = kSimulationObject.Load(base, PlayerRef(p)).address();
    StoreU32(base, body + kBodyHoldTime, LoadU32(base, kOne));
    if (int32_t(LoadU32(base, body + kBodyState)) == kHeldState)
      StoreU32(base, body + kBodyState, 0);
  }
}

// r3 = participant: its tracker's handle taken off the graph, no checkpoint, the record's own
// reset with the registers as received, then the route restarted.
PPC_FUNC_IMPL(__imp__sub_820ED740) {
  const uint32_t p = ctx.r3.u32;
  const link_graph::HandleRef handle(p + kLineHandle);
  link_graph::kHandleFlags.Store(
      base, handle,
      link_graph::kHandleFlags.Load(base, handle) & uint8_t(~link_graph::kHandleValid));
  StoreU8(base, p + kCheckpoint, 0xFF);
  sub_820D3760(ctx, base);
  StoreU32(base, p + kSubState.offset, uint32_t(kRouteRestart));
  StoreU8(base, p + kRouteFlagB, 0);
}
