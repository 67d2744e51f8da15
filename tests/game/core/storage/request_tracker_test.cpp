// The request tracker: the queueing rule, reset, the watch comparison, load lists, the
// dispatcher's choice of start routine, and completions over whole chains: the save chain with
// its final report, load-list items that fail or repeat, the device watch and its restarts.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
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

constexpr uint32_t kAllocator = 0x82400000, kAllocatorTable = 0x82400040;
constexpr uint32_t kService = 0x82400100, kServiceTable = 0x82400140;
constexpr uint32_t kCallbacks = 0x82400300, kCallbacksTable = 0x82400340;

class RequestTrackerTest : public GuestTest {
 protected:
  RequestTrackerTest() {
    PlaceU32(kAllocator, kAllocatorTable);
    PlaceU32(kAllocatorTable, 0x82400080);
    PlaceU32(kAllocatorTable + 4, 0x82400084);
    PlaceU32(0x82D40EF4, kAllocator);
    PlaceU32(kService, kServiceTable);
    PlaceU32(kServiceTable + 4 * 4, 0x82400200);
    PlaceU32(kServiceTable + 36 * 4, 0x82400204);
    PlaceU32(kCallbacks, kCallbacksTable);
    for (uint32_t s = 0; s < 20; ++s) {
      PlaceU32(kCallbacksTable + 4 * s, 0x82400400 + 4 * s);
      slots.push_back(std::make_unique<GuestDouble>(0x82400400 + 4 * s,
                                                    order.Recorder("slot" + std::to_string(s))));
    }
    client = Alloc(512);
    tracker = Alloc(324);
    PlaceU32(client + 0x18, kService);
    PlaceU32(client + 0x1C, tracker);
    PlaceU32(client + 0x88, 0);
    PlaceU32(tracker, client);
    PlaceU32(tracker + 4, kCallbacks);
    for (const auto& [address, name] : std::map<uint32_t, std::string>{{0x820927F0, "check"},
                                                                       {0x82091908, "match"},
                                                                       {0x82091C68, "write"},
                                                                       {0x82091DD8, "header"},
                                                                       {0x820920F0, "located"},
                                                                       {0x82091FD0, "load"},
                                                                       {0x820922A0, "fixed"},
                                                                       {0x82092390, "create"},
                                                                       {0x82092630, "search"},
                                                                       {0x820924C8, "enumerate"},
                                                                       {0x82092920, "select"},
                                                                       {0x82400200, "service4"},
                                                                       {0x82400204, "service36"},
                                                                       {0x820928A0, "device"}}) {
      starts[name] = std::make_unique<GuestDouble>(address, order.Recorder(name));
    }
  }
  uint32_t Step(uint32_t i) const { return tracker + 8 + 88 * i; }
  void Complete(uint32_t status, uint32_t code, uint32_t report = 0) {
    Call(ctx, base(), sub_82097AE8, tracker, status, code, report);
  }
  void Dispatch() { Call(ctx, base(), sub_82097540, tracker); }
  const morvane::test::GuestCall& Last(const std::string& name) {
    return starts.count(name) ? starts[name]->calls().back()
                              : slots[std::stoi(name.substr(4))]->calls().back();
  }
  // A load list of `count` items as the list builder makes it, all found.
  void LoadList(uint32_t step, uint32_t count) {
    std::vector<uint32_t> names;
    const uint32_t array = Alloc(4 * count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t n = Alloc(8);
      PlaceBytes(n, "SAVE", 5);
      PlaceU8(n + 4, '0' + i);
      PlaceU32(array + 4 * i, n);
    }
    Call(ctx, base(), sub_82097268, step, count, array, 0x66u, 0u);
    for (uint32_t i = 0; i < count; ++i) PlaceU8(U32(step + 0x10) + 100 * i + 0x60, 1);
  }

