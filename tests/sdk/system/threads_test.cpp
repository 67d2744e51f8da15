// The system library's thread routines on real guest threads: a thread created suspended runs
// only once resumed, exit codes read back (259 while running), a thread ending itself, a thread
// that suspends itself until another resumes it, the pseudo-handle of the calling thread, and
// the answers for handles that name no thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "rex/kernel/last_error.h"
#include "rex/ppc/call.h"
#include "rex/system/xobject.h"
#include "rex/system/xthread.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;
using rex::system::XThread;

constexpr uint32_t kCreateSuspended = 4;
constexpr uint32_t kCurrentThread = 0xFFFFFFFE;
constexpr uint32_t kStillActive = 259;
constexpr uint32_t kInfinite = 0xFFFFFFFF;
// A guest function the tests replace to serve as a thread's entry.
constexpr uint32_t kEntry = 0x82104D60;

// Waits, boundedly, for a condition another thread makes true.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

class ThreadsTest : public KernelTest {
 protected:
  uint32_t CreateThread(uint32_t parameter, uint32_t flags, uint32_t id_out = 0) {
    return Call(ctx, base(), sub_825AF158, 0u, 0u, kEntry, parameter, flags, id_out).u32();
  }
  uint32_t Wait(uint32_t handle, uint32_t timeout) {
    return Call(ctx, base(), sub_825AFD00, handle, timeout).u32();
  }
  // GetExitCodeThread's answer and the code it wrote.
  std::pair<uint32_t, uint32_t> ExitCode(uint32_t handle) {
    const uint32_t out = Alloc(4);
    PlaceU32(out, 0xDDDDDDDD);
    const uint32_t ok = Call(ctx, base(), sub_825AEF80, handle, out).u32();
    return {ok, U32(out)};
  }
  XThread* Thread(uint32_t handle) { return objects().Lookup<XThread>(handle).get(); }
};

TEST_F(ThreadsTest, ACreatedSuspendedThreadRunsOnlyAfterResumeAndReportsItsExitCode) {
  std::atomic<uint32_t> seen_id{0};
  GuestDouble entry(kEntry, [&](PPCContext& c, uint8_t* b) {
    const uint32_t parameter = c.r3.u32;
    seen_id = Call(c, b, sub_825AF9E8).u32();
    SetResult(c, parameter + 1);
  });
  const uint32_t id_out = Alloc(4);
  PlaceU32(id_out, 0xDDDDDDDD);
  const uint32_t handle = CreateThread(0x1234, kCreateSuspended, id_out);
  ASSERT_NE(handle, 0u);
  XThread* thread = Thread(handle);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(U32(id_out), thread->thread_id());

  // Not started: no host thread, nothing called, still active.
  EXPECT_FALSE(thread->is_running());
  EXPECT_EQ(thread->suspend_count(), 1u);
  EXPECT_EQ(entry.count(), 0u);
  EXPECT_EQ(ExitCode(handle), std::make_pair(1u, kStillActive));
  EXPECT_EQ(Wait(handle, 0), rex::system::X_STATUS_TIMEOUT);

  EXPECT_EQ(Call(ctx, base(), sub_825AF010, handle, 5u).u32(), 0u);  // processor before
  EXPECT_EQ(thread->processor(), 5u);
  EXPECT_EQ(Call(ctx, base(), sub_825AEE00, handle).u32(), 1u);  // count before
  EXPECT_EQ(Wait(handle, kInfinite), 0u);
  ASSERT_EQ(entry.count(), 1u);
  EXPECT_EQ(entry.calls()[0].u32(3), 0x1234u);
  EXPECT_EQ(seen_id.load(), thread->thread_id());
  EXPECT_EQ(ExitCode(handle), std::make_pair(1u, 0x1235u));
  // Resuming a thread that is not suspended changes nothing.
  EXPECT_EQ(Call(ctx, base(), sub_825AEE00, handle).u32(), 0u);
  EXPECT_TRUE(Eventually([&] { return kernel().running_thread_count() == 0; }));
  EXPECT_EQ(Call(ctx, base(), sub_825AED30, handle).u32(), 1u);
}

TEST_F(ThreadsTest, AThreadEndsItselfWithACodeAndRunsNoFurther) {
  std::atomic<bool> after{false};
  GuestDouble entry(kEntry, [&](PPCContext& c, uint8_t* b) {
    Call(c, b, sub_825AF4D8, 77u);
    after = true;
  });
  const uint32_t handle = CreateThread(0, 0);  // runs at once
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Wait(handle, kInfinite), 0u);
  EXPECT_EQ(ExitCode(handle), std::make_pair(1u, 77u));
  EXPECT_FALSE(after.load());
  EXPECT_TRUE(Eventually([&] { return kernel().running_thread_count() == 0; }));
  Call(ctx, base(), sub_825AED30, handle);
}

