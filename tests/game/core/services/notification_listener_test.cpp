// The notification listener over the real listener service: one notification held at a time
// until the handler accepts it, clear and close.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rex/kernel/notifications.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kHandler = 0x82500010;
constexpr uint32_t kArea = 5;  // an area no system notification is posted to
constexpr uint32_t Id(uint32_t n) { return (kArea << 25) | n; }

class NotificationListenerTest : public KernelTest {
 protected:
  NotificationListenerTest() {
    const uint32_t table = Alloc(32);
    PlaceU32(table + 16, kHandler);
    listener_ = Alloc(20);
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(listener_ + i, 0xDB);
    PlaceU32(listener_, table);
    Call(ctx, base(), sub_82361A30, listener_, uint64_t{1} << kArea);
  }
  uint32_t listener_ = 0;
  uint32_t accept_ = 0;
  std::vector<std::pair<uint32_t, uint32_t>> seen_;
  GuestDouble handler_{kHandler, [this](PPCContext& c, uint8_t* b) {
                         EXPECT_EQ(rex::LoadU8(b, c.r3.u32 + 12), 1);
                         seen_.emplace_back(rex::LoadU32(b, c.r3.u32 + 4),
                                            rex::LoadU32(b, c.r3.u32 + 8));
                         SetResult(c, accept_);
                       }};
};

TEST_F(NotificationListenerTest, HeldUntilAccepted) {
  EXPECT_EQ(Call(ctx, base(), sub_82361AB8, listener_).u32(), 1u);
  EXPECT_EQ(handler_.count(), 0u) << "an empty queue calls no handler";

  rex::kernel::BroadcastNotification(Id(1), 11);
  rex::kernel::BroadcastNotification(Id(2), 22);
  accept_ = 0;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Call(ctx, base(), sub_82361AB8, listener_).u32(), 1u);
  accept_ = 0x100;  // non-zero, though its low byte is 0
  Call(ctx, base(), sub_82361AB8, listener_);
  EXPECT_EQ(U8(listener_ + 12), 0);
  Call(ctx, base(), sub_82361AB8, listener_);
  Call(ctx, base(), sub_82361AB8, listener_);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {Id(1), 11}, {Id(1), 11}, {Id(1), 11}, {Id(1), 11}, {Id(2), 22}};
  EXPECT_EQ(seen_, expected);
}

TEST_F(NotificationListenerTest, ClearDropsAndCloseKeepsTheHeldOne) {
  rex::kernel::BroadcastNotification(Id(3), 33);
  rex::kernel::BroadcastNotification(Id(4), 44);
  accept_ = 0;
  Call(ctx, base(), sub_82361AB8, listener_);
  const uint32_t handle = U32(listener_ + 16);
  Call(ctx, base(), sub_82361A18, listener_);
  EXPECT_EQ(U32(listener_ + 4), 0u);
  EXPECT_EQ(U32(listener_ + 8), 0u);
  EXPECT_EQ(U8(listener_ + 12), 0);
  EXPECT_EQ(U32(listener_ + 16), handle);
  Call(ctx, base(), sub_82361AB8, listener_);
  EXPECT_EQ(seen_.back(), std::make_pair(Id(4), 44u));

  GuestDouble close(0x825AED30, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  Call(ctx, base(), sub_82361A80, listener_);
  EXPECT_EQ(close.calls()[0].u32(3), handle);
  EXPECT_EQ(U32(listener_ + 16), 0u);
  EXPECT_EQ(U32(listener_ + 4), Id(4));
  EXPECT_EQ(U8(listener_ + 12), 1);
}

}  // namespace
