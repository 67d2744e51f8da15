// Guest threads: a host thread with its own register context and guest stack running a guest
// function.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "rex/ppc/context.h"
#include "rex/system/xobject.h"

namespace rex::system {

class KernelState;

class XThread final : public XObject {
 public:
  static constexpr uint32_t kDefaultStackSize = 256 * 1024;
  static constexpr uint32_t kThreadBlockSize = 0x1000;
  // The exit code a thread reports while it has not ended.
  static constexpr uint32_t kStillActive = 259;

  // A suspended thread (suspend count 1) that will call the guest function at `entry` with r3 =
  // `start_context`. The caller holds the one reference. Null when guest memory is exhausted.
  // The new thread takes the creator's guest floating-point mode.
  static XThread* Create(KernelState* kernel_state, uint32_t stack_size, uint32_t entry,
                         uint32_t start_context);

  // Takes one from the suspend count (none when it is 0) and answers the count before. When the
  // count reaches 0 the host thread starts (the first time) or the thread, parked by its own
  // Suspend, goes on. The host thread uses the runtime's state only while it is registered with
  // the kernel state, and leaves it before waking the thread's waiters.
  uint32_t Resume();
  // Adds one to the suspend count and answers the count before. Called on the thread itself it
  // parks the thread until a Resume brings the count back to 0. Guest code has no safe point to
  // stop at, so another thread that runs is only counted, and runs on.
  uint32_t Suspend();
  // Marks the thread ended with `exit_code` and wakes its waiters. Guest code has no safe point
  // to stop at, so a thread still running keeps its host thread until the process ends.
  void Terminate(uint32_t exit_code);
  // Ends the calling guest thread with `exit_code`: unwinds its guest code back to the thread's
  // start. Only for the current thread (`current() == this`).
  [[noreturn]] void Exit(uint32_t exit_code);

  bool is_running() const { return running_.load(); }
  bool has_ended() const { return ended_.load(); }
  uint32_t exit_code() const { return exit_code_.load(); }
  // The code GetExitCodeThread reports: kStillActive until the thread has ended.
  uint32_t reported_exit_code() const { return has_ended() ? exit_code() : kStillActive; }
  uint32_t suspend_count() const;
  uint32_t thread_id() const { return thread_id_; }
  uint32_t entry() const { return entry_; }
  uint32_t stack_base() const { return stack_base_; }
  uint32_t stack_size() const { return stack_size_; }
  uint32_t thread_block() const { return thread_block_; }
  // Scheduling hints of the guest: recorded for the thread, the host schedules as it sees fit.
  int32_t priority() const { return priority_.load(); }
  void set_priority(int32_t priority) { priority_.store(priority); }
  uint32_t processor() const { return processor_.load(); }
  // Answers the processor before.
  uint32_t set_processor(uint32_t processor) { return processor_.exchange(processor); }

  // The guest thread running on this host thread, or null.
  static XThread* current();
  // The id of the calling thread: its guest thread's id, or one of the same series kept for a
  // host thread that runs no guest thread.
  static uint32_t CurrentThreadId();

 private:
  XThread(KernelState* kernel_state, uint32_t entry, uint32_t start_context);
  ~XThread() override;
  void Start();
  void Run();
  void End(uint32_t exit_code);

  KernelState* kernel_state_;
  uint32_t entry_;
  uint32_t start_context_;
  uint32_t thread_id_;
  uint32_t stack_base_ = 0;
  uint32_t stack_size_ = 0;
  uint32_t thread_block_ = 0;
  bool guest_float_mode_ = false;
  PPCContext context_{};
  mutable std::mutex suspend_mutex_;
  std::condition_variable resumed_;
  uint32_t suspend_count_ = 1;
  bool started_ = false;
  std::atomic<bool> running_{false};
  std::atomic<bool> ended_{false};
  std::atomic<uint32_t> exit_code_{0};
  std::atomic<int32_t> priority_{0};
  std::atomic<uint32_t> processor_{0};
};

}  // namespace rex::system
