// Closing a lobby request, the completions that write a request's answer into the Quillnet
// interface's status block, and the handling of a dropped lobby connection.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;

namespace {

using ReplyRef = rex::GuestRef<LobbyReply>;

// Reply keys (texts in the game data).
constexpr uint32_t kNumberKey = 0x82046BBC;
constexpr uint32_t kUserRoomKey = 0x82046B10;
constexpr uint32_t kSearchKey = 0x82046C34;
constexpr uint32_t kGameNameKey = 0x8201AD70;
constexpr uint32_t kGameNumberKey = 0x82046BD0;
constexpr uint32_t kGameNameSize = 32;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}
constexpr uint32_t kDisconnected = FourCC("disc");
constexpr uint32_t kServerGone = FourCC("serv");
constexpr uint32_t kFirstNews = FourCC("new0");

// The request failed with the reply's code.
void Fail(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t code) {
  kManagerLobbyError.Store(base, m, Call(ctx, base, sub_82368710, code).s32());
  kManagerFailed.Store(base, m, 1);
  kManagerBusy.Store(base, m, 0);
}

int32_t Number(PPCContext& ctx, uint8_t* base, ReplyRef reply, uint32_t key, int32_t fallback) {
  const uint32_t value = Call(ctx, base, sub_82403840, kReplyText.Load(base, reply), key).u32();
  return Call(ctx, base, sub_82403C00, value, fallback).s32();
}

struct Completion {
  OnlineManagerRef m;
  ReplyRef reply;
  uint32_t code;
};

// Completions are called with (lobby state, reply, interface).
Completion Arguments(const PPCContext& ctx, const uint8_t* base) {
  const ReplyRef reply(ctx.r4.u32);
  return {OnlineManagerRef(ctx.r5.u32), reply, kReplyCode.Load(base, reply)};
}

// The lobby connection dropped: every lobby state flag is cleared and the request fails with
// the reason; the interface's own handler gets the event record.
void Disconnected(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t event) {
  kManagerDone.Store(base, m, 0);
  kManagerGameId.Store(base, m, -1);
  for (const auto& flag : {kManagerInGame, kManagerListedInGame, kManagerLeaving, kManagerLoggedIn,
                           kManagerDuplicateSlot, kManagerJoinDone, kManagerByte4680}) {
    flag.Store(base, m, 0);
  }
  kManagerWord3348.Store(base, m, 0);
  kManagerJoinWait.Store(base, m, 0);
  kManagerHostWait.Store(base, m, 0);
  kManagerLossPending.Store(base, m, 1);
  Fail(ctx, base, m, kReplyCode.Load(base, ReplyRef(event)));
  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerDisconnectedSlot, event);
}

}  // namespace

// r3 = interface: closes the request. r3 = its result code.
PPC_FUNC_IMPL(__imp__sub_82367A40) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerBusy.Store(base, m, 0);
  kManagerDone.Store(base, m, 1);
  kManagerFailed.Store(base, m, 0);
  ctx.r3.s64 = kManagerLobbyError.Load(base, m);
}

// Generic completion.
PPC_FUNC_IMPL(__imp__sub_8236E188) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) return Fail(ctx, base, c.m, c.code);
  kManagerDone.Store(base, c.m, 1);
}

// Completion with a number.
PPC_FUNC_IMPL(__imp__sub_8236D3A0) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) return Fail(ctx, base, c.m, c.code);
  kManagerRejoinGameId.Store(base, c.m, Number(ctx, base, c.reply, kNumberKey, -1));
  kManagerDone.Store(base, c.m, 1);
}

// Completion of the user-room requests.
PPC_FUNC_IMPL(__imp__sub_82369770) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) return Fail(ctx, base, c.m, c.code);
  kManagerUserRoomNumber.Store(base, c.m, Number(ctx, base, c.reply, kUserRoomKey, -1));
  kManagerDone.Store(base, c.m, 1);
}

// Completion of the game search: the number of games found.
PPC_FUNC_IMPL(__imp__sub_8236E0A8) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) {
    kManagerSearchCount.Store(base, c.m, 0);
    return Fail(ctx, base, c.m, c.code);
  }
  kManagerSearchCount.Store(base, c.m, Number(ctx, base, c.reply, kSearchKey, 0));
  kManagerDone.Store(base, c.m, 1);
}

