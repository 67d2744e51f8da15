// Lobby commands of the Quillnet interface built in the shared tag buffer: selecting the user,
// moving, the game's flags, user sets (create, join, leave, delete, attributes and kicks), the
// game search, the online state, news and clips.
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

// Completions.
constexpr uint32_t kUserRoomCompletion = 0x82369770;
constexpr uint32_t kSearchCompletion = 0x8236E0A8;
constexpr uint32_t kOnlineCompletion = 0x8236E1F0;
constexpr uint32_t kNewsCompletion = 0x8236E4E8;

// Keys (texts in the game data).
constexpr uint32_t kNameKey = 0x8201AD70;
constexpr uint32_t kSelectKey = 0x82046CB0;
constexpr uint32_t kFlagsKey = 0x82046BD8;
constexpr uint32_t kFlagSetKey = 0x82046BE4;
constexpr uint32_t kKickedKey = 0x82046B08;
constexpr uint32_t kMessageKey = 0x82046AE0;
constexpr uint32_t kAttributeKey = 0x82046AD8;
constexpr uint32_t kKickKey = 0x82046B00;
constexpr uint32_t kTextKeyA = 0x82046C98;
constexpr uint32_t kTextKeyB = 0x82046C0C;
constexpr uint32_t kTextKeyC = 0x82046C14;
constexpr uint32_t kTextKeyD = 0x82046CA8;
constexpr uint32_t kNumberKeyA = 0x82019034;
constexpr uint32_t kNumberKeyB = 0x8201A9A4;
constexpr uint32_t kZeroKey = 0x82046CA0;
constexpr uint32_t kNestedKey = 0x82046C94;
constexpr uint32_t kStructureKey = 0x82037B80;
constexpr uint32_t kPersonaDataKey = 0x820469A8;
constexpr uint32_t kSearchStartKey = 0x82046D04;
constexpr uint32_t kSearchCountKey = 0x82046C34;
constexpr uint32_t kSearchGameKey = 0x82046BBC;
constexpr uint32_t kSearchExactKey = 0x82046CFC;
constexpr uint32_t kSearchMaskKey = 0x82046CF4;
constexpr uint32_t kSearchStructureKey = 0x82046CEC;
constexpr uint32_t kSearchNumberKey = 0x82046CE0;
constexpr uint32_t kOnlineKey = 0x82046B40;
constexpr uint32_t kClipTextKey = 0x82046CCC;
constexpr uint32_t kClipNumberKey = 0x82046CC4;
constexpr uint32_t kClipFlagKey = 0x82046CD4;

constexpr uint32_t kKickNoticeFlags = 0x22014008;
constexpr uint32_t kHostFlag = 0x1000;
constexpr uint32_t kSearchMaskBits = 0x81000;
constexpr int32_t kKickWithNotice = 3;
constexpr uint32_t kNestedSize = 128;

// Current game record fields of the interface.
constexpr uint32_t kGameName = 36;
constexpr uint32_t kGameFlags = 388;
// The lobby's user record: its flag set and its name text.
constexpr uint32_t kUserFlags = 8;
constexpr uint32_t kUserName = 40;

// Lists.
constexpr uint32_t kGameSearchList = 4464;
constexpr uint32_t kUserSetListKind = 10;
constexpr uint32_t kGameSearchListKind = 3;

constexpr rex::Field<OnlineManager, uint32_t> kManagerListContext{4548};

// Class-table slots of the interface.
constexpr uint32_t kOwnNameSlot = 100;       // the user-set name (text address or 0)
constexpr uint32_t kMayDeleteSlot = 101;     // non-zero when the user set may be deleted
constexpr uint32_t kSearchFieldsSlot = 110;  // adds fields of its own to a search

// `UserSetSettings`, the record the user-set create and attribute commands read.
struct UserSetSettings;
constexpr rex::Field<UserSetSettings, uint32_t> kSetName{0};
constexpr rex::Field<UserSetSettings, uint32_t> kSetTextA{4};   // presence bit 0x02
constexpr rex::Field<UserSetSettings, uint32_t> kSetTextB{8};   // 0x04
constexpr rex::Field<UserSetSettings, uint32_t> kSetTextC{12};  // 0x08
constexpr rex::Field<UserSetSettings, uint32_t> kSetTextD{16};  // 0x100
constexpr rex::Field<UserSetSettings, int32_t> kSetNumberA{20};
constexpr rex::Field<UserSetSettings, int32_t> kSetNumberB{24};
constexpr rex::Field<UserSetSettings, uint32_t> kSetOptions{28};  // 0x40
constexpr rex::Field<UserSetSettings, uint32_t> kSetFlagSet{32};  // 0x80
constexpr rex::Field<UserSetSettings, uint32_t> kSetPresent{36};
constexpr rex::Field<UserSetSettings, uint32_t> kSetWordX{40};
constexpr rex::Field<UserSetSettings, uint32_t> kSetWordY{44};
using SettingsRef = rex::GuestRef<UserSetSettings>;

