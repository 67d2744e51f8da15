// `SignInWatcher`: the system-notification listener embedded in `MainGameObject` at
// +0x738A0 (main_game::kSignInWatcher). It follows the system interface and the signed-in
// profile that drives the game. Fields are offsets from the watcher.
#pragma once

#include <cstdint>

#include "game/core/main_game_object.h"
#include "rex/memory/field.h"

namespace sign_in {

// The watcher inside the main game object.
constexpr uint32_t kWatcher = main_game::kMainGameObject + main_game::kSignInWatcher;

constexpr rex::UntypedField<uint32_t> kNotificationId{0x04};
constexpr rex::UntypedField<uint32_t> kNotificationParam{0x08};
// Per-user records, one per user index 0..3, 48 bytes apart.
constexpr uint32_t kUserStride = 48;
constexpr uint32_t kUserIds = 0x20;    // u64 id of each user
constexpr uint32_t kUserNames = 0x2A;  // char[16] name of each user
constexpr uint32_t kUserNameSize = 16;
constexpr rex::UntypedField<uint8_t> kAwaitedUser{0xD9};
constexpr rex::UntypedField<uint8_t> kCurrentUser{0xDB};  // user driving the game; 0xFF = none
constexpr rex::UntypedField<uint8_t> kAwaitingSignIn{0xDC};
constexpr rex::UntypedField<uint8_t> kAwaitingSignInAlt{0xDD};
constexpr rex::UntypedField<uint8_t> kSystemUiShown{0xDE};
// Set when the current profile signed out or changed; the frame head then runs the relaunch
// request until the game quits.
constexpr rex::UntypedField<uint8_t> kProfileEvent{0xDF};
constexpr rex::UntypedField<uint8_t> kPopupShown{0xE0};
constexpr rex::UntypedField<uint8_t> kRelaunchConfirmed{0xE1};
constexpr rex::UntypedField<uint8_t> kSettingsRefreshPending{0xE2};
constexpr rex::UntypedField<uint32_t> kProfileEventReason{0xE4};
constexpr uint32_t kPromptMessageKey = 0xE8;
constexpr uint32_t kPromptTitleKey = 0x168;
constexpr rex::UntypedField<uint32_t> kUiClosedCallback{0x328};
constexpr rex::UntypedField<uint32_t> kUiClosedArgument{0x32C};

// The stored id and name of user `user`.
constexpr uint32_t UserId(uint32_t watcher, uint32_t user) {
  return watcher + kUserIds + kUserStride * user;
}
constexpr uint32_t UserName(uint32_t watcher, uint32_t user) {
  return watcher + kUserNames + kUserStride * user;
}

// The stored name of the current user (the signed-in user's record of the online requests).
inline uint32_t CurrentUserName(const uint8_t* base) {
  return UserName(kWatcher, kCurrentUser.Load(base, kWatcher));
}

}  // namespace sign_in
