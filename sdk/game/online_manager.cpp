// Routines of the online manager: the start of a text download and the delivery result of a
// player's NAT message.
#include <cstdint>

#include "game/online/net_session_fields.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;

namespace {

constexpr uint32_t kProtocolModuleSize = 8192;

}  // namespace

// Starts the text download: r3 = `OnlineManager`, r4 = host text, r5 = body size (0 or below:
// taken from the reply), r6 = countdown of download polls (16 bits). The new module replaces the
// record of an earlier download. When no module can be allocated the download record holds 0 and
// nothing is started.
PPC_FUNC_IMPL(__imp__sub_82369580) {
  const rex::GuestRef<OnlineManager> manager(ctx.r3.u32);
  const uint32_t host = ctx.r4.u32;
  const int32_t size = ctx.r5.s32;
  const int16_t countdown = static_cast<int16_t>(ctx.r6.u16);
  const auto module =
      rex::ppc::Call(ctx, base, sub_82413A08, kProtocolModuleSize).ref<ProtocolModule>();
  kDownloadModule.Store(base, manager, module);
  kDownloadReceived.Store(base, manager, 0);
  kDownloadSize.Store(base, manager, size);
  kDownloadCountdown.Store(base, manager, countdown);
  if (module) rex::ppc::Call(ctx, base, sub_82413AF8, module, host, 0u);
}

// Delivery result of a player's type-5 (NAT) message: r3 = delivered (low byte), r6 = player
// id, r7 = the `NATDataManager`. For a remote player of the session that has a NAT slot, marks
// the slot acknowledged, or to be sent again.
PPC_FUNC_IMPL(__imp__sub_8236C060) {
  const bool delivered = ctx.r3.u8 != 0;
  const uint32_t player_id = ctx.r6.u32;
  const rex::GuestRef<NATDataManager> nat(ctx.r7.u32);
  const auto lobby = kNatOwner.Load(base, nat);
  if (rex::ppc::Call(ctx, base, sub_823656F8, lobby, player_id).u32() == 0) return;
  const auto slot = rex::ppc::CallVirtualSlot(ctx, base, nat.address(), kNatSlotOfPlayer, player_id)
                        .ref<NatSlot>();
  if (!slot) return;
  (delivered ? kNatSlotAcknowledged : kNatSlotResend).Store(base, slot, 1);
}
