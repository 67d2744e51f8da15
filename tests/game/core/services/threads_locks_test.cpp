// Threads, locks and small records: the thread entry, closing and sleeping, the lock class over
// a real critical section (recursive for its owner), counted-object release, the allocator
// base's destructor, the trace tables and the region record over a table of cases.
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

constexpr uint32_t kTickRate = 0x82D3967C;

class ThreadsLocksTest : public GuestTest {};

TEST_F(ThreadsLocksTest, ThreadEntryMarksTheStartAndRunsTheRoutine) {
  const uint32_t block = Alloc(12);
  PlaceU32(block, 0);
  PlaceU32(block + 4, 0x82500000);
  PlaceU32(block + 8, 0x1234);
  GuestDouble routine(0x82500000, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU32(b, block), 1u) << "started before the routine runs";
    SetResult(c, 77);
  });
  EXPECT_EQ(Call(ctx, base(), sub_824239E8, block).u32(), 77u);
  ASSERT_EQ(routine.count(), 1u);
  EXPECT_EQ(routine.calls()[0].u32(3), 0x1234u);
}

TEST_F(ThreadsLocksTest, CloseExitAndSleep) {
  GuestDouble close(0x825AED30, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  const uint32_t record = Alloc(12);
  PlaceU32(record + 4, 0x40001234);
  Call(ctx, base(), sub_82423A78, record);
  Call(ctx, base(), sub_82423A78, 0xFFFFFFFFu);
  ASSERT_EQ(close.count(), 2u);
  EXPECT_EQ(close.calls()[0].u32(3), 0x40001234u);
  EXPECT_EQ(U32(record + 4), 0u);
  EXPECT_EQ(close.calls()[1].u32(3), 0xFFFFFFFEu);

  GuestDouble exit(0x825AF4D8);
  Call(ctx, base(), sub_82423F20);
  ASSERT_EQ(exit.count(), 1u);
  EXPECT_EQ(exit.calls()[0].u32(3), 0u);

  GuestDouble sleep(0x825B3BC8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  struct Case {
    uint32_t rate;
    int32_t ticks;
    uint32_t ms;
  };
  const Case cases[] = {
      {60, 3, 50},                   // 3000 / 60
      {60, 7, 116},                  // 7000 / 60, truncated
      {0, 7, 70},                    // stopped service: 100 ticks a second
      {1000, 2147484, 0xFFDF3B65u},  // the product wraps to -2147483296: -2147483 ms
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ticks);
    PlaceU32(kTickRate, c.rate);
    Call(ctx, base(), sub_82423A98, c.ticks);
    EXPECT_EQ(sleep.calls().back().u32(3), c.ms);
  }
}

TEST_F(ThreadsLocksTest, ThreadRecords) {
  for (uint32_t o = 0; o < 16; o += 4) PlaceU32(0x82D3962C + o, 0xCDCDCDCD);
  Call(ctx, base(), sub_82423A68);
  EXPECT_EQ(U32(0x82D3962C), 0u);
  EXPECT_EQ(U32(0x82D39630), 0u);
  EXPECT_EQ(U32(0x82D39634), 0u);
  EXPECT_EQ(U32(0x82D39638), 0xCDCDCDCDu);
  EXPECT_EQ(Call(ctx, base(), sub_82424030).u32(), 0x82D39638u);
}

TEST_F(ThreadsLocksTest, LockIsRecursiveForItsOwner) {
  const uint32_t owner = Alloc(64);
  const uint32_t lock = owner + 4;
  const uint32_t section = lock + 4;
  Call(ctx, base(), sub_824239C8, lock);
  EXPECT_EQ(U32(section + 16), 0xFFFFFFFFu) << "free";
  Call(ctx, base(), sub_82362C70, owner);
  Call(ctx, base(), sub_824239D8, lock);
  EXPECT_EQ(U32(section + 20), 2u);
  EXPECT_NE(U32(section + 24), 0u);
  Call(ctx, base(), sub_824239E0, lock);
  EXPECT_NE(U32(section + 24), 0u) << "still held once";
  Call(ctx, base(), sub_824239E0, lock);
  EXPECT_EQ(U32(section + 24), 0u);
  EXPECT_EQ(U32(section + 16), 0xFFFFFFFFu);
  Call(ctx, base(), sub_824239D0, lock);
  EXPECT_EQ(U32(section + 16), 0xFFFFFFFFu);
}

TEST_F(ThreadsLocksTest, ReleaseDestroysAtZero) {
  const uint32_t table = Alloc(32);
  for (uint32_t s = 0; s < 8; ++s) PlaceU32(table + 4 * s, 0x82500100 + 4 * s);
  GuestDouble destroy(0x82500114);  // slot 5
  const uint32_t object = Alloc(64);
  PlaceU32(object, table);
  struct Case {
    uint32_t count, result, stored;
    size_t destroyed;
  };
  for (const Case c : {Case{3, 2, 2, 0}, Case{1, 0, 0, 1}, Case{0, 0, 0xFFFFFFFF, 1}}) {
    SCOPED_TRACE(c.count);
    const size_t before = destroy.count();
    PlaceU32(object + 36, c.count);
    EXPECT_EQ(Call(ctx, base(), sub_82362C18, object).u32(), c.result);
    EXPECT_EQ(U32(object + 36), c.stored);
    ASSERT_EQ(destroy.count() - before, c.destroyed);
    if (c.destroyed) {
      EXPECT_EQ(destroy.calls().back().u32(3), object);
      EXPECT_EQ(destroy.calls().back().u32(4), 1u);
    }
  }
}

TEST_F(ThreadsLocksTest, AllocatorBaseDestructorFreesOnlyWithTheFlag) {
  GuestDouble free_fn(0x8259E7C0);
  const uint32_t object = Alloc(16);
  for (uint32_t flags : {0u, 2u, 1u}) {
    PlaceU32(object, 0x82123456);
    EXPECT_EQ(Call(ctx, base(), sub_82360520, object, flags).u32(), object);
    EXPECT_EQ(U32(object), 0x8204698Cu);
  }
  ASSERT_EQ(free_fn.count(), 1u);
  EXPECT_EQ(free_fn.calls()[0].u32(3), object);
}

TEST_F(ThreadsLocksTest, TraceTables) {
  PlaceU32(0x826A1C20 + 12 * 3, 0x82512340);
  PlaceU8(0x826A1C20 + 12 * 3 + 8, 0x5A);
  PlaceU8(0x826A1C80 + 8 * 41 + 4, 0xA5);
  EXPECT_EQ(Call(ctx, base(), sub_82424818, 3u).u32(), 0x82512340u);
  EXPECT_EQ(Call(ctx, base(), sub_824247D0, 3u).u32(), 0x5Au);
  EXPECT_EQ(Call(ctx, base(), sub_82424840, 41u).u32(), 0xA5u);
}

TEST_F(ThreadsLocksTest, RegionRoomAndUsedPart) {
  const uint32_t region = Alloc(0x200);
  Call(ctx, base(), sub_82424998, region, 0xABCDu, 15u);
  EXPECT_EQ(U32(region), 0xABCDu);
  EXPECT_EQ(Call(ctx, base(), sub_824249B8, region, 1u).u32(), 0u) << "no room";
  EXPECT_EQ(Call(ctx, base(), sub_82424A00, region, region + 12).u32(), 0u);

  Call(ctx, base(), sub_82424998, region, 0u, 0x115u);
  EXPECT_EQ(U32(region + 4), 0x106u);
  EXPECT_EQ(U32(region + 8), 0x106u);
  PlaceU32(region + 8, 0x100);  // six bytes used
  struct Case {
    uint32_t address, inside;
  };
  for (const Case c : {Case{region + 11, 0}, Case{region + 12, 1}, Case{region + 17, 1},
                       Case{region + 18, 0}, Case{0, 0}}) {
    EXPECT_EQ(Call(ctx, base(), sub_82424A00, region, c.address).u32(), c.inside) << c.address;
  }
  for (const Case c : {Case{0x100, 1}, Case{0x101, 0}, Case{0xFFFFFFFF, 0}}) {
    EXPECT_EQ(Call(ctx, base(), sub_824249B8, region, c.address).u32(), c.inside) << c.address;
  }
}

}  // namespace