  uint32_t client = 0, tracker = 0;
  CallOrder order;
  std::vector<std::unique_ptr<GuestDouble>> slots;
  std::map<std::string, std::unique_ptr<GuestDouble>> starts;
  std::vector<uint32_t> allocated;
  std::vector<std::pair<uint32_t, uint32_t>> freed;
  GuestDouble allocate{0x82400080, [this](PPCContext& c, uint8_t*) {
                         allocated.push_back(c.r4.u32);
                         SetResult(c, c.r4.u32 == 0xFFFFFFFF ? 0 : Alloc(c.r4.u32));
                       }};
  GuestDouble release{0x82400084, [this](PPCContext& c, uint8_t*) {
                        freed.push_back({c.r4.u32, c.r5.u32});
                      }};
};

TEST_F(RequestTrackerTest, QueueStepsStartAnIdleTrackerOrWaitBehindTheRunningStep) {
  const uint32_t location = Alloc(20);
  Call(ctx, base(), sub_82094F98, client, 0x1111u, 0x2222u, location);
  EXPECT_EQ(order.names, (std::vector<std::string>{"write"}));
  EXPECT_EQ(U32(tracker + 0x114), 4u);
  EXPECT_EQ(U32(Step(0)), 4u);
  EXPECT_EQ(Last("write").u32(3), client);
  EXPECT_EQ(Last("write").u32(4), 0x1111u);
  EXPECT_EQ(Last("write").u32(5), 1u);

  // Busy: step 1, the depth lowered while no operation waits.
  PlaceU32(tracker + 0x110, 1);
  Call(ctx, base(), sub_82094E30, client, 0u, 0u);
  EXPECT_EQ(U32(Step(1)), 64u);
  EXPECT_EQ(U32(tracker + 0x110), 0u);
  PlaceU32(tracker + 0x110, 1);
  PlaceU32(client + 0x88, 8);
  Call(ctx, base(), sub_82095028, client, 1u, 2u, 3u, 4u, 0u);
  EXPECT_EQ(U32(Step(1)), 8u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(Step(1) + 4 + 4 * i), i + 1);
  EXPECT_EQ(U32(tracker + 0x110), 1u);  // an operation waits
  EXPECT_EQ(order.names.size(), 1u);    // no dispatch
}

TEST_F(RequestTrackerTest, ResetFreesOnlyLoadListsAndKeepsTheMode) {
  PlaceU32(tracker + 0x114, 2);
  LoadList(Step(2), 3);
  EXPECT_EQ(allocated, std::vector<uint32_t>{300});
  const uint32_t list = U32(Step(2) + 0x10);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), list + 100 * i))),
              "SAVE" + std::to_string(i));
    EXPECT_EQ(U32(list + 100 * i + 0x40), 0x66u);
  }
  PlaceU32(Step(0), 64);
  PlaceU32(Step(0) + 0x10, 0x12345678);  // not a list
  PlaceU32(tracker + 0x110, 2);
  Call(ctx, base(), sub_820987C0, tracker);
  EXPECT_EQ(freed, (std::vector<std::pair<uint32_t, uint32_t>>{{list, 0}}));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(Step(i)), 0u);
  EXPECT_EQ(U32(tracker + 0x110), 0u);
  EXPECT_EQ(U32(tracker + 0x114), 2u);
  // An oversized count asks for all memory.
  Call(ctx, base(), sub_82097268, Step(2), 0x28F5C29u, 0u, 0u, 0u);
  EXPECT_EQ(allocated.back(), 0xFFFFFFFFu);
  EXPECT_EQ(U32(Step(2) + 0x10), 0u);
  // Such a list has no items: its step completes as not found.
  PlaceU32(tracker + 0x114, 16);
  PlaceU32(tracker + 0x110, 2);
  GuestDouble complete(0x82097AE8);
  Dispatch();
  ASSERT_EQ(complete.count(), 1u);
  EXPECT_EQ(complete.calls()[0].u32(4), 1u);
  EXPECT_EQ(complete.calls()[0].u32(5), 9u);
}

