// Game actions of the Quillnet interface turned into lobby requests: a room message, leaving
// the current game, the game's settings, the own auxiliary data, the ranked report and the
// start of a user-set operation.
#include <algorithm>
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

// Keys (texts in the game data).
constexpr uint32_t kGameNameKey = 0x8201AD70;
constexpr uint32_t kMessageKey = 0x82046AE0;
constexpr uint32_t kAttributeKey = 0x82046AD8;
constexpr uint32_t kRecipientKey = 0x82046AF0;
constexpr uint32_t kLeaveKey = 0x8202A4D8;
constexpr uint32_t kLeaveText = 0x820299C4;  // also the recipient of a leave
constexpr uint32_t kSecondTextKey = 0x82046C14;
constexpr uint32_t kGameWordAKey = 0x82046BF0;
constexpr uint32_t kGameWordBKey = 0x82046BBC;
constexpr uint32_t kGameWordCKey = 0x82046BE4;
constexpr uint32_t kGameNumberKey = 0x82046BF8;
constexpr uint32_t kParametersKey = 0x82046C0C;
constexpr uint32_t kStructureKey = 0x82037B80;
constexpr uint32_t kPersonaDataKey = 0x820469A8;
// Ranked report keys and the per-player key formats.
constexpr uint32_t kReportTimeKey = 0x82046C78;
constexpr uint32_t kReportNameKey = 0x82046C70;
constexpr uint32_t kReportTextKey = 0x82046C68;
constexpr uint32_t kReportNumberKey = 0x82046C60;
constexpr uint32_t kReportPlayerTextFormat = 0x82046C44;
constexpr uint32_t kReportPlayerIndexFormat = 0x82046C4C;
constexpr uint32_t kReportPlayerNumberFormat = 0x82046C54;

constexpr uint32_t kRoomMessage = 0x40000008;
constexpr uint32_t kRoomMessageInGame = 0x40000088;
constexpr int32_t kFixedGameNumber = 2;
constexpr uint32_t kDeleteCompletion = 0x8236DDF0;

// Class-table slots of the interface.
constexpr uint32_t kHostsSlot = 67;
constexpr uint32_t kLeaveSlot = 114;
constexpr uint32_t kHostLeaveSlot = 115;

// Current game record fields of the interface.
constexpr uint32_t kGameName = 36;
constexpr uint32_t kReportTime = 2056;
constexpr uint32_t kReportText = 2060;
constexpr uint32_t kReportCount = 2208;
constexpr uint32_t kReportEntries = 2220;
constexpr uint32_t kReportEntrySize = 140;
constexpr int32_t kReportEntriesMax = 8;  // entries the record has room for
constexpr uint32_t kSecondGameText = 4184;
constexpr uint32_t kSetupWords = 4416;
constexpr uint32_t kGameNameSize = 32;

// `GameSettings`, the record a game-settings request sends.
struct GameSettings;
constexpr rex::Field<GameSettings, uint32_t> kSettingsWordA{0};
constexpr rex::Field<GameSettings, uint32_t> kSettingsName{4};
constexpr rex::Field<GameSettings, uint32_t> kSettingsSecondText{8};
constexpr rex::Field<GameSettings, uint32_t> kSettingsWordB{20};
constexpr rex::Field<GameSettings, uint32_t> kSettingsWordC{28};
constexpr uint32_t kSettingsParameters = 36;  // 8 words
constexpr uint32_t kSettingsSetupWords = 72;  // 4 words
using GameSettingsRef = rex::GuestRef<GameSettings>;

// The parameter numbers' text: ten words in, at most 132 characters out.
constexpr uint32_t kParameterWords = 10;
constexpr uint32_t kParameterTextSize = 132;
constexpr uint32_t kKeySize = 32;
constexpr uint32_t kSelfDataTextSize = 128;

bool Hosts(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), kHostsSlot).boolean();
}

// Both leave requests: leaving is noted and the buffer holds the current game's name.
void StartLeave(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  kManagerLeaving.Store(base, m, 1);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kGameNameKey, m + kGameName);
}

