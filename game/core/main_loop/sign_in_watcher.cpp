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
bool NameDiffers(PPCContext& ctx, uint8_t* base, WatcherRef w, uint8_t user, uint32_t length) {
  ppc::GuestStackFrame frame(ctx, base, kUserNameSize);
  const uint32_t name = frame.local();
  std::memset(GuestToHost(base, name), 0, kUserNameSize);
  ppc::Call(ctx, base, sub_825AEB40, user, name, kUserNameSize);
  return strncmp(reinterpret_cast<const char*>(GuestToHost(base, name)),
                 reinterpret_cast<const char*>(GuestToHost(base, UserName(w, user))), length) != 0;
}

void MakeCurrent(PPCContext& ctx, uint8_t* base, WatcherRef w, uint8_t user) {
  ppc::Call(ctx, base, sub_8210D590, w, user);
}

void RaiseEvent(uint8_t* base, WatcherRef w, uint32_t reason) {
  kProfileEventReason.Store(base, w, reason);
  kProfileEvent.Store(base, w, 1);
}

void UiShownOrHidden(PPCContext& ctx, uint8_t* base, WatcherRef w) {
  const bool shown = kNotificationParam.Load(base, w) != 0;
  const uint32_t closed = kUiClosedCallback.Load(base, w);
  if (!shown && kSystemUiShown.Load(base, w) == 1 && closed != 0) {
    ppc::CallAddress(ctx, base, closed, kUiClosedArgument.Load(base, w));
  }
  kSystemUiShown.Store(base, w, shown ? 1 : 0);
  if (kProfileEvent.Load(base, w) != 0 || shown) return;
  const uint8_t current = kCurrentUser.Load(base, w);
  if (kAwaitingSignIn.Load(base, w) == 1) {
    if (current != 0xFF) {
      kAwaitingSignIn.Store(base, w, 0);
      return;
    }
    ppc::Call(ctx, base, sub_821E6928, main_game::kFrontEndManager, w + kPromptTitleKey,
              w + kPromptMessageKey, kPromptKind, kPromptAnswer, w, 5u, 0u);
    return;
  }
  if (Valid(current) && NameDiffers(ctx, base, w, current, kUserNameSize))
    RaiseEvent(base, w, kReplaced);
}

void SignInChanged(PPCContext& ctx, uint8_t* base, WatcherRef w) {
  const uint32_t mask = kNotificationParam.Load(base, w);
  if (kProfileEvent.Load(base, w) != 0) return;
  const uint8_t current = kCurrentUser.Load(base, w);
  if (Valid(current)) {
    ppc::GuestStackFrame frame(ctx, base, 16);
    if (ppc::Call(ctx, base, sub_825AECE0, current, frame.local()).u32() != 0) {
      RaiseEvent(base, w, kSignedOut);
      return;
    }
  }
  if (kSettingsRefreshPending.Load(base, w) != 0) {
    if (main_game::kPlayer0HoldsController.Load(base, main_game::kGame) != 0) {
      const uint8_t user = LoadU8(base, main_game::kGame + main_game::kPlayerControllerNumbers);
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
    if (ppc::Call(ctx, base, sub_821E6A10, main_game::kFrontEndManager, kPromptAnswer).boolean())
      ppc::Call(ctx, base, sub_821E69F0, main_game::kFrontEndManager);
  }
}

void SettingsChanged(PPCContext& ctx, uint8_t* base, WatcherRef w) {
  const uint32_t mask = kNotificationParam.Load(base, w);
  for (uint32_t u = 0; u < 2; ++u) {
    if ((mask >> u & 1) == 0) continue;
    ppc::GuestStackFrame frame(ctx, base, 16);
    const uint32_t result = frame.local();
    StoreU32(base, result, 0);
    StoreU32(base, result + 4, 0);
    ppc::Call(ctx, base, sub_8210D6C0, w, u, result);
    StoreU8(base, G + kProfileValues + u, static_cast<uint8_t>(LoadU32(base, result + 4)));
    ppc::Call(ctx, base, sub_82113A78, G);
  }
}
}  // namespace

// Notification handler. r3 = the watcher; returns 1.
PPC_FUNC_IMPL(__imp__sub_8211A320) {
  const WatcherRef w(ctx.r3.u32);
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
