#include "rex_app.h"

#include <fmt/format.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "rex/audio/audio_system.h"
#include "rex/cvar.h"
#include "rex/filesystem/paths.h"
#include "rex/input/input_system.h"
#include "rex/kernel/startup.h"
#include "rex/system/graphics_system.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"
#include "rex/ui/imgui_drawer.h"
#include "rex/ui/keybinds.h"
#include "rex/ui/log_capture_sink.h"
#include "rex/ui/message_box.h"
#include "rex/ui/presenter.h"
#include "rex/ui/window.h"
#include "rex/ui/windowed_app_context.h"

REXCVAR_DEFINE(std::string, gpu_plugin, "", "GPU",
               "GPU plugin to load at startup (e.g. 'xenos', 'plume'); empty uses gpu_backend");
REXCVAR_DEFINE_ALLOWED(
    std::string, gpu_backend, "xenos", "GPU",
    "Default GPU backend when gpu_plugin is empty: xenos (PM4 emulation) or plume (D3D hook path)",
    "xenos", "plume");

REXCVAR_DECLARE(std::string, game_data_root);
REXCVAR_DECLARE(std::string, user_data_root);
REXCVAR_DECLARE(std::string, update_data_root);
REXCVAR_DECLARE(std::string, cache_root);
REXCVAR_DECLARE(std::string, metadata_root);
REXCVAR_DECLARE(std::string, log_level);
REXCVAR_DECLARE(bool, log_verbose);
REXCVAR_DECLARE(bool, fullscreen);
REXCVAR_DECLARE(int32_t, rexcrt_heap_size_mb);

namespace rex {

namespace {

constexpr const char* kWindowTitleSuffix = " [rex-v0.10.0.0-dev.unknown-Release]";
constexpr const char* kEntryPath = "game:\\default.xex";
constexpr int kOverlayOrder = 64;

std::shared_ptr<spdlog::logger> core() { return GetLogger("core"); }

// The shots taken by this process, numbered from 1.
std::atomic<uint64_t> g_screenshot_count{0};

void SaveScreenshot() {
  uint64_t number = ++g_screenshot_count;
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  std::string file = fmt::format("logs/shots/shot-{}.png", ms);
  // Only the process id and a file name made here enter the command.
  std::string command = "mkdir -p logs/shots && import -window \"$(xdotool search --pid " +
                        std::to_string(::getpid()) + " | tail -1)\" '" + file + "' 2>/dev/null";
  std::thread([number, command, file] {
    int rc = std::system(command.c_str());
    int status = rc == -1 ? -1 : (WIFEXITED(rc) ? WEXITSTATUS(rc) : rc);
    if (status == 0) {
      core()->info("screenshot #{} saved to {}", number, file);
    } else {
      core()->warn("screenshot #{} failed (import/xdotool status {})", number, status);
    }
  }).detach();
}

// The number given by the leading decimal digits of `text` (0 when there are none).
uint64_t LeadingNumber(const char* text) {
  uint64_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + uint64_t(*p - '0');
    if (value > 100000000ull) return 100000000ull;  // over three years: as good as never
  }
  return value;
}

void ShowError(const std::string& text) {
  core()->error("{}", text);
  ShowSimpleMessageBox(SimpleMessageBoxType::kError, text);
}

}  // namespace

ReXApp::ReXApp(ui::WindowedAppContext& app_context, std::string name, PPCImageInfo image,
               std::string second_text)
    : ui::WindowedApp(app_context, std::move(name), std::move(second_text)), image_info_(image) {}

ReXApp::~ReXApp() {
  std::lock_guard lock(shared_->mutex);
  shared_->alive = false;
}

bool ReXApp::OnInitialize() {
  if (!SetupEnvironment()) return false;
  if (!SetupPresentation()) return false;
  std::optional<PathConfig> paths = OnFinalizePaths(paths_, MakeResumeCallback());
  if (!paths) return true;  // the subclass finishes start-up through the resume callback
  if (!ConstructRuntime(*paths)) return false;
  LaunchModule();
  return true;
}

ReXApp::ResumeCallback ReXApp::MakeResumeCallback() {
  return [this](PathConfig paths) {
    if (closing_.load()) return;
    if (ConstructRuntime(paths)) {
      LaunchModule();
    } else {
      app_context().QuitFromUIThread();
    }
  };
}

system::AchievementManager* ReXApp::achievements() {
  return runtime_->kernel_state()->achievement_manager();
}

