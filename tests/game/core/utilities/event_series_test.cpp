// Event series: participant blocks and their sums, the world step and multi-stage test, stage
// starts with their mode handlers, stage finishes, result reports, the next player with a live
// result, the ranking and the cursor routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t kActiveModeWord = 0x828BA538;
constexpr uint32_t kSession = 0x82A66880;
constexpr float kStartSum = 0.375f;
constexpr float kUnsetTime = -9999.5f;

class SeriesTest : public GuestTest {
 protected:
  SeriesTest() {
    PlaceF32(0x82000B30, kStartSum);
    PlaceF32(0x8200D098, kUnsetTime);
    series = Alloc(46304);
    mode = Alloc(16);
    PlaceU32(kActiveModeWord, mode);
    PlaceU32(mode + 4, 0x82400000);
    PlaceU32(mode + 8, series);
  }
  uint32_t Part(uint32_t p) const { return series + 10528 + 5956 * p; }
  static uint32_t Entry(uint32_t participant, uint32_t k) { return participant + 52 + 328 * k; }
  uint32_t Stage(uint32_t s) const { return series + 16 + 584 * s; }
  uint32_t series = 0, mode = 0;
};

using TallyTest = SeriesTest;

TEST_F(TallyTest, SetUpInitialisesTheHeaderAndEveryEntry) {
  const uint32_t p = Part(2);
  for (uint32_t a = p; a < p + 5956; a += 4) PlaceU32(a, 0xDEADBEEF);
  Call(ctx, base(), sub_820FA6C8, p);
  EXPECT_EQ(U16(p + 16), 0xFFFF);
  for (uint32_t w : {20u, 24u, 28u, 32u, 40u, 44u}) EXPECT_EQ(U32(p + w), 0u) << w;
  EXPECT_EQ(F32(p + 36), kStartSum);
  EXPECT_EQ(U32(p + 48), 0u);
  EXPECT_EQ(U32(p + 12), 0xDEADBEEFu) << "the first 16 bytes are not the block's";
  for (uint32_t k : {0u, 17u}) {
    SCOPED_TRACE(k);
    const uint32_t e = Entry(p, k);
    EXPECT_EQ(U32(e + 0), 0u);
    EXPECT_EQ(U32(e + 4), 0xFFFFFFFFu);
    for (uint32_t f : {8u, 12u, 28u, 32u}) EXPECT_EQ(F32(e + f), kUnsetTime) << f;
    EXPECT_EQ(U16(e + 16), 0);
    for (uint32_t w : {20u, 24u, 36u, 56u, 64u, 72u, 76u, 80u, 108u, 184u, 224u, 324u})
      EXPECT_EQ(U32(e + w), 0xFFFFFFFFu) << w;
    EXPECT_EQ(U8(e + 60), 0xFF);
    EXPECT_EQ(U8(e + 61), 0);
    EXPECT_EQ(U8(e + 62), 0);
    EXPECT_EQ(U8(e + 68), 0);
    for (uint32_t w : {84u, 88u}) EXPECT_EQ(U32(e + w), 0u) << w;
    for (uint32_t w : {96u, 100u, 104u}) EXPECT_EQ(U32(e + w), 3u) << w;
    // Bytes neither initialiser writes.
    EXPECT_EQ(U16(e + 18), 0xBEEF);
    EXPECT_EQ(U8(e + 63), 0xEF);
    EXPECT_EQ(U32(e + 92), 0xDEADBEEFu);
    EXPECT_EQ(U32(e + 188), 0xDEADBEEFu);
    EXPECT_EQ(U32(e + 220), 0xDEADBEEFu);
  }
}

