// Small routines around the Quillnet interface: field getters and setters, the user-set poll,
// the cable and lobby-presence watchdogs, and methods of neighbouring session objects.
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

// The watchdogs' limits.
constexpr int32_t kCableQuietCalls = 10;  // calls before the cable is asked about
constexpr int32_t kUnpluggedStep = 10;    // added per unplugged answer
constexpr int32_t kUnpluggedLimit = 31;   // a score this high ends the connection
constexpr uint32_t kPresenceGrace = 199;  // calls without presence that are still tolerated

// Fields of the session object that keeps the pending-answer record.
constexpr uint32_t kAnswerFlag = 214;  // u8
constexpr uint32_t kAnswerWordA = 232;
constexpr uint32_t kAnswerWordB = 236;

// The object whose virtual slot 53 takes a status-text callback.
constexpr uint32_t kForwardCallback = 8;
constexpr uint32_t kForwardContext = 12;
constexpr uint32_t kForwardTarget = 4;
constexpr uint32_t kForwardSlot = 53;
constexpr uint32_t kStatusTextParser = 0x8236A118;

constexpr rex::Field<OnlineManager, uint32_t> kManagerLostContext{4504};

// Slots of the object asked by the lookup-then-act routine.
constexpr uint32_t kLookupSlot = 77;
constexpr uint32_t kActSlot = 75;

}  // namespace

// r3 = interface. r3 = the logged-in byte.
PPC_FUNC_IMPL(__imp__sub_82368410) {
  ctx.r3.u64 = kManagerLoggedIn.Load(base, OnlineManagerRef(ctx.r3.u32));
}

// r3 = interface. r3 = the play-event byte.
PPC_FUNC_IMPL(__imp__sub_82367A88) {
  ctx.r3.u64 = kManagerPlayEvent.Load(base, OnlineManagerRef(ctx.r3.u32));
}

// r3 = interface. r3 = the game number of the last game reply.
PPC_FUNC_IMPL(__imp__sub_82368408) {
  ctx.r3.s64 = kManagerGameId.Load(base, OnlineManagerRef(ctx.r3.u32));
}

// r3 = interface. r3 = the number of the last number reply.
PPC_FUNC_IMPL(__imp__sub_823686D8) {
  ctx.r3.s64 = kManagerRejoinGameId.Load(base, OnlineManagerRef(ctx.r3.u32));
}

// r3 = interface, r4 = destination: copies the kept text with its terminator. r3 = 2.
PPC_FUNC_IMPL(__imp__sub_82367D78) {
  const uint32_t from = ctx.r3.u32 + kManagerCopiedText;
  const uint32_t to = ctx.r4.u32;
  for (uint32_t i = 0;; ++i) {
    const uint8_t c = rex::LoadU8(base, from + i);
    rex::StoreU8(base, to + i, c);
    if (c == 0) break;
  }
  ctx.r3.u64 = 2;
}

// r3 = interface, r4/r5 = callback and its argument for a lost game. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_82367F78) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerLostCallback.Store(base, m, ctx.r4.u32);
  kManagerLostContext.Store(base, m, ctx.r5.u32);
  ctx.r3.u64 = 1;
}

// r3 = interface, r4/r5 = callback and its user word.
PPC_FUNC_IMPL(__imp__sub_82369920) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerUserCallback.Store(base, m, ctx.r4.u32);
  kManagerUserCallbackWord.Store(base, m, ctx.r5.u32);
}

// An empty method of the interface.
PPC_FUNC_IMPL(__imp__sub_82369668) {}

// r3 = session object, r5 = address of a byte: there is no answer pending (0). r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8236A0C8) {
  rex::StoreU8(base, ctx.r5.u32, 0);
  ctx.r3.u64 = 0;
}

// r3 = session object, r5/r6 = two words of an answer: keeps them and marks it pending. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_8236A0E8) {
  const uint32_t s = ctx.r3.u32;
  rex::StoreU32(base, s + kAnswerWordA, ctx.r5.u32);
  rex::StoreU32(base, s + kAnswerWordB, ctx.r6.u32);
  rex::StoreU8(base, s + kAnswerFlag, 1);
  ctx.r3.u64 = 0;
}

