// The two timed events of a player: start by condition, the counted frames with meter feed and
// notice, the end with its report, statistics, total and vibration, and the reset.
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

constexpr uint32_t kProgressRoutine = 0x82400A00;
constexpr uint32_t kEndARoutine = 0x82400A10, kEndBRoutine = 0x82400A20;

struct EventLayout {
  const char* name;
  PPCFunc* f;
  uint32_t timer, counted, condition_byte;
  uint32_t threshold, rate, notice_table;
  uint32_t kind;
  uint32_t longest, total;
  uint32_t total_routine;
};
const EventLayout kEvents[] = {
    {"event A", sub_820D12A8, 4, 116, 13196, 0x825E21A8, 0x825E21AC, 0x825E22A0, 5, 44, 60,
     0x820FB498},
    {"event B", sub_820D18D8, 60, 118, 13198, 0x825E21C0, 0x825E21C4, 0x825E22C0, 1, 36, 52,
     0x820FB478},
};

class TimedEventTest : public GuestTest {
 protected:
  TimedEventTest() {
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 95, kProgressRoutine);
    PlaceU32(table + 4 * 24, kEndARoutine);
    PlaceU32(table + 4 * 26, kEndBRoutine);
    own = Alloc(19200);
    w = own + 13696;
    PlaceU32(w, own);
    PlaceU32(own + 19168, 1);
    PlaceF32(own + 164, 50.0f);
    sim = Alloc(256);
    PlaceU32(own + 18240, sim);
    PlaceF32(sim + 188, 50.0f);
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x825E21BC, 10.0f);  // event B's speed minimum
    PlaceF32(0x82000B30, 0.0f);
    keys = Alloc(16);
    PlaceF32(keys, 1.0f);
    PlaceF32(keys + 4, 4.0f);
    clock = Alloc(16);
    for (const EventLayout& e : kEvents) {
      PlaceU32(w + e.timer, clock);
      PlaceU32(w + e.timer + 16, keys);
      PlaceU8(w + e.timer + 17 + 4, 0xFF);
      PlaceU8(w + e.timer + 23, 2);
      PlaceF32(e.threshold, 1.0f);
      PlaceF32(e.rate, 2.0f);
      PlaceU32(e.notice_table + 4, 12);
    }
    stats = 0x8276FB28 + 200;
  }
  void Run(const EventLayout& e, float increment) { Call(ctx, base(), e.f, w, increment); }
  float Time(const EventLayout& e) const { return F32(w + e.timer + 4); }

  uint32_t own = 0, w = 0, sim = 0, keys = 0, clock = 0, stats = 0;
  GuestDouble progress{kProgressRoutine};
  GuestDouble end_a{kEndARoutine};
  GuestDouble end_b{kEndBRoutine};
  GuestDouble meter{0x820AC718};
  GuestDouble two_views{0x821041A8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble total_a{0x820FB498};
  GuestDouble total_b{0x820FB478};
  GuestDouble vibrate{0x8210F560};
};

