// Lobby account requests of the login flow: two flag requests, the "madr" request with its
// one-shot id callback, and the handler of the lobby event that ends a game being left.
#include <cstdint>

#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kDefaultStatusText = 0x82010E58;
constexpr uint32_t kFlagField = 0x82046B2C;
constexpr uint32_t kAnswersTextField = 0x82046B30;
constexpr uint32_t kAnswersFlagField = 0x82046B38;
constexpr uint32_t kAddressField = 0x82046B40;
constexpr uint32_t kAccountCompletion = 0x8236AE68;
constexpr uint32_t kIdReplyHandler = 0x823614F0;
constexpr uint32_t kMadr = 0x6D616472;  // "madr"
constexpr uint32_t kStatusOffset = 12;  // class-table byte offset of the interface

// The request status protocol: busy, not done, not failed, no loss, no result, default text.
void StartRequest(uint8_t* base, OnlineManagerRef q) {
  kManagerBusy.Store(base, q, 1);
  kManagerDone.Store(base, q, 0);
  kManagerFailed.Store(base, q, 0);
  kManagerLossPending.Store(base, q, 0);
  kManagerLobbyError.Store(base, q, 0);
  kManagerStatusText.Store(base, q, kDefaultStatusText);
}

// The shared tag text, cleared.
uint32_t ClearedTagText(uint8_t* base) {
  const uint32_t tag = rex::LoadU32(base, kSharedTagBuffer);
  rex::StoreU8(base, tag, 0);
  return tag;
}

void SendAccountRequest(PPCContext& ctx, uint8_t* base, OnlineManagerRef q, uint32_t entry,
                        uint32_t tag) {
  rex::ppc::Call(ctx, base, sub_82409808, kManagerLogin.Load(base, q), entry, tag,
                 kAccountCompletion, q.address());
  StartRequest(base, q);
}

}  // namespace

// r3 = interface, r4 low byte = the flag sent as 1 or 0.
PPC_FUNC_IMPL(__imp__sub_8236AEF8) {
  const OnlineManagerRef q(ctx.r3.u32);
  const bool flag = ctx.r4.u8 != 0;
  const uint32_t entry = rex::ppc::Call(ctx, base, sub_82408DA8, kManagerLogin.Load(base, q)).u32();
  const uint32_t tag = ClearedTagText(base);
  rex::ppc::Call(ctx, base, sub_82403A90, tag, kSharedTagBufferSize, kFlagField, flag ? 1u : 0u);
  SendAccountRequest(ctx, base, q, entry, tag);
}

// r3 = interface, r4 / r5 low bytes = two answers sent as "Y" or "N".
PPC_FUNC_IMPL(__imp__sub_8236AF98) {
  const OnlineManagerRef q(ctx.r3.u32);
  const bool a = ctx.r4.u8 != 0;
  const bool b = ctx.r5.u8 != 0;
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t answers = frame.local();
  rex::StoreU8(base, answers, a ? 'Y' : 'N');
  rex::StoreU8(base, answers + 1, b ? 'Y' : 'N');
  rex::StoreU8(base, answers + 2, 0);
  const uint32_t entry = rex::ppc::Call(ctx, base, sub_82408DA8, kManagerLogin.Load(base, q)).u32();
  const uint32_t tag = ClearedTagText(base);
  rex::ppc::Call(ctx, base, sub_82403A90, tag, kSharedTagBufferSize, kAnswersFlagField, 1u);
  rex::ppc::Call(ctx, base, sub_82405FE0, tag, kSharedTagBufferSize, kAnswersTextField, answers);
  SendAccountRequest(ctx, base, q, entry, tag);
}

// "madr" request: r3 = interface, r4 = text, r5 = one-shot id callback, r6 = its user word.
// r3 = the interface's status.
PPC_FUNC_IMPL(__imp__sub_8236B0D8) {
  const OnlineManagerRef q(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  kManagerIdCallback.Store(base, q, ctx.r5.u32);
  kManagerIdCallbackWord.Store(base, q, ctx.r6.u32);
  StartRequest(base, q);
  const uint32_t tag = ClearedTagText(base);
  rex::ppc::Call(ctx, base, sub_82405FE0, tag, kSharedTagBufferSize, kAddressField, text);
  rex::ppc::Call(ctx, base, sub_8240E350, kManagerLobby.Load(base, q), kMadr, tag, kIdReplyHandler,
                 q.address());
  ctx.r3.u64 = rex::ppc::CallVirtualOffset(ctx, base, q.address(), kStatusOffset).u32();
}

// Lobby event handler: r4 = event record, r5 = interface. The event (2, 3, 5) while a game is
// being left ends it.
PPC_FUNC_IMPL(__imp__sub_8236B070) {
  const uint32_t event = ctx.r4.u32;
  const OnlineManagerRef q(ctx.r5.u32);
  if (rex::LoadU32(base, event + 4) != 2 || rex::LoadU32(base, event + 8) != 3 ||
      rex::LoadU32(base, event + 12) != 5 || kManagerLeaving.Load(base, q) == 0) {
    return;
  }
  kManagerListedInGame.Store(base, q, 0);
  kManagerFlag3338.Store(base, q, 0);
  kManagerInGame.Store(base, q, 0);
  kManagerJoinDone.Store(base, q, 0);
  rex::StoreU8(base, q + kManagerGameName, 0);
  kManagerLeaving.Store(base, q, 0);
  kManagerGameId.Store(base, q, -1);
  kManagerHostId.Store(base, q, -1);
  kManagerJoinWait.Store(base, q, 0);
  kManagerDone.Store(base, q, 1);
}
