// Lobby game requests of the online manager (create, join, leave, move, settings, flags,
// offline, quick join and leave through the connection manager) and the replies to create,
// join and leave.
#include <cstdint>

#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kGset = 0x67736574;      // 'gset'
constexpr uint32_t kGdel = 0x6764656C;      // 'gdel'
constexpr uint32_t kMove = 0x6D6F7665;      // 'move'
constexpr uint32_t kOffl = 0x6F66666C;      // 'offl'
constexpr uint32_t kJoinCode = 0x6A6F696E;  // 'join'
constexpr uint32_t kUgamCode = 0x7567616D;  // 'ugam'

// Keys (texts of the game data).
constexpr uint32_t kNameKey = 0x8201AD70;
constexpr uint32_t kGameIdKey = 0x82046BD0;
constexpr uint32_t kFlagsKey = 0x82046BD8;
constexpr uint32_t kStructureKey = 0x82046C00;
constexpr uint32_t kSecondTextKey = 0x82046C14;
constexpr uint32_t kThirdTextKey = 0x82046AF0;
constexpr uint32_t kBlockKey = 0x82046C0C;
constexpr uint32_t kNumberKeyA = 0x82046BF8;
constexpr uint32_t kNumberKeyB = 0x82046BF0;
constexpr uint32_t kNumberKeyC = 0x82046BE4;
constexpr uint32_t kNumberKeyD = 0x82046BBC;
constexpr uint32_t kTokenKey = 0x82046C1C;
constexpr uint32_t kDeleteMarkKey = 0x8202A4D8;
constexpr uint32_t kOfflineKey = 0x82046CBC;
constexpr uint32_t kLeaveMark = 0x820299C4;
constexpr uint32_t kStatusText = 0x82010E58;

// Reply handlers.
constexpr uint32_t kGenericReply = 0x8236E188;
constexpr uint32_t kMoveReply = 0x8236E2C8;
constexpr uint32_t kSettingsReply = 0x82368130;
constexpr uint32_t kLeaveReply = 0x8236DDF0;
constexpr uint32_t kQuickJoinReply = 0x8236DB90;
constexpr uint32_t kListedGamesFilter = 0x82367D68;

// Class-table byte offsets of the manager's operations.
constexpr uint32_t kStatusChanged = 12;
constexpr uint32_t kHosts = 268;
constexpr uint32_t kPersonaName = 400;
constexpr uint32_t kCreateSend = 428;
constexpr uint32_t kJoinSend = 432;
constexpr uint32_t kCreatePrepare = 444;
constexpr uint32_t kLeaveSend = 456;

constexpr uint32_t kTextFieldSize = 32;
constexpr uint32_t kEncodedSize = 132;
constexpr uint32_t kBlockSize = 36;
constexpr uint32_t kRecordName = kManagerCurrentGame + 4;
constexpr uint32_t kRecordFlags = kManagerCurrentGame + 356;
constexpr uint32_t kListingEntries = 3368;

constexpr uint32_t kSecondText = 4184;
constexpr rex::Field<OnlineManager, uint8_t> kManagerCreateByte{4412};

uint32_t Buffer(const uint8_t* base) { return rex::LoadU32(base, kSharedTagBuffer); }

uint32_t ClearBuffer(uint8_t* base) {
  rex::StoreU8(base, Buffer(base), 0);
  return Buffer(base);
}

void SetText(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t text) {
  rex::ppc::Call(ctx, base, sub_82405FE0, Buffer(base), kSharedTagBufferSize, key, text);
}
void SetNumber(PPCContext& ctx, uint8_t* base, uint32_t key, int32_t value) {
  rex::ppc::Call(ctx, base, sub_82403A90, Buffer(base), kSharedTagBufferSize, key, value);
}
// The serialisable object's format, length and data under a key.
void SetStructure(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t object) {
  const uint32_t format = rex::ppc::CallVirtualSlot(ctx, base, object, 0).u32();
  const uint32_t length = rex::ppc::CallVirtualSlot(ctx, base, object, 1).u32();
  const uint32_t data = rex::ppc::CallVirtualSlot(ctx, base, object, 2).u32();
  rex::ppc::Call(ctx, base, sub_82404AD0, Buffer(base), kSharedTagBufferSize, key, data, length,
                 format);
}
void Send(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t selector, uint32_t handler) {
  rex::ppc::Call(ctx, base, sub_8240E350, kManagerLobby.Load(base, m), selector, Buffer(base),
                 handler, m);
}
void StartRequest(uint8_t* base, OnlineManagerRef m) {
  kManagerDone.Store(base, m, 0);
  kManagerFailed.Store(base, m, 0);
  kManagerLossPending.Store(base, m, 0);
  kManagerLobbyError.Store(base, m, 0);
  kManagerBusy.Store(base, m, 1);
  kManagerStatusText.Store(base, m, kStatusText);
}
// Copies a text (0: empty) into a 32-byte field of the manager, cut to fit.
void CopyField(uint8_t* base, uint32_t dest, uint32_t text) {
  uint32_t n = 0;
  if (text != 0) {
    for (; n + 1 < kTextFieldSize && rex::LoadU8(base, text + n) != 0; ++n) {
      rex::StoreU8(base, dest + n, rex::LoadU8(base, text + n));
    }
  }
  rex::StoreU8(base, dest + n, 0);
}
void ClearListing(uint8_t* base, OnlineManagerRef m) {
  for (uint32_t e = 0; e < 8; ++e) rex::StoreU8(base, m + kListingEntries + 36 * e, 0);
  kManagerFlag3338.Store(base, m, 0);
  kManagerListingWord.Store(base, m, -1);
}
uint32_t StatusChanged(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualOffset(ctx, base, m.address(), kStatusChanged).u32();
}

