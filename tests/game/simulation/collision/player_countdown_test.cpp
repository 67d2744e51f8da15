// A player object's countdown with its expiry notification.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kOwnMethod = 0x82400058;     // +88 of the player's class table
constexpr uint32_t kNotifyMethod = 0x824000E0;  // +224 of the notified object's class table

class PlayerCountdownTest : public GuestTest {
 protected:
  PlayerCountdownTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceU32(0x82AB6F9C, 3);
    PlaceF32(0x82AB6FA4, 42.5f);
    player_ = Alloc(37320);
    const uint32_t table = Alloc(96);
    PlaceU32(table + 88, kOwnMethod);
    PlaceU32(player_, table);
    PlaceU8(player_ + 599, 1);
    PlaceF32(player_ + 24232, 6.5f);
    PlaceF32(player_ + 24236, 7.5f);
    PlaceF32(player_ + 24228, 8.5f);
    PlaceU8(player_ + 37285, 1);
    const uint32_t record = Alloc(19172);
    PlaceU32(record + 19168, 2);
    PlaceU32(player_ + 14720, record);
    const uint32_t holder = Alloc(8), notified = Alloc(8), notify_table = Alloc(228);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, notified);
    PlaceU32(notified, notify_table);
    PlaceU32(notify_table + 224, kNotifyMethod);
    notified_ = notified;
  }
  void Run() {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = player_;
    sub_82241650(ctx, base());
  }
  GuestDouble time_step_{0x8210B3C8, [](PPCContext& c, uint8_t*) {
                           EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                           SetFloatResult(c, 0.25);
                         }};
  GuestDouble own_{kOwnMethod};
  GuestDouble notify_{kNotifyMethod};
  uint32_t player_ = 0, notified_ = 0;
};

TEST_F(PlayerCountdownTest, RunsDownWithoutExpiring) {
  PlaceF32(player_ + 37312, 1.0f);
  Run();
  EXPECT_EQ(F32(player_ + 37312), 0.25f);  // 1 - 3·0.25
  EXPECT_EQ(own_.count(), 0u);
  EXPECT_EQ(notify_.count(), 0u);
}

TEST_F(PlayerCountdownTest, ExpiryResetsAndNotifiesWithTheCategoryOfTheKind) {
  struct Case {
    uint32_t kind, category;
  };
  for (const Case& c :
       {Case{0, 0}, Case{3, 0}, Case{4, 1}, Case{9, 1}, Case{10, 4}, Case{0xFFFFFFFF, 4}}) {
    SCOPED_TRACE(c.kind);
    PlaceU32(player_ + 6916, c.kind);
    PlaceF32(player_ + 37312, 0.5f);  // overshoots to -0.25
    PlaceU8(player_ + 37285, 1);
    const size_t before = notify_.count();
    Run();
    EXPECT_EQ(F32(player_ + 37312), 0.0f);
    EXPECT_EQ(F32(player_ + 24228), 42.5f);
    EXPECT_EQ(U8(player_ + 37285), 0u);
    ASSERT_EQ(notify_.count(), before + 1);
    EXPECT_EQ(notify_.calls().back().u32(3), notified_);
    EXPECT_EQ(notify_.calls().back().u32(4), 2u);
    EXPECT_EQ(notify_.calls().back().u32(5), c.category);
    EXPECT_EQ(own_.calls().back().u32(3), player_);
    EXPECT_EQ(own_.calls().back().f[1], 6.5);
  }
}

TEST_F(PlayerCountdownTest, ZeroCountdownDoesNothingAndInactiveObjectsAreCleared) {
  PlaceF32(player_ + 37312, 0.0f);
  PlaceU8(player_ + 599, 0);
  Run();
  EXPECT_EQ(time_step_.count(), 0u);
  EXPECT_EQ(F32(player_ + 24232), 6.5f);

  PlaceF32(player_ + 37312, 2.0f);
  Run();
  EXPECT_EQ(time_step_.count(), 0u);
  EXPECT_EQ(F32(player_ + 37312), 0.0f);
  EXPECT_EQ(F32(player_ + 24232), 0.0f);
  EXPECT_EQ(F32(player_ + 24236), 0.0f);
  EXPECT_EQ(F32(player_ + 24228), -1.0f);
  EXPECT_EQ(U8(player_ + 37285), 0u);
  EXPECT_EQ(own_.count(), 0u);
}

TEST_F(PlayerCountdownTest, ZeroRateHoldsTheCountdown) {
  PlaceU32(0x82AB6F9C, 0);
  PlaceF32(player_ + 37312, 2.0f);
  Run();
  EXPECT_EQ(F32(player_ + 37312), 2.0f);
  EXPECT_EQ(notify_.count(), 0u);
}

}  // namespace
