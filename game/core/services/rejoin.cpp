// The lobby connection check (a duplicate login tears the game state down) and the rejoin
// sequence that moves the player back into the lobby game it still counts them in.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kConn = 0x636F6E6E;       // 'conn'
constexpr uint32_t kDuplicate = 0x2D647570;  // '-dup'
constexpr uint32_t kSelf = 0x73656C66;       // 'self'
constexpr uint32_t kGameGet = 0x67676574;    // 'gget'
constexpr uint32_t kMove = 0x6D6F7665;       // 'move'
constexpr int32_t kDuplicateError = -53;

constexpr uint32_t kGameIdKey = 0x82046BD0;
constexpr uint32_t kGameNameKey = 0x8201AD70;
constexpr uint32_t kStatusText = 0x82010E58;
constexpr uint32_t kGameGetReply = 0x8236D3A0;
constexpr uint32_t kMoveReply = 0x8236E188;
constexpr uint32_t kListedGamesFilter = 0x82367D68;

// The lobby's "self" block.
constexpr uint32_t kSelfAddress = 32;
constexpr uint32_t kSelfGameId = 304;
constexpr uint32_t kItemName = 32;  // text of a game-list item

constexpr uint32_t kManagerOwnAddress = 4484;
constexpr uint32_t kOwnAddressSize = 16;
constexpr rex::Field<OnlineManager, uint32_t> kManagerLostContext{4504};
constexpr uint32_t kDuplicateLoginOffset = 48;

uint32_t TagBuffer(const uint8_t* base) { return rex::LoadU32(base, kSharedTagBuffer); }

void ClearTags(uint8_t* base) { rex::StoreU8(base, TagBuffer(base), 0); }

}  // namespace

// Connection check of the manager r3: handles a duplicate login once and a pending loss. r3 = 1
// when a loss was handled.
PPC_FUNC_IMPL(__imp__sub_8236D1D0) {
  const OnlineManagerRef manager(ctx.r3.u32);
  const uint32_t status = rex::ppc::Call(ctx, base, sub_8240A8F0, kConn, 0u, 0u).u32();
  if (kManagerLobbyError.Load(base, manager) != kDuplicateError && status == kDuplicate) {
    kManagerFailed.Store(base, manager, 1);
    kManagerLossPending.Store(base, manager, 1);
    if (kManagerDuplicateSlot.Load(base, manager) != 0) {
      rex::ppc::CallVirtualOffset(ctx, base, manager.address(), kDuplicateLoginOffset);
      kManagerDuplicateSlot.Store(base, manager, 0);
    }
    kManagerBusy.Store(base, manager, 0);
    kManagerLobbyError.Store(base, manager, kDuplicateError);
  }
  if (kManagerLossPending.Load(base, manager) == 0) {
    ctx.r3.u64 = 0;
    return;
  }
  const uint32_t callback = kManagerLostCallback.Load(base, manager);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, 0xFFFFFFFFu,
                          kManagerLostContext.Load(base, manager));
  }
  kManagerLossPending.Store(base, manager, 0);
  kManagerListedInGame.Store(base, manager, 0);
  kManagerFlag3338.Store(base, manager, 0);
  kManagerInGame.Store(base, manager, 0);
  kManagerJoinDone.Store(base, manager, 0);
  kManagerGameId.Store(base, manager, -1);
  kManagerByte4680.Store(base, manager, 0);
  kManagerWord3348.Store(base, manager, 0);
  kManagerHostWait.Store(base, manager, 0);
  kManagerMovedItem.Store(base, manager, 0);
  rex::StoreU8(base, manager + kManagerGameName, 0);
  const uint32_t login = kManagerLogin.Load(base, manager);
  if (login != 0) {
    rex::ppc::Call(ctx, base, sub_82408D38, login);
    kManagerLogin.Store(base, manager, 0);
  }
  ctx.r3.u64 = 1;
}

