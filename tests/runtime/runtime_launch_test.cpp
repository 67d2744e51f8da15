// The runtime object: set-up with a function table, loading an image from the game folder,
// and the guest main thread at its entry point.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "rex/memory/be.h"
#include "rex/memory/memory.h"
#include "rex/runtime/function_dispatcher.h"
#include "rex/system/kernel_state.h"
#include "rex/system/runtime.h"
#include "rex/system/xthread.h"
#include "support/xex_builder.h"

extern "C" const rex::PPCImageInfo PPCImageConfig;

namespace {

using morvane::test::BuildXex2;
using morvane::test::WriteFile;
using morvane::test::XexSpec;

class RuntimeLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        std::filesystem::temp_directory_path() / ("runtime_launch_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    runtime_ = std::make_unique<rex::Runtime>(root_, root_ / "user", "", root_ / "cache", "");
    ASSERT_EQ(runtime_->Setup(PPCImageConfig, rex::RuntimeConfig{}), rex::X_STATUS_SUCCESS);
  }
  void TearDown() override {
    runtime_.reset();
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
  std::unique_ptr<rex::Runtime> runtime_;
};

TEST_F(RuntimeLaunch, MapsTheBaseFileAndRunsTheEntryPointOnItsOwnThread) {
  XexSpec spec;
  spec.entry_point = 0x82100000;  // adds 1 to r3
  spec.title_id = 0x12345678;
  spec.has_security_info = true;
  spec.security_load_address = 0x82000000;
  spec.security_image_size = 0x200000;
  spec.base_file[0] = 'M';
  spec.base_file[0x1FFF] = 0x5A;
  WriteFile(root_ / "default.xex", BuildXex2(spec));

  ASSERT_EQ(runtime_->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  uint8_t* base = runtime_->memory()->virtual_membase();
  EXPECT_EQ(rex::LoadU8(base, 0x82000000), 'M');
  EXPECT_EQ(rex::LoadU8(base, 0x82001FFF), 0x5A);
  EXPECT_EQ(runtime_->kernel_state()->title_id(), 0x12345678u);

  rex::system::XThread* thread = runtime_->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  EXPECT_FALSE(thread->is_running());
  thread->Resume();
  EXPECT_EQ(thread->Wait(), rex::system::X_STATUS_WAIT_0);
  EXPECT_EQ(thread->exit_code(), 1u);  // r3 started at 0
  thread->Release();
}

TEST_F(RuntimeLaunch, AnEntryWithoutAFunctionEndsTheThreadWithAFault) {
  XexSpec spec;
  spec.entry_point = 0x82000100;
  WriteFile(root_ / "default.xex", BuildXex2(spec));
  ASSERT_EQ(runtime_->LoadXexImage("d:\\default.xex"), rex::X_STATUS_SUCCESS);
  rex::system::XThread* thread = runtime_->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  thread->Wait();
  EXPECT_EQ(thread->exit_code(), 0xFFFFFFFFu);
  thread->Release();
}

// Whichever of the holder and the thread's own host thread lets go of an ended thread last,
// neither may touch the runtime's state after the thread has left it: here the runtime is gone
// before either lets go.
TEST_F(RuntimeLaunch, AnEndedThreadMayBeReleasedAfterTheRuntimeIsGone) {
  XexSpec spec;
  spec.entry_point = 0x82100000;  // adds 1 to r3
  spec.has_security_info = true;
  spec.security_load_address = 0x82000000;
  spec.security_image_size = 0x200000;
  WriteFile(root_ / "default.xex", BuildXex2(spec));
  ASSERT_EQ(runtime_->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  rex::system::XThread* thread = runtime_->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  EXPECT_EQ(thread->Wait(), rex::system::X_STATUS_WAIT_0);
  EXPECT_EQ(runtime_->kernel_state()->running_thread_count(), 0u);  // left before it woke us
  runtime_.reset();
  EXPECT_EQ(thread->exit_code(), 1u);
  thread->Release();
}

// Waits, boundedly, for a condition another thread makes true.
bool Eventually(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// A guest function that holds its thread until the test lets it go, then writes a word to its
// stack and returns what it reads back.
std::atomic<bool> g_hold{true};
std::atomic<bool> g_entered{false};
void HoldingGuest(PPCContext& ctx, uint8_t* base) {
  g_entered = true;
  while (g_hold.load()) std::this_thread::yield();
  const uint32_t slot = ctx.r1.u32 - 16;
  rex::StoreU32(base, slot, 0x600DF00D);
  ctx.r3.u64 = rex::LoadU32(base, slot);
}

// Holds the next guest thread that runs HoldingGuest at its start.
void HoldNextGuest() {
  g_hold = true;
  g_entered = false;
}

TEST_F(RuntimeLaunch, TerminateTitleWakesWaitersWhileTheGuestStillRuns) {
  HoldNextGuest();
  XexSpec spec;
  spec.entry_point = 0x82000100;
  WriteFile(root_ / "default.xex", BuildXex2(spec));
  ASSERT_EQ(runtime_->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  ASSERT_TRUE(runtime_->function_dispatcher()->Replace(0x82000100, &HoldingGuest, "holding guest"));
  rex::system::XThread* thread = runtime_->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  ASSERT_TRUE(Eventually([] { return g_entered.load(); }));
  EXPECT_EQ(thread->Wait(0), rex::system::X_STATUS_TIMEOUT);

  runtime_->kernel_state()->TerminateTitle();
  EXPECT_EQ(thread->Wait(), rex::system::X_STATUS_WAIT_0);
  EXPECT_EQ(thread->exit_code(), 0u);
  EXPECT_TRUE(thread->is_running());  // no safe point to stop guest code at

  g_hold = false;
  ASSERT_TRUE(Eventually([&] { return runtime_->kernel_state()->running_thread_count() == 0; }));
  EXPECT_EQ(thread->exit_code(), 0u);  // the first ending stands
  thread->Release();
}

// A guest function that runs until the title is ending, then returns 7.
void WatchingGuest(PPCContext& ctx, uint8_t*) {
  g_entered = true;
  while (!rex::system::kernel_state()->is_terminating()) std::this_thread::yield();
  ctx.r3.u64 = 7;
}

TEST_F(RuntimeLaunch, AGuestThreadSeesTheTitleEndingAndReturns) {
  g_entered = false;
  XexSpec spec;
  spec.entry_point = 0x82000100;
  WriteFile(root_ / "default.xex", BuildXex2(spec));
  ASSERT_EQ(runtime_->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  ASSERT_TRUE(
      runtime_->function_dispatcher()->Replace(0x82000100, &WatchingGuest, "watching guest"));
  rex::system::XThread* thread = runtime_->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  ASSERT_TRUE(Eventually([] { return g_entered.load(); }));
  EXPECT_FALSE(runtime_->kernel_state()->is_terminating());

  runtime_->kernel_state()->TerminateTitle();
  ASSERT_TRUE(Eventually([&] { return runtime_->kernel_state()->running_thread_count() == 0; }));
  EXPECT_EQ(thread->exit_code(), 0u);  // ended by the termination before it returned
  thread->Release();
}

TEST_F(RuntimeLaunch, ARuntimeGoneWhileItsGuestRunsLeavesGuestMemoryUsableToTheEnd) {
  HoldNextGuest();
  XexSpec spec;
  spec.entry_point = 0x82000100;
  WriteFile(root_ / "default.xex", BuildXex2(spec));
  ASSERT_EQ(runtime_->LoadXexImage("game:\\default.xex"), rex::X_STATUS_SUCCESS);
  ASSERT_TRUE(runtime_->function_dispatcher()->Replace(0x82000100, &HoldingGuest, "holding guest"));
  rex::system::XThread* thread = runtime_->PrepareModuleLaunch();
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  ASSERT_TRUE(Eventually([] { return g_entered.load(); }));

  runtime_.reset();  // the guest still runs: guest memory stays mapped
  g_hold = false;
  EXPECT_EQ(thread->Wait(), rex::system::X_STATUS_WAIT_0);
  EXPECT_EQ(thread->exit_code(), 0x600DF00Du);
  thread->Release();
}

struct LoadCase {
  const char* name;
  const char* guest_path;
  std::function<void(XexSpec&)> change;
  uint32_t status;
};

class RuntimeLoadRefuses : public RuntimeLaunch, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(RuntimeLoadRefuses, WithAFailureStatusAndNoThread) {
  const LoadCase& c = GetParam();
  XexSpec spec;
  if (c.change) c.change(spec);
  WriteFile(root_ / "default.xex", BuildXex2(spec));
  WriteFile(root_.parent_path() / "outside.xex", BuildXex2(XexSpec{}));
  EXPECT_EQ(runtime_->LoadXexImage(c.guest_path), c.status);
  EXPECT_FALSE(runtime_->image_loaded());
  EXPECT_EQ(runtime_->PrepareModuleLaunch(), nullptr);
  std::filesystem::remove(root_.parent_path() / "outside.xex");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeLoadRefuses,
    ::testing::Values(
        LoadCase{"MissingFile", "game:\\other.xex", nullptr, rex::X_STATUS_NO_SUCH_FILE},
        LoadCase{"UnknownDevice", "cache:\\default.xex", nullptr, rex::X_STATUS_NO_SUCH_FILE},
        LoadCase{"ParentStep", "game:\\..\\outside.xex", nullptr, rex::X_STATUS_NO_SUCH_FILE},
        LoadCase{"Compressed", "game:\\default.xex", [](XexSpec& s) { s.compression = 2; },
                 rex::X_STATUS_NOT_SUPPORTED},
        LoadCase{"OtherImageBase", "game:\\default.xex",
                 [](XexSpec& s) {
                   s.image_base = 0x90000000;
                   s.entry_point = 0x90000000;
                 },
                 rex::X_STATUS_CONFLICTING_ADDRESSES}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

}  // namespace
