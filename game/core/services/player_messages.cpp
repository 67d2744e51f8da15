// The player list's message layer: the frame step, the send pass, receipts to new senders,
// acknowledgement matching, the flush of a departing peer, player activation, the type-5 data
// block binding and the reset of the connection record.
#include <cstdint>

#include "game/core/services/player_list.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using ListRef = rex::GuestRef<OnlinePlayerList>;

constexpr int32_t kListRunning = 28;
constexpr uint32_t kListState = 0;
constexpr uint32_t kListSendA = 4;
constexpr uint32_t kListSendB = 5;
constexpr uint32_t kListTransport = 108;
constexpr uint32_t kListFrameValue = 120;
constexpr uint32_t kListSession = 124;
constexpr uint32_t kWaiting = 140;  // 50 × 28 bytes
constexpr uint32_t kWaitingCount = 50;
constexpr uint32_t kWaitingSize = 28;
constexpr uint32_t kListFlushWord = 1540;
constexpr uint32_t kReceipts = 1828;  // 10 × 16 bytes
constexpr uint32_t kReceiptCount = 10;
constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kTransportSend = 12;  // class-table byte offset

// Message header.
constexpr uint32_t kMsgFlags = 0;
constexpr uint32_t kMsgSession = 1;
constexpr uint32_t kMsgKind = 2;
constexpr uint32_t kMsgType = 3;
constexpr uint32_t kMsgId = 4;
constexpr uint32_t kMsgWord8 = 8;
constexpr uint32_t kMsgSender = 12;

// Waiting entry.
constexpr uint32_t kWaitPeer = 0;
constexpr uint32_t kWaitMessage = 16;
constexpr uint32_t kWaitId = 20;
constexpr uint32_t kWaitType = 22;
constexpr uint32_t kWaitAcked = 23;
constexpr uint32_t kWaitFlushed = 24;

constexpr uint32_t kBindingType5 = 5;
constexpr uint32_t kBindingLength = 16;
constexpr uint32_t kBindingSent = 0x823648A8;
constexpr uint32_t kBindingDelivered = 0x8236C060;

uint32_t Transport(const uint8_t* base, ListRef list) {
  return rex::LoadU32(base, list + kListTransport);
}

void ResetLink(uint8_t* base, uint32_t link) {
  rex::StoreU8(base, link + 0, 0);
  rex::StoreU8(base, link + 1, 255);
  rex::StoreU8(base, link + 2, 0);
  rex::StoreU8(base, link + 3, 255);
  rex::StoreU16(base, link + 4, 0xFFFF);
}

}  // namespace

// Frame step: r3 = list, r4 = value, f1 and f2 passed to the connection record's update.
PPC_FUNC_IMPL(__imp__sub_823733E0) {
  const ListRef list(ctx.r3.u32);
  const uint32_t value = ctx.r4.u32;
  const double a = ctx.f1.f64;
  const double b = ctx.f2.f64;
  rex::StoreU32(base, list + kListFrameValue, value);
  if (static_cast<int32_t>(rex::LoadU32(base, list + kListState)) != kListRunning) return;
  rex::ppc::Call(ctx, base, sub_823729E8, list);
  rex::ppc::Call(ctx, base, sub_82372638, list + kListConnection,
                 rex::LoadU32(base, list + kListFrameValue), a, b);
}

// Send pass: every active player sends its queued messages.
PPC_FUNC_IMPL(__imp__sub_82371478) {
  const ListRef list(ctx.r3.u32);
  if (rex::LoadU8(base, list + kListSendA) == 0 || rex::LoadU8(base, list + kListSendB) == 0) {
    return;
  }
  for (uint32_t i = 0; i < kListActiveCount.Load(base, list) && i < kPlayerSlots; ++i) {
    const uint32_t player = rex::LoadU32(base, list + kListActive + 4 * i);
    if (player != 0) rex::ppc::Call(ctx, base, sub_82370F60, player);
  }
}

