// The current game as the online manager holds it: flag and record queries, the host and own
// player ids, free places, player texts by id, game ids by name, the reply that refills the
// record, and the per-frame join wait, host wait and list watch.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

// `LobbyGameRecord` at +32 of the manager.
constexpr uint32_t kHostName = kManagerCurrentGame + 56;
constexpr uint32_t kFlagWord = kManagerCurrentGame + 356;
constexpr uint32_t kPlayerLimit = kManagerCurrentGame + 364;
constexpr uint32_t kPlayerCount = kManagerCurrentGame + 524;
constexpr uint32_t kPlayers = kManagerCurrentGame + 532;
constexpr uint32_t kPlayerSize = 140;
constexpr uint32_t kPlayerName = 4;
constexpr uint32_t kPlayerText = 28;
constexpr uint32_t kMaxPlayers = 8;
constexpr uint32_t kTextSize = 64;

constexpr uint32_t kFlagStarted = 0x00080000;
constexpr uint32_t kFlag1000 = 0x00001000;

constexpr uint32_t kJoinWaitLimit = 600;
constexpr int32_t kHostWaitLimit = 1000;

constexpr uint32_t kRoomUserCountSlot = 98;
constexpr uint32_t kPersonaNameSlot = 100;
constexpr uint32_t kInRoomSlot = 102;

constexpr uint32_t kUserTextKey = 0x820469A8;
constexpr uint32_t kEmptyText = 0x82010E58;
constexpr uint32_t kListedGamesFilter = 0x82367D68;
constexpr uint32_t kPersonaUserName = 16;
constexpr uint32_t kItemName = 4;       // room user
constexpr uint32_t kItemTag = 28;       // room user
constexpr uint32_t kGameItemName = 32;  // game list

constexpr rex::Field<OnlineManager, uint32_t> kManagerWatchedList{4464};
constexpr rex::Field<OnlineManager, uint32_t> kManagerListContext{4548};

uint32_t Count(const uint8_t* base, OnlineManagerRef m) {
  const int32_t n = static_cast<int32_t>(rex::LoadU32(base, m + kPlayerCount));
  return n < 1 ? 0 : (static_cast<uint32_t>(n) > kMaxPlayers ? kMaxPlayers : n);
}
uint32_t Player(OnlineManagerRef m, uint32_t i) { return m + kPlayers + kPlayerSize * i; }
bool SameName(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  return rex::ppc::Call(ctx, base, sub_824065F0, a, b).u32() == 0;
}
// The first player entry whose name is the given text, or kMaxPlayers.
uint32_t FindPlayer(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t name) {
  for (uint32_t i = 0; i < Count(base, m); ++i) {
    if (SameName(ctx, base, Player(m, i) + kPlayerName, name)) return i;
  }
  return kMaxPlayers;
}

}  // namespace

// The listed-in-game flag of the manager r3.
PPC_FUNC_IMPL(__imp__sub_82368400) {
  ctx.r3.u64 = kManagerListedInGame.Load(base, OnlineManagerRef(ctx.r3.u32));
}

// 1 when the manager r3 hosts the current game.
PPC_FUNC_IMPL(__imp__sub_823683B0) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 =
      kManagerInGame.Load(base, m) != 0 && SameName(ctx, base, m + kHostName, m + kManagerOwnName)
          ? 1
          : 0;
}

// The host's player id for the manager r3, -1 when unknown.
PPC_FUNC_IMPL(__imp__sub_82367DA0) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (kManagerReleased.Load(base, m) != 0) {
    ctx.r3.u64 = static_cast<uint32_t>(kManagerHostId.Load(base, m));
    return;
  }
  int32_t id = -1;
  if (rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerInGameSlot).u32() != 0) {
    const uint32_t i = FindPlayer(ctx, base, m, m + kHostName);
    if (i < kMaxPlayers) id = static_cast<int32_t>(rex::LoadU32(base, Player(m, i)));
  } else if (rex::ppc::CallVirtualSlot(ctx, base, m.address(), kInRoomSlot).u32() != 0) {
    const uint32_t name = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kPersonaNameSlot).u32();
    const uint32_t persona =
        rex::ppc::Call(ctx, base, sub_8240E9F8, kManagerLobby.Load(base, m), name).u32();
    if (persona != 0) {
      const int32_t users =
          rex::ppc::CallVirtualSlot(ctx, base, m.address(), kRoomUserCountSlot).s32();
      const uint32_t list = rex::LoadU32(base, m + kManagerRoomUsers);
      for (int32_t j = 0; j < users; ++j) {
        const uint32_t item = rex::ppc::Call(ctx, base, sub_82410F98, list, j).u32();
        if (item != 0 && SameName(ctx, base, item + kItemName, persona + kPersonaUserName)) {
          id = static_cast<int32_t>(rex::LoadU32(base, item));
          break;
        }
      }
    }
  }
  ctx.r3.u64 = static_cast<uint32_t>(id);
}

