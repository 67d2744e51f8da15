// The score tally: reset, the three components with their bases and precision, the totals with
// adjustments, multiplier and override, and the item list with flags, repeat hits and the
// interface's per-view tallies.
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

constexpr uint32_t kTally = 0x82CDF3A8;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kNeverTime = 0x8200D098;
constexpr uint32_t kWorldClock = 0x82AB6FA4;
constexpr uint32_t kPlayers = 0x82CE0030;
constexpr uint32_t kPlayerSize = 19200;
constexpr uint32_t kDescriptionRoutine = 0x82400100;
constexpr uint32_t kIdentityTable = 0x82879B48, kIdentityValues = 0x82879FF8;
constexpr uint32_t kKindValues = 0x82AF8C90;
constexpr uint32_t kFinishRecords = 0x826B2160;

class ScoreTallyTest : public GuestTest {
 protected:
  ScoreTallyTest() {
    // Junk over the whole record, so a field the reset forgets shows.
    for (uint32_t a = 0; a < 1924; a += 4) PlaceU32(kTally + a, 0x6B6B6B6B);
    const uint32_t controller = Alloc(16), handler = Alloc(16), table = Alloc(512);
    description = Alloc(64);
    PlaceU32(0x828BA538, controller);
    PlaceU32(controller + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 108, kDescriptionRoutine);
    PlaceU8(description + 58, 0x5A);
    PlaceU32(kZero, 0);
    PlaceF32(kNeverTime, -1.0f);
    PlaceF64(0x8200F9F8, 10.0);  // the precision's base
    PlaceF32(0x820063D4, 0.5f);  // the rounding term
    PlaceF32(0x8200D65C, 1.5f);  // category code values 1, 2, 3
    PlaceF32(0x8200D660, 2.25f);
    PlaceF32(0x8200DBF0, 100.75f);
    PlaceF32(kWorldClock, 12.5f);
    for (uint32_t i = 0; i < 2; ++i) PlaceU8(Player(i) + 15480, static_cast<uint8_t>(i));
  }
  static uint32_t Player(uint32_t i) { return kPlayers + kPlayerSize * i; }
  void Reset() { Call(ctx, base(), sub_820C79F0, kTally); }
  uint32_t Get(PPCFunc* f, uint32_t player) { return Call(ctx, base(), f, kTally, player).u32(); }
  void SetWord(uint32_t offset, uint32_t v) { PlaceU32(kTally + offset, v); }
  uint32_t Word(uint32_t offset) const { return U32(kTally + offset); }

  uint32_t description = 0;
  GuestDouble describe{kDescriptionRoutine,
                       [this](PPCContext& c, uint8_t*) { SetResult(c, description); }};
};

TEST_F(ScoreTallyTest, ResetStartValues) {
  Reset();
  struct Field {
    uint32_t offset, value;
  } words[] = {
      {8, 0xFFFFFFFF}, {16, 0xFD462907}, {20, 0xF8D6B902}, {24, 0},     {28, 0},
      {32, 0},         {36, 0},          {40, 0},          {44, 0},     {244 + 196, 0},
      {444, 0},        {644, 0},         {844 + 196, 0},   {1044, ~0u}, {1044 + 196, ~0u},
      {1244, 0},       {1248, 0},        {1252, 0},        {1260, 0},   {1264, 10},
      {1264 + 36, 10}, {1304, 0},        {1304 + 36, 0},   {1344, 0},   {1544 + 196, 0xBF800000},
      {1748, 1},       {1752, 1},        {1756, 0},        {1784, 0},   {1788, 0},
      {1792, 0},       {1796, 0},        {1816, 0},        {1820, 1},   {1840, 1},
      {1844, 0},       {1848, 0},        {1912, 0},        {1916, 0}};
  for (const Field& f : words) EXPECT_EQ(Word(f.offset), f.value) << "+" << f.offset;
  struct Byte {
    uint32_t offset;
    uint8_t value;
  } bytes[] = {{1256, 0}, {1744, 0}, {1852, 0}, {1853, 0},    {1902, 0}, {1903, 0},
               {1906, 0}, {1907, 0}, {1910, 0}, {1911, 0x5A}, {1920, 1}};
  for (const Byte& b : bytes) EXPECT_EQ(U8(kTally + b.offset), b.value) << "+" << b.offset;
  EXPECT_EQ(describe.calls()[0].u32(3), U32(U32(0x828BA538) + 4));

  // After a reset: no item component, multiplier 1 for both players, no override.
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Get(sub_820C7FD0, i), 0u);
    EXPECT_EQ(Get(sub_820C8348, i), 0u);
  }
}