// A failed reply: the lobby error number, failed, not busy. Answers true for an error.
bool ReplyFailed(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t code) {
  if (code == 0) return false;
  kManagerLobbyError.Store(base, m, rex::ppc::Call(ctx, base, sub_82368710, code).s32());
  kManagerFailed.Store(base, m, 1);
  kManagerBusy.Store(base, m, 0);
  return true;
}
void ReplyGameName(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t text) {
  const uint32_t value = rex::ppc::Call(ctx, base, sub_82403840, text, kNameKey).u32();
  rex::ppc::Call(ctx, base, sub_82404528, value, m + kManagerGameName, kTextFieldSize, kStatusText);
}

}  // namespace

// Create: r3 = manager, r4 = create parameters, r5 = serialisable object.
PPC_FUNC_IMPL(__imp__sub_8236D590) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t p = ctx.r4.u32;
  const uint32_t object = ctx.r5.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kBlockSize + kEncodedSize + 12);
  const uint32_t block = frame.local();
  const uint32_t encoded = frame.local(kBlockSize + 12);
  for (uint32_t o = 0; o < 32; o += 4)
    rex::StoreU32(base, block + o, rex::LoadU32(base, p + 36 + o));
  rex::StoreU32(base, block + 32, 0);
  rex::ppc::Call(ctx, base, sub_823663B0, block, encoded);

  ClearBuffer(base);
  const uint32_t name = rex::LoadU32(base, p + 4);
  if (name != 0 && rex::LoadU8(base, name) != 0) SetText(ctx, base, kNameKey, name);
  const uint32_t second = rex::LoadU32(base, p + 8);
  if (second != 0) SetText(ctx, base, kSecondTextKey, second);
  const uint32_t third = rex::LoadU32(base, p + 12);
  if (third != 0) SetText(ctx, base, kThirdTextKey, third);
  SetText(ctx, base, kBlockKey, encoded);
  SetStructure(ctx, base, kStructureKey, object);
  SetNumber(ctx, base, kNumberKeyA, 2);
  SetNumber(ctx, base, kNumberKeyB, static_cast<int32_t>(rex::LoadU32(base, p + 32)));
  SetNumber(ctx, base, kNumberKeyC, static_cast<int32_t>(rex::LoadU32(base, p + 28)));
  uint32_t flags = 0x100;
  if (rex::LoadU8(base, p + 68) != 0) flags += 0x40;
  if (rex::LoadU8(base, p + 69) != 0) flags += 0x40000;
  SetNumber(ctx, base, kFlagsKey, static_cast<int32_t>(flags));
  const int32_t d = static_cast<int32_t>(rex::LoadU32(base, p + 20));
  if (d != -1) SetNumber(ctx, base, kNumberKeyD, d);

  CopyField(base, m + kSecondText, second);
  kManagerCreateByte.Store(base, m, static_cast<uint8_t>(rex::LoadU32(base, p + 48)));
  kManagerRoomCallback.Store(base, m, rex::LoadU32(base, p + 72));
  kManagerRoomContext.Store(base, m, rex::LoadU32(base, p + 76));
  kManagerVanishedCallback.Store(base, m, rex::LoadU32(base, p + 80));
  kManagerVanishedContext.Store(base, m, rex::LoadU32(base, p + 84));
  kManagerJoinDone.Store(base, m, 0);
  kManagerJoinWait.Store(base, m, 0);
  kManagerInGame.Store(base, m, 0);
  kManagerListingWord.Store(base, m, -1);
  StartRequest(base, m);
  rex::ppc::CallVirtualOffset(ctx, base, m.address(), kCreatePrepare, Buffer(base), p);
  rex::ppc::CallVirtualOffset(ctx, base, m.address(), kCreateSend, Buffer(base));
  StatusChanged(ctx, base, m);
}

