// Shared pieces of the graphics runtime's sources: the replaceable entries, object allocation,
// guest byte copies and the frame's command list.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "rex/ppc/context.h"
#include "sdk/graphics/d3d_records.h"
#include "sdk/graphics/d3d_runtime.h"

// The replaceable entries of the named functions: a replacement slot, then the body.
#define MORVANE_D3D_DEFAULT_ENTRY(name)                                        \
  extern "C" {                                                                 \
  PPCFunc* __override__##name = nullptr;                                       \
  }                                                                            \
  extern "C" __attribute__((weak)) void name(PPCContext& ctx, uint8_t* base) { \
    if (PPCFunc* replacement = __override__##name) [[unlikely]] {              \
      replacement(ctx, base);                                                  \
      return;                                                                  \
    }                                                                          \
    __imp__##name(ctx, base);                                                  \
  }

namespace d3d_runtime {

// A zeroed block of the system heap; 0 when there is no memory or it is exhausted.
uint32_t Allocate(uint32_t size, uint32_t alignment);
void Free(uint32_t address);

// A new object of the runtime: zeroed, its kind in word +0 with the owned mark, one reference.
uint32_t NewObject(uint8_t* base, uint32_t size, d3d::ObjectKind kind, uint32_t alignment = 16);

// Whether `size` bytes from `address` lie inside guest memory (and `address` is not 0).
bool InGuestMemory(uint32_t address, uint64_t size);
// Copies guest bytes to host memory and back; callers check the range first.
void ReadGuestBytes(const uint8_t* base, uint32_t address, uint32_t size, uint8_t* out);
void CopyGuestBytes(uint8_t* base, uint32_t dest, uint32_t src, uint32_t size);

// The data address of a vertex or index buffer (0 for none).
uint32_t BufferData(const uint8_t* base, uint32_t buffer);

// Appends a command to the frame being built; draws first take the bound state of the device.
void Record(FrameCommand command);
void SnapshotBoundState(uint8_t* base, uint32_t device, FrameCommand& command);
// Ends the frame: the commands built so far become the last frame.
void EndFrame();

// Logs a warning the first time `flag` is met, in the log category "gpu".
void WarnOnce(std::atomic<bool>& flag, const char* message, uint32_t value);

}  // namespace d3d_runtime
