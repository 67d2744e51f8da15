// The sign-in record (`SignInWatcher`): per-frame refresh of the four users, the active user, two
// profile settings, the default prompt texts, the sign-in check that opens the console's sign-in
// interface, the sign-in problem popup and the answers of the two popups.
#include <cstring>

#include "game/core/main_game_object.h"
#include "game/core/sign_in_watcher.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;
using namespace sign_in;

namespace {
constexpr uint32_t kUsers = 4;
constexpr uint8_t kNone = 0xFF;
constexpr uint32_t kController = 0x828D1DA4;  // the storage controller
constexpr uint32_t kFrontEndManager = 0x82A528B0;
constexpr uint32_t kSlotPorts = 0x82846FF9;  // `ControllerManager`: port bound to slot s
constexpr uint32_t kSlotBound = 0x82846FFB;
constexpr uint32_t kSignedInOnline = 2;
constexpr uint32_t kOnlineOnly = 2;  // sign-in interface flag: online-enabled profiles only
constexpr uint32_t kTitleKeySize = 64, kMessageKeySize = 128;
constexpr uint32_t kDefaultMessage = 0x82012E74, kDefaultTitle = 0x82012E84;
constexpr uint32_t kRetry = 4, kGiveUp = 5;
// Profile settings.
constexpr uint32_t kSettingChoice = 0x10040027, kSettingValue = 0x10040003;
constexpr uint32_t kSettingRecordSize = 40;
constexpr uint32_t kSettingValueWord = 32;
constexpr uint32_t kResultSize = 256;
// The console library's profile-settings read; it has no entry of its own in the function list.
constexpr uint32_t kReadProfileSettings = 0x824200A0;

uint32_t User(WatcherRef w, uint32_t u, uint32_t field) { return w + (kUserStride * u + field); }
int8_t Active(const uint8_t* base, WatcherRef w) {
  return static_cast<int8_t>(kCurrentUser.Load(base, w));
}
uint32_t ActiveEntry(const uint8_t* base, WatcherRef w, uint32_t field) {
  return w + static_cast<uint32_t>(static_cast<int32_t>(kUserStride) * Active(base, w) +
                                   static_cast<int32_t>(field));
}
void Strncpy(PPCContext& ctx, uint8_t* base, uint32_t dest, uint32_t src, uint32_t count) {
  ppc::Call(ctx, base, sub_8259D2A0, dest, src, count);
}
}  // namespace

// --- Record routines -----------------------------------------------------------------------------

// Refresh: a user is present when the console gives an id; the sign-in state is then read.
PPC_FUNC_IMPL(__imp__sub_8210D660) {
  const WatcherRef w(ctx.r3.u32);
  ppc::GuestStackFrame frame(ctx, base, 16);
  const uint32_t id = frame.local();
  for (uint32_t u = 0; u < kUsers; ++u) {
    if (ppc::Call(ctx, base, sub_825AECE0, u, id).u32() == 0) {
      StoreU8(base, User(w, u, kUserPresent), 1);
      StoreU32(base, User(w, u, kUserStates), ppc::Call(ctx, base, sub_825AEB48, u).u32());
    } else {
      StoreU8(base, User(w, u, kUserPresent), 0);
    }
  }
}

// Makes user r4 the active one with its id and name; answers what the storage controller does.
PPC_FUNC_IMPL(__imp__sub_8210D590) {
  const WatcherRef w(ctx.r3.u32);
  const uint32_t u = ctx.r4.u32 & 0xFF;
  kCurrentUser.Store(base, w, static_cast<uint8_t>(u));
  ppc::Call(ctx, base, sub_825AECE0, u, UserId(w, u));
  ppc::Call(ctx, base, sub_825AEB40, u, UserName(w, u), kUserNameSize);
  ctx.r3.u64 = ppc::Call(ctx, base, sub_82360580, kController, u).u64();
}

// Reads two profile settings of user r4 into its entry and copies them to r5 (8 bytes).
PPC_FUNC_IMPL(__imp__sub_8210D6C0) {
  const WatcherRef w(ctx.r3.u32);
  const int8_t u = static_cast<int8_t>(ctx.r4.u32);
  const uint32_t out = ctx.r5.u32;
  ppc::GuestStackFrame frame(ctx, base, 16 + kResultSize);
  const uint32_t ids = frame.local(), size = frame.local(8), result = frame.local(16);
  StoreU32(base, ids, kSettingChoice);
  StoreU32(base, ids + 4, kSettingValue);
  StoreU32(base, size, kResultSize);
  ppc::CallAddress(ctx, base, kReadProfileSettings, 0u, u, 2u, ids, size, result, 0u);
  const uint32_t records = LoadU32(base, result + 4);
  const uint32_t a = LoadU32(base, records + kSettingValueWord);
  const uint32_t b = LoadU32(base, records + kSettingRecordSize + kSettingValueWord);
  const uint32_t entry = w + static_cast<uint32_t>(static_cast<int32_t>(kUserStride) * u);
  StoreU8(base, entry + kUserChoices, a != 1 && a != 2 ? 1 : 0);
  StoreU32(base, entry + kUserSettings, b);
  StoreU32(base, out, LoadU32(base, entry + kUserChoices));
  StoreU32(base, out + 4, LoadU32(base, entry + kUserSettings));
}