// Join: r3 = manager, r4 = serialisable object, r5 = join parameters. r3 = what the
// status-changed operation answers for -1.
PPC_FUNC_IMPL(__imp__sub_8236D920) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  const uint32_t p = ctx.r5.u32;
  StartRequest(base, m);
  ClearBuffer(base);
  SetStructure(ctx, base, kStructureKey, object);
  const uint32_t token = rex::LoadU32(base, p + 12);
  const int32_t id = static_cast<int32_t>(rex::LoadU32(base, p + 0));
  bool send = true;
  if (token != 0) {
    SetText(ctx, base, kTokenKey, token);
  } else if (id < 0) {
    Send(ctx, base, m, kGset, kGenericReply);
    send = false;
  } else {
    if (id == 0) {
      SetText(ctx, base, kNameKey, rex::LoadU32(base, p + 4));
    } else {
      SetNumber(ctx, base, kGameIdKey, id);
    }
    SetText(ctx, base, kSecondTextKey, rex::LoadU32(base, p + 8));
    if (rex::LoadU8(base, p + 32) != 0 &&
        rex::ppc::CallVirtualOffset(ctx, base, m.address(), kPersonaName).u32() != 0) {
      SetText(ctx, base, kThirdTextKey,
              rex::ppc::CallVirtualOffset(ctx, base, m.address(), kPersonaName).u32());
    }
  }
  if (send) {
    CopyField(base, m + kManagerGameName, rex::LoadU32(base, p + 4));
    CopyField(base, m + kSecondText, rex::LoadU32(base, p + 8));
    kManagerGameId.Store(base, m, id);
    kManagerRoomCallback.Store(base, m, rex::LoadU32(base, p + 16));
    kManagerRoomContext.Store(base, m, rex::LoadU32(base, p + 20));
    kManagerVanishedCallback.Store(base, m, rex::LoadU32(base, p + 24));
    kManagerVanishedContext.Store(base, m, rex::LoadU32(base, p + 28));
    kManagerJoinDone.Store(base, m, 0);
    kManagerJoinWait.Store(base, m, 0);
    kManagerInGame.Store(base, m, 0);
    rex::ppc::CallVirtualOffset(ctx, base, m.address(), kJoinSend, Buffer(base));
  }
  ClearListing(base, m);
  ctx.r3.u64 = rex::ppc::CallVirtualOffset(ctx, base, m.address(), kStatusChanged, -1).u32();
}

// Leave: r3 = manager. Deletes the game when hosting, else leaves it.
PPC_FUNC_IMPL(__imp__sub_8236DF88) {
  const OnlineManagerRef m(ctx.r3.u32);
  StatusChanged(ctx, base, m);
  kManagerLeaving.Store(base, m, 1);
  ClearBuffer(base);
  SetText(ctx, base, kNameKey, m + kRecordName);
  SetText(ctx, base, kThirdTextKey, kLeaveMark);
  if (rex::ppc::CallVirtualOffset(ctx, base, m.address(), kHosts).boolean()) {
    SetText(ctx, base, kDeleteMarkKey, kLeaveMark);
    Send(ctx, base, m, kGdel, kLeaveReply);
  } else {
    rex::ppc::CallVirtualOffset(ctx, base, m.address(), kLeaveSend, Buffer(base));
  }
  StartRequest(base, m);
  StatusChanged(ctx, base, m);
}

// Move: r3 = manager, r4 = game id, r5 = game name or 0.
PPC_FUNC_IMPL(__imp__sub_8236E3A0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t id = ctx.r4.s32;
  const uint32_t name = ctx.r5.u32;
  ClearBuffer(base);
  if (name != 0) {
    SetText(ctx, base, kNameKey, name);
    SetNumber(ctx, base, kGameIdKey, -1);
  } else {
    SetNumber(ctx, base, kGameIdKey, id);
  }
  const uint32_t list = rex::LoadU32(base, m + kManagerGames);
  rex::ppc::Call(ctx, base, sub_82410FD0, list, 0u, 1u, kListedGamesFilter);
  rex::ppc::Call(ctx, base, sub_82411058, list);
  kManagerMovedItem.Store(base, m, 0);
  for (int32_t i = 0; kManagerMovedItem.Load(base, m) == 0 &&
                      i < rex::ppc::Call(ctx, base, sub_82410F90, list).s32();
       ++i) {
    const uint32_t item = rex::ppc::Call(ctx, base, sub_82410F98, list, i).u32();
    if (item == 0 || static_cast<int32_t>(rex::LoadU32(base, item)) != id) continue;
    kManagerMovedItem.Store(base, m, item);
    kManagerRejoinGameId.Store(base, m, id);
  }
  Send(ctx, base, m, kMove, kMoveReply);
  StartRequest(base, m);
  StatusChanged(ctx, base, m);
}

