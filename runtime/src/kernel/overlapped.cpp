#include "rex/kernel/overlapped.h"

#include <atomic>

#include "rex/system/kernel_state.h"

namespace rex::kernel {

namespace {

system::ObjectRef<system::XEvent> EventOf(const XOverlapped& record) {
  system::KernelState* kernel = system::kernel_state();
  if (!kernel || !record.event) return {};
  return kernel->object_table()->Lookup<system::XEvent>(record.event);
}

}  // namespace

void BeginOverlapped(uint8_t* base, uint32_t overlapped) {
  auto& record = *reinterpret_cast<XOverlapped*>(GuestToHost(base, overlapped));
  record.result = kErrorIoPending;
  if (auto event = EventOf(record)) event->Reset();
}

void CompleteOverlapped(uint8_t* base, uint32_t overlapped, uint32_t result,
                        uint32_t extended_error, uint32_t length) {
  auto& record = *reinterpret_cast<XOverlapped*>(GuestToHost(base, overlapped));
  record.length = length;
  record.extended_error = extended_error;
  // A poller that sees the status word change must also see the words written before it.
  std::atomic_thread_fence(std::memory_order_release);
  record.result = result;
  if (auto event = EventOf(record)) event->Set();
}

}  // namespace rex::kernel
