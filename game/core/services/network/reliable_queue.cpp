// The reliable-message queue, the duplicate table's expiry and reset, the session tag with its
// reply buffers, empty message headers and the checksum check of a received message.
#include <cstdint>
#include <cstring>

#include "game/core/services/network/network_manager.h"
#include "game/core/services/network/tick_arithmetic.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

constexpr uint32_t kSetTagSlot = 16;  // comm link: takes the new session tag

void EmptyShortHeader(uint8_t* base, uint32_t h) {
  rex::StoreU8(base, h, 0);
  rex::StoreU8(base, h + 1, 0xFF);
  rex::StoreU8(base, h + 2, 0);
  rex::StoreU8(base, h + 3, 0xFF);
  rex::StoreU16(base, h + 4, 0xFFFF);
}

void EmptyLongHeader(uint8_t* base, uint32_t h) {
  EmptyShortHeader(base, h);
  rex::StoreU32(base, h + 8, 0xFFFFFFFF);
  rex::StoreU32(base, h + 12, 0xFFFFFFFF);
}

ReliableEntry& Entry(uint8_t* base, ManagerRef m, int q) {
  return *rex::GuestRef<ReliableEntry>(ReliableEntryAt(m, q)).get(base);
}

}  // namespace

// r3 = manager, r4 = receiver id, r5 = message, r6 = length: queues a copy of a reliable
// message unless the same one is already queued for that receiver. Nothing is queued when the
// queue is full or the message does not fit a copy slot.
PPC_FUNC_IMPL(__imp__sub_82365768) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t receiver = ctx.r4.u32;
  const uint32_t message = ctx.r5.u32;
  const int32_t length = ctx.r6.s32;
  uint32_t next = kNextQueueIndex.Load(base, m);
  int chosen = -1;
  for (int probe = 0; probe < kReliableQueueLength; ++probe) {
    const ReliableEntry& e = Entry(base, m, static_cast<int>(next));
    if (e.done != 0 && (rex::LoadU8(base, e.copy) & kMessagePending) == 0) {
      chosen = static_cast<int>(next);
      break;
    }
    next = next + 1 == kReliableQueueLength ? 0 : next + 1;
    kNextQueueIndex.Store(base, m, next);
  }
  if (chosen < 0) return;
  const uint8_t type = kMessageType.Load(base, rex::GuestRef<PeerMessage>(message));
  for (int q = 0; q < kReliableQueueLength; ++q) {
    const ReliableEntry& d = Entry(base, m, q);
    if (d.done != 0 || d.receiver != receiver || d.type != type) continue;
    if (length < 1 ||
        std::memcmp(base + message, base + static_cast<uint32_t>(d.copy), length) == 0) {
      return;
    }
  }
  if (length < 0 || static_cast<uint32_t>(length) > kCopySlotSize.Load(base, m)) return;
  ReliableEntry& e = Entry(base, m, chosen);
  Call(ctx, base, sub_8259D3A0, static_cast<uint32_t>(e.copy), message, length);
  e.receiver = receiver;
  e.length = static_cast<uint32_t>(length);
  e.first_send_tick = 0xFFFFFFFF;
  e.last_send_tick = 0xFFFFFFFF;
  e.sequence = kMessageSequence.Load(base, rex::GuestRef<PeerMessage>(message));
  e.done = 0;
  e.cancel = 0;
  e.type = type;
}

// r3 = manager: empties the queue; each entry points at its own copy slot again.
PPC_FUNC_IMPL(__imp__sub_823658E0) {
  const ManagerRef m(ctx.r3.u32);
  kNextQueueIndex.Store(base, m, 0);
  const uint32_t buffer = kCopyBuffer.Load(base, m);
  const uint32_t slot_size = kCopySlotSize.Load(base, m);
  for (int q = 0; q < kReliableQueueLength; ++q) {
    ReliableEntry& e = Entry(base, m, q);
    e.receiver = kNoPlayer;
    e.length = 0;
    e.first_send_tick = 0xFFFFFFFF;
    e.last_send_tick = 0xFFFFFFFF;
    e.copy = buffer + static_cast<uint32_t>(q) * slot_size;
    e.sequence = 0xFFFF;
    e.type = 0xFF;
    e.done = 1;
    e.cancel = 0;
  }
}

