// The request queue (a stack of at most 17 requests), the request records' reset and clearing
// methods, the device record, and the worker's passes: one handler step per pass under the lock,
// results through the mailbox, the close and acknowledgement requests it runs itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/storage/storage_service_records.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kQueue = 0x826B0884;
constexpr uint32_t kQueueTable = 0x82300000;  // add, remove
constexpr uint32_t kMailbox = 0x82D40F14, kResult = 0x82D40F34;

class RequestQueueTest : public GuestTest {
 protected:
  RequestQueueTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    PlaceU32(kQueue + 4, 0);
    PlaceU32(kQueue + 0x48, 0);
    PlaceU32(kQueue + 0x4C, 0);
  }
  uint32_t Request(uint32_t kind) {
    const uint32_t r = Alloc(256);
    PlaceU32(r + 4, kQueue);
    PlaceU32(r + 8, kind);
    PlaceU32(r + 12, 0x77);
    PlaceU32(r + 16, 0x88);
    return r;
  }
  void Add(uint32_t r) { Call(ctx, base(), sub_820950D0, kQueue, r); }
  void Remove(uint32_t r) { Call(ctx, base(), sub_82095150, kQueue, r); }
  uint32_t Head() const { return U32(kQueue + 4); }
  int32_t SetAside() const { return int32_t(U32(kQueue + 0x48)); }
  int32_t GameRequests() const { return int32_t(U32(kQueue + 0x4C)); }
};

TEST_F(RequestQueueTest, TheNewestRequestIsServedAndRemovalBringsBackTheOneBefore) {
  const uint32_t a = Request(4), b = Request(21);
  Add(a);
  EXPECT_EQ(U32(a + 12), 0u);
  EXPECT_EQ(U32(a + 16), 0u);
  Add(b);
  EXPECT_EQ(Head(), b);
  EXPECT_EQ(SetAside(), 1);
  EXPECT_EQ(GameRequests(), 1);  // kind 21 is not counted
  Remove(b);
  EXPECT_EQ(Head(), a);
  EXPECT_EQ(GameRequests(), 1);
  Remove(a);
  EXPECT_EQ(Head(), 0u);
  EXPECT_EQ(SetAside(), 0);
  EXPECT_EQ(GameRequests(), 0);
  Remove(0);  // empty queue
  EXPECT_EQ(Head(), 0u);
  EXPECT_EQ(SetAside(), 0);
}

TEST_F(RequestQueueTest, GameRequestKindsAreCounted) {
  for (uint32_t kind = 1; kind <= 34; ++kind) {
    const bool counted = (kind >= 1 && kind <= 7) || kind == 10;
    const uint32_t r = Request(kind);
    Add(r);
    EXPECT_EQ(GameRequests(), counted ? 1 : 0) << kind;
    Remove(r);
    EXPECT_EQ(GameRequests(), 0) << kind;
  }
}

TEST_F(RequestQueueTest, WithSixteenSetAsideTheHeadIsDroppedByTheNextAdd) {
  std::vector<uint32_t> requests;
  for (int i = 0; i < 18; ++i) requests.push_back(Request(22));
  for (int i = 0; i < 17; ++i) Add(requests[i]);
  EXPECT_EQ(SetAside(), 16);
  Add(requests[17]);  // no room: requests[16] is not set aside
  EXPECT_EQ(SetAside(), 16);
  EXPECT_EQ(Head(), requests[17]);
  for (int i = 15; i >= 0; --i) {
    Remove(Head());
    EXPECT_EQ(Head(), requests[i]) << i;
  }
  Remove(Head());
  EXPECT_EQ(Head(), 0u);
}

