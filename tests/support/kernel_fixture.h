// A guest fixture with a kernel state over its guest memory, made the running one for the test:
// for stand-ins of system services that hand out handles, create threads or complete
// asynchronous calls.
#pragma once

#include <memory>

#include "rex/system/kernel_state.h"
#include "support/guest_fixture.h"

namespace morvane::test {

class KernelTest : public GuestTest {
 protected:
  KernelTest()
      : kernel_(std::make_unique<rex::system::KernelState>(nullptr, &memory(), &dispatcher())) {
    rex::system::set_kernel_state(kernel_.get());
  }
  ~KernelTest() override { rex::system::set_kernel_state(nullptr); }

  rex::system::KernelState& kernel() { return *kernel_; }
  rex::system::ObjectTable& objects() { return *kernel_->object_table(); }

 private:
  std::unique_ptr<rex::system::KernelState> kernel_;
};

}  // namespace morvane::test