// Settings: r3 = manager, r4 = serialisable object, r5 = optional parameters (callbacks).
PPC_FUNC_IMPL(__imp__sub_8236E578) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t object = ctx.r4.u32;
  const uint32_t p = ctx.r5.u32;
  ClearBuffer(base);
  SetStructure(ctx, base, kStructureKey, object);
  if (p != 0) {
    kManagerRoomCallback.Store(base, m, rex::LoadU32(base, p + 16));
    kManagerRoomContext.Store(base, m, rex::LoadU32(base, p + 20));
    kManagerVanishedCallback.Store(base, m, rex::LoadU32(base, p + 24));
    kManagerVanishedContext.Store(base, m, rex::LoadU32(base, p + 28));
  }
  Send(ctx, base, m, kGset, kSettingsReply);
  StatusChanged(ctx, base, m);
}

// Sends back the game's flags without the bit 0x1000: r3 = manager.
PPC_FUNC_IMPL(__imp__sub_8236F488) {
  const OnlineManagerRef m(ctx.r3.u32);
  ClearBuffer(base);
  SetText(ctx, base, kNameKey, m + kRecordName);
  SetNumber(ctx, base, kFlagsKey,
            static_cast<int32_t>(rex::LoadU32(base, m + kRecordFlags) & ~0x1000u));
  Send(ctx, base, m, kGset, kGenericReply);
  StartRequest(base, m);
  StatusChanged(ctx, base, m);
}

// Offline switch: r3 = manager, r4 = serialisable object.
PPC_FUNC_IMPL(__imp__sub_82370258) {
  const OnlineManagerRef m(ctx.r3.u32);
  ClearBuffer(base);
  SetStructure(ctx, base, kOfflineKey, ctx.r4.u32);
  Send(ctx, base, m, kOffl, kGenericReply);
  StartRequest(base, m);
}

// Quick join through the connection manager: r3 = manager, r4 passed on.
PPC_FUNC_IMPL(__imp__sub_82370C40) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_825886B8, kManagerConnection2.Load(base, m), ctx.r4.u32,
                 kQuickJoinReply, m);
}

// Leave through the connection manager: r3 = manager, r4 passed on.
PPC_FUNC_IMPL(__imp__sub_82370C70) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_82588808, kManagerConnection2.Load(base, m), ctx.r4.u32,
                 kLeaveReply, m);
}

// Reply to a create: r4 = reply, r5 = manager.
PPC_FUNC_IMPL(__imp__sub_8236D4E8) {
  const uint32_t reply = ctx.r4.u32;
  const OnlineManagerRef m(ctx.r5.u32);
  if (ReplyFailed(ctx, base, m, rex::LoadU32(base, reply + 12))) return;
  const uint32_t text = rex::LoadU32(base, reply + 16);
  kManagerJoinDone.Store(base, m, 0);
  kManagerJoinWait.Store(base, m, 0);
  const uint32_t value = rex::ppc::Call(ctx, base, sub_82403840, text, kGameIdKey).u32();
  kManagerGameId.Store(base, m, rex::ppc::Call(ctx, base, sub_82403C00, value, -1).s32());
  ReplyGameName(ctx, base, m, text);
}

// Reply to a join: r4 = reply, r5 = manager.
PPC_FUNC_IMPL(__imp__sub_8236D888) {
  const uint32_t reply = ctx.r4.u32;
  const OnlineManagerRef m(ctx.r5.u32);
  if (ReplyFailed(ctx, base, m, rex::LoadU32(base, reply + 12))) return;
  kManagerListedInGame.Store(base, m, 0);
  kManagerJoinDone.Store(base, m, 0);
  kManagerJoinWait.Store(base, m, 0);
  ReplyGameName(ctx, base, m, rex::LoadU32(base, reply + 16));
}

// Reply to a leave or delete: r4 = reply, r5 = manager. "join" and "ugam" count as done.
PPC_FUNC_IMPL(__imp__sub_8236DDF0) {
  const uint32_t reply = ctx.r4.u32;
  const OnlineManagerRef m(ctx.r5.u32);
  const uint32_t code = rex::LoadU32(base, reply + 12);
  if (code == 0 || code == kJoinCode || code == kUgamCode) {
    rex::ppc::Call(ctx, base, sub_82410FF8, rex::LoadU32(base, m + kManagerRoomUsers), 1u);
    return;
  }
  ReplyFailed(ctx, base, m, code);
  kManagerLeaving.Store(base, m, 0);
}