void ReXApp::SetGuestFrameStats(FrameStatsProvider provider) {
  guest_frame_stats_ = std::move(provider);
  if (debug_overlay_) debug_overlay_->SetFrameStatsProvider(guest_frame_stats_);
}

std::unique_ptr<ui::ImmediateDrawer> ReXApp::OnCreateImmediateDrawer() { return nullptr; }

// ---- Folders, configuration and logging ----

bool ReXApp::SetupEnvironment() {
  PathConfig paths;
  paths.game_data_root = REXCVAR_GET(game_data_root);
  paths.user_data_root = REXCVAR_GET(user_data_root);
  if (paths.user_data_root.empty()) paths.user_data_root = filesystem::GetUserFolder() / name();
  paths.update_data_root = REXCVAR_GET(update_data_root);
  paths.cache_root = REXCVAR_GET(cache_root);
  if (paths.cache_root.empty()) paths.cache_root = paths.user_data_root / "cache";
  paths.metadata_root = REXCVAR_GET(metadata_root);
  std::filesystem::path exe_folder = filesystem::GetExecutableFolder();
  paths.config_path = exe_folder / (name() + ".toml");
  OnConfigurePaths(paths);

  paths_ = paths;
  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;
  config_path_ = paths.config_path;

  std::error_code ec;
  bool have_config = std::filesystem::exists(config_path_, ec);
  if (have_config) cvar::LoadConfig(config_path_);

  std::string level = REXCVAR_GET(log_level);
  if (REXCVAR_GET(log_verbose) && level == "info") level = "trace";
  LogConfig log_config = BuildLogConfig(level, ParseCategoryLevelsFromConfig(config_path_));
  log_config.app_name = name();
  log_config.log_dir = exe_folder / "logs";
  OnConfigureLogging(log_config);
  ApplyLogCvarOverrides(log_config);
  InitLogging(log_config);
  RegisterLogLevelCallback();

  log_capture_sink_ = std::make_shared<LogCaptureSink>();
  AddSink(log_capture_sink_);
  RegisterLogCategory("core");

  OnPostInitLogging();

  auto log = core();
  if (have_config) log->debug("Loaded config: {}", config_path_.string());
  log->debug("{} starting", name());
  if (!game_data_root_.empty()) log->debug("  Game directory: {}", game_data_root_.string());
  if (!user_data_root_.empty()) log->debug("  User data:      {}", user_data_root_.string());
  if (!update_data_root_.empty()) log->debug("  Update data:    {}", update_data_root_.string());
  log->debug("  Cache root:     {}", cache_root_.string());
  if (!metadata_root_.empty()) log->debug("  Metadata root:  {}", metadata_root_.string());
  return true;
}

// ---- Presentation, window and overlays ----

bool ReXApp::SetupPresentation() {
  std::string plugin = REXCVAR_GET(gpu_plugin);
  if (plugin.empty()) plugin = REXCVAR_GET(gpu_backend);
  runtime_config_.gpu_plugin = plugin;
  runtime_config_.audio_factory = [](runtime::FunctionDispatcher* dispatcher) {
    return audio::sdl::SDLAudioSystem::Create(dispatcher);
  };
  runtime_config_.input_factory = [](bool keyboard_and_mouse) {
    return input::CreateDefaultInputSystem(keyboard_and_mouse);
  };
  runtime_config_.kernel_initializer = &kernel::InitializeKernel;

  OnPreSetup(runtime_config_);

  if (!runtime_config_.graphics && !plugin.empty()) {
    runtime_config_.graphics = system::LoadGpuPlugin(plugin, "any");
    if (!runtime_config_.graphics) {
      ShowError(fmt::format("Failed to load GPU plugin '{}'. See log for details.", plugin));
      return false;
    }
  }
  system::IGraphicsSystem* graphics = runtime_config_.graphics.get();
  if (graphics) {
    uint32_t status = graphics->SetupPresentation(&app_context());
    if (XFailed(status)) {
      core()->error("Graphics presentation setup failed: {:08X}", status);
      return false;
    }
  }

  window_ = ui::Window::Create(app_context(), name());
  if (!window_) {
    core()->error("Failed to create window");
    return false;
  }
  window_->SetTitle(name() + kWindowTitleSuffix);
  window_->AddListener(this);
  window_->AddInputListener(this, 0);
  if (plugin == "plume") window_->set_host_presentation(1);

  if (REXCVAR_GET(fullscreen)) window_->SetFullscreen(true);
  cvar::RegisterChangeCallback("fullscreen", [this](const std::string& flag) {
    if (!window_) return;
    std::optional<cvar::FlagInfo> info = cvar::FindFlag(flag);
    std::string value = info ? info->last_text : std::string();
    window_->SetFullscreen(value == "1" || value == "yes" || value == "true");
  });

  window_->Open();

  if (graphics) {
    graphics->AttachWindow(window_.get());
    if (ui::Presenter* presenter = graphics->presenter()) {
      if (ui::GraphicsProvider* provider = graphics->provider()) {
        immediate_drawer_ = provider->CreateImmediateDrawer();
        if (immediate_drawer_) {
          immediate_drawer_->SetPresenter(presenter);
          SetupOverlays(presenter, immediate_drawer_.get());
        }
      }
      window_->SetPresenter(presenter);
    }
  } else {
    immediate_drawer_ = OnCreateImmediateDrawer();
    if (immediate_drawer_) SetupOverlays(nullptr, immediate_drawer_.get());
  }
  return true;
}

