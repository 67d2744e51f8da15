// The periodic tick service: a waitable timer and a timer thread advance two tick counters at a
// fixed rate and run the per-tick routines; the main thread's waiting loops run the timed
// callbacks; queries of elapsed ticks, the deadline test and the wait for a thread's end.
#include <cstdint>

#include "rex/memory/be.h"
#include "rex/ppc/arith.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

constexpr uint32_t kStarted = 0x82D39650;          // 1 after the first start
constexpr uint32_t kDeadline = 0x82D39654;         // tick of counter A
constexpr uint32_t kPreviousQuery = 0x82D39658;    // counter A at the last elapsed-ticks query
constexpr uint32_t kPerTickRoutines = 0x82D3965C;  // 8 guest function addresses, 0 = free
constexpr uint32_t kPerTickCount = 8;
constexpr uint32_t kTickRate = 0x82D3967C;  // ticks per second; 0 once the thread has ended
constexpr uint32_t kCounterA = 0x82D39680;
constexpr uint32_t kCounterB = 0x82D39684;
constexpr uint32_t kTimedCallbacks = 0x82D39690;  // 16 × 20 bytes
constexpr uint32_t kTimedCallbackCount = 16;
constexpr uint32_t kTimedCallbackSize = 20;
constexpr uint32_t kLastTimedRun = 0x82D397D0;  // counter B at the last run
constexpr uint32_t kTimerRecord = 0x826A1C10;   // 16 bytes: handle, -, due time (64-bit)
constexpr uint32_t kTimerRecordSize = 16;
constexpr uint32_t kTimerHandle = 0x826A1C10;
constexpr uint32_t kDueTime = 0x826A1C18;  // 100 ns units, negative; 0 ends the thread

// Timed callback entry.
constexpr uint32_t kEntryRoutine = 0;
constexpr uint32_t kEntryContext = 4;
constexpr uint32_t kEntryPeriod = 8;
constexpr uint32_t kEntryDue = 12;
constexpr uint32_t kEntryRunning = 16;

constexpr uint32_t kTimerThreadRoutine = 0x82424040;
constexpr int32_t kHighestClassPriority = 3;
constexpr int32_t kHundredNsPerSecond = 10000000;
constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;
constexpr uint32_t kStillActive = 259;
constexpr uint32_t kThreadHandle = 4;  // of a thread record

int32_t LoadS32(const uint8_t* base, uint32_t a) {
  return static_cast<int32_t>(rex::LoadU32(base, a));
}

}  // namespace

// Starts the service at r3 ticks a second; r3 = the rate stored.
PPC_FUNC_IMPL(__imp__sub_824240F8) {
  const int32_t rate = ctx.r3.s32;
  if (rex::LoadU32(base, kStarted) == 0) {
    for (uint32_t i = 0; i < kPerTickCount; ++i) rex::StoreU32(base, kPerTickRoutines + 4 * i, 0);
    for (uint32_t o = 0; o < kTimerRecordSize; o += 4) rex::StoreU32(base, kTimerRecord + o, 0);
    rex::StoreU32(base, kCounterB, 0);
    rex::StoreU32(base, kStarted, 1);
  }
  rex::StoreU32(base, kCounterA, 0);
  const uint32_t timer = rex::ppc::Call(ctx, base, sub_825B4200, 0u, 0u, 0u).u32();
  rex::StoreU32(base, kTimerHandle, timer);
  // A rate of 0 is reported as a trap and gives the due time 0: the thread ends at once.
  const int32_t due = rex::ppc::DivS32(-kHundredNsPerSecond, rate);
  rex::StoreU64(base, kDueTime, static_cast<uint64_t>(static_cast<int64_t>(due)));
  rex::ppc::Call(ctx, base, sub_82423F28, 0u, kTimerThreadRoutine, 0u, 0u, 0u,
                 kHighestClassPriority);
  rex::StoreU32(base, kTickRate, static_cast<uint32_t>(rate));
  rex::ppc::Call(ctx, base, sub_825B4198, rex::LoadU32(base, kTimerHandle), kDueTime, 0u, 0u, 0u,
                 0u);
  ctx.r3.u64 = static_cast<uint32_t>(rate);
}

