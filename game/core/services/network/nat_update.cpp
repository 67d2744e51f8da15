// The NAT data manager: per remote player a slot that confirms the player can be reached,
// opened per player, advanced each frame from the connection manager's client states, the
// acknowledgement of the slot's own type-5 message, resends and a time-out.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

using NatRef = rex::GuestRef<NATDataManager>;
using SlotRef = rex::GuestRef<NatSlot>;

constexpr uint32_t kSlotOfPlayer = 0;  // class-table slot: (this, player id) -> `NatSlot`
constexpr uint32_t kWatchedSlot = 39;
constexpr uint32_t kTimeOut = 0x8204670C;  // float
constexpr uint8_t kNatType = 5;

// Connection manager client list: count, then 176-byte clients from +8.
constexpr uint32_t kClients = 8;
constexpr uint32_t kClientSize = 176;
constexpr uint32_t kClientAddress = 0;
constexpr uint32_t kClientName = 72;
constexpr uint32_t kClientStatus = 136;
constexpr uint32_t kClientConnected = 3;
constexpr uint32_t kClientFailed = 5;
constexpr uint32_t kConnectedValue = 1000;

// Slot states.
constexpr uint32_t kOpened = 0;
constexpr uint32_t kWaiting = 2;
constexpr uint32_t kReached = 3;
constexpr uint32_t kFailed = 4;
constexpr uint32_t kReleased = 0xFFFFFFFF;
// Slot results.
constexpr uint32_t kResultOpenedForPlayer = 1;
constexpr uint32_t kResultReached = 2;
constexpr uint32_t kResultFailed = 3;
constexpr uint32_t kResultLeft = 4;

SlotRef SlotAt(NatRef nat, int j) {
  return SlotRef(nat + kNatSlots + kNatSlotSize * static_cast<uint32_t>(j));
}

void Report(PPCContext& ctx, uint8_t* base, uint32_t function, uint32_t ok, uint32_t id,
            SlotRef slot) {
  if (function == 0) return;
  rex::ppc::CallAddress(ctx, base, function, ok, id, kNatSlotValue48.Load(base, slot),
                        kNatSlotValue44.Load(base, slot));
}

// Stamps the slot's message as a reliable type-5 message with the tick as its sequence.
void StampSlot(PPCContext& ctx, uint8_t* base, SlotRef slot, uint32_t tick, float time) {
  Call(ctx, base, sub_822199A8, slot + kNatSlotMessage, kNatType, tick, 1u);
  kNatSlotSendTime.Store(base, slot, time);
}

}  // namespace

// r3 = NAT data manager, r4 = player id: opens the first free slot for the player and completes
// it with the player's type-5 registration. Nothing when all six are taken.
PPC_FUNC_IMPL(__imp__sub_823725A0) {
  const NatRef nat(ctx.r3.u32);
  const uint32_t id = ctx.r4.u32;
  for (int j = 0; j < kMaxPlayers; ++j) {
    const SlotRef slot = SlotAt(nat, j);
    if (static_cast<int32_t>(kNatSlotPlayerId.Load(base, slot)) >= 0) continue;
    kNatSlotWord0.Store(base, slot, 4);
    kNatSlotWord4.Store(base, slot, 0xFFFFFFFF);
    kNatSlotResult.Store(base, slot, 0);
    kNatSlotPlayerId.Store(base, slot, id);
    Call(ctx, base, sub_82364878, slot + kNatSlotMessage);
    kNatSlotArrived.Store(base, slot, 0);
    kNatSlotAcknowledged.Store(base, slot, 0);
    kNatSlotResend.Store(base, slot, 0);
    kNatSlotState.Store(base, slot, kOpened);
    if (id != kNoPlayer) kNatSlotResult.Store(base, slot, kResultOpenedForPlayer);
    ctx.r3.u64 = Call(ctx, base, sub_82370EA0, nat, id).u32();
    return;
  }
}

