// The kernel's state for one run of a title: its memory, dispatcher, threads, handles and
// achievements.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "rex/system/achievement_manager.h"
#include "rex/system/object_table.h"

namespace rex {
class Runtime;
namespace memory {
class Memory;
}
namespace runtime {
class FunctionDispatcher;
}
}  // namespace rex

namespace rex::system {

class XThread;

class KernelState {
 public:
  KernelState(Runtime* runtime, memory::Memory* memory, runtime::FunctionDispatcher* dispatcher);
  ~KernelState();
  KernelState(const KernelState&) = delete;
  KernelState& operator=(const KernelState&) = delete;

  Runtime* runtime() const { return runtime_; }
  memory::Memory* memory() const { return memory_; }
  runtime::FunctionDispatcher* function_dispatcher() const { return dispatcher_; }
  AchievementManager* achievement_manager() { return &achievements_; }
  // Handles the guest holds.
  ObjectTable* object_table() { return &objects_; }

  uint32_t title_id() const { return title_id_; }
  void set_title_id(uint32_t id) { title_id_ = id; }

  // Guest threads register themselves while they run.
  void RegisterThread(XThread* thread);
  void UnregisterThread(XThread* thread);
  size_t running_thread_count() const;

  // Ends the title: every guest thread other than the caller's is marked ended with exit code 0
  // and its waiters wake.
  void TerminateTitle();
  // Read by guest threads while another thread ends the title.
  bool is_terminating() const { return terminating_.load(); }

 private:
  Runtime* runtime_;
  memory::Memory* memory_;
  runtime::FunctionDispatcher* dispatcher_;
  AchievementManager achievements_;
  ObjectTable objects_;
  uint32_t title_id_ = 0;
  mutable std::mutex mutex_;
  std::vector<XThread*> threads_;
  std::atomic<bool> terminating_{false};
};

// The running kernel state, or null before a runtime is set up.
KernelState* kernel_state();
void set_kernel_state(KernelState* state);

}  // namespace rex::system