// r3 = manager, r4 = sender id, r5 = sequence: forgets the sender's stamps that lie outside
// 10800 either side of the sequence (on a circle of 65535 values).
PPC_FUNC_IMPL(__imp__sub_82365A40) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t sender = ctx.r4.u32;
  const uint32_t s = ctx.r5.u16;
  const uint16_t low = static_cast<uint16_t>((s + 54735) % 65535);
  const uint16_t high = static_cast<uint16_t>((s + 10800) % 65535);
  for (int d = 0; d < kDuplicateEntries; ++d) {
    DuplicateEntry& e = *rex::GuestRef<DuplicateEntry>(DuplicateEntryAt(m, d)).get(base);
    if (e.sender != sender) continue;
    const uint16_t v = static_cast<uint16_t>(static_cast<uint32_t>(e.sequence));
    if (network_ticks::Newer(v, low) && network_ticks::Newer(high, v)) continue;
    e.sender = 0xFFFFFFFF;
    e.sequence = 0xFFFFFFFF;
    e.type = 0xFFFFFFFF;
  }
}

// r3 = manager: empties the duplicate table.
PPC_FUNC_IMPL(__imp__sub_82365D68) {
  const ManagerRef m(ctx.r3.u32);
  for (uint32_t off = 0; off < 12 * kDuplicateEntries; off += 4) {
    rex::StoreU32(base, m + kDuplicateTable + off, 0xFFFFFFFF);
  }
  kNextDuplicate.Store(base, m, 0);
}

// r3 = manager, r4 = tag (255 stands for none): a new tag goes to the comm link, and every
// reply buffer is released, prepared ones back to the empty template.
PPC_FUNC_IMPL(__imp__sub_823652C8) {
  const ManagerRef m(ctx.r3.u32);
  const uint8_t tag = ctx.r4.u8;
  if (tag == kSessionTag.Load(base, m)) return;
  kSessionTag.Store(base, m, tag == 0xFF ? 0 : tag);
  // The session layer changes the tag only while its link exists; without one there is nobody
  // to tell.
  const uint32_t link = kCommLink.Load(base, m);
  if (link != 0) rex::ppc::CallVirtualSlot(ctx, base, link, kSetTagSlot, tag);
  for (uint32_t pool : {kAckBuffers, kRejectBuffers}) {
    for (uint32_t b = 0; b < kReplyBuffers; ++b) {
      const uint32_t buffer = m + pool + 16 * b;
      const uint8_t flags = rex::LoadU8(base, buffer);
      rex::StoreU8(base, buffer, flags & ~kMessagePending);
      if (flags & kMessagePrepared) EmptyLongHeader(base, buffer);
      rex::StoreU8(base, buffer + 1, 0);
    }
  }
}

// r3 = header: the empty short header.
PPC_FUNC_IMPL(__imp__sub_823646E0) { EmptyShortHeader(base, ctx.r3.u32); }

// r3 = buffer: the empty long header.
PPC_FUNC_IMPL(__imp__sub_82364878) { EmptyLongHeader(base, ctx.r3.u32); }

// r3 = message, r4 = length: 1 when its checksum holds; otherwise 0 with the message as received.
PPC_FUNC_IMPL(__imp__sub_82364768) {
  const uint32_t message = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32;
  const uint8_t received = rex::LoadU8(base, message);
  Call(ctx, base, sub_82364708, message, length);
  const bool ok = rex::LoadU8(base, message) == received;
  if (!ok) rex::StoreU8(base, message, received);
  ctx.r3.u64 = ok ? 1 : 0;
}
