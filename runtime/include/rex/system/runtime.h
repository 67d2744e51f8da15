// The runtime for one title: guest memory, the function dispatcher, the kernel state, the
// audio, input and graphics systems, and the loaded guest image.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rex/runtime/image_info.h"
#include "rex/system/status.h"
#include "rex/system/xex_image.h"

namespace rex {

namespace memory {
class Memory;
}
namespace runtime {
class FunctionDispatcher;
}
namespace system {
class IGraphicsSystem;
class KernelState;
class XThread;
}  // namespace system
namespace audio {
class AudioSystem;
}
namespace input {
class InputSystem;
}
namespace ui {
class ImGuiDrawer;
class Window;
class WindowedAppContext;
}  // namespace ui

class Runtime;

// The folders a run uses and the runtime's configuration file.
struct PathConfig {
  std::filesystem::path game_data_root;
  std::filesystem::path user_data_root;
  std::filesystem::path update_data_root;
  std::filesystem::path cache_root;
  std::filesystem::path metadata_root;
  std::filesystem::path config_path;
};

// What the application hands the runtime's set-up.
struct RuntimeConfig {
  std::unique_ptr<system::IGraphicsSystem> graphics;
  std::string gpu_plugin;
  std::function<std::unique_ptr<audio::AudioSystem>(runtime::FunctionDispatcher*)> audio_factory;
  std::function<std::unique_ptr<input::InputSystem>(bool)> input_factory;
  std::function<void(Runtime*, system::KernelState*)> kernel_initializer;
  bool native_presentation = false;

  RuntimeConfig();
  ~RuntimeConfig();
  RuntimeConfig(RuntimeConfig&&) noexcept;
  RuntimeConfig& operator=(RuntimeConfig&&) noexcept;
};

class Runtime {
 public:
  Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
          std::filesystem::path update_data_root, std::filesystem::path cache_root,
          std::filesystem::path metadata_root);
  // Frees guest memory, the dispatcher and the kernel state when no guest thread runs on them.
  // Guest code cannot be stopped, so with guest threads still running these are kept, untouched,
  // until the process ends. A thread reference held past this point is still valid to release.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime set up last (null before one is).
  static Runtime* instance();

  void set_app_context(ui::WindowedAppContext* context) { app_context_ = context; }
  // Null takes the display window away before it is destroyed: the graphics system lets go of
  // it at once, so that what paints it is destroyed while the window still exists.
  void set_display_window(ui::Window* window);
  void set_imgui_drawer(ui::ImGuiDrawer* drawer) { imgui_drawer_ = drawer; }
  ui::WindowedAppContext* app_context() const { return app_context_; }
  ui::Window* display_window() const { return display_window_; }
  ui::ImGuiDrawer* imgui_drawer() const { return imgui_drawer_; }

  // Guest memory, the dispatcher with every translated function of `image`, the kernel state
  // and the systems the configuration's factories make.
  uint32_t Setup(const PPCImageInfo& image, RuntimeConfig config);
  // Loads the guest image at a guest path ("game:\..." or "d:\..." inside the game data root).
  uint32_t LoadXexImage(std::string_view guest_path);
  // The guest main thread, suspended, at the image's entry point; the caller holds one
  // reference. Null (logged) when no image is loaded or the thread cannot be made.
  system::XThread* PrepareModuleLaunch();

  // The host file a guest path names on a mounted device ("game" and "d" are the game data,
  // mounted read-only at set-up); empty when the path is refused.
  std::filesystem::path ResolveGuestPath(std::string_view guest_path) const;

  const std::filesystem::path& game_data_root() const { return game_data_root_; }
  const std::filesystem::path& user_data_root() const { return user_data_root_; }
  const std::filesystem::path& update_data_root() const { return update_data_root_; }
  const std::filesystem::path& cache_root() const { return cache_root_; }
  const std::filesystem::path& metadata_root() const { return metadata_root_; }

  memory::Memory* memory() const { return memory_.get(); }
  runtime::FunctionDispatcher* function_dispatcher() const { return dispatcher_.get(); }
  system::KernelState* kernel_state() const { return kernel_state_.get(); }
  system::IGraphicsSystem* graphics_system() const { return graphics_.get(); }
  audio::AudioSystem* audio_system() const { return audio_.get(); }
  input::InputSystem* input_system() const { return input_.get(); }
  const std::string& gpu_plugin() const { return gpu_plugin_; }
  bool image_loaded() const { return image_loaded_; }
  const system::XexImage& image() const { return xex_; }

 private:
  std::filesystem::path game_data_root_, user_data_root_, update_data_root_, cache_root_,
      metadata_root_;
  ui::WindowedAppContext* app_context_ = nullptr;
  ui::Window* display_window_ = nullptr;
  ui::ImGuiDrawer* imgui_drawer_ = nullptr;
  PPCImageInfo image_info_{};
  std::string gpu_plugin_;
  std::unique_ptr<memory::Memory> memory_;
  std::unique_ptr<runtime::FunctionDispatcher> dispatcher_;
  std::unique_ptr<system::KernelState> kernel_state_;
  std::unique_ptr<system::IGraphicsSystem> graphics_;
  std::unique_ptr<audio::AudioSystem> audio_;
  std::unique_ptr<input::InputSystem> input_;
  system::XexImage xex_;
  bool image_loaded_ = false;
  std::vector<std::string> mounted_devices_;
};

}  // namespace rex
