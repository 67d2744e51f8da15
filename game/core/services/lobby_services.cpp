// One-off lobby requests of the online manager (clip entry, room, player report, the login's
// name step, name queries), the "onln" reply, the news address, the release of downloads, the
// shutdown step and the network pump.
#include <cstdint>

#include "game/core/services/network/quillnet_fields.h"
#include "game/core/services/online_manager.h"
#include "rex/memory/be.h"
#include "rex/memory/field.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace services;

namespace {

constexpr uint32_t kClip = 0x636C6970;  // 'clip'
constexpr uint32_t kRoom = 0x726F6F6D;  // 'room'
constexpr uint32_t kRept = 0x72657074;  // 'rept'
constexpr uint32_t kSelf = 0x73656C66;  // 'self'
constexpr uint32_t kConf = 0x636F6E66;  // 'conf'

constexpr uint32_t kGenericReply = 0x8236E188;
constexpr uint32_t kMoveRoomReply = 0x8236E2C8;
constexpr uint32_t kReportReply = 0x82369528;
constexpr uint32_t kLoginStepDone = 0x8236AE68;
constexpr uint32_t kNameQueryReply = 0x823693D8;
constexpr uint32_t kStatusText = 0x82010E58;

constexpr uint32_t kClipTextKey = 0x82046CCC;
constexpr uint32_t kClipNumberKey = 0x82046CC4;
constexpr uint32_t kRoomFormat = 0x82046D28;
constexpr uint32_t kNameKey = 0x8201AD70;
constexpr uint32_t kSecondTextKey = 0x82046C14;
constexpr uint32_t kRoomNumberKey = 0x82046D24;
constexpr uint32_t kRoomFlagKeyA = 0x82046D18;
constexpr uint32_t kRoomFlagKeyB = 0x82046D0C;
constexpr uint32_t kReportNameKey = 0x82046B40;
constexpr uint32_t kReportReasonKey = 0x8201A9A4;
constexpr uint32_t kLoginNameKey = 0x82046CD8;
constexpr uint32_t kNewsKey = 0x82046BC4;

constexpr uint32_t kStatusChanged = 12;
constexpr uint32_t kRoomNameSize = 64;
constexpr uint32_t kNameFieldSize = 32;
constexpr uint32_t kQueryNameSize = 11;
constexpr uint32_t kNewsTemplateSize = 128;
constexpr uint32_t kReplyRecordSize = 1024;
constexpr uint32_t kSummarySize = 20;
constexpr uint32_t kReportValues[8] = {0x101, 0x203, 0x301, 0x401, 0x503, 0x603, 0x701, 0x701};

constexpr uint32_t kOnlineHeap1 = 0x82D2B3A0;

constexpr uint32_t kLoginName = 4216;  // 32 bytes
constexpr uint32_t kQueryName = 4580;
constexpr rex::Field<OnlineManager, uint32_t> kManagerProtocol{4648};
constexpr rex::Field<OnlineManager, uint32_t> kManagerDownloadBorrowed{4668};

// Pump object.
constexpr uint32_t kPumpValue = 16;
constexpr uint32_t kPumpResult = 20;

uint32_t Buffer(const uint8_t* base) { return rex::LoadU32(base, kSharedTagBuffer); }
uint32_t ClearBuffer(uint8_t* base) {
  rex::StoreU8(base, Buffer(base), 0);
  return Buffer(base);
}
void SetText(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t text) {
  rex::ppc::Call(ctx, base, sub_82405FE0, Buffer(base), kSharedTagBufferSize, key, text);
}
void SetNumber(PPCContext& ctx, uint8_t* base, uint32_t key, uint32_t value) {
  rex::ppc::Call(ctx, base, sub_82403A90, Buffer(base), kSharedTagBufferSize, key, value);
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
uint32_t StatusChanged(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualOffset(ctx, base, m.address(), kStatusChanged).u32();
}
// Copies a text into a field of `size` bytes, cut to fit and terminated.
void CopyBounded(uint8_t* base, uint32_t dest, uint32_t text, uint32_t size) {
  uint32_t n = 0;
  for (; n + 1 < size && rex::LoadU8(base, text + n) != 0; ++n) {
    rex::StoreU8(base, dest + n, rex::LoadU8(base, text + n));
  }
  rex::StoreU8(base, dest + n, 0);
}
void NameQuery(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t name) {
  kManagerByte3660.Store(base, m, 0);
  rex::ppc::Call(ctx, base, sub_8259D2A0, m + kQueryName, name, kQueryNameSize);
  rex::ppc::Call(ctx, base, sub_82407528, kManagerListView.Load(base, m), name, kNameQueryReply, m);
  StartRequest(base, m);
}

}  // namespace

// Clip entry: r3 = manager, r4 = text, r5 = number.
PPC_FUNC_IMPL(__imp__sub_82370330) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  const uint32_t number = ctx.r5.u32;
  ClearBuffer(base);
  SetText(ctx, base, kClipTextKey, text);
  SetNumber(ctx, base, kClipNumberKey, number);
  Send(ctx, base, m, kClip, kGenericReply);
  StartRequest(base, m);
}

