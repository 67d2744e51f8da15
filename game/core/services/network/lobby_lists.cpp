// Walks over the lobby's lists for the front end: users of the room, games, the players of one
// game and the items of list kind 10, each handed to a callback with its own-entry and
// last-entry flags; the user look-up by name and the listed-games filter.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;
using rex::ppc::CallAddress;

namespace {

constexpr uint32_t kStatusSlot = 3;
constexpr uint32_t kCurrentGameIdSlot = 30;
constexpr uint32_t kKind10CountSlot = 98;
constexpr uint32_t kUsers = 4468;    // list kind 1
constexpr uint32_t kGames = 4456;    // list kind 0
constexpr uint32_t kRecords = 4460;  // list kind 4
constexpr uint32_t kKind10 = 4472;
constexpr uint32_t kCurrentGame = 32;
constexpr uint32_t kStructureKey = 0x82037B80;
constexpr uint32_t kGameFilter = 0x82367D68;
constexpr uint32_t kListedGame = 8;

// Game record players: 8 slots of 140 bytes from +532: id, name (+4), address word (+20),
// parameter text (+104).
constexpr uint32_t kRecordPlayers = 532;
constexpr uint32_t kPlayerSize = 140;

uint32_t Status(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), kStatusSlot).u32();
}

uint32_t IsOwn(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t name) {
  return Call(ctx, base, sub_824065F0, name, m + kManagerOwnName).u32() == 0 ? 1 : 0;
}

// Fills the descriptor's data block from a structure text.
void ReadStructure(PPCContext& ctx, uint8_t* base, uint32_t descriptor, uint32_t text) {
  const uint32_t size = rex::ppc::CallVirtualSlot(ctx, base, descriptor, 0).u32() & 0xFF;
  const uint32_t data = rex::ppc::CallVirtualSlot(ctx, base, descriptor, 1).u32();
  const uint32_t format = rex::ppc::CallVirtualSlot(ctx, base, descriptor, 2).u32();
  Call(ctx, base, sub_82404EF8, text, format, data, size);
}

void OfferUser(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t user, uint32_t callback,
               uint32_t last, uint32_t word) {
  CallAddress(ctx, base, callback, rex::LoadU32(base, user), user + 8, 0u,
              IsOwn(ctx, base, m, user + 8), kDefaultStatusText, last, word);
}

}  // namespace

