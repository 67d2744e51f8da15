// The online heaps: set-up over a cleared block, allocations, a failed allocation that reports
// and leaves the heap usable, releases, shut-down and the set-up flags.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kHeap0 = 0x82D2AE88;
constexpr uint32_t kHeap1 = 0x82D2B3A0;

class OnlineHeapsTest : public GuestTest {};

TEST_F(OnlineHeapsTest, SetUpAllocateReleaseAndShutDown) {
  // The allocator's front-ends as their own descriptions have them, over a bump region.
  uint32_t next = 0, end = 0;
  GuestDouble set_up(0x82347808, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU32(b, c.r4.u32 + 100), 0u) << "the block is cleared before";
    next = c.r4.u32;
    end = c.r4.u32 + c.r5.u32;
  });
  GuestDouble allocate(0x823478D8, [&](PPCContext& c, uint8_t*) {
    const uint32_t size = (c.r4.u32 + 3) & ~3u;
    if (next + size > end) {
      SetResult(c, 0);
      return;
    }
    SetResult(c, next);
    next += size;
  });
  GuestDouble report(0x82347900);
  GuestDouble release(0x823478E8);
  GuestDouble shut_down(0x82347860, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });

  const uint32_t block = Alloc(256);
  for (uint32_t i = 0; i < 260; i += 4) PlaceU32(block + i, 0xDBDBDBDB);
  PlaceU8(0x82D2A9D9, 0);
  Call(ctx, base(), sub_82366A00, 0u, 1u, block, 256u);
  EXPECT_EQ(set_up.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(set_up.calls()[0].u32(5), 256u);
  EXPECT_EQ(U32(block + 252), 0u);
  EXPECT_EQ(U32(block + 256), 0xDBDBDBDBu) << "exactly the block";
  EXPECT_EQ(Call(ctx, base(), sub_82366AB0, 0u, 1u).u32(), 1u);

  EXPECT_EQ(Call(ctx, base(), sub_823695F8, 0x82A673D0u, 200u).u32(), block);
  EXPECT_EQ(allocate.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(allocate.calls()[0].u32(5), 4u);
  EXPECT_EQ(Call(ctx, base(), sub_823695F8, 0x82A673D0u, 100u).u32(), 0u);
  ASSERT_EQ(report.count(), 1u);
  EXPECT_EQ(report.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(Call(ctx, base(), sub_823695F8, 0x82A673D0u, 40u).u32(), block + 200) << "usable";

  Call(ctx, base(), sub_82369650, 0x82A673D0u, 0u);
  EXPECT_EQ(release.count(), 0u);
  Call(ctx, base(), sub_82369650, 0x82A673D0u, block);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(release.calls()[0].u32(4), block);

  // Heap 0 for the networking library.
  next = 0x40000000;
  end = next + 64;
  EXPECT_EQ(Call(ctx, base(), sub_82366620, 16u).u32(), 0x40000000u);
  EXPECT_EQ(allocate.calls().back().u32(3), kHeap0);
  EXPECT_EQ(Call(ctx, base(), sub_82366620, 100u).u32(), 0u);
  EXPECT_EQ(report.calls().back().u32(3), kHeap0);

  EXPECT_EQ(Call(ctx, base(), sub_82366A60, 0u, 1u).u32(), 1u);
  EXPECT_EQ(shut_down.calls()[0].u32(3), kHeap1);
  EXPECT_EQ(Call(ctx, base(), sub_82366AB0, 0u, 1u).u32(), 0u);
}

}  // namespace
