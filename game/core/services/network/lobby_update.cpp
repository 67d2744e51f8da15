// The Quillnet interface's per-frame update: pumps the lobby, watches the connection, keeps
// the current game's state and finishes the user-set object's pending operations.
#include <cstdint>

#include "game/core/services/network/lobby_request.h"
#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using namespace services::lobby_request;
using rex::ppc::Call;

namespace {

constexpr uint32_t kNoLobby = 2;
constexpr uint32_t kOwnNameSlot = 100;
constexpr uint32_t kNameWantedSlot = 102;
constexpr uint32_t kPlayersChanged = 3;

// What the user set answered for a pending operation or poll.
void Finish(uint8_t* base, OnlineManagerRef m, int32_t answer) {
  if (answer < 0) FailRequest(base, m, -1);
}

// Out of a game: once the own user-set name is known to the lobby, a pending players-changed
// request becomes a notification; before that, the name is looked up.
void WatchName(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  if (!rex::ppc::CallVirtualSlot(ctx, base, m.address(), kNameWantedSlot).boolean()) return;
  if (kManagerByte4680.Load(base, m) != 0) {
    const uint8_t pending = kManagerListChanged.Load(base, m);
    kManagerListChanged.Store(base, m, 0);
    if (pending != 0) {
      rex::ppc::CallAddress(ctx, base, kManagerRoomCallback.Load(base, m), 0u,
                            kManagerRoomContext.Load(base, m), kPlayersChanged, -1);
    }
    return;
  }
  const uint32_t name = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kOwnNameSlot).u32();
  if (name == 0) return;
  if (Call(ctx, base, sub_8240E9F8, kManagerLobby.Load(base, m), name).u32() != 0) {
    kManagerByte4680.Store(base, m, 1);
  }
}

}  // namespace

// r3 = interface. r3 = 2 without a lobby, else the status.
PPC_FUNC_IMPL(__imp__sub_82371CE0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t lobby = kManagerLobby.Load(base, m);
  if (lobby == 0) {
    ctx.r3.u64 = kNoLobby;
    return;
  }
  Call(ctx, base, sub_8240F650, lobby);
  if (kManagerByte4681.Load(base, m) != 0) Call(ctx, base, sub_8236C5B0, m);

  if (Call(ctx, base, sub_8236D1D0, m).u32() != 0) {
    // The connection is lost: the user set goes, and a pending poll with it.
    if (const uint32_t set = kManagerRecordTable.Load(base, m); set != 0) {
      Call(ctx, base, sub_824106D8, set);
      kManagerRecordTable.Store(base, m, 0);
      kManagerUserSetPolling.Store(base, m, 0);
    }
    ctx.r3.u64 = Status(ctx, base, m);
    return;
  }

  if (kManagerReleased.Load(base, m) == 0) Call(ctx, base, sub_82366E08, m);
  Call(ctx, base, sub_823719B8, m);
  if (kManagerReleased.Load(base, m) == 0) {
    Call(ctx, base, sub_8236D108, m);
    if (rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerInGameSlot).boolean()) {
      if (kManagerJoinDone.Load(base, m) != 0) {
        if (Call(ctx, base, sub_82366CF8, m).u32() == 0 &&
            Call(ctx, base, sub_8236D2D8, m).u32() != 0) {
          Call(ctx, base, sub_82366AC0, m);
          Call(ctx, base, sub_82366F78, m);
        }
      } else {
        Call(ctx, base, sub_82366EA8, m);
      }
    } else {
      WatchName(ctx, base, m);
    }
  }

  if (kManagerUserSetPending.Load(base, m) != 0) {
    if (const uint32_t set = kManagerRecordTable.Load(base, m); set != 0) {
      const int32_t answer = Call(ctx, base, sub_82410A70, set).s32();
      if (answer != 0) kManagerUserSetPending.Store(base, m, 0);
      if (answer > 0) Call(ctx, base, sub_82369448, m);
      Finish(base, m, answer);
    }
  }
  if (kManagerUserSetPolling.Load(base, m) != 0) {
    if (const uint32_t set = kManagerRecordTable.Load(base, m); set != 0) {
      const int32_t answer = Call(ctx, base, sub_82410998, set, 0).s32();
      if (answer > 0) kManagerDone.Store(base, m, 1);
      if (answer != 0) kManagerUserSetPolling.Store(base, m, 0);
      Finish(base, m, answer);
    }
  }
  ctx.r3.u64 = Status(ctx, base, m);
}
