// Header length and checksum of a `PeerMessage`.
#pragma once

#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace net_session {

// 16 bytes for replies and long-header types, 6 otherwise.
inline uint32_t HeaderLength(PPCContext& ctx, uint8_t* base, rex::GuestRef<PeerMessage> message) {
  if (kMessageKind.Load(base, message) & (kKindAck | kKindReject)) return kLongHeaderSize;
  const uint8_t type = kMessageType.Load(base, message);
  return rex::ppc::Call(ctx, base, sub_823647D0, type).boolean() ? kLongHeaderSize
                                                                 : kShortHeaderSize;
}

// XOR of the message's bytes with byte 0 taken as 0, into bits 2..7 of byte 0; bits 0 and 1
// keep their flags.
inline void StoreChecksum(uint8_t* base, uint32_t message, uint32_t length) {
  uint8_t x = 0;
  for (uint32_t i = 1; i < length; ++i) x ^= rex::LoadU8(base, message + i);
  const uint8_t flags = rex::LoadU8(base, message) & (kMessagePending | kMessagePrepared);
  rex::StoreU8(base, message, static_cast<uint8_t>((x & 0xFC) | flags));
}

}  // namespace net_session
