// The held-condition timer: the run while the condition holds, the award past its threshold
// (first the whole time, then each step), and the end of a run with its report, statistics,
// global total and restart.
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

constexpr uint32_t kAwardRoutine = 0x82400600, kRunEndedRoutine = 0x82400610;

class HeldConditionTest : public GuestTest {
 protected:
  HeldConditionTest() {
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    list = Alloc(2048);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(holder + 8, list);
    PlaceU32(list + 8, 1);
    PlaceU8(list + 590 + 584, 1);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 95, kAwardRoutine);
    PlaceU32(table + 4 * 28, kRunEndedRoutine);
    pr = Alloc(19200);
    PlaceU8(pr + 15221, 1);
    PlaceF32(pr + 164, 10.0f);
    PlaceU32(pr + 19168, 1);
    record = Alloc(128);
    PlaceU32(record, pr);
    const uint32_t clock = Alloc(16), thresholds = Alloc(16);
    PlaceF32(clock + 12, 77.0f);
    PlaceU32(record + 32, clock);
    PlaceF32(record + 36, 0.0f);
    PlaceF32(thresholds, 1.0f);
    PlaceF32(thresholds + 4, 4.0f);
    PlaceU32(record + 48, thresholds);
    PlaceU8(record + 53, 0xFF);
    PlaceU8(record + 55, 2);
    PlaceF32(0x8200D550, 0.5f);  // value scale: 10 x 0.5 = 5
    PlaceF32(0x825E21B0, 5.0f);  // condition threshold
    PlaceF32(0x825E21B4, 3.0f);  // award threshold
    PlaceF32(0x825E21B8, 2.0f);  // award rate
    PlaceF32(0x82000B30, 0.0f);
    PlaceU32(0x825E22B0 + 4, 12);  // notice value for two thresholds
    stats = 0x8276FB28 + 200;
    PlaceF32(stats + 40, 3.5f);
    PlaceF32(stats + 56, 100.0f);
  }
  void Step(float dt) { Call(ctx, base(), sub_820D1618, record, dt); }
  float Value() const { return F32(record + 36); }

  uint32_t list = 0, pr = 0, record = 0, stats = 0;
  GuestDouble award{kAwardRoutine};
  GuestDouble run_ended{kRunEndedRoutine};
  GuestDouble meter{0x820AC718};
  GuestDouble two_views{0x821041A8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble totals{0x820FB488};
};

TEST_F(HeldConditionTest, RunAwardAndEnd) {
  Step(2.0f);
  EXPECT_EQ(Value(), 2.0f);
  EXPECT_EQ(U8(record + 52), 1u);
  EXPECT_EQ(meter.count(), 0u) << "below the award threshold";

  Step(2.0f);  // 4 > 3: the first award pays the whole time
  ASSERT_EQ(meter.count(), 1u);
  EXPECT_EQ(meter.calls()[0].u32(3), pr + 13280);
  EXPECT_EQ(meter.calls()[0].f[1], 8.0);
  ASSERT_EQ(award.count(), 1u);
  EXPECT_EQ(award.calls()[0].u32(4), 1u);
  EXPECT_EQ(award.calls()[0].u32(5), 0xFFFFFFFFu);
  EXPECT_EQ(award.calls()[0].u32(7), 1u);
  EXPECT_EQ(award.calls()[0].u32(8), 2u);
  EXPECT_EQ(award.calls()[0].f[1], 6.0) << "12 x (2 / 4)";
  EXPECT_EQ(U8(record + 117), 1u);

  Step(0.5f);  // later frames pay the step
  EXPECT_EQ(meter.calls()[1].f[1], 1.0);
  EXPECT_EQ(Value(), 4.5f);

  PlaceU8(pr + 15219, 1);  // suppressed: the condition stops holding
  Step(0.5f);
  EXPECT_EQ(U8(record + 52), 0u);
  ASSERT_EQ(run_ended.count(), 1u) << "a stage was reached";
  EXPECT_EQ(run_ended.calls()[0].u32(4), record + 32);
  EXPECT_EQ(run_ended.calls()[0].u32(5), 1u);
  EXPECT_EQ(F32(stats + 40), 4.5f);
  EXPECT_EQ(F32(stats + 56), 104.5f);
  ASSERT_EQ(totals.count(), 1u);
  EXPECT_EQ(totals.calls()[0].u32(3), 0x8281E608u);
  EXPECT_EQ(totals.calls()[0].f[1], 4.5);
  EXPECT_EQ(Value(), 0.0f) << "restarted";
  EXPECT_EQ(F32(record + 44), 4.5f);
  EXPECT_EQ(static_cast<int8_t>(U8(record + 53)), -1);
  EXPECT_EQ(F32(record + 40), 77.0f);
  EXPECT_EQ(U8(record + 117), 0u);

  Step(0.5f);  // idle: nothing more
  EXPECT_EQ(run_ended.count(), 1u);
  EXPECT_EQ(Value(), 0.0f);
}