// The own player id for the manager r3, 0 when not listed.
PPC_FUNC_IMPL(__imp__sub_82367F08) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t i = FindPlayer(ctx, base, m, m + kManagerOwnName);
  ctx.r3.u64 = i < kMaxPlayers ? rex::LoadU32(base, Player(m, i)) : 0;
}

// 1 when the record has arrived and the game is flagged started.
PPC_FUNC_IMPL(__imp__sub_82367A90) {
  const OnlineManagerRef m(ctx.r3.u32);
  ctx.r3.u64 =
      kManagerInGame.Load(base, m) != 0 && (rex::LoadU32(base, m + kFlagWord) & kFlagStarted) != 0
          ? 1
          : 0;
}

// 1 when the flag word has the bit 0x1000.
PPC_FUNC_IMPL(__imp__sub_823695D8) {
  ctx.r3.u64 = (rex::LoadU32(base, ctx.r3.u32 + kFlagWord) & kFlag1000) != 0 ? 1 : 0;
}

// Free places of the current game, 0 unless listed and the record has arrived.
PPC_FUNC_IMPL(__imp__sub_823686E0) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (kManagerListedInGame.Load(base, m) == 0 || kManagerInGame.Load(base, m) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  ctx.r3.u64 = rex::LoadU32(base, m + kPlayerLimit) - rex::LoadU32(base, m + kPlayerCount);
}

// A player's text by id: r3 = manager, r4 = id, r5 = 64-byte buffer. r3 = 1 when found.
PPC_FUNC_IMPL(__imp__sub_82369670) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t id = ctx.r4.u32;
  const uint32_t out = ctx.r5.u32;
  if (kManagerReleased.Load(base, m) == 0) {
    const int32_t users =
        rex::ppc::CallVirtualSlot(ctx, base, m.address(), kRoomUserCountSlot).s32();
    const uint32_t list = rex::LoadU32(base, m + kManagerRoomUsers);
    for (int32_t j = 0; j < users; ++j) {
      const uint32_t item = rex::ppc::Call(ctx, base, sub_82410F98, list, j).u32();
      if (item == 0 || rex::LoadU32(base, item) != id) continue;
      const uint32_t value =
          rex::ppc::Call(ctx, base, sub_82403840, item + kItemTag, kUserTextKey).u32();
      rex::ppc::Call(ctx, base, sub_82404528, value, out, kTextSize, kEmptyText);
      ctx.r3.u64 = 1;
      return;
    }
  }
  if (kManagerListedInGame.Load(base, m) != 0) {
    for (uint32_t i = 0; i < kMaxPlayers; ++i) {
      if (rex::LoadU32(base, Player(m, i)) != id) continue;
      rex::ppc::Call(ctx, base, sub_8259D2A0, out, Player(m, i) + kPlayerText, kTextSize);
      ctx.r3.u64 = 1;
      return;
    }
  }
  ctx.r3.u64 = 0;
}

// Game id by name: r3 = manager, r4 = name. r3 = the id in the lobby's game list, or -1.
PPC_FUNC_IMPL(__imp__sub_82367F90) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t list = rex::LoadU32(base, m + kManagerGames);
  rex::ppc::Call(ctx, base, sub_82410FD0, list, 0u, 1u, kListedGamesFilter);
  rex::ppc::Call(ctx, base, sub_82411058, list);
  for (int32_t i = 0; i < rex::ppc::Call(ctx, base, sub_82410F90, list).s32(); ++i) {
    const uint32_t item = rex::ppc::Call(ctx, base, sub_82410F98, list, i).u32();
    if (item != 0 && SameName(ctx, base, item + kGameItemName, name)) {
      ctx.r3.u64 = rex::LoadU32(base, item);
      return;
    }
  }
  ctx.r3.u64 = 0xFFFFFFFFu;
}

