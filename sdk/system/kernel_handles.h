// Handles as the system library's wrappers take them: any kernel object in the kernel state's
// object table, and the calling thread's pseudo-handle. Failures leave the thread's last error.
#pragma once

#include <cstdint>

#include "rex/kernel/last_error.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xthread.h"

namespace sdk::system {

// GetCurrentThread's value: the calling thread, valid only on that thread and never closed.
inline constexpr uint32_t kCurrentThreadHandle = 0xFFFFFFFE;

inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidParameter = 87;

// The object behind `handle` when it is a T (the pseudo-handle stands for the calling guest
// thread), with a reference for the caller. Empty, with the last error "invalid handle", for a
// closed or unknown handle, an object of another kind, or the pseudo-handle on a host thread.
template <class T = rex::system::XObject>
rex::system::ObjectRef<T> LookupHandle(uint32_t handle) {
  if (handle == kCurrentThreadHandle) {
    T* self = dynamic_cast<T*>(rex::system::XThread::current());
    if (self) {
      self->Retain();
      return rex::system::ObjectRef<T>(self);
    }
  } else if (rex::system::KernelState* kernel = rex::system::kernel_state()) {
    auto object = kernel->object_table()->Lookup<T>(handle);
    if (object) return object;
  }
  rex::kernel::SetLastError(kErrorInvalidHandle);
  return {};
}

// A handle for a new object the caller holds one reference to; the table takes its own and
// the caller's goes. 0, with the last error "not enough memory", when `object` is null.
inline uint32_t AddHandle(rex::system::XObject* object) {
  rex::system::KernelState* kernel = rex::system::kernel_state();
  if (!object || !kernel) {
    if (object) object->Release();
    rex::kernel::SetLastError(kErrorNotEnoughMemory);
    return 0;
  }
  const uint32_t handle = kernel->object_table()->Add(object);
  object->Release();
  return handle;
}

}  // namespace sdk::system