TEST_F(RequestQueueTest, ResetForPostingAndClearingTheParameters) {
  const uint32_t table = 0x82300100;
  GuestDouble clear(0x82300200);
  PlaceU32(table + 4, 0x82300200);
  const uint32_t r = Alloc(256);
  PlaceU32(r, table);
  for (uint32_t o = 12; o < 44; o += 4) PlaceU32(r + o, 0x5A5A5A5A);
  Call(ctx, base(), sub_82095208, r, 0x301u);
  ASSERT_EQ(clear.count(), 1u);
  EXPECT_EQ(clear.calls()[0].u32(3), r);
  EXPECT_EQ(U8(r + 32), 1);  // the low byte
  EXPECT_EQ(U32(r + 20), 0u);
  EXPECT_EQ(U32(r + 12), 0u);
  EXPECT_EQ(U32(r + 36), 4u);
  EXPECT_EQ(U32(r + 40), 0xFFFFFFFFu);
  EXPECT_EQ(U32(r + 16), 0x5A5A5A5Au);  // untouched
  EXPECT_EQ(U32(r + 24), 0x5A5A5A5Au);
  Call(ctx, base(), sub_820951D0, r, 0u);
  EXPECT_EQ(U8(r + 32), 0);
  EXPECT_EQ(clear.count(), 1u);
}

TEST_F(RequestQueueTest, EachClassClearsItsOwnParameters) {
  struct Field {
    uint32_t offset, width, value;
  };
  struct Case {
    PPCFunc* clear;
    std::vector<Field> fields;  // every other byte of +0x2C..+0xEF stays
  };
  auto words = [](uint32_t from, uint32_t count) {
    std::vector<Field> f;
    for (uint32_t i = 0; i < count; ++i) f.push_back({from + 4 * i, 4, 0});
    return f;
  };
  auto join = [](std::vector<std::vector<Field>> parts) {
    std::vector<Field> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  const std::vector<Field> common = {{0x2C, 4, 0}, {0x30, 1, 0}};
  const Case cases[] = {
      {sub_820951F8, common},
      {sub_82095270, join({common, words(0x34, 11), {{0x60, 4, 0}}})},
      {sub_820952A0, join({common, words(0x34, 6)})},
      {sub_82095328, join({common, words(0x34, 6)})},
      {sub_820952C8, join({common, {{0x74, 1, 0}}, words(0x78, 5)})},
      {sub_820952F0,
       join({common,
             words(0x6C, 5),
             {{0x88, 4, 0}, {0x8C, 4, 0}, {0x90, 4, 0}, {0x94, 1, 0}, {0x95, 1, 0}}})},
      {sub_82095350, join({common, words(0x6C, 6), {{0x8C, 1, 0}, {0x8D, 1, 0}}})},
      {sub_82095380, join({words(0x34, 6),
                           {{0x4C, 4, 1}},
                           words(0x58, 12),
                           {{0x88, 4, 12}},
                           words(0x8C, 6),
                           {{0xEC, 1, 0}, {0xED, 1, 0}, {0xEE, 1, 1}}})},
  };
  for (const Case& c : cases) {
    const uint32_t r = Alloc(0x100);
    for (uint32_t o = 0; o < 0x100; ++o) PlaceU8(r + o, 0xA5);
    Call(ctx, base(), c.clear, r);
    std::vector<bool> covered(0x100, false);
    for (const Field& f : c.fields) {
      for (uint32_t k = 0; k < f.width; ++k) covered[f.offset + k] = true;
      const uint32_t got = f.width == 4 ? U32(r + f.offset) : U8(r + f.offset);
      EXPECT_EQ(got, f.value) << std::hex << f.offset;
    }
    for (uint32_t o = 0; o < 0x100; ++o) {
      if (!covered[o]) {
        EXPECT_EQ(U8(r + o), 0xA5) << std::hex << o;
      }
    }
  }
}

TEST_F(RequestQueueTest, DeviceRecordSetUpResetsThenCopiesTripleNameWordsAndValue) {
  const uint32_t table = 0x82300100;
  PlaceU32(table, 0x82096068);
  const uint32_t record = Alloc(52), triple = Alloc(12), five = Alloc(20);
  PlaceU32(record, table);
  for (uint32_t o = 4; o < 52; o += 4) PlaceU32(record + o, 0x99999999);
  for (uint32_t i = 0; i < 3; ++i) PlaceU32(triple + 4 * i, 0x100 + i);
  for (uint32_t i = 0; i < 5; ++i) PlaceU32(five + 4 * i, 0x200 + i);
  EXPECT_EQ(Call(ctx, base(), sub_82096098, record, triple, five, 0x33u).u32(), 0u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(U32(record + 8 + 4 * i), 0x100 + i);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(U32(record + 20 + 4 * i), 0x200 + i);
  EXPECT_EQ(U32(record + 40), 0x33u);
  EXPECT_EQ(U8(record + 44), 0);
  EXPECT_EQ(U32(record + 48), 0u);  // from the reset
  EXPECT_EQ(U32(record + 4), 0x99999999u);

  Call(ctx, base(), sub_82096068, record);
  for (uint32_t o = 20; o < 40; o += 4) EXPECT_EQ(U32(record + o), 0u);
  EXPECT_EQ(U32(record + 40), 1u);
  EXPECT_EQ(U32(record + 8), 0x100u);  // the triple stays
  PlaceU32(record + 0x18, 0x4455);
  EXPECT_EQ(Call(ctx, base(), sub_820953E8, record).u32(), 0x4455u);
}

// The worker over doubles of its lock, its thread object and one handler.
class WorkerTest : public RequestQueueTest {
 protected:
  static constexpr uint32_t kLock = 0x82300300, kLockTable = 0x82300320;
  static constexpr uint32_t kThread = 0x82300400, kThreadTable = 0x82300420;

  WorkerTest() {
    PlaceU32(kLock, kLockTable);
    PlaceU32(kLockTable + 12, 0x82300500);
    PlaceU32(kLockTable + 16, 0x82300504);
    PlaceU32(kThread, kThreadTable);
    PlaceU32(kThreadTable + 24, 0x82300508);
    PlaceU32(0x82D40F10, kLock);
    PlaceU32(0x82D40F0C, kThread);
    PlaceU8(0x82D40F09, 0);
    PlaceU32(kMailbox, 0);
  }
  // Runs the worker for `passes` passes: the pause after the last one sets the stop flag.
  void Run(int passes, std::function<void(int)> between = nullptr) {
    int done = 0;
    PlaceU8(0x82D40F09, 0);
    GuestDouble pause(0x82300508, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4.u32, 5u);
      if (between) between(done);
      if (++done == passes) rex::StoreU8(b, 0x82D40F09, 1);
    });
    EXPECT_EQ(Call(ctx, base(), sub_820957E0, 0x1234u).u32(), 0u);
    EXPECT_EQ(done, passes);
  }

  CallOrder order;
  GuestDouble lock{0x82300500, order.Recorder("lock")};
  GuestDouble unlock{0x82300504, order.Recorder("unlock")};
};