void ReXApp::SetupOverlays(ui::Presenter* presenter, ui::ImmediateDrawer* immediate_drawer) {
  imgui_drawer_ = std::make_unique<ui::ImGuiDrawer>(
      window_.get(), kOverlayOrder, [this](ImFontAtlas* atlas) { OnConfigureFonts(atlas); },
      [this](ImGuiStyle& imgui_style, ui::Style& style) { OnConfigureStyle(imgui_style, style); });
  imgui_drawer_->SetPresenter(presenter);
  imgui_drawer_->SetImmediateDrawer(immediate_drawer);

  ui::RegisterBind("bind_debug_overlay", "F3", "Toggle debug overlay",
                   [this] { ToggleDebugOverlay(); });
  ui::RegisterBind("bind_console", "Backtick", "Toggle console overlay",
                   [this] { ToggleConsole(); });
  ui::RegisterBind("bind_settings", "F4", "Toggle settings overlay", [this] { ToggleSettings(); });
  ui::RegisterBind("bind_screenshot", "F9", "Save a screenshot to logs/shots",
                   [] { SaveScreenshot(); });
  ui::RegisterBind("bind_achievements", "F7", "Toggle achievements overlay",
                   [this] { ToggleAchievements(); });

  OnCreateDialogs(imgui_drawer_.get());
}

void ReXApp::UpdateOpenDialogs() {
  dialogs_open_.store(debug_overlay_ || console_ || settings_dialog_ || achievements_overlay_);
}

void ReXApp::ToggleDebugOverlay() {
  if (debug_overlay_) {
    debug_overlay_.reset();
  } else if (imgui_drawer_) {
    debug_overlay_ =
        std::make_unique<ui::DebugOverlayDialog>(imgui_drawer_.get(), guest_frame_stats_);
  }
  UpdateOpenDialogs();
}

void ReXApp::ToggleConsole() {
  if (console_) {
    console_.reset();
  } else if (imgui_drawer_) {
    console_ = std::make_unique<ui::ConsoleDialog>(imgui_drawer_.get(), log_capture_sink_);
  }
  UpdateOpenDialogs();
}

void ReXApp::ToggleSettings() {
  if (settings_dialog_) {
    settings_dialog_.reset();
  } else if (imgui_drawer_) {
    settings_dialog_ = std::make_unique<ui::SettingsDialog>(imgui_drawer_.get(), config_path_);
  }
  UpdateOpenDialogs();
}

void ReXApp::ToggleAchievements() {
  if (achievements_overlay_) {
    achievements_overlay_.reset();
  } else {
    achievements_overlay_ = CreateAchievementsOverlay();
  }
  UpdateOpenDialogs();
}

std::unique_ptr<ui::ImGuiDialog> ReXApp::CreateAchievementsOverlay() {
  if (!runtime_ || !runtime_->kernel_state() || !imgui_drawer_ || !immediate_drawer_)
    return nullptr;
  return std::make_unique<ui::AchievementsOverlayDialog>(
      imgui_drawer_.get(), immediate_drawer_.get(), runtime_.get(),
      runtime_->kernel_state()->achievement_manager());
}

std::unique_ptr<ui::AchievementNotificationDialog> ReXApp::CreateAchievementNotificationDialog() {
  if (!imgui_drawer_ || !immediate_drawer_ || !runtime_) return nullptr;
  return std::make_unique<ui::AchievementToastDialog>(imgui_drawer_.get(), immediate_drawer_.get(),
                                                      runtime_.get());
}

// ---- Runtime construction, launch and shutdown ----

