// Tick waits with the timed-callback pump (the timer thread's ticks simulated by the yield),
// timed-callback registration and the stop of the service.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kTimerRecord = 0x826A1C10;
constexpr uint32_t kTargetTick = 0x82D39654;
constexpr uint32_t kReferenceTick = 0x82D39658;
constexpr uint32_t kTickRate = 0x82D3967C;
constexpr uint32_t kTickCounter = 0x82D39680;
constexpr uint32_t kCallbackClock = 0x82D39684;
constexpr uint32_t kFreeEntrySkip = 0x82D39688;
constexpr uint32_t kTimedCallbacks = 0x82D39690;

class TickServiceWaitsTest : public GuestTest {
 protected:
  TickServiceWaitsTest() {
    for (uint32_t i = 0; i < 16 * 20; i += 4) PlaceU32(kTimedCallbacks + i, 0);
    PlaceU32(kFreeEntrySkip, 0);
  }
  uint32_t Entry(uint32_t i) const { return kTimedCallbacks + 20 * i; }
  // Each yield lets one tick pass.
  GuestDouble pump_{0x824245B8};
  GuestDouble yield_{0x82423A90, [](PPCContext&, uint8_t* b) {
                       rex::StoreU32(b, kTickCounter, rex::LoadU32(b, kTickCounter) + 1);
                     }};
};

TEST_F(TickServiceWaitsTest, WaitsPumpUntilTheTarget) {
  PlaceU32(kTickCounter, 57);
  Call(ctx, base(), sub_82424288);
  EXPECT_EQ(U32(kTickCounter), 0u);
  EXPECT_EQ(U32(kReferenceTick), 0u);
  EXPECT_EQ(U32(kTargetTick), 0u);
  Call(ctx, base(), sub_824242B0, 3);
  EXPECT_EQ(U32(kTargetTick), 3u);
  Call(ctx, base(), sub_82424360);
  EXPECT_EQ(U32(kTickCounter), 3u);
  EXPECT_EQ(pump_.count(), 3u);
  EXPECT_EQ(yield_.calls()[0].u32(3), 0u);
  Call(ctx, base(), sub_82424360);  // already reached
  EXPECT_EQ(pump_.count(), 3u);

  struct Case {
    uint32_t counter, ticks, pumps;
  };
  for (const Case c :
       {Case{10, 0, 0}, Case{10, 4, 4}, Case{0x7FFFFFFE, 4, 4}, Case{0xFFFFFFFF, 2, 2}}) {
    PlaceU32(kTickCounter, c.counter);
    const size_t before = pump_.count();
    Call(ctx, base(), sub_824242F0, c.ticks);
    EXPECT_EQ(pump_.count() - before, c.pumps) << c.counter;
    EXPECT_EQ(U32(kTickCounter), c.counter + c.ticks);
    EXPECT_EQ(U32(kTargetTick), c.counter + c.ticks);
  }
}

TEST_F(TickServiceWaitsTest, RegistrationNormalisesAndUpdates) {
  PlaceU32(kCallbackClock, 1000);
  struct Case {
    uint32_t callback;
    int32_t period;
    uint32_t delay, argument;
    uint32_t entry;  // index expected to hold it
    int32_t stored_period;
  };
  const Case cases[] = {
      {0x82600000, -1, 5, 0xA1, 0, 0},
      {0x82600010, 0, 0, 0xA2, 1, 1},
      {0x82600020, 7, 2, 0xA3, 2, 7},
      {0x82600010, 9, 3, 0xA4, 1, 9},  // the same callback again: updated in place
  };
  for (const Case& c : cases) {
    PlaceU32(Entry(c.entry) + 16, 1);  // busy is cleared
    Call(ctx, base(), sub_824243B8, c.callback, c.period, c.delay, c.argument);
    const uint32_t e = Entry(c.entry);
    EXPECT_EQ(U32(e), c.callback);
    EXPECT_EQ(U32(e + 4), c.argument);
    EXPECT_EQ(static_cast<int32_t>(U32(e + 8)), c.stored_period);
    EXPECT_EQ(U32(e + 12), 1000 + c.delay);
    EXPECT_EQ(U32(e + 16), 0u);
  }
  EXPECT_EQ(U32(Entry(3)), 0u);

  // A skip count passes over free entries; a freed entry in front is found first.
  PlaceU32(Entry(0), 0);
  PlaceU32(kFreeEntrySkip, 1);
  Call(ctx, base(), sub_824243B8, 0x82600030u, 1, 0u, 0u);
  EXPECT_EQ(U32(Entry(0)), 0u);
  EXPECT_EQ(U32(Entry(3)), 0x82600030u);

  // With a duplicate, the last entry holding the callback is taken.
  PlaceU32(kFreeEntrySkip, 0);
  PlaceU32(Entry(5), 0x82600020);
  Call(ctx, base(), sub_824243B8, 0x82600020u, 4, 0u, 0xB0u);
  EXPECT_EQ(U32(Entry(5) + 4), 0xB0u);
  EXPECT_EQ(U32(Entry(2) + 4), 0xA3u);

  // All entries held by other callbacks: nothing changes.
  for (uint32_t i = 0; i < 16; ++i) PlaceU32(Entry(i), 0x82610000 + 16 * i);
  Call(ctx, base(), sub_824243B8, 0x82620000u, 1, 0u, 0xC0u);
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(U32(Entry(i)), 0x82610000 + 16 * i);
}

TEST_F(TickServiceWaitsTest, StopWaitsForTheTimerThread) {
  PlaceU32(kTickRate, 100);
  EXPECT_EQ(Call(ctx, base(), sub_82424350).u32(), 100u);
  PlaceU32(kTimerRecord, 0x5000);
  rex::StoreU64(base(), kTimerRecord + 8, static_cast<uint64_t>(-100000));
  int wakes = 2;
  GuestDouble sleep(0x82423A90, [&](PPCContext&, uint8_t* b) {
    // The timer thread sees the due time 0 on a later wake-up and clears the rate.
    EXPECT_EQ(rex::LoadU64(b, kTimerRecord + 8), 0u);
    if (--wakes == 0) rex::StoreU32(b, kTickRate, 0);
  });
  GuestDouble close(0x825AED30,
                    [&](PPCContext&, uint8_t* b) { EXPECT_EQ(rex::LoadU32(b, kTickRate), 0u); });
  Call(ctx, base(), sub_824241D8);
  EXPECT_EQ(sleep.count(), 2u);
  EXPECT_EQ(sleep.calls()[0].u32(3), 1u);
  ASSERT_EQ(close.count(), 1u);
  EXPECT_EQ(close.calls()[0].u32(3), 0x5000u);
  EXPECT_EQ(U32(kTimerRecord), 0xFFFFFFFFu);
  for (uint32_t o = 4; o < 16; o += 4) EXPECT_EQ(U32(kTimerRecord + o), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82424350).u32(), 0u);
}

}  // namespace