// Rejoin step of the manager r3. r3 = 0 while idle, else 1.
PPC_FUNC_IMPL(__imp__sub_823719B8) {
  const OnlineManagerRef manager(ctx.r3.u32);
  const uint32_t lobby = kManagerLobby.Load(base, manager);
  ctx.r3.u64 = 1;
  switch (kManagerRejoinStep.Load(base, manager)) {
    case 0:
      ctx.r3.u64 = 0;
      return;
    case 1: {
      if (kManagerLoggedIn.Load(base, manager) == 0) break;
      const uint32_t self = rex::ppc::Call(ctx, base, sub_8240E778, lobby, kSelf).u32();
      if (self == 0 || rex::LoadU32(base, self) == 0) break;
      const uint32_t text =
          rex::ppc::Call(ctx, base, sub_82411600, rex::LoadU32(base, self + kSelfAddress)).u32();
      uint32_t i = 0;
      for (; i + 1 < kOwnAddressSize && rex::LoadU8(base, text + i) != 0; ++i) {
        rex::StoreU8(base, manager + kManagerOwnAddress + i, rex::LoadU8(base, text + i));
      }
      rex::StoreU8(base, manager + kManagerOwnAddress + i, 0);
      const int32_t game = static_cast<int32_t>(rex::LoadU32(base, self + kSelfGameId));
      if (game == 0) {
        kManagerInGame.Store(base, manager, 0);
        kManagerRejoinStep.Store(base, manager, 0);
        kManagerDone.Store(base, manager, 1);
        break;
      }
      kManagerRejoinStep.Store(base, manager, 2);
      kManagerJoinDone.Store(base, manager, 0);
      kManagerWord3348.Store(base, manager, 0);
      kManagerHostWait.Store(base, manager, 0);
      kManagerGameId.Store(base, manager, game);
      ClearTags(base);
      rex::ppc::Call(ctx, base, sub_82403A90, TagBuffer(base), kSharedTagBufferSize, kGameIdKey,
                     game);
      rex::ppc::Call(ctx, base, sub_8240E350, lobby, kGameGet, TagBuffer(base), kGameGetReply,
                     manager);
      break;
    }
    case 2:
      if (kManagerFailed.Load(base, manager) != 0) {
        rex::ppc::Call(ctx, base, sub_8240ED98, lobby, 0u);
        kManagerDone.Store(base, manager, 0);
        kManagerRejoinStep.Store(base, manager, 3);
      } else if (kManagerDone.Load(base, manager) != 0) {
        kManagerDone.Store(base, manager, 0);
        kManagerRejoinStep.Store(base, manager, 3);
      }
      break;
    case 3: {
      const uint32_t list = rex::LoadU32(base, manager + kManagerGames);
      rex::ppc::Call(ctx, base, sub_82410FD0, list, 0u, 1u, kListedGamesFilter);
      rex::ppc::Call(ctx, base, sub_82411058, list);
      kManagerMovedItem.Store(base, manager, 0);
      const int32_t count = rex::ppc::Call(ctx, base, sub_82410F88, list).s32();
      for (int32_t i = 0; i < count && kManagerMovedItem.Load(base, manager) == 0; ++i) {
        const uint32_t item = rex::ppc::Call(ctx, base, sub_82410F98, list, i).u32();
        if (item == 0 || static_cast<int32_t>(rex::LoadU32(base, item)) !=
                             kManagerRejoinGameId.Load(base, manager)) {
          continue;
        }
        kManagerMovedItem.Store(base, manager, item);
        ClearTags(base);
        rex::ppc::Call(ctx, base, sub_82405FE0, TagBuffer(base), kSharedTagBufferSize, kGameNameKey,
                       item + kItemName);
        rex::ppc::Call(ctx, base, sub_82403A90, TagBuffer(base), kSharedTagBufferSize, kGameIdKey,
                       rex::LoadU32(base, item));
        rex::ppc::Call(ctx, base, sub_8240E350, lobby, kMove, TagBuffer(base), kMoveReply, manager);
        kManagerRejoinStep.Store(base, manager, 4);
        kManagerDone.Store(base, manager, 0);
        kManagerFailed.Store(base, manager, 0);
        kManagerLossPending.Store(base, manager, 0);
        kManagerLobbyError.Store(base, manager, 0);
        kManagerBusy.Store(base, manager, 1);
        kManagerStatusText.Store(base, manager, kStatusText);
      }
      break;
    }
    case 4:
      if (kManagerDone.Load(base, manager) != 0) {
        kManagerRejoinStep.Store(base, manager, 0);
        kManagerJoinWait.Store(base, manager, 0);
        kManagerListedInGame.Store(base, manager, 1);
        kManagerDone.Store(base, manager, 0);
      } else if (kManagerFailed.Load(base, manager) != 0) {
        rex::ppc::Call(ctx, base, sub_8240ED98, lobby, 0u);
        kManagerRejoinStep.Store(base, manager, 0);
      }
      break;
    default:
      break;
  }
  ctx.r3.u64 = 1;
}
