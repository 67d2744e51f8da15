// The system library's events, waits, waitable timers and handle routines: auto-reset against
// manual-reset events, waits that time out, periodic and one-shot timers, closing and
// duplicating handles, and the last error a failure leaves.
#include <gtest/gtest.h>

#include <vector>

#include "rex/kernel/last_error.h"
#include "rex/ppc/call.h"
#include "rex/system/xobject.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::KernelTest;
using rex::ppc::Call;

constexpr uint32_t kSignalled = 0;
constexpr uint32_t kTimedOut = 0x102;
constexpr uint32_t kWaitFailed = 0xFFFFFFFF;
constexpr uint32_t kInfinite = 0xFFFFFFFF;
constexpr uint32_t kInvalidHandle = 6;

class SyncTest : public KernelTest {
 protected:
  uint32_t CreateEvent(bool manual_reset, bool initial_state) {
    return Call(ctx, base(), sub_825AE968, 0u, uint32_t(manual_reset), uint32_t(initial_state), 0u)
        .u32();
  }
  uint32_t Wait(uint32_t handle, uint32_t timeout) {
    return Call(ctx, base(), sub_825AFD00, handle, timeout).u32();
  }
  uint32_t SetEvent(uint32_t handle) { return Call(ctx, base(), sub_825AFD70, handle).u32(); }
  uint32_t Close(uint32_t handle) { return Call(ctx, base(), sub_825AED30, handle).u32(); }
  uint32_t LastError() { return Call(ctx, base(), sub_825AF6C0).u32(); }
  uint32_t CreateTimer(bool manual_reset) {
    return Call(ctx, base(), sub_825B4200, 0u, uint32_t(manual_reset), 0u).u32();
  }
  // Arms the timer with a due time in 100 ns units and a period in milliseconds.
  uint32_t SetTimer(uint32_t timer, int64_t due, uint32_t period_ms) {
    const uint32_t due_address = Alloc(8);
    rex::StoreU64(base(), due_address, static_cast<uint64_t>(due));
    return Call(ctx, base(), sub_825B4198, timer, due_address, period_ms, 0u, 0u, 0u).u32();
  }
};

// Wait results, one per step: 'w' waits (no time), 's' sets the event.
TEST_F(SyncTest, AutoResetEventsLetOneWaitThroughManualResetOnesStaySet) {
  struct Case {
    bool manual_reset;
    bool initial_state;
    const char* steps;
    std::vector<uint32_t> waits;
  };
  const Case cases[] = {
      {false, false, "wsww", {kTimedOut, kSignalled, kTimedOut}},
      {false, true, "wwsw", {kSignalled, kTimedOut, kSignalled}},
      {true, false, "wsww", {kTimedOut, kSignalled, kSignalled}},
      {true, true, "ww", {kSignalled, kSignalled}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.steps) + (c.manual_reset ? " manual" : " auto") +
                 (c.initial_state ? " set" : " clear"));
    const uint32_t event = CreateEvent(c.manual_reset, c.initial_state);
    ASSERT_NE(event, 0u);
    std::vector<uint32_t> waits;
    for (const char* s = c.steps; *s; ++s) {
      if (*s == 'w') {
        waits.push_back(Wait(event, 0));
      } else {
        EXPECT_EQ(SetEvent(event), 1u);
      }
    }
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(Close(event), 1u);
  }
}

TEST_F(SyncTest, AWaitWithATimeOutOnAnUnsignalledEventTimesOut) {
  const uint32_t event = CreateEvent(true, false);
  EXPECT_EQ(Wait(event, 15), kTimedOut);
  Close(event);
}

// A handle closed twice, never opened, or of the wrong kind: failure values and "invalid
// handle" as the last error.
TEST_F(SyncTest, BadHandlesFailWithInvalidHandle) {
  const uint32_t event = CreateEvent(false, false);
  const uint32_t timer = CreateTimer(false);
  EXPECT_EQ(Close(event), 1u);
  rex::kernel::SetLastError(0);
  EXPECT_EQ(Close(event), 0u);
  EXPECT_EQ(LastError(), kInvalidHandle);
  rex::kernel::SetLastError(0);
  EXPECT_EQ(Wait(event, 0), kWaitFailed);
  EXPECT_EQ(LastError(), kInvalidHandle);
  rex::kernel::SetLastError(0);
  EXPECT_EQ(SetEvent(timer), 0u);  // a timer is no event
  EXPECT_EQ(LastError(), kInvalidHandle);
  EXPECT_EQ(SetTimer(event, -10000, 0), 0u);
  EXPECT_EQ(Close(timer), 1u);
  EXPECT_EQ(objects().size(), 0u);
}

TEST_F(SyncTest, ADuplicateNamesTheSameObjectAndOutlivesTheOriginal) {
  const uint32_t event = CreateEvent(true, false);
  const uint32_t out = Alloc(4);
  EXPECT_EQ(Call(ctx, base(), sub_825B0170, 0u, event, 0u, out, 0u, 0u, 0u).u32(), 1u);
  const uint32_t copy = U32(out);
  EXPECT_NE(copy, event);
  EXPECT_EQ(Close(event), 1u);
  EXPECT_EQ(SetEvent(copy), 1u);
  EXPECT_EQ(Wait(copy, 0), kSignalled);
  EXPECT_EQ(Close(copy), 1u);
  PlaceU32(out, 0xDDDDDDDD);
  EXPECT_EQ(Call(ctx, base(), sub_825B0170, 0u, copy, 0u, out, 0u, 0u, 0u).u32(), 0u);
  EXPECT_EQ(U32(out), 0xDDDDDDDDu);
}

TEST_F(SyncTest, LastErrorReadsWhatWasSet) {
  Call(ctx, base(), sub_825AFBB0, 1223u);
  EXPECT_EQ(LastError(), 1223u);
  Call(ctx, base(), sub_825AFBB0, 0u);
  EXPECT_EQ(LastError(), 0u);
}

// The tick service's use: an auto-reset timer armed 1 ms ahead with a period lets a wait through
// once per expiry, again and again.
TEST_F(SyncTest, APeriodicTimerSignalsRepeatedly) {
  const uint32_t timer = CreateTimer(false);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(Wait(timer, 0), kTimedOut);  // created unset
  EXPECT_EQ(SetTimer(timer, -10000, 2), 1u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Wait(timer, 20000), kSignalled);
  }
  EXPECT_EQ(Close(timer), 1u);
}

// A one-shot manual-reset timer stays signalled after its expiry until it is set again; an
// absolute due time already past expires at once.
TEST_F(SyncTest, AOneShotManualTimerStaysSignalledUntilSetAgain) {
  const uint32_t timer = CreateTimer(true);
  EXPECT_EQ(SetTimer(timer, 0, 0), 1u);  // 1601: long past
  EXPECT_EQ(Wait(timer, 20000), kSignalled);
  EXPECT_EQ(Wait(timer, 0), kSignalled);
  EXPECT_EQ(SetTimer(timer, -3600LL * 10'000'000, 0), 1u);  // an hour ahead: unsignalled now
  EXPECT_EQ(Wait(timer, 0), kTimedOut);
  EXPECT_EQ(Close(timer), 1u);
}

}  // namespace
