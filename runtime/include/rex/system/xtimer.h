// A console waitable timer: signalled when its due time comes and, with a period, again after
// every period until it is cancelled or set anew. A manual-reset timer stays signalled until it
// is set again; an auto-reset one lets one wait through per expiry.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "rex/system/xobject.h"

namespace rex::system {

class XTimer final : public XObject {
 public:
  explicit XTimer(bool manual_reset);
  ~XTimer() override;

  // Arms the timer, unsignalled. `due_time` is in 100-nanosecond units: negative counts from now,
  // otherwise an absolute UTC file time (a time already past expires at once). `period_ms` 0
  // makes it expire once.
  void Set(int64_t due_time, uint32_t period_ms);
  // Disarms the timer; its signal state stays as it is.
  void Cancel();
  bool manual_reset() const { return manual_reset_; }

 private:
  using Clock = std::chrono::steady_clock;
  void Run();

  const bool manual_reset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool stopping_ = false;
  Clock::time_point due_{};
  Clock::duration period_{};
  uint64_t generation_ = 0;  // changes with every Set and Cancel
  std::thread thread_;       // started by the first Set, joined by the destructor
};

}  // namespace rex::system
