#include "rex/kernel/launch.h"

#include <mutex>

#include "rex/logging.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"

namespace rex::kernel {

namespace {

std::mutex g_mutex;
LaunchHandler g_handler;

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

}  // namespace rex::kernel