// 1 when text r4 equals the active user's name.
PPC_FUNC_IMPL(__imp__sub_8210D818) {
  const WatcherRef w(ctx.r3.u32);
  const char* name = reinterpret_cast<const char*>(base + ActiveEntry(base, w, kUserNames));
  ctx.r3.u64 = std::strcmp(reinterpret_cast<const char*>(base + ctx.r4.u32), name) == 0 ? 1 : 0;
}

PPC_FUNC_IMPL(__imp__sub_8210D870) {
  ctx.r3.u64 = ActiveEntry(base, WatcherRef(ctx.r3.u32), kUserNames);
}

PPC_FUNC_IMPL(__imp__sub_8210D890) {
  ctx.r3.u64 = LoadU64(base, ActiveEntry(base, WatcherRef(ctx.r3.u32), kUserIds));
}

// The six default text keys of the prompt and the problem popups.
PPC_FUNC_IMPL(__imp__sub_8210D780) {
  const WatcherRef w(ctx.r3.u32);
  struct Key {
    uint32_t field, size, text;
  };
  static constexpr Key kKeys[6] = {
      {kPromptMessageKey, 128, kDefaultMessage}, {kPromptTitleKey, 64, kDefaultTitle},
      {kProblemMessageKey, 128, 0x82012E9C},     {kProblemTitleKey, 64, 0x82012EAC},
      {kOtherMessageKey, 128, 0x82012EC4},       {kOtherTitleKey, 64, 0x82012EDC}};
  for (const Key& k : kKeys) Strncpy(ctx, base, w + k.field, k.text, k.size);
}

PPC_FUNC_IMPL(__imp__sub_8210D560) {
  const WatcherRef w(ctx.r3.u32);
  kPromptSlot.Store(base, w, -1);
  kAwaitedUser.Store(base, w, kNone);
  kCurrentUser.Store(base, w, kNone);
  kPromptMode.Store(base, w, 0);
  kAwaitingSignIn.Store(base, w, 0);
  kAwaitingSignInAlt.Store(base, w, 0);
  kSystemUiShown.Store(base, w, 0);
  kProfileEvent.Store(base, w, 0);
}

PPC_FUNC_IMPL(__imp__sub_8210D528) {
  const WatcherRef w(ctx.r3.u32);
  ppc::Call(ctx, base, sub_82361A18, w);
  kLanguageChosen.Store(base, w, 0);
}

// Answer of the sign-in problem popup: r3 = answer, r4 = the record.
PPC_FUNC_IMPL(__imp__sub_8210D8B0) {
  if (ctx.r3.u32 == 0) kRelaunchConfirmed.Store(base, WatcherRef(ctx.r4.u32), 1);
}

PPC_FUNC_IMPL(__imp__sub_8210D8C8) {
  const WatcherRef w(ctx.r3.u32);
  kUiClosedCallback.Store(base, w, ctx.r4.u32);
  kUiClosedArgument.Store(base, w, ctx.r5.u32);
}

PPC_FUNC_IMPL(__imp__sub_8210D8D8) { ctx.r3.u64 = kPopupShown.Load(base, WatcherRef(ctx.r3.u32)); }
PPC_FUNC_IMPL(__imp__sub_8210D8E0) { kPopupShown.Store(base, WatcherRef(ctx.r3.u32), 0); }
PPC_FUNC_IMPL(__imp__sub_8210D8F0) {
  ctx.r3.u64 = kLanguageChosen.Load(base, WatcherRef(ctx.r3.u32));
}

// --- Set-up, check and popups
// ----------------------------------------------------------------------

