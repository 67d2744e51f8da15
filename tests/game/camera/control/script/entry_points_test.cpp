// Fixed entry points that pass their registers on to the routine doing the work.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class EntryPointTest : public GuestTest {};

TEST_F(EntryPointTest, ForwardersPassEveryArgumentAndTheResult) {
  struct Case {
    PPCFunc* entry;
    uint32_t target;
  } cases[] = {{sub_82316F78, 0x82303028}, {sub_82316F80, 0x82303500}, {sub_82318840, 0x8230C2A0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    GuestDouble target(c.target, [](PPCContext& cc, uint8_t*) { SetResult(cc, 1); });
    ctx.r3.u64 = 0x82500000;
    ctx.r4.u64 = 0x82500010;
    ctx.r5.u64 = 1;
    ctx.f1.f64 = 0.25;
    c.entry(ctx, base());
    ASSERT_EQ(target.count(), 1u);
    EXPECT_EQ(target.calls()[0].u32(3), 0x82500000u);
    EXPECT_EQ(target.calls()[0].u32(4), 0x82500010u);
    EXPECT_EQ(target.calls()[0].u32(5), 1u);
    EXPECT_EQ(target.calls()[0].f[1], 0.25);
    EXPECT_EQ(ctx.r3.u64, 1u);
  }
}

TEST_F(EntryPointTest, EmptySlotLeavesEvenR3) {
  ctx.r3.u64 = 0x1234567890ull;
  sub_82320D14(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x1234567890ull);
}

}  // namespace
