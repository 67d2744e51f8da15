// The lobby event callback of the online manager: the game being played, the current game with
// the own listing, the host and the player-set change, the game's end, user-set answers and the
// own user text.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kPlay = 0x706C6179;  // 'play'
constexpr uint32_t kGame = 0x67616D65;  // 'game'
constexpr uint32_t kUset = 0x75736574;  // 'uset'
constexpr uint32_t kUser = 0x75736572;  // 'user'
constexpr uint32_t kSelf = 0x73656C66;  // 'self'

// Event record.
constexpr uint32_t kEventCode = 8;
constexpr uint32_t kEventText = 16;

// `LobbyGameRecord`.
constexpr uint32_t kGameRecordSize = 1652;
constexpr uint32_t kRecordIdent = 0;
constexpr uint32_t kRecordName = 4;
constexpr uint32_t kRecordHost = 56;
constexpr uint32_t kRecordPlayerCount = 524;
constexpr uint32_t kRecordPlayers = 532;
constexpr uint32_t kRecordPlayerSize = 140;
constexpr uint32_t kRecordPlayerName = 4;
constexpr uint32_t kRecordMaxPlayers = 8;

constexpr uint32_t kGameNameSize = 32;
constexpr uint32_t kListingEntries = 3368;  // 8 × 36 bytes
constexpr uint32_t kListingEntrySize = 36;
constexpr uint32_t kOwnUserTextSize = 132;
constexpr uint32_t kSelfUserText = 40;

constexpr uint32_t kUserSetIdKey = 0x82046B10;
constexpr uint32_t kUserSetHitKey = 0x82037B84;

constexpr rex::Field<OnlineManager, uint32_t> kManagerUserChanged{4448};
constexpr rex::Field<OnlineManager, uint32_t> kManagerUserChangedContext{4452};
constexpr rex::Field<OnlineManager, uint8_t> kManagerPlayersChanged{4674};

uint32_t PlayerCount(const uint8_t* base, uint32_t record) {
  const int32_t n = static_cast<int32_t>(rex::LoadU32(base, record + kRecordPlayerCount));
  return n < 0 ? 0 : (static_cast<uint32_t>(n) > kRecordMaxPlayers ? kRecordMaxPlayers : n);
}
uint32_t PlayerName(uint32_t record, uint32_t i) {
  return record + kRecordPlayers + kRecordPlayerSize * i + kRecordPlayerName;
}
bool SameName(PPCContext& ctx, uint8_t* base, uint32_t a, uint32_t b) {
  return rex::ppc::Call(ctx, base, sub_824065F0, a, b).u32() == 0;
}
// Calls a callback, when one is set, with its arguments.
template <typename... Args>
void Notify(PPCContext& ctx, uint8_t* base, uint32_t callback, Args... args) {
  if (callback != 0) rex::ppc::CallAddress(ctx, base, callback, args...);
}

