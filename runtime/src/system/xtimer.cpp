#include "rex/system/xtimer.h"

#include <algorithm>

#include "rex/kernel/clock.h"

namespace rex::system {

XTimer::XTimer(bool manual_reset) : manual_reset_(manual_reset) { set_auto_reset(!manual_reset); }

XTimer::~XTimer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void XTimer::Set(int64_t due_time, uint32_t period_ms) {
  // A century is beyond any wait a title makes, and keeps the host arithmetic in range.
  constexpr int64_t kLongest = int64_t(100) * 366 * 86'400 * kernel::kFileTimePerSecond;
  int64_t delay_units;
  if (due_time < 0) {
    delay_units = due_time < -kLongest ? kLongest : -due_time;
  } else {
    const int64_t now = static_cast<int64_t>(kernel::SystemFileTime());
    delay_units = due_time <= now ? 0 : std::min(due_time - now, kLongest);
  }
  const auto delay = std::chrono::nanoseconds(delay_units * 100);
  {
    std::lock_guard lock(mutex_);
    Unsignal();
    armed_ = true;
    due_ = Clock::now() + delay;
    period_ = std::chrono::milliseconds(period_ms);
    ++generation_;
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
  }
  changed_.notify_all();
}

void XTimer::Cancel() {
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
    ++generation_;
  }
  changed_.notify_all();
}

void XTimer::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    const uint64_t generation = generation_;
    if (changed_.wait_until(lock, due_, [&] { return stopping_ || generation_ != generation; })) {
      continue;  // stopped, set anew or cancelled before the due time
    }
    if (period_ == Clock::duration::zero()) {
      armed_ = false;
    } else {
      due_ += period_;
    }
    Signal();  // under the lock, so a Set that follows never sees this expiry's signal
  }
}

}  // namespace rex::system
