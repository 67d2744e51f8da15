// A remote player's transport address and message-type tables, the delivery outcome of a
// reliable message, the list of long-header message types and the payload hook.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

constexpr uint32_t kAddressFormat = 0x8203A6F8;  // reads the four numbers of a dotted address
constexpr uint32_t kAddressTextSize = 16;

MessageTableEntry& TableEntry(uint8_t* base, PlayerRef p, uint32_t table, int32_t k) {
  return *rex::GuestRef<MessageTableEntry>(p + table + 24 * static_cast<uint32_t>(k)).get(base);
}

void FreeEntry(MessageTableEntry& e) {
  e.type = 0xFFFFFFFF;
  e.length = 0xFFFFFFFF;
  e.buffer = 0;
}

bool InLongHeaderList(const uint8_t* base, uint8_t type) {
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, kLongHeaderTypeCount));
  for (int32_t i = 0; i < count; ++i) {
    if (rex::LoadU8(base, kLongHeaderTypes + static_cast<uint32_t>(i)) == type) return true;
  }
  return false;
}

}  // namespace

// r3 = player, r4 = dotted address text, r5 = port word, r6 = comm link, r7 = player id.
PPC_FUNC_IMPL(__imp__sub_82364978) {
  const PlayerRef p(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  const uint32_t port = ctx.r5.u32;
  const uint32_t link = ctx.r6.u32;
  const uint32_t id = ctx.r7.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, 16);
  // A text that is not a dotted address leaves the numbers it does not read at 0.
  for (uint32_t i = 0; i < 4; ++i) rex::StoreU32(base, frame.local(4 * i), 0);
  Call(ctx, base, sub_8259D2A0, p + kPlayerAddressText, text, kAddressTextSize);
  Call(ctx, base, sub_8259EAD8, p + kPlayerAddressText, kAddressFormat, frame.local(0),
       frame.local(4), frame.local(8), frame.local(12));
  kPlayerPort.Store(base, p, port);
  kPlayerLink.Store(base, p, link);
  kPlayerId.Store(base, p, id);
  kPlayerByte1200.Store(base, p, 0);
  kPlayerSendFailed.Store(base, p, 0);
  uint32_t address = 0;
  for (uint32_t i = 0; i < 4; ++i)
    address = (address << 8) + rex::LoadU32(base, frame.local(4 * i));
  kPlayerAddress.Store(base, p, address);
}

// r3 = player: empties both message-type tables; the newest-copy buffers get empty headers.
PPC_FUNC_IMPL(__imp__sub_82364D78) {
  const PlayerRef p(ctx.r3.u32);
  const int32_t count = kPlayerTypeCount.Load(base, p);
  for (int32_t k = 0; k < count && k < kMessageTypes; ++k) {
    MessageTableEntry& receive = TableEntry(base, p, kReceiveTable, k);
    const uint32_t buffer = receive.buffer;
    if (buffer != 0) {
      rex::StoreU8(base, buffer, 0);
      rex::StoreU8(base, buffer + 1, 0xFF);
      rex::StoreU8(base, buffer + 2, 0);
      rex::StoreU8(base, buffer + 3, 0xFF);
      rex::StoreU16(base, buffer + 4, 0xFFFF);
    }
    FreeEntry(TableEntry(base, p, kSendTable, k));
    FreeEntry(receive);
  }
  kPlayerTypeCount.Store(base, p, 0);
}

// r3 = player, r4 = type, r5 = length: the new length of the type's send entry.
PPC_FUNC_IMPL(__imp__sub_82364DF8) {
  const PlayerRef p(ctx.r3.u32);
  const uint32_t type = ctx.r4.u32;
  const uint32_t length = ctx.r5.u32;
  const int32_t count = kPlayerTypeCount.Load(base, p);
  for (int32_t k = 0; k < count && k < kMessageTypes; ++k) {
    MessageTableEntry& e = TableEntry(base, p, kSendTable, k);
    if (e.type != type) continue;
    e.length = length;
    return;
  }
}

// r3 = player, r4 = message, r5 = flag: tells the type's result handler whether the message
// was acknowledged; its result is the result.
PPC_FUNC_IMPL(__imp__sub_82364A18) {
  const PlayerRef p(ctx.r3.u32);
  const rex::GuestRef<PeerMessage> message(ctx.r4.u32);
  const uint32_t flag = ctx.r5.u32;
  const int32_t type = static_cast<int8_t>(kMessageType.Load(base, message));
  const int32_t count = kPlayerTypeCount.Load(base, p);
  for (int32_t k = 0; k < count && k < kMessageTypes; ++k) {
    const MessageTableEntry& e = TableEntry(base, p, kReceiveTable, k);
    if (static_cast<int32_t>(static_cast<uint32_t>(e.type)) != type) continue;
    const uint32_t handler = e.result_handler;
    if (handler == 0) return;
    const uint32_t acknowledged = (kMessageKind.Load(base, message) & kKindAck) ? 1 : 0;
    ctx.r3.u64 = rex::ppc::CallAddress(ctx, base, handler, acknowledged, flag, message,
                                       kMessageReceiver.Load(base, message),
                                       static_cast<uint32_t>(e.context))
                     .u64();
    return;
  }
}

// r3 = type: registers it as a long-header type unless it is already listed.
PPC_FUNC_IMPL(__imp__sub_82364830) {
  const uint8_t type = ctx.r3.u8;
  if (InLongHeaderList(base, type)) return;
  const int32_t count = static_cast<int32_t>(rex::LoadU32(base, kLongHeaderTypeCount));
  rex::StoreU8(base, kLongHeaderTypes + static_cast<uint32_t>(count), type);
  rex::StoreU32(base, kLongHeaderTypeCount, static_cast<uint32_t>(count + 1));
}

// r3 = type: 1 when messages of the type carry the long header.
PPC_FUNC_IMPL(__imp__sub_823647D0) {
  const int32_t type = static_cast<int8_t>(ctx.r3.u8);
  bool listed = false;
  if (type >= 0) listed = InLongHeaderList(base, static_cast<uint8_t>(type));
  ctx.r3.u64 = (listed || (type >= 3 && type <= 5)) ? 1 : 0;
}

// r3 = guest function called with the type of every message that has a payload.
PPC_FUNC_IMPL(__imp__sub_823647C0) { rex::StoreU32(base, kPayloadHook, ctx.r3.u32); }