void GameEvent(PPCContext& ctx, uint8_t* base, OnlineManagerRef manager, uint32_t text) {
  const uint32_t stored = manager + kManagerCurrentGame;
  const uint32_t own = manager + kManagerOwnName;
  rex::ppc::GuestStackFrame frame(ctx, base, kGameRecordSize);
  const uint32_t scratch = frame.local();

  if (kManagerLeaving.Load(base, manager) != 0) {
    rex::ppc::Call(ctx, base, sub_82411A58, scratch, text);
    bool listed = false;
    for (uint32_t i = 0; i < PlayerCount(base, scratch) && !listed; ++i) {
      listed = SameName(ctx, base, PlayerName(scratch, i), own);
    }
    if (kManagerListedInGame.Load(base, manager) != 0 && !listed) {
      kManagerListedInGame.Store(base, manager, 0);
    }
    return;
  }

  kManagerInGame.Store(base, manager, 1);
  rex::ppc::Call(ctx, base, sub_82411A58, scratch, text);
  if (rex::LoadU32(base, stored + kRecordPlayerCount) !=
      rex::LoadU32(base, scratch + kRecordPlayerCount)) {
    kManagerPlayersChanged.Store(base, manager, 1);
  } else {
    for (uint32_t i = 0; i < PlayerCount(base, stored); ++i) {
      bool match = false;
      for (uint32_t j = 0; j < PlayerCount(base, scratch) && !match; ++j) {
        match = SameName(ctx, base, PlayerName(stored, i), PlayerName(scratch, j));
      }
      if (!match) {
        kManagerPlayersChanged.Store(base, manager, 1);
        break;
      }
    }
  }
  rex::ppc::Call(ctx, base, sub_82411A58, stored, text);

  const bool listed = kManagerListedInGame.Load(base, manager) != 0;
  if (listed && rex::LoadU8(base, stored + kRecordName) == 0 &&
      kManagerLeaving.Load(base, manager) == 0) {
    kManagerListedInGame.Store(base, manager, 0);
    kManagerFlag3338.Store(base, manager, 0);
    kManagerInGame.Store(base, manager, 0);
    kManagerJoinDone.Store(base, manager, 0);
    kManagerGameId.Store(base, manager, -1);
    kManagerWord3348.Store(base, manager, 0);
    kManagerHostWait.Store(base, manager, 0);
    rex::StoreU8(base, manager + kManagerGameName, 0);
    kManagerHostId.Store(base, manager, -1);
    Notify(ctx, base, kManagerVanishedCallback.Load(base, manager), 1u,
           kManagerVanishedContext.Load(base, manager));
    rex::ppc::Call(ctx, base, sub_82410FF8, rex::LoadU32(base, manager + kManagerRoomUsers), 1u);
    return;
  }

  bool found = false;
  int32_t host = -1;
  for (uint32_t i = 0; i < PlayerCount(base, stored); ++i) {
    if (found) break;
    const uint32_t name = PlayerName(stored, i);
    if (SameName(ctx, base, name, own)) found = true;
    if (SameName(ctx, base, name, stored + kRecordHost)) {
      host =
          static_cast<int32_t>(rex::LoadU32(base, stored + kRecordPlayers + kRecordPlayerSize * i));
    }
  }
  if (listed || !found) return;
  kManagerListedInGame.Store(base, manager, 1);
  // The current game's name, cut to its 32-byte field.
  uint32_t n = 0;
  for (; n + 1 < kGameNameSize && rex::LoadU8(base, stored + kRecordName + n) != 0; ++n) {
    rex::StoreU8(base, manager + kManagerGameName + n, rex::LoadU8(base, stored + kRecordName + n));
  }
  rex::StoreU8(base, manager + kManagerGameName + n, 0);
  kManagerJoinDone.Store(base, manager, 0);
  kManagerJoinWait.Store(base, manager, 0);
  kManagerGameId.Store(base, manager,
                       static_cast<int32_t>(rex::LoadU32(base, stored + kRecordIdent)));
  for (uint32_t e = 0; e < 8; ++e) {
    rex::StoreU8(base, manager + kListingEntries + kListingEntrySize * e, 0);
  }
  kManagerListingWord.Store(base, manager, -1);
  kManagerFlag3338.Store(base, manager, 0);
  kManagerHostId.Store(base, manager, host);
}

}  // namespace

// Lobby event callback: r4 = event record, r5 = the manager.
PPC_FUNC_IMPL(__imp__sub_8236C700) {
  const uint32_t event = ctx.r4.u32;
  const OnlineManagerRef manager(ctx.r5.u32);
  const uint32_t text = rex::LoadU32(base, event + kEventText);
  switch (rex::LoadU32(base, event + kEventCode)) {
    case kPlay:
      kManagerPlayEvent.Store(base, manager, 1);
      rex::ppc::Call(ctx, base, sub_82411A58, manager + kManagerPlayGame, text);
      break;
    case kGame:
      if (kManagerPlayEvent.Load(base, manager) == 0) GameEvent(ctx, base, manager, text);
      break;
    case kUset: {
      const uint32_t value_at = rex::ppc::Call(ctx, base, sub_82403840, text, kUserSetIdKey).u32();
      const int32_t id = rex::ppc::Call(ctx, base, sub_82403C00, value_at, -1).s32();
      const int32_t awaited = kManagerUserRoomNumber.Load(base, manager);
      if (id != awaited || awaited == -1) break;
      if (rex::ppc::Call(ctx, base, sub_82403840, text, kUserSetHitKey).u32() != 0) {
        Notify(ctx, base, kManagerUserSetHit.Load(base, manager),
               kManagerUserSetHitContext.Load(base, manager));
      } else {
        Notify(ctx, base, kManagerUserSetMiss.Load(base, manager), 1u,
               kManagerUserSetMissContext.Load(base, manager));
        kManagerUserRoomNumber.Store(base, manager, -1);
      }
      break;
    }
    case kUser: {
      if (kManagerLoggedIn.Load(base, manager) == 0) break;
      const uint32_t self =
          rex::ppc::Call(ctx, base, sub_8240E778, kManagerLobby.Load(base, manager), kSelf).u32();
      if (self == 0) break;
      if (rex::ppc::Call(ctx, base, sub_8259CCE0, self + kSelfUserText,
                         manager + kManagerOwnUserText)
              .u32() == 0) {
        break;
      }
      rex::ppc::Call(ctx, base, sub_8259D2A0, manager + kManagerOwnUserText, self + kSelfUserText,
                     kOwnUserTextSize);
      Notify(ctx, base, kManagerUserChanged.Load(base, manager),
             kManagerUserChangedContext.Load(base, manager));
      break;
    }
    default:
      break;
  }
}
