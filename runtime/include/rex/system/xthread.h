// Guest threads: a host thread with its own register context and guest stack running a guest
// function.
#pragma once

#include <atomic>
#include <cstdint>

#include "rex/ppc/context.h"
#include "rex/system/xobject.h"

namespace rex::system {

class KernelState;

class XThread final : public XObject {
 public:
  static constexpr uint32_t kDefaultStackSize = 256 * 1024;
  static constexpr uint32_t kThreadBlockSize = 0x1000;

  // A suspended thread that will call the guest function at `entry` with r3 = `start_context`.
  // The caller holds the one reference. Null when guest memory is exhausted.
  static XThread* Create(KernelState* kernel_state, uint32_t stack_size, uint32_t entry,
                         uint32_t start_context);

  // Starts the host thread (once). The host thread uses the runtime's state only while it is
  // registered with the kernel state, and leaves it before waking the thread's waiters.
  void Resume();
  // Marks the thread ended with `exit_code` and wakes its waiters. Guest code has no safe point
  // to stop at, so a thread still running keeps its host thread until the process ends.
  void Terminate(uint32_t exit_code);

  bool is_running() const { return running_.load(); }
  bool has_ended() const { return ended_.load(); }
  uint32_t exit_code() const { return exit_code_.load(); }
  uint32_t entry() const { return entry_; }
  uint32_t stack_base() const { return stack_base_; }
  uint32_t stack_size() const { return stack_size_; }
  uint32_t thread_block() const { return thread_block_; }

  // The guest thread running on this host thread, or null.
  static XThread* current();

 private:
  XThread(KernelState* kernel_state, uint32_t entry, uint32_t start_context);
  ~XThread() override;
  void Run();
  void End(uint32_t exit_code);

  KernelState* kernel_state_;
  uint32_t entry_;
  uint32_t start_context_;
  uint32_t stack_base_ = 0;
  uint32_t stack_size_ = 0;
  uint32_t thread_block_ = 0;
  PPCContext context_{};
  std::atomic<bool> started_{false};
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  std::atomic<uint32_t> exit_code_{0};
};

}  // namespace rex::system
