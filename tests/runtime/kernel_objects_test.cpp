// Handles, events and the asynchronous-call record.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "rex/kernel/overlapped.h"
#include "rex/memory/memory.h"
#include "rex/system/kernel_state.h"
#include "rex/system/object_table.h"

namespace {

using rex::system::ObjectTable;
using rex::system::X_STATUS_TIMEOUT;
using rex::system::X_STATUS_WAIT_0;
using rex::system::XEvent;
using rex::system::XObject;

// Counts its own destruction so tests see when the last reference goes.
class Probe final : public XObject {
 public:
  explicit Probe(std::atomic<int>* gone) : gone_(gone) {}
  ~Probe() override { ++*gone_; }

 private:
  std::atomic<int>* gone_;
};

TEST(ObjectTableTest, HandlesNameOneObjectUntilClosedAndKeepItAlive) {
  std::atomic<int> gone = 0;
  ObjectTable table;
  auto* probe = new Probe(&gone);
  const uint32_t h = table.Add(probe);
  probe->Release();  // the table's reference is the only one now
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h % 4, 0u);
  EXPECT_NE(h, 0xFFFFFFFFu);
  const uint32_t copy = table.Duplicate(h);
  ASSERT_NE(copy, 0u);
  EXPECT_NE(copy, h);
  EXPECT_EQ(table.Lookup(copy).get(), table.Lookup(h).get());
  EXPECT_FALSE(table.Lookup<XEvent>(h)) << "a lookup of another kind answers nothing";

  auto held = table.Lookup(h);
  EXPECT_TRUE(table.Close(h));
  EXPECT_FALSE(table.Close(h)) << "a closed handle is unknown";
  EXPECT_FALSE(table.Lookup(h));
  EXPECT_TRUE(table.Close(copy));
  EXPECT_EQ(gone, 0) << "a looked-up reference keeps the object";
  held = {};
  EXPECT_EQ(gone, 1);
  EXPECT_EQ(table.Add(nullptr), 0u);
  EXPECT_EQ(table.Duplicate(0x12345678), 0u);
}

TEST(EventTest, ManualResetStaysSetAndAutoResetPassesOneWait) {
  XEvent manual(true, false);
  EXPECT_EQ(manual.Wait(0), X_STATUS_TIMEOUT);
  manual.Set();
  EXPECT_EQ(manual.Wait(0), X_STATUS_WAIT_0);
  EXPECT_EQ(manual.Wait(0), X_STATUS_WAIT_0);
  manual.Reset();
  EXPECT_EQ(manual.Wait(0), X_STATUS_TIMEOUT);

  XEvent automatic(false, true);
  EXPECT_EQ(automatic.Wait(0), X_STATUS_WAIT_0);
  EXPECT_EQ(automatic.Wait(0), X_STATUS_TIMEOUT);
}

TEST(EventTest, SetWakesAWaiterOnAnotherThread) {
  XEvent event(false, false);
  std::atomic<uint32_t> status = 0xFFFFFFFF;
  std::thread waiter([&] { status = event.Wait(); });
  event.Set();
  waiter.join();
  EXPECT_EQ(status, X_STATUS_WAIT_0);
  EXPECT_FALSE(event.is_signalled());
}

TEST(OverlappedTest, CompletionWritesTheRecordAndSetsItsEvent) {
  rex::memory::Memory memory;
  rex::system::KernelState kernel(nullptr, &memory, nullptr);
  rex::system::set_kernel_state(&kernel);
  uint8_t* base = memory.virtual_membase();
  const uint32_t record = memory.SystemHeapAlloc(28);
  auto* event = new XEvent(true, true);
  const uint32_t handle = kernel.object_table()->Add(event);
  auto& ov = *reinterpret_cast<rex::kernel::XOverlapped*>(rex::GuestToHost(base, record));
  ov.event = handle;

  rex::kernel::BeginOverlapped(base, record);
  EXPECT_EQ(uint32_t(ov.result), rex::kernel::kErrorIoPending);
  EXPECT_EQ(event->Wait(0), X_STATUS_TIMEOUT) << "a started call resets its event";

  rex::kernel::CompleteOverlapped(base, record, 0, 0x8007000E, 42);
  EXPECT_EQ(uint32_t(ov.result), 0u);
  EXPECT_EQ(uint32_t(ov.length), 42u);
  EXPECT_EQ(uint32_t(ov.extended_error), 0x8007000Eu);
  EXPECT_EQ(event->Wait(0), X_STATUS_WAIT_0);
  event->Release();
  rex::system::set_kernel_state(nullptr);
}

}  // namespace
