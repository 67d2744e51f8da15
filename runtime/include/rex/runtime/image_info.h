// How the game program describes its translated code to the runtime.
#pragma once

#include <cstdint>

#include "rex/ppc/context.h"

namespace rex {
namespace system {
class KernelState;
}

// One entry of the function table: a guest address and the host function for it. The table is
// in ascending address order and ends with an entry whose two fields are 0.
struct PPCFuncMapping {
  uint64_t guest;
  PPCFunc* host;
};
static_assert(sizeof(PPCFuncMapping) == 16);

struct PPCImageInfo {
  uint32_t code_base;
  uint32_t code_size;
  uint32_t image_base;
  uint32_t image_size;
  const PPCFuncMapping* func_mappings;
  uint8_t init_runtime_heap;  // 1 asks for the runtime's C-library heap after loading
  uint8_t zero[7];
  void (*post_setup)(system::KernelState* kernel_state);  // may be null
  uint8_t reserved[8];
};
static_assert(sizeof(PPCImageInfo) == 48);
static_assert(offsetof(PPCImageInfo, func_mappings) == 16);
static_assert(offsetof(PPCImageInfo, init_runtime_heap) == 24);
static_assert(offsetof(PPCImageInfo, post_setup) == 32);

namespace runtime {

// Receives the translated functions; the first virtual operation registers one.
class IModuleRegistrar {
 public:
  virtual void RegisterFunction(uint32_t guest_address, PPCFunc* host) = 0;
  virtual ~IModuleRegistrar() = default;
};

// The replacement slot of one translated function: a call of its entry checks the slot first.
struct OverrideSlot {
  uint32_t guest;
  const char* name;
  PPCFunc** slot;
};

// Called once at program load by the generated registration code (ascending addresses).
void RegisterOverrideSlots(const OverrideSlot* slots, uint32_t count);

}  // namespace runtime
}  // namespace rex
