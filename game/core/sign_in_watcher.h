// `SignInWatcher`: the system-notification listener embedded in `MainGameObject` at
// +0x738A0 (guest 0x828B9E80). It follows the system interface and the signed-in profile that
// drives the game. Known by fragments; each field is declared once here. Other name: the
// `SigninManager` of the framework's sign-in routines.
#pragma once

#include <cstdint>

#include "rex/memory/field.h"

namespace sign_in {

struct SignInWatcher;
using WatcherRef = rex::GuestRef<SignInWatcher>;
template <typename T>
using WatcherField = rex::Field<SignInWatcher, T>;

// The watcher inside the main game object (`MainGameObject` +0x738A0).
constexpr WatcherRef kWatcher{0x828B9E80};

constexpr WatcherField<uint32_t> kNotificationId{0x04};
constexpr WatcherField<uint32_t> kNotificationParam{0x08};
constexpr WatcherField<uint8_t> kNotificationPending{0x0C};
constexpr WatcherField<uint32_t> kListenerHandle{0x10};
// Per-user records, one per user index 0..3, 48 bytes apart.
constexpr uint32_t kUserStride = 48;
constexpr uint32_t kUserStates = 0x18;    // u32 sign-in state (2 = signed in online)
constexpr uint32_t kUserBytes = 0x28;     // u8, 0xFF when reset
constexpr uint32_t kUserPresent = 0x29;   // u8: the console gave an id at the last refresh
constexpr uint32_t kUserChoices = 0x3C;   // u8 first profile choice, then 3 bytes
constexpr uint32_t kUserSettings = 0x40;  // u32 value of profile setting 0x10040003
constexpr uint32_t kUserIds = 0x20;       // u64 id of each user
constexpr uint32_t kUserNames = 0x2A;     // char[16] name of each user
constexpr uint32_t kUserNameSize = 16;
constexpr WatcherField<int8_t> kPromptSlot{0xD8};  // player slot of the current prompt
constexpr WatcherField<uint8_t> kAwaitedUser{0xD9};
constexpr WatcherField<uint8_t> kPromptMode{0xDA};   // 0 any sign-in, else online-enabled
constexpr WatcherField<uint8_t> kCurrentUser{0xDB};  // user driving the game; 0xFF = none
constexpr WatcherField<uint8_t> kAwaitingSignIn{0xDC};
constexpr WatcherField<uint8_t> kAwaitingSignInAlt{0xDD};
constexpr WatcherField<uint8_t> kSystemUiShown{0xDE};
// Set when the current profile signed out or changed; the frame head then runs the relaunch
// request until the game quits.
constexpr WatcherField<uint8_t> kProfileEvent{0xDF};
constexpr WatcherField<uint8_t> kPopupShown{0xE0};
constexpr WatcherField<uint8_t> kRelaunchConfirmed{0xE1};
constexpr WatcherField<uint8_t> kSettingsRefreshPending{0xE2};
constexpr WatcherField<uint32_t> kProfileEventReason{0xE4};
constexpr uint32_t kPromptMessageKey = 0xE8;
constexpr uint32_t kPromptTitleKey = 0x168;
constexpr uint32_t kProblemMessageKey = 0x1A8;  // kind-1 popup; title at 0x228
constexpr uint32_t kProblemTitleKey = 0x228;
constexpr uint32_t kOtherMessageKey = 0x268;  // kind-2 and kind-3 popup; title at 0x2E8
constexpr uint32_t kOtherTitleKey = 0x2E8;
constexpr WatcherField<uint32_t> kUiClosedCallback{0x328};
constexpr WatcherField<uint32_t> kUiClosedArgument{0x32C};
constexpr WatcherField<uint8_t> kLanguageChosen{0x330};
constexpr WatcherField<uint32_t> kChosenLanguage{0x334};

// The guest addresses of the stored id and name of user `user`.
constexpr uint32_t UserId(WatcherRef watcher, uint32_t user) {
  return watcher + (kUserIds + kUserStride * user);
}
constexpr uint32_t UserName(WatcherRef watcher, uint32_t user) {
  return watcher + (kUserNames + kUserStride * user);
}

// The stored name of the current user (the signed-in user's record of the online requests).
inline uint32_t CurrentUserName(const uint8_t* base) {
  return UserName(kWatcher, kCurrentUser.Load(base, kWatcher));
}

}  // namespace sign_in