// r3 = object X, r4 = passed on, r5/r6 = callback and its argument: X keeps the callback and
// hands the status-text parser with X to slot 53 of the object it holds. r3 = that answer.
PPC_FUNC_IMPL(__imp__sub_8236A228) {
  const uint32_t x = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  rex::StoreU32(base, x + kForwardCallback, ctx.r5.u32);
  rex::StoreU32(base, x + kForwardContext, ctx.r6.u32);
  const uint32_t target = rex::LoadU32(base, x + kForwardTarget);
  ctx.r3.u64 =
      rex::ppc::CallVirtualSlot(ctx, base, target, kForwardSlot, value, kStatusTextParser, x).u32();
}

// r3 = object, r4..r6 = a, b, c: looks a up (slot 77) and, when found, acts on it (slot 75).
// r3 = 1 when not found, else the action's answer.
PPC_FUNC_IMPL(__imp__sub_823692B0) {
  const uint32_t object = ctx.r3.u32;
  const uint32_t a = ctx.r4.u32;
  const uint32_t b = ctx.r5.u32;
  const uint32_t c = ctx.r6.u32;
  const int32_t index = rex::ppc::CallVirtualSlot(ctx, base, object, kLookupSlot, a).s32();
  if (index == -1) {
    ctx.r3.u64 = 1;
    return;
  }
  ctx.r3.u64 = rex::ppc::CallVirtualSlot(ctx, base, object, kActSlot, index, a, b, c).u32();
}

// r3 = interface: asks the user-set object to complete its pending operation under the kept
// name. A refusal fails the request with -1; otherwise the poll is pending.
PPC_FUNC_IMPL(__imp__sub_82369448) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t set = kManagerRecordTable.Load(base, m);
  if (Call(ctx, base, sub_82410838, set, 0u, m + kManagerUserSetName).u32() != 0) {
    FailRequest(base, m, -1);
    kManagerUserSetPolling.Store(base, m, 0);
    return;
  }
  kManagerUserSetPolling.Store(base, m, 1);
}

// r3 = interface: the cable watchdog. After ten quiet calls it asks every call whether the
// cable is plugged in; each unplugged answer adds to a score that a plugged answer clears.
// r3 = 1 to keep going, 0 when the connection is given up (a pending lobby action is told).
PPC_FUNC_IMPL(__imp__sub_8236D108) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t calls = kManagerCableCalls.Load(base, m) + 1;
  kManagerCableCalls.Store(base, m, calls);
  if (calls > kCableQuietCalls) {
    if (Call(ctx, base, sub_8240A8F0, FourCC("plug"), 0u, 0u).u32() != 0) {
      kManagerUnpluggedScore.Store(base, m, 0);
      kManagerCableOk.Store(base, m, 1);
    } else {
      kManagerUnpluggedScore.Store(base, m, kManagerUnpluggedScore.Load(base, m) + kUnpluggedStep);
    }
  }
  if (kManagerUnpluggedScore.Load(base, m) < kUnpluggedLimit) {
    ctx.r3.u64 = 1;
    return;
  }
  if (kManagerDuplicateSlot.Load(base, m) != 0 || kManagerBusy.Load(base, m) != 0) {
    rex::ppc::CallVirtualSlot(ctx, base, m.address(), kManagerDuplicateLoginSlot);
  }
  kManagerCableOk.Store(base, m, 0);
  ctx.r3.u64 = 0;
}

// r3 = interface: the lobby presence watchdog. Presence in the own user record resets the idle
// count; the 200th call in a row without it drops the game state and notifies the game.
// r3 = 1 to keep going, 0 when dropped.
PPC_FUNC_IMPL(__imp__sub_8236D2D8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t self = Self(ctx, base, m);
  // A missing own record counts as no presence.
  const uint32_t presence = self != 0 ? rex::LoadU32(base, self + kSelfPresence) : 0;
  if (presence != 0) {
    kManagerWord3348.Store(base, m, 0);
    ctx.r3.u64 = 1;
    return;
  }
  const uint32_t before = kManagerWord3348.Load(base, m);
  kManagerWord3348.Store(base, m, before + 1);
  if (before < kPresenceGrace) {
    ctx.r3.u64 = 1;
    return;
  }
  for (const auto& flag :
       {kManagerInGame, kManagerListedInGame, kManagerFlag3338, kManagerJoinDone}) {
    flag.Store(base, m, 0);
  }
  kManagerWord3348.Store(base, m, 0);
  kManagerHostWait.Store(base, m, 0);
  rex::StoreU8(base, m + kManagerGameName, 0);
  kManagerGameId.Store(base, m, -1);
  rex::ppc::CallAddress(ctx, base, kManagerVanishedCallback.Load(base, m), 1u,
                        kManagerVanishedContext.Load(base, m));
  ctx.r3.u64 = 0;
}