// Room: r3 = manager, r4 = value (formatted as the room's name), r5 = text or 0, r6 = number.
PPC_FUNC_IMPL(__imp__sub_823722A0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t value = ctx.r4.u32;
  const uint32_t text = ctx.r5.u32;
  const uint32_t number = ctx.r6.u32;
  rex::ppc::GuestStackFrame frame(ctx, base, kRoomNameSize);
  const uint32_t name = frame.local();
  rex::ppc::Call(ctx, base, sub_8259DA78, name, kRoomNameSize - 1, kRoomFormat, value);
  rex::StoreU8(base, name + kRoomNameSize - 1, 0);
  ClearBuffer(base);
  SetText(ctx, base, kNameKey, name);
  if (text != 0) SetText(ctx, base, kSecondTextKey, text);
  SetNumber(ctx, base, kRoomNumberKey, number);
  SetNumber(ctx, base, kRoomFlagKeyA, 1);
  SetNumber(ctx, base, kRoomFlagKeyB, 1);
  StartRequest(base, m);
  Send(ctx, base, m, kRoom, kMoveRoomReply);
  StatusChanged(ctx, base, m);
}

// Player report: r3 = manager, r4 = name, r5 = reason 0 to 7, r6 = callback, r7 = context.
PPC_FUNC_IMPL(__imp__sub_8236F148) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t reason = ctx.r5.u32;
  kManagerOneShot.Store(base, m, ctx.r6.u32);
  kManagerOneShotArgument.Store(base, m, ctx.r7.u32);
  ClearBuffer(base);
  SetText(ctx, base, kReportNameKey, name);
  SetNumber(ctx, base, kReportReasonKey, reason < 8 ? kReportValues[reason] : 0u);
  Send(ctx, base, m, kRept, kReportReply);
  StatusChanged(ctx, base, m);
}

// The login's name step: r3 = manager, r4 = name.
PPC_FUNC_IMPL(__imp__sub_82370B28) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t login = kManagerLogin.Load(base, m);
  rex::ppc::Call(ctx, base, sub_82409108, login, 2u, 0u);
  const uint32_t entry = rex::ppc::Call(ctx, base, sub_82408DA8, login).u32();
  ClearBuffer(base);
  SetText(ctx, base, kLoginNameKey, name);
  rex::ppc::Call(ctx, base, sub_82409808, login, entry, Buffer(base), kLoginStepDone, m);
  StartRequest(base, m);
  CopyBounded(base, m + kManagerOwnName, name, kNameFieldSize);
  CopyBounded(base, m + kLoginName, name, kNameFieldSize);
  StatusChanged(ctx, base, m);
}

// Name query: r3 = manager, r4 = name.
PPC_FUNC_IMPL(__imp__sub_8236E908) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  kManagerByte3660.Store(base, m, 0);
  kManagerListView.Store(
      base, m, rex::ppc::Call(ctx, base, sub_82407418, kManagerLobby.Load(base, m), 0u).u32());
  NameQuery(ctx, base, m, name);
  StatusChanged(ctx, base, m);
}

// Repeats the name query for a different name: r3 = manager, r4 = name.
PPC_FUNC_IMPL(__imp__sub_8236E9A0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  if (rex::ppc::Call(ctx, base, sub_8259CCE0, name, m + kQueryName).u32() != 0) {
    NameQuery(ctx, base, m, name);
  }
  StatusChanged(ctx, base, m);
}