// The storage worker's way of parking: it suspends its own thread and goes on when the main
// thread resumes it.
TEST_F(ThreadsTest, AThreadThatSuspendsItselfGoesOnWhenResumed) {
  std::atomic<uint32_t> suspend_answer{0xDDDDDDDD};
  std::atomic<uint32_t> own_handle{0};
  GuestDouble entry(kEntry, [&](PPCContext& c, uint8_t* b) {
    suspend_answer = Call(c, b, sub_825AEF40, own_handle.load()).u32();
    SetResult(c, 5);
  });
  const uint32_t handle = CreateThread(0, kCreateSuspended);
  own_handle = handle;
  XThread* thread = Thread(handle);
  Call(ctx, base(), sub_825AEE00, handle);
  ASSERT_TRUE(Eventually([&] { return thread->suspend_count() == 1; }));
  EXPECT_EQ(Wait(handle, 20), rex::system::X_STATUS_TIMEOUT);  // parked, not ended
  EXPECT_EQ(ExitCode(handle).second, kStillActive);

  EXPECT_EQ(Call(ctx, base(), sub_825AEE00, handle).u32(), 1u);
  EXPECT_EQ(Wait(handle, kInfinite), 0u);
  EXPECT_EQ(suspend_answer.load(), 0u);
  EXPECT_EQ(ExitCode(handle).second, 5u);
  EXPECT_TRUE(Eventually([&] { return kernel().running_thread_count() == 0; }));
  Call(ctx, base(), sub_825AED30, handle);
}

// The main-thread record of the game: the pseudo-handle of the calling thread duplicated into a
// real handle, then used for priority and exit-code queries; closing the pseudo-handle is
// harmless.
TEST_F(ThreadsTest, ThePseudoHandleStandsForTheCallingGuestThread) {
  struct Seen {
    uint32_t duplicated, copy, priority_ok, exit_ok, exit_code, close_pseudo;
  };
  Seen seen{};
  GuestDouble entry(kEntry, [&](PPCContext& c, uint8_t* b) {
    const uint32_t out = c.r3.u32;
    seen.duplicated = Call(c, b, sub_825B0170, 0u, kCurrentThread, 0u, out, 0u, 0u, 0u).u32();
    seen.copy = rex::LoadU32(b, out);
    seen.priority_ok = Call(c, b, sub_825AEE40, kCurrentThread, 15u).u32();
    seen.exit_ok = Call(c, b, sub_825AEF80, kCurrentThread, out).u32();
    seen.exit_code = rex::LoadU32(b, out);
    seen.close_pseudo = Call(c, b, sub_825AED30, kCurrentThread).u32();
  });
  const uint32_t out = Alloc(4);
  const uint32_t handle = CreateThread(out, 0);
  EXPECT_EQ(Wait(handle, kInfinite), 0u);
  EXPECT_EQ(seen.duplicated, 1u);
  EXPECT_NE(seen.copy, handle);
  EXPECT_EQ(Thread(seen.copy), Thread(handle));
  EXPECT_EQ(seen.priority_ok, 1u);
  EXPECT_EQ(Thread(handle)->priority(), 15);
  EXPECT_EQ(seen.exit_ok, 1u);
  EXPECT_EQ(seen.exit_code, kStillActive);
  EXPECT_EQ(seen.close_pseudo, 1u);
  EXPECT_TRUE(Eventually([&] { return kernel().running_thread_count() == 0; }));
  EXPECT_EQ(Call(ctx, base(), sub_825AED30, seen.copy).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_825AED30, handle).u32(), 1u);
}

// Handles that name no thread: an event's, a closed one, and the pseudo-handle on a thread that
// runs no guest thread. Each routine answers its failure value and leaves "invalid handle".
TEST_F(ThreadsTest, HandlesThatNameNoThreadAreRefused) {
  const uint32_t event = Call(ctx, base(), sub_825AE968, 0u, 1u, 0u, 0u).u32();
  const uint32_t closed = Call(ctx, base(), sub_825AE968, 0u, 1u, 0u, 0u).u32();
  Call(ctx, base(), sub_825AED30, closed);
  const uint32_t out = Alloc(4);
  struct Case {
    const char* name;
    std::function<uint32_t(uint32_t)> call;
    uint32_t failure;
  };
  const Case cases[] = {
      {"resume", [&](uint32_t h) { return Call(ctx, base(), sub_825AEE00, h).u32(); }, ~0u},
      {"suspend", [&](uint32_t h) { return Call(ctx, base(), sub_825AEF40, h).u32(); }, ~0u},
      {"processor", [&](uint32_t h) { return Call(ctx, base(), sub_825AF010, h, 2u).u32(); }, ~0u},
      {"priority", [&](uint32_t h) { return Call(ctx, base(), sub_825AEE40, h, 1u).u32(); }, 0u},
      {"exit code", [&](uint32_t h) { return Call(ctx, base(), sub_825AEF80, h, out).u32(); }, 0u},
  };
  for (const Case& c : cases) {
    for (const uint32_t handle : {event, closed, kCurrentThread}) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(handle));
      PlaceU32(out, 0xDDDDDDDD);
      rex::kernel::SetLastError(0);
      EXPECT_EQ(c.call(handle), c.failure);
      EXPECT_EQ(Call(ctx, base(), sub_825AF6C0).u32(), 6u);
      EXPECT_EQ(U32(out), 0xDDDDDDDDu);
    }
  }
  EXPECT_TRUE(rex::system::kernel_state()->object_table()->Lookup<rex::system::XEvent>(event));
}

TEST_F(ThreadsTest, SleepReturnsZeroAndHostThreadsGetIdsOfTheirOwn) {
  EXPECT_EQ(Call(ctx, base(), sub_825B3BC8, 0u, 1u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825B3BC8, 1u, 0u).u32(), 0u);
  const uint32_t mine = Call(ctx, base(), sub_825AF9E8).u32();
  EXPECT_NE(mine, 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF9E8).u32(), mine);
  uint32_t other = 0;
  std::thread([&] { other = XThread::CurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, mine);
}

}  // namespace
