// The storage manager's status block reset goes through the record initialiser.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

using StorageManagerTest = GuestTest;

TEST_F(StorageManagerTest, TaskStatusResetInitialisesTheBlockAt96) {
  const uint32_t manager = Alloc(256);
  GuestDouble reset(0x82090650);
  rex::ppc::Call(ctx, base(), sub_82363910, manager);
  ASSERT_EQ(reset.count(), 1u);
  EXPECT_EQ(reset.calls()[0].u32(3), manager + 96);
}

}  // namespace