TEST_F(TimedEventTest, CountedFramesThenTheEnd) {
  for (const EventLayout& e : kEvents) {
    SCOPED_TRACE(e.name);
    const size_t meter_before = meter.count(), progress_before = progress.count();
    PlaceU8(own + e.condition_byte, 1);
    Run(e, 0.5f);
    EXPECT_EQ(U8(w + e.timer + 20), 1u) << "active";
    EXPECT_EQ(meter.count(), meter_before) << "not above the threshold";
    Run(e, 1.0f);  // 1.5: the first counted frame pays the whole time
    ASSERT_EQ(meter.count(), meter_before + 1);
    EXPECT_EQ(meter.calls().back().u32(3), own + 13280);
    EXPECT_EQ(meter.calls().back().f[1], 3.0);
    ASSERT_EQ(progress.count(), progress_before + 1);
    const auto& n = progress.calls().back();
    EXPECT_EQ(n.u32(4), 1u);
    EXPECT_EQ(n.u32(5), 0xFFFFFFFFu);
    EXPECT_EQ(n.u32(7), e.kind);
    EXPECT_EQ(n.u32(8), 2u);
    EXPECT_EQ(n.f[1], 3.0) << "(1 / key 1) x 12";
    Run(e, 0.25f);
    EXPECT_EQ(meter.calls().back().f[1], 0.5) << "later frames pay the increment";
    EXPECT_EQ(U8(w + e.counted), 1u);

    PlaceF32(stats + e.longest, 1.0f);
    PlaceF32(stats + e.total, 10.0f);
    PlaceU8(own + e.condition_byte, 0);
    Run(e, 0.25f);
    EXPECT_EQ(F32(stats + e.longest), 1.75f);
    EXPECT_EQ(F32(stats + e.total), 11.75f);
    EXPECT_EQ(Time(e), 0.0f) << "reset";
    EXPECT_EQ(U8(w + e.counted), 0u);
  }
  EXPECT_EQ(U32(stats + 72), 1u) << "event A counts its runs";
  EXPECT_EQ(total_a.count(), 1u);
  EXPECT_EQ(total_b.count(), 1u);
  EXPECT_EQ(total_b.calls()[0].f[1], 1.75);
  EXPECT_EQ(end_a.count() + end_b.count(), 2u) << "a key was reached";
  EXPECT_EQ(end_a.calls()[0].u32(4), w + 4);
  EXPECT_EQ(end_b.calls()[0].u32(5), 1u);
  ASSERT_EQ(vibrate.count(), 1u) << "event A only";
  EXPECT_EQ(vibrate.calls()[0].u32(3), 0x82846670u);
  EXPECT_EQ(vibrate.calls()[0].u32(5), 1u);
  EXPECT_EQ(vibrate.calls()[0].u32(10), 0xFFFFu);
}

TEST_F(TimedEventTest, ShortEventsAndStateWords) {
  for (const EventLayout& e : kEvents) {
    SCOPED_TRACE(e.name);
    PlaceU8(own + e.condition_byte, 1);
    Run(e, 0.5f);
    PlaceU8(own + e.condition_byte, 0);
    Run(e, 0.1f);
    EXPECT_EQ(Time(e), 0.0f) << "an event below its threshold ends without a report";
  }
  EXPECT_EQ(end_a.count() + end_b.count() + total_a.count() + total_b.count(), 0u);

  // A state word keeps the meter but nothing else.
  PlaceU32(own + 15328, 1);
  for (const EventLayout& e : kEvents) {
    PlaceU8(own + e.condition_byte, 1);
    Run(e, 2.0f);
    PlaceU8(own + e.condition_byte, 0);
    Run(e, 0.1f);
  }
  EXPECT_EQ(meter.count(), 2u);
  EXPECT_EQ(progress.count() + end_a.count() + end_b.count() + total_a.count() + total_b.count(),
            0u);
}

TEST_F(TimedEventTest, ConditionsAndTheModeByte) {
  const EventLayout& a = kEvents[0];
  const EventLayout& b = kEvents[1];
  PlaceU8(own + 15219, 1);
  PlaceU8(own + a.condition_byte, 1);
  Run(a, 0.5f);
  EXPECT_EQ(U8(w + 24), 0u) << "blocked by +15219";
  PlaceU8(w + 119, 1);
  Run(a, 0.5f);
  EXPECT_EQ(U8(w + 24), 1u) << "the forcing byte keeps event A active";
  PlaceU8(own + 15219, 0);
  PlaceU8(own + b.condition_byte, 1);
  PlaceF32(own + 164, 9.0f);
  Run(b, 0.5f);
  EXPECT_EQ(U8(w + 80), 0u) << "event B below its speed minimum";

  // The mode byte stops event A's meter and statistics but not event B's meter.
  PlaceU8(0x828BA56F, 1);
  PlaceF32(own + 164, 50.0f);
  Run(a, 2.0f);
  Run(b, 2.0f);
  EXPECT_EQ(meter.count(), 1u);
  EXPECT_EQ(meter.calls()[0].f[1], 4.0) << "event B: 2 x 2 (its earlier inactive call reset it)";
}

}  // namespace