TEST_F(TallyTest, TotalRecomputedOrAccumulated) {
  const uint32_t p = Part(0);
  Call(ctx, base(), sub_820FA6C8, p);
  const int32_t scores[] = {5, -1, 7, 100};
  for (uint32_t k = 0; k < 4; ++k) PlaceU32(Entry(p, k) + 56, static_cast<uint32_t>(scores[k]));
  struct Case {
    uint32_t handler;
    int16_t current;
    int32_t before, after;
  } const cases[] = {
      {0x82400000, -1, 77, 0},   // no current entry: 0
      {0x82400000, 2, 77, 12},   // entries 0..2, the -1 skipped
      {0x82888190, 1, 40, 39},   // accumulating: the current entry as it is, even -1
      {0x82888190, 3, 40, 140},  //
      {0x82888190, -1, 40, 40},  // accumulating without a current entry: nothing added
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    PlaceU32(mode + 4, c.handler);
    PlaceU16(p + 16, static_cast<uint16_t>(c.current));
    PlaceU32(p + 20, static_cast<uint32_t>(c.before));
    Call(ctx, base(), sub_820FA788, p);
    EXPECT_EQ(static_cast<int32_t>(U32(p + 20)), c.after);
  }
}

TEST_F(TallyTest, SumsOfTheCurrentEntryOnly) {
  const uint32_t p = Part(1);
  Call(ctx, base(), sub_820FA6C8, p);
  PlaceU16(p + 16, 1);
  const uint32_t e = Entry(p, 1);
  PlaceU32(e + 56, 4);
  PlaceU32(e + 72, 11);
  PlaceU8(e + 68, 1);
  PlaceF32(e + 8, 1.25f);
  PlaceU32(e + 80, 0xFFFFFFFF);  // unset: not summed
  PlaceU32(e + 132, 9);
  PlaceU8(e + 61, 200);
  PlaceU8(e + 62, 3);
  PlaceU16(p + 48, 0xFFF0);  // 16-bit sums wrap
  PlaceU32(p + 40, 6);

  Call(ctx, base(), sub_820FA830, p, 0);
  EXPECT_EQ(U32(p + 20), 4u) << "another index only refreshes the total";
  EXPECT_EQ(U32(p + 28), 0u);

  Call(ctx, base(), sub_820FA830, p, 1);
  EXPECT_EQ(U32(p + 28), 11u);
  EXPECT_EQ(U32(p + 32), 1u);
  EXPECT_EQ(F32(p + 36), kStartSum + 1.25f);
  EXPECT_EQ(U32(p + 40), 6u);
  EXPECT_EQ(U32(p + 44), 9u);
  EXPECT_EQ(U16(p + 48), static_cast<uint16_t>(0xFFF0 + 200));
  EXPECT_EQ(U16(p + 50), 3);

  PlaceF32(e + 8, kUnsetTime);
  Call(ctx, base(), sub_820FA830, p, 1);
  EXPECT_EQ(F32(p + 36), kStartSum + 1.25f) << "an unset time adds nothing";
}

TEST_F(SeriesTest, WorldStepCopiesTheRecordAndAdjustsTheCounter) {
  PlaceU32(series + 8, 2);
  const uint32_t world = 0x82A00000;
  for (uint8_t d : {10, 0, 3}) {
    SCOPED_TRACE(int(d));
    PlaceU32(series + 46264, 50);
    GuestDouble copy(0x820B76C0, [d](PPCContext& x, uint8_t* b) {
      rex::StoreU8(b, x.r4.u32, d);
      rex::StoreU32(b, x.r5.u32, 0x1234);
    });
    GuestDouble online(0x821E9900);
    Call(ctx, base(), sub_820FA420, series, world);
    EXPECT_EQ(copy.calls()[0].u32(3), world);
    EXPECT_EQ(copy.calls()[0].u32(4), series + 584 * 2 + 593);
    EXPECT_EQ(copy.calls()[0].u32(5), series + 584 * 2 + 324);
    EXPECT_EQ(static_cast<int32_t>(U32(series + 46264)), 50 - d + 10);
    EXPECT_EQ(online.calls()[0].u32(3), 0x82A9A698u);
    EXPECT_EQ(online.calls()[0].u32(4), 1u);
  }
}

