// The network manager's set-up and shutdown reset, and its player list: lookups by index, id and
// name, the rebuild with its removed list, and the release of players not listed again.
#include <cstdint>

#include "game/core/services/network/network_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace net_session;
using rex::ppc::Call;

namespace {

uint32_t Slot(const uint8_t* base, ManagerRef m, int32_t i) {
  return rex::LoadU32(base, m + kPlayerSlots + 4 * static_cast<uint32_t>(i));
}

int32_t LocalIndex(const uint8_t* base, ManagerRef m) {
  const int32_t count = kPlayerCount.Load(base, m);
  for (int32_t i = 0; i < count; ++i) {
    if (Slot(base, m, i) == 0) return i;
  }
  return -1;
}

// The empty reply-buffer header with the given tag byte.
void ResetReplyBuffer(uint8_t* base, uint32_t b, uint8_t tag) {
  rex::StoreU8(base, b, 0);
  rex::StoreU8(base, b + 1, tag);
  rex::StoreU8(base, b + 2, 0);
  rex::StoreU8(base, b + 3, 0xFF);
  rex::StoreU16(base, b + 4, 0xFFFF);
  rex::StoreU32(base, b + 8, 0xFFFFFFFF);
  rex::StoreU32(base, b + 12, 0xFFFFFFFF);
}

}  // namespace

// r3 = manager, r4 = player records, r5 = their count, r6 = message-copy buffer, r7 = value,
// r8 = copy slot size: the whole record from scratch; the records form the free pool.
PPC_FUNC_IMPL(__imp__sub_82364E48) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t records = ctx.r4.u32;
  const int32_t n = ctx.r5.s32;
  const uint32_t buffer = ctx.r6.u32;
  const uint32_t value = ctx.r7.u32;
  const uint32_t slot_size = ctx.r8.u32;
  // More than six records is a caller error; the lists hold six.
  for (int32_t k = 0; k < n && k < kMaxPlayers; ++k) {
    const uint32_t off = 4 * static_cast<uint32_t>(k);
    rex::StoreU32(base, m + kPlayerSlots + off, 0);
    rex::StoreU32(base, m + kRemovedList + off, 0);
    rex::StoreU32(base, m + kFreePool + off, rex::LoadU32(base, records + off));
  }
  if (n <= 5) {
    for (int32_t k = n < 0 ? 0 : n; k < kMaxPlayers; ++k) {
      const uint32_t off = 4 * static_cast<uint32_t>(k);
      rex::StoreU32(base, m + kFreePool + off, 0);
      rex::StoreU32(base, m + kPlayerSlots + off, 0);
      rex::StoreU32(base, m + kRemovedList + off, 0);
    }
  }
  kCopySlotSize.Store(base, m, slot_size);
  kPoolSize.Store(base, m, n);
  kFreeCount.Store(base, m, n);
  kManagerValue.Store(base, m, value);
  kPlayerCount.Store(base, m, 0);
  kRemovedCount.Store(base, m, 0);
  kCommLink.Store(base, m, 0);
  kSampledPlayerId.Store(base, m, kNoPlayer);
  kNextQueueIndex.Store(base, m, 0);
  kOwnAddress.Store(base, m, 0);
  kCopyBuffer.Store(base, m, buffer);
  for (int q = 0; q < kReliableQueueLength; ++q) {
    ReliableEntry& e = *rex::GuestRef<ReliableEntry>(ReliableEntryAt(m, q)).get(base);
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
  for (int b = 0; b < kReplyBuffers; ++b) {
    ResetReplyBuffer(base, m + kAckBuffers + 16 * b, 1);
    ResetReplyBuffer(base, m + kRejectBuffers + 16 * b, 1);
  }
  for (uint32_t off = 0; off < 12 * kDuplicateEntries; off += 4) {
    rex::StoreU32(base, m + kDuplicateTable + off, 0xFFFFFFFF);
  }
  kNextDuplicate.Store(base, m, 0);
  Call(ctx, base, sub_82361890, kNatData.In(m));
  kManagerReady.Store(base, m, 1);
  kManagerState.Store(base, m, kManagerInitialised);
}