bool ReXApp::ConstructRuntime(const PathConfig& paths) {
  if (paths.game_data_root.empty()) {
    ShowError("--game_data_root was not provided.");
    return false;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(paths.game_data_root, ec)) {
    ShowError(fmt::format("--game_data_root does not exist: {}", paths.game_data_root.string()));
    return false;
  }
  game_data_root_ = paths.game_data_root;
  user_data_root_ = paths.user_data_root;
  update_data_root_ = paths.update_data_root;
  cache_root_ = paths.cache_root;
  metadata_root_ = paths.metadata_root;

  runtime_.reset();
  runtime_ = std::make_unique<Runtime>(game_data_root_, user_data_root_, update_data_root_,
                                       cache_root_, metadata_root_);
  runtime_->set_app_context(&app_context());
  if (window_) runtime_->set_display_window(window_.get());
  if (imgui_drawer_) runtime_->set_imgui_drawer(imgui_drawer_.get());

  uint32_t status = runtime_->Setup(image_info_, std::move(runtime_config_));
  if (XFailed(status)) {
    core()->error("Runtime setup failed: {:08X}", status);
    return false;
  }
  if (window_ && runtime_->input_system()) runtime_->input_system()->AttachWindow(window_.get());
  if (image_info_.post_setup) image_info_.post_setup(runtime_->kernel_state());
  if (imgui_drawer_ && runtime_->input_system()) {
    runtime_->input_system()->SetActiveCallback([this] {
      if (!dialogs_open_.load()) return true;
      return !imgui_drawer_->WantsKeyboard();
    });
  }

  std::string entry = kEntryPath;
  OnLoadXexImage(entry);
  // The guest path resolves like every other: without regard to case, inside its device.
  const std::filesystem::path host = runtime_->ResolveGuestPath(entry);
  if (host.empty() || !std::filesystem::is_regular_file(host, ec)) {
    ShowError(fmt::format("Entrypoint XEX not found: {}", host.empty() ? entry : host.string()));
    return false;
  }
  status = runtime_->LoadXexImage(entry);
  if (XFailed(status)) {
    ShowError(fmt::format("Failed to load XEX ({}): {:08X}", entry, status));
    return false;
  }
  OnPostLoadXexImage();

  if (image_info_.init_runtime_heap == 1) {
    int32_t size_mb = REXCVAR_GET(rexcrt_heap_size_mb);
    if (size_mb <= 0 || !kernel::crt::InitHeap(uint32_t(size_mb), runtime_->memory())) {
      core()->error("Failed to initialize rexcrt heap");
      return false;
    }
  }
  OnPostSetup();
  return true;
}

void ReXApp::LaunchModule() {
  if (const char* text = std::getenv("MORVANE_RUN_SECONDS")) {
    uint64_t seconds = LeadingNumber(text);
    if (seconds != 0) {
      std::shared_ptr<Shared> shared = shared_;
      ui::WindowedAppContext* context = &app_context();
      std::thread([this, seconds, shared, context] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::lock_guard lock(shared->mutex);
        if (!shared->alive || closing_.load()) return;
        core()->info("MORVANE_RUN_SECONDS={} elapsed; closing as if the window were closed",
                     seconds);
        context->CallInUIThreadDeferred([this] {
          ui::UIEvent event;
          OnClosing(event);
        });
      }).detach();
    }
  }
  app_context().CallInUIThreadDeferred([this] { LaunchStep(); });
}

void ReXApp::LaunchStep() {
  if (!achievement_notification_dialog_) {
    achievement_notification_dialog_ = CreateAchievementNotificationDialog();
  }
  if (achievement_notification_dialog_ && achievement_callback_id_ == 0 && runtime_ &&
      runtime_->kernel_state()) {
    std::weak_ptr<ui::AchievementNotificationDialog> weak = achievement_notification_dialog_;
    achievement_callback_id_ =
        runtime_->kernel_state()->achievement_manager()->RegisterNotificationCallback(
            [weak](const system::AchievementEvent& event) {
              if (auto dialog = weak.lock()) dialog->OnAchievementEvent(event);
            });
  }
  OnPreLaunchModule();

  system::XThread* thread = runtime_ ? runtime_->PrepareModuleLaunch() : nullptr;
  if (!thread) {
    core()->error("Failed to launch module");
    app_context().QuitFromUIThread();
    return;
  }
  system::IGraphicsSystem* graphics = runtime_->graphics_system();
  uint32_t title_id = runtime_->kernel_state()->title_id();
  if (graphics && !cache_root_.empty() && title_id != 0) {
    core()->info("Initializing shader storage for title {:08X}...", title_id);
    graphics->InitializeShaderStorage(cache_root_, title_id, true);
  }
  OnPostLaunchModule(thread);
  thread->Resume();

  if (title_wait_thread_.joinable()) title_wait_thread_.join();
  title_wait_thread_ = std::thread([this, thread] {
    thread->Wait();
    OnGuestThreadExit(thread);
    core()->info("Execution complete");
    if (!closing_.load()) {
      app_context().CallInUIThreadDeferred([this] { app_context().QuitFromUIThread(); });
    }
    thread->Release();
  });
}