constexpr uint32_t kHasName = 0x01, kHasTextA = 0x02, kHasTextB = 0x04, kHasTextC = 0x08,
                   kCreateA = 0x10, kCreateB = 0x20, kHasOptions = 0x40, kHasFlagSet = 0x80,
                   kHasTextD = 0x100;

// The option bits as the lobby's flag set.
uint32_t OptionFlags(uint32_t options) {
  uint32_t flags = (options & 0x01) ? 0x800 : 0;
  if (options & 0x02) flags += 0x1000;
  if (options & 0x04) flags += 0x8000;
  if (options & 0x08) flags += 0x80000;
  if (options & 0x10) flags += 0x400000;
  return flags;
}

// The attribute fields both the create and the attribute commands write.
void AddSettings(PPCContext& ctx, uint8_t* base, SettingsRef s, uint32_t present) {
  if (present & kHasOptions) AddFlags(ctx, base, kFlagsKey, OptionFlags(kSetOptions.Load(base, s)));
  if (present & kHasFlagSet) AddFlags(ctx, base, kFlagSetKey, kSetFlagSet.Load(base, s));
  if (present & kHasTextB) AddText(ctx, base, kTextKeyA, kSetTextB.Load(base, s));
  if (present & kHasTextC) AddText(ctx, base, kTextKeyB, kSetTextC.Load(base, s));
  if (present & kHasTextA) AddText(ctx, base, kTextKeyC, kSetTextA.Load(base, s));
}

uint32_t OwnName(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  return rex::ppc::CallVirtualSlot(ctx, base, m.address(), kOwnNameSlot).u32();
}

// The nested tag text of the user-set create and join commands, written into the shared
// buffer: the source's structure when given, then the own persona data (an empty text without
// an own user record).
void AddNestedText(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t source) {
  rex::ppc::GuestStackFrame frame(ctx, base, kNestedSize);
  const uint32_t nested = frame.local();
  ClearTags(base, nested);
  if (source != 0) AddStructure(ctx, base, kStructureKey, source, nested, kNestedSize);
  const uint32_t self = Self(ctx, base, m);
  AddText(ctx, base, kPersonaDataKey, self != 0 ? self + kSelfData : kDefaultStatusText, nested,
          kNestedSize);
  AddText(ctx, base, kNestedKey, nested);
}

void ForgetUserSets(PPCContext& ctx, uint8_t* base, OnlineManagerRef m) {
  Call(ctx, base, sub_82414C28, kManagerLobby.Load(base, m), kUserSetListKind);
}

// The common tail: send with the generic completion, start the request, hand back the status.
void SendAndStart(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, uint32_t command) {
  Send(ctx, base, m, command, kGenericCompletion);
  StartRequest(base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// "uadm" on the lobby's record of the own user set, with its host flag set or cleared. Without
// such a record nothing is sent.
void SetHostFlag(PPCContext& ctx, uint8_t* base, OnlineManagerRef m, bool on) {
  const uint32_t name = OwnName(ctx, base, m);
  const uint32_t user = Call(ctx, base, sub_8240E9F8, kManagerLobby.Load(base, m), name).u32();
  if (user == 0) {
    ctx.r3.u64 = Status(ctx, base, m);
    return;
  }
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, user + kUserName);
  const uint32_t flags = rex::LoadU32(base, user + kUserFlags);
  AddFlags(ctx, base, kFlagsKey, on ? (flags | kHostFlag) : (flags & ~kHostFlag));
  SendAndStart(ctx, base, m, FourCC("uadm"));
}

}  // namespace

// r3 = interface: "move". r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236F0B0) {
  const OnlineManagerRef m(ctx.r3.u32);
  ClearTags(base, TagBuffer(base));
  SendAndStart(ctx, base, m, FourCC("move"));
}

// r3 = interface, r4 = text: "sele". r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82370010) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kSelectKey, text);
  SendAndStart(ctx, base, m, FourCC("sele"));
}

// r3 = interface: "gset" of the current game's name and flags with the host flag. r3 = the
// status.
PPC_FUNC_IMPL(__imp__sub_8236F540) {
  const OnlineManagerRef m(ctx.r3.u32);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, m + kGameName);
  AddNumber(ctx, base, kFlagsKey,
            static_cast<int32_t>(rex::LoadU32(base, m + kGameFlags) | kHostFlag));
  SendAndStart(ctx, base, m, FourCC("gset"));
}

// r3 = interface: sets the host flag of the own user set. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_823700A8) { SetHostFlag(ctx, base, OnlineManagerRef(ctx.r3.u32), true); }