// r3 = interface, r4 = index, r5 = callback, r6 = user word: the user at the index, unless the
// player is in a game room. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82367600) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t index = ctx.r4.s32;
  const uint32_t callback = ctx.r5.u32;
  const uint32_t word = ctx.r6.u32;
  if (kManagerListedInGame.Load(base, m) == 0) {
    const uint32_t list = rex::LoadU32(base, m + kUsers);
    Call(ctx, base, sub_82411058, list);
    const uint32_t user = Call(ctx, base, sub_82410F98, list, index).u32();
    if (user != 0) OfferUser(ctx, base, m, user, callback, 1, word);
  }
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = name, r5 = output word: the named user's word. r3 = 1 when found.
PPC_FUNC_IMPL(__imp__sub_823676D8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t out = ctx.r5.u32;
  const uint32_t list = rex::LoadU32(base, m + kUsers);
  Call(ctx, base, sub_82411058, list);
  for (int32_t i = 0; i < Call(ctx, base, sub_82410F90, list).s32(); ++i) {
    const uint32_t user = Call(ctx, base, sub_82410F98, list, i).u32();
    if (user == 0 || Call(ctx, base, sub_824065F0, user + 8, name).u32() != 0) continue;
    rex::StoreU32(base, out, rex::LoadU32(base, user + 36));
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = 0;
}

// r3 = interface, r4 = first index, r5 = extra count, r6 = callback, r7 = user word: the users
// from the first index to first + count, within the view. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82367770) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t first = ctx.r4.s32;
  const int32_t extra = ctx.r5.s32;
  const uint32_t callback = ctx.r6.u32;
  const uint32_t word = ctx.r7.u32;
  const uint32_t list = rex::LoadU32(base, m + kUsers);
  Call(ctx, base, sub_82411058, list);
  int32_t end = first + extra + 1;
  const int32_t visible = Call(ctx, base, sub_82410F90, list).s32();
  if (visible < end) end = visible;
  for (int32_t i = first; i < end; ++i) {
    const uint32_t user = Call(ctx, base, sub_82410F98, list, i).u32();
    if (user != 0) OfferUser(ctx, base, m, user, callback, i == end - 1 ? 1 : 0, word);
  }
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface: the number of visible users.
PPC_FUNC_IMPL(__imp__sub_82367850) {
  const uint32_t list = rex::LoadU32(base, ctx.r3.u32 + kUsers);
  Call(ctx, base, sub_82411058, list);
  ctx.r3.u64 = Call(ctx, base, sub_82410F90, list).u32();
}

// Game filter: r5 = game item. Non-zero keeps a listed game.
PPC_FUNC_IMPL(__imp__sub_82367D68) {
  ctx.r3.u64 = rex::LoadU32(base, ctx.r5.u32 + 8) & kListedGame;
}

// r3 = interface, r4 = callback or 0, r5 = user word: every listed game until the callback
// answers 0. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82368030) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t callback = ctx.r4.u32;
  const uint32_t word = ctx.r5.u32;
  const uint32_t list = rex::LoadU32(base, m + kGames);
  Call(ctx, base, sub_82410FD0, list, 0u, 1u, kGameFilter);
  Call(ctx, base, sub_82411058, list);
  const int32_t visible = Call(ctx, base, sub_82410F90, list).s32();
  for (int32_t i = 0; i < visible; ++i) {
    const uint32_t game = Call(ctx, base, sub_82410F98, list, i).u32();
    if (game == 0 || callback == 0) continue;
    const bool more = (CallAddress(ctx, base, callback, rex::LoadU32(base, game), game + 32,
                                   rex::LoadU32(base, game + 16), rex::LoadU32(base, game + 12),
                                   i == visible - 1 ? 1u : 0u, word)
                           .u32() &
                       0xFF) != 0;
    if (!more) break;
  }
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r5 = game id, r6 = callback, r7 = user word, r8 = descriptor: the players of
// the game. r3 = 1 when the game is not found, else 2.
PPC_FUNC_IMPL(__imp__sub_82367888) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t id = ctx.r5.u32;
  const uint32_t callback = ctx.r6.u32;
  const uint32_t word = ctx.r7.u32;
  const uint32_t descriptor = ctx.r8.u32;
  uint32_t game = 0;
  if (rex::ppc::CallVirtualSlot(ctx, base, m.address(), kCurrentGameIdSlot).u32() == id) {
    game = m + kCurrentGame;
  } else {
    const uint32_t list = rex::LoadU32(base, m + kRecords);
    Call(ctx, base, sub_82411058, list);
    for (int32_t i = 0;; ++i) {
      const uint32_t item = Call(ctx, base, sub_82410F98, list, i).u32();
      if (item == 0) break;
      if (rex::LoadU32(base, item) == id) {
        game = item;
        break;
      }
    }
  }
  if (game == 0) {
    ctx.r3.u64 = 1;
    return;
  }
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t player = game + kRecordPlayers + kPlayerSize * i;
    if (rex::LoadU32(base, player) == 0) continue;
    const uint32_t last = (i == 7 || rex::LoadU32(base, player + kPlayerSize) == 0) ? 1 : 0;
    ReadStructure(ctx, base, descriptor, player + 104);
    const uint32_t address = Call(ctx, base, sub_82411600, rex::LoadU32(base, player + 20)).u32();
    CallAddress(ctx, base, callback, rex::LoadU32(base, player), player + 4, descriptor,
                IsOwn(ctx, base, m, player + 4), address, last, word);
  }
  ctx.r3.u64 = 2;
}

// r3 = interface, r4 = callback, r5 = user word, r6 = descriptor: the items of list kind 10.
// r3 = 2.
PPC_FUNC_IMPL(__imp__sub_82369CA8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t callback = ctx.r4.u32;
  const uint32_t word = ctx.r5.u32;
  const uint32_t descriptor = ctx.r6.u32;
  const uint32_t list = rex::LoadU32(base, m + kKind10);
  if (list != 0) {
    const int32_t count = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kKind10CountSlot).s32();
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t item = Call(ctx, base, sub_82410F98, list, i).u32();
      if (item == 0) continue;
      const uint32_t value = Call(ctx, base, sub_82403840, item + 28, kStructureKey).u32();
      ReadStructure(ctx, base, descriptor, value);
      const uint32_t address = Call(ctx, base, sub_82411600, 0u).u32();
      CallAddress(ctx, base, callback, rex::LoadU32(base, item), item + 4, descriptor,
                  rex::LoadU32(base, item + 24), IsOwn(ctx, base, m, item + 4), address,
                  i == count - 1 ? 1u : 0u, word);
    }
  }
  ctx.r3.u64 = 2;
}
