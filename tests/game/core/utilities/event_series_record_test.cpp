// The event series record: reset, stage restart, network players and start, and the turn,
// ranking and completion tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "game/core/utilities/event_series.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kNet = 0x82A66880;
constexpr uint32_t kHostWord = 0x828BA538;
constexpr uint32_t kNotices = 0x82821430;

class SeriesRecordTest : public GuestTest {
 protected:
  SeriesRecordTest() : series_(Alloc(46400)) {
    std::memset(rex::GuestToHost(base(), series_), 0xC3, 46400);
  }
  uint32_t Participant(uint32_t p) const { return series_ + 10528 + 5956 * p; }
  uint32_t Stage(uint32_t k) const { return series_ + 16 + 584 * k; }
  // Field at `offset` of participant p's entry for stage k (offsets from the participant block
  // plus 328 per stage).
  uint32_t Entry(uint32_t p, uint32_t k, uint32_t offset) const {
    return Participant(p) + 328 * k + offset;
  }
  void SetCounts(int32_t stage, int32_t stages, int32_t current, int32_t participants) {
    PlaceU32(series_ + 8, uint32_t(stage));
    PlaceU32(series_ + 12, uint32_t(stages));
    PlaceU32(series_ + 46280, uint32_t(current));
    PlaceU32(series_ + 46284, uint32_t(participants));
  }
  int32_t S32(uint32_t a) const { return static_cast<int32_t>(U32(a)); }
  uint64_t Run(void (*f)(PPCContext&, uint8_t*), uint64_t r4 = 0) {
    ctx.r3.u64 = series_;
    ctx.r4.u64 = r4;
    f(ctx, base());
    return ctx.r3.u64;
  }
  uint32_t series_;
};

TEST_F(SeriesRecordTest, ResetLeavesOneEmptyStageAndFreshParticipants) {
  GuestDouble fill(0x8259D300, [this](PPCContext& c, uint8_t*) {
    std::memset(rex::GuestToHost(base(), c.r3.u32), int(c.r4.u32), c.r5.u32);
    SetResult(c, c.r3.u64);
  });
  GuestDouble init(0x820FA6C8);
  for (uint32_t o = 0; o < 420; ++o) PlaceU8(kNotices + o, 0xAB);
  EXPECT_EQ(Run(sub_820FC9A8), 1u);
  EXPECT_EQ(S32(series_ + 12), 1);
  EXPECT_EQ(S32(series_ + 8), 0);
  EXPECT_EQ(S32(series_ + 46280), 0);
  EXPECT_EQ(U8(series_ + 46288), 0);
  ASSERT_EQ(fill.count(), 1u);
  EXPECT_EQ(fill.calls()[0].u32(3), series_ + 16);
  EXPECT_EQ(fill.calls()[0].u32(4), 0u);
  EXPECT_EQ(fill.calls()[0].u32(5), 10512u);
  EXPECT_EQ(U8(series_ + 16 + 10511), 0);
  EXPECT_EQ(U8(series_ + 16 + 10512), 0xC3);
  ASSERT_EQ(init.count(), 6u);
  for (uint32_t p = 0; p < 6; ++p) EXPECT_EQ(init.calls()[p].u32(3), Participant(p));
  for (uint32_t o : {46264u, 46268u}) EXPECT_EQ(U32(series_ + o), 0u) << o;
  for (uint32_t o : {46272u, 46273u, 46274u}) EXPECT_EQ(U8(series_ + o), 0) << o;
  EXPECT_EQ(U8(series_ + 46275), 0xC3);
  EXPECT_EQ(U32(series_ + 46284), 0xC3C3C3C3u) << "the participant count is kept";
  for (uint32_t o = 0; o < 420; ++o) {
    EXPECT_EQ(U8(kNotices + o), (o >= 320 && o <= 404) ? 0 : 0xAB) << o;
  }
  EXPECT_EQ(Run(sub_820FCA18), 1u);
}