TEST_F(RequestTrackerTest, WatchComparison) {
  struct Case {
    uint32_t w, code, changed, w_after;
  } cases[] = {{2, 5, 1, 2}, {2, 0, 0, 0}, {3, 1, 0, 1}, {3, 0, 1, 3}, {7, 7, 0, 7}, {7, 6, 1, 7}};
  for (const Case& c : cases) {
    PlaceU32(tracker + 0x0C, c.w);
    EXPECT_EQ(Call(ctx, base(), sub_82098838, tracker, c.code).u32(), c.changed) << c.w;
    EXPECT_EQ(U32(tracker + 0x0C), c.w_after);
  }
}

TEST_F(RequestTrackerTest, TheDispatcherStartsEachKindWithItsArguments) {
  struct Case {
    uint32_t kind, mode;
    std::vector<uint32_t> words;  // step words from +4
    std::string start;
  } cases[] = {
      {1, 1, {0x77}, "check"},
      {1, 256, {0x77}, "service4"},
      {2, 2, {0x4444}, "match"},
      {8, 8, {1, 2, 3, 4, 0}, "header"},
      {32, 32, {1, 2, 3, 4}, "fixed"},
      {32, 32, {2, 2, 3, 4}, "create"},
      {128, 128, {1, 2, 3, 4, 5}, "select"},
  };
  for (const Case& c : cases) {
    PlaceU32(tracker + 0x110, 0);
    PlaceU32(tracker + 0x114, c.mode);
    PlaceU32(Step(0), c.kind);
    for (size_t i = 0; i < c.words.size(); ++i) PlaceU32(Step(0) + 4 + 4 * uint32_t(i), c.words[i]);
    PlaceU8(tracker + 0x11D, 1);
    order.names.clear();
    Dispatch();
    EXPECT_EQ(order.names, std::vector<std::string>{c.start}) << c.kind;
    EXPECT_EQ(Last(c.start).u32(3), c.start == "service4" ? kService : client);
    EXPECT_EQ(U8(tracker + 0x11D), c.kind == 1 && c.mode != 1 ? 1 : 0) << c.kind;
  }
  EXPECT_EQ(Last("service4").u32(4), client + 0x6C);
  EXPECT_EQ(U32(client + 0x88), 1u);
  EXPECT_EQ(Last("select").u32(8), 5u);
  EXPECT_EQ(Last("create").u32(4), 2u);
  EXPECT_EQ(Last("create").u32(5), 3u);
  EXPECT_EQ(Last("create").u32(6), 4u);
  EXPECT_EQ(Last("fixed").u32(4), 2u);
  EXPECT_EQ(Last("fixed").u32(5), 4u);
  // A write whose location is selected is not started.
  const uint32_t location = Alloc(20);
  PlaceU32(location + 12, 1);
  PlaceU32(Step(0), 4);
  PlaceU32(Step(0) + 0x0C, location);
  order.names.clear();
  Dispatch();
  EXPECT_TRUE(order.names.empty());
  // Enumeration by its location word or its selector.
  PlaceU32(Step(0), 64);
  PlaceU32(Step(0) + 0x44, 0);
  PlaceU32(Step(0) + 0x50, 0);
  PlaceU8(Step(0) + 0x54, 1);
  Dispatch();
  EXPECT_EQ(Last("enumerate").u32(4), Step(0) + 4);
  EXPECT_EQ(Last("enumerate").u32(5), 1u);
  PlaceU32(Step(0) + 0x50, 1);
  Dispatch();
  EXPECT_EQ(Last("search").u32(5), Step(0) + 0x44);
}

