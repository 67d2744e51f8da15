// Race-event steps: the event record's set-up, the counter window, the pursuit timer, the
// tailing timers and the contact classification and report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/race_event_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::RaceEventFixture;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

class RaceEventStepsTest : public RaceEventFixture {
 protected:
  // A stage timer at `timer` over `thresholds`, its source the owner's progress record.
  void Timer(uint32_t timer, const std::vector<float>& thresholds) {
    const uint32_t table = Alloc(16);
    for (size_t i = 0; i < thresholds.size(); ++i) PlaceF32(table + 4 * i, thresholds[i]);
    PlaceU32(timer, players[0] + 13488);
    PlaceF32(timer + 4, 0.0f);
    PlaceU32(timer + 16, table);
    PlaceU8(timer + 20, 0);
    PlaceU8(timer + 21, 0xFF);
    PlaceU8(timer + 23, static_cast<uint8_t>(thresholds.size()));
  }
  void Run(void (*function)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = record;
    function(ctx, base());
  }
  GuestDouble meter{0x820AC718};
};

TEST_F(RaceEventStepsTest, SetUpGivesEveryFieldAndTimerItsStartValue) {
  PlaceF32(0x82000B30, 0.125f);
  PlaceF32(0x8200FE38, 3.5f);
  PlaceF32(0x8276F9D4, 2.25f);
  const uint32_t r = players[2] + kEvents;
  for (uint32_t i = 0; i < 1100; i += 4) PlaceU32(r + i, 0xA5A5A5A5);
  GuestDouble sub_record(0x822347E0);
  GuestDouble name_index(0x822D2C68, [](PPCContext& c, uint8_t*) { SetResult(c, 5); });
  GuestDouble zone_flag(0x820FBFC0, [](PPCContext& c, uint8_t*) { SetResult(c, c.r5.u32 == 1); });
  ctx.r3.u64 = r;
  ctx.r4.u64 = 2;
  sub_820B8078(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(U32(r), players[2]);
  EXPECT_EQ(sub_record.calls()[0].u32(3), r + 976);

  struct Timer {
    uint32_t offset, table;
    uint8_t count;
    uint32_t number;
  } timers[] = {{4, 0x825E2350, 4, 0},   {32, 0x825E2360, 4, 1},  {60, 0x825E2370, 4, 2},
                {88, 0x8200E8B0, 3, 8},  {196, 0x825E23A4, 4, 6}, {224, 0x825E23B4, 4, 7},
                {828, 0x825E238C, 3, 3}, {872, 0x825E2380, 3, 4}, {924, 0x825E2398, 3, 5}};
  for (const Timer& t : timers) {
    SCOPED_TRACE(t.offset);
    EXPECT_EQ(U32(r + t.offset), players[2] + 13488);
    EXPECT_EQ(F32(r + t.offset + 4), 0.125f);
    EXPECT_EQ(F32(r + t.offset + 8), 12.0f);  // the player time now
    EXPECT_EQ(F32(r + t.offset + 12), 0.125f);
    EXPECT_EQ(U32(r + t.offset + 16), t.table);
    EXPECT_EQ(U32(r + t.offset + 20), 0x00FFFF00u | t.count);
    EXPECT_EQ(U32(r + t.offset + 24), t.number);
  }
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U8(r + 148 + i), 0xFF);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(U32(r + 700 + 4 * i), 9u);
    EXPECT_EQ(F32(r + 740 + 4 * i), -2.25f);
    EXPECT_EQ(F32(r + 348 + 4 * i), 3.5f);
    EXPECT_EQ(F32(r + 788 + 4 * i), kNever);
  }
  EXPECT_EQ(U32(r + 856), 0xFFFFFFFFu);
  EXPECT_EQ(U32(r + 1084), 0xFFFFFFFFu);
  EXPECT_EQ(F32(r + 1080), 1.0f);
  EXPECT_EQ(F32(r + 1096), kNever);
  EXPECT_EQ(U8(r + 824), 0);
  EXPECT_EQ(U8(r + 917), 0);
  // Fields that are not set up keep what they held.
  for (uint32_t at : {256u, 280u, 1016u, 1072u}) EXPECT_EQ(U32(r + at), 0xA5A5A5A5u) << at;
  EXPECT_EQ(U32(r + 1076), 0x00000000u);  // outside game state 1: zone flags 0, +1079 0

  PlaceU32(0x82CE000C, 1);
  PlaceU32(0x82CDFFD8, 0x12);
  PlaceU32(0x82CDFFDC, 0x34);
  ctx.r3.u64 = r;
  ctx.r4.u64 = 2;
  sub_820B8078(ctx, base());
  EXPECT_EQ(name_index.calls()[0].u32(3), 0x8287B690u);
  EXPECT_EQ(name_index.calls()[0].arg(4), 0x0000001200000034ull);
  ASSERT_EQ(zone_flag.count(), 3u);
  EXPECT_EQ(zone_flag.calls()[2].u32(3), 0x8281FBD1u);
  EXPECT_EQ(zone_flag.calls()[2].u32(4), 5u);
  EXPECT_EQ(U8(r + 1076), 0);
  EXPECT_EQ(U8(r + 1077), 1);
  EXPECT_EQ(U8(r + 1078), 0);
}

