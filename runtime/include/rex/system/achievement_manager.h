// The title's achievements and who is told when one is unlocked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace rex::system {

struct Achievement {
  uint32_t id = 0;
  std::string name;
  std::string description;
  uint32_t gamerscore = 0;
  bool unlocked = false;
};

struct AchievementEvent {
  uint32_t title_id = 0;
  uint32_t achievement_id = 0;
  std::string name;
  std::string description;
  uint32_t gamerscore = 0;
};

class AchievementManager {
 public:
  using NotificationCallback = std::function<void(const AchievementEvent&)>;

  // Ids start at 1; 0 never names a registration.
  uint64_t RegisterNotificationCallback(NotificationCallback callback);
  void UnregisterCallback(uint64_t id);
  size_t callback_count() const;

  void SetTitleAchievements(uint32_t title_id, std::vector<Achievement> achievements);
  std::vector<Achievement> achievements() const;
  // Unlocks an achievement and tells every callback; false when it is unknown or already
  // unlocked.
  bool Unlock(uint32_t achievement_id);

 private:
  mutable std::mutex mutex_;
  uint32_t title_id_ = 0;
  std::vector<Achievement> achievements_;
  std::map<uint64_t, NotificationCallback> callbacks_;
  uint64_t next_id_ = 1;
};

}  // namespace rex::system