TEST_F(WorkerTest, OneHandlerStepPerPassUnderTheLockAndResultsThroughTheMailbox) {
  // Kind 14's handler: a first step without a result, then a result, then it finishes.
  const uint32_t r = Request(14);
  int steps = 0;
  GuestDouble handler(0x820988A0, order.Recorder("handler", [&](PPCContext& c, uint8_t* b) {
    for (uint32_t o = 0; o < 156; o += 4) EXPECT_EQ(rex::LoadU32(b, kResult + o), 0u);
    EXPECT_EQ(rex::LoadU32(b, kMailbox), 0u);
    ++steps;
    if (steps == 2) rex::StoreU32(b, kResult + 4, 10);
    if (steps == 3) {
      rex::StoreU32(b, kResult + 4, 10);
      Call(c, b, sub_82095150, kQueue, r);
    }
  }));
  Add(r);
  for (uint32_t o = 0; o < 156; o += 4) PlaceU32(kResult + o, 0xEEEEEEEE);
  Run(4, [&](int pass) {
    if (pass == 0) {
      EXPECT_EQ(U32(kMailbox), 0u);
    }
    if (pass == 1) {
      EXPECT_EQ(U32(kMailbox), kResult);
      PlaceU32(kMailbox, 0);  // the game takes it
    }
  });
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(U32(kMailbox), kResult);
  EXPECT_EQ(Head(), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"lock", "handler", "unlock", "lock", "handler",
                                                   "unlock", "lock", "handler", "unlock"}));
}

