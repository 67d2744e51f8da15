// Resets of the race flow record: the camera path reset or restarted, the component tables and
// cursors cleared and the flow state word left at 1.
#include "game/world/racers/race_flow.h"

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace race_world;

namespace {

// The tables and cursors both resets clear.
void ClearTables(uint8_t* base, GuestRef<RaceFlowRecord> flow) {
  const uint32_t at = flow.address();
  for (uint32_t k = 0; k < 6; ++k) {
    StoreU64(base, at + kFlowComponentKeys + 8 * k, 0);
    StoreU32(base, at + kFlowComponentParams + 4 * k, 0);
  }
  kFlowComponentCount.Store(base, flow, 0);
  kFlowWord84.Store(base, flow, 0);
  kFlowState.Store(base, flow, 1);
  for (uint32_t k = 0; k < 6; ++k) {
    StoreU32(base, at + kFlowTableA + 4 * k, 0);
    StoreU32(base, at + kFlowTableB + 4 * k, 0);
  }
  kFlowCursor2.Store(base, flow, 0);
  kFlowCursor0.Store(base, flow, 0);
  kFlowCursor1.Store(base, flow, 0);
  kFlowState.Store(base, flow, 1);
}

}  // namespace

// Reset with the camera path reset and the block at +1048 initialised. r3 = the record.
PPC_FUNC_IMPL(__imp__sub_820DAE98) {
  const GuestRef<RaceFlowRecord> flow(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820C5D80, flow.address() + kFlowCameraPath);
  ppc::Call(ctx, base, sub_820BB4E0, flow.address() + kFlowBlock1048);
  kFlowByte4724.Store(base, flow, 0);
  kFlowWord4720.Store(base, flow, -1);
  kFlowCursor2.Store(base, flow, 0);
  ClearTables(base, flow);
}

// Reset with the camera path restarted and the extra flag bytes cleared. r3 = the record;
// answers 1.
PPC_FUNC_IMPL(__imp__sub_820DAF58) {
  const GuestRef<RaceFlowRecord> flow(ctx.r3.u32);
  ppc::Call(ctx, base, sub_820C5E78, flow.address() + kFlowCameraPath);
  kFlowByte1041.Store(base, flow, 0);
  kFlowByte4725.Store(base, flow, 0);
  kFlowWord4720.Store(base, flow, 0);
  kFlowByte4724.Store(base, flow, 0);
  kFlowByte4796.Store(base, flow, 0);
  kFlowCursor2.Store(base, flow, 0);
  ClearTables(base, flow);
  ctx.r3.u64 = 1;
}
