// The Quillnet interface's connection to the lobby server: set-up with the ZavuDaz connection
// manager and its link to the lobby, the login and its outcome, the return to the lobby after
// a game, the game operations handed to the link, and the tear-down.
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

constexpr uint32_t kZavuDazName = 0x820134C0;
constexpr uint32_t kZavuDazBufferSize = 8192;
constexpr uint32_t kZavuDazClients = 6;
constexpr uint32_t kConnectionCallback = 0x8236B070;
constexpr uint32_t kLoginParameters = 0x82053D50;
constexpr uint32_t kSelectionText = 0x82697AA8;  // word: address of the selection tag text
constexpr uint32_t kLoginCompletion = 0x82370AA0;

// Login body keys and the selection key (texts in the game data).
constexpr uint32_t kNameKey = 0x8201AD70;
constexpr uint32_t kNumberKey = 0x82046D30;
constexpr uint32_t kTimeoutKey = 0x8202B61C;
constexpr int32_t kLoginTimeout = 15000;
constexpr uint32_t kSelectKey = 0x82046CB0;

constexpr uint32_t kConnected = 3;
constexpr uint32_t kErrorRecordSize = 24;
constexpr uint32_t kErrorCode = 12;
constexpr uint32_t kOwnNameSlot = 100;

// Completions of the game operations handed to the link.
constexpr uint32_t kCreateCompletion = 0x8236D4E8;
constexpr uint32_t kJoinCompletion = 0x8236D888;

// Hands a game operation to the link: (link, parameters, completion, interface).
void ToLink(PPCContext& ctx, uint8_t* base, PPCFunc* operation, uint32_t completion) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t parameters = ctx.r4.u32;
  ctx.r3.u64 =
      Call(ctx, base, operation, kManagerConnection2.Load(base, m), parameters, completion, m)
          .u32();
}

}  // namespace

// r3 = interface, then the lobby set-up's arguments: sets the lobby up and, when that worked,
// creates the ZavuDaz object for six clients and links it to the lobby. r3 = the set-up's
// result.
PPC_FUNC_IMPL(__imp__sub_82370968) {
  rex::ppc::ArgReader args(ctx, base);
  uint32_t a[11];
  for (uint32_t& v : a) v = args.u32();
  const OnlineManagerRef m(a[0]);
  const uint32_t result = Call(ctx, base, sub_8236CD08, a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                               a[7], a[8], a[9], a[10])
                              .u32();
  if ((result & 0xFF) != 0) {
    const uint32_t zavudaz = Call(ctx, base, sub_82587C18, kZavuDazName, kZavuDazBufferSize,
                                  kZavuDazClients, kConnectionCallback, m)
                                 .u32();
    kManagerConnection.Store(base, m, zavudaz);
    Call(ctx, base, sub_82587790, zavudaz, FourCC("peer"), 1u, 0u, 0u);
    kManagerConnection2.Store(
        base, m, Call(ctx, base, sub_82588848, kManagerLobby.Load(base, m), zavudaz).u32());
    kManagerIdCallback.Store(base, m, 0);
    kManagerIdCallbackWord.Store(base, m, 0);
  }
  ctx.r3.u64 = result;
}