// r3 = interface: clears the host flag of the own user set. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82370180) { SetHostFlag(ctx, base, OnlineManagerRef(ctx.r3.u32), false); }

// r3 = interface, r4 = user name, r5 = reason: kicks the user from the own user set; reason 3
// first tells the user with a message. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236FED0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t user = ctx.r4.u32;
  const int32_t reason = ctx.r5.s32;
  if (reason == kKickWithNotice) {
    ClearTags(base, TagBuffer(base));
    AddText(ctx, base, kKickedKey, user);
    AddText(ctx, base, kMessageKey, user);
    AddFlags(ctx, base, kAttributeKey, kKickNoticeFlags);
    Send(ctx, base, m, FourCC("mesg"), 0);
  }
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, OwnName(ctx, base, m));
  AddText(ctx, base, kKickKey, user);
  SendAndStart(ctx, base, m, FourCC("uadm"));
}

// r3 = interface, r4 = `UserSetSettings`: changes the attributes of the own user set that the
// settings' presence mask names. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236FCE0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const SettingsRef s(ctx.r4.u32);
  const uint32_t present = kSetPresent.Load(base, s);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, OwnName(ctx, base, m));
  AddSettings(ctx, base, s, present);
  if (present & kHasTextD) AddText(ctx, base, kTextKeyD, kSetTextD.Load(base, s));
  SendAndStart(ctx, base, m, FourCC("uadm"));
}