PPC_FUNC_IMPL(__imp__sub_82114780) {
  const WatcherRef w(ctx.r3.u32);
  const uint32_t mask = ppc::CallVirtualOffset(ctx, base, w.address(), 0x14).u32();
  ppc::Call(ctx, base, sub_82361A30, w, mask);
  for (uint32_t u = 0; u < kUsers; ++u) {
    StoreU8(base, User(w, u, kUserPresent), 0);
    StoreU32(base, User(w, u, kUserStates), 0);
    StoreU64(base, UserId(w, u), 0);
    StoreU8(base, User(w, u, kUserBytes), kNone);
  }
  kAwaitingSignIn.Store(base, w, 0);
  kAwaitingSignInAlt.Store(base, w, 0);
  kSystemUiShown.Store(base, w, 0);
  kProfileEvent.Store(base, w, 0);
  kPromptMode.Store(base, w, 0);
  kCurrentUser.Store(base, w, kNone);
  kPromptSlot.Store(base, w, -1);
  kAwaitedUser.Store(base, w, kNone);
  kRelaunchConfirmed.Store(base, w, 0);
  kPopupShown.Store(base, w, 0);
  kSettingsRefreshPending.Store(base, w, 0);
  kProfileEventReason.Store(base, w, 0);
  kUiClosedCallback.Store(base, w, 0);
  kUiClosedArgument.Store(base, w, 0);
  ppc::Call(ctx, base, sub_8210D780, w);
  ctx.r3.u64 = 1;
}

// The sign-in check: r4 = player slot, r5 = mode, r6/r7 = title and message keys (0: defaults).
// A slot without a controller counts as not signed in.
PPC_FUNC_IMPL(__imp__sub_82114870) {
  const WatcherRef w(ctx.r3.u32);
  const int8_t slot = static_cast<int8_t>(ctx.r4.u32);
  const uint8_t mode = static_cast<uint8_t>(ctx.r5.u32);
  const uint32_t title = ctx.r6.u32 != 0 ? ctx.r6.u32 : kDefaultTitle;
  const uint32_t message = ctx.r7.u32 != 0 ? ctx.r7.u32 : kDefaultMessage;
  const uint32_t at = static_cast<uint32_t>(static_cast<int32_t>(slot));
  const uint8_t c = LoadU8(base, kSlotBound + at) != 0 ? LoadU8(base, kSlotPorts + at) : kNone;
  kPromptSlot.Store(base, w, slot);
  kPromptMode.Store(base, w, mode);
  kAwaitedUser.Store(base, w, c);
  Strncpy(ctx, base, w + kPromptTitleKey, title, kTitleKeySize);
  Strncpy(ctx, base, w + kPromptMessageKey, message, kMessageKeySize);
  const bool signed_in = c < kUsers && LoadU8(base, User(w, c, kUserPresent)) != 0 &&
                         LoadU32(base, User(w, c, kUserStates)) != 0;
  if (signed_in && mode == 0) {
    ctx.r3.u64 = ppc::Call(ctx, base, sub_8210D590, w, c).u64();
    return;
  }
  if (signed_in && LoadU32(base, User(w, c, kUserStates)) == kSignedInOnline) {
    ctx.r3.u64 = 1;
    return;
  }
  kAwaitingSignIn.Store(base, w, 1);
  kAwaitingSignInAlt.Store(base, w, mode);
  ctx.r3.u64 = ppc::Call(ctx, base, sub_825AF668, 1u, mode != 0 ? kOnlineOnly : 0u).u64();
}

// Raises the pending sign-in problem popup (kinds 1 to 3).
PPC_FUNC_IMPL(__imp__sub_821149C0) {
  const WatcherRef w(ctx.r3.u32);
  const uint32_t kind = kProfileEventReason.Load(base, w);
  uint32_t title = 0, message = 0;
  if (kind == 1) {
    title = kProblemTitleKey, message = kProblemMessageKey;
  } else if (kind == 2 || kind == 3) {
    title = kOtherTitleKey, message = kOtherMessageKey;
  } else {
    return;
  }
  ctx.r3.u64 = ppc::Call(ctx, base, sub_821E6928, kFrontEndManager, w + title, w + message, 1u,
                         0x8210D8B0u, w, 0u, 1u, 0u, 0u)
                   .u64();
}

// Answer of the sign-in popup: r3 = answer code, r4 = the record.
PPC_FUNC_IMPL(__imp__sub_82114A78) {
  const uint32_t answer = ctx.r3.u32;
  const WatcherRef w(ctx.r4.u32);
  if (answer == kRetry) {
    ppc::Call(ctx, base, sub_82114870, w, kPromptSlot.Load(base, w), kPromptMode.Load(base, w), 0u,
              0u);
  } else if (answer == kGiveUp) {
    if (kPromptMode.Load(base, w) == 0) {
      kSettingsRefreshPending.Store(base, w, 1);
      main_game::kProfileFollowUpFlag.Store(base, main_game::kGame, 0);
    }
    kAwaitingSignIn.Store(base, w, 0);
  }
}
