// The runtime's clock and waitable timers: the millisecond tick count follows the same origin
// as the performance counter, and timers expire once or by period, wake one waiter per expiry
// when auto-reset, and stop on cancel.
#include <gtest/gtest.h>

#include "rex/kernel/clock.h"
#include "rex/system/xobject.h"
#include "rex/system/xtimer.h"

namespace {

using rex::system::X_STATUS_TIMEOUT;
using rex::system::X_STATUS_WAIT_0;
using rex::system::XTimer;

constexpr int64_t kOneMs = -10'000;  // relative due time of 1 ms
constexpr uint32_t kGuard = 20'000;  // a time-out that only a fault reaches

TEST(Clock, TickCountAndCounterShareTheirOrigin) {
  const uint64_t count_before = rex::kernel::PerformanceCounter();
  const uint32_t ticks = rex::kernel::TickCount();
  const uint64_t count_after = rex::kernel::PerformanceCounter();
  const uint64_t per_ms = rex::kernel::kPerformanceFrequency / 1000;
  EXPECT_LE(uint64_t(ticks) * per_ms, count_after);
  EXPECT_GE(uint64_t(ticks + 1) * per_ms, count_before);
}

TEST(Timer, AnAutoResetTimerLetsOneWaitThroughPerExpiry) {
  auto* timer = new XTimer(false);
  timer->Set(kOneMs, 0);
  EXPECT_EQ(timer->Wait(kGuard), X_STATUS_WAIT_0);
  EXPECT_EQ(timer->Wait(0), X_STATUS_TIMEOUT);  // taken, and no period
  timer->Release();
}

TEST(Timer, APeriodicTimerExpiresUntilCancelled) {
  auto* timer = new XTimer(false);
  timer->Set(kOneMs, 1);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(timer->Wait(kGuard), X_STATUS_WAIT_0) << i;
  timer->Cancel();
  timer->Wait(0);  // an expiry that came before the cancel
  EXPECT_EQ(timer->Wait(30), X_STATUS_TIMEOUT);
  timer->Release();
}

TEST(Timer, SettingAManualTimerAgainClearsItsSignal) {
  auto* timer = new XTimer(true);
  timer->Set(kOneMs, 0);
  EXPECT_EQ(timer->Wait(kGuard), X_STATUS_WAIT_0);
  EXPECT_TRUE(timer->is_signalled());  // manual reset: stays
  timer->Set(-36'000'000'000LL, 0);    // an hour ahead
  EXPECT_FALSE(timer->is_signalled());
  timer->Release();  // its host thread ends with it
}

TEST(Timer, ADueTimeFarBeyondAnyWaitIsAcceptedAndCancelled) {
  auto* timer = new XTimer(true);
  timer->Set(INT64_MIN, 0);
  timer->Set(INT64_MAX, 0);
  EXPECT_EQ(timer->Wait(10), X_STATUS_TIMEOUT);
  timer->Release();
}

}  // namespace