// r3 = interface, r4 = `UserSetSettings`, r5 = structure source or 0: "ucre", only when the
// presence mask allows a create. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236F5F8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const SettingsRef s(ctx.r4.u32);
  const uint32_t source = ctx.r5.u32;
  kManagerUserRoomNumber.Store(base, m, -1);
  kManagerByte4680.Store(base, m, 0);
  kManagerUserSetMiss.Store(base, m, kSetWordX.Load(base, s));
  kManagerUserSetMissContext.Store(base, m, kSetWordY.Load(base, s));
  const uint32_t present = kSetPresent.Load(base, s);
  if ((present & (kCreateA | kCreateB)) != (kCreateA | kCreateB)) {
    ctx.r3.u64 = Status(ctx, base, m);
    return;
  }
  ClearTags(base, TagBuffer(base));
  if (present & kHasName) AddText(ctx, base, kNameKey, kSetName.Load(base, s));
  AddNumber(ctx, base, kNumberKeyA, kSetNumberA.Load(base, s));
  AddNumber(ctx, base, kNumberKeyB, kSetNumberB.Load(base, s));
  AddNumber(ctx, base, kZeroKey, 0);
  AddSettings(ctx, base, s, present);
  AddNestedText(ctx, base, m, source);
  Send(ctx, base, m, FourCC("ucre"), kUserRoomCompletion);
  ForgetUserSets(ctx, base, m);
  StartRequest(base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = user-set name, r5 = text or 0, r6 = structure source or 0, r7/r8 = two
// words kept for the reply: "ujoi". r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236FA40) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t name = ctx.r4.u32;
  const uint32_t text = ctx.r5.u32;
  const uint32_t source = ctx.r6.u32;
  const uint32_t x = ctx.r7.u32;
  const uint32_t y = ctx.r8.u32;
  kManagerByte4680.Store(base, m, 0);
  kManagerUserRoomNumber.Store(base, m, -1);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, name);
  if (text != 0) AddText(ctx, base, kTextKeyC, text);
  AddNestedText(ctx, base, m, source);
  AddNumber(ctx, base, kZeroKey, 0);
  Send(ctx, base, m, FourCC("ujoi"), kUserRoomCompletion);
  kManagerUserSetMiss.Store(base, m, x);
  kManagerUserSetMissContext.Store(base, m, y);
  StartRequest(base, m);
  ForgetUserSets(ctx, base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface: "ulea", leaving the own user set. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_8236FC08) {
  const OnlineManagerRef m(ctx.r3.u32);
  kManagerUserRoomNumber.Store(base, m, -1);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kNameKey, OwnName(ctx, base, m));
  AddNumber(ctx, base, kZeroKey, 0);
  Send(ctx, base, m, FourCC("ulea"), kUserRoomCompletion);
  StartRequest(base, m);
  ForgetUserSets(ctx, base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface: "udel", deleting the own user set when the interface allows it. r3 = the
// status.
PPC_FUNC_IMPL(__imp__sub_8236F930) {
  const OnlineManagerRef m(ctx.r3.u32);
  if (rex::ppc::CallVirtualSlot(ctx, base, m.address(), kMayDeleteSlot).u32() != 0) {
    ClearTags(base, TagBuffer(base));
    AddText(ctx, base, kNameKey, OwnName(ctx, base, m));
    AddNumber(ctx, base, kZeroKey, 0);
    Send(ctx, base, m, FourCC("udel"), kUserRoomCompletion);
    StartRequest(base, m);
    ForgetUserSets(ctx, base, m);
    kManagerUserRoomNumber.Store(base, m, -1);
  }
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = number B, r5 = game number A, r6 = game name or 0, r7 = exact byte,
// r8 = criteria (a structure descriptor with four number slots), r10 = result function and the
// ninth argument its argument: "gsea". The game name, when given and known, replaces A; an
// unknown name leaves the game out. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_82371F60) {
  rex::ppc::ArgReader args(ctx, base);
  const OnlineManagerRef m(args.u32());
  const int32_t number_b = static_cast<int32_t>(args.u32());
  const int32_t number_a = static_cast<int32_t>(args.u32());
  const uint32_t name = args.u32();
  const uint8_t exact = static_cast<uint8_t>(args.u32());
  const uint32_t criteria = args.u32();
  args.u32();
  const uint32_t result_function = args.u32();
  const uint32_t result_argument = args.u32();

  kManagerSearchCount.Store(base, m, -1);
  kManagerListCallback.Store(base, m, result_function);
  kManagerListContext.Store(base, m, result_argument);
  Call(ctx, base, sub_82414C28, kManagerLobby.Load(base, m), kGameSearchListKind);
  const uint32_t list = rex::LoadU32(base, m + kGameSearchList);
  Call(ctx, base, sub_82410CF8, list);
  Call(ctx, base, sub_82410FF8, list, 1);

  ClearTags(base, TagBuffer(base));
  AddNumber(ctx, base, kSearchStartKey, 0);
  AddNumber(ctx, base, kSearchCountKey, number_b);
  int32_t game = number_a;
  if (name != 0 && rex::LoadU8(base, name) != 0) {
    game = Call(ctx, base, sub_82367F90, m, name).s32();
  }
  if (game != -1) AddNumber(ctx, base, kSearchGameKey, game);
  if (exact == 1) AddNumber(ctx, base, kSearchExactKey, 1);
  const auto number = [&](uint32_t slot) {
    return rex::ppc::CallVirtualSlot(ctx, base, criteria, slot).s32();
  };
  AddNumber(ctx, base, kSearchMaskKey, static_cast<int32_t>(number(3) | kSearchMaskBits));
  AddNumber(ctx, base, kFlagsKey, number(4));
  AddStructure(ctx, base, kSearchStructureKey, criteria);
  AddNumber(ctx, base, kSearchNumberKey, number(5));
  AddNumber(ctx, base, kFlagSetKey, number(6));
  rex::ppc::CallVirtualSlot(ctx, base, m.address(), kSearchFieldsSlot, TagBuffer(base), criteria);
  Send(ctx, base, m, FourCC("gsea"), kSearchCompletion);
  StartRequest(base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = text, r5/r6 = result function and argument: "onln". r3 = the status.
PPC_FUNC_IMPL(__imp__sub_823721F8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  kManagerOnceCallback.Store(base, m, ctx.r5.u32);
  kManagerOnceContext.Store(base, m, ctx.r6.u32);
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kOnlineKey, text);
  Send(ctx, base, m, FourCC("onln"), kOnlineCompletion);
  StartRequest(base, m);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = news number, r5/r6 = completion and its user word: "news", started
// before it is sent. r3 = the status.
PPC_FUNC_IMPL(__imp__sub_823723C8) {
  const OnlineManagerRef m(ctx.r3.u32);
  const int32_t number = ctx.r4.s32;
  kManagerNewsNumber.Store(base, m, static_cast<uint32_t>(number));
  kManagerNewsCompletion.Store(base, m, ctx.r5.u32);
  kManagerNewsUserWord.Store(base, m, ctx.r6.u32);
  StartRequest(base, m);
  ClearTags(base, TagBuffer(base));
  AddNumber(ctx, base, kNameKey, number);
  Send(ctx, base, m, FourCC("news"), kNewsCompletion);
  ctx.r3.u64 = Status(ctx, base, m);
}

// r3 = interface, r4 = text, r5 = number: "clip". r3 = what the send answered.
PPC_FUNC_IMPL(__imp__sub_823703D0) {
  const OnlineManagerRef m(ctx.r3.u32);
  const uint32_t text = ctx.r4.u32;
  const int32_t number = ctx.r5.s32;
  ClearTags(base, TagBuffer(base));
  AddText(ctx, base, kClipTextKey, text);
  AddNumber(ctx, base, kClipNumberKey, number);
  AddNumber(ctx, base, kClipFlagKey, 1);
  const int32_t sent = Send(ctx, base, m, FourCC("clip"), kGenericCompletion);
  StartRequest(base, m);
  ctx.r3.s64 = sent;
}