void ReXApp::OnClosing(ui::UIEvent&) {
  core()->info("Window closing, shutting down...");
  closing_.store(true, std::memory_order_seq_cst);
  if (runtime_ && runtime_->kernel_state()) runtime_->kernel_state()->TerminateTitle();
  core()->info("Title terminated; hard-exiting process.");
  // Whatever blocks below, the process ends within 250 ms.
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    std::_Exit(0);
  }).detach();
  FlushLogging();
  std::_Exit(0);
}

void ReXApp::OnCloseRequested(ui::UIEvent& event) { event.accept = OnWindowCloseRequested(); }

void ReXApp::OnResize(ui::UISetupEvent&) {
  if (!window_) return;
  uint32_t width = window_->GetActualPhysicalWidth();
  uint32_t height = window_->GetActualPhysicalHeight();
  OnWindowPixelSizeChanged(width, height);
  uint32_t medium = window_->GetMediumDpi();
  uint32_t dpi = window_->GetDpi();
  if (dpi == 0) dpi = medium;
  auto logical = [&](uint32_t physical) {
    return static_cast<unsigned>((uint64_t(physical) * medium + dpi - 1) / dpi);
  };
  OnWindowResized(logical(width), logical(height));
}

void ReXApp::OnDpiChanged(ui::UISetupEvent&) {
  if (!window_) return;
  uint32_t medium = window_->GetMediumDpi();
  uint32_t dpi = window_->GetDpi();
  if (dpi == 0) dpi = medium;
  OnDpiScaleChanged(float(dpi) / float(medium));
}

void ReXApp::OnGotFocus(ui::UISetupEvent&) { OnWindowFocusChanged(true); }
void ReXApp::OnLostFocus(ui::UISetupEvent&) { OnWindowFocusChanged(false); }
void ReXApp::OnMinimized(ui::UIEvent&) { OnWindowMinimized(); }
void ReXApp::OnRestored(ui::UIEvent&) { OnWindowRestored(); }
void ReXApp::OnKeyDown(ui::KeyEvent& event) { ui::ProcessKeyEvent(event); }

void ReXApp::OnDestroy() {
  OnShutdown();
  for (const char* bind :
       {"bind_debug_overlay", "bind_console", "bind_settings", "bind_achievements"}) {
    ui::UnregisterBind(bind);
  }
  if (achievement_callback_id_ != 0) {
    if (runtime_ && runtime_->kernel_state()) {
      runtime_->kernel_state()->achievement_manager()->UnregisterCallback(achievement_callback_id_);
    }
    achievement_callback_id_ = 0;
  }
  achievement_notification_dialog_.reset();
  achievements_overlay_.reset();
  settings_dialog_.reset();
  console_.reset();
  debug_overlay_.reset();
  UpdateOpenDialogs();

  if (imgui_drawer_) {
    imgui_drawer_->SetPresenter(nullptr);
    imgui_drawer_->SetImmediateDrawer(nullptr);
    imgui_drawer_.reset();
  }
  if (immediate_drawer_) {
    immediate_drawer_->SetPresenter(nullptr);
    immediate_drawer_.reset();
  }
  if (runtime_) {
    runtime_->set_display_window(nullptr);
    runtime_->set_imgui_drawer(nullptr);
  }
  // A graphics system that never reached a runtime (start-up stopped before one was made) lets
  // go of the window too, so its renderer goes while the window still exists.
  if (runtime_config_.graphics) runtime_config_.graphics->AttachWindow(nullptr);
  if (window_) window_->SetPresenter(nullptr);

  if (title_wait_thread_.joinable()) title_wait_thread_.join();

  if (runtime_ && runtime_->input_system()) runtime_->input_system()->AttachWindow(nullptr);
  if (window_) {
    window_->RemoveInputListener(this);
    window_->RemoveListener(this);
    window_.reset();
  }
  runtime_.reset();
}

}  // namespace rex