TEST_F(WorkerTest, NoRequestRunsWhileAResultWaits) {
  GuestDouble handler(0x820988A0);
  Add(Request(14));
  PlaceU32(kMailbox, kResult);
  Run(3);
  EXPECT_EQ(handler.count(), 0u);
  EXPECT_TRUE(order.names.empty());
}

TEST_F(WorkerTest, KindsWithoutHandlerAreNeitherRunNorRemoved) {
  for (uint32_t kind : {8u, 16u, 33u, 0u, 35u}) {
    const uint32_t r = Request(kind);
    Add(r);
    Run(1);
    EXPECT_EQ(Head(), r) << kind;
    EXPECT_EQ(U32(kMailbox), 0u);
    Remove(r);
  }
}

TEST_F(WorkerTest, CloseRequestReportsFailedForEveryNonZeroOutcome) {
  struct Case {
    uint32_t outcome, status;
    int32_t code;
  } cases[] = {{0, 0, 0}, {1, 1, 23}, {2, 1, 23}, {13, 1, 23}};
  PlaceU32(0x82D40F00, 0x40001000);
  for (const Case& c : cases) {
    GuestDouble close(0x82096788, [&](PPCContext& x, uint8_t*) { SetResult(x, c.outcome); });
    const uint32_t r = 0x826B0FCC;
    PlaceU32(r + 4, kQueue);
    PlaceU32(r + 8, 21);
    PlaceU8(r + 32, 1);
    PlaceU32(r + 44, 0x40002010);
    Add(r);
    PlaceU32(kMailbox, 0);
    Run(1);
    ASSERT_EQ(close.count(), 1u);
    EXPECT_EQ(close.calls()[0].u32(3), 0x40001000u);
    EXPECT_EQ(close.calls()[0].u32(4), 0x40002010u);
    EXPECT_EQ(U32(r + 36), c.status);
    EXPECT_EQ(int32_t(U32(r + 40)), c.code);
    EXPECT_EQ(U32(kResult + 4), 16u);
    EXPECT_EQ(U32(kResult + 8), c.status);
    EXPECT_EQ(int32_t(U32(kResult + 12)), c.code);
    EXPECT_EQ(U32(kMailbox), kResult);
    EXPECT_EQ(Head(), 0u);
  }
  // Without the report flag nothing is posted.
  GuestDouble close(0x82096788, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
  PlaceU8(0x826B0FCC + 32, 0);
  Add(0x826B0FCC);
  PlaceU32(kMailbox, 0);
  Run(1);
  EXPECT_EQ(U32(kMailbox), 0u);
  EXPECT_EQ(U32(kResult + 4), 0u);
}

TEST_F(WorkerTest, AnAcknowledgementInterruptsAMultiStepRequestForOnePass) {
  const uint32_t long_request = Request(14);
  std::vector<uint32_t> steps;
  GuestDouble handler(0x820988A0, [&](PPCContext&, uint8_t* b) {
    steps.push_back(rex::LoadU32(b, long_request + 12));
    rex::StoreU32(b, long_request + 12, rex::LoadU32(b, long_request + 12) + 1);
  });
  Add(long_request);
  const uint32_t ack = 0x826B0FFC;
  Run(4, [&](int pass) {
    if (pass == 0) {
      PlaceU32(ack + 4, kQueue);
      PlaceU32(ack + 8, 26);
      PlaceU8(ack + 32, 1);
      Add(ack);
    }
    if (pass == 1) {
      EXPECT_EQ(U32(kMailbox), kResult);
      EXPECT_EQ(U32(kResult + 4), 22u);
      EXPECT_EQ(U32(ack + 36), 0u);
      EXPECT_EQ(U32(ack + 40), 0u);
      EXPECT_EQ(Head(), long_request);
    }
    if (pass == 2) {
      EXPECT_EQ(steps.size(), 1u);  // the result was not taken yet
      PlaceU32(kMailbox, 0);
    }
  });
  EXPECT_EQ(steps, (std::vector<uint32_t>{0, 1}));
}

}  // namespace
