// File reader ring operations: reset, cancel by ticket (in progress, queued, at the tail,
// absent), abort of the open slot with the wait for the inflate worker, and abort-all.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kReader = 0x82847090;
constexpr uint32_t kWorkerRunning = 0x82825C36;
constexpr uint32_t kWorkerStarted = 0x82825C35;
// Class-table targets of the test's open slot.
constexpr uint32_t kRelease = 0x82410C10;
constexpr uint32_t kOperation = 0x82410C20;
constexpr uint32_t kStop = 0x82410C28;
constexpr uint32_t kState = 0x82410C98;

uint32_t Entry(uint32_t k) { return kReader + 92 * k; }

class FileReaderQueueTest : public GuestTest {
 protected:
  FileReaderQueueTest() {
    for (uint32_t k = 0; k < 24; ++k) PlaceU16(Entry(k) + 76, 0);
    PlaceU32(kReader + 2208, 0);
    PlaceU8(kReader + 2212, 0);
    PlaceU8(kReader + 2213, 9);
    PlaceU8(kWorkerRunning, 0);
    slot = Alloc(64);
    const uint32_t table = Alloc(64);
    PlaceU32(slot, table);
    PlaceU32(table + 4, kRelease);
    PlaceU32(table + 20, kOperation);
    PlaceU32(table + 24, kStop);
    PlaceU32(table + 28, kState);
  }
  // Queues tickets from entry `head` on; the last one is the tail.
  void Queue(uint32_t head, std::vector<uint16_t> tickets) {
    PlaceU32(kReader + 2216, head);
    uint32_t k = head;
    for (size_t i = 0; i < tickets.size(); ++i) {
      PlaceU16(Entry(k) + 76, tickets[i]);
      PlaceU16(Entry(k) + 78, 1);
      PlaceU16(Entry(k) + 80, 1);
      PlaceU32(Entry(k) + 84, 0x1000);
      PlaceU32(Entry(k) + 88, 0x2000);
      PlaceU32(kReader + 2220, k);
      k = (k + 1) % 24;
    }
  }
  uint32_t Cancel(uint16_t ticket) {
    return Call(ctx, base(), sub_821019E8, kReader, ticket).u32();
  }
  uint32_t slot = 0;
};

TEST_F(FileReaderQueueTest, ResetClearsTheRing) {
  Queue(5, {3, 4, 5});
  PlaceU32(kReader + 2208, slot);
  PlaceU8(kReader + 2212, 1);
  PlaceU32(kReader + 2224, 0);
  PlaceU8(Entry(6), 'a');
  PlaceU32(Entry(6) + 64, 7);
  Call(ctx, base(), sub_82101890, kReader);
  for (uint32_t k = 0; k < 24; ++k) {
    EXPECT_EQ(U8(Entry(k)), 0);
    EXPECT_EQ(U32(Entry(k) + 64), 0u);
    EXPECT_EQ(U32(Entry(k) + 68), 0u);
    EXPECT_EQ(U32(Entry(k) + 72), 0u);
    EXPECT_EQ(U16(Entry(k) + 76), 0);
    EXPECT_EQ(U16(Entry(k) + 78), 0);
    EXPECT_EQ(U16(Entry(k) + 80), 0);
  }
  EXPECT_EQ(U32(kReader + 2208), 0u);
  EXPECT_EQ(U32(kReader + 2216), 0u);
  EXPECT_EQ(U32(kReader + 2220), 0u);
  EXPECT_EQ(U32(kReader + 2224), 1u);
  EXPECT_EQ(U8(kReader + 2212), 0);
  EXPECT_EQ(U8(kReader + 2213), 0);
}

TEST_F(FileReaderQueueTest, CancellingTheRequestInProgressStopsABusySlot) {
  struct Case {
    bool has_slot;
    std::vector<uint32_t> states;  // what the slot answers, call by call
    size_t stops;
  } const cases[] = {{false, {}, 0}, {true, {2}, 1}, {true, {0, 3}, 1}, {true, {1, 1}, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.states.size());
    Queue(22, {9, 10});
    PlaceU32(kReader + 2208, c.has_slot ? slot : 0);
    PlaceU8(kReader + 2212, 0);
    PlaceU8(kReader + 2213, 9);
    size_t asked = 0;
    GuestDouble state(kState, [&](PPCContext& x, uint8_t*) { SetResult(x, c.states[asked++]); });
    GuestDouble stop(kStop);
    EXPECT_EQ(Cancel(9), 1u);
    EXPECT_EQ(asked, c.states.size());
    EXPECT_EQ(stop.count(), c.stops);
    EXPECT_EQ(U8(kReader + 2212), 1);
    EXPECT_EQ(U8(kReader + 2213), 0);
    EXPECT_EQ(U16(Entry(22) + 76), 9) << "the entry is left to the pump";
  }
}

