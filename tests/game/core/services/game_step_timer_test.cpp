// The game step timer over tables of counter readings: catch-up steps above the threshold, the
// maximum with the excess kept or dropped, the base-only mode, pause and extra-step requests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr int64_t kStep = 1000;

class GameStepTimerTest : public GuestTest {
 protected:
  GameStepTimerTest()
      : counter_(0x825B01B8, [this](PPCContext& c, uint8_t* b) {
          rex::StoreU64(b, c.r3.u32, now_);
          SetResult(c, 1);
        }) {
    timer_ = Alloc(64);
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(timer_ + i, 0xDB);
    PlaceU64(24, 500);
    PlaceU64(32, kStep);
    PlaceU8(timer_ + 52, 0);
  }
  void PlaceU64(uint32_t offset, uint64_t v) { rex::StoreU64(base(), timer_ + offset, v); }
  int64_t Accumulated() const { return static_cast<int64_t>(rex::LoadU64(base(), timer_ + 16)); }
  int32_t Step(uint64_t now, int32_t base_steps, int32_t max_steps) {
    now_ = now;
    return Call(ctx, base(), sub_82363E68, timer_, base_steps, max_steps).s32();
  }
  uint32_t timer_ = 0;
  uint64_t now_ = 0;
  GuestDouble counter_;
};

TEST_F(GameStepTimerTest, ResetKeepsLengthsAndPause) {
  PlaceU8(timer_ + 52, 1);
  Call(ctx, base(), sub_82363E38, timer_);
  for (uint32_t off : {0u, 8u, 12u, 16u, 20u, 40u, 44u, 48u}) EXPECT_EQ(U32(timer_ + off), 0u);
  EXPECT_EQ(rex::LoadU64(base(), timer_ + 24), 500u);
  EXPECT_EQ(rex::LoadU64(base(), timer_ + 32), static_cast<uint64_t>(kStep));
  EXPECT_EQ(U8(timer_ + 52), 1);

  Call(ctx, base(), sub_82363E58, timer_, 2, 0x301u);
  EXPECT_EQ(U32(timer_), 2u);
  EXPECT_EQ(U8(timer_ + 52), 1);
}

TEST_F(GameStepTimerTest, GrantsOverSequencesOfCounterReadings) {
  struct Reading {
    uint64_t now;
    int32_t grant;
    int64_t accumulated;
  };
  struct Case {
    const char* what;
    int32_t mode;
    int32_t base_steps, max_steps;
    std::vector<Reading> readings;
  };
  const Case cases[] = {
      {"drop excess",
       1,
       1,
       4,
       {{10000, 1, 0},
        {11000, 1, 1000},
        {12600, 2, 2600},  // 600 ahead, 100 above the threshold: one catch-up step
        {13600, 1, 3600},
        {23600, 4, 8000},  // stall: cut to 4, the rest dropped
        {24600, 1, 9000}}},
      {"keep excess",
       2,
       1,
       4,
       {{10000, 1, 0},
        {11000, 1, 1000},
        {12600, 2, 2600},
        {13600, 1, 3600},
        {23600, 4, 13600},
        {24600, 4, 14600},
        {25600, 4, 15600},
        {26600, 1, 16600}}},
      {"base only",
       0,
       1,
       4,
       {{10000, 1, 0},
        {11000, 1, 1000},
        {12600, 1, 2600},  // counted as 2 all the same
        {13600, 1, 3600},
        {23600, 1, 8000},
        {24600, 1, 9000}}},
      {"base 2 max 8", 1, 2, 8, {{0, 2, 0}, {2000, 2, 2000}, {4700, 3, 4700}, {5700, 2, 5700}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Call(ctx, base(), sub_82363E38, timer_);
    Call(ctx, base(), sub_82363E58, timer_, c.mode, 0u);
    for (const Reading& r : c.readings) {
      SCOPED_TRACE(r.now);
      EXPECT_EQ(Step(r.now, c.base_steps, c.max_steps), r.grant);
      EXPECT_EQ(Accumulated(), r.accumulated);
      EXPECT_EQ(rex::LoadU64(base(), timer_ + 8), r.now);
    }
  }
}

TEST_F(GameStepTimerTest, ThresholdZeroGrantsACatchUpStepForOneTick) {
  PlaceU64(24, 0);
  Call(ctx, base(), sub_82363E38, timer_);
  Call(ctx, base(), sub_82363E58, timer_, 1, 0u);
  EXPECT_EQ(Step(50, 1, 4), 1);
  EXPECT_EQ(Step(1050, 1, 4), 1);
  EXPECT_EQ(Step(2051, 1, 4), 2);
}

TEST_F(GameStepTimerTest, PauseSkipsTimeAndGrantsBase) {
  Call(ctx, base(), sub_82363E38, timer_);
  Call(ctx, base(), sub_82363E58, timer_, 1, 0u);
  EXPECT_EQ(Step(0, 1, 4), 1);
  EXPECT_EQ(Step(1000, 1, 4), 1);
  Call(ctx, base(), sub_82363E58, timer_, 1, 1u);
  EXPECT_EQ(Step(50000, 1, 4), 1);
  EXPECT_EQ(Step(90000, 1, 4), 1);
  EXPECT_EQ(Accumulated(), 1000);
  EXPECT_EQ(U32(timer_ + 44), 1u);
  EXPECT_EQ(U32(timer_ + 40), 1u);
  Call(ctx, base(), sub_82363E58, timer_, 1, 0u);
  EXPECT_EQ(Step(91000, 1, 4), 1);  // the paused time is not caught up
  EXPECT_EQ(Accumulated(), 2000);
}

TEST_F(GameStepTimerTest, ExtraStepRequest) {
  Call(ctx, base(), sub_82363E38, timer_);
  Call(ctx, base(), sub_82363E58, timer_, 1, 0u);
  PlaceU32(timer_ + 48, 5);
  EXPECT_EQ(Step(0, 1, 4), 1);  // the first call only takes the time; the request waits
  EXPECT_EQ(U32(timer_ + 48), 5u);
  EXPECT_EQ(Step(1000, 1, 4), 4);  // three more, their time added
  EXPECT_EQ(Accumulated(), 1000 + 3 * kStep);
  EXPECT_EQ(U32(timer_ + 48), 0u);
  EXPECT_EQ(U32(timer_ + 40), 1u);  // not counted

  // total 2, accumulated 4000 + 1600: leftover 3600 earns catch-up steps; no request steps.
  PlaceU32(timer_ + 48, 5);
  EXPECT_EQ(Step(2600, 1, 4), 4);
  EXPECT_EQ(U32(timer_ + 48), 0u);

  // Paused, a request still adds steps and their time.
  Call(ctx, base(), sub_82363E58, timer_, 1, 1u);
  const int64_t before = Accumulated();
  PlaceU32(timer_ + 48, 2);
  EXPECT_EQ(Step(9000, 1, 4), 3);
  EXPECT_EQ(Accumulated(), before + 2 * kStep);
}

}  // namespace