TEST_F(SeriesTest, MultiStageTest) {
  struct Case {
    int32_t count, kind;
    uint32_t answer;
  } const cases[] = {{1, 3, 0}, {-5, 3, 0}, {2, 3, 1}, {2, 19, 0}, {3, 15, 0}, {3, 14, 1}};
  for (const Case& c : cases) {
    PlaceU32(series + 12, static_cast<uint32_t>(c.count));
    PlaceU32(series + 316, static_cast<uint32_t>(c.kind));
    EXPECT_EQ(Call(ctx, base(), sub_820FA500, series).u64(), c.answer) << c.count << " " << c.kind;
  }
}

TEST_F(SeriesTest, StartingAStageSelectsTheModeHandlerAndTellsTheSession) {
  struct Case {
    int32_t kind;
    uint32_t handler;
  } const cases[] = {{1, G + 0x36170}, {3, G + 0x3DFA0}, {19, G + 0x41BB0}, {23, G + 0x37AC0},
                     {12, 0x82400000}, {16, 0x82400000}, {0, 0x82400000},   {24, 0x82400000}};
  PlaceU32(series + 8, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PlaceU32(mode + 4, 0x82400000);
    PlaceU32(Stage(1) + 300, static_cast<uint32_t>(c.kind));
    PlaceU32(Stage(1) + 292, 0xABCD0001);
    CallOrder order;
    GuestDouble check(0x820FA1E0, order.Recorder("check"));
    GuestDouble session(0x8222A758, order.Recorder("session"));
    GuestDouble hook(0x820FA258, order.Recorder("hook"));
    GuestDouble leave(0x82104110, order.Recorder("leave"));
    Call(ctx, base(), sub_820FC608, series, mode, 7u);
    EXPECT_EQ(U32(0x8287C72C), 0xABCD0001u);
    EXPECT_EQ(U32(mode + 4), c.handler);
    EXPECT_EQ(order.names, (std::vector<std::string>{"check", "session", "hook", "leave"}));
    EXPECT_EQ(check.calls()[0].u32(3), series);
    EXPECT_EQ(session.calls()[0].u32(3), kSession);
    EXPECT_EQ(session.calls()[0].u32(4), 7u);
    EXPECT_EQ(hook.calls()[0].u32(3), series);
    EXPECT_EQ(leave.calls()[0].u32(3), G);
    EXPECT_EQ(leave.calls()[0].u32(4), mode);
  }
}

TEST_F(SeriesTest, StagePlayerCheck) {
  struct Case {
    int32_t threshold, players;
    bool cleared;
  } const cases[] = {{3, 3, true}, {3, 4, false}, {0, 0, true},
                     {5, 1, true}, {6, 1, false}, {-1, -4, false}};
  PlaceU32(series + 8, 4);
  for (const Case& c : cases) {
    PlaceU32(Stage(4) + 304, static_cast<uint32_t>(c.threshold));
    PlaceU32(kSession + 56, static_cast<uint32_t>(c.players));
    PlaceU32(Stage(4) + 288, 3);
    Call(ctx, base(), sub_820FA1E0, series);
    EXPECT_EQ(U32(Stage(4) + 288), c.cleared ? 0u : 3u) << c.threshold << " " << c.players;
  }
}

TEST_F(SeriesTest, StartingTheSeries) {
  PlaceU32(series + 8, 5);
  PlaceU32(series + 46268, 9);
  PlaceU8(0x82D12F7A, 1);
  GuestDouble setup(0x820FA6C8);
  GuestDouble start(0x820FC608);
  Call(ctx, base(), sub_820FEB00, series);
  ASSERT_EQ(setup.count(), 6u);
  for (uint32_t p = 0; p < 6; ++p) EXPECT_EQ(setup.calls()[p].u32(3), Part(p));
  EXPECT_EQ(U32(series + 8), 0u);
  EXPECT_EQ(U32(series + 46268), 0u);
  EXPECT_EQ(U32(G + 0x73F9C), 7u);
  EXPECT_EQ(U8(0x82D12F7A), 0);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.calls()[0].u32(3), series);
  EXPECT_EQ(start.calls()[0].u32(4), mode);
  EXPECT_EQ(start.calls()[0].u32(5), 0u);

  Call(ctx, base(), sub_820FEAE0, series);
  EXPECT_EQ(start.calls()[1].u32(4), mode);
  EXPECT_EQ(start.calls()[1].u32(5), 0u);
}

