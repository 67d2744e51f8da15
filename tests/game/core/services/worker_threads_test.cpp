// Lock objects, thread records, thread creation with its start hand-over, and worker thread
// objects with their stack block, start, release and stop, against doubles of the console's
// thread services.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kMainRecord = 0x82D3962C;
constexpr uint32_t kMemoryServiceHolder = 0x82D2AE40;
constexpr uint32_t kLockTable = 0x820469F4;
constexpr uint32_t kWorkerTable = 0x82046B5C;
constexpr uint32_t kAllocate = 0x82500000;
constexpr uint32_t kRelease = 0x82500010;
constexpr uint32_t kWorkerDestructor = 0x82500020;

class WorkerThreadsTest : public GuestTest {
 protected:
  WorkerThreadsTest() {
    // Class table of the worker thread object: the deleting destructor at byte offset 32.
    for (uint32_t o = 0; o < 40; o += 4) PlaceU32(kWorkerTable + o, 0x82500100 + o);
    PlaceU32(kWorkerTable + 32, kWorkerDestructor);
    service_ = Alloc(16);
    const uint32_t table = Alloc(16);
    PlaceU32(service_, table);
    PlaceU32(table, kAllocate);
    PlaceU32(table + 4, kRelease);
    PlaceU32(kMemoryServiceHolder, service_);
  }
  uint32_t service_ = 0;
  uint32_t thread_id_ = 0x51;
  GuestDouble current_id_{0x825AF9E8,
                          [this](PPCContext& c, uint8_t*) { SetResult(c, thread_id_); }};
  GuestDouble set_priority_{0x825AEE40, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble close_{0x825AED30, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
};

TEST_F(WorkerThreadsTest, LockObjectLifecycle) {
  GuestDouble init(0x824239C8);
  GuestDouble remove(0x824239D0);
  GuestDouble leave(0x824239E0);
  uint32_t fresh = Alloc(40);
  for (uint32_t i = 0; i < 40; ++i) PlaceU8(fresh + i, 0xDB);
  uint32_t answer = fresh;
  GuestDouble allocate(0x8259F370, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  GuestDouble free_block(0x8259E7C0);

  EXPECT_EQ(Call(ctx, base(), sub_8236B7C0).u32(), fresh);
  EXPECT_EQ(allocate.calls().back().u32(3), 40u);
  EXPECT_EQ(U32(fresh), kLockTable);
  for (uint32_t o = 4; o < 36; o += 4) EXPECT_EQ(U32(fresh + o), 0u) << o;
  EXPECT_EQ(U32(fresh + 36), 1u);
  ASSERT_EQ(init.count(), 1u);
  EXPECT_EQ(init.calls()[0].u32(3), fresh + 4);

  answer = 0;
  EXPECT_EQ(Call(ctx, base(), sub_8236B7C0).u32(), 0u);
  EXPECT_EQ(init.count(), 1u);

  Call(ctx, base(), sub_82362C78, fresh);
  EXPECT_EQ(leave.calls().back().u32(3), fresh + 4);

  PlaceU32(fresh, 0x12345678);
  EXPECT_EQ(Call(ctx, base(), sub_82362C80, fresh, 0u).u32(), fresh);
  EXPECT_EQ(U32(fresh), kLockTable);
  EXPECT_EQ(remove.calls().back().u32(3), fresh + 4);
  EXPECT_EQ(free_block.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82362C80, fresh, 3u).u32(), fresh);
  ASSERT_EQ(free_block.count(), 1u);
  EXPECT_EQ(free_block.calls()[0].u32(3), fresh);
}

TEST_F(WorkerThreadsTest, ThreadRecordsAndPriorities) {
  thread_id_ = 0x77;
  Call(ctx, base(), sub_82423A28);
  EXPECT_EQ(U32(kMainRecord + 4), 0xFFFFFFFEu);
  EXPECT_EQ(U32(kMainRecord + 8), 0x77u);

  const uint32_t record = Alloc(12);
  PlaceU32(record + 4, 0x1000);
  PlaceU32(record + 8, 0x99);
  struct Identity {
    uint32_t record, id, result;
  };
  const Identity identities[] = {
      {0xFFFFFFFF, 0x12, 1}, {0, 0x77, 1}, {0, 0x99, 0}, {record, 0x99, 1}, {record, 0x77, 0}};
  for (const Identity& c : identities) {
    thread_id_ = c.id;
    EXPECT_EQ(Call(ctx, base(), sub_82423AF8, c.record).u32(), c.result) << c.record << " " << c.id;
  }

  struct Priority {
    int32_t level, console;
  };
  const Priority priorities[] = {{-3, -15}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1},
                                 {2, 2},    {3, 15},  {7, 0},   {-4, 0}};
  for (const Priority& p : priorities) {
    EXPECT_EQ(Call(ctx, base(), sub_82423CF0, record, p.level).u32(), 1u);
    EXPECT_EQ(set_priority_.calls().back().u32(3), 0x1000u);
    EXPECT_EQ(static_cast<int32_t>(set_priority_.calls().back().u32(4)), p.console) << p.level;
  }
  EXPECT_EQ(Call(ctx, base(), sub_82423CF0, 0xFFFFFFFFu, 1).u32(), 1u);
  EXPECT_EQ(set_priority_.calls().back().u32(3), 0xFFFFFFFEu);
  PlaceU32(kMainRecord + 4, 0x2000);
  EXPECT_EQ(Call(ctx, base(), sub_82423CF0, 0u, 1).u32(), 1u);
  EXPECT_EQ(set_priority_.calls().back().u32(3), 0x2000u);
  const size_t calls = set_priority_.count();
  PlaceU32(record + 4, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82423CF0, record, 1).u32(), 0u);
  EXPECT_EQ(set_priority_.count(), calls);
}