// r3 = NAT data manager, f1 = time, r6 = tick: the per-frame update.
PPC_FUNC_IMPL(__imp__sub_82372638) {
  const NatRef nat(ctx.r3.u32);
  const float time = static_cast<float>(ctx.f1.f64);
  const uint32_t tick = ctx.r6.u32;
  const uint32_t connections = kNatConnectionManager.Load(base, nat);
  if (kNatStopped.Load(base, nat) != 0 || connections == 0) return;
  const uint32_t list = Call(ctx, base, sub_82587570, connections).u32();
  if (list == 0) return;
  const ManagerRef m = kNatOwner.Load(base, nat);

  for (int32_t i = 0; i < static_cast<int32_t>(rex::LoadU32(base, list)); ++i) {
    const uint32_t client = list + kClients + kClientSize * static_cast<uint32_t>(i);
    const PlayerRef player(Call(ctx, base, sub_82365C40, m, client + kClientName).u32());
    if (!player) continue;
    const SlotRef slot(rex::ppc::CallVirtualSlot(ctx, base, nat.address(), kSlotOfPlayer,
                                                 kPlayerId.Load(base, player))
                           .u32());
    if (!slot || kNatSlotState.Load(base, slot) != kOpened) continue;
    const uint32_t status = rex::LoadU32(base, client + kClientStatus);
    if (status == kClientConnected) {
      kNatSlotState.Store(base, slot, kWaiting);
      kNatSlotValue44.Store(base, slot, kConnectedValue);
      kNatSlotValue48.Store(base, slot, rex::LoadU32(base, client + kClientAddress));
      StampSlot(ctx, base, slot, tick, time);
      Report(ctx, base, kNatConnectionResultFunction.Load(base, nat), 1,
             kNatSlotPlayerId.Load(base, slot), slot);
    } else if (status == kClientFailed) {
      kNatSlotState.Store(base, slot, kFailed);
      kNatSlotResult.Store(base, slot, kResultFailed);
      Report(ctx, base, kNatConnectionResultFunction.Load(base, nat), 0,
             kNatSlotPlayerId.Load(base, slot), slot);
    }
  }

  const uint32_t watched = kNatWatched.Load(base, nat);
  const uint32_t value = rex::ppc::CallVirtualSlot(ctx, base, watched, kWatchedSlot).u32();
  if (value != kNatWatchedValue.Load(base, nat)) {
    const uint32_t gate = kNatResetGate.Load(base, nat);
    const bool open =
        gate == 0 ||
        rex::ppc::CallAddress(ctx, base, gate, kNatResetGateArgument.Load(base, nat)).u32() != 0;
    if (open) {
      Call(ctx, base, sub_8236B190, nat);
      kNatWatchedValue.Store(base, nat, value);
    }
  }

  const float time_out = rex::LoadF32(base, kTimeOut);
  for (int j = 0; j < kMaxPlayers; ++j) {
    const SlotRef slot = SlotAt(nat, j);
    const uint32_t id = kNatSlotPlayerId.Load(base, slot);
    if (id == kNoPlayer) continue;
    if (Call(ctx, base, sub_823656F8, m, id).u32() == 0) {
      kNatSlotPlayerId.Store(base, slot, kNoPlayer);
      kNatSlotResult.Store(base, slot, kResultLeft);
      kNatSlotState.Store(base, slot, kReleased);
      continue;
    }
    if (kNatSlotState.Load(base, slot) != kWaiting) continue;
    if (kNatSlotAcknowledged.Load(base, slot) != 0) {
      kNatSlotState.Store(base, slot, kReached);
      kNatSlotResult.Store(base, slot, kResultReached);
      Report(ctx, base, kNatSlotResultFunction.Load(base, nat), 1, id, slot);
    }
    if (kNatSlotResend.Load(base, slot) != 0) {
      kNatSlotResend.Store(base, slot, 0);
      StampSlot(ctx, base, slot, tick, time);
    }
    if (time - kNatSlotSendTime.Load(base, slot) >= time_out) {
      Report(ctx, base, kNatSlotResultFunction.Load(base, nat), 0, id, slot);
      kNatSlotState.Store(base, slot, kFailed);
      kNatSlotResult.Store(base, slot, kResultFailed);
    }
  }
}