// Receipt to a sender that is not yet listed: r3 = list, r4 = message, r5 = sender id, r6 and
// r7 = the sender's address words. Dropped when all receipt slots are taken.
PPC_FUNC_IMPL(__imp__sub_82371710) {
  const ListRef list(ctx.r3.u32);
  const uint32_t message = ctx.r4.u32;
  const uint32_t sender = ctx.r5.u32;
  const uint32_t address1 = ctx.r6.u32;
  const uint32_t address2 = ctx.r7.u32;
  const uint8_t kind = rex::LoadU8(base, message + kMsgKind);
  if ((kind & 1) == 0) return;
  uint32_t slot = 0;
  for (uint32_t i = 0; i < kReceiptCount && slot == 0; ++i) {
    const uint32_t s = list + kReceipts + kHeaderSize * i;
    if ((rex::LoadU8(base, s) & 1) == 0) slot = s;
  }
  if (slot == 0) return;
  uint32_t local = sender;
  uint32_t peer = rex::LoadU32(base, list + kListLocalId.offset);
  if ((kind & 6) != 0 ||
      rex::ppc::Call(ctx, base, sub_823647D0, rex::LoadU8(base, message + kMsgType)).u32() != 0) {
    local = rex::LoadU32(base, message + kMsgWord8);
    peer = rex::LoadU32(base, message + kMsgSender);
  }
  rex::ppc::Call(ctx, base, sub_82370830, slot, message, local, peer);
  rex::ppc::Call(ctx, base, sub_82370CF8, slot, kHeaderSize);
  const uint8_t kept = rex::LoadU8(base, slot) & 3;
  uint8_t sum = 0;
  for (uint32_t i = 1; i < kHeaderSize; ++i) sum ^= rex::LoadU8(base, slot + i);
  rex::StoreU8(base, slot, static_cast<uint8_t>((sum & 0xFC) | kept));
  rex::ppc::CallVirtualOffset(ctx, base, Transport(base, list), kTransportSend, slot, kHeaderSize,
                              address1, address2);
}

