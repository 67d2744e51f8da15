#include "rex/system/achievement_manager.h"

namespace rex::system {

uint64_t AchievementManager::RegisterNotificationCallback(NotificationCallback callback) {
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  callbacks_[id] = std::move(callback);
  return id;
}

void AchievementManager::UnregisterCallback(uint64_t id) {
  std::lock_guard lock(mutex_);
  callbacks_.erase(id);
}

size_t AchievementManager::callback_count() const {
  std::lock_guard lock(mutex_);
  return callbacks_.size();
}

void AchievementManager::SetTitleAchievements(uint32_t title_id,
                                              std::vector<Achievement> achievements) {
  std::lock_guard lock(mutex_);
  title_id_ = title_id;
  achievements_ = std::move(achievements);
}

std::vector<Achievement> AchievementManager::achievements() const {
  std::lock_guard lock(mutex_);
  return achievements_;
}

bool AchievementManager::Unlock(uint32_t achievement_id) {
  AchievementEvent event;
  std::vector<NotificationCallback> to_call;
  {
    std::lock_guard lock(mutex_);
    Achievement* found = nullptr;
    for (Achievement& a : achievements_) {
      if (a.id == achievement_id) found = &a;
    }
    if (!found || found->unlocked) return false;
    found->unlocked = true;
    event =
        AchievementEvent{title_id_, found->id, found->name, found->description, found->gamerscore};
    for (auto& [id, cb] : callbacks_) to_call.push_back(cb);
  }
  // Outside the lock: a callback may register or unregister.
  for (auto& cb : to_call) cb(event);
  return true;
}

}  // namespace rex::system