TEST_F(SeriesRecordTest, StageRestartRewindsEveryParticipantsEntry) {
  GuestDouble init(0x820FA560);
  GuestDouble start(0x820FC608);
  PlaceU32(kHostWord, 0x82ABC000);
  for (int32_t count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    const size_t before = init.count(), started = start.count();
    SetCounts(4, 6, 2, count);
    PlaceU8(series_ + 46288, 1);
    Run(sub_820FEB98);
    ASSERT_EQ(init.count() - before, size_t(count));
    for (int32_t p = 0; p < count; ++p) {
      EXPECT_EQ(init.calls()[before + p].u32(3), Participant(uint32_t(p)));
      EXPECT_EQ(init.calls()[before + p].u32(4), 4u);
    }
    EXPECT_EQ(S32(series_ + 46280), 0);
    EXPECT_EQ(U8(series_ + 46288), 0);
    EXPECT_EQ(start.count() - started, count > 1 ? 1u : 0u);
  }
  EXPECT_EQ(start.calls()[0].u32(3), series_);
  EXPECT_EQ(start.calls()[0].u32(4), 0x82ABC000u);
  EXPECT_EQ(start.calls()[0].u32(5), 0u);

  // One participant's entry: the one its counter names, then the counter goes down.
  const uint32_t block = Participant(2);
  rex::StoreU16(base(), block + 16, 3);
  ctx.r3.u64 = block;
  sub_820FA748(ctx, base());
  EXPECT_EQ(init.calls().back().u32(3), block);
  EXPECT_EQ(init.calls().back().u32(4), 3u);
  EXPECT_EQ(U16(block + 16), 2);
}

TEST_F(SeriesRecordTest, NetworkPlayersOfTheStage) {
  const uint32_t players = Alloc(4 * 24000);
  GuestDouble entry(0x82365758, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 == 1 ? 0 : players + 24000 * c.r4.u32);
  });
  PlaceU32(kNet + 56, 4);
  SetCounts(2, 3, 0, 1);
  const struct {
    uint32_t selector;
    uint8_t expected[4];
  } cases[] = {
      {6, {1, 0xEE, 1, 1}}, {7, {0, 0xEE, 0, 0}}, {2, {0, 0xEE, 1, 0}}, {9, {0, 0xEE, 0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selector);
    PlaceU32(Stage(2) + 304, c.selector);
    for (uint32_t i = 0; i < 4; ++i) PlaceU8(players + 24000 * i + 23048, 0xEE);
    Run(sub_820FA258);
    for (uint32_t i = 0; i < 4; ++i) {
      if (i != 1) {
        EXPECT_EQ(U8(players + 24000 * i + 23048), c.expected[i]) << i;
      }
    }
  }
  EXPECT_EQ(entry.calls()[0].u32(3), kNet + 24);
}

TEST_F(SeriesRecordTest, StartForTheNetwork) {
  CallOrder order;
  GuestDouble start(0x820FC608, order.Recorder("start"));
  GuestDouble method(0x82500100, order.Recorder("method"));
  GuestDouble session(0x8221CC78, order.Recorder("session"));
  const uint32_t host = Alloc(16), object = Alloc(16), table = Alloc(512);
  PlaceU32(host + 4, object);
  PlaceU32(object, table);
  PlaceU32(table + 268, 0x82500100);
  for (uint8_t flag : {0, 1}) {
    order.names.clear();
    PlaceU8(kNet + 248578, flag);
    Run(sub_820FE900, host);
    std::vector<std::string> expected = {"start", "method"};
    if (flag) expected.push_back("session");
    EXPECT_EQ(order.names, expected);
  }
  EXPECT_EQ(start.calls()[0].u32(4), host);
  EXPECT_EQ(start.calls()[0].u32(5), 1u);
  EXPECT_EQ(method.calls()[0].u32(3), object);
  EXPECT_EQ(session.calls()[0].u32(3), kNet);
}

class SeriesTurnTest : public SeriesRecordTest {
 protected:
  SeriesTurnTest()
      : target_(0x820B76C0, [this](PPCContext& c, uint8_t*) {
          PlaceU8(c.r4.u32, 0x77);
          PlaceU32(c.r5.u32, uint32_t(target_value_));
        }) {}
  void Player(uint32_t p, uint8_t state, int32_t progress) {
    PlaceU8(Entry(p, 1, 113), state);
    PlaceU32(Entry(p, 1, 108), uint32_t(progress));
  }
  int32_t target_value_ = 3;
  GuestDouble target_;
};

