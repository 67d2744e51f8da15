// Set-up and tear-down of the Quillnet interface's lobby: the lobby state made from creation
// parameters, its callbacks, lists, user-set object and tag buffer, and their release.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;
using rex::ppc::Call;

namespace {

constexpr uint32_t kLanguageWords = 0x82046938;    // u32 per language
constexpr uint32_t kLanguageLetters = 0x82046970;  // two characters per language
// Creation parameter keys (texts in the game data).
constexpr uint32_t kKeyA = 0x82046BB4;
constexpr uint32_t kKeyB = 0x8203AFE4;
constexpr uint32_t kKeyC = 0x82046BAC;
constexpr uint32_t kKeyLanguage = 0x82046BA8;
constexpr uint32_t kKeyHardware = 0x82046BA4;
constexpr uint32_t kParameterSize = 256;
constexpr uint32_t kGlobal2E28 = 0x82D2AE28;
constexpr uint32_t kTagHeap = 0x82D2AE88;
constexpr uint32_t kBlockHeap = 0x82D2B3A0;
constexpr uint32_t kTagBufferAlignment = 4;

// Callbacks registered with the lobby, by kind.
constexpr uint32_t kRoomCallback = 0x82366720;   // kind 0
constexpr uint32_t kUserCallback = 0x823667E0;   // kind 1
constexpr uint32_t kDropCallback = 0x8236C658;   // kind 3
constexpr uint32_t kEventCallback = 0x8236C700;  // kind 4
constexpr uint32_t kListItemCallback = 0x82369F80;

// Fields reached only here.
constexpr uint32_t kCallbackHandles = 4560;  // s32 x 4: kinds 0, 1, 3, 4
constexpr uint32_t kSetupWords = 4416;       // u32 x 4
constexpr uint32_t kRoomSlots = 3368;        // 8 x 36 bytes
constexpr uint32_t kNameSlots = 3940;        // 5 x 16 bytes
constexpr uint32_t kLanguageWord = 4644;
constexpr uint32_t kBufferBlock = 4660;
constexpr uint32_t kBufferRequest = 4668;
constexpr uint32_t kListKind3 = 4464;
constexpr uint32_t kListKind10 = 4472;
constexpr uint32_t kReleaseSlot = 69;

constexpr uint32_t FourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(s[0]) << 24) | (static_cast<uint32_t>(s[1]) << 16) |
         (static_cast<uint32_t>(s[2]) << 8) | static_cast<uint32_t>(s[3]);
}

uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }

void Zero8(uint8_t* base, uint32_t a) { rex::StoreU8(base, a, 0); }
void Zero32(uint8_t* base, uint32_t a) { rex::StoreU32(base, a, 0); }

}  // namespace

// r3 = interface: opens the lists and objects still missing.
PPC_FUNC_IMPL(__imp__sub_8236CB00) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t lobby = kManagerLobby.Load(base, m);
  if (rex::LoadU32(base, m + kListKind3) == 0) {
    rex::StoreU32(base, m + kListKind3, Call(ctx, base, sub_82414D60, lobby, 3, 0u, 0u).u32());
  }
  if (kManagerRecordTable.Load(base, m) == 0) {
    kManagerRecordTable.Store(base, m, Call(ctx, base, sub_82410620, lobby, 10).u32());
    kManagerUserSetPolling.Store(base, m, 0);
    kManagerUserSetPending.Store(base, m, 0);
  }
  if (rex::LoadU32(base, m + kListKind10) == 0) {
    rex::StoreU32(base, m + kListKind10,
                  Call(ctx, base, sub_82414D60, lobby, 10, kListItemCallback, m).u32());
  }
  if (static_cast<int32_t>(rex::LoadU32(base, m + kBufferRequest)) >= 1 &&
      rex::LoadU32(base, m + kBufferBlock) == 0) {
    rex::StoreU32(base, m + kBufferBlock, Call(ctx, base, sub_823695F8, m).u32());
  }
}

