#include "rex/kernel/user.h"

#include <map>
#include <mutex>
#include <utility>

#include "rex/cvar.h"

REXCVAR_DECLARE(std::string, gamertag);
REXCVAR_DECLARE(bool, online);

namespace rex::kernel {

namespace {

constexpr std::string_view kDefaultName = "PLAYER";
constexpr uint64_t kLocalXuidMark = 0xE000000000000000ull;
constexpr uint64_t kLocalXuidBits = 0x0000FFFFFFFFFFFFull;

struct Settings {
  std::mutex mutex;
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> contexts;
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint8_t>> properties;
};

Settings& settings() {
  static Settings* s = new Settings();
  return *s;
}

}  // namespace

std::string SignedInUserName() {
  std::string name = REXCVAR_GET(gamertag);
  if (name.empty()) return std::string(kDefaultName);
  if (name.size() < kUserNameCapacity) return name;
  size_t end = kUserNameCapacity - 1;
  // Back up over UTF-8 continuation bytes so that no character is cut in half.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  name.resize(end);
  return name;
}

uint64_t LocalXuid(std::string_view name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return kLocalXuidMark | (hash & kLocalXuidBits);
}

bool IsUserSignedIn(uint32_t user_index) { return user_index == 0; }

SignInState UserSignInState(uint32_t user_index) {
  if (!IsUserSignedIn(user_index)) return kNotSignedIn;
  return REXCVAR_GET(online) ? kSignedInOnline : kSignedInLocally;
}

uint64_t SignedInUserXuid() { return LocalXuid(SignedInUserName()); }

uint32_t SignedInUserMask() {
  uint32_t mask = 0;
  for (uint32_t u = 0; u < kUserCount; ++u) {
    if (IsUserSignedIn(u)) mask |= 1u << u;
  }
  return mask;
}

void SetUserContext(uint32_t user_index, uint32_t context_id, uint32_t value) {
  std::lock_guard lock(settings().mutex);
  settings().contexts[{user_index, context_id}] = value;
}

std::optional<uint32_t> UserContext(uint32_t user_index, uint32_t context_id) {
  std::lock_guard lock(settings().mutex);
  auto it = settings().contexts.find({user_index, context_id});
  if (it == settings().contexts.end()) return std::nullopt;
  return it->second;
}

void SetUserProperty(uint32_t user_index, uint32_t property_id, std::vector<uint8_t> value) {
  std::lock_guard lock(settings().mutex);
  settings().properties[{user_index, property_id}] = std::move(value);
}

std::optional<std::vector<uint8_t>> UserProperty(uint32_t user_index, uint32_t property_id) {
  std::lock_guard lock(settings().mutex);
  auto it = settings().properties.find({user_index, property_id});
  if (it == settings().properties.end()) return std::nullopt;
  return it->second;
}

}  // namespace rex::kernel