TEST_F(ScoreTallyTest, ComponentsKeepTheirBaseAndScaleTheRest) {
  Reset();
  // Player 1: item sum of its slot, four of five category codes, three float values.
  SetWord(1244 + 4, 1234);
  const uint32_t codes[] = {1, 3, 10, 2, 1};
  for (uint32_t j = 0; j < 5; ++j) SetWord(1264 + 20 + 4 * j, codes[j]);
  PlaceU8(kTally + 1904, 4);  // the last code 1 lies beyond the count
  const float floats[] = {16777216.0f, 1.0f, 1.0f, 500.0f};
  for (uint32_t j = 0; j < 4; ++j) PlaceF32(kTally + 1304 + 20 + 4 * j, floats[j]);
  PlaceU8(kTally + 1906, 3);
  {
    SCOPED_TRACE("precision 0: raw values");
    EXPECT_EQ(Get(sub_820C7FD0, 1), 1234u);
    EXPECT_EQ(Get(sub_820C8048, 1), 104u) << "1.5 + 100.75 + 2.25, code 10 adds nothing";
    EXPECT_EQ(Get(sub_820C8240, 1), 16777216u) << "each addition rounded to single";
  }
  {
    SCOPED_TRACE("precision 1 above the bases");
    SetWord(1788 + 4, 1);
    SetWord(1756 + 16, 100);  // item base
    SetWord(1760 + 16, 4);    // category base
    SetWord(1764 + 16, 16);   // float base
    EXPECT_EQ(Get(sub_820C7FD0, 1), 100u + 113) << "1134 / 10 rounded";
    EXPECT_EQ(Get(sub_820C8048, 1), 4u + 10);
    EXPECT_EQ(Get(sub_820C8240, 1), 16u + 1677720);
  }
}

TEST_F(ScoreTallyTest, TotalsWithAdjustmentMultiplierAndOverride) {
  struct Case {
    const char* what;
    uint32_t player;
    uint32_t counter, multiplier_adjustment, score_adjustment;
    uint8_t override_flag;
    uint32_t expected_total, expected_plain;
  } cases[] = {
      {"player 0, multiplier 3", 0, 3, 0, 0, 0, 300, 100},
      {"player 0 adds the adjustments", 0, 3, 1, 5, 0, 105 * 4, 105},
      {"player 1 subtracts them", 1, 3, 1, 5, 0, 95 * 2, 95},
      {"a multiplier byte wrapping to 0 leaves the sum", 0, 255, 1, 0, 0, 100, 100},
      {"player 1's wrap", 1, 2, 2, 0, 0, 100, 100},
      {"only the low byte counts", 0, 0x103, 0, 0, 0, 300, 100},
      {"the override, whatever the components", 1, 3, 0, 5, 1, 77777, 95},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    SetWord(1244 + 4 * c.player, 100);
    SetWord(1748 + 4 * c.player, c.counter);
    SetWord(1916, c.multiplier_adjustment);
    SetWord(1912, c.score_adjustment);
    PlaceU8(kTally + 1256, c.override_flag);
    SetWord(1260, 77777);
    EXPECT_EQ(Get(sub_820C8348, c.player), c.expected_total);
    EXPECT_EQ(Get(sub_820C8420, c.player), c.expected_plain);
  }
}

