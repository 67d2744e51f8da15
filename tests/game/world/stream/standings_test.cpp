// Standing order of the racers, the order around the circle of course markers, marker passing,
// place reports and the standings update every 30 calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kPlayerList = 0x82CDFFF4;
constexpr uint32_t kSlotCount = 0x82CDFFE8;
constexpr uint32_t kFinishKeySlots = 0x8276FB10;
constexpr uint32_t kMarkerCircle = 0x82CDFF88;
constexpr uint32_t kNoLaps = 0x82CDFFE0;
constexpr uint32_t kGameState = 0x82CE000C;
constexpr uint32_t kReportsForced = 0x82CE0010;
constexpr uint32_t kPlaceBase = 0x82CE0020;
constexpr uint32_t kOnline = 0x82AA3381;
constexpr uint32_t kListRule = 0x82A52D50 + 328;  // the front end's list rule word

constexpr uint32_t kProgress = 13488;
// Stand-ins for the race-event handler's methods, reached through its class table.
constexpr uint32_t kMarkerPassed = 0x82400000, kPlaceReport = 0x82400010,
                   kReportsAllowed = 0x82400020, kFirstChanged = 0x82400030,
                   kLastChanged = 0x82400040;

class StandingsTest : public GuestTest {
 protected:
  StandingsTest() {
    const uint32_t holder = Alloc(8), table = Alloc(4 * 128);
    handler = Alloc(16);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 45, kMarkerPassed);
    PlaceU32(table + 4 * 47, kPlaceReport);
    PlaceU32(table + 4 * 88, kReportsAllowed);
    PlaceU32(table + 4 * 121, kFirstChanged);
    PlaceU32(table + 4 * 122, kLastChanged);
    PlaceU32(kSlotCount, 0);
  }

  // A racer in the next slot, racing, with the given laps.
  uint32_t AddPlayer(int32_t laps) {
    const uint32_t slot = static_cast<uint32_t>(players.size());
    const uint32_t p = Alloc(19200);
    PlaceU32(p + kProgress, p);
    PlaceU32(p + kProgress + 184, static_cast<uint32_t>(laps));
    PlaceU32(p + kProgress + 180, 7);
    PlaceF32(p + kProgress + 176, 0.375f);
    PlaceU8(p + 15480, static_cast<uint8_t>(slot));
    PlaceU32(p + 19168, 100 + slot);
    PlaceU32(kPlayerList + 4 * slot, p);
    players.push_back(p);
    PlaceU32(kSlotCount, slot + 1);
    return p;
  }
  uint32_t Order(uint32_t function(PPCContext&, uint8_t*), uint32_t a, uint32_t b) {
    ctx.r3.u64 = a + kProgress;
    ctx.r4.u64 = b + kProgress;
    function(ctx, base());
    return ctx.r3.u32;
  }
  static uint32_t Full(PPCContext& c, uint8_t* b) {
    sub_820B7AB0(c, b);
    return 0;
  }
  static uint32_t Circular(PPCContext& c, uint8_t* b) {
    sub_820B7BC0(c, b);
    return 0;
  }
  int16_t Place(uint32_t p) const { return static_cast<int16_t>(U16(p + kProgress + 192)); }
  int16_t Rank(uint32_t p) const { return static_cast<int16_t>(U16(p + kProgress + 194)); }

  // The player list routine as its callers know it: word i of the list.
  GuestDouble player_list{0x8232DA90, [](PPCContext& c, uint8_t* b) {
                            EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                            SetResult(c, rex::LoadU32(b, kPlayerList + 4 * c.r4.u32));
                          }};
  uint32_t handler = 0;
  std::vector<uint32_t> players;
};