// The timer thread: each time the timer fires, advances both counters, runs the per-tick
// routines and re-arms the timer, until the due time reads 0. r3 = 0.
PPC_FUNC_IMPL(__imp__sub_82424040) {
  for (;;) {
    rex::ppc::Call(ctx, base, sub_825AFD00, rex::LoadU32(base, kTimerHandle), kNoTimeLimit);
    if (rex::LoadU64(base, kDueTime) == 0) break;
    rex::StoreU32(base, kCounterA, rex::LoadU32(base, kCounterA) + 1);
    rex::StoreU32(base, kCounterB, rex::LoadU32(base, kCounterB) + 1);
    for (uint32_t i = 0; i < kPerTickCount; ++i) {
      const uint32_t routine = rex::LoadU32(base, kPerTickRoutines + 4 * i);
      if (routine != 0) rex::ppc::CallAddress(ctx, base, routine);
    }
    rex::ppc::Call(ctx, base, sub_825B4198, rex::LoadU32(base, kTimerHandle), kDueTime, 0u, 0u, 0u,
                   0u);
  }
  rex::StoreU32(base, kTickRate, 0);
  ctx.r3.u64 = 0;
}

// Tick counter A.
PPC_FUNC_IMPL(__imp__sub_82424258) { ctx.r3.u64 = rex::LoadU32(base, kCounterA); }

// Ticks of counter A since the previous call.
PPC_FUNC_IMPL(__imp__sub_82424268) {
  const uint32_t now = rex::LoadU32(base, kCounterA);
  const uint32_t previous = rex::LoadU32(base, kPreviousQuery);
  rex::StoreU32(base, kPreviousQuery, now);
  ctx.r3.u64 = now - previous;
}

// 1 when counter A has reached the deadline.
PPC_FUNC_IMPL(__imp__sub_824242C8) {
  ctx.r3.u64 = LoadS32(base, kCounterA) >= LoadS32(base, kDeadline) ? 1 : 0;
}

// Runs the due timed callbacks, on the main thread only: each gets its context and its
// lateness in ticks, and is not entered again while it runs.
PPC_FUNC_IMPL(__imp__sub_824245B8) {
  if (!rex::ppc::Call(ctx, base, sub_82423AF8, 0u).boolean()) return;
  rex::StoreU32(base, kLastTimedRun, rex::LoadU32(base, kCounterB));
  for (uint32_t i = 0; i < kTimedCallbackCount; ++i) {
    const uint32_t entry = kTimedCallbacks + kTimedCallbackSize * i;
    const uint32_t routine = rex::LoadU32(base, entry + kEntryRoutine);
    if (routine == 0) continue;
    const int32_t now = LoadS32(base, kCounterB);
    const int32_t due = LoadS32(base, entry + kEntryDue);
    if (now < due || rex::LoadU32(base, entry + kEntryRunning) != 0) continue;
    rex::StoreU32(base, entry + kEntryRunning, 1);
    rex::ppc::CallAddress(ctx, base, routine, rex::LoadU32(base, entry + kEntryContext),
                          static_cast<uint32_t>(now - due));
    rex::StoreU32(base, entry + kEntryRunning, 0);
    rex::StoreU32(base, entry + kEntryDue,
                  rex::LoadU32(base, kCounterB) + rex::LoadU32(base, entry + kEntryPeriod));
  }
}

// Frees the timed-callback entry holding the routine r3.
PPC_FUNC_IMPL(__imp__sub_82424520) {
  const uint32_t routine = ctx.r3.u32;
  for (uint32_t i = 0; i < kTimedCallbackCount; ++i) {
    const uint32_t entry = kTimedCallbacks + kTimedCallbackSize * i;
    if (rex::LoadU32(base, entry + kEntryRoutine) == routine) {
      rex::StoreU32(base, entry + kEntryRoutine, 0);
      return;
    }
  }
}

// Waits until the thread of the record r3 has ended: r3 = 1 when it has, 0 once r4 ticks of
// counter A have passed (a timeout of 0 waits for ever).
PPC_FUNC_IMPL(__imp__sub_82423EA8) {
  const uint32_t record = ctx.r3.u32;
  const uint32_t timeout = ctx.r4.u32;
  const int32_t deadline = static_cast<int32_t>(rex::LoadU32(base, kCounterA) + timeout);
  rex::ppc::GuestStackFrame frame(ctx, base, 8);
  const uint32_t code = frame.local();
  for (;;) {
    const bool ok =
        rex::ppc::Call(ctx, base, sub_825AEF80, rex::LoadU32(base, record + kThreadHandle), code)
            .u32() != 0;
    if (ok && rex::LoadU32(base, code) != kStillActive) {
      ctx.r3.u64 = 1;
      return;
    }
    if (timeout != 0 && deadline < LoadS32(base, kCounterA)) {
      ctx.r3.u64 = 0;
      return;
    }
  }
}
