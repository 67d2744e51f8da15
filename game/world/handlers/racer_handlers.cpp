// Racer record handlers: the per-frame height check over the route cursor's current handle with
// its repositioning after a run of frames too low, the set-up re-applied (with a simulation slot
// restart or a view state change), the flag handler, and the forward to the frame update.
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

constexpr uint32_t kZero = 0x82000B30, kHighLimit = 0x8200D098, kLowLimit = 0x8200F97C;
constexpr uint32_t kRestHeight = 0x82010C18, kSlotRestartTime = 0x825E2500;
constexpr uint32_t kSetupByte = 0x82CDFFE2;
constexpr uint32_t kWorldStateRecord = 0x82AFE6E0;
constexpr uint32_t kBodyIds = 0x82AFE018;
constexpr uint32_t kViewStateMachines = 0x82873940, kViewStateMachineSize = 11920;
constexpr uint32_t kViewRequestSlot = 3, kViewRequest = 17;

constexpr uint32_t kPositionHeight = 68, kRouteMeasure = 15168, kHeightMargin = 18252;
constexpr uint32_t kRememberedNode = 18266, kRouteMarked = 18270, kLowFrames = 18272;
constexpr uint32_t kRouteFlag = 19176;
constexpr uint32_t kFramesBeforeReposition = 61;
constexpr uint32_t kBodyFrame = 516, kBodyHeld = 599, kBodyId = 627, kBodyHeight = 1552;

uint8_t SetupByte(const uint8_t* base) { return LoadU8(base, kSetupByte); }
uint32_t Body(const uint8_t* base, uint32_t r) {
  return kSimulationObject.Load(base, PlayerRef(r)).address();
}

}  // namespace

// r3 = the racer record: the height over the current handle kept as its margin; too low for 61
// frames in a row repositions the racer (or its held body).
PPC_FUNC_IMPL(__imp__sub_820F3920) {
  const uint32_t r = ctx.r3.u32;
  const uint32_t cursor = r + kRouteBlock.offset;
  const uint32_t handle =
      cursor + route_block::kEntryHandleStride *
                   route_block::kSelectedEntry.Load(base, kRouteBlock.In(PlayerRef(r)));
  const link_graph::HandleRef h(handle);
  if ((link_graph::kHandleFlags.Load(base, h) & link_graph::kHandleValid) == 0) {
    StoreU32(base, r + kHeightMargin, LoadU32(base, kZero));
    StoreU32(base, r + kLowFrames, 0);
    const link_graph::HandleRef first(cursor);
    const auto node = link_graph::NodeAt(base, link_graph::ChainOf(base, first),
                                         link_graph::kHandleNode.Load(base, first));
    StoreU16(base, r + kRememberedNode, uint16_t(link_graph::kNodeCoursePosition.Load(base, node)));
    return;
  }
  const uint32_t body = Body(base, r);
  float height;
  {
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t position = frame.local();
    const uint32_t from = LoadU32(base, body + kBodyFrame) + 48;
    for (uint32_t i = 0; i < 16; i += 4) StoreU32(base, position + i, LoadU32(base, from + i));
    const float v = Call(ctx, base, sub_820C2E90, handle, position, LoadF32(base, kZero)).f32();
    height = Call(ctx, base, sub_820BD970, r, handle, LoadF32(base, r + kPositionHeight),
                  LoadF32(base, r + kRouteMeasure), v)
                 .f32();
  }
  StoreF32(base, r + kHeightMargin, height);
  const float d = height - LoadF32(base, body + kBodyHeight);
  if (d > LoadF32(base, kHighLimit)) {
    StoreU16(base, r + kRememberedNode, kRouteNode.Load(base, PlayerRef(r)));
    StoreU32(base, r + kLowFrames, 0);
    return;
  }
  if (!(d < LoadF32(base, kLowLimit))) {
    StoreU32(base, r + kLowFrames, 0);
    return;
  }
  const uint32_t frames = LoadU32(base, r + kLowFrames) + 1;
  StoreU32(base, r + kLowFrames, frames);
  if (frames < kFramesBeforeReposition) return;
  if (kParticipantKind.Load(base, PlayerRef(r)) == 0 &&
      main_game::kUploadIdFromRecord.Load(base, main_game::kGame) != 0)
    return;
  if (LoadU8(base, body + kBodyHeld) != 0) {
    Call(ctx, base, sub_8228ABB8, kBodyIds, uint32_t(LoadU8(base, body + kBodyId)), 0u, 0u);
  } else {
    Call(ctx, base, sub_820F0AE8, r, int32_t(LoadU16(base, r + kRememberedNode)) - 8, cursor, 0u);
  }
  StoreU32(base, r + kLowFrames, 0);
}

// r3 = the racer record: its set-up re-applied and its simulation slot restarted.
PPC_FUNC_IMPL(__imp__sub_820F38A0) {
  const uint32_t r = ctx.r3.u32;
  const int8_t slot = kRacerSlot.Load(base, PlayerRef(r));
  Call(ctx, base, sub_820EF148, r, uint32_t(SetupByte(base)), 1u, 0u);
  const uint32_t entity = Call(ctx, base, sub_8223D0B0, kWorldStateRecord, int32_t(slot)).u32();
  Call(ctx, base, sub_822589B0, entity, int32_t(slot), 1u, LoadF32(base, kSlotRestartTime));
  Call(ctx, base, sub_820D3928, r);
}

// r3 = the racer record: its set-up re-applied and its view state machine asked to change.
PPC_FUNC_IMPL(__imp__sub_820F4590) {
  const uint32_t r = ctx.r3.u32;
  Call(ctx, base, sub_820F2A90, r, uint32_t(SetupByte(base)));
  if (LoadU8(base, r + kRouteFlag) != 0) {
    Call(ctx, base, sub_820F38A0, r);
  } else {
    Call(ctx, base, sub_820D3928, r);
  }
  const uint32_t machine =
      kViewStateMachines + kViewStateMachineSize * kViewIndex.Load(base, PlayerRef(r));
  ppc::CallVirtualSlot(ctx, base, machine, kViewRequestSlot, kViewRequest, 0u);
}

// r3 = the racer record, r4 = flag: the set-up re-applied and the record marked, or the record
// put back to its rest height with its matrix handed to its body.
PPC_FUNC_IMPL(__imp__sub_820F0C68) {
  const uint32_t r = ctx.r3.u32, flag = ctx.r4.u32;
  Call(ctx, base, sub_820BD6F8, r);
  if (flag != 0) {
    Call(ctx, base, sub_820EF148, r, uint32_t(SetupByte(base)), 1u, 0u);
    StoreU8(base, r + kRouteMarked, 1);
  } else {
    StoreU32(base, r + kPositionHeight, LoadU32(base, kRestHeight));
    Call(ctx, base, sub_820A5940, Body(base, r), r + 16);
  }
}

// The frame update's table entry: the arguments passed on as they came.
PPC_FUNC_IMPL(__imp__sub_820F2A88) { sub_820EDEC8(ctx, base); }
