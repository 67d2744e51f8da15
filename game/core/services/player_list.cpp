// The online player list and player records: search by id, removal of every player, marks of
// the second list, data-block bindings, record set-up and the packet checksum.
#include "game/core/services/player_list.h"

#include <cstdint>

#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

using ListRef = rex::GuestRef<OnlinePlayerList>;
using PlayerRef = rex::GuestRef<OnlinePlayer>;

constexpr uint32_t kFreeWord = 0xFFFFFFFF;
constexpr uint32_t kZero = 0x82000B30;  // float
constexpr uint32_t kSlotClosed = 4;
constexpr uint32_t kListSessionPart = 32;  // the list's address in a session part

// Link state reset: flags 0, 255, 0, 255, 0xFFFF.
void ResetLink(uint8_t* base, uint32_t link) {
  rex::StoreU8(base, link + 0, 0);
  rex::StoreU8(base, link + 1, 255);
  rex::StoreU8(base, link + 2, 0);
  rex::StoreU8(base, link + 3, 255);
  rex::StoreU16(base, link + 4, 0xFFFF);
}

void ClearBinding(uint8_t* base, uint32_t entry) {
  rex::StoreU32(base, entry + 0, kFreeWord);
  rex::StoreU32(base, entry + 4, kFreeWord);
  rex::StoreU32(base, entry + 8, 0);
}

// Copies the default name into a 16-byte field, cut to fit with its terminator.
void DefaultName(uint8_t* base, uint32_t dest) {
  uint32_t i = 0;
  for (; i + 1 < kPlayerNameSize; ++i) {
    const uint8_t c = rex::LoadU8(base, kDefaultPlayerName + i);
    if (c == 0) break;
    rex::StoreU8(base, dest + i, c);
  }
  rex::StoreU8(base, dest + i, 0);
}

PlayerRef ActivePlayer(const uint8_t* base, ListRef list, uint32_t slot) {
  return PlayerRef(rex::LoadU32(base, list + kListActive + 4 * slot));
}

}  // namespace

// The active player of the list r3 with the id r4, or 0 (also for the local player's id).
PPC_FUNC_IMPL(__imp__sub_823656F8) {
  const ListRef list(ctx.r3.u32);
  const int32_t id = ctx.r4.s32;
  ctx.r3.u64 = 0;
  if (id == kListLocalId.Load(base, list)) return;
  const uint32_t count = kListActiveCount.Load(base, list);
  for (uint32_t j = 0; j < count && j < kPlayerSlots; ++j) {
    const PlayerRef player = ActivePlayer(base, list, j);
    if (player && kPlayerId.Load(base, player) == id) {
      ctx.r3.u64 = player.address();
      return;
    }
  }
}

// Removes every active player of the list r3: its connection slot is freed, it is told, and it
// goes to the free list.
PPC_FUNC_IMPL(__imp__sub_82365460) {
  const ListRef list(ctx.r3.u32);
  const rex::GuestRef<ConnectionRecord> connection(list + kListConnection);
  for (uint32_t j = 0; j < kListActiveCount.Load(base, list) && j < kPlayerSlots; ++j) {
    const PlayerRef player = ActivePlayer(base, list, j);
    if (!player) continue;
    const int32_t id = kPlayerId.Load(base, player);
    for (uint32_t s = 0; s < kPlayerSlots; ++s) {
      const uint32_t slot = connection + kConnectionSlots + kConnectionSlotSize * s;
      if (static_cast<int32_t>(rex::LoadU32(base, slot + kConnectionSlotId)) != id) continue;
      rex::StoreU32(base, slot + kConnectionSlotId, kFreeWord);
      rex::StoreU32(base, slot + kConnectionSlotState2, kSlotClosed);
      rex::StoreU32(base, slot + kConnectionSlotWord40, kFreeWord);
      if (kConnectionPlayerId.Load(base, connection) == id) {
        kConnectionPlayerFlag.Store(base, connection, 0);
      }
      break;
    }
    rex::ppc::CallVirtualSlot(ctx, base, player.address(), kPlayerLeaveSlot);
    const uint32_t free_count = kListFreeCount.Load(base, list);
    if (free_count < kPlayerSlots) {
      rex::StoreU32(base, list + kListFree + 4 * free_count, player.address());
      kListFreeCount.Store(base, list, free_count + 1);
    }
    rex::StoreU32(base, list + kListActive + 4 * j, 0);
  }
  kListActiveCount.Store(base, list, 0);
  kListLocalId.Store(base, list, -1);
  kListSecondId.Store(base, list, -1);
}

