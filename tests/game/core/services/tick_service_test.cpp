// The periodic tick service: start-up with its due time, the timer thread's ticks and per-tick
// routines until it is asked to stop, elapsed-tick queries and the deadline test, timed
// callbacks on the main thread with their lateness and re-entry guard, and the wait for a
// thread's end with and without a timeout.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kStarted = 0x82D39650;
constexpr uint32_t kDeadline = 0x82D39654;
constexpr uint32_t kPerTick = 0x82D3965C;
constexpr uint32_t kRate = 0x82D3967C;
constexpr uint32_t kCounterA = 0x82D39680;
constexpr uint32_t kCounterB = 0x82D39684;
constexpr uint32_t kTimed = 0x82D39690;
constexpr uint32_t kLastTimedRun = 0x82D397D0;
constexpr uint32_t kTimerHandle = 0x826A1C10;
constexpr uint32_t kDueTime = 0x826A1C18;

uint32_t Entry(uint32_t i) { return kTimed + 20 * i; }

class TickServiceTest : public GuestTest {
 protected:
  TickServiceTest() {
    PlaceU32(kStarted, 0);
    for (uint32_t i = 0; i < 16; ++i) PlaceU32(Entry(i), 0);
  }
  uint64_t Due() { return rex::LoadU64(base(), kDueTime); }