// Copies a text into a field of `size` bytes, cut to fit and always ended.
void CopyText(uint8_t* base, uint32_t to, uint32_t from, uint32_t size) {
  uint32_t n = 0;
  for (; n + 1 < size; ++n) {
    const uint8_t c = rex::LoadU8(base, from + n);
    if (c == 0) break;
    rex::StoreU8(base, to + n, c);
  }
  rex::StoreU8(base, to + n, 0);
}

}  // namespace

// r3 = interface, r4 = text: a chat message to the room (or, in a game, to the game). r3 = the
// status.
PPC_FUNC_IMPL(__imp__sub_82368418) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kMessageKey, text);
  AddFlags(ctx, base, kAttributeKey,
           kManagerListedInGame.Load(base, m) != 0 ? kRoomMessageInGame : kRoomMessage);
  Send(ctx, base, m, FourCC("mesg"), 0);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface: leaves the current game; the host's leave goes through its own slot. r3 =
// the status.
PPC_FUNC_IMPL(__imp__sub_8236DE80) {
  const OnlineManagerRef m(ctx.r3.u32);
  StartLeave(ctx, base, m);
  AddText(ctx, base, kRecipientKey, kLeaveText);
  if (Hosts(ctx, base, m)) {
    AddText(ctx, base, kLeaveKey, kLeaveText);
    rex::ppc::CallVirtualSlot(ctx, base, m.address(), kHostLeaveSlot, TagBuffer(base));
  } else {
    rex::ppc::CallVirtualSlot(ctx, base, m.address(), kLeaveSlot, TagBuffer(base));
  }
  StartRequest(base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface: leaves the current game; the host deletes it ("gdel"). r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236EFA0) {
  const OnlineManagerRef m(ctx.r3.u32);
  StartLeave(ctx, base, m);
  AddText(ctx, base, kLeaveKey, kLeaveText);
  if (Hosts(ctx, base, m)) {
    Send(ctx, base, m, FourCC("gdel"), kDeleteCompletion);
  } else {
    AddText(ctx, base, kRecipientKey, kLeaveText);
    rex::ppc::CallVirtualSlot(ctx, base, m.address(), kLeaveSlot, TagBuffer(base));
  }
  StartRequest(base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = `GameSettings`: sends the game's settings ("gset") and keeps its name,
// second text and set-up words. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236E668) {
  const OnlineManagerRef m(ctx.r3.u32);
  const GameSettingsRef s(ctx.r4.u32);
  rex::ppc::GuestStackFrame frame(ctx, base, 4 * kParameterWords + kParameterTextSize);
  const uint32_t words = frame.local();
  const uint32_t text = frame.local(4 * kParameterWords);
  for (uint32_t i = 0; i < kParameterWords; ++i) {
    rex::StoreU32(base, words + 4 * i,
                  i < 8 ? rex::LoadU32(base, s + kSettingsParameters + 4 * i) : 0);
  }
  Call(ctx, base, sub_823663B0, words, text);

  const uint32_t name = kSettingsName.Load(base, s);
  const uint32_t second = kSettingsSecondText.Load(base, s);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kGameNameKey, name);
  if (second != 0) AddText(ctx, base, kSecondTextKey, second);
  AddNumber(ctx, base, kGameWordBKey, static_cast<int32_t>(kSettingsWordB.Load(base, s)));
  AddNumber(ctx, base, kGameWordAKey, static_cast<int32_t>(kSettingsWordA.Load(base, s)));
  AddNumber(ctx, base, kGameNumberKey, kFixedGameNumber);
  AddText(ctx, base, kParametersKey, text);
  AddNumber(ctx, base, kGameWordCKey, static_cast<int32_t>(kSettingsWordC.Load(base, s)));

  // A longer name is cut to the 32-byte field.
  CopyText(base, m + kManagerGameName, name, kGameNameSize);
  if (second != 0) {
    AddText(ctx, base, kSecondTextKey, second);
  } else {
    rex::StoreU8(base, m + kSecondGameText, 0);
  }
  for (uint32_t i = 0; i < 4; ++i) {
    rex::StoreU32(base, m + kSetupWords + 4 * i,
                  rex::LoadU32(base, s + kSettingsSetupWords + 4 * i));
  }
  StartRequest(base, m);
  Send(ctx, base, m, FourCC("gset"), kGenericCompletion);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = structure descriptor: publishes the own auxiliary data ("auxi"): the
// structure and the own persona data (empty while logged out) as one message text. r3 = the
// status.
PPC_FUNC_IMPL(__imp__sub_823697F8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t descriptor = ctx.r4.u32;
  ClearTags(base, TagBuffer(base));
  rex::ppc::GuestStackFrame frame(ctx, base, kSelfDataTextSize);
  const uint32_t local = frame.local();
  ClearTags(base, local);
  AddStructure(ctx, base, kStructureKey, descriptor, local, kSelfDataTextSize);
  const uint32_t self = Self(ctx, base, m);
  AddText(ctx, base, kPersonaDataKey, self != 0 ? self + kSelfData : kDefaultStatusText, local,
          kSelfDataTextSize);
  AddText(ctx, base, kMessageKey, local);
  Send(ctx, base, m, FourCC("auxi"), 0);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = text to append, r5 = report buffer, r6 = its size: the ranked report
// ("rank") of the current game, built in the caller's buffer. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236EE00) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t appended = ctx.r4.u32;
  const uint32_t report = ctx.r5.u32;
  const uint32_t size = ctx.r6.u32;
  ClearTags(base, report);
  Call(ctx, base, sub_824051B8, report, size, kReportTimeKey, rex::LoadU32(base, m + kReportTime));
  AddText(ctx, base, kReportNameKey, m + kManagerOwnName, report, size);
  AddText(ctx, base, kReportTextKey, m + kReportText, report, size);
  AddNumber(ctx, base, kReportNumberKey, 0, report, size);

  // The record holds at most eight entries; a larger count stops there.
  const int32_t count =
      std::min(static_cast<int32_t>(rex::LoadU32(base, m + kReportCount)), kReportEntriesMax);
  rex::ppc::GuestStackFrame frame(ctx, base, kKeySize);
  const uint32_t key = frame.local();
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t entry = m + kReportEntries + kReportEntrySize * static_cast<uint32_t>(i);
    Call(ctx, base, sub_8259D1B0, key, kReportPlayerTextFormat, i);
    AddText(ctx, base, key, entry, report, size);
    Call(ctx, base, sub_8259D1B0, key, kReportPlayerIndexFormat, i);
    AddNumber(ctx, base, key, i, report, size);
    Call(ctx, base, sub_8259D1B0, key, kReportPlayerNumberFormat, i);
    AddNumber(ctx, base, key, 0, report, size);
  }

  // The caller's text goes at the end, cut to what the buffer still holds.
  uint32_t end = 0;
  while (end < size && rex::LoadU8(base, report + end) != 0) ++end;
  if (end < size) CopyText(base, report + end, appended, size - end);

  StartRequest(base, m);
  Send(ctx, base, m, FourCC("rank"), kGenericCompletion, report);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = name, r5 = value: starts an operation of the user set; its outcome is
// polled each frame. r3 = 1 when the user set refused (nothing changes), else 0.
PPC_FUNC_IMPL(__imp__sub_8236ED80) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t value = ctx.r5.u32;
  if (Call(ctx, base, sub_82410728, kManagerRecordTable.Load(base, m), value).s32() < 0) {
    ctx.r3.u64 = 1;
    return;
  }
  StartRequest(base, m);
  // The kept name is always ended: a longer name is cut to the 36-byte field.
  CopyText(base, m + kManagerUserSetName, name, kManagerUserSetNameSize);
  kManagerUserSetPending.Store(base, m, 1);
  ctx.r3.u64 = 0;
}