TEST_F(WorkerThreadsTest, EndedThreadsByExitCode) {
  struct Case {
    uint32_t ok, code, ended;
  };
  Case current{};
  GuestDouble exit_code(0x825AEF80, [&](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r4.u32, current.code);
    SetResult(c, current.ok);
  });
  const uint32_t record = Alloc(12);
  PlaceU32(record + 4, 0x3000);
  for (const Case c : {Case{1, 259, 0}, Case{1, 0, 1}, Case{1, 258, 1}, Case{0, 0, 0}}) {
    current = c;
    EXPECT_EQ(Call(ctx, base(), sub_82423E48, record).u32(), c.ended) << c.ok << " " << c.code;
    EXPECT_EQ(exit_code.calls().back().u32(3), 0x3000u);
  }
}

TEST_F(WorkerThreadsTest, ThreadCreationWaitsForTheStartHandOver) {
  uint32_t block = 0;
  uint32_t handle = 0x4000;
  int sleeps_before_start = 2;
  GuestDouble create(0x825AF158, [&](PPCContext& c, uint8_t* b) {
    block = c.r6.u32;
    if (handle != 0) rex::StoreU32(b, c.r8.u32, 0xABC);
    SetResult(c, handle);
  });
  GuestDouble resume(0x825AEE00);
  GuestDouble sleep(0x825B3BC8, [&](PPCContext&, uint8_t* b) {
    // The new thread reads its start block after a while.
    if (--sleeps_before_start == 0) rex::StoreU32(b, block, 1);
  });

  const uint32_t record = Alloc(12);
  EXPECT_EQ(Call(ctx, base(), sub_82423F28, record, 0x82600000u, 0x55u, 0u, 0x8000u, 3).u32(), 1u);
  const auto& c = create.calls()[0];
  EXPECT_EQ(c.u32(3), 0u);
  EXPECT_EQ(c.u32(4), 0x8000u);
  EXPECT_EQ(c.u32(5), 0x824239E8u);
  EXPECT_EQ(c.u32(7), 4u);
  EXPECT_EQ(c.u32(8), record + 8);
  EXPECT_EQ(U32(block + 4), 0x82600000u);
  EXPECT_EQ(U32(block + 8), 0x55u);
  EXPECT_EQ(U32(record + 4), 0x4000u);
  EXPECT_EQ(U32(record + 8), 0xABCu);
  EXPECT_EQ(set_priority_.calls().back().u32(3), 0x4000u);
  EXPECT_EQ(set_priority_.calls().back().u32(4), 15u);
  EXPECT_EQ(resume.calls().back().u32(3), 0x4000u);
  EXPECT_EQ(sleep.count(), 2u);
  EXPECT_EQ(sleep.calls()[0].u32(3), 1u);
  EXPECT_EQ(sleep.calls()[0].u32(4), 1u);  // alertable
  EXPECT_EQ(close_.count(), 0u);

  // Without a record the thread is fire-and-forget: its handle is closed at once.
  sleeps_before_start = 1;
  EXPECT_EQ(Call(ctx, base(), sub_82423F28, 0u, 0x82600000u, 0x55u, 0u, 0x8000u, 0).u32(), 1u);
  ASSERT_EQ(close_.count(), 1u);
  EXPECT_EQ(close_.calls()[0].u32(3), 0x4000u);

  // Refused: no priority, no resume, no wait.
  handle = 0;
  const size_t resumes = resume.count();
  EXPECT_EQ(Call(ctx, base(), sub_82423F28, record, 0x82600000u, 0x55u, 0u, 0x8000u, 0).u32(), 0u);
  EXPECT_EQ(U32(record + 4), 0u);
  EXPECT_EQ(resume.count(), resumes);
}

