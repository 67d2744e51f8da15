// Gaps to the other players with their wrap, the closing-in notice and the lead measure; the
// finish record of a run; and the segment timer's level step.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kClosingInRoutine = 0x82400300;

class GapTest : public GuestTest {
 protected:
  GapTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x820063D4, 0.5f);     // window factor
    PlaceF32(0x8200FE14, 0.1f);     // gap factor
    PlaceF32(0x82010DF8, -40.0f);   // closing-in range
    PlaceF32(0x8200D5F0, 1000.0f);  // lead limit
    const uint32_t table = Alloc(16);
    PlaceF32(table, 100.0f);
    PlaceU32(0x82CDFF84, table);
    PlaceU32(0x82CDFF88, 1);
    PlaceU32(0x82CDFFF0, 4);  // rank index "last" is 3
    for (uint32_t j = 0; j < 6; ++j) {
      players[j] = Alloc(19200);
      PlaceU8(players[j] + 15480, static_cast<uint8_t>(j));
      PlaceU16(players[j] + 13680, 0);
    }
    const uint32_t holder = Alloc(16), handler = Alloc(16), table_v = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table_v);
    PlaceU32(table_v + 4 * 120, kClosingInRoutine);
  }
  void Set(uint32_t j, float progress, uint32_t state, uint16_t rank = 0) {
    progress_of[players[j] + 13488] = progress;
    PlaceU32(players[j] + 15328, state);
    PlaceU16(players[j] + 13680, rank);
  }
  void Gaps(uint32_t j) { Call(ctx, base(), sub_820D3AC0, players[j]); }
  float Raw(uint32_t j, uint32_t k) const { return F32(players[j] + 15068 + 4 * k); }
  float Wrapped(uint32_t j, uint32_t k) const { return F32(players[j] + 15092 + 4 * k); }
  float Lead(uint32_t j) const { return F32(players[j] + 13396); }

  uint32_t players[6] = {};
  std::map<uint32_t, float> progress_of;
  GuestDouble progress{
      0x820D0018, [this](PPCContext& c, uint8_t*) { SetFloatResult(c, progress_of[c.r3.u32]); }};
  GuestDouble player_of{0x8232DA90,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, players[c.r4.u32]); }};
  GuestDouble closing_in{kClosingInRoutine};
};

TEST_F(GapTest, RawAndWrappedGaps) {
  PlaceU32(0x82CDFFE8, 5);
  Set(0, 10.0f, 0);
  struct Case {
    const char* what;
    uint32_t j;
    float progress, raw, wrapped;
  } cases[] = {
      {"exactly half a lap ahead stays ahead", 1, 60.0f, 50.0f, 50.0f},
      {"a little more counts as behind", 2, 60.5f, 50.5f, -49.5f},
      {"laps ahead are taken off", 3, 250.0f, 240.0f, 40.0f},
      {"far behind wraps forward", 4, -75.0f, -85.0f, 15.0f},
  };
  for (const Case& c : cases) Set(c.j, c.progress, 1);
  PlaceF32(players[0] + 15068, 123.0f);  // own entry: untouched
  Gaps(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Raw(0, c.j), c.raw);
    EXPECT_EQ(Wrapped(0, c.j), c.wrapped);
  }
  EXPECT_EQ(Raw(0, 0), 123.0f);
  EXPECT_EQ(player_of.count(), 4u);
  EXPECT_EQ(player_of.calls()[0].u32(3), 0x82AB6F80u);
}

TEST_F(GapTest, ClosingInWhileTheGapRisesBelowZero) {
  PlaceU32(0x82CDFFE8, 2);
  Set(0, 100.0f, 0);
  struct Case {
    const char* what;
    float other, previous;
    uint32_t other_state, own_state;
    bool notice;
  } cases[] = {
      {"rising and negative", 80.0f, -30.0f, 2, 0, true},
      {"the same gap again", 80.0f, -20.0f, 2, 0, false},
      {"falling", 80.0f, -10.0f, 2, 0, false},
      {"beyond the range", 55.0f, -48.0f, 2, 0, false},
      {"ahead", 110.0f, 5.0f, 2, 0, false},
      {"the other not in state 2", 80.0f, -30.0f, 1, 0, false},
      {"the own state word set", 80.0f, -30.0f, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(1, c.other, c.other_state);
    PlaceU32(players[0] + 15328, c.own_state);
    PlaceF32(players[0] + 15092 + 4, c.previous);
    const size_t before = closing_in.count();
    Gaps(0);
    EXPECT_EQ(closing_in.count() - before, c.notice ? 1u : 0u);
    if (c.notice) {
      EXPECT_EQ(closing_in.calls().back().u32(4), players[1]);
      EXPECT_EQ(closing_in.calls().back().u32(5), players[0]);
    }
  }
}

TEST_F(GapTest, LeadMeasure) {
  struct Case {
    const char* what;
    uint32_t count;
    float limit;
    float expected;
  } cases[] = {
      {"no players", 0, 1000.0f, 0.0f},
      {"ahead in state 2 and the last-ranked in state 1", 6, 1000.0f, 3.5f},
      {"limited", 6, 2.0f, 2.0f},
  };
  Set(0, 0.0f, 0);
  Set(1, 20.0f, 2);      // ahead: 2.0
  Set(2, -30.0f, 2);     // behind: none
  Set(3, -35.0f, 1, 3);  // last-ranked, no sign test: -3.5 does not beat zero
  Set(4, 35.0f, 1, 3);   // last-ranked: 3.5
  Set(5, 45.0f, 1, 2);   // not last: none
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82CDFFE8, c.count);
    PlaceF32(0x8200D5F0, c.limit);
    PlaceF32(players[0] + 13396, 99.0f);
    Gaps(0);
    EXPECT_EQ(Lead(0), c.expected);
  }
  PlaceU32(0x82CDFFE8, 40);  // more than the six gap entries
  Gaps(0);
  EXPECT_EQ(player_of.calls().back().u32(4), 5u);
}