// r3 = manager: shutdown reset; the lists and the pool are emptied, the queue, buffers and NAT
// data are left as they are.
PPC_FUNC_IMPL(__imp__sub_82365268) {
  const ManagerRef m(ctx.r3.u32);
  for (uint32_t i = 0; i < kMaxPlayers; ++i) {
    rex::StoreU32(base, m + kPlayerSlots + 4 * i, 0);
    rex::StoreU32(base, m + kFreePool + 4 * i, 0);
    rex::StoreU32(base, m + kRemovedList + 4 * i, 0);
  }
  kPoolSize.Store(base, m, 0);
  kPlayerCount.Store(base, m, 0);
  kFreeCount.Store(base, m, 0);
  kRemovedCount.Store(base, m, 0);
  kCommLink.Store(base, m, 0);
  kLocalPlayerId.Store(base, m, kNoPlayer);
  kCopySlotSize.Store(base, m, 0);
  kManagerReady.Store(base, m, 1);
  kManagerState.Store(base, m, kManagerShutDown);
}

// r3 = manager: index of the local player's slot, or -1.
PPC_FUNC_IMPL(__imp__sub_82365698) { ctx.r3.s64 = LocalIndex(base, ManagerRef(ctx.r3.u32)); }

// r3 = manager: counts the slot the caller has just written.
PPC_FUNC_IMPL(__imp__sub_823656D8) {
  const ManagerRef m(ctx.r3.u32);
  kPlayerCount.Store(base, m,
                     static_cast<int32_t>(static_cast<uint32_t>(kPlayerCount.Load(base, m)) + 1));
}

// r3 = manager: the local player id.
PPC_FUNC_IMPL(__imp__sub_823656E8) {
  ctx.r3.u64 = kLocalPlayerId.Load(base, ManagerRef(ctx.r3.u32));
}

// r3 = manager, r4 = local player id.
PPC_FUNC_IMPL(__imp__sub_823656F0) {
  kLocalPlayerId.Store(base, ManagerRef(ctx.r3.u32), ctx.r4.u32);
}

// r3 = manager, r4 = index: the slot's word (player or 0).
PPC_FUNC_IMPL(__imp__sub_82365758) { ctx.r3.u64 = Slot(base, ManagerRef(ctx.r3.u32), ctx.r4.s32); }

// r3 = manager, r4 = index: id of the slot's player; the local id for the local slot.
PPC_FUNC_IMPL(__imp__sub_82365C18) {
  const ManagerRef m(ctx.r3.u32);
  const PlayerRef player(Slot(base, m, ctx.r4.s32));
  ctx.r3.u64 = player ? kPlayerId.Load(base, player) : kLocalPlayerId.Load(base, m);
}

// r3 = manager, r4 = player id: the player's index, or -1.
PPC_FUNC_IMPL(__imp__sub_82365B88) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t id = ctx.r4.u32;
  int32_t index = -1;
  if (id == kLocalPlayerId.Load(base, m)) {
    index = LocalIndex(base, m);
  } else {
    const int32_t count = kPlayerCount.Load(base, m);
    for (int32_t k = 0; k < count; ++k) {
      const PlayerRef player(Slot(base, m, k));
      if (player && kPlayerId.Load(base, player) == id) {
        index = k;
        break;
      }
    }
  }
  ctx.r3.s64 = index;
}

// r3 = manager, r4 = name text: the first listed player of that name, or 0.
PPC_FUNC_IMPL(__imp__sub_82365C40) {
  const ManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  uint32_t found = 0;
  for (int32_t k = 0; k < kPlayerCount.Load(base, m); ++k) {
    const uint32_t player = Slot(base, m, k);
    if (player == 0) continue;
    const uint32_t text = rex::ppc::CallVirtualSlot(ctx, base, player, kPlayerName).u32();
    if (Call(ctx, base, sub_8259CCE0, text, name).s32() == 0) {
      found = player;
      break;
    }
  }
  ctx.r3.u64 = found;
}