TEST_F(RequestTrackerTest, LoadItemsStartByTheirLocationAndMissingOnesCompleteAtOnce) {
  PlaceU32(tracker + 0x114, 16);
  LoadList(Step(0), 3);
  const uint32_t list = U32(Step(0) + 0x10);
  PlaceU32(list + 100 + 0x4C, 1);  // item 1 has a location
  PlaceU8(list + 200 + 0x60, 0);   // item 2 was not found
  PlaceU32(list + 0x44, 0xA);
  PlaceU32(list + 0x48, 0xB);
  Dispatch();
  EXPECT_EQ(Last("load").u32(4), list);
  EXPECT_EQ(Last("load").u32(5), 0xAu);
  EXPECT_EQ(Last("load").u32(6), 0xBu);
  EXPECT_EQ(Last("load").u32(7), 0x66u);
  EXPECT_EQ(Last("load").u32(8), list + 0x4C);
  Complete(0, 0, 0x5000);
  EXPECT_EQ(Last("located").u32(4), list + 100);
  EXPECT_EQ(Last("slot7").u32(4), 0x5000u);
  // Item 2: not found, completed with (1, 9) at once; the list ends and is freed.
  order.names.clear();
  Complete(0, 0, 0x5001);
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot7", "slot13"}));
  EXPECT_EQ(Last("slot13").u32(4), 1u);
  EXPECT_EQ(Last("slot13").u32(5), 9u);
  EXPECT_EQ(freed, (std::vector<std::pair<uint32_t, uint32_t>>{{list, 0}}));
  EXPECT_EQ(U32(tracker + 0x114), 0u);
}

TEST_F(RequestTrackerTest, SaveChainEndsWithOneReportOfItsCode) {
  // Name matching, enumeration, a load list of three items.
  auto start_chain = [&] {
    PlaceU32(tracker + 0x114, 2);
    Call(ctx, base(), sub_820987C0, tracker);
    PlaceU32(Step(0), 2);
    PlaceU32(Step(1), 64);
    PlaceU32(Step(1) + 0x44, 0);
    PlaceU32(Step(1) + 0x50, 0);
    LoadList(Step(2), 3);
    Dispatch();
  };
  const uint32_t report = Alloc(12);
  PlaceU32(report, 0xD1);
  PlaceU32(report + 4, 0xD2);
  PlaceU32(report + 8, 0xD3);

  // The matching fails with code 5: the list is freed, the chain reports code 5 at once.
  start_chain();
  const uint32_t list = U32(Step(2) + 0x10);
  order.names.clear();
  Complete(1, 5, report);
  EXPECT_EQ(order.names, (std::vector<std::string>{"device", "slot2"}));
  EXPECT_EQ(Last("device").u32(4), 0xD1u);
  EXPECT_EQ(freed.back(), (std::pair<uint32_t, uint32_t>{list, 0}));
  EXPECT_EQ(Last("slot2").u32(4), 5u);
  EXPECT_EQ(Last("slot2").arg(5), 0x000000D1000000D2ull);
  EXPECT_EQ(Last("slot2").u32(6), 0xD3u);
  EXPECT_EQ(U32(tracker + 0x114), 0u);

  // Code 11 goes on; item 2 of three fails with code 7; the end reports 7.
  start_chain();
  order.names.clear();
  Complete(0, 11, report);
  EXPECT_EQ(order.names, (std::vector<std::string>{"device", "enumerate"}));
  Complete(0, 0);  // enumeration: no callback in mode 2
  EXPECT_EQ(order.names.back(), "load");
  Complete(0, 0, 0x5000);  // item 1
  order.names.clear();
  Complete(1, 7);  // item 2
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot13", "load"}));
  EXPECT_EQ(Last("slot13").u32(4), 1u);
  EXPECT_EQ(Last("slot13").u32(5), 7u);
  order.names.clear();
  Complete(0, 0, 0x5002);  // item 3
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot7", "slot2"}));
  EXPECT_EQ(Last("slot2").u32(4), 7u);
}

TEST_F(RequestTrackerTest, ARepeatedLoadItemStartsTheListAgain) {
  PlaceU32(tracker + 0x114, 16);
  LoadList(Step(0), 3);
  const uint32_t list = U32(Step(0) + 0x10);
  Dispatch();
  Complete(0, 0, 0x5000);
  EXPECT_EQ(Last("load").u32(4), list + 100);
  order.names.clear();
  Complete(3, 4);
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot12", "load"}));
  EXPECT_EQ(Last("slot12").u32(4), 4u);
  EXPECT_EQ(Last("load").u32(4), list);
}