// Simulation objects with owners, and the tables the item values come from.
class ScoreItemTest : public ScoreTallyTest {
 protected:
  ScoreItemTest() {
    Reset();
    PlaceU64(kIdentityTable + 8 * 7, 0xAAAA0000BBBB0001ull);
    PlaceU32(kIdentityValues + 4 * 7, 250);
    PlaceU64(Player(1) + 15408, 0xAAAA0000BBBB0001ull);
    PlaceU32(Player(1) + 19168, 1);  // view
    PlaceU32(Player(1) + 15328, 0);
    for (uint32_t v = 0; v < 2; ++v) {
      finish[v] = Alloc(16);
      PlaceU32(kFinishRecords + 4 * v, finish[v]);
    }
  }
  void PlaceU64(uint32_t a, uint64_t v) { rex::StoreU64(base(), a, v); }
  uint32_t Object(uint8_t state, uint32_t owner, int8_t owner_slot) {
    const uint32_t o = Alloc(19648);
    PlaceU8(o + 624, state);
    PlaceU32(o + 6912, owner);
    PlaceU8(o + 19643, static_cast<uint8_t>(owner_slot));
    return o;
  }
  uint32_t Second(uint8_t kind, uint8_t value_kind, int8_t tally_kind) {
    const uint32_t o = Alloc(496);
    PlaceU8(o + 491, kind);
    PlaceU8(o + 490, value_kind);
    PlaceU8(o + 487, static_cast<uint8_t>(tally_kind));
    return o;
  }
  void ListByOwner(uint32_t object) { Call(ctx, base(), sub_820C7BC8, kTally, object); }
  void ListByKind(uint32_t object, uint32_t second, uint32_t flag) {
    Call(ctx, base(), sub_820C7D40, kTally, object, second, flag);
  }
  uint32_t Count() const { return U8(kTally + 1852); }

  uint32_t finish[2] = {};
  GuestDouble player_of_slot{
      0x8232DA90, [](PPCContext& c, uint8_t*) { SetResult(c, kPlayers + kPlayerSize * c.r4.u32); }};
};

TEST_F(ScoreItemTest, OwnerIdentityGivesTheValueOnce) {
  const uint32_t known = Object(1, Player(1), 0);
  ListByOwner(known);
  ListByOwner(known);  // listed already: nothing changes
  EXPECT_EQ(Count(), 1u);
  EXPECT_EQ(Word(44), known);
  EXPECT_EQ(Word(244), 250u);
  EXPECT_EQ(U8(kTally + 1853), 1u);
  EXPECT_EQ(Word(1252), 1u);
  EXPECT_FLOAT_EQ(F32(kTally + 444), 12.5f);
  EXPECT_EQ(Word(1044), 1u) << "the owner's slot";
  EXPECT_EQ(Word(1248), 250u);
  EXPECT_EQ(Word(1844 + 4), 1u) << "state 1 counts for the owner's view";

  // An owner without a known identity is appended with nothing else.
  PlaceU64(Player(0) + 15408, 0x1234);
  PlaceU32(Player(0) + 19168, 0);
  ListByOwner(Object(2, Player(0), 0));
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Word(248), 0u);
  EXPECT_EQ(U8(kTally + 1854), 0u);
  EXPECT_EQ(Word(1044 + 4), ~0u);
  EXPECT_EQ(Word(1244), 0u);
  EXPECT_EQ(Word(1844), 0u) << "state 2 is not counted per view";

  ListByOwner(Object(3, Player(1), 0));
  EXPECT_EQ(Count(), 2u) << "state 3 is never listed";
}