TEST_F(RaceEventStepsTest, CounterWindowChainsRisesUntilTheDeadlineOrLastStage) {
  PlaceF32(0x825E21DC, 1.5f);
  PlaceF32(0x825E21E4, 4.0f);
  GuestDouble rose(Method(30));
  struct Case {
    const char* what;
    std::vector<float> thresholds;
    uint32_t count, seen, state;
    float deadline;
    uint32_t payments, notices, count_after;
    int8_t stage_after;
    float deadline_after;
  } cases[] = {
      {"a first rise", {1, 2, 3}, 1, 0, 0, kNever, 1, 1, 1, 0, 81.0f},
      {"two at once to the last stage ends the chain",
       {1, 2, 3},
       3,
       1,
       0,
       80.0f,
       1,
       1,
       0,
       -1,
       kNever},
      {"one threshold at 1 ends at once", {1}, 1, 0, 0, kNever, 1, 1, 0, -1, kNever},
      {"the deadline passes", {1, 2, 3}, 2, 2, 0, 77.0f, 0, 0, 0, -1, kNever},
      {"not racing: no payment", {1, 2, 3}, 2, 1, 1, 80.0f, 0, 0, 2, -1, 80.0f},
      {"a fall pays without notice", {1, 2, 3}, 2, 3, 0, 80.0f, 1, 0, 2, 1, 80.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Timer(record + 224, c.thresholds);
    PlaceU32(record + 252, c.count);
    PlaceU32(record + 256, c.seen);
    PlaceU32(players[0] + 15328, c.state);
    PlaceF32(record + 260, c.deadline);
    const size_t paid = meter.count(), told = rose.count();
    Run(sub_820BA018);
    EXPECT_EQ(meter.count() - paid, c.payments);
    EXPECT_EQ(rose.count() - told, c.notices);
    EXPECT_EQ(U32(record + 252), c.count_after);
    EXPECT_EQ(U32(record + 256), c.count_after);
    EXPECT_EQ(static_cast<int8_t>(U8(record + 245)), c.stage_after);
    EXPECT_EQ(F32(record + 260), c.deadline_after);
    if (c.payments) {
      EXPECT_EQ(meter.calls().back().f[1], 1.5);
    }
    if (c.notices) {
      const auto& n = rose.calls().back();
      EXPECT_EQ(n.u32(3), handler);
      EXPECT_EQ(n.u32(4), 200u);
      EXPECT_EQ(n.u32(5), record + 224);
      EXPECT_EQ(n.u32(6), c.count);
    }
  }
}

TEST_F(RaceEventStepsTest, PursuitRunsWhileRaisedAndEndsWithANotice) {
  PlaceF32(0x825E23D8, 3.0f);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF32(0x82010070, 6.5f);
  GuestDouble step(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
  GuestDouble ended(Method(14));
  const uint32_t body = Alloc(8192);
  GuestDouble body_of(0x8223D0B0, [&](PPCContext& c, uint8_t*) { SetResult(c, body); });
  GuestDouble first_event(0x822620E0), second_event(0x8227FB28);
  Timer(record + 924, {0.25f, 0.5f});
  const uint32_t partner = players[3];
  PlaceU32(record + 952, partner);

  Run(sub_820B9DC8);  // not raised, not running: nothing
  EXPECT_EQ(step.count() + ended.count(), 0u);

  PlaceU8(record + 956, 1);
  Run(sub_820B9DC8);
  EXPECT_EQ(F32(record + 928), 0.5f);
  EXPECT_EQ(meter.calls().back().f[1], 1.5);
  EXPECT_EQ(U8(record + 956), 0);
  EXPECT_EQ(U8(record + 944), 1);
  EXPECT_EQ(first_event.count(), 0u);  // the partner is not in state 1

  Run(sub_820B9DC8);
  ASSERT_EQ(ended.count(), 1u);
  EXPECT_EQ(ended.calls()[0].u32(4), 200u);
  EXPECT_EQ(ended.calls()[0].u32(5), partner);
  EXPECT_EQ(ended.calls()[0].u32(6), record + 924);
  EXPECT_EQ(U8(record + 944), 0);
  EXPECT_EQ(static_cast<int8_t>(U8(record + 946)), 1);  // the stage it had

  // At the last stage past the time constant, a partner in state 1 gets the two events; the
  // side is the sign of the offset along the racer's X axis.
  PlaceU32(partner + 15328, 1);
  PlaceVec3(players[0] + 16, 1.0f, 0.0f, 0.0f);
  PlaceVec3(players[0] + 64, 5.0f, 0.0f, 0.0f);
  PlaceVec3(partner + 64, 7.0f, 0.0f, 0.0f);
  for (uint8_t blocked : {0x00, 0x20}) {
    PlaceU8(body + 6336, blocked);
    PlaceU8(record + 956, 1);
    Run(sub_820B9DC8);
  }
  ASSERT_EQ(first_event.count(), 1u);
  EXPECT_EQ(first_event.calls()[0].u32(3), body);
  EXPECT_EQ(first_event.calls()[0].u32(4), 4u);
  EXPECT_EQ(first_event.calls()[0].f[1], 6.5);
  EXPECT_EQ(body_of.calls()[0].u32(4), 3u);
  ASSERT_EQ(second_event.count(), 1u);
  EXPECT_EQ(second_event.calls()[0].u32(3), 0x82AFE018u);
  EXPECT_EQ(second_event.calls()[0].u32(5), 15u);
}

TEST_F(RaceEventStepsTest, TailingTimersRunWhileMarkedAndUnblocked) {
  PlaceF32(0x825E2220, 2.0f);  // mark grace
  PlaceF32(0x825E2204, 0.4f);  // threshold
  PlaceF32(0x825E2208, 3.0f);  // meter rate
  PlaceF32(0x820063D4, 1.0f);  // stamp window
  PlaceF64(0x8200ED20, 1.0);
  GuestDouble step(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
  GuestDouble ended(Method(16));
  Timer(record + 828, {0.25f, 1.0f});
  PlaceU32(players[1] + 15328, 1);
  // Player 1: marked, runs from idle past the threshold.
  PlaceU8(record + 818 + 1, 1);
  // Player 2: unmarked, its mark older than the grace: back to idle.
  PlaceF32(record + 764 + 8, 3.0f);
  PlaceF32(record + 740 + 8, 7.0f);
  // Player 3: marked, but this racer's latest event names player 3 and a stamp is recent.
  PlaceU8(record + 818 + 3, 1);
  PlaceF32(record + 764 + 12, 0.3f);
  PlaceU32(record + 1092, players[3]);
  PlaceF32(record + 1096, 9.5f);
  PlaceF32(record + 660, 9.0f);  // 9 + 1 >= 10: still recent

  Run(sub_820BA9B8);
  EXPECT_EQ(F32(record + 764 + 4), 0.5f);
  EXPECT_EQ(F32(record + 788 + 4), 10.0f);
  EXPECT_EQ(F32(record + 764 + 8), 0.0f);
  EXPECT_EQ(F32(record + 764 + 12), 0.0f);
  EXPECT_EQ(U32(record + 856), 1u);
  EXPECT_EQ(F32(record + 832), 0.5f);
  EXPECT_EQ(U8(record + 848), 1);
  EXPECT_EQ(meter.calls().back().f[1], 1.5);
  EXPECT_EQ(F32(players[1] + kEvents + 860), 11.0f);
  EXPECT_EQ(step.calls()[0].u32(3), 0x828465E0u + 92);
  EXPECT_EQ(step.calls()[1].u32(3), 0x82AB6F80u);

  // A mark set again keeps the timer's value; a cleared mark within the grace keeps it too.
  PlaceU8(record + 818 + 1, 0);
  PlaceF32(record + 740 + 4, 9.0f);
  Run(sub_820BA9B8);
  EXPECT_EQ(F32(record + 764 + 4), 0.5f);
  ASSERT_EQ(ended.count(), 1u);
  EXPECT_EQ(ended.calls()[0].u32(5), players[1]);
  EXPECT_EQ(ended.calls()[0].u32(6), record + 828);
  EXPECT_EQ(U8(record + 848), 0);
  Run(sub_820BA9B8);
  EXPECT_EQ(ended.count(), 1u);
}

TEST_F(RaceEventStepsTest, ContactClassFromTheBodiesOrientation) {
  PlaceF32(0x8200D55C, 2.0f);   // angle scale
  PlaceF32(0x82010BFC, 1.0f);   // heading limit
  PlaceF32(0x82010BF8, 4.0f);   // side limit
  PlaceF32(0x82010BF4, 6.25f);  // side span
  PlaceF32(0x8200F9A0, 0.5f);   // behind limit
  PlaceF32(0x825E6DA8, 0.3f);   // side margin
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED30, -1.0);
  const uint32_t a = Alloc(8192), b = Alloc(8192), ma = Alloc(64), mb = Alloc(64);
  PlaceU32(a + 516, ma);
  PlaceU32(b + 516, mb);
  struct Case {
    const char* what;
    float b_forward[3], a_side[3], b_position[3];
    uint32_t result;
  } cases[] = {
      {"same heading, the other ahead", {0, 0, 1}, {1, 0, 0}, {0, 0, 5}, 1},
      {"same heading, the other beside", {0, 0, 1}, {1, 0, 0}, {5, 0, 0.1f}, 0},
      {"across, along A's side axis", {1, 0, 0}, {1, 0, 0}, {0, 0, 5}, 2},
      {"across, square to A's side axis", {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, 0},
      {"head on", {0, 0, -1}, {1, 0, 0}, {0, 0, 5}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceVec3(ma + 0, c.a_side[0], c.a_side[1], c.a_side[2]);
    PlaceVec3(ma + 32, 0, 0, 1);
    PlaceVec3(ma + 48, 0, 0, 0);
    PlaceVec3(mb + 32, c.b_forward[0], c.b_forward[1], c.b_forward[2]);
    PlaceVec3(mb + 48, c.b_position[0], c.b_position[1], c.b_position[2]);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820BA460(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
  }
}

TEST_F(RaceEventStepsTest, ContactReportPaysStampsAndPassesTheSideEvent) {
  PlaceF32(0x825E2244, 2.5f);
  const uint32_t a = Alloc(8192), b = Alloc(8192);
  PlaceU32(a + 6912, players[0]);
  PlaceU32(b + 6912, players[1]);
  uint32_t contact_class = 0;
  GuestDouble classify(0x820BA460, [&](PPCContext& c, uint8_t*) { SetResult(c, contact_class); });
  GuestDouble told(Method(22)), side_event(0x820A6138);
  struct Case {
    uint32_t contact_class, a_state, b_state;
    size_t payments, notices;
    uint32_t event_for;  // 0: none
  } cases[] = {
      {1, 0, 1, 1, 1, 0},
      {0, 0, 1, 2, 1, players[1] + 15920},
      {2, 1, 0, 2, 0, players[0] + 15920},
      {2, 0, 0, 2, 1, 0},
      {2, 1, 1, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contact_class << " " << c.a_state << c.b_state);
    contact_class = c.contact_class;
    PlaceU32(players[0] + 15328, c.a_state);
    PlaceU32(players[1] + 15328, c.b_state);
    PlaceF32(players[0] + kEvents + 920, 0.0f);
    PlaceF32(players[1] + kEvents + 920, 0.0f);
    const size_t paid = meter.count(), notices = told.count(), events = side_event.count();
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820BA760(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(meter.count() - paid, c.payments);
    EXPECT_EQ(meter.calls()[paid].u32(3), players[0] + 13280);
    EXPECT_EQ(told.count() - notices, c.notices);
    if (c.notices) {
      EXPECT_EQ(told.calls().back().u32(5), players[1]);
      EXPECT_EQ(told.calls().back().u32(6), c.contact_class == 1 ? 1u : 0u);
    }
    EXPECT_EQ(F32(players[0] + kEvents + 920), 10.0f);
    EXPECT_EQ(F32(players[1] + kEvents + 920), 11.0f);
    EXPECT_EQ(side_event.count() - events, c.event_for ? 1u : 0u);
    if (c.event_for) {
      EXPECT_EQ(side_event.calls().back().u32(3), c.event_for);
      EXPECT_EQ(side_event.calls().back().u32(4), 1u);
    }
  }
}

}  // namespace
