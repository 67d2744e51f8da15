// The sign-in watcher's notification handler: follows the system interface, the signed-in
// users and their profile settings, and raises a profile event when the profile that drives
// the game signs out or is replaced.
#include "game/core/sign_in_watcher.h"

#include <cstring>

#include "game/core/main_game_object.h"
#include "rex/memory/be.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

using namespace rex;

namespace {
using namespace sign_in;
constexpr uint32_t G = main_game::kMainGameObject;
constexpr uint32_t kProfileValues = 0x29;  // `MainGameObject` bytes, one per user
constexpr uint32_t kPromptAnswer = 0x82114A78;
constexpr uint32_t kPromptKind = 6;
enum : uint32_t { kUiShownOrHidden = 9, kSignInChanged = 10, kSettingsChanged = 14 };
enum : uint32_t { kSignedOut = 1, kReplaced = 2 };

bool Valid(uint8_t user) { return (user & 0x80) == 0 && user <= 3; }

// Reads the name of a user into a local and compares it with the stored name.
bool NameDiffers(PPCContext& ctx, uint8_t* base, uint32_t w, uint8_t user, uint32_t length) {
  ppc::GuestStackFrame frame(ctx, base, kUserNameSize);
  const uint32_t name = frame.local();
  std::memset(GuestToHost(base, name), 0, kUserNameSize);
  ctx.r3.u64 = user;
  ctx.r4.u64 = name;
  ctx.r5.u64 = kUserNameSize;
  sub_825AEB40(ctx, base);
  return strncmp(reinterpret_cast<const char*>(GuestToHost(base, name)),
                 reinterpret_cast<const char*>(GuestToHost(base, UserName(w, user))), length) != 0;
}

void MakeCurrent(PPCContext& ctx, uint8_t* base, uint32_t w, uint8_t user) {
  ctx.r3.u64 = w;
  ctx.r4.u64 = user;
  sub_8210D590(ctx, base);
}

void RaiseEvent(uint8_t* base, uint32_t w, uint32_t reason) {
  kProfileEventReason.Store(base, w, reason);
  kProfileEvent.Store(base, w, 1);
}

void UiShownOrHidden(PPCContext& ctx, uint8_t* base, uint32_t w) {
  const bool shown = kNotificationParam.Load(base, w) != 0;
  const uint32_t closed = kUiClosedCallback.Load(base, w);
  if (!shown && kSystemUiShown.Load(base, w) == 1 && closed != 0) {
    ctx.r3.u64 = kUiClosedArgument.Load(base, w);
    ppc::CallIndirect(ctx, base, closed);
  }
  kSystemUiShown.Store(base, w, shown ? 1 : 0);
  if (kProfileEvent.Load(base, w) != 0 || shown) return;
  const uint8_t current = kCurrentUser.Load(base, w);
  if (kAwaitingSignIn.Load(base, w) == 1) {
    if (current != 0xFF) {
      kAwaitingSignIn.Store(base, w, 0);
      return;
    }
    ctx.r3.u64 = main_game::kFrontEndManager;
    ctx.r4.u64 = w + kPromptTitleKey;
    ctx.r5.u64 = w + kPromptMessageKey;
    ctx.r6.u64 = kPromptKind;
    ctx.r7.u64 = kPromptAnswer;
    ctx.r8.u64 = w;
    ctx.r9.u64 = 5;
    ctx.r10.u64 = 0;
    sub_821E6928(ctx, base);
    return;
  }
  if (Valid(current) && NameDiffers(ctx, base, w, current, kUserNameSize))
    RaiseEvent(base, w, kReplaced);
}

void SignInChanged(PPCContext& ctx, uint8_t* base, uint32_t w) {
  const uint32_t mask = kNotificationParam.Load(base, w);
  if (kProfileEvent.Load(base, w) != 0) return;
  const uint8_t current = kCurrentUser.Load(base, w);
  if (Valid(current)) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    ctx.r3.u64 = current;
    ctx.r4.u64 = frame.local();
    sub_825AECE0(ctx, base);
    if (ctx.r3.u32 != 0) {
      RaiseEvent(base, w, kSignedOut);
      return;
    }
  }
  if (kSettingsRefreshPending.Load(base, w) != 0) {
    if (main_game::kPlayer0HoldsController.Load(base, G) != 0) {
      const uint8_t user = LoadU8(base, G + main_game::kPlayerControllerNumbers);
      if (user < 32 && (mask >> user & 1) != 0) {
        MakeCurrent(ctx, base, w, user);
        kSettingsRefreshPending.Store(base, w, 0);
      }
    }
    return;
  }
  if (Valid(current) && NameDiffers(ctx, base, w, current, 15) && (mask >> current & 1) != 0) {
    RaiseEvent(base, w, kReplaced);
    kAwaitingSignIn.Store(base, w, 0);
    kAwaitingSignInAlt.Store(base, w, 0);
  }
  const uint8_t awaited = kAwaitedUser.Load(base, w);
  if (kAwaitingSignIn.Load(base, w) != 0 && awaited < 32 && (mask >> awaited & 1) != 0) {
    if (kCurrentUser.Load(base, w) == 0xFF) MakeCurrent(ctx, base, w, awaited);
    kAwaitingSignIn.Store(base, w, 0);
    kAwaitingSignInAlt.Store(base, w, 0);
    ctx.r3.u64 = main_game::kFrontEndManager;
    ctx.r4.u64 = kPromptAnswer;
    sub_821E6A10(ctx, base);
    if (ctx.r3.u32 != 0) {
      ctx.r3.u64 = main_game::kFrontEndManager;
      sub_821E69F0(ctx, base);
    }
  }
}

void SettingsChanged(PPCContext& ctx, uint8_t* base, uint32_t w) {
  const uint32_t mask = kNotificationParam.Load(base, w);
  for (uint32_t u = 0; u < 2; ++u) {
    if ((mask >> u & 1) == 0) continue;
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t result = frame.local();
    StoreU32(base, result, 0);
    StoreU32(base, result + 4, 0);
    ctx.r3.u64 = w;
    ctx.r4.u64 = u;
    ctx.r5.u64 = result;
    sub_8210D6C0(ctx, base);
    StoreU8(base, G + kProfileValues + u, static_cast<uint8_t>(LoadU32(base, result + 4)));
    ctx.r3.u64 = G;
    sub_82113A78(ctx, base);
  }
}
}  // namespace

// Notification handler. r3 = the watcher; returns 1.
PPC_FUNC_IMPL(__imp__sub_8211A320) {
  const uint32_t w = ctx.r3.u32;
  switch (kNotificationId.Load(base, w)) {
    case kUiShownOrHidden:
      UiShownOrHidden(ctx, base, w);
      break;
    case kSignInChanged:
      SignInChanged(ctx, base, w);
      break;
    case kSettingsChanged:
      SettingsChanged(ctx, base, w);
      break;
    default:
      break;
  }
  ctx.r3.u64 = 1;
}
