#include "rex/system/runtime.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "rex/audio/audio_system.h"
#include "rex/filesystem/vfs.h"
#include "rex/input/input_system.h"
#include "rex/logging.h"
#include "rex/memory/memory.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/system/graphics_system.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"

namespace rex {

namespace {
std::atomic<Runtime*> g_instance{nullptr};
// Larger files cannot be a guest image (the guest has 4 GiB, the image far less).
constexpr uintmax_t kMaxImageFile = 512ull << 20;

// What a runtime destroyed while guest threads still ran on it leaves to them. Guest code has
// no point at which it can be stopped or joined, so this is never freed: it stays reachable
// here until the process ends.
struct KeptGuestState {
  std::unique_ptr<memory::Memory> memory;
  std::unique_ptr<runtime::FunctionDispatcher> dispatcher;
  std::unique_ptr<system::KernelState> kernel_state;
};

void KeepForRunningThreads(KeptGuestState state) {
  static std::mutex* mutex = new std::mutex();
  static auto* kept = new std::vector<KeptGuestState>();
  std::lock_guard lock(*mutex);
  kept->push_back(std::move(state));
}
}  // namespace

RuntimeConfig::RuntimeConfig() = default;
RuntimeConfig::~RuntimeConfig() = default;
RuntimeConfig::RuntimeConfig(RuntimeConfig&&) noexcept = default;
RuntimeConfig& RuntimeConfig::operator=(RuntimeConfig&&) noexcept = default;

Runtime::Runtime(std::filesystem::path game_data_root, std::filesystem::path user_data_root,
                 std::filesystem::path update_data_root, std::filesystem::path cache_root,
                 std::filesystem::path metadata_root)
    : game_data_root_(std::move(game_data_root)),
      user_data_root_(std::move(user_data_root)),
      update_data_root_(std::move(update_data_root)),
      cache_root_(std::move(cache_root)),
      metadata_root_(std::move(metadata_root)) {}

Runtime::~Runtime() {
  Runtime* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
  input_.reset();
  audio_.reset();
  graphics_.reset();
  for (const std::string& device : mounted_devices_) filesystem::UnmountDevice(device);
  // A guest thread uses the memory, the dispatcher and the kernel state only while it is
  // registered with the kernel state; leaving it is its last touch of them. With none
  // registered they are freed here; otherwise they are handed over for the rest of the process.
  const size_t running = kernel_state_ ? kernel_state_->running_thread_count() : 0;
  if (running > 0) {
    GetLogger("core")->warn("runtime destroyed with {} guest thread(s) running; guest memory kept",
                            running);
    KeepForRunningThreads({std::move(memory_), std::move(dispatcher_), std::move(kernel_state_)});
    return;
  }
  kernel_state_.reset();
  dispatcher_.reset();
  memory_.reset();
}

Runtime* Runtime::instance() { return g_instance.load(); }

void Runtime::set_display_window(ui::Window* window) {
  if (!window && display_window_ && graphics_) graphics_->AttachWindow(nullptr);
  display_window_ = window;
}

uint32_t Runtime::Setup(const PPCImageInfo& image, RuntimeConfig config) {
  if (!image.func_mappings) {
    GetLogger("core")->error("runtime setup: the image description has no function table");
    return X_STATUS_INVALID_PARAMETER;
  }
  if (memory_) {
    GetLogger("core")->error("runtime setup: already set up");
    return X_STATUS_UNSUCCESSFUL;
  }
  image_info_ = image;
  try {
    memory_ = std::make_unique<memory::Memory>();
  } catch (const std::bad_alloc&) {
    GetLogger("core")->error("runtime setup: guest memory could not be reserved");
    return X_STATUS_NO_MEMORY;
  }
  memory::Memory::set_active(memory_.get());
  dispatcher_ = std::make_unique<runtime::FunctionDispatcher>(memory_.get(), image);
  for (const PPCFuncMapping* m = image.func_mappings; m->host; ++m) {
    dispatcher_->RegisterFunction(static_cast<uint32_t>(m->guest), m->host);
  }
  kernel_state_ = std::make_unique<system::KernelState>(this, memory_.get(), dispatcher_.get());
  g_instance.store(this);
  // The game's own devices: its data, read-only.
  for (const char* device : {"game", "d"}) {
    if (game_data_root_.empty()) break;
    if (filesystem::MountDevice(device, game_data_root_, {.read_only = true})) {
      mounted_devices_.emplace_back(device);
    } else {
      GetLogger("core")->warn("runtime setup: {}: cannot be mounted onto {}", device,
                              game_data_root_.string());
    }
  }
  gpu_plugin_ = config.gpu_plugin;
  graphics_ = std::move(config.graphics);
  if (config.kernel_initializer) {
    config.kernel_initializer(this, kernel_state_.get());
  } else {
    system::set_kernel_state(kernel_state_.get());
  }
  if (config.audio_factory) audio_ = config.audio_factory(dispatcher_.get());
  if (config.input_factory) input_ = config.input_factory(false);
  return X_STATUS_SUCCESS;
}

std::filesystem::path Runtime::ResolveGuestPath(std::string_view guest_path) const {
  const filesystem::ResolvedPath path = filesystem::ResolveGuestPath(guest_path);
  if (path.state == filesystem::PathState::kRefused) return {};
  return path.host;
}

uint32_t Runtime::LoadXexImage(std::string_view guest_path) {
  auto log = GetLogger("core");
  if (!memory_) {
    log->error("LoadXexImage({}): the runtime is not set up", guest_path);
    return X_STATUS_UNSUCCESSFUL;
  }
  std::filesystem::path host = ResolveGuestPath(guest_path);
  std::error_code ec;
  if (host.empty() || !std::filesystem::is_regular_file(host, ec)) {
    log->error("LoadXexImage({}): no such file", guest_path);
    return X_STATUS_NO_SUCH_FILE;
  }
  uintmax_t size = std::filesystem::file_size(host, ec);
  if (ec || size > kMaxImageFile) {
    log->error("LoadXexImage({}): the file is too large to be a guest image", guest_path);
    return X_STATUS_INVALID_IMAGE_FORMAT;
  }
  std::vector<uint8_t> bytes(size);
  std::ifstream in(host, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
    log->error("LoadXexImage({}): cannot read {}", guest_path, host.string());
    return X_STATUS_NO_SUCH_FILE;
  }
  system::XexImage xex;
  std::string why;
  uint32_t status = system::ParseXex2(bytes, &xex, &why);
  if (XFailed(status)) {
    log->error("LoadXexImage({}): {}", guest_path, why);
    return status;
  }
  // The translated code was made from one image; another layout cannot run with it.
  uint64_t end = uint64_t(xex.image_base) + xex.image_size;
  uint64_t allowed_end = uint64_t(image_info_.image_base) + image_info_.image_size;
  if (xex.image_base < image_info_.image_base || end > allowed_end) {
    log->error(
        "LoadXexImage({}): image at 0x{:08X}..0x{:08X} lies outside the translated image "
        "0x{:08X}..0x{:08X}",
        guest_path, xex.image_base, end, image_info_.image_base, allowed_end);
    return X_STATUS_CONFLICTING_ADDRESSES;
  }
  std::memcpy(memory_->TranslateVirtual(xex.image_base), bytes.data() + xex.base_file_offset,
              xex.base_file_size);
  xex_ = xex;
  image_loaded_ = true;
  kernel_state_->set_title_id(xex.title_id);
  log->info("Loaded {}: entry 0x{:08X}, base 0x{:08X}, {} bytes", guest_path, xex.entry_point,
            xex.image_base, xex.base_file_size);
  return X_STATUS_SUCCESS;
}

system::XThread* Runtime::PrepareModuleLaunch() {
  if (!image_loaded_ || !kernel_state_) {
    GetLogger("core")->error("PrepareModuleLaunch: no guest image is loaded");
    return nullptr;
  }
  system::XThread* thread =
      system::XThread::Create(kernel_state_.get(), xex_.stack_size, xex_.entry_point, 0);
  if (!thread) GetLogger("core")->error("PrepareModuleLaunch: no guest memory for the main thread");
  return thread;
}

}  // namespace rex