TEST_F(WorkerThreadsTest, WorkerObjectStartReleaseAndStop) {
  const uint32_t object = Alloc(40);
  for (uint32_t i = 0; i < 40; ++i) PlaceU8(object + i, 0xDB);
  GuestDouble allocate(0x8259F370, [&](PPCContext& c, uint8_t*) { SetResult(c, object); });
  ASSERT_EQ(Call(ctx, base(), sub_8236B920).u32(), object);
  EXPECT_EQ(U32(object), kWorkerTable);
  EXPECT_EQ(U32(object + 4), 1u);
  EXPECT_EQ(U32(object + 12), 4096u);
  for (uint32_t o : {8u, 16u, 20u, 24u, 28u, 32u}) EXPECT_EQ(U32(object + o), 0u) << o;
  EXPECT_EQ(U8(object + 36), 0);

  Call(ctx, base(), sub_8236B878, object, 0x10000u);
  PlaceU32(object + 32, static_cast<uint32_t>(-3));

  uint32_t list = 0;
  GuestDouble service_allocate(kAllocate, [&](PPCContext& c, uint8_t* b) {
    list = c.r5.u32;
    // The list as the service sees it while the call runs.
    uint32_t node = list;
    const uint32_t expected[4][2] = {{4, 0}, {3, 0}, {2, 16}, {1, 0x82046B80}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rex::LoadU32(b, node), expected[i][0]) << i;
      EXPECT_EQ(rex::LoadU32(b, node + 4), expected[i][1]) << i;
      node = rex::LoadU32(b, node + 8);
    }
    EXPECT_EQ(node, 0u);
    SetResult(c, 0x40100000);
  });
  GuestDouble create_thread(0x82423F28, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU8(b, object + 36), 0);  // the flag comes last
    SetResult(c, 1);
  });
  Call(ctx, base(), sub_8236B9F8, object, 0x82600040u);
  EXPECT_EQ(U32(object + 8), 0x82600040u);
  EXPECT_EQ(service_allocate.calls()[0].u32(3), service_);
  EXPECT_EQ(service_allocate.calls()[0].u32(4), 0x10000u);
  EXPECT_EQ(U32(object + 16), 0x40100000u);
  const auto& t = create_thread.calls()[0];
  EXPECT_EQ(t.u32(3), object + 20);
  EXPECT_EQ(t.u32(4), 0x8236B998u);
  EXPECT_EQ(t.u32(5), object);
  EXPECT_EQ(t.u32(7), 0x10000u);
  EXPECT_EQ(static_cast<int32_t>(t.u32(8)), -3);
  EXPECT_EQ(U8(object + 36), 1);

  // Release: the last reference destroys through class-table byte offset 32.
  GuestDouble destroy(kWorkerDestructor, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  PlaceU32(object + 4, 2);
  EXPECT_EQ(Call(ctx, base(), sub_8236B820, object).u32(), 1u);
  EXPECT_EQ(destroy.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8236B820, object).u32(), 0u);
  ASSERT_EQ(destroy.count(), 1u);
  EXPECT_EQ(destroy.calls()[0].u32(3), object);
  EXPECT_EQ(destroy.calls()[0].u32(4), 1u);

  // Destructor body of a started worker: wait without a limit, block back, handle closed.
  GuestDouble wait(0x82423EA8, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble service_release(kRelease);
  GuestDouble close_record(0x82423A78);
  PlaceU32(object, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8236B898, object).u32(), object);
  EXPECT_EQ(U32(object), kWorkerTable);
  EXPECT_EQ(wait.calls()[0].u32(3), object + 20);
  EXPECT_EQ(wait.calls()[0].u32(4), 0u);
  EXPECT_EQ(service_release.calls()[0].u32(3), service_);
  EXPECT_EQ(service_release.calls()[0].u32(4), 0x40100000u);
  EXPECT_EQ(service_release.calls()[0].u32(5), 0u);
  EXPECT_EQ(close_record.calls()[0].u32(3), object + 20);
  EXPECT_EQ(U8(object + 36), 0);

  // Not started: nothing to stop.
  Call(ctx, base(), sub_8236B898, object);
  EXPECT_EQ(wait.count(), 1u);
  EXPECT_EQ(close_record.count(), 1u);

  // The stop alone leaves the handle open.
  PlaceU8(object + 36, 1);
  Call(ctx, base(), sub_82362CE0, object);
  EXPECT_EQ(wait.count(), 2u);
  EXPECT_EQ(service_release.count(), 2u);
  EXPECT_EQ(close_record.count(), 1u);
  EXPECT_EQ(U8(object + 36), 0);
}

}  // namespace
