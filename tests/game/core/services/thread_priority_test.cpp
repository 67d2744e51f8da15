// A thread's class priority read back from its console priority, and the threaded file
// worker's start: its events, its thread one priority step above the caller's, its records and
// its registration.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "rex/system/xthread.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kMainThreadHandle = 0x82D39630;

class ThreadPriorityTest : public KernelTest {
 protected:
  // A handle of a thread (never started) at console priority `p`.
  uint32_t ThreadAt(int32_t p) {
    rex::system::XThread* t = rex::system::XThread::Create(&kernel(), 0, 0x82500000, 0);
    t->set_priority(p);
    const uint32_t handle = objects().Add(t);
    t->Release();
    return handle;
  }
};

TEST_F(ThreadPriorityTest, ClassPriorityMapsTheSevenConsolePrioritiesAndNothingElse) {
  struct Case {
    int32_t console;
    int32_t level;
  };
  const Case cases[] = {{-15, -3}, {-2, -2}, {-1, -1}, {0, 0},  {1, 1},  {2, 2},
                        {15, 3},   {5, 0},   {-3, 0},  {14, 0}, {16, 0}, {-16, 0}};
  const uint32_t record = Alloc(12);
  for (const Case& c : cases) {
    PlaceU32(record + 4, ThreadAt(c.console));
    EXPECT_EQ(Call(ctx, base(), sub_82423B80, record).s32(), c.level) << c.console;
  }
  PlaceU32(kMainThreadHandle, ThreadAt(15));
  EXPECT_EQ(Call(ctx, base(), sub_82423B80, 0u).s32(), 3) << "0 is the main thread's record";
  PlaceU32(kMainThreadHandle, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82423B80, 0u).s32(), 0) << "no handle, no priority";
  EXPECT_EQ(Call(ctx, base(), sub_82423B80, 0xFFFFFFFFu).s32(), 0)
      << "the calling (host) thread runs at the normal priority";
}

TEST_F(ThreadPriorityTest, ThreadedFileWorkerStart) {
  uint32_t next_event = 0x100;
  GuestDouble create_event(0x825AE968, [&](PPCContext& c, uint8_t*) {
    SetResult(c, next_event);
    next_event += 4;
  });
  GuestDouble create_thread(0x825AF158, [](PPCContext& c, uint8_t*) { SetResult(c, 0x200); });
  GuestDouble set_priority(0x825AEE40, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble register_worker(0x8236B5D8, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  const uint32_t worker = Alloc(300);
  for (uint32_t o = 0; o < 300; o += 4) PlaceU32(worker + o, 0xDBDBDBDB);
  const uint32_t records = Alloc(2 * 352);
  for (uint32_t o = 0; o < 2 * 352; o += 4) PlaceU32(records + o, 0xDBDBDBDB);
  const uint32_t name = Alloc(8);

  Call(ctx, base(), sub_82370600, worker, 2u, records, name);

  ASSERT_EQ(create_event.count(), 2u);
  for (const auto& call : create_event.calls()) {
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(call.u32(r), 0u) << "automatic reset, unnamed";
  }
  EXPECT_EQ(U32(worker + 272), 0x100u);
  EXPECT_EQ(U32(worker + 276), 0x104u);
  ASSERT_EQ(create_thread.count(), 1u);
  EXPECT_EQ(create_thread.calls()[0].u32(5), 0x8236A580u);
  EXPECT_EQ(create_thread.calls()[0].u32(6), worker);
  EXPECT_EQ(create_thread.calls()[0].u32(7), 0u) << "created running";
  EXPECT_EQ(U32(worker + 280), 0x200u);
  ASSERT_EQ(set_priority.count(), 1u);
  EXPECT_EQ(set_priority.calls()[0].u32(3), 0x200u);
  EXPECT_EQ(set_priority.calls()[0].u32(4), 1u) << "one step above the caller's normal priority";
  EXPECT_EQ(U32(worker + 284), records);
  EXPECT_EQ(U32(worker + 288), 0u);
  EXPECT_EQ(U32(worker + 292), 0u);
  EXPECT_EQ(U32(worker + 296), 0u);
  for (uint32_t i = 0; i < 2; ++i) {
    const uint32_t r = records + i * 352;
    EXPECT_EQ(U32(r + 328), worker);
    EXPECT_EQ(U32(r + 48), 0xFFFFFFFFu);
    EXPECT_EQ(U32(r + 320), 0u);
    EXPECT_EQ(U8(r + 324), 0u);
    EXPECT_EQ(U32(r + 32), 0xDBDBDBDBu) << "nothing else of a record is touched";
  }
  ASSERT_EQ(register_worker.count(), 1u);
  EXPECT_EQ(register_worker.calls()[0].u32(3), worker);
  EXPECT_EQ(register_worker.calls()[0].u32(4), 2u);
  EXPECT_EQ(register_worker.calls()[0].u32(5), name);
}

}  // namespace
