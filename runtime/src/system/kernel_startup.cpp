#include <atomic>

#include "rex/kernel/startup.h"
#include "rex/logging.h"
#include "rex/memory/memory.h"
#include "rex/system/kernel_state.h"

namespace rex::kernel {

void InitializeKernel(Runtime*, system::KernelState* kernel_state) {
  system::set_kernel_state(kernel_state);
  GetLogger("kernel")->debug("kernel state ready");
}

namespace crt {

namespace {
std::atomic<uint32_t> g_heap_base{0};
std::atomic<uint32_t> g_heap_size{0};
}  // namespace

bool InitHeap(uint32_t size_mb, memory::Memory* memory) {
  if (!memory || size_mb == 0 || size_mb >= 4096) return false;
  uint32_t size = size_mb << 20;
  uint32_t base = memory->SystemHeapAlloc(size, 4096);
  if (!base) return false;
  g_heap_base.store(base);
  g_heap_size.store(size);
  return true;
}

uint32_t heap_base() { return g_heap_base.load(); }
uint32_t heap_size() { return g_heap_size.load(); }

}  // namespace crt
}  // namespace rex::kernel
