// The online manager's download start (the record it leaves for the download pump, the module
// reset, a failed allocation) and the NAT message's delivery result.
#include <gtest/gtest.h>

#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

using OnlineManagerTest = GuestTest;

constexpr uint32_t kAllocate = 0x82413A08, kReset = 0x82413AF8;

TEST_F(OnlineManagerTest, DownloadStartKeepsTheModuleAndItsWords) {
  const uint32_t manager = Alloc(4700);
  for (uint32_t a = 4640; a < 4680; ++a) PlaceU8(manager + a, 0xA5);
  const uint32_t module = Alloc(64), host = Alloc(16);
  GuestDouble allocate(kAllocate, [&](PPCContext& c, uint8_t*) { SetResult(c, module); });
  GuestDouble reset(kReset);
  rex::ppc::Call(ctx, base(), sub_82369580, manager, host, -5, 0xABCD0708u);
  ASSERT_EQ(allocate.count(), 1u);
  EXPECT_EQ(allocate.calls()[0].u32(3), 8192u);
  EXPECT_EQ(U32(manager + 4648), module);
  EXPECT_EQ(U32(manager + 4652), 0u);
  EXPECT_EQ(U32(manager + 4656), 0xFFFFFFFBu);
  EXPECT_EQ(U16(manager + 4664), 0x0708);
  EXPECT_EQ(U16(manager + 4666), 0xA5A5) << "the countdown is 16 bits";
  EXPECT_EQ(U32(manager + 4660), 0xA5A5A5A5u) << "the body buffer is the pump's";
  ASSERT_EQ(reset.count(), 1u);
  EXPECT_EQ(reset.calls()[0].u32(3), module);
  EXPECT_EQ(reset.calls()[0].u32(4), host);
  EXPECT_EQ(reset.calls()[0].u32(5), 0u);
}

// Without a module there is nothing to reset: the record says so with 0.
TEST_F(OnlineManagerTest, DownloadStartWithoutAModuleStartsNothing) {
  const uint32_t manager = Alloc(4700);
  PlaceU32(manager + 4648, 0x12345678);
  GuestDouble allocate(kAllocate, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  GuestDouble reset(kReset);
  rex::ppc::Call(ctx, base(), sub_82369580, manager, Alloc(16), 87040, 1800);
  EXPECT_EQ(reset.count(), 0u);
  EXPECT_EQ(U32(manager + 4648), 0u);
  EXPECT_EQ(U32(manager + 4656), 87040u);
  EXPECT_EQ(U16(manager + 4664), 1800);
}

TEST_F(OnlineManagerTest, NatDeliveryResultMarksTheSlot) {
  constexpr uint32_t kFind = 0x823656F8, kSlotMethod = 0x82500400;
  struct Case {
    uint64_t delivered;  // r3; only its low byte counts
    bool remote;         // the lobby finds the player
    bool has_slot;
    uint8_t acknowledged, resend;
  };
  const Case cases[] = {
      {1, true, true, 1, 0},     {0, true, true, 0, 1},  {0x100, true, true, 0, 1},
      {0xFF, true, false, 0, 0}, {1, false, true, 0, 0}, {0, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.delivered) + " remote " + std::to_string(c.remote) + " slot " +
                 std::to_string(c.has_slot));
    const uint32_t lobby = Alloc(16), table = Alloc(16), nat = Alloc(64), slot = Alloc(56);
    PlaceU32(table, kSlotMethod);
    PlaceU32(nat, table);
    PlaceU32(nat + 4, lobby);
    const uint32_t player = Alloc(16);
    GuestDouble find(kFind, [&](PPCContext& x, uint8_t*) { SetResult(x, c.remote ? player : 0); });
    GuestDouble slot_of(kSlotMethod,
                        [&](PPCContext& x, uint8_t*) { SetResult(x, c.has_slot ? slot : 0); });
    ctx.r3.u64 = c.delivered;
    ctx.r6.u64 = 0x77;
    ctx.r7.u64 = nat;
    sub_8236C060(ctx, base());
    ASSERT_EQ(find.count(), 1u);
    EXPECT_EQ(find.calls()[0].u32(3), lobby);
    EXPECT_EQ(find.calls()[0].u32(4), 0x77u);
    ASSERT_EQ(slot_of.count(), c.remote ? 1u : 0u);
    if (c.remote) {
      EXPECT_EQ(slot_of.calls()[0].u32(3), nat);
      EXPECT_EQ(slot_of.calls()[0].u32(4), 0x77u);
    }
    EXPECT_EQ(U8(slot + 33), c.acknowledged);
    EXPECT_EQ(U8(slot + 34), c.resend);
  }
}

}  // namespace
