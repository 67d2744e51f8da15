// Launching an image ends the title: the launch handler sees the path and flags, and by
// default the calling guest thread ends with exit code 0 and runs nothing after the call.
#include "rex/kernel/launch.h"

#include <gtest/gtest.h>

#include <string>

#include "rex/ppc/call.h"
#include "rex/system/xthread.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using rex::ppc::Call;

constexpr uint32_t kImagePath = 0x8200D08C;
constexpr uint32_t kEntry = 0x82104D60;  // a guest function the test replaces

class LaunchTest : public KernelTest {
 protected:
  ~LaunchTest() override { rex::kernel::SetLaunchHandler(nullptr); }
};

TEST_F(LaunchTest, TheHandlerSeesThePathAndFlags) {
  const char path[] = "game:\\default.xex";
  PlaceBytes(kImagePath, path, sizeof(path));
  std::string seen_path;
  uint32_t seen_flags = 0;
  rex::kernel::SetLaunchHandler([&](const std::string& p, uint32_t f) {
    seen_path = p;
    seen_flags = f;
  });
  Call(ctx, base(), sub_825AE3F8, kImagePath, 3u);
  EXPECT_EQ(seen_path, path);
  EXPECT_EQ(seen_flags, 3u);
}

TEST_F(LaunchTest, ByDefaultTheCallingGuestThreadEndsWithExitCodeZero) {
  const char path[] = "game:\\default.xex";
  PlaceBytes(kImagePath, path, sizeof(path));
  bool after = false;
  GuestDouble entry(kEntry, [&](PPCContext& c, uint8_t* b) {
    Call(c, b, sub_825AE3F8, kImagePath, 0u);
    after = true;
  });
  rex::system::XThread* thread = rex::system::XThread::Create(&kernel(), 0, kEntry, 0);
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  EXPECT_EQ(thread->Wait(20000), rex::system::X_STATUS_WAIT_0);
  EXPECT_TRUE(thread->has_ended());
  EXPECT_EQ(thread->exit_code(), 0u);
  EXPECT_FALSE(after);
  EXPECT_TRUE(kernel().is_terminating());
  thread->Release();
}

}  // namespace
