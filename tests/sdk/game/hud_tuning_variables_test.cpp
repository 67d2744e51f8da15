// The HUD's tuning variables leave the registry reached through the holder word, in order.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

using HudVariablesTest = GuestTest;

TEST_F(HudVariablesTest, UnregistersTheTwelveWordsFromTheHeldRegistry) {
  const uint32_t holder = Alloc(64);
  PlaceU32(0x82D14EC0, holder);
  GuestDouble unregister(0x82350C88);
  rex::ppc::Call(ctx, base(), sub_82123688);
  ASSERT_EQ(unregister.count(), 12u);
  for (uint32_t k = 0; k < 12; ++k) {
    EXPECT_EQ(unregister.calls()[k].u32(3), holder + 4) << k;
    EXPECT_EQ(unregister.calls()[k].u32(4), 0x828E4748 + 4 * k) << k;
  }
}

}  // namespace
