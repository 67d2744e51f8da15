// Kernel start-up for a title, and the guest C runtime heap.
#pragma once

#include <cstdint>

namespace rex {
class Runtime;
namespace memory {
class Memory;
}
namespace system {
class KernelState;
}
}  // namespace rex

namespace rex::kernel {

// Called once by the runtime's set-up with its new kernel state.
void InitializeKernel(Runtime* runtime, system::KernelState* kernel_state);

namespace crt {
// Reserves the guest C runtime heap of `size_mb` MiB in the system heap; false when it does
// not fit.
bool InitHeap(uint32_t size_mb, memory::Memory* memory);
// Guest address and size of the heap (0 before InitHeap).
uint32_t heap_base();
uint32_t heap_size();
}  // namespace crt

}  // namespace rex::kernel
