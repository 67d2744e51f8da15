// The application object of a game program on the runtime: folders, configuration and
// logging, the window with its overlays, runtime construction, guest launch and shutdown.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "rex/logging.h"
#include "rex/runtime/image_info.h"
#include "rex/system/runtime.h"
#include "rex/ui/imgui_dialogs.h"
#include "rex/ui/ui_event.h"
#include "rex/ui/windowed_app.h"

struct ImFontAtlas;
struct ImGuiStyle;

namespace rex {

class LogCaptureSink;
namespace system {
class AchievementManager;
class XThread;
}  // namespace system
namespace ui {
class ImGuiDrawer;
class ImmediateDrawer;
class Presenter;
class Window;
struct Style;
}  // namespace ui

class ReXApp : public ui::WindowedApp, public ui::WindowListener, public ui::WindowInputListener {
 public:
  using ResumeCallback = std::function<void(PathConfig)>;
  using FrameStatsProvider = std::function<ui::FrameStats()>;

  ReXApp(ui::WindowedAppContext& app_context, std::string name, PPCImageInfo image,
         std::string second_text);
  ~ReXApp() override;

  virtual bool OnInitialize();
  virtual void OnDestroy();

  ResumeCallback MakeResumeCallback();
  // Requires a constructed runtime.
  system::AchievementManager* achievements();
  void SetGuestFrameStats(FrameStatsProvider provider);

 protected:
  // Hooks for subclasses.
  virtual void OnPreSetup(RuntimeConfig&) {}
  virtual void OnLoadXexImage(std::string&) {}
  virtual void OnPostSetup() {}
  virtual void OnCreateDialogs(ui::ImGuiDrawer*) {}
  virtual void OnShutdown() {}
  virtual void OnConfigurePaths(PathConfig&) {}
  virtual void OnConfigureLogging(LogConfig&) {}
  virtual std::optional<PathConfig> OnFinalizePaths(const PathConfig& paths, ResumeCallback) {
    return paths;
  }
  virtual void OnConfigureFonts(ImFontAtlas*) {}
  virtual void OnConfigureStyle(ImGuiStyle&, ui::Style&) {}
  virtual void OnPostInitLogging() {}
  virtual void OnPostLoadXexImage() {}
  virtual void OnPreLaunchModule() {}
  virtual void OnPostLaunchModule(system::XThread*) {}
  virtual void OnGuestThreadExit(system::XThread*) {}
  virtual std::unique_ptr<ui::ImmediateDrawer> OnCreateImmediateDrawer();
  virtual void OnWindowResized(unsigned, unsigned) {}
  virtual void OnWindowPixelSizeChanged(unsigned, unsigned) {}
  virtual bool OnWindowCloseRequested() { return true; }
  virtual void OnWindowFocusChanged(bool) {}
  virtual void OnDpiScaleChanged(float) {}
  virtual void OnWindowMinimized() {}
  virtual void OnWindowRestored() {}

  // Start-up steps.
  virtual std::unique_ptr<ui::ImGuiDialog> CreateAchievementsOverlay();
  virtual std::unique_ptr<ui::AchievementNotificationDialog> CreateAchievementNotificationDialog();
  virtual bool SetupEnvironment();
  virtual bool ConstructRuntime(const PathConfig& paths);
  virtual bool SetupPresentation();
  virtual void LaunchModule();

  // Window events.
  void OnClosing(ui::UIEvent& event) override;
  void OnCloseRequested(ui::UIEvent& event) override;
  void OnResize(ui::UISetupEvent& event) override;
  void OnDpiChanged(ui::UISetupEvent& event) override;
  void OnGotFocus(ui::UISetupEvent& event) override;
  void OnLostFocus(ui::UISetupEvent& event) override;
  void OnMinimized(ui::UIEvent& event) override;
  void OnRestored(ui::UIEvent& event) override;
  void OnKeyDown(ui::KeyEvent& event) override;

  void SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer);

  const PPCImageInfo& image_info() const { return image_info_; }
  Runtime* runtime() const { return runtime_.get(); }
  ui::Window* window() const { return window_.get(); }

 private:
  void LaunchStep();
  void ToggleDebugOverlay();
  void ToggleConsole();
  void ToggleSettings();
  void ToggleAchievements();
  void UpdateOpenDialogs();

  // State a detached timer thread may still reach after the application is gone.
  struct Shared {
    std::mutex mutex;
    bool alive = true;
  };

  PPCImageInfo image_info_;
  PathConfig paths_;
  RuntimeConfig runtime_config_;
  std::filesystem::path game_data_root_, user_data_root_, update_data_root_, cache_root_,
      metadata_root_;
  std::unique_ptr<Runtime> runtime_;
  std::unique_ptr<ui::Window> window_;
  std::thread title_wait_thread_;
  std::atomic<bool> closing_{false};
  std::unique_ptr<ui::ImmediateDrawer> immediate_drawer_;
  std::unique_ptr<ui::ImGuiDrawer> imgui_drawer_;
  std::shared_ptr<LogCaptureSink> log_capture_sink_;
  std::unique_ptr<ui::DebugOverlayDialog> debug_overlay_;
  std::unique_ptr<ui::ConsoleDialog> console_;
  std::unique_ptr<ui::SettingsDialog> settings_dialog_;
  std::unique_ptr<ui::ImGuiDialog> achievements_overlay_;
  std::shared_ptr<ui::AchievementNotificationDialog> achievement_notification_dialog_;
  uint64_t achievement_callback_id_ = 0;
  FrameStatsProvider guest_frame_stats_;
  std::filesystem::path config_path_;
  std::atomic<bool> dialogs_open_{false};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace rex