// Completion of the rankings client's start: the client is ready.
PPC_FUNC_IMPL(__imp__sub_823693D8) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) return Fail(ctx, base, c.m, c.code);
  kManagerDone.Store(base, c.m, 1);
  kManagerByte3660.Store(base, c.m, 1);
}

// Completion of a game reply: the game's name and number; done is left as it is.
PPC_FUNC_IMPL(__imp__sub_8236DB90) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) return Fail(ctx, base, c.m, c.code);
  kManagerListedInGame.Store(base, c.m, 0);
  kManagerJoinDone.Store(base, c.m, 0);
  kManagerJoinWait.Store(base, c.m, 0);
  const uint32_t name =
      Call(ctx, base, sub_82403840, kReplyText.Load(base, c.reply), kGameNameKey).u32();
  Call(ctx, base, sub_82404528, name, c.m + kManagerGameName, kGameNameSize, kDefaultStatusText);
  kManagerGameId.Store(base, c.m, Number(ctx, base, c.reply, kGameNumberKey, -1));
}

// Completion of a game-number reply: the number, and the game-list item that carries it.
PPC_FUNC_IMPL(__imp__sub_8236E2C8) {
  const Completion c = Arguments(ctx, base);
  if (c.code != 0) return Fail(ctx, base, c.m, c.code);
  const int32_t n = Number(ctx, base, c.reply, kGameNumberKey, -1);
  kManagerRejoinGameId.Store(base, c.m, n);
  const uint32_t list = rex::LoadU32(base, c.m + kManagerGames);
  for (int32_t i = 0; kManagerMovedItem.Load(base, c.m) == 0; ++i) {
    const uint32_t item = Call(ctx, base, sub_82410F98, list, i).u32();
    if (item == 0) break;
    if (static_cast<int32_t>(rex::LoadU32(base, item)) == n)
      kManagerMovedItem.Store(base, c.m, item);
  }
  kManagerDone.Store(base, c.m, 1);
}

// Completion of a news request: the reply code must be the next in new0, new1, ...; the
// request's own completion learns the outcome once.
PPC_FUNC_IMPL(__imp__sub_8236E4E8) {
  const Completion c = Arguments(ctx, base);
  const uint32_t expected = kFirstNews + kManagerNewsNumber.Load(base, c.m);
  const bool ok = c.code == expected;
  if (ok) {
    kManagerDone.Store(base, c.m, 1);
  } else {
    Fail(ctx, base, c.m, c.code);
  }
  const uint32_t completion = kManagerNewsCompletion.Load(base, c.m);
  if (completion == 0) return;
  rex::ppc::CallAddress(ctx, base, completion, ok ? 1u : 0u, kReplyText.Load(base, c.reply),
                        kManagerNewsUserWord.Load(base, c.m));
  kManagerNewsCompletion.Store(base, c.m, 0);
  kManagerNewsUserWord.Store(base, c.m, 0);
}

// One-shot completion: tells the stored callback whether the request succeeded.
PPC_FUNC_IMPL(__imp__sub_82369528) {
  const Completion c = Arguments(ctx, base);
  const uint32_t callback = kManagerOneShot.Load(base, c.m);
  if (callback == 0) return;
  rex::ppc::CallAddress(ctx, base, callback, c.code == 0 ? 1u : 0u,
                        kManagerOneShotArgument.Load(base, c.m));
  kManagerOneShot.Store(base, c.m, 0);
  kManagerOneShotArgument.Store(base, c.m, 0);
}

// Lobby event callback: a "disc" event drops the connection; others are ignored.
PPC_FUNC_IMPL(__imp__sub_8236C658) {
  const Completion c = Arguments(ctx, base);
  if (kReplyEvent.Load(base, c.reply) != kDisconnected) return;
  Disconnected(ctx, base, c.m, c.reply.address());
}

// r3 = interface: the lobby connection was found dropped by the server.
PPC_FUNC_IMPL(__imp__sub_8236C5B0) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, 24);
  const uint32_t event = frame.local();
  rex::StoreU32(base, event + 8, kDisconnected);
  rex::StoreU32(base, event + 12, kServerGone);
  rex::StoreU32(base, event + 16, 0);
  rex::StoreU32(base, event + 20, 0);
  Disconnected(ctx, base, m, event);
  kManagerByte4681.Store(base, m, 0);
}
