#include "rex/kernel/launch.h"

#include <algorithm>
#include <mutex>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"

namespace rex::kernel {

namespace {

std::mutex g_mutex;
LaunchHandler g_handler;
std::vector<uint8_t> g_launch_data;

void EndTitle(const std::string& image_path, uint32_t flags) {
  GetLogger("kernel")->info(
      "The title launches \"{}\" (flags 0x{:X}); a title cannot be started again here, so the "
      "title ends",
      image_path, flags);
  if (system::KernelState* kernel = system::kernel_state()) kernel->TerminateTitle();
  if (system::XThread* thread = system::XThread::current()) thread->Exit(0);
}

}  // namespace

LaunchHandler SetLaunchHandler(LaunchHandler handler) {
  std::lock_guard lock(g_mutex);
  std::swap(g_handler, handler);
  return handler;
}

void LaunchImage(const std::string& image_path, uint32_t flags) {
  LaunchHandler handler;
  {
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) {
    handler(image_path, flags);
  } else {
    EndTitle(image_path, flags);
  }
}

void SetLaunchData(std::span<const uint8_t> data) {
  std::lock_guard lock(g_mutex);
  g_launch_data.assign(data.begin(), data.end());
}

std::vector<uint8_t> LaunchData() {
  std::lock_guard lock(g_mutex);
  return g_launch_data;
}

void ClearLaunchData() {
  std::lock_guard lock(g_mutex);
  g_launch_data.clear();
}

}  // namespace rex::kernel

namespace {
// A bound on the block kept: far above the few hundred bytes a title hands on.
constexpr uint32_t kMaxLaunchData = 0x8000;

bool InGuestMemory(uint32_t address, uint32_t size) {
  return size == 0 || uint64_t(address) + size <= 0x100000000ull;
}
}  // namespace

PPC_FUNC(__imp__XamLoaderSetLaunchData) {
  const uint32_t data = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  if (size > kMaxLaunchData || !InGuestMemory(data, size) || (size && !data)) {
    ctx.r3.u64 = 87;  // invalid parameter
    return;
  }
  std::vector<uint8_t> block(size);
  for (uint32_t i = 0; i < size; ++i) block[i] = rex::LoadU8(base, data + i);
  rex::kernel::SetLaunchData(block);
  ctx.r3.u64 = 0;
}

PPC_FUNC(__imp__XamLoaderGetLaunchData) {
  const uint32_t buffer = ctx.r3.u32;
  const uint32_t size = ctx.r4.u32;
  const std::vector<uint8_t> block = rex::kernel::LaunchData();
  if (block.empty()) {
    ctx.r3.u64 = rex::kernel::kErrorNotFound;
    return;
  }
  const uint32_t count = std::min<uint32_t>(size, static_cast<uint32_t>(block.size()));
  if (!InGuestMemory(buffer, count) || (count && !buffer)) {
    ctx.r3.u64 = 87;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) rex::StoreU8(base, buffer + i, block[i]);
  ctx.r3.u64 = 0;
}
