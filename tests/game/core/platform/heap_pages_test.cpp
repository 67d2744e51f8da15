// The heap's page routines ask the console runtime for whole pages and give them back.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kVirtualAlloc = 0x825B3AE8;
constexpr uint32_t kVirtualFree = 0x825B3B38;

class HeapPagesTest : public GuestTest {};

TEST_F(HeapPagesTest, AllocationTypeFollowsTheTopDownByteAndSizeIsReportedOnSuccess) {
  struct Case {
    uint8_t top_down;
    uint32_t answer;
    uint32_t type;
  } cases[] = {
      {0, 0x40100000, 0x3000},
      {1, 0x40200000, 0x103000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    uint32_t state = Alloc(1280);
    uint32_t size_out = Alloc(16);
    PlaceU32(size_out, 0xAAAAAAAA);
    PlaceU8(state + 1176, c.top_down);
    GuestDouble alloc(kVirtualAlloc, [&](PPCContext& x, uint8_t*) { x.r3.u64 = c.answer; });
    ctx.r3.u64 = state;
    ctx.r4.u64 = 0x20000;
    ctx.r5.u64 = size_out;
    sub_823FDAF8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.answer);
    ASSERT_EQ(alloc.count(), 1u);
    EXPECT_EQ(alloc.calls()[0].u32(3), 0u);
    EXPECT_EQ(alloc.calls()[0].u32(4), 0x20000u);
    EXPECT_EQ(alloc.calls()[0].u32(5), c.type);
    EXPECT_EQ(alloc.calls()[0].u32(6), 4u);
    EXPECT_EQ(U32(size_out), 0x20000u);
  }
  // Without a size-out pointer nothing is stored.
  GuestDouble alloc(kVirtualAlloc, [](PPCContext& x, uint8_t*) { x.r3.u64 = 0x40300000; });
  ctx.r3.u64 = Alloc(1280);
  ctx.r4.u64 = 4096;
  ctx.r5.u64 = 0;
  sub_823FDAF8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0x40300000u);
}

TEST_F(HeapPagesTest, RefusedAllocationAnswersZeroAndLeavesTheSizeOutAlone) {
  // The refusal answers 0, which is also the address argument it received in r3.
  GuestDouble alloc(kVirtualAlloc, [](PPCContext& x, uint8_t*) { morvane::test::SetResult(x, 0); });
  const uint32_t state = Alloc(1280);
  const uint32_t size_out = Alloc(16);
  PlaceU32(size_out, 0xAAAAAAAA);
  ctx.r3.u64 = state;
  ctx.r4.u64 = 0x20000;
  ctx.r5.u64 = size_out;
  sub_823FDAF8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  ASSERT_EQ(alloc.count(), 1u);
  EXPECT_EQ(alloc.calls()[0].u32(4), 0x20000u);
  EXPECT_EQ(U32(size_out), 0xAAAAAAAAu);
}

TEST_F(HeapPagesTest, ReleaseGivesTheWholeRegionBack) {
  GuestDouble release(kVirtualFree);
  ctx.r3.u64 = Alloc(1280);
  ctx.r4.u64 = 0x40100000;
  sub_823FDB68(ctx, base());
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), 0x40100000u);
  EXPECT_EQ(release.calls()[0].u32(4), 0u);
  EXPECT_EQ(release.calls()[0].u32(5), 0x8000u);
}

}  // namespace