TEST_F(FileReaderQueueTest, CancellingAQueuedRequestMarksItAndPullsTheTailBack) {
  struct Case {
    uint32_t head;
    std::vector<uint16_t> tickets;
    std::vector<uint32_t> cancelled_first;  // entries cancelled before
    uint16_t ticket;
    uint32_t found, tail;
  } const cases[] = {
      {3, {1, 2, 3}, {}, 2, 4, 5},            // in the middle: the tail stays
      {3, {1, 2, 3}, {}, 3, 5, 4},            // the tail: back to the previous live entry
      {22, {1, 2, 3, 4}, {23, 0}, 4, 1, 22},  // over cancelled entries, across the wrap, to the
                                              // head
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticket);
    for (uint32_t k = 0; k < 24; ++k) PlaceU16(Entry(k) + 76, 0);
    Queue(c.head, c.tickets);
    for (uint32_t k : c.cancelled_first) PlaceU16(Entry(k) + 76, 0);
    EXPECT_EQ(Cancel(c.ticket), 1u);
    EXPECT_EQ(U16(Entry(c.found) + 76), 0);
    EXPECT_EQ(U16(Entry(c.found) + 78), 0);
    EXPECT_EQ(U16(Entry(c.found) + 80), 0);
    EXPECT_EQ(U32(Entry(c.found) + 84), 0xAAAAAAAAu);
    EXPECT_EQ(U32(Entry(c.found) + 88), 0xBBBBBBBBu);
    EXPECT_EQ(U32(kReader + 2220), c.tail);
    EXPECT_EQ(U8(kReader + 2212), 0) << "only the request in progress sets the mark";
  }
}

TEST_F(FileReaderQueueTest, CancellingAnAbsentTicketChangesNothing) {
  EXPECT_EQ(Cancel(7), 0u) << "empty ring";
  Queue(10, {1, 2});
  EXPECT_EQ(Cancel(7), 0u);
  EXPECT_EQ(U16(Entry(11) + 76), 2);
  EXPECT_EQ(U32(Entry(11) + 84), 0x1000u);
  EXPECT_EQ(U32(kReader + 2220), 11u);
  Queue(10, {1});  // head == tail, holding a different ticket: the whole ring is looked at
  EXPECT_EQ(Cancel(7), 0u);
}

TEST_F(FileReaderQueueTest, AbortStopsReleasesAndWaitsForTheWorker) {
  struct Case {
    std::vector<uint32_t> states;
    std::vector<std::string> calls;
  } const cases[] = {
      {{2, 4}, {"stop", "operation", "release"}},
      {{1, 1}, {"release"}},
      {{0, 0}, {}},
  };
  for (const Case& c : cases) {
    PlaceU32(kReader + 2208, slot);
    size_t asked = 0;
    CallOrder order;
    GuestDouble state(kState, [&](PPCContext& x, uint8_t*) { SetResult(x, c.states[asked++]); });
    GuestDouble stop(kStop, order.Recorder("stop"));
    GuestDouble operation(kOperation, order.Recorder("operation"));
    GuestDouble release(kRelease, order.Recorder("release"));
    Call(ctx, base(), sub_821018E8, kReader);
    EXPECT_EQ(order.names, c.calls);
    if (operation.count()) {
      EXPECT_EQ(operation.calls()[0].u32(4), 1u);
    }
    for (const auto* d : {&stop, &operation, &release})
      for (const auto& call : d->calls()) EXPECT_EQ(call.u32(3), slot);
    EXPECT_EQ(U32(kReader + 2208), 0u);
  }
}

TEST_F(FileReaderQueueTest, TheWaitEndsWhenTheWorkerClearsItsByte) {
  PlaceU8(kWorkerRunning, 1);
  std::atomic<bool> go{false};
  std::thread worker([&] {
    while (!go.load()) std::this_thread::yield();
    std::atomic_ref<uint8_t>(*(base() + kWorkerRunning)).store(0, std::memory_order_release);
  });
  GuestDouble state(kState, [&](PPCContext& x, uint8_t*) { SetResult(x, 2); });
  GuestDouble stop(kStop, [&](PPCContext&, uint8_t*) { go = true; });
  GuestDouble release(kRelease);
  PlaceU32(kReader + 2208, slot);
  PlaceU8(kWorkerStarted, 1);
  Queue(4, {8});
  Call(ctx, base(), sub_82101B98, kReader);
  worker.join();
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(U8(kWorkerStarted), 0);
  EXPECT_EQ(U32(kReader + 2208), 0u);
  EXPECT_EQ(U16(Entry(4) + 76), 0) << "the ring is reset";
  EXPECT_EQ(U32(kReader + 2216), 0u);
}

TEST_F(FileReaderQueueTest, AbortAllLeavesAnIdleSlotToTheReset) {
  GuestDouble state(kState, [&](PPCContext& x, uint8_t*) { SetResult(x, 1); });
  GuestDouble stop(kStop);
  GuestDouble release(kRelease);
  PlaceU32(kReader + 2208, slot);
  Call(ctx, base(), sub_82101B98, kReader);
  EXPECT_EQ(stop.count(), 0u);
  EXPECT_EQ(release.count(), 0u);
  EXPECT_EQ(U32(kReader + 2208), 0u);
}

}  // namespace