// Marks every entry of the second list of r3 whose player has the id r6.
PPC_FUNC_IMPL(__imp__sub_82365550) {
  const ListRef list(ctx.r3.u32);
  const int32_t id = ctx.r6.s32;
  const uint32_t count = kListSecondCount.Load(base, list);
  for (uint32_t i = 0; i < count && i < kPlayerSlots; ++i) {
    const PlayerRef player(rex::LoadU32(base, list + kListSecond + 4 * i));
    if (player && kPlayerId.Load(base, player) == id) {
      rex::StoreU8(base, list + kListSecondMarks + i, 1);
    }
  }
}

// Stores the second player id r4 of the list r3.
PPC_FUNC_IMPL(__imp__sub_82365D50) { kListSecondId.Store(base, ListRef(ctx.r3.u32), ctx.r4.s32); }

// r3 = session part: the binding clean-up for the player of the second id in its list.
PPC_FUNC_IMPL(__imp__sub_82365FD0) {
  const uint32_t part = ctx.r3.u32;
  const ListRef list(rex::LoadU32(base, part + kListSessionPart));
  const uint32_t player =
      rex::ppc::Call(ctx, base, sub_823656F8, list, kListSecondId.Load(base, list)).u32();
  rex::ppc::Call(ctx, base, sub_82365E88, part, player);
}

// Sets up the player record r3 with the owner value r4: free, named by default, no bindings.
PPC_FUNC_IMPL(__imp__sub_823648E0) {
  const PlayerRef player(ctx.r3.u32);
  kPlayerWord4.Store(base, player, 0);
  kPlayerId.Store(base, player, -1);
  kPlayerOwner.Store(base, player, ctx.r4.u32);
  DefaultName(base, player + kPlayerName);
  kPlayerWord36.Store(base, player, -1);
  kPlayerWord40.Store(base, player, -1);
  for (uint32_t i = 0; i < kBindingCapacity; ++i) {
    ClearBinding(base, player + kPlayerBindings + kBindingSize * i);
    ClearBinding(base, player + kPlayerSecondBindings + kBindingSize * i);
  }
  kPlayerBindingCount.Store(base, player, 0);
  kPlayerByte1201.Store(base, player, 0);
}

// Empties the bindings of the player r3 and clears its owner value.
PPC_FUNC_IMPL(__imp__sub_82364968) {
  const PlayerRef player(ctx.r3.u32);
  kPlayerBindingCount.Store(base, player, 0);
  kPlayerOwner.Store(base, player, 0);
}

// Adds a binding to the player r3: r4 = block id, r5 = length, r6 = first link state, r7 =
// second link state or 0, r8 to r10 = three words. A full table refuses it.
PPC_FUNC_IMPL(__imp__sub_82364AC0) {
  const PlayerRef player(ctx.r3.u32);
  const uint32_t n = kPlayerBindingCount.Load(base, player);
  if (n >= kBindingCapacity) return;
  const uint32_t first = player + kPlayerBindings + kBindingSize * n;
  const uint32_t second = player + kPlayerSecondBindings + kBindingSize * n;
  const uint32_t link = ctx.r6.u32;
  const uint32_t link2 = ctx.r7.u32;
  rex::StoreU32(base, first + 0, ctx.r4.u32);
  rex::StoreU32(base, first + 4, ctx.r5.u32);
  rex::StoreU32(base, first + 8, link);
  rex::StoreU32(base, second + 0, ctx.r4.u32);
  rex::StoreU32(base, second + 4, ctx.r5.u32);
  rex::StoreU32(base, second + 8, link2);
  rex::StoreU32(base, second + 12, ctx.r8.u32);
  rex::StoreU32(base, second + 16, ctx.r9.u32);
  rex::StoreU32(base, second + 20, ctx.r10.u32);
  const bool linked = (rex::LoadU8(base, link) & 3) == 3 && rex::LoadU8(base, link + 3) == 1;
  if (!linked) ResetLink(base, link);
  if (link2 != 0) ResetLink(base, link2);
  kPlayerBindingCount.Store(base, player, n + 1);
}