TEST_F(StandingsTest, FullOrderFinishKeysThenFlagLapsMarkerFractionAndSlot) {
  const uint32_t a = AddPlayer(2), b = AddPlayer(2);
  const uint32_t key_a = Alloc(8), key_b = Alloc(8);
  PlaceU32(kFinishKeySlots + 0, key_a);
  PlaceU32(kFinishKeySlots + 4, key_b);
  PlaceU32(key_a + 4, 0xFFFFFFF0);  // -16: signed, so it is the smaller key
  PlaceU32(key_b + 4, 5);
  auto finish = [&](uint32_t p) {
    PlaceU32(p + kProgress + 32, 3);
    PlaceU32(p + kProgress + 8, 1);
  };
  auto unfinish = [&](uint32_t p) { PlaceU32(p + kProgress + 8, 2); };

  // Equal keys: the higher slot stands first; with equal slots too, neither does.
  EXPECT_EQ(Order(Full, a, b), 0u);
  EXPECT_EQ(Order(Full, b, a), 1u);
  PlaceU8(b + 15480, 0);
  EXPECT_EQ(Order(Full, a, b), 0u);
  EXPECT_EQ(Order(Full, b, a), 0u);
  PlaceU8(b + 15480, 1);

  struct Case {
    const char* what;
    std::function<void()> set;
    uint32_t a_first, b_first;
  } cases[] = {
      {"both finished: the smaller finish key, whatever the laps",
       [&] {
         finish(a);
         finish(b);
         PlaceU32(b + kProgress + 184, 9);
       },
       1, 0},
      {"only one finished", [&] { unfinish(b); }, 1, 0},
      {"the first-standing flag byte itself",
       [&] {
         unfinish(a);
         PlaceU8(a + 15456, 0x40);
       },
       0x40, 0},
      {"more laps", [&] { PlaceU8(a + 15456, 0); }, 0, 1},
      {"same laps, later marker",
       [&] {
         PlaceU32(b + kProgress + 184, 2);
         PlaceU32(a + kProgress + 180, 0xFFFFFFFF);
       },
       0, 1},
      {"same marker, further along",
       [&] {
         PlaceU32(a + kProgress + 180, 7);
         PlaceF32(a + kProgress + 176, 0.5f);
       },
       1, 0},
      {"an unordered fraction falls to the slots",
       [&] { PlaceF32(a + kProgress + 176, std::nanf("")); }, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(Order(Full, a, b), c.a_first);
    EXPECT_EQ(Order(Full, b, a), c.b_first);
  }
}

TEST_F(StandingsTest, CircularOrderAcrossTheWrap) {
  const uint32_t a = AddPlayer(0), b = AddPlayer(0);
  PlaceU32(kMarkerCircle, 10);
  struct Case {
    int32_t a_marker, b_marker;
    uint8_t no_laps;
    float a_fraction;
    uint32_t expected;
  } cases[] = {
      {5, 2, 0, 0.375f, 1}, {7, 2, 0, 0.375f, 0}, {1, 8, 0, 0.375f, 1},
      {2, 7, 0, 0.375f, 0}, {1, 8, 1, 0.375f, 0}, {8, 1, 1, 0.375f, 1},
      {4, 4, 0, 0.5f, 1},   {4, 4, 0, 0.25f, 0},  {4, 4, 0, 0.375f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a_marker << " " << c.b_marker << " " << +c.no_laps);
    PlaceU32(a + kProgress + 180, static_cast<uint32_t>(c.a_marker));
    PlaceU32(b + kProgress + 180, static_cast<uint32_t>(c.b_marker));
    PlaceF32(a + kProgress + 176, c.a_fraction);
    PlaceU8(kNoLaps, c.no_laps);
    EXPECT_EQ(Order(Circular, a, b), c.expected);
  }
  // Equal in every key: the higher slot is ahead.
  PlaceF32(a + kProgress + 176, 0.375f);
  EXPECT_EQ(Order(Circular, b, a), 1u);
}

TEST_F(StandingsTest, MarkerPassingRecordsTheTimeAndNotifies) {
  const uint32_t p = AddPlayer(0), progress = p + kProgress, markers = Alloc(8 * 8);
  bool passes = true;
  GuestDouble reach(0x8232F810,
                    [&](PPCContext& c, uint8_t*) { SetResult(c, passes ? 0x101 : 0x100); });
  GuestDouble passed(kMarkerPassed);
  PlaceU32(progress + 12, 0x4145C28F);
  PlaceU32(progress + 60, 5);
  PlaceU32(progress + 56, 3);
  PlaceU32(progress + 64, 0);
  ctx.r3.u64 = progress;
  sub_820B7C90(ctx, base());
  EXPECT_EQ(reach.count(), 0u);

  PlaceU32(progress + 64, markers);
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(progress + 68 + 4 * i, 0xEEEE0000 + i);
  passes = false;
  ctx.r3.u64 = progress;
  sub_820B7C90(ctx, base());
  ASSERT_EQ(reach.count(), 1u);
  EXPECT_EQ(reach.calls()[0].u32(3), markers + 24);
  EXPECT_EQ(reach.calls()[0].u32(4), progress + 112);
  EXPECT_EQ(U32(progress + 56), 3u);
  EXPECT_EQ(passed.count(), 0u);

  // (5 + 1) x 2 + 3 = 15: ring word 7.
  passes = true;
  PlaceU32(progress + 20, 2);
  ctx.r3.u64 = progress;
  sub_820B7C90(ctx, base());
  EXPECT_EQ(U32(progress + 68 + 28), 0x4145C28Fu);
  EXPECT_EQ(U32(progress + 56), 4u);
  ASSERT_EQ(passed.count(), 1u);
  EXPECT_EQ(passed.calls()[0].u32(3), handler);
  EXPECT_EQ(passed.calls()[0].u32(4), p);

  // A negative multiplier records nothing; a sum that wraps negative still lands in the ring
  // instead of on the words before it.
  PlaceU32(progress + 20, 0xFFFFFFFF);
  ctx.r3.u64 = progress;
  sub_820B7C90(ctx, base());
  PlaceU32(progress + 20, 0x40000000);
  PlaceU32(progress + 60, 1);
  PlaceU32(progress + 12, 0x12345678);
  ctx.r3.u64 = progress;
  sub_820B7C90(ctx, base());
  EXPECT_EQ(U32(progress + 56), 6u);
  EXPECT_EQ(passed.count(), 3u);
  // 2 x 0x40000000 + 5 is negative as a signed word: its remainder -3 lands on word 5.
  for (uint32_t i = 0; i < 8; ++i) {
    const uint32_t expected = i == 5 ? 0x12345678u : i == 7 ? 0x4145C28Fu : 0xEEEE0000 + i;
    EXPECT_EQ(U32(progress + 68 + 4 * i), expected) << i;
  }
}

TEST_F(StandingsTest, PlaceReportsCountDownToTheDisplayedPlace) {
  const uint32_t p = AddPlayer(0), progress = p + kProgress;
  uint64_t allowed = 1;
  GuestDouble reports_allowed(kReportsAllowed,
                              [&](PPCContext& c, uint8_t*) { SetResult(c, allowed); });
  GuestDouble report(kPlaceReport);
  struct Case {
    const char* what;
    int32_t reported;
    int16_t displayed;
    int32_t forced, game_state, kind;
    uint64_t allowed;
    std::vector<uint32_t> places;
  } cases[] = {
      {"three places gained", 3, 0, 0, 2, 0, 1, {2, 1, 0}},
      {"forced reports", 2, 0, 1, 0, 0, 0x3, {1, 0}},
      {"no reports before the race state", 2, 0, 0, 1, 0, 1, {}},
      {"not while the racer is out", 2, 0, 0, 2, 1, 1, {}},
      {"not when the handler declines", 2, 0, 0, 2, 0, 0x2, {}},
      {"a worse place changes nothing", 2, 4, 0, 2, 0, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(progress + 24, static_cast<uint32_t>(c.reported));
    PlaceU16(progress + 192, static_cast<uint16_t>(c.displayed));
    PlaceU32(kReportsForced, static_cast<uint32_t>(c.forced));
    PlaceU32(kGameState, static_cast<uint32_t>(c.game_state));
    PlaceU32(p + 15328, static_cast<uint32_t>(c.kind));
    allowed = c.allowed;
    const size_t before = report.count();
    ctx.r3.u64 = progress;
    sub_820B7D60(ctx, base());
    EXPECT_EQ(static_cast<int32_t>(U32(progress + 24)), std::min<int32_t>(c.reported, c.displayed));
    ASSERT_EQ(report.count() - before, c.places.size());
    for (size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_EQ(report.calls()[before + i].u32(3), handler);
      EXPECT_EQ(report.calls()[before + i].u32(4), 100u);
      EXPECT_EQ(report.calls()[before + i].u32(5), c.places[i]);
    }
  }
  PlaceU16(progress + 194, 0xFFFE);
  ctx.r3.u64 = progress;
  sub_820B7F60(ctx, base());
  EXPECT_EQ(ctx.r3.u64, static_cast<uint64_t>(-2));
}

TEST_F(StandingsTest, ComparisonNeverAnswersZero) {
  const uint32_t a = AddPlayer(3), b = AddPlayer(1), words = Alloc(8);
  PlaceU32(words, a);
  PlaceU32(words + 4, b);
  struct Case {
    uint32_t first, second;
    int32_t expected;
  } cases[] = {{words, words + 4, -1}, {words + 4, words, 1}, {words, words, 1}};
  for (const Case& c : cases) {
    ctx.r3.u64 = c.first;
    ctx.r4.u64 = c.second;
    sub_820BDB18(ctx, base());
    EXPECT_EQ(ctx.r3.s32, c.expected);
  }
}

TEST_F(StandingsTest, StandingsRunOnTheFirstCallAndEveryThirtiethAfter) {
  const uint32_t p0 = AddPlayer(1), p1 = AddPlayer(3), p2 = AddPlayer(2);
  const uint32_t set = Alloc(32);
  PlaceU32(set + 28, 0x77);
  PlaceU32(kPlaceBase, 10);
  PlaceU16(p0 + kProgress + 192, 3);
  PlaceU16(p1 + kProgress + 192, 2);
  PlaceU16(p2 + kProgress + 192, 1);
  PlaceU32(p1 + 15328, 1);  // out of the race: never the leader
  GuestDouble first(kFirstChanged), last(kLastChanged);
  auto run = [&] {
    ctx.r3.u64 = set;
    sub_820BDB60(ctx, base());
  };

  run();
  EXPECT_EQ(Rank(p1), 1);
  EXPECT_EQ(Rank(p2), 2);
  EXPECT_EQ(Rank(p0), 3);
  EXPECT_EQ(Place(p1), 11);
  EXPECT_EQ(Place(p2), 12);
  EXPECT_EQ(Place(p0), 13);
  // The first place was 2 before; the last already 3.
  ASSERT_EQ(first.count(), 1u);
  EXPECT_EQ(first.calls()[0].u32(3), handler);
  EXPECT_EQ(first.calls()[0].u32(4), p1);
  EXPECT_EQ(last.count(), 0u);
  EXPECT_EQ(U32(set + 28), 2u);
  EXPECT_EQ(U32(set + 24), 1u);

  PlaceU32(p0 + kProgress + 184, 9);
  for (int i = 0; i < 29; ++i) run();
  EXPECT_EQ(Rank(p0), 3);
  EXPECT_EQ(U32(set + 24), 0u);
  run();
  EXPECT_EQ(Rank(p0), 1);
  EXPECT_EQ(Rank(p1), 2);
  EXPECT_EQ(Rank(p2), 3);
  EXPECT_EQ(U32(set + 28), 0u);
  ASSERT_EQ(first.count(), 2u);
  EXPECT_EQ(first.calls()[1].u32(4), p0);
  ASSERT_EQ(last.count(), 1u);
  EXPECT_EQ(last.calls()[0].u32(4), p2);

  // No racer in the race: the leader slot stays.
  PlaceU32(set + 24, 0);
  PlaceU32(set + 28, 0x77);
  for (uint32_t p : {p0, p2}) PlaceU32(p + 15328, 2);
  run();
  EXPECT_EQ(U32(set + 28), 0x77u);
}

TEST_F(StandingsTest, OnlineStandingsLeaveOutListedRacers) {
  const uint32_t p0 = AddPlayer(1), p1 = AddPlayer(3), p2 = AddPlayer(2);
  const uint32_t set = Alloc(32);
  PlaceU32(kPlaceBase, 0);
  PlaceU16(p2 + kProgress + 192, 0x55);
  PlaceU16(p2 + kProgress + 194, 0x66);
  PlaceU8(p2 + 15225, 1);
  PlaceU8(kOnline, 1);
  PlaceU32(kListRule, 1);
  GuestDouble first(kFirstChanged), last(kLastChanged);
  ctx.r3.u64 = set;
  sub_820BDB60(ctx, base());
  EXPECT_EQ(Rank(p1), 1);
  EXPECT_EQ(Rank(p0), 2);
  EXPECT_EQ(Place(p0), 2);
  EXPECT_EQ(U16(p2 + kProgress + 192), 0x55);
  EXPECT_EQ(U16(p2 + kProgress + 194), 0x66);
  EXPECT_EQ(last.count(), 1u);
}

TEST_F(StandingsTest, StandingsWithoutRacersTouchNothing) {
  const uint32_t set = Alloc(32);
  PlaceU32(set + 28, 0x77);
  GuestDouble first(kFirstChanged), last(kLastChanged);
  ctx.r3.u64 = set;
  sub_820BDB60(ctx, base());
  EXPECT_EQ(first.count() + last.count(), 0u);
  EXPECT_EQ(U32(set + 28), 0x77u);
  EXPECT_EQ(U32(set + 24), 1u);
}

}  // namespace