TEST_F(SeriesTest, FinishingAStage) {
  const uint32_t table = Alloc(64);
  PlaceU32(series, table);
  PlaceU32(table + 32, 0x82410000);
  PlaceU32(0x826B4048, 33);
  struct Case {
    int32_t stage, count;
    uint64_t counts;  // the method's answer; only its low byte counts
    uint8_t end, notice_a, notice_b, session_end;
    bool ends;
    int32_t next_stage;
    int32_t start_value;
    const char* notice;
  } const cases[] = {
      {0, 3, 1, 0, 0, 0, 0, false, 1, 44, ""},      // moves on
      {0, 3, 0x100, 0, 0, 0, 0, false, 0, 44, ""},  // does not count: the same stage again
      {2, 3, 0, 0, 0, 0, 0, false, 2, -2, ""},      // last stage, not counted: goes on
      {2, 3, 1, 0, 0, 0, 0, true, 2, 0, ""},        // last stage counted: ends
      {0, 3, 1, 1, 0, 0, 0, true, 0, 0, ""},        // end flag
      {0, 3, 0, 0, 1, 0, 0, true, 0, 0, "a"},       // notice A
      {0, 3, 0, 0, 1, 1, 0, true, 0, 0, "b"},       // notice B wins
      {1, 3, 1, 0, 0, 0, 1, true, 1, 0, ""},        // the session ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stage << " " << c.counts << int(c.end) << int(c.notice_a)
                                    << int(c.notice_b) << int(c.session_end));
    PlaceU32(series + 8, static_cast<uint32_t>(c.stage));
    PlaceU32(series + 12, static_cast<uint32_t>(c.count));
    PlaceU8(series + 46272, c.end);
    PlaceU8(series + 46273, c.notice_a);
    PlaceU8(series + 46274, c.notice_b);
    PlaceU8(0x82AA3377, c.session_end);
    PlaceU32(series + 46268, 0);
    PlaceU32(0x826B404C, c.start_value == -2 ? 0xFFFFFFFE : 44);
    PlaceU32(Stage(c.stage + 1) + 308, 0x99);
    GuestDouble finished(0x82410000, [&](PPCContext& x, uint8_t*) { SetResult(x, c.counts); });
    GuestDouble start(0x820FC608);
    GuestDouble leave(0x82104110);
    GuestDouble notice_a(0x82204200);
    GuestDouble notice_b(0x82204210);
    Call(ctx, base(), sub_820FE968, series);
    EXPECT_EQ(finished.calls()[0].u32(3), series);
    EXPECT_EQ(static_cast<int32_t>(U32(series + 8)), c.next_stage);
    if (c.ends) {
      EXPECT_EQ(start.count(), 0u);
      ASSERT_EQ(leave.count(), 1u);
      EXPECT_EQ(leave.calls()[0].u32(3), G);
      EXPECT_EQ(leave.calls()[0].u32(4), 0x8287C698u);
      EXPECT_EQ(notice_a.count(), std::string(c.notice) == "a" ? 1u : 0u);
      EXPECT_EQ(notice_b.count(), std::string(c.notice) == "b" ? 1u : 0u);
      for (const auto* d : {&notice_a, &notice_b})
        if (d->count()) {
          EXPECT_EQ(d->calls()[0].u32(3), 0x82A5C100u);
        }
      EXPECT_EQ(U32(series + 46268), 0u);
    } else {
      EXPECT_EQ(leave.count(), 0u);
      ASSERT_EQ(start.count(), 1u);
      EXPECT_EQ(start.calls()[0].u32(4), mode);
      EXPECT_EQ(start.calls()[0].u32(5), 0u);
      EXPECT_EQ(static_cast<int32_t>(U32(series + 46268)), c.start_value == -2 ? 33 : 44);
      EXPECT_EQ(U32(Stage(c.stage + 1) + 308), c.next_stage != c.stage ? 0u : 0x99u);
    }
  }
}