// Acknowledgement match: r3 = list, r4 = message. r3 = 1 for an acknowledgement.
PPC_FUNC_IMPL(__imp__sub_8236C500) {
  const ListRef list(ctx.r3.u32);
  const uint32_t message = ctx.r4.u32;
  if ((rex::LoadU8(base, message + kMsgKind) & 4) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (rex::LoadU8(base, message + kMsgSession) == rex::LoadU8(base, list + kListSession)) {
    for (uint32_t i = 0; i < kWaitingCount; ++i) {
      const uint32_t e = list + kWaiting + kWaitingSize * i;
      if (rex::LoadU8(base, e + kWaitAcked) == 0 &&
          rex::LoadU16(base, e + kWaitId) == rex::LoadU16(base, message + kMsgId) &&
          rex::LoadU8(base, e + kWaitType) == rex::LoadU8(base, message + kMsgType) &&
          rex::LoadU32(base, e + kWaitPeer) == rex::LoadU32(base, message + kMsgSender)) {
        rex::StoreU8(base, e + kWaitAcked, 1);
        break;
      }
    }
  }
  ctx.r3.u64 = 1;
}

// Flush of a departing peer: r3 = list, r4 = peer id. Its waiting messages are marked done, and
// those that wanted a notice hand one to the peer's player.
PPC_FUNC_IMPL(__imp__sub_82372D08) {
  const ListRef list(ctx.r3.u32);
  const uint32_t peer = ctx.r4.u32;
  rex::StoreU32(base, list + kListFlushWord, 0);
  rex::ppc::GuestStackFrame frame(ctx, base, kHeaderSize);
  const uint32_t notice = frame.local();
  for (uint32_t i = 0; i < kWaitingCount; ++i) {
    const uint32_t e = list + kWaiting + kWaitingSize * i;
    if (rex::LoadU32(base, e + kWaitPeer) != peer) continue;
    const uint32_t message = rex::LoadU32(base, e + kWaitMessage);
    const uint8_t flags = message != 0 ? rex::LoadU8(base, message + kMsgFlags) : 0;
    if ((flags & 1) != 0) {
      rex::StoreU8(base, e + kWaitFlushed, 1);
    } else if ((flags & 2) != 0) {
      rex::StoreU8(base, message + kMsgFlags, flags & ~2);
      for (uint32_t o = 0; o < kHeaderSize; o += 4) rex::StoreU32(base, notice + o, 0);
      rex::StoreU32(base, notice + 8, 0xFFFFFFFF);
      rex::StoreU32(base, notice + 12, 0xFFFFFFFF);
      ResetLink(base, notice);
      rex::ppc::Call(ctx, base, sub_82370830, notice, message,
                     rex::LoadU32(base, list + kListLocalId.offset), peer);
      const uint32_t player = rex::ppc::Call(ctx, base, sub_823656F8, list, peer).u32();
      if (player != 0) rex::ppc::Call(ctx, base, sub_82364A18, player, notice, 1u);
    }
    rex::StoreU8(base, e + kWaitAcked, 1);
  }
}

// Activates the player of a peer: r3 = list, r4 and r5 = set-up values, r6 = peer id, r7 = a
// fifth value. A waiting player moves to the active list; otherwise a free player object is set
// up and the peer registered. Without a free object or with a full active list nothing happens.
PPC_FUNC_IMPL(__imp__sub_823728F0) {
  const ListRef list(ctx.r3.u32);
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const uint32_t peer = ctx.r6.u32;
  const uint32_t fifth = ctx.r7.u32;
  const uint32_t active = kListActiveCount.Load(base, list);
  if (active >= kPlayerSlots) return;
  const uint32_t waiting = kListSecondCount.Load(base, list);
  for (uint32_t i = 0; i < waiting && i < kPlayerSlots; ++i) {
    const uint32_t player = rex::LoadU32(base, list + kListSecond + 4 * i);
    if (player == 0 || rex::LoadU32(base, player + kPlayerId.offset) != peer) continue;
    rex::StoreU32(base, list + kListActive + 4 * active, player);
    kListActiveCount.Store(base, list, active + 1);
    rex::StoreU32(base, list + kListSecond + 4 * i, 0);
    return;
  }
  const uint32_t free_count = kListFreeCount.Load(base, list);
  if (free_count == 0 || free_count > kPlayerSlots) return;
  const uint32_t player = rex::LoadU32(base, list + kListFree + 4 * (free_count - 1));
  kListFreeCount.Store(base, list, free_count - 1);
  rex::ppc::CallVirtualSlot(ctx, base, player, 0, a, b, Transport(base, list), peer, fifth);
  rex::StoreU32(base, list + kListActive + 4 * active, player);
  kListActiveCount.Store(base, list, active + 1);
  rex::ppc::Call(ctx, base, sub_823725A0, list + kListConnection, peer);
}

// Binds the owner's type-5 data block to the peer's player: r3 = owner, r4 = peer id.
PPC_FUNC_IMPL(__imp__sub_82370EA0) {
  const uint32_t owner = ctx.r3.u32;
  const uint32_t peer = ctx.r4.u32;
  const uint32_t player =
      rex::ppc::Call(ctx, base, sub_823656F8, rex::LoadU32(base, owner + 4), peer).u32();
  const uint32_t block = rex::ppc::CallVirtualSlot(ctx, base, owner, 0).u32();
  if (player == 0) return;
  const uint32_t count = rex::LoadU32(base, player + kPlayerBindingCount.offset);
  for (uint32_t i = 0; i < count && i < kBindingCapacity; ++i) {
    if (rex::LoadU32(base, player + kPlayerBindings + kBindingSize * i) == kBindingType5) return;
  }
  rex::ppc::Call(ctx, base, sub_82364AC0, player, kBindingType5, kBindingLength, block + 16, 0u,
                 kBindingSent, kBindingDelivered, owner);
}

// Reset of the connection record r3: its session released, every peer slot back to its start.
PPC_FUNC_IMPL(__imp__sub_8236B190) {
  const rex::GuestRef<ConnectionRecord> record(ctx.r3.u32);
  const uint32_t session = kConnectionSession.Load(base, record);
  if (session != 0) {
    rex::ppc::Call(ctx, base, sub_8240D320, session);
    kConnectionSession.Store(base, record, 0);
  }
  kConnectionPlayerFlag.Store(base, record, 0);
  kConnectionPlayerId.Store(base, record, -1);
  kConnectionWord452.Store(base, record, -1);
  for (uint32_t s = 0; s < kPlayerSlots; ++s) {
    const uint32_t slot = record + kConnectionSlots + kConnectionSlotSize * s;
    rex::StoreU32(base, slot + 0, 4);
    rex::StoreU32(base, slot + 4, 0xFFFFFFFF);
    rex::StoreU32(base, slot + 8, rex::LoadU32(base, slot + 12) != 0xFFFFFFFF ? 1 : 0);
    ResetLink(base, slot + 16);
    rex::StoreU32(base, slot + 24, 0xFFFFFFFF);
    rex::StoreU32(base, slot + 28, 0xFFFFFFFF);
    for (uint32_t k = 0; k < 3; ++k) rex::StoreU8(base, slot + 32 + k, 0);
    rex::StoreU32(base, slot + 40, 0);
  }
}

// Reset of the list's connection record: r3 = list.
PPC_FUNC_IMPL(__imp__sub_8236C270) {
  rex::ppc::Call(ctx, base, sub_8236B190, ctx.r3.u32 + kListConnection);
}
