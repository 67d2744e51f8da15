// The runtime's overlay dialogs, each drawn by the ImGui drawer while it lives.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "rex/system/achievement_manager.h"

struct ImGuiIO;

namespace rex {
class LogCaptureSink;
class Runtime;
}  // namespace rex

namespace rex::ui {

class ImGuiDrawer;
class ImmediateDrawer;

// Figures the guest side reports for the debug overlay.
struct FrameStats {
  double frames_per_second = 0;
  double frame_time_ms = 0;
  uint64_t frame_count = 0;
};

class ImGuiDialog {
 public:
  explicit ImGuiDialog(ImGuiDrawer* drawer);
  virtual ~ImGuiDialog();
  ImGuiDialog(const ImGuiDialog&) = delete;
  ImGuiDialog& operator=(const ImGuiDialog&) = delete;

  void Draw(ImGuiIO& io) { OnDraw(io); }
  ImGuiDrawer* drawer() const { return drawer_; }

 protected:
  virtual void OnDraw(ImGuiIO& io) = 0;

 private:
  ImGuiDrawer* drawer_;
};

// Frame rate of the overlay and, when a provider is given, the guest's own figures.
class DebugOverlayDialog final : public ImGuiDialog {
 public:
  using Provider = std::function<FrameStats()>;
  DebugOverlayDialog(ImGuiDrawer* drawer, Provider provider);
  void SetFrameStatsProvider(Provider provider) { provider_ = std::move(provider); }

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  Provider provider_;
};

// The captured log lines, newest at the bottom.
class ConsoleDialog final : public ImGuiDialog {
 public:
  ConsoleDialog(ImGuiDrawer* drawer, std::shared_ptr<LogCaptureSink> sink);

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::shared_ptr<LogCaptureSink> sink_;
  uint64_t seen_total_ = 0;
};

// The runtime flags and their values, with the configuration file they are read from.
class SettingsDialog final : public ImGuiDialog {
 public:
  SettingsDialog(ImGuiDrawer* drawer, std::filesystem::path config_path);

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  std::filesystem::path config_path_;
};

// The title's achievements and which are unlocked.
class AchievementsOverlayDialog final : public ImGuiDialog {
 public:
  AchievementsOverlayDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer,
                            Runtime* runtime, system::AchievementManager* manager);

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  system::AchievementManager* manager_;
};

// Shows achievement events as they arrive (from any thread).
class AchievementNotificationDialog : public ImGuiDialog {
 public:
  using ImGuiDialog::ImGuiDialog;
  virtual void OnAchievementEvent(const system::AchievementEvent& event) = 0;
};

// A notice in the top right corner for a few seconds per unlocked achievement.
class AchievementToastDialog final : public AchievementNotificationDialog {
 public:
  static constexpr std::chrono::seconds kShowFor{5};
  AchievementToastDialog(ImGuiDrawer* drawer, ImmediateDrawer* immediate_drawer, Runtime* runtime);
  void OnAchievementEvent(const system::AchievementEvent& event) override;
  size_t pending() const;

 protected:
  void OnDraw(ImGuiIO& io) override;

 private:
  mutable std::mutex mutex_;
  std::deque<system::AchievementEvent> queue_;
  std::chrono::steady_clock::time_point shown_since_{};
  bool showing_ = false;
};

}  // namespace rex::ui