TEST_F(SeriesTurnTest, AllDoneIgnoresFinishedStatesAndReachedTargets) {
  SetCounts(1, 3, 0, 3);
  const struct {
    const char* what;
    uint8_t state;
    int32_t progress;
    uint64_t done;
  } cases[] = {{"state 9 below the target", 9, 2, 0},
               {"state 10", 10, 2, 1},
               {"state 0x80 (unsigned)", 0x80, -5, 1},
               {"at the target", 0, 3, 1},
               {"negative progress", 0, -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Player(0, 12, 0);
    Player(1, 0, 3);
    Player(2, c.state, c.progress);
    EXPECT_EQ(Run(sub_820FAB90), c.done);
  }
  EXPECT_EQ(target_.calls()[0].u32(3), 0x82CC8940u);
  SetCounts(1, 3, 0, 0);
  EXPECT_EQ(Run(sub_820FAB90), 1u);
}

TEST_F(SeriesTurnTest, LastStageAndParticipantTests) {
  bool someone = false;
  GuestDouble next(0x820FAAC8, [&](PPCContext& c, uint8_t*) { SetResult(c, someone ? 1 : 0); });
  const struct {
    int32_t stage, stages, current, participants;
    bool someone;
    uint64_t nobody_and_last, last_and_last;
  } cases[] = {{2, 3, 1, 2, false, 1, 1},
               {2, 3, 1, 2, true, 0, 1},
               {1, 3, 1, 2, false, 0, 0},
               {2, 3, 0, 2, false, 1, 0},
               {0, 1, 5, 6, false, 1, 1}};
  for (const auto& c : cases) {
    SetCounts(c.stage, c.stages, c.current, c.participants);
    someone = c.someone;
    EXPECT_EQ(Run(sub_820FAC80), c.nobody_and_last);
    EXPECT_EQ(Run(sub_820FA9E8), c.last_and_last);
  }
  EXPECT_EQ(next.calls()[0].u32(3), series_);

  SetCounts(0, 4, 1, 3);
  Run(sub_820FA920);
  EXPECT_EQ(S32(series_ + 8), 3);
  EXPECT_EQ(U8(series_ + 46288), 1);
  EXPECT_EQ(S32(series_ + 46280), 3) << "one past the last participant";
}

TEST_F(SeriesRecordTest, RankingByTotalScore) {
  const struct {
    std::vector<int32_t> scores;
    std::vector<uint64_t> ranks;
  } cases[] = {{{5, 5, 5}, {0, 1, 2}}, {{1, 9, -3, 9}, {2, 0, 3, 1}}, {{7}, {0}}};
  for (const auto& c : cases) {
    SetCounts(0, 1, 0, int32_t(c.scores.size()));
    for (size_t p = 0; p < c.scores.size(); ++p)
      PlaceU32(Participant(p) + 20, uint32_t(c.scores[p]));
    for (size_t p = 0; p < c.scores.size(); ++p) EXPECT_EQ(Run(sub_820FAA30, p), c.ranks[p]) << p;
  }
  SetCounts(0, 1, 0, 0);
  EXPECT_EQ(Run(sub_820FAA30, 0), 0u);
}

TEST_F(SeriesRecordTest, OnlineLimitAndKindTests) {
  SetCounts(1, 3, 0, 2);
  const uint32_t stage = Stage(1);
  PlaceU32(stage + 308, uint32_t(-2));
  PlaceU32(stage + 280, 1);
  PlaceU32(stage + 284, 0);
  PlaceU32(stage + 288, 1);
  PlaceU32(kNet + 56, 3);
  for (uint32_t p = 0; p < 3; ++p) PlaceU32(Entry(p, 1, 136), uint32_t(-2));
  PlaceU32(Entry(0, 1, 140), 8);
  const struct {
    const char* what;
    int32_t kind;
    uint8_t session;
    uint32_t over;  // the participant whose value is above the limit, 9 = none
    int32_t value140;
    uint64_t expected;
  } cases[] = {{"not an online stage", 18, 0, 9, 8, 1},
               {"nobody above, +140 at 8", 19, 0, 9, 8, 0},
               {"+140 above 8", 19, 0, 9, 9, 1},
               {"participant 1 above", 19, 0, 1, 8, 1},
               {"participant 2 outside the group sizes", 19, 0, 2, 8, 0},
               {"participant 2 within the session count", 19, 1, 2, 8, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(stage + 300, uint32_t(c.kind));
    PlaceU8(kNet + 248577, c.session);
    if (c.over < 3) PlaceU32(Entry(c.over, 1, 136), uint32_t(-1));
    PlaceU32(Entry(0, 1, 140), uint32_t(c.value140));
    EXPECT_EQ(Run(sub_820FA370), c.expected);
    if (c.over < 3) PlaceU32(Entry(c.over, 1, 136), uint32_t(-2));
  }

  const struct {
    int32_t kind, stages;
    uint32_t series;
    uint64_t expected;
  } kinds[] = {{19, 1, 0, 1}, {15, 2, 0, 1},         {14, 2, 0, 0},
               {15, 1, 0, 0}, {3, 1, 0x828AE948, 1}, {15, 3, 0x828AE948, 1}};
  for (const auto& k : kinds) {
    const uint32_t s = k.series ? k.series : series_;
    PlaceU32(s + 16 + 300, uint32_t(k.kind));
    PlaceU32(s + 12, uint32_t(k.stages));
    ctx.r3.u64 = s;
    sub_820FA4B0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, k.expected) << k.kind << " " << k.stages;
  }
}

TEST_F(SeriesRecordTest, TurnChangesAndRestarts) {
  CallOrder order;
  GuestDouble restart(
      0x820FEB00, order.Recorder("restart", [](PPCContext& c, uint8_t*) { SetResult(c, 0x5150); }));
  GuestDouble step(0x820FE968,
                   order.Recorder("step", [](PPCContext& c, uint8_t*) { SetResult(c, 0x5171); }));
  int32_t found = -1;
  GuestDouble next(0x820FAAC8, [&](PPCContext& c, uint8_t*) {
    if (found >= 0) PlaceU32(c.r4.u32, uint32_t(found));
    SetResult(c, found >= 0 ? 1 : 0);
  });
  // Restarts.
  SetCounts(2, 3, 4, 5);
  PlaceU8(series_ + 46288, 1);
  PlaceU8(series_ + 46296, 1);
  EXPECT_EQ(Run(sub_820FEC38), 0x5150u);
  EXPECT_EQ(S32(series_ + 46280), 0);
  EXPECT_EQ(U8(series_ + 46288), 0);
  EXPECT_EQ(U8(series_ + 46296), 1) << "kept by the first restart";
  EXPECT_EQ(Run(sub_820FED10), 0x5150u);
  EXPECT_EQ(U8(series_ + 46296), 0);
  EXPECT_EQ(restart.calls()[1].u32(3), series_);

  // The next participant never goes above 6.
  for (int32_t current : {0, 5, 6, 9}) {
    PlaceU32(series_ + 46280, uint32_t(current));
    EXPECT_EQ(Run(sub_820FEC58), 0x5171u);
    EXPECT_EQ(S32(series_ + 46280), current <= 5 ? current + 1 : current);
  }

  // Advance to whoever needs a turn, or mark the stage done.
  PlaceU32(series_ + 46280, 1);
  found = 3;
  EXPECT_EQ(Run(sub_820FEC80), 0x5171u);
  EXPECT_EQ(S32(series_ + 46280), 3);
  EXPECT_EQ(U8(series_ + 46296), 0);
  EXPECT_EQ(next.calls()[0].u32(4), series_ + 46280);
  found = -1;
  EXPECT_EQ(Run(sub_820FEC80), 0x5171u);
  EXPECT_EQ(S32(series_ + 46280), 0);
  EXPECT_EQ(U8(series_ + 46296), 1);
  EXPECT_EQ(order.names.back(), "step");
}

}  // namespace
