// The receive pass over the session's comm link: each datagram is checked (source, length,
// checksum, session tag, sender), replies are matched with the reliable queue, reliable
// messages are acknowledged and filtered for repeats, and accepted messages are delivered to
// the sender's record by type.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "game/core/services/network/peer_format.h"
#include "game/core/services/network/tick_arithmetic.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

using MessageRef = rex::GuestRef<PeerMessage>;

constexpr uint32_t kLinkReceiveSlot = 4;  // (link, &buffer, &address, &port) -> length
constexpr uint32_t kReceivedCount = 0x82D2AE58;
constexpr uint32_t kDeliveredCount = 0x82D2AE5C;
constexpr uint32_t kNoAddress = 0xFFFFFFFF;
constexpr uint8_t kAlwaysCopiedType = 2;

void Increment(uint8_t* base, uint32_t counter) {
  rex::StoreU32(base, counter, rex::LoadU32(base, counter) + 1);
}

// The id of the listed player at the address and port; the last such player wins. -1 for none.
int32_t SenderByAddress(const uint8_t* base, ManagerRef m, uint32_t address, uint32_t port) {
  int32_t id = -1;
  const int32_t count = kPlayerCount.Load(base, m);
  for (int32_t i = 0; i < count && i < kMaxPlayers; ++i) {
    const PlayerRef p(rex::LoadU32(base, m + kPlayerSlots + 4 * static_cast<uint32_t>(i)));
    if (p && kPlayerAddress.Load(base, p) == address && kPlayerPort.Load(base, p) == port) {
      id = static_cast<int32_t>(kPlayerId.Load(base, p));
    }
  }
  return id;
}

}  // namespace

// r3 = player, r4 = message, r5 = length, r6 = sender id: delivers the message by its type.
PPC_FUNC_IMPL(__imp__sub_82371300) {
  const PlayerRef p(ctx.r3.u32);
  const MessageRef message(ctx.r4.u32);
  const uint32_t length = ctx.r5.u32;
  const uint32_t sender = ctx.r6.u32;
  const int32_t type = static_cast<int8_t>(kMessageType.Load(base, message));
  const int32_t count = kPlayerTypeCount.Load(base, p);
  for (int32_t k = 0; k < count && k < kMessageTypes; ++k) {
    const uint32_t entry = p + kReceiveTable + 24 * static_cast<uint32_t>(k);
    const MessageTableEntry e = *rex::GuestRef<MessageTableEntry>(entry).get(base);
    if (static_cast<int32_t>(static_cast<uint32_t>(e.type)) != type) continue;
    Call(ctx, base, sub_82370DF8, message, length);
    if (kMessageKind.Load(base, message) & kKindReliable) {
      rex::ppc::CallAddress(ctx, base, e.handler, message, sender,
                            static_cast<uint32_t>(e.context));
      return;
    }
    // A state message never writes past its type's newest-copy buffer.
    if (length > e.length) return;
    const uint32_t copy = e.buffer;
    const uint16_t stored = rex::LoadU16(base, copy + 4);
    const uint16_t arrived = kMessageSequence.Load(base, message);
    if (stored == 0xFFFF || network_ticks::Newer(arrived, stored) || type == kAlwaysCopiedType) {
      Call(ctx, base, sub_8259D3A0, copy, message, length);
    }
    return;
  }
}

// r3 = manager: receives every datagram waiting on the comm link.
PPC_FUNC_IMPL(__imp__sub_823729E8) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t link = kCommLink.Load(base, m);
  if (link == 0 || kManagerEnabled.Load(base, m) == 0) return;
  rex::StoreU32(base, kReceivedCount, 0);
  rex::StoreU32(base, kDeliveredCount, 0);
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t buffer_word = frame.local(0);
  const uint32_t address_word = frame.local(4);
  const uint32_t port_word = frame.local(8);
  for (;;) {
    const int32_t length = rex::ppc::CallVirtualSlot(ctx, base, link, kLinkReceiveSlot, buffer_word,
                                                     address_word, port_word)
                               .s32();
    if (length < 1) return;
    const MessageRef message(rex::LoadU32(base, buffer_word));
    const uint32_t address = rex::LoadU32(base, address_word);
    const uint32_t port = rex::LoadU32(base, port_word);
    if (address == kNoAddress || address == kOwnAddress.Load(base, m)) continue;
    Increment(base, kReceivedCount);
    // A datagram shorter than the header it announces is not read any further.
    const uint32_t size = static_cast<uint32_t>(length);
    if (size < kShortHeaderSize || size < HeaderLength(ctx, base, message)) continue;
    if (!Call(ctx, base, sub_82364768, message, size).boolean()) continue;
    kMessageFlags.Store(base, message, kMessageFlags.Load(base, message) & ~kMessagePrepared);

    if (Call(ctx, base, sub_8236C450, m, message).boolean() ||
        Call(ctx, base, sub_8236C500, m, message).boolean()) {
      if (kMessageTag.Load(base, message) == kSessionTag.Load(base, m)) {
        const uint32_t player =
            Call(ctx, base, sub_823656F8, m, kMessageReceiver.Load(base, message)).u32();
        if (player != 0) Call(ctx, base, sub_82364A18, player, message, 0u);
      }
      continue;
    }

    const int32_t sender = Call(ctx, base, sub_8236C008, message).boolean()
                               ? static_cast<int32_t>(kMessageSender.Load(base, message))
                               : SenderByAddress(base, m, address, port);
    if (kMessageTag.Load(base, message) != kSessionTag.Load(base, m) || sender < 0) {
      Call(ctx, base, sub_82371710, m, message, sender, address, port);
      continue;
    }
    const PlayerRef player(Call(ctx, base, sub_823656F8, m, sender).u32());
    if (!player) {
      Call(ctx, base, sub_82371710, m, message, sender, address, port);
      continue;
    }
    const uint32_t known = kPlayerAddress.Load(base, player);
    if (known != address) {
      const uint32_t changed = kAddressChangeFunction.Load(base, m);
      if (changed != 0) {
        rex::ppc::CallAddress(ctx, base, changed, player.address(), address, known);
      }
      continue;
    }
    Increment(base, kDeliveredCount);
    Call(ctx, base, sub_82371558, m, message, sender, address, port);
    if (Call(ctx, base, sub_8236C278, m, message, sender).boolean()) continue;
    Call(ctx, base, sub_82371300, player, message, size, sender);
  }
}
