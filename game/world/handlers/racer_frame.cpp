// A racer record's per-frame routines: the update handler (the record's updates and cursor steps,
// or in the special mode the stuck watch with its countdown and put-back) ending with the body
// block's update, and the draw step's count of frames in which the route cursor did not fit.
#include "game/core/main_game_object.h"
#include "game/world/graph/link_graph.h"
#include "game/world/racers/player_record.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using rex::ppc::Call;
using namespace race_world;

namespace {

constexpr uint32_t kC0 = 0x82000B30, kIdle = 0x8200D098, kCountdownStart = 0x8200F970;
constexpr uint32_t kStuckLimit = 0x820063D4, kSpeedScale = 0x8200D550, kSpeedLimit = 0x8200F9B8;
constexpr uint32_t kWorldDataBase = 0x82AB6F80;
constexpr uint32_t kSetupByte = 0x82CDFFE2;
constexpr uint32_t kViewStateMachines = 0x82873940, kViewStateMachineSize = 11920;
constexpr uint32_t kViewHeld = 11914;
constexpr uint32_t kSimulationObjects = 0x82B552D0, kSimulationObjectSize = 37344;
constexpr uint32_t kSimulationObjectCount = 0x82CC80C0;
constexpr uint32_t kStuckQuerySlot = 113;

constexpr uint32_t kTail = 18304, kTailRefresh = 18586, kTailWord = 19136, kTailByte = 18584;
constexpr uint32_t kRouteFlag = 19176, kCountdown = 19172, kBodyBlock = 19180;
constexpr uint32_t kStuckValue = 15244, kNotFitting = 15236, kRouteMeasure = 15168;
constexpr uint32_t kBodySpeed = 188;

bool Below(float a, float b) { return a < b; }

}  // namespace

// r3 = the racer record.
PPC_FUNC_IMPL(__imp__sub_820F7580) {
  const uint32_t r = ctx.r3.u32;
  const PlayerRef player(r);
  const uint32_t cursor = r + kRouteBlock.offset;
  if (LoadU8(base, r + kTailRefresh) != 0) {
    Call(ctx, base, sub_820C7708, r + kTail);
    StoreU32(base, r + kTailWord, 0);
    StoreU8(base, r + kTailByte, 0);
  }
  const bool held = main_game::kUploadIdFromRecord.Load(base, main_game::kGame) != 0;
  if (LoadU8(base, r + kRouteFlag) == 0 || held) {
    Call(ctx, base, sub_820EDEC8, r);
    Call(ctx, base, sub_820F3920, r);
    Call(ctx, base, sub_820A79C0, r);
    Call(ctx, base, sub_820C4598, cursor);
  } else {
    const uint32_t view = kViewIndex.Load(base, player);
    if (LoadU8(base, kViewStateMachines + kViewStateMachineSize * view + kViewHeld) == 0)
      Call(ctx, base, sub_820F6EA8, r);
    const uint32_t body = kSimulationObject.Load(base, player).address();
    bool stuck = kStampsSuppressed.Load(base, player) == 0 &&
                 Below(LoadF32(base, r + kStuckValue), LoadF32(base, kStuckLimit)) &&
                 Below(LoadF32(base, body + kBodySpeed) * LoadF32(base, kSpeedScale),
                       LoadF32(base, kSpeedLimit));
    if (stuck) {
      const uint32_t z = main_game::kCurrentGameMode.Load(base, main_game::kGame).address();
      const uint32_t x = z != 0 ? LoadU32(base, z + 4) : 0;
      stuck = x != 0 && ppc::CallVirtualSlot(ctx, base, x, kStuckQuerySlot, view).boolean();
    }
    bool expired = false;
    if (!stuck) {
      StoreU32(base, r + kCountdown, LoadU32(base, kIdle));
    } else {
      float countdown;
      if (LoadU32(base, r + kCountdown) == LoadU32(base, kIdle)) {
        countdown = LoadF32(base, kCountdownStart);
      } else {
        const float dt = Call(ctx, base, sub_8210B3C8, kWorldDataBase).f32();
        countdown = LoadF32(base, r + kCountdown) - dt;
      }
      StoreF32(base, r + kCountdown, countdown);
      expired = countdown <= LoadF32(base, kC0);
    }
    const bool asked = Call(ctx, base, sub_820A8808, cursor).boolean();
    if (asked || expired) {
      StoreU32(base, r + kCountdown, LoadU32(base, kIdle));
      // Without a simulation object for the viewport the set-up is still re-applied.
      const uint32_t simulation = view < LoadU32(base, kSimulationObjectCount)
                                      ? kSimulationObjects + kSimulationObjectSize * view
                                      : 0;
      if (simulation != 0) Call(ctx, base, sub_82235458, simulation);
      Call(ctx, base, sub_820F2A90, r, uint32_t(LoadU8(base, kSetupByte)));
      if (simulation != 0) Call(ctx, base, sub_82296958, simulation, 1u, 0u);
    }
  }
  const uint32_t answer =
      Call(ctx, base, sub_82239C08, kSimulationObject.Load(base, player).address()).u32();
  Call(ctx, base, sub_82143480, r + kBodyBlock, answer);
}

// r3 = the racer record: a frame in which its route cursor does not fit its position is counted.
PPC_FUNC_IMPL(__imp__sub_820F5388) {
  const uint32_t r = ctx.r3.u32;
  if (int32_t(LoadU32(base, link_graph::kLinkEntryCount)) <= 0) return;
  const uint32_t selector = kParticipantKind.Load(base, PlayerRef(r)) != 0 ? 1 : 0;
  const int32_t slot = kRacerSlot.Load(base, PlayerRef(r));
  if (!Call(ctx, base, sub_820F3AE8, r + kRouteBlock.offset, r + kRouteMeasure, r + 64, selector,
            slot)
           .boolean())
    StoreU32(base, r + kNotFitting, LoadU32(base, r + kNotFitting) + 1);
}
