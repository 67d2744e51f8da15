// The track frame behaviour's leave: common leave, byte +9 cleared, the hook released with the
// owning machine, and the followed object forgotten after the release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

using ViewBehaviourTest = GuestTest;

TEST_F(ViewBehaviourTest, LeaveReleasesTheHookAndForgetsTheFollowedObject) {
  const uint32_t machine = Alloc(64);
  const uint32_t b = Alloc(160);
  for (uint32_t i = 0; i < 160; ++i) PlaceU8(b + i, 0xA5);
  PlaceU32(b + 4, machine);
  PlaceU32(b + 128, 0x40001234);
  CallOrder order;
  std::vector<uint32_t> seen;  // +9 and +128 as the release finds them
  GuestDouble common(0x8212BB98, order.Recorder("common leave"));
  GuestDouble release(0x822D9E80, order.Recorder("release", [&](PPCContext&, uint8_t*) {
    seen = {U8(b + 9), U32(b + 128)};
  }));
  rex::ppc::Call(ctx, base(), sub_822F0A18, b);
  EXPECT_EQ(order.names, (std::vector<std::string>{"common leave", "release"}));
  EXPECT_EQ(common.calls()[0].u32(3), b);
  EXPECT_EQ(release.calls()[0].u32(3), machine);
  EXPECT_EQ(release.calls()[0].u32(4), b);
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, 0x40001234}));
  EXPECT_EQ(U8(b + 9), 0);
  EXPECT_EQ(U32(b + 128), 0u);
  EXPECT_EQ(U8(b + 8), 0xA5);
  EXPECT_EQ(U8(b + 10), 0xA5);
  EXPECT_EQ(U32(b + 124), 0xA5A5A5A5u);
  EXPECT_EQ(U32(b + 132), 0xA5A5A5A5u);
}

}  // namespace