TEST_F(SeriesTest, ReportingStageResults) {
  PlaceU32(series + 8, 1);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t e = Entry(Part(k), 1);
    PlaceU32(e + 56, 100 + k);
    PlaceU32(e + 72, 200 + k);
    PlaceU8(e + 68, static_cast<uint8_t>(k));
    PlaceU32(e + 80, 300 + k);
    PlaceF32(e + 8, 1.5f + k);
  }
  const uint32_t player0 = Alloc(16);
  struct Case {
    int32_t kind;
    uint32_t value0, value1;
  } const cases[] = {{17, 100, 101}, {19, 100, 101}, {21, 100, 101},
                     {10, 200, 201}, {8, 0, 1},      {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    PlaceU32(Stage(1) + 300, static_cast<uint32_t>(c.kind));
    PlaceU8(0x82AA3381, 1);
    GuestDouble fold(0x820FA830);
    GuestDouble list(0x82365758,
                     [&](PPCContext& x, uint8_t*) { SetResult(x, x.r4.u32 == 0 ? player0 : 0); });
    GuestDouble id(0x823475C0, [](PPCContext& x, uint8_t*) { SetResult(x, 0x1D0); });
    GuestDouble local(0x823656E8, [](PPCContext& x, uint8_t*) { SetResult(x, 0x10CA1); });
    GuestDouble send(0x8221F5A8);
    Call(ctx, base(), sub_820FC820, series, 2);
    ASSERT_EQ(fold.count(), 2u);
    EXPECT_EQ(fold.calls()[1].u32(3), Part(1));
    EXPECT_EQ(fold.calls()[1].u32(4), 1u);
    EXPECT_EQ(list.calls()[0].u32(3), kSession + 24);
    EXPECT_EQ(id.calls()[0].u32(3), player0);
    EXPECT_EQ(local.calls()[0].u32(3), kSession + 24);
    ASSERT_EQ(send.count(), 2u);
    const uint32_t ids[2] = {0x1D0, 0x10CA1}, values[2] = {c.value0, c.value1};
    for (uint32_t k = 0; k < 2; ++k) {
      const auto& s = send.calls()[k];
      EXPECT_EQ(s.u32(3), kSession + 95948);
      EXPECT_EQ(s.u32(4), ids[k]);
      EXPECT_EQ(s.u32(5), 300 + k);
      EXPECT_EQ(s.u32(6), values[k]);
      EXPECT_EQ(s.f[1], 1.5 + k);
    }
  }
  PlaceU8(0x82AA3381, 0);
  GuestDouble fold(0x820FA830);
  GuestDouble send(0x8221F5A8);
  Call(ctx, base(), sub_820FC820, series, 3);
  EXPECT_EQ(fold.count(), 3u);
  EXPECT_EQ(send.count(), 0u) << "nothing is sent while the session byte is clear";
}