// Join wait, once a frame, for the manager r3: r3 = 1 once the own name is listed.
PPC_FUNC_IMPL(__imp__sub_82366EA8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t frames = kManagerJoinWait.Load(base, m) + 1;
  kManagerJoinWait.Store(base, m, frames);
  ctx.r3.u64 = 0;
  if (frames > static_cast<int32_t>(kJoinWaitLimit)) {
    rex::ppc::Call(ctx, base, sub_8240ED98, kManagerLobby.Load(base, m), 0u);
    ctx.r3.u64 = 0;
    return;
  }
  if (kManagerInGame.Load(base, m) == 0) return;
  if (FindPlayer(ctx, base, m, m + kManagerOwnName) >= kMaxPlayers) {
    ctx.r3.u64 = 0;
    return;
  }
  kManagerFlag3338.Store(base, m, 1);
  kManagerDone.Store(base, m, 1);
  kManagerJoinDone.Store(base, m, 1);
  kManagerWord3348.Store(base, m, 0);
  kManagerHostWait.Store(base, m, 0);
  ctx.r3.u64 = 1;
}

// Host wait, once a frame, for the manager r3: r3 = 1 once the game has a host; after 1000
// frames without one the game is left and reported gone.
PPC_FUNC_IMPL(__imp__sub_82366F78) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (rex::LoadU8(base, m + kHostName) != 0) {
    kManagerHostWait.Store(base, m, 0);
    ctx.r3.u64 = 1;
    return;
  }
  const int32_t frames = kManagerHostWait.Load(base, m) + 1;
  kManagerHostWait.Store(base, m, frames);
  if (frames < kHostWaitLimit) {
    ctx.r3.u64 = 0;
    return;
  }
  rex::ppc::Call(ctx, base, sub_82366BF8, m);
  kManagerListedInGame.Store(base, m, 0);
  kManagerFlag3338.Store(base, m, 0);
  kManagerInGame.Store(base, m, 0);
  kManagerJoinDone.Store(base, m, 0);
  rex::StoreU8(base, m + kManagerGameName, 0);
  kManagerWord3348.Store(base, m, 0);
  kManagerHostWait.Store(base, m, 0);
  kManagerGameId.Store(base, m, -1);
  const uint32_t callback = kManagerVanishedCallback.Load(base, m);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, 1u, kManagerVanishedContext.Load(base, m));
  }
  ctx.r3.u64 = 0;
}

// List watch of the manager r3: once the watched list holds the awaited count, its callback is
// called once. r3 = 1 when the count is there.
PPC_FUNC_IMPL(__imp__sub_82366E08) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t awaited = kManagerSearchCount.Load(base, m);
  ctx.r3.u64 = 0;
  if (awaited < 0) return;
  const uint32_t list = kManagerWatchedList.Load(base, m);
  if (rex::ppc::Call(ctx, base, sub_82410FF8, list, 0u).u32() == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  if (rex::ppc::Call(ctx, base, sub_82410F88, list).s32() != awaited) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t callback = kManagerListCallback.Load(base, m);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, static_cast<uint32_t>(awaited),
                          kManagerListContext.Load(base, m));
  }
  kManagerListCallback.Store(base, m, 0);
  kManagerListContext.Store(base, m, 0);
  ctx.r3.u64 = 1;
}

// Reply of the game-settings request: r4 = reply, r5 = manager. A reply with status 0 refills
// the current game record from its text.
PPC_FUNC_IMPL(__imp__sub_82368130) {
  const uint32_t reply = ctx.r4.u32;
  const OnlineManagerRef m(ctx.r5.u32);
  if (rex::LoadU32(base, reply + 12) != 0) return;
  rex::ppc::Call(ctx, base, sub_82411A58, m + kManagerCurrentGame, rex::LoadU32(base, reply + 16));
}

// Address of the login text of the manager r3.
PPC_FUNC_IMPL(__imp__sub_823683A8) { ctx.r3.u64 = ctx.r3.u32 + kManagerLoginText; }

// Address of the member at +32 of the item found by the last move.
PPC_FUNC_IMPL(__imp__sub_823686C8) {
  ctx.r3.u64 = kManagerMovedItem.Load(base, OnlineManagerRef(ctx.r3.u32)) + 32;
}
