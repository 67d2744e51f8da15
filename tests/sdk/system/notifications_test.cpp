// Notification listeners: a listener of the system area starts with the sign-in state, each
// listener receives only its areas' notifications, in order, one at a time, a filter takes only
// its id, and a closed listener receives nothing more.
#include "rex/kernel/notifications.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"

namespace {

using morvane::test::KernelTest;
using rex::ppc::Call;
using Notification = std::pair<uint32_t, uint32_t>;

constexpr uint64_t kSystemArea = 0x1;
constexpr uint64_t kMusicArea = 0x20;
constexpr uint32_t kUi = 9, kSignIn = 10, kStorage = 11;
constexpr uint32_t kMusicStateChanged = 0x0A000001;

class NotificationsTest : public KernelTest {
 protected:
  uint32_t Listen(uint64_t areas) { return Call(ctx, base(), sub_825AF9F8, areas).u32(); }
  std::optional<Notification> Next(uint32_t listener, uint32_t filter = 0) {
    const uint32_t id = Alloc(4), param = Alloc(4);
    PlaceU32(id, 0xDBDBDBDB);
    PlaceU32(param, 0xDBDBDBDB);
    ctx.r3.u64 = listener;
    ctx.r4.u64 = filter;
    ctx.r5.u64 = id;
    ctx.r6.u64 = param;
    __imp__XNotifyGetNext(ctx, base());
    if (ctx.r3.u32 == 0) {
      EXPECT_EQ(U32(id), 0xDBDBDBDBu);
      return std::nullopt;
    }
    EXPECT_EQ(ctx.r3.u64, 1u);
    return Notification{U32(id), U32(param)};
  }
};

TEST_F(NotificationsTest, ASystemListenerStartsWithTheSignedInPlayer) {
  const uint32_t listener = Listen(kSystemArea);
  ASSERT_NE(listener, 0u);
  EXPECT_EQ(Next(listener), Notification(kSignIn, 0x1));
  EXPECT_EQ(Next(listener), std::nullopt);

  const uint32_t music = Listen(kMusicArea);
  EXPECT_EQ(Next(music), std::nullopt);
}

TEST_F(NotificationsTest, EachListenerTakesItsAreasNotificationsInOrder) {
  const uint32_t system = Listen(kSystemArea);
  const uint32_t music = Listen(kMusicArea);
  const uint32_t both = Listen(kSystemArea | kMusicArea);
  for (uint32_t l : {system, both}) ASSERT_EQ(Next(l), Notification(kSignIn, 1));

  rex::kernel::BroadcastNotification(kStorage, 0);
  rex::kernel::BroadcastNotification(kMusicStateChanged, 7);
  rex::kernel::PostSystemUiShownAndHidden();

  EXPECT_EQ(Next(system), Notification(kStorage, 0));
  EXPECT_EQ(Next(system), Notification(kUi, 1));
  EXPECT_EQ(Next(system), Notification(kUi, 0));
  EXPECT_EQ(Next(system), std::nullopt);
  EXPECT_EQ(Next(music), Notification(kMusicStateChanged, 7));
  EXPECT_EQ(Next(music), std::nullopt);
  EXPECT_EQ(Next(both), Notification(kStorage, 0));
  EXPECT_EQ(Next(both), Notification(kMusicStateChanged, 7));
}

TEST_F(NotificationsTest, AFilterTakesOnlyItsIdAndLeavesTheRestQueued) {
  const uint32_t listener = Listen(kSystemArea);
  rex::kernel::PostSystemUiShownAndHidden();
  EXPECT_EQ(Next(listener, 17), std::nullopt);
  EXPECT_EQ(Next(listener, kUi), Notification(kUi, 1));
  EXPECT_EQ(Next(listener), Notification(kSignIn, 1));
  EXPECT_EQ(Next(listener), Notification(kUi, 0));
}

TEST_F(NotificationsTest, AClosedOrUnknownListenerTakesNothing) {
  const uint32_t listener = Listen(kSystemArea);
  EXPECT_NE(Call(ctx, base(), sub_825AED30, listener).u32(), 0u);
  rex::kernel::BroadcastNotification(kStorage, 0);
  EXPECT_EQ(Next(listener), std::nullopt);
  EXPECT_EQ(Next(0x12345678), std::nullopt);
  EXPECT_EQ(objects().size(), 0u);
}

}  // namespace