TEST_F(ScoreItemTest, KindValueAndInterfaceTallies) {
  PlaceU32(kKindValues + 4 * 9, 40);
  const uint32_t preset = Second(0x21, 0, 0);
  SetWord(24, preset);
  SetWord(32, 1);
  const uint32_t a = Object(1, 0, 1), b = Object(1, 0, 1);
  ListByKind(a, Second(0x22, 9, 3), 0);
  ListByKind(b, Second(0x21, 9, 3), 1);  // a preset's kind: the fixed value
  ListByKind(b, Second(0x22, 9, 3), 1);  // listed already
  EXPECT_EQ(Count(), 2u);
  EXPECT_EQ(Word(244), 40u);
  EXPECT_EQ(Word(248), 100000u);
  EXPECT_EQ(U8(kTally + 1853), 0u);
  EXPECT_EQ(U8(kTally + 1854), 1u);
  EXPECT_EQ(Word(1252), 1u);
  EXPECT_EQ(Word(1248), 100040u);
  EXPECT_EQ(Word(1044 + 4), 1u);
  EXPECT_EQ(Word(1844 + 4), 2u);
  const uint32_t view_block = kFinishRecords + 136;
  EXPECT_EQ(U32(view_block + 52 + 12), 2u);
  EXPECT_EQ(U32(view_block + 100 + 12), 100040u);
  EXPECT_EQ(player_of_slot.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(player_of_slot.calls()[0].u32(4), 1u);

  // A finished player's view keeps its tallies; an owner with a state word set skips the views.
  PlaceU32(finish[1], 2);
  ListByKind(Object(1, 0, 1), Second(0x22, 9, 3), 0);
  EXPECT_EQ(Word(1844 + 4), 3u);
  EXPECT_EQ(U32(view_block + 52 + 12), 2u);
  PlaceU32(Player(1) + 15328, 1);
  ListByKind(Object(1, 0, 1), Second(0x22, 9, 3), 0);
  EXPECT_EQ(Word(1844 + 4), 3u);
  EXPECT_EQ(Count(), 4u);
}

TEST_F(ScoreItemTest, FlagOnceAndRepeatHits) {
  const uint32_t listed = Object(2, 0, 0);
  ListByKind(listed, Second(0, 0, 0), 0);
  EXPECT_EQ(Call(ctx, base(), sub_820C7F40, kTally, listed).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_820C7F40, kTally, listed).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820C7F40, kTally, 0x40001234u).u32(), 0u);
  EXPECT_EQ(Word(1252), 1u);

  SetWord(1748, 62);
  PlaceF32(kWorldClock, 30.25f);
  Call(ctx, base(), sub_820C8550, kTally, 0u, 0x40001234u);  // not listed: counter only
  EXPECT_EQ(Word(1748), 63u);
  EXPECT_EQ(Word(644), 0u);
  Call(ctx, base(), sub_820C8550, kTally, 0u, listed);
  EXPECT_EQ(Word(1748), 64u);
  EXPECT_EQ(Word(644), 64u);
  EXPECT_FLOAT_EQ(F32(kTally + 844), 30.25f);
  Call(ctx, base(), sub_820C8550, kTally, 0u, listed);
  EXPECT_EQ(Word(1748), 64u) << "the counter stops at 64";
}

TEST_F(ScoreItemTest, InactiveOrFullListTakesNothing) {
  PlaceU8(kTally + 1920, 0);
  const uint32_t o = Object(1, Player(1), 0);
  ListByOwner(o);
  ListByKind(o, Second(0, 0, 0), 1);
  Call(ctx, base(), sub_820C8550, kTally, 0u, o);
  EXPECT_EQ(Count(), 0u);
  EXPECT_EQ(Word(1748), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_820C7F40, kTally, o).u32(), 0u);

  PlaceU8(kTally + 1920, 1);
  for (uint32_t k = 0; k < 51; ++k) ListByKind(Object(2, 0, 0), Second(0, 0, 0), 1);
  EXPECT_EQ(Count(), 50u);
  EXPECT_EQ(Word(1252), 50u);
  EXPECT_EQ(U8(kTally + 1903), 0u) << "the byte after the 50 flags is untouched";
}

}  // namespace