class FinishTest : public GuestTest {
 protected:
  FinishTest() {
    p = Alloc(19200);
    PlaceU8(p + 15480, 3);
    PlaceU16(p + 15200, 0xBEEF);
    result = Alloc(32);
    hud = Alloc(16);
    PlaceU32(0x8276FB10 + 12, result);
    PlaceU32(0x826B2160 + 12, hud);
    entry = Alloc(640);
    PlaceU8(entry + 625, 0xFE);
  }
  void Finish(uint32_t code) { Call(ctx, base(), sub_820D39C8, p, code); }
  uint32_t p = 0, result = 0, hud = 0, entry = 0;
  GuestDouble entry_of{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, entry); }};
  GuestDouble close_run{0x820D0820};
};

TEST_F(FinishTest, FirstCodeKeptInBothRecords) {
  Finish(4);
  EXPECT_EQ(U32(p + 15208), 0xBEEFu);
  EXPECT_EQ(U32(p + 15212), 0xFFFFFFFEu);
  EXPECT_EQ(entry_of.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(entry_of.calls()[0].u32(4), 3u);
  ASSERT_EQ(close_run.count(), 1u);
  EXPECT_EQ(close_run.calls()[0].u32(3), p + 13488);
  EXPECT_EQ(close_run.calls()[0].u32(4), 4u);
  EXPECT_EQ(U32(result), 4u);
  EXPECT_EQ(U32(hud), 4u);
  PlaceU16(p + 15200, 7);
  Finish(5);
  EXPECT_EQ(U32(p + 15208), 7u);
  EXPECT_EQ(close_run.count(), 2u);
  EXPECT_EQ(U32(result), 4u);
  EXPECT_EQ(U32(hud), 4u);
}

TEST_F(FinishTest, SpecialCodeAndPlayback) {
  PlaceU8(0x82D12F7B, 1);
  Finish(9);
  EXPECT_EQ(close_run.count(), 0u) << "code 9 closes no run";
  EXPECT_EQ(U8(result + 21), 1u);
  EXPECT_EQ(U32(result), 0u) << "playback: no code";
  Finish(2);
  EXPECT_EQ(close_run.count(), 1u);
  EXPECT_EQ(U32(hud), 0u);
  PlaceU8(0x82D12F7B, 0);
  PlaceU8(p + 15480, 0xFF);  // a slot without records
  PlaceU32(0x8276FB10 - 4, result);
  Finish(2);
  EXPECT_EQ(U32(result), 0u);
}

using SegmentTimerTest = GuestTest;

TEST_F(SegmentTimerTest, LevelStepsToThree) {
  const uint32_t t = Alloc(192);
  for (uint32_t k = 0; k < 4; ++k) {
    PlaceF32(0x825E1F3C + 4 * k, 10.0f + k);  // full times
    PlaceF32(0x825E1F4C + 4 * k, 20.0f + k);  // second rates
    PlaceF32(0x825E1F5C + 4 * k, 30.0f + k);  // first rates
  }
  PlaceF32(0x825E1F30, 0.5f);
  for (int32_t level : {1, 2, 3, 3}) {
    SCOPED_TRACE(level);
    Call(ctx, base(), sub_820C5988, t);
    EXPECT_EQ(U32(t + 88), static_cast<uint32_t>(level));
    EXPECT_EQ(F32(t + 92), 10.0f + level);
    EXPECT_EQ(F32(t + 104), 30.0f + level);
    EXPECT_EQ(F32(t + 108), (30.0f + level) * 0.5f);
    EXPECT_EQ(F32(t + 112), 20.0f + level);
  }
}

}  // namespace