  GuestDouble create_timer{0x825B4200, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40000AB0); }};
  GuestDouble set_timer{0x825B4198, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble thread_start{0x82423F28, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
};

TEST_F(TickServiceTest, StartSetsTheDueTimeAndStartsTheThread) {
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(kPerTick + 4 * i, 0x82500000 + i);
  PlaceU32(kCounterA, 99);
  PlaceU32(kCounterB, 98);
  PlaceU32(kTimerHandle + 4, 0xCDCDCDCD);
  EXPECT_EQ(Call(ctx, base(), sub_824240F8, 60).u32(), 60u);
  EXPECT_EQ(static_cast<int64_t>(Due()), -166666);
  EXPECT_EQ(U32(kTimerHandle), 0x40000AB0u);
  EXPECT_EQ(U32(kTimerHandle + 4), 0u);
  EXPECT_EQ(U32(kRate), 60u);
  EXPECT_EQ(U32(kStarted), 1u);
  EXPECT_EQ(U32(kCounterA), 0u);
  EXPECT_EQ(U32(kCounterB), 0u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U32(kPerTick + 4 * i), 0u);
  ASSERT_EQ(thread_start.count(), 1u);
  EXPECT_EQ(thread_start.calls()[0].u32(4), 0x82424040u);
  EXPECT_EQ(thread_start.calls()[0].u32(8), 3u) << "highest class priority";
  ASSERT_EQ(set_timer.count(), 1u);
  EXPECT_EQ(set_timer.calls()[0].u32(3), 0x40000AB0u);
  EXPECT_EQ(set_timer.calls()[0].u32(4), kDueTime);
  EXPECT_EQ(set_timer.calls()[0].u32(5), 0u);

  // A restart keeps the per-tick routines and counter B and resets counter A.
  PlaceU32(kPerTick, 0x82500000);
  PlaceU32(kCounterA, 7);
  PlaceU32(kCounterB, 8);
  EXPECT_EQ(Call(ctx, base(), sub_824240F8, 50).u32(), 50u);
  EXPECT_EQ(static_cast<int64_t>(Due()), -200000);
  EXPECT_EQ(U32(kPerTick), 0x82500000u);
  EXPECT_EQ(U32(kCounterA), 0u);
  EXPECT_EQ(U32(kCounterB), 8u);

  // A rate of 0 gives the due time 0.
  Call(ctx, base(), sub_824240F8, 0);
  EXPECT_EQ(Due(), 0u);
}

TEST_F(TickServiceTest, TimerThreadTicksUntilAskedToStop) {
  PlaceU32(kTimerHandle, 0x40000AB0);
  rex::StoreU64(base(), kDueTime, static_cast<uint64_t>(-166666ll));
  PlaceU32(kRate, 60);
  PlaceU32(kCounterA, 10);
  PlaceU32(kCounterB, 20);
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(kPerTick + 4 * i, 0);
  PlaceU32(kPerTick + 4 * 1, 0x82500010);
  PlaceU32(kPerTick + 4 * 6, 0x82500060);
  std::vector<uint32_t> order;
  GuestDouble wait(0x825AFD00, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  GuestDouble first(0x82500010,
                    [&](PPCContext&, uint8_t* b) { order.push_back(rex::LoadU32(b, kCounterA)); });
  GuestDouble second(0x82500060, [&](PPCContext&, uint8_t* b) {
    order.push_back(rex::LoadU32(b, kCounterB));
    if (order.size() == 6) rex::StoreU64(b, kDueTime, 0);  // the stop routine's request
  });
  EXPECT_EQ(Call(ctx, base(), sub_82424040, 0u).u32(), 0u);
  EXPECT_EQ(order, (std::vector<uint32_t>{11, 21, 12, 22, 13, 23}));
  EXPECT_EQ(wait.count(), 4u);
  EXPECT_EQ(wait.calls()[0].u32(3), 0x40000AB0u);
  EXPECT_EQ(wait.calls()[0].u32(4), 0xFFFFFFFFu);
  EXPECT_EQ(set_timer.count(), 3u);
  EXPECT_EQ(set_timer.calls()[0].u32(4), kDueTime);
  EXPECT_EQ(U32(kRate), 0u);
}

TEST_F(TickServiceTest, QueriesAndDeadline) {
  PlaceU32(kCounterA, 500);
  PlaceU32(0x82D39658, 480);
  EXPECT_EQ(Call(ctx, base(), sub_82424258).u32(), 500u);
  EXPECT_EQ(Call(ctx, base(), sub_82424268).u32(), 20u);
  EXPECT_EQ(Call(ctx, base(), sub_82424268).u32(), 0u) << "same tick";
  struct Case {
    uint32_t counter, deadline, reached;
  };
  for (const Case c : {Case{10, 11, 0}, Case{11, 11, 1}, Case{12, 11, 1},
                       Case{0x80000000u, 0x7FFFFFFFu, 0}, Case{5, 0xFFFFFFF0u, 1}}) {
    PlaceU32(kCounterA, c.counter);
    PlaceU32(kDeadline, c.deadline);
    EXPECT_EQ(Call(ctx, base(), sub_824242C8).u32(), c.reached) << c.counter;
  }
}

TEST_F(TickServiceTest, TimedCallbacksRunOnTheMainThreadWhenDue) {
  bool main_thread = true;
  GuestDouble is_main(0x82423AF8, [&](PPCContext& c, uint8_t*) { SetResult(c, main_thread); });
  struct Setup {
    uint32_t routine, context, period, due, running;
  };
  const Setup entries[] = {
      {0x82500100, 0x111, 10, 95, 0},  // late by 5
      {0x82500200, 0x222, 3, 100, 0},  // due now
      {0x82500300, 0x333, 4, 101, 0},  // not yet
      {0x82500400, 0x444, 4, 50, 1},   // still running
      {0, 0x555, 4, 50, 0},            // free
  };
  for (uint32_t i = 0; i < 5; ++i) {
    PlaceU32(Entry(i), entries[i].routine);
    PlaceU32(Entry(i) + 4, entries[i].context);
    PlaceU32(Entry(i) + 8, entries[i].period);
    PlaceU32(Entry(i) + 12, entries[i].due);
    PlaceU32(Entry(i) + 16, entries[i].running);
  }
  PlaceU32(kCounterB, 100);
  std::vector<uint32_t> flags;
  // The first callback waits for a deadline itself: the nested run must not enter it again.
  GuestDouble late(0x82500100, [&](PPCContext& c, uint8_t* b) {
    flags.push_back(rex::LoadU32(b, Entry(0) + 16));
    rex::StoreU32(b, kCounterB, 101);  // a tick passes while it runs
    Call(c, b, sub_824245B8);
  });
  GuestDouble now(0x82500200);
  GuestDouble later(0x82500300);
  GuestDouble running(0x82500400);

  main_thread = false;
  Call(ctx, base(), sub_824245B8);
  EXPECT_EQ(late.count() + now.count(), 0u) << "not on another thread";

  main_thread = true;
  Call(ctx, base(), sub_824245B8);
  ASSERT_EQ(late.count(), 1u);
  EXPECT_EQ(late.calls()[0].u32(3), 0x111u);
  EXPECT_EQ(late.calls()[0].u32(4), 5u);
  EXPECT_EQ(flags, std::vector<uint32_t>{1});
  EXPECT_EQ(U32(Entry(0) + 16), 0u);
  EXPECT_EQ(U32(Entry(0) + 12), 111u) << "from the current tick, not the missed one";
  // The nested run served the other due entries at tick 101, the outer one found them not due.
  ASSERT_EQ(now.count(), 1u);
  EXPECT_EQ(now.calls()[0].u32(3), 0x222u);
  EXPECT_EQ(now.calls()[0].u32(4), 1u);
  EXPECT_EQ(U32(Entry(1) + 12), 104u);
  ASSERT_EQ(later.count(), 1u);
  EXPECT_EQ(later.calls()[0].u32(4), 0u);
  EXPECT_EQ(running.count(), 0u);
  EXPECT_EQ(U32(kLastTimedRun), 101u);

  Call(ctx, base(), sub_82424520, 0x82500200u);
  EXPECT_EQ(U32(Entry(1)), 0u);
  EXPECT_EQ(U32(Entry(2)), 0x82500300u);
}

TEST_F(TickServiceTest, ThreadWait) {
  const uint32_t record = Alloc(12);
  PlaceU32(record + 4, 0x40000C00);
  int active_answers = 0;
  bool query_fails = false;
  GuestDouble exit_code(0x825AEF80, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, 0x40000C00u);
    rex::StoreU32(b, kCounterA, rex::LoadU32(b, kCounterA) + 1);  // time passes per query
    if (query_fails) {
      SetResult(c, 0);
      return;
    }
    rex::StoreU32(b, c.r4.u32, active_answers > 0 ? 259 : 0);
    if (active_answers > 0) --active_answers;
    SetResult(c, 1);
  });
  struct Case {
    const char* what;
    int active;
    bool fails;
    uint32_t timeout, result;
    size_t queries;
  };
  const Case cases[] = {
      {"already ended", 0, false, 3, 1, 1},   {"ends before the deadline", 2, false, 5, 1, 3},
      {"times out", 100, false, 3, 0, 4},  // 1003 is below 1004 at the fourth
      {"no time limit", 40, false, 0, 1, 41}, {"failing query times out", 0, true, 2, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kCounterA, 1000);
    active_answers = c.active;
    query_fails = c.fails;
    const size_t before = exit_code.count();
    EXPECT_EQ(Call(ctx, base(), sub_82423EA8, record, c.timeout).u32(), c.result);
    EXPECT_EQ(exit_code.count() - before, c.queries);
  }
}

}  // namespace
