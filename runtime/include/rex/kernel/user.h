// The console's users as the runtime gives them to the title: one player, signed in at user
// index 0 for the whole run, named by --gamertag ("PLAYER" when it is empty); signed in online
// when --online is set, otherwise locally. Also the user contexts and properties the title sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rex::kernel {

inline constexpr uint32_t kUserCount = 4;
inline constexpr uint32_t kUserNameCapacity = 16;  // bytes, terminator included

enum SignInState : uint32_t {
  kNotSignedIn = 0,
  kSignedInLocally = 1,
  kSignedInOnline = 2,
};

// The signed-in player's name: at most 15 bytes, cut at a character boundary.
std::string SignedInUserName();
// The id of a local (offline) profile of that name: 0xE000 in the top 16 bits, the console's
// mark of such an id, and the low 48 bits of the name's 64-bit FNV-1a hash below them.
uint64_t LocalXuid(std::string_view name);

bool IsUserSignedIn(uint32_t user_index);
SignInState UserSignInState(uint32_t user_index);
// The signed-in player's id (only meaningful for a signed-in user index).
uint64_t SignedInUserXuid();
// Bit u set for each signed-in user index u.
uint32_t SignedInUserMask();

// User contexts and properties as the title last set them; nothing when never set.
void SetUserContext(uint32_t user_index, uint32_t context_id, uint32_t value);
std::optional<uint32_t> UserContext(uint32_t user_index, uint32_t context_id);
void SetUserProperty(uint32_t user_index, uint32_t property_id, std::vector<uint8_t> value);
std::optional<std::vector<uint8_t>> UserProperty(uint32_t user_index, uint32_t property_id);

}  // namespace rex::kernel