namespace {

class ScoreRowTest : public ScoreTallyTest {
 protected:
  ScoreRowTest() {
    Reset();
    for (uint32_t i = 0; i < 2; ++i) {
      row_records[i] = Alloc(16);
      PlaceU32(0x826B2160 + 4 * i, row_records[i]);
    }
  }
  void Append(uint32_t row, float value) {
    ctx.r3.u64 = kTally;
    ctx.r4.u64 = 0xDEAD;
    ctx.r5.u64 = row;
    ctx.f1.f64 = value;
    sub_820C84B0(ctx, base());
  }
  uint32_t row_records[2] = {};
};

TEST_F(ScoreRowTest, ValuesAppendedUpToFiveAndCounted) {
  const float values[] = {1.5f, -2.75f, 3.0f, 4.0f, 5.0f, 6.0f};
  for (float v : values) Append(1, v);
  EXPECT_EQ(U8(kTally + 1906), 5u);
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(F32(kTally + 1324 + 4 * k), values[k]);
  EXPECT_EQ(U32(kTally + 1344), 0u) << "the sixth is not stored";
  EXPECT_EQ(U32(0x826B2160 + 148 + 136), 5u);
  EXPECT_EQ(U32(0x826B2160 + 152 + 136), 1u + static_cast<uint32_t>(-2) + 3 + 4 + 5);
  PlaceU32(row_records[0], 1);  // row 0's player has finished: stored, not counted
  Append(0, 9.0f);
  EXPECT_EQ(F32(kTally + 1304), 9.0f);
  EXPECT_EQ(U32(0x826B2160 + 148), 0u);
  Append(2, 9.0f);  // no third row
  EXPECT_EQ(U32(kTally + 1344), 0u);
  PlaceU8(kTally + 1920, 0);
  Append(0, 8.0f);
  EXPECT_EQ(U8(kTally + 1905), 1u);
}

TEST_F(ScoreRowTest, MarksCounted) {
  Call(ctx, base(), sub_820C85E0, kTally, 1u);
  EXPECT_EQ(U8(kTally + 1910), 1u);
  EXPECT_EQ(U32(0x826B2160 + 156 + 136), 1u);
  PlaceU8(kTally + 1920, 0);
  Call(ctx, base(), sub_820C85E0, kTally, 0u);
  EXPECT_EQ(U8(kTally + 1909), 0u);
}

TEST_F(ScoreRowTest, LeaderByStoredTotals) {
  GuestDouble index_of{0x82365698, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
  PlaceU8(0x82CE0030 + 15480, 0);
  SetWord(1244, 100);  // the first player's item sum
  struct Case {
    const char* what;
    uint32_t count;
    int32_t stored[6];
    uint32_t counter;
    uint8_t override_flag;
    int32_t expected;
  } cases[] = {
      {"no entries: a positive total leads", 0, {500, 0, 0, 0, 0, 0}, 1, 0, 4},
      {"a stored total above", 3, {50, 250, 250, 0, 0, 0}, 1, 0, 1},
      {"the multiplier lifts the own total", 3, {50, 250, 250, 0, 0, 0}, 3, 0, 4},
      {"the fixed total without multiplier", 3, {50, 250, 0, 0, 0, 0}, 3, 1, 1},
      {"only six stored totals", 9, {0, 0, 0, 0, 0, 0}, 1, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82A668B8, c.count);
    for (uint32_t j = 0; j < 6; ++j) SetWord(1796 + 4 * j, static_cast<uint32_t>(c.stored[j]));
    SetWord(1820, 1000);  // past the six: never a stored total
    SetWord(1748, c.counter);
    PlaceU8(kTally + 1256, c.override_flag);
    SetWord(1260, 120);
    EXPECT_EQ(Call(ctx, base(), sub_820C8638, kTally, 0x1234u).s32(), c.expected);
  }
  EXPECT_EQ(index_of.calls()[0].u32(3), 0x82A66898u);
  EXPECT_EQ(index_of.calls()[0].u32(4), 0x1234u);
}

}  // namespace
