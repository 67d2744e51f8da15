// Achievement requests: the pump by state, the start of a write and the enumeration poll.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

class AchievementRequestTest : public ProgressTest {
 protected:
  AchievementRequestTest()
      : create_event_(0x825AE968, [](PPCContext& c, uint8_t*) { SetResult(c, 0x1234); }),
        start_io_(0x825AEA08, [](PPCContext& c, uint8_t*) { SetResult(c, 997); }),
        result_(0x825AED68, [this](PPCContext& c, uint8_t*) { SetResult(c, answer_); }),
        poll_write_(0x820FB9D0),
        copy_earned_(0x820FB810) {}

  void Pump() { sub_820FFC68(ctx, base()); }

  uint32_t answer_ = 0;
  GuestDouble create_event_, start_io_, result_, poll_write_, copy_earned_;
};

TEST_F(AchievementRequestTest, PumpActsByState) {
  GuestDouble start_write(0x820FB948);
  GuestDouble poll_enumeration(0x820FBA68);
  const struct {
    uint32_t state;
    uint8_t requested;
    size_t writes, write_polls, enumeration_polls;
  } cases[] = {{0, 0, 0, 0, 0}, {0, 1, 1, 0, 0}, {1, 1, 0, 1, 0},
               {2, 1, 0, 0, 1}, {7, 1, 1, 0, 0}, {7, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const size_t w = start_write.count(), pw = poll_write_.count(), pe = poll_enumeration.count();
    PlaceU32(T, c.state);
    PlaceU8(T + 4, c.requested);
    Pump();
    EXPECT_EQ(start_write.count() - w, c.writes);
    EXPECT_EQ(poll_write_.count() - pw, c.write_polls);
    EXPECT_EQ(poll_enumeration.count() - pe, c.enumeration_polls);
  }
  EXPECT_EQ(start_write.calls()[0].u32(3), T);
  EXPECT_EQ(poll_write_.calls()[0].u32(3), T);
  EXPECT_EQ(poll_enumeration.calls()[0].u32(3), T);
}

TEST_F(AchievementRequestTest, WriteSendsEveryPendingIdWithAFreshOverlappedBlock) {
  PlaceU32(T, 0);
  PlaceU8(T + 4, 1);
  PlaceU32(T + 296, 3);
  for (uint32_t o = 0; o < 28; o += 4) PlaceU32(T + 2900 + o, 0xEEEEEEEE);
  PlaceU8(0x820117E8, 'E');
  Pump();
  ASSERT_EQ(create_event_.count(), 1u);
  const auto& ev = create_event_.calls()[0];
  EXPECT_EQ(ev.u32(3), 0u);
  EXPECT_EQ(ev.u32(4), 0u);
  EXPECT_EQ(ev.u32(5), 0u);
  EXPECT_EQ(ev.u32(6), 0x820117E8u);
  ASSERT_EQ(start_io_.count(), 1u);
  EXPECT_EQ(start_io_.calls()[0].u32(3), 3u);
  EXPECT_EQ(start_io_.calls()[0].u32(4), T + 8);
  EXPECT_EQ(start_io_.calls()[0].u32(5), T + 2900);
  for (uint32_t o = 0; o < 28; o += 4) {
    EXPECT_EQ(U32(T + 2900 + o), o == 12 ? 0x1234u : 0u) << o;
  }
  EXPECT_EQ(U32(T), 1u);
  EXPECT_EQ(U8(T + 4), 0);
  EXPECT_EQ(U32(T + 296), 3u) << "the queue is not emptied";
}

TEST_F(AchievementRequestTest, EnumerationPoll) {
  const struct {
    uint32_t status, answer;
    uint64_t result;
    uint32_t state_after;
    size_t asked, copied;
  } cases[] = {
      {997, 0, 0, 2, 0, 0},   // still pending: the system is not asked
      {0, 996, 0, 2, 1, 0},   // incomplete
      {0, 0, 1, 0, 1, 1},     // success: the earned list is stored
      {0, 1627, 2, 0, 1, 0},  // failure
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const size_t asked = result_.count(), copied = copy_earned_.count();
    PlaceU32(T, 2);
    PlaceU32(T + 2900, c.status);
    answer_ = c.answer;
    ctx.r3.u64 = T;
    sub_820FBA68(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
    EXPECT_EQ(U32(T), c.state_after);
    EXPECT_EQ(result_.count() - asked, c.asked);
    EXPECT_EQ(copy_earned_.count() - copied, c.copied);
  }
  const auto& call = result_.calls().back();
  EXPECT_EQ(call.u32(3), T + 2900);
  EXPECT_EQ(call.u32(4), 0u);
  EXPECT_EQ(call.u32(5), 0u);
  EXPECT_EQ(copy_earned_.calls()[0].u32(3), T);
}

}  // namespace