// r3 = interface: releases the user-set object, the lists and the buffer block. r3 = the
// release step's result.
PPC_FUNC_IMPL(__imp__sub_8236CBC0) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (const uint32_t set = kManagerRecordTable.Load(base, m); set != 0) {
    Call(ctx, base, sub_824106D8, set);
    kManagerRecordTable.Store(base, m, 0);
  }
  struct List {
    uint32_t field, kind;
  };
  for (const List l :
       {List{4456, 0}, List{4460, 4}, List{4464, 3}, List{4468, 1}, List{4472, 10}}) {
    const uint32_t list = rex::LoadU32(base, m + l.field);
    if (list == 0) continue;
    Call(ctx, base, sub_82414E00, kManagerLobby.Load(base, m), l.kind, list);
    Zero32(base, m + l.field);
  }
  if (const uint32_t block = rex::LoadU32(base, m + kBufferBlock); block != 0) {
    Call(ctx, base, sub_823478E8, kBlockHeap, block);
    Zero32(base, m + kBufferBlock);
  }
  ctx.r3.u64 = rex::ppc::CallVirtualSlot(ctx, base, m.address(), kReleaseSlot).u32();
}

// r3 = interface, r5..r8 = set-up words, r9 = language index, r10 = buffer request, then three
// creation parameter texts: creates the lobby with its callbacks, lists and tag buffer. r3 = 1.
PPC_FUNC_IMPL(__imp__sub_8236CD08) {
  rex::ppc::ArgReader args(ctx, base);
  const OnlineManagerRef m(args.u32());
  args.u32();
  uint32_t words[4];
  for (uint32_t& w : words) w = args.u32();
  const uint32_t language = args.u32();
  const uint32_t buffer_request = args.u32();
  const uint32_t text_a = args.u32();
  const uint32_t text_b = args.u32();
  const uint32_t text_c = args.u32();

  rex::StoreU32(base, m + kLanguageWord, rex::LoadU32(base, kLanguageWords + 4 * language));
  const uint32_t letters = kLanguageLetters + 2 * language;
  const uint32_t code = (static_cast<uint32_t>(Lower(rex::LoadU8(base, letters))) << 24) |
                        (static_cast<uint32_t>(Lower(rex::LoadU8(base, letters + 1))) << 16) |
                        ('Z' << 8) | 'Z';
  {
    rex::ppc::GuestStackFrame frame(ctx, base, kParameterSize);
    const uint32_t params = frame.local();
    rex::StoreU8(base, params, 0);
    Call(ctx, base, sub_82405FE0, params, kParameterSize, kKeyA, text_a);
    Call(ctx, base, sub_82405FE0, params, kParameterSize, kKeyB, text_b);
    Call(ctx, base, sub_82405FE0, params, kParameterSize, kKeyC, text_c);
    Call(ctx, base, sub_824041D8, params, kParameterSize, kKeyLanguage, code);
    const uint32_t hardware = Call(ctx, base, sub_82414870).u32();
    Call(ctx, base, sub_82405FE0, params, kParameterSize, kKeyHardware, hardware);
    kManagerLobby.Store(base, m, Call(ctx, base, sub_8240F450, params, 0u, 0u).u32());
  }

  Zero32(base, kGlobal2E28);
  kManagerBusy.Store(base, m, 0);
  kManagerDone.Store(base, m, 0);
  kManagerReleased.Store(base, m, 0);
  rex::StoreU32(base, m + kBufferRequest, buffer_request);
  net_session::kDownloadModule.Store(base, m, rex::GuestRef<net_session::ProtocolModule>(0));
  net_session::kDownloadReceived.Store(base, m, 0);
  net_session::kDownloadSize.Store(base, m, 0);
  Zero32(base, m + kBufferBlock);
  net_session::kDownloadCountdown.Store(base, m, 0);
  kManagerHostId.Store(base, m, -1);
  kManagerByte3660.Store(base, m, 0);

  struct Callback {
    uint32_t kind, function;
  };
  uint32_t handle_at = m + kCallbackHandles;
  for (const Callback c : {Callback{0, kRoomCallback}, Callback{1, kUserCallback},
                           Callback{3, kDropCallback}, Callback{4, kEventCallback}}) {
    const uint32_t lobby = kManagerLobby.Load(base, m);
    rex::StoreU32(base, handle_at,
                  Call(ctx, base, sub_8240E1B8, lobby, c.kind, c.function, m).u32());
    handle_at += 4;
  }

  for (uint32_t i = 0; i < 4; ++i) rex::StoreU32(base, m + kSetupWords + 4 * i, words[i]);
  Zero32(base, m + 4432);
  Zero32(base, m + 4436);
  kManagerGameId.Store(base, m, -1);
  for (uint32_t b : {3336u, 3337u, 3338u, 3339u, 3340u, 3342u, 3343u, 3345u, 4020u, 4680u}) {
    Zero8(base, m + b);
  }
  for (uint32_t w : {12u, 3348u, 3360u}) Zero32(base, m + w);
  kManagerUserRoomNumber.Store(base, m, -1);
  kManagerNewsNumber.Store(base, m, 0);
  rex::StoreU32(base, m + 4536, 0xFFFFFFFF);
  kManagerSearchCount.Store(base, m, -1);
  Zero32(base, m + 4544);
  Zero32(base, m + 4548);
  for (uint32_t i = 0; i < 5; ++i) Zero8(base, m + kNameSlots + 16 * i);
  for (uint32_t w : {4552u, 4556u, 4592u, 4596u}) Zero32(base, m + w);

  Call(ctx, base, sub_8236CB00, m);

  for (uint32_t i = 0; i < 8; ++i) Zero8(base, m + kRoomSlots + 36 * i);
  kManagerListingWord.Store(base, m, -1);
  kManagerRejoinGameId.Store(base, m, -1);
  kManagerUnpluggedScore.Store(base, m, 0);
  kManagerCableCalls.Store(base, m, 0);
  Zero8(base, m + 3341);
  Zero8(base, m + 4672);
  kManagerCableOk.Store(base, m, 1);

  const uint32_t tag_buffer =
      Call(ctx, base, sub_823478D8, kTagHeap, kSharedTagBufferSize, kTagBufferAlignment).u32();
  if (tag_buffer == 0) Call(ctx, base, sub_82347900, kTagHeap);
  rex::StoreU32(base, kSharedTagBuffer, tag_buffer);

  const uint32_t lobby = kManagerLobby.Load(base, m);
  Call(ctx, base, sub_8240E8C0, lobby, FourCC("dobj"), 1u);
  Call(ctx, base, sub_8240E8C0, lobby, FourCC("rtim"), 120000u);
  Zero8(base, m + 4280);
  ctx.r3.u64 = 1;
}

// r3 = interface: tears the lobby down; each part only when present.
PPC_FUNC_IMPL(__imp__sub_8236D030) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kReleaseSlot);
  if (const uint32_t tag_buffer = rex::LoadU32(base, kSharedTagBuffer); tag_buffer != 0) {
    Call(ctx, base, sub_823478E8, kTagHeap, tag_buffer);
    Zero32(base, kSharedTagBuffer);
  }
  Call(ctx, base, sub_8236CBC0, m);
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t at = m + kCallbackHandles + 4 * i;
    const int32_t handle = static_cast<int32_t>(rex::LoadU32(base, at));
    if (handle < 0) continue;
    Call(ctx, base, sub_8240E220, kManagerLobby.Load(base, m), handle);
    rex::StoreU32(base, at, 0xFFFFFFFF);
  }
  if (const uint32_t lobby = kManagerLobby.Load(base, m); lobby != 0) {
    Call(ctx, base, sub_8240F5E8, lobby);
    kManagerLobby.Store(base, m, 0);
  }
  kManagerLoggedIn.Store(base, m, 0);
}