// r3 = manager: id of the player whose link samples are kept.
PPC_FUNC_IMPL(__imp__sub_82365D58) {
  ctx.r3.u64 = kSampledPlayerId.Load(base, ManagerRef(ctx.r3.u32));
}

// r3 = manager: 1 when the player list is settled.
PPC_FUNC_IMPL(__imp__sub_82365D60) { ctx.r3.u64 = kListSettled.Load(base, ManagerRef(ctx.r3.u32)); }

// r3 = manager: starts a rebuild; the slots move to the removed list.
PPC_FUNC_IMPL(__imp__sub_82365CC8) {
  const ManagerRef m(ctx.r3.u32);
  kRemovedCount.Store(base, m, 0);
  const int32_t count = kPlayerCount.Load(base, m);
  for (int32_t k = 0; k < count; ++k) {
    const uint32_t off = 4 * static_cast<uint32_t>(k);
    rex::StoreU32(base, m + kRemovedList + off, rex::LoadU32(base, m + kPlayerSlots + off));
    kRemovedCount.Store(base, m, kRemovedCount.Load(base, m) + 1);
    rex::StoreU32(base, m + kPlayerSlots + off, 0);
  }
  for (uint32_t k = 0; k < kMaxPlayers; ++k) rex::StoreU8(base, m + kKeepFlags + k, 0);
  kPlayerCount.Store(base, m, 0);
  kListSettled.Store(base, m, 0);
}

// r3 = manager: ends a rebuild.
PPC_FUNC_IMPL(__imp__sub_82365D38) {
  const ManagerRef m(ctx.r3.u32);
  kRemovedCount.Store(base, m, 0);
  kListSettled.Store(base, m, 1);
}

// r3 = manager: removed players not listed again lose their NAT slot and go back to the pool.
PPC_FUNC_IMPL(__imp__sub_823655A0) {
  const ManagerRef m(ctx.r3.u32);
  const auto nat = kNatData.In(m);
  for (int32_t k = 0; k < kRemovedCount.Load(base, m); ++k) {
    const uint32_t entry = m + kRemovedList + 4 * static_cast<uint32_t>(k);
    const PlayerRef player(rex::LoadU32(base, entry));
    if (rex::LoadU8(base, m + kKeepFlags + static_cast<uint32_t>(k)) != 0 || !player) continue;
    const uint32_t id = kPlayerId.Load(base, player);
    for (int32_t j = 0; j < kMaxPlayers; ++j) {
      const rex::GuestRef<NatSlot> slot(nat + kNatSlots + kNatSlotSize * static_cast<uint32_t>(j));
      if (kNatSlotPlayerId.Load(base, slot) != id) continue;
      kNatSlotPlayerId.Store(base, slot, kNoPlayer);
      kNatSlotResult.Store(base, slot, 4);
      kNatSlotState.Store(base, slot, 0xFFFFFFFF);
      if (kNatCurrentSlot.Load(base, nat) == j) kNatActive.Store(base, nat, 0);
      break;
    }
    rex::ppc::CallVirtualSlot(ctx, base, player.address(), kPlayerReleased);
    // The pool holds six; a seventh record would overwrite the count that follows it.
    const int32_t free_count = kFreeCount.Load(base, m);
    if (free_count >= 0 && free_count < kMaxPlayers) {
      rex::StoreU32(base, m + kFreePool + 4 * static_cast<uint32_t>(free_count), player.address());
      kFreeCount.Store(base, m, free_count + 1);
    }
    rex::StoreU32(base, entry, 0);
  }
}

// r3 = record: its word +68.
PPC_FUNC_IMPL(__imp__sub_82364208) { ctx.r3.u64 = rex::LoadU32(base, ctx.r3.u32 + 68); }