// Reply to "onln": r4 = reply, r5 = manager. The one-off callback gets a summary of the reply
// record (or 0 on an error) and is cleared.
PPC_FUNC_IMPL(__imp__sub_8236E1F0) {
  const uint32_t reply = ctx.r4.u32;
  const OnlineManagerRef m(ctx.r5.u32);
  const uint32_t code = rex::LoadU32(base, reply + 12);
  rex::ppc::GuestStackFrame frame(ctx, base, kReplyRecordSize + kSummarySize);
  const uint32_t record = frame.local();
  const uint32_t summary = frame.local(kReplyRecordSize);
  uint32_t argument = 0;
  if (code != 0) {
    kManagerLobbyError.Store(base, m, rex::ppc::Call(ctx, base, sub_82368710, code).s32());
    kManagerFailed.Store(base, m, 1);
    kManagerBusy.Store(base, m, 0);
  } else {
    rex::ppc::Call(ctx, base, sub_82412470, record, rex::LoadU32(base, reply + 16));
    kManagerDone.Store(base, m, 1);
    rex::StoreU32(base, summary + 0, record + 8);
    rex::StoreU32(base, summary + 4, rex::LoadU32(base, record + 0));
    rex::StoreU32(base, summary + 8, rex::LoadU32(base, record + 304));
    rex::StoreU32(base, summary + 12, record + 324);
    rex::StoreU32(base, summary + 16, record + 40);
    argument = summary;
  }
  const uint32_t callback = kManagerOnceCallback.Load(base, m);
  if (callback != 0) {
    rex::ppc::CallAddress(ctx, base, callback, argument, kManagerOnceContext.Load(base, m));
    kManagerOnceCallback.Store(base, m, 0);
    kManagerOnceContext.Store(base, m, 0);
  }
}

// News address: r3 = manager, r4 = buffer, r5 = size. The configured template with its first two
// "%s" replaced by the two codes of the own user block.
PPC_FUNC_IMPL(__imp__sub_8236D428) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t out = ctx.r4.u32;
  const uint32_t size = ctx.r5.u32;
  const uint32_t lobby = kManagerLobby.Load(base, m);
  uint32_t self = 0;
  if (kManagerLoggedIn.Load(base, m) != 0) {
    self = rex::ppc::Call(ctx, base, sub_8240E778, lobby, kSelf).u32();
  }
  rex::ppc::GuestStackFrame frame(ctx, base, kNewsTemplateSize);
  const uint32_t format = frame.local();
  const uint32_t conf = rex::ppc::Call(ctx, base, sub_8240E778, lobby, kConf).u32();
  const uint32_t value =
      conf != 0 ? rex::ppc::Call(ctx, base, sub_82403840, conf, kNewsKey).u32() : 0u;
  rex::ppc::Call(ctx, base, sub_82404528, value, format, kNewsTemplateSize, kStatusText);
  if (size == 0) return;
  uint32_t n = 0;
  uint32_t codes = 0;
  auto put = [&](uint8_t c) {
    if (n + 1 < size) rex::StoreU8(base, out + n++, c);
  };
  for (uint32_t i = 0; i < kNewsTemplateSize; ++i) {
    const uint8_t c = rex::LoadU8(base, format + i);
    if (c == 0) break;
    const uint8_t next = i + 1 < kNewsTemplateSize ? rex::LoadU8(base, format + i + 1) : 0;
    if (c == '%' && next == '%') {
      put('%');
      ++i;
    } else if (c == '%' && next == 's' && codes < 2) {
      if (self != 0) {
        for (uint32_t k = 0; k < 2; ++k) {
          const uint8_t code = rex::LoadU8(base, self + 548 + 2 * codes + k);
          if (code != 0) put(code);
        }
      }
      ++codes;
      ++i;
    } else {
      put(c);
    }
  }
  rex::StoreU8(base, out + n, 0);
}

// Releases the downloaded block (unless borrowed) and the download protocol object.
PPC_FUNC_IMPL(__imp__sub_8236F410) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t block = kManagerDownload.Load(base, m);
  if (block != 0 && kManagerDownloadBorrowed.Load(base, m) == 0) {
    rex::ppc::Call(ctx, base, sub_823478E8, kOnlineHeap1, block);
    kManagerDownload.Store(base, m, 0);
  }
  const uint32_t protocol = kManagerProtocol.Load(base, m);
  if (protocol != 0) {
    rex::ppc::Call(ctx, base, sub_82413AB8, protocol);
    kManagerProtocol.Store(base, m, 0);
  }
}

// Shutdown step: the lists and downloads are released, the lobby reset, and the manager
// marked released.
PPC_FUNC_IMPL(__imp__sub_8236CCC8) {
  const OnlineManagerRef m(ctx.r3.u32);
  rex::ppc::Call(ctx, base, sub_8236CBC0, m);
  rex::ppc::Call(ctx, base, sub_8240EDA0, kManagerLobby.Load(base, m));
  kManagerReleased.Store(base, m, 1);
}

// Network pump: r3 = pump object, r4 = value. r3 = the object's word +20.
PPC_FUNC_IMPL(__imp__sub_82370928) {
  const uint32_t pump = ctx.r3.u32;
  const uint32_t value = ctx.r4.u32;
  rex::ppc::Call(ctx, base, sub_82414AC8);
  rex::StoreU32(base, pump + kPumpValue, value);
  ctx.r3.u64 = rex::LoadU32(base, pump + kPumpResult);
}