// r3 = interface, r4 = name, r5 = number: opens the login connection and starts the login; the
// outcome arrives in the login completion. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_823724A0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const int32_t number = ctx.r5.s32;
  StartRequest(base, m);
  const uint32_t login =
      Call(ctx, base, sub_82409760, kManagerLobby.Load(base, m), kLoginParameters).u32();
  kManagerLogin.Store(base, m, login);
  Call(ctx, base, sub_82409108, login, 1u, 0u);
  const uint32_t server = Call(ctx, base, sub_82408DA8, login).u32();
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, name);
  AddNumber(ctx, base, kNumberKey, number);
  AddNumber(ctx, base, kTimeoutKey, kLoginTimeout);
  Call(ctx, base, sub_82409808, login, server, TagBuffer(base), kLoginCompletion, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// Login completion: r5 = connection status, r6 = interface. Connected: the fixed selection is
// sent and the request stays busy until it is answered. Otherwise the request fails with the
// connection's mapped error.
PPC_FUNC_IMPL(__imp__sub_82370AA0) {
  const uint32_t status = ctx.r5.u32;
  const OnlineManagerRef m(ctx.r6.u32);
  if (status == kConnected) {
    Send(ctx, base, m, FourCC("sele"), kGenericCompletion, rex::LoadU32(base, kSelectionText));
    kManagerDuplicateSlot.Store(base, m, 1);
    return;
  }
  rex::ppc::GuestStackFrame frame(ctx, base, kErrorRecordSize);
  const uint32_t record = frame.local();
  Call(ctx, base, sub_82408DC0, kManagerLogin.Load(base, m), record);
  const uint32_t code = rex::LoadU32(base, record + kErrorCode);
  kManagerLobbyError.Store(base, m, Call(ctx, base, sub_82368710, code).s32());
  kManagerFailed.Store(base, m, 1);
  kManagerBusy.Store(base, m, 0);
  kManagerDuplicateSlot.Store(base, m, 0);
}

// r3 = interface: back to the lobby after a game: the lobby forgets its game, missing lists
// are opened again and the selection is sent once more. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_823718C8) {
  const OnlineManagerRef m(ctx.r3.u32);
  Call(ctx, base, sub_8240EF78, kManagerLobby.Load(base, m));
  Call(ctx, base, sub_8236CB00, m);
  kManagerReleased.Store(base, m, 0);
  kManagerPlayEvent.Store(base, m, 0);
  // The selection text fills the tag buffer, cut to its size.
  const uint32_t from = rex::LoadU32(base, kSelectionText);
  const uint32_t to = TagBuffer(base);
  uint32_t n = 0;
  for (; n + 1 < kSharedTagBufferSize; ++n) {
    const uint8_t c = rex::LoadU8(base, from + n);
    if (c == 0) break;
    rex::StoreU8(base, to + n, c);
  }
  rex::StoreU8(base, to + n, 0);
  const uint32_t name = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kOwnNameSlot).u32();
  if (name != 0) AddText(ctx, base, kSelectKey, name);
  Send(ctx, base, m, FourCC("sele"), kGenericCompletion);
  StartRequest(base, m);
  ctx.r3.u64 = 1;
}

// r3 = interface, r4 = game parameters: creates a game through the link. r3 = its answer.
PPC_FUNC_IMPL(__imp__sub_82370C10) { ToLink(ctx, base, sub_825885F8, kCreateCompletion); }

// r3 = interface, r4 = game parameters: joins a game through the link. r3 = its answer.
PPC_FUNC_IMPL(__imp__sub_82370C28) { ToLink(ctx, base, sub_82588658, kJoinCompletion); }

// r3 = interface, r4 = game parameters: starts the game through the link. r3 = its answer.
PPC_FUNC_IMPL(__imp__sub_82370C58) { ToLink(ctx, base, sub_82588718, kGenericCompletion); }

// r3 = interface: releases the login connection, the link and the ZavuDaz object, each when
// present, then tears the lobby down. r3 = the lobby tear-down's result.
PPC_FUNC_IMPL(__imp__sub_82370A28) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (const uint32_t login = kManagerLogin.Load(base, m); login != 0) {
    Call(ctx, base, sub_82408D38, login);
    kManagerLogin.Store(base, m, 0);
  }
  if (const uint32_t link = kManagerConnection2.Load(base, m); link != 0) {
    Call(ctx, base, sub_82588940, link);
    kManagerConnection2.Store(base, m, 0);
  }
  if (const uint32_t zavudaz = kManagerConnection.Load(base, m); zavudaz != 0) {
    Call(ctx, base, sub_82587DB0, zavudaz);
    kManagerConnection.Store(base, m, 0);
  }
  ctx.r3.u64 = Call(ctx, base, sub_8236D030, m).u32();
}