TEST_F(RequestTrackerTest, AnEnumerationFailureOutsideItsModeReportsNothing) {
  PlaceU32(tracker + 0x114, 4);
  PlaceU32(Step(0), 64);
  order.names.clear();
  Complete(1, 3);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U32(tracker + 0x114), 0u);
  // In its own mode it reports the failure.
  PlaceU32(tracker + 0x110, 0);
  PlaceU32(tracker + 0x114, 64);
  Complete(1, 3);
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot13"}));
}

TEST_F(RequestTrackerTest, TheDeviceWatchReportsItsFirstOutcomeThenOnlyChanges) {
  PlaceU32(0x82400400 + 0, 0);
  Call(ctx, base(), sub_82097468, tracker, 1u);
  EXPECT_EQ(U32(tracker + 0x114), 256u);
  EXPECT_EQ(U32(Step(0)), 1u);
  EXPECT_EQ(U32(Step(0) + 4), 0xFFFFFFFFu);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service4"}));
  const uint32_t report = Alloc(24);
  for (uint32_t i = 0; i < 6; ++i) PlaceU32(report + 4 * i, 0x30 + i);
  order.names.clear();
  Complete(0, 2, report);
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot17", "service4"}));
  EXPECT_EQ(Last("slot17").u32(4), 0u);
  EXPECT_EQ(Last("slot17").u32(5), 1u);  // the watch word
  EXPECT_EQ(U32(Step(0) + 4), 0u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U32(tracker + 0x128 + 4 * i), 0x30 + i);
  // The same outcome: only the next check.
  order.names.clear();
  Complete(0, 0, report);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service4"}));
  // A change.
  order.names.clear();
  Complete(1, 4, report);
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot18", "service4"}));
  EXPECT_EQ(Last("slot18").u32(4), 1u);
  EXPECT_EQ(Last("slot18").u32(5), 4u);
  EXPECT_EQ(U32(Step(0) + 4), 4u);
  // Switching off.
  order.names.clear();
  PlaceU32(client + 0x88, 1);
  Call(ctx, base(), sub_82097468, tracker, 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"service36", "slot17"}));
  EXPECT_EQ(U32(tracker + 0x114), 0u);
  EXPECT_EQ(U32(client + 0x88), 0u);
  EXPECT_EQ(Last("slot17").u32(4), 0x31u);
  EXPECT_EQ(Last("slot17").u32(5), 0u);
}

TEST_F(RequestTrackerTest, WritesReportEveryOutcomeAndTheStorageCheckItsReport) {
  PlaceU32(tracker + 0x114, 4);
  PlaceU32(Step(0), 4);
  Complete(2, 17);
  EXPECT_EQ(Last("slot3").u32(4), 2u);
  EXPECT_EQ(Last("slot3").u32(5), 17u);
  EXPECT_EQ(U32(tracker + 0x114), 0u);
  // Kind 32 status 2 marks the failed creation.
  PlaceU32(tracker + 0x110, 0);
  PlaceU32(tracker + 0x114, 32);
  PlaceU32(Step(0), 32);
  PlaceU8(tracker + 0x11C, 0);
  Complete(2, 6);
  EXPECT_EQ(U8(tracker + 0x11C), 1);
  EXPECT_EQ(Last("slot13").u32(5), 6u);
  // Storage check in mode 1.
  PlaceU32(tracker + 0x110, 0);
  PlaceU32(tracker + 0x114, 1);
  PlaceU32(Step(0), 1);
  const uint32_t report = Alloc(24);
  for (uint32_t i = 0; i < 6; ++i) PlaceU32(report + 4 * i, 0x40 + i);
  order.names.clear();
  Complete(0, 0, report);
  EXPECT_EQ(order.names, (std::vector<std::string>{"slot14"}));
  EXPECT_EQ(Last("slot14").u32(4), tracker + 0x128);
  EXPECT_EQ(U32(tracker + 0x128 + 20), 0x45u);
  EXPECT_EQ(U32(tracker + 0x114), 0u);
}

}  // namespace
