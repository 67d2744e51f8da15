#include "rex/system/kernel_state.h"

#include <algorithm>
#include <atomic>

#include "rex/system/xthread.h"

namespace rex::system {

namespace {
std::atomic<KernelState*> g_kernel_state{nullptr};
}

KernelState* kernel_state() { return g_kernel_state.load(); }
void set_kernel_state(KernelState* state) { g_kernel_state.store(state); }

KernelState::KernelState(Runtime* runtime, memory::Memory* memory,
                         runtime::FunctionDispatcher* dispatcher)
    : runtime_(runtime), memory_(memory), dispatcher_(dispatcher) {}

KernelState::~KernelState() {
  KernelState* self = this;
  g_kernel_state.compare_exchange_strong(self, nullptr);
}

void KernelState::RegisterThread(XThread* thread) {
  std::lock_guard lock(mutex_);
  threads_.push_back(thread);
}

void KernelState::UnregisterThread(XThread* thread) {
  std::lock_guard lock(mutex_);
  std::erase(threads_, thread);
}

size_t KernelState::running_thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void KernelState::TerminateTitle() {
  std::vector<XThread*> threads;
  {
    std::lock_guard lock(mutex_);
    terminating_.store(true);
    for (XThread* t : threads_) {
      if (t != XThread::current()) {
        t->Retain();
        threads.push_back(t);
      }
    }
  }
  for (XThread* t : threads) {
    t->Terminate(0);
    t->Release();
  }
}

}  // namespace rex::system