// Removes the binding with the block id r4 from the player r3; the last binding takes its place.
PPC_FUNC_IMPL(__imp__sub_82364C08) {
  const PlayerRef player(ctx.r3.u32);
  const uint32_t id = ctx.r4.u32;
  const int32_t count = static_cast<int32_t>(kPlayerBindingCount.Load(base, player));
  if (count < 1) return;
  const uint32_t n = static_cast<uint32_t>(count) > kBindingCapacity ? kBindingCapacity : count;
  uint32_t j = 0;
  while (j < n && rex::LoadU32(base, player + kPlayerBindings + kBindingSize * j) != id) ++j;
  if (j == n) return;
  const uint32_t first = player + kPlayerBindings + kBindingSize * j;
  const uint32_t second = player + kPlayerSecondBindings + kBindingSize * j;
  const uint32_t link2 = rex::LoadU32(base, second + 8);
  if (link2 != 0) ResetLink(base, link2);
  const uint32_t last = n - 1;
  const uint32_t last_first = player + kPlayerBindings + kBindingSize * last;
  const uint32_t last_second = player + kPlayerSecondBindings + kBindingSize * last;
  if (j != last) {
    for (uint32_t o = 0; o < kBindingSize; o += 4) {
      rex::StoreU32(base, first + o, rex::LoadU32(base, last_first + o));
      rex::StoreU32(base, second + o, rex::LoadU32(base, last_second + o));
    }
  }
  ClearBinding(base, last_first);
  ClearBinding(base, last_second);
  kPlayerBindingCount.Store(base, player, static_cast<uint32_t>(count - 1));
}

// Sets up the common fields of the peer record r3.
PPC_FUNC_IMPL(__imp__sub_82364188) {
  const uint32_t peer = ctx.r3.u32;
  rex::StoreU32(base, peer + 4, 0);
  rex::StoreU32(base, peer + 8, kFreeWord);
  rex::StoreU32(base, peer + 12, kFreeWord);
  rex::StoreU32(base, peer + 20, 0);
  rex::StoreU32(base, peer + 24, 0);
  DefaultName(base, peer + 28);
  for (uint32_t o = 44; o <= 60; o += 4) rex::StoreU32(base, peer + o, 0);
  rex::StoreU8(base, peer + 64, 0);
  rex::StoreU32(base, peer + 68, 0);
}

// Sets up the connection record r3: every slot closed and free.
PPC_FUNC_IMPL(__imp__sub_82361890) {
  const rex::GuestRef<ConnectionRecord> connection(ctx.r3.u32);
  for (uint32_t s = 0; s < kPlayerSlots; ++s) {
    const uint32_t slot = connection + kConnectionSlots + kConnectionSlotSize * s;
    rex::StoreU32(base, slot + kConnectionSlotState, kSlotClosed);
    rex::StoreU32(base, slot + kConnectionSlotWord, kFreeWord);
    rex::StoreU32(base, slot + kConnectionSlotState2, kSlotClosed);
    rex::StoreU32(base, slot + kConnectionSlotId, kFreeWord);
    for (uint32_t b = 0; b < 3; ++b) rex::StoreU8(base, slot + kConnectionSlotBytes + b, 0);
    rex::StoreU32(base, slot + kConnectionSlotWord40, kFreeWord);
  }
  kConnectionFlag.Store(base, connection, 0);
  kConnectionWord452.Store(base, connection, -1);
}

// Sets up the pair record r3 with the word r4: both link states reset, the floats zero.
PPC_FUNC_IMPL(__imp__sub_82365EE8) {
  const uint32_t pair = ctx.r3.u32;
  ResetLink(base, pair);
  ResetLink(base, pair + 16);
  for (uint32_t o : {8u, 12u, 24u, 28u}) rex::StoreF32(base, pair + o, rex::LoadF32(base, kZero));
  rex::StoreU32(base, pair + 32, ctx.r4.u32);
}

// Stores the checksum of the packet r3 of r4 bytes in its first byte, keeping its two low bits.
PPC_FUNC_IMPL(__imp__sub_82364708) {
  const uint32_t packet = ctx.r3.u32;
  const uint32_t length = ctx.r4.u32;
  const uint8_t kept = rex::LoadU8(base, packet) & 3;
  rex::StoreU8(base, packet, 0);
  uint8_t sum = 0;
  for (uint32_t i = 0; i < length; ++i) sum ^= rex::LoadU8(base, packet + i);
  rex::StoreU8(base, packet, static_cast<uint8_t>((sum & 0xFC) | kept));
}

// r5 = target object: its first virtual method answers an object whose byte +32 becomes 1.
PPC_FUNC_IMPL(__imp__sub_823648A8) {
  const uint32_t target = ctx.r5.u32;
  const uint32_t object = rex::ppc::CallVirtualSlot(ctx, base, target, 0).u32();
  rex::StoreU8(base, object + 32, 1);
}
