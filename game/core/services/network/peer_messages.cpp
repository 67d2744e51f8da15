// Peer message headers: preparing a message for sending or delivery, the acknowledgement and
// rejection replies, sending an acknowledgement, and the local notice of a reliable message
// that was not delivered.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "game/core/services/network/peer_format.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

using MessageRef = rex::GuestRef<PeerMessage>;

constexpr uint32_t kLinkSendSlot = 3;  // comm link: (buffer, length, address, port)

// The payload hook learns the type of every message longer than its header.
void PayloadHook(PPCContext& ctx, uint8_t* base, MessageRef message, uint32_t length) {
  if (length <= HeaderLength(ctx, base, message)) return;
  const uint8_t type = kMessageType.Load(base, message);
  rex::ppc::CallAddress(ctx, base, rex::LoadU32(base, kPayloadHook),
                        static_cast<int32_t>(static_cast<int8_t>(type)), 0u,
                        static_cast<uint32_t>(type));
}

void BuildReply(PPCContext& ctx, uint8_t* base, uint32_t reply, MessageRef answered, uint32_t a,
                uint32_t b, uint8_t kind) {
  if (HeaderLength(ctx, base, answered) == kLongHeaderSize) {
    for (uint32_t i = 0; i < kLongHeaderSize; i += 2) {
      rex::StoreU16(base, reply + i, rex::LoadU16(base, answered + i));
    }
  }
  const MessageRef r(reply);
  kMessageSender.Store(base, r, a);
  kMessageReceiver.Store(base, r, b);
  kMessageKind.Store(base, r, kind);
  kMessageFlags.Store(base, r, kMessagePending);
  kMessageType.Store(base, r, kMessageType.Load(base, answered));
  kMessageTag.Store(base, r, kMessageTag.Load(base, answered));
  kMessageSequence.Store(base, r, kMessageSequence.Load(base, answered));
}

}  // namespace

// r3 = message: no longer prepared.
PPC_FUNC_IMPL(__imp__sub_82370DB8) {
  const MessageRef message(ctx.r3.u32);
  kMessageFlags.Store(base, message, kMessageFlags.Load(base, message) & ~kMessagePrepared);
}

// r3 = message, r4 = length: prepared for sending.
PPC_FUNC_IMPL(__imp__sub_82370CF8) {
  const MessageRef message(ctx.r3.u32);
  PayloadHook(ctx, base, message, ctx.r4.u32);
  kMessageFlags.Store(base, message, kMessageFlags.Load(base, message) | kMessagePrepared);
}

// r3 = message, r4 = length: prepared for delivery.
PPC_FUNC_IMPL(__imp__sub_82370DF8) { PayloadHook(ctx, base, MessageRef(ctx.r3.u32), ctx.r4.u32); }

// r3 = reply buffer, r4 = answered message, r5 = sender id, r6 = receiver id: an acknowledgement.
PPC_FUNC_IMPL(__imp__sub_82370738) {
  BuildReply(ctx, base, ctx.r3.u32, MessageRef(ctx.r4.u32), ctx.r5.u32, ctx.r6.u32, kKindAck);
}

// r3 = reply buffer, r4 = answered message, r5 = sender id, r6 = receiver id: a rejection.
PPC_FUNC_IMPL(__imp__sub_82370830) {
  BuildReply(ctx, base, ctx.r3.u32, MessageRef(ctx.r4.u32), ctx.r5.u32, ctx.r6.u32, kKindReject);
}

// r3 = manager, r4 = received message, r5 = sender id, r6 = address, r7 = port: answers a
// reliable message with an acknowledgement from a free buffer; none free, none sent.
PPC_FUNC_IMPL(__imp__sub_82371558) {
  const ManagerRef m(ctx.r3.u32);
  const MessageRef received(ctx.r4.u32);
  const uint32_t sender = ctx.r5.u32;
  const uint32_t address = ctx.r6.u32;
  const uint32_t port = ctx.r7.u32;
  if ((kMessageKind.Load(base, received) & kKindReliable) == 0) return;
  uint32_t buffer = 0;
  for (uint32_t b = 0; b < kReplyBuffers; ++b) {
    const uint32_t candidate = m + kAckBuffers + 16 * b;
    if ((rex::LoadU8(base, candidate) & kMessagePending) == 0) {
      buffer = candidate;
      break;
    }
  }
  if (buffer == 0) return;
  uint32_t a = sender;
  uint32_t b = kLocalPlayerId.Load(base, m);
  if (HeaderLength(ctx, base, received) == kLongHeaderSize) {
    a = kMessageSender.Load(base, received);
    b = kMessageReceiver.Load(base, received);
  }
  Call(ctx, base, sub_82370738, buffer, received, a, b);
  Call(ctx, base, sub_82370CF8, buffer, kLongHeaderSize);
  StoreChecksum(base, buffer, kLongHeaderSize);
  const uint32_t link = kCommLink.Load(base, m);
  rex::ppc::CallVirtualSlot(ctx, base, link, kLinkSendSlot, buffer, kLongHeaderSize, address, port);
}

// r3 = manager, r4 = queued message, r5 = local id, r6 = receiver id, r7 = result flag: tells
// the receiver's result handler that the message was not delivered.
PPC_FUNC_IMPL(__imp__sub_823714E0) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t queued = ctx.r4.u32;
  const uint32_t local = ctx.r5.u32;
  const uint32_t receiver = ctx.r6.u32;
  const uint32_t flag = ctx.r7.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kLongHeaderSize);
  const uint32_t notice = frame.local();
  Call(ctx, base, sub_82364878, notice);
  Call(ctx, base, sub_82370830, notice, queued, local, receiver);
  const uint32_t player = Call(ctx, base, sub_823656F8, m, receiver).u32();
  if (player != 0) Call(ctx, base, sub_82364A18, player, notice, flag);
}