TEST_F(HeldConditionTest, EndOfARunByPlayerStateAndViewport) {
  struct Case {
    const char* what;
    uint32_t state, closed, finish_code;
    uint8_t playback;
    bool reported, stats_updated, total_raised;
  } cases[] = {
      {"reporting player", 0, 0, 0, 0, true, true, true},
      {"a player with a state word", 1, 0, 0, 0, false, false, false},
      {"a closed viewport", 0, 1, 0, 0, true, false, true},
      {"a finished run", 0, 0, 3, 0, true, true, false},
      {"playback", 0, 0, 0, 1, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(pr + 15328, c.state);
    PlaceU32(stats, c.closed);
    PlaceU32(pr + 13496, c.finish_code);
    PlaceU8(0x82D12F7B, c.playback);
    PlaceF32(stats + 56, 100.0f);
    PlaceU8(pr + 15221, 0);
    PlaceU8(record + 117, 1);
    PlaceF32(record + 36, 2.0f);
    PlaceU8(record + 53, 0);
    const size_t ended = run_ended.count(), raised = totals.count();
    Step(1.0f);
    EXPECT_EQ(run_ended.count() - ended, c.reported ? 1u : 0u);
    EXPECT_EQ(F32(stats + 56), c.stats_updated ? 102.0f : 100.0f);
    EXPECT_EQ(totals.count() - raised, c.total_raised ? 1u : 0u);
    EXPECT_EQ(Value(), 0.0f);
    EXPECT_EQ(U8(record + 117), 0u);
  }
  // No stage reached: no report, the rest as before.
  PlaceU32(pr + 15328, 0);
  PlaceU8(record + 117, 1);
  PlaceU8(record + 53, 0xFF);
  const size_t ended = run_ended.count();
  Step(1.0f);
  EXPECT_EQ(run_ended.count(), ended);
}

TEST_F(HeldConditionTest, ConditionAndModeGate) {
  struct Case {
    const char* what;
    uint8_t flag;
    float value;
    uint8_t suppressed;
    bool holds;
  } cases[] = {
      {"holds at the threshold", 1, 10.0f, 0, true},
      {"below the threshold", 1, 9.0f, 0, false},
      {"flag clear", 0, 10.0f, 0, false},
      {"suppressed", 1, 10.0f, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(pr + 15221, c.flag);
    PlaceF32(pr + 164, c.value);
    PlaceU8(pr + 15219, c.suppressed);
    PlaceF32(record + 36, 1.0f);
    Step(0.25f);
    EXPECT_EQ(U8(record + 52), c.holds ? 1u : 0u);
    EXPECT_EQ(Value(), c.holds ? 1.25f : 1.0f);
  }
  PlaceU8(list + 590 + 584, 0);
  PlaceU8(record + 52, 0x33);
  Step(0.25f);
  EXPECT_EQ(U8(record + 52), 0x33u) << "the mode allows no award: untouched";
}

}  // namespace