TEST_F(SeriesTest, NextPlayerWithALiveResult) {
  PlaceU32(series + 8, 3);
  PlaceU32(series + 46284, 4);
  GuestDouble copy(0x820B76C0, [](PPCContext& x, uint8_t* b) {
    rex::StoreU8(b, x.r4.u32, 0x77);
    rex::StoreU32(b, x.r5.u32, 50);
  });
  struct Case {
    int32_t cursor;
    std::vector<std::pair<int8_t, int32_t>> players;  // state byte, progress
    uint32_t found, next;
  } const cases[] = {
      {1, {{0, 10}, {0, 10}, {0, 60}, {0, 10}}, 1, 3},   // after the cursor
      {3, {{10, 10}, {0, 60}, {0, 50}, {0, 10}}, 1, 3},  // wraps; the cursor's own last
      {2, {{0, 60}, {10, 0}, {0, 50}, {12, 5}}, 0, 0},   // nobody
      {0, {{-1, 10}, {0, 60}, {0, 60}, {0, 60}}, 1, 0},  // the state byte is signed
      {1, {{0, 60}, {0, -5}, {0, 60}, {0, 60}}, 1, 1},   // progress compared signed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cursor);
    PlaceU32(series + 46280, static_cast<uint32_t>(c.cursor));
    for (uint32_t j = 0; j < 4; ++j) {
      PlaceU8(Entry(Part(j), 3) + 61, static_cast<uint8_t>(c.players[j].first));
      PlaceU32(Entry(Part(j), 3) + 56, static_cast<uint32_t>(c.players[j].second));
    }
    const uint32_t out = Alloc(16);
    PlaceU32(out, 0xEEEE);
    EXPECT_EQ(Call(ctx, base(), sub_820FAAC8, series, out).u64(), c.found);
    EXPECT_EQ(U32(out), c.found ? c.next : 0xEEEEu);
  }
  EXPECT_EQ(copy.calls()[0].u32(3), 0x82CC8940u);
}

TEST_F(SeriesTest, RankingByTallyValueTiesByIndex) {
  PlaceU32(series + 46284, 4);
  const int16_t values[4] = {5, 5, -3, 7};
  for (uint32_t p = 0; p < 4; ++p) PlaceU16(Part(p) + 48, static_cast<uint16_t>(values[p]));
  const uint32_t expected[4] = {1, 2, 0, 3};
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_EQ(Call(ctx, base(), sub_820FACD8, series, i).u32(), expected[i]) << i;
  PlaceU32(series + 46284, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820FACD8, series, 2).u32(), 0u);
}

TEST_F(SeriesTest, CursorRoutines) {
  PlaceU32(series + 46284, 3);
  PlaceU32(series + 46280, 2);
  EXPECT_EQ(Call(ctx, base(), sub_820FA9B0, series).u64(), 0u);
  EXPECT_EQ(U32(series + 46280), 2u);
  PlaceU32(series + 46280, 3);
  EXPECT_EQ(Call(ctx, base(), sub_820FA9B0, series).u64(), 1u);
  EXPECT_EQ(U32(series + 46280), 0u);

  for (auto [finished, done, answer] : {std::tuple{0, 0, 0u}, {1, 0, 1u}, {0, 1, 1u}}) {
    PlaceU8(series + 46288, static_cast<uint8_t>(finished));
    PlaceU8(series + 46296, static_cast<uint8_t>(done));
    EXPECT_EQ(Call(ctx, base(), sub_820FAC48, series).u64(), answer);
  }

  PlaceU32(series + 46280, 2);
  PlaceU8(series + 46288, 1);
  Call(ctx, base(), sub_820FAA98, series);
  EXPECT_EQ(U32(series + 46280), 0u);
  EXPECT_EQ(U32(series + 46284), 0u);
  EXPECT_EQ(U8(series + 46288), 0);

  PlaceU8(series + 46296, 1);
  uint8_t done_at_restart = 0xFF;
  GuestDouble restart(0x820FEB98,
                      [&](PPCContext&, uint8_t*) { done_at_restart = U8(series + 46296); });
  Call(ctx, base(), sub_820FECF8, series, 5u);
  ASSERT_EQ(restart.count(), 1u);
  EXPECT_EQ(restart.calls()[0].u32(3), series);
  EXPECT_EQ(restart.calls()[0].u32(4), 5u);
  EXPECT_EQ(done_at_restart, 0);
}

}  // namespace
