// The id table: reset, free-id searches, lookups by id and key, entry resolution and the pair
// hand-over to a local player's handler, on hand-set presence masks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kTable = 0x82B16E10;
constexpr uint32_t kPresence = kTable + 247760;
constexpr uint32_t kHandlerMethod = 0x82400018;  // slot 6 of the test handler's class table

class IdTableTest : public GuestTest {
 protected:
  void SetPresent(uint32_t id, bool on = true) {
    const uint32_t a = kPresence + 8 * (id / 64);
    uint64_t w = rex::LoadU64(base(), a);
    w = on ? (w | (1ull << (id % 64))) : (w & ~(1ull << (id % 64)));
    rex::StoreU64(base(), a, w);
  }
  void SetRange(uint32_t first, uint32_t last) {
    for (uint32_t id = first; id <= last; ++id) SetPresent(id);
  }
  uint32_t Entry(uint32_t id, int8_t type, uint32_t object) {
    const uint32_t e = kTable + 16 * id;
    PlaceU32(e + 8, object);
    PlaceU8(e + 12, static_cast<uint8_t>(type));
    SetPresent(id);
    return e;
  }
  int32_t Run(void (*f)(PPCContext&, uint8_t*), uint32_t r3, uint32_t r4 = 0) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = r3;
    ctx.r4.u64 = r4;
    f(ctx, base());
    return ctx.r3.s32;
  }
  int32_t Lowest() { return Run(sub_822327B8, kTable); }
  int32_t Highest() { return Run(sub_82232830, kTable); }
};

TEST_F(IdTableTest, ResetClearsTheTableAndMarksEveryEntryExcluded) {
  for (uint32_t off : {0u, 20u, 32128u, 96384u, 125648u, 132000u, 137168u, 235468u, 247760u,
                       248016u, 255008u, 255032u}) {
    PlaceU32(kTable + off, 0xA5A5A5A5);
  }
  PlaceU32(kTable + 132640, 0x11111111);  // scratch ids: kept
  PlaceU32(kTable + 235472, 0x22222222);  // post-processing area: kept
  PlaceU32(kTable + 255036, 0x33333333);  // kept
  PlaceU32(0x825F8A3C, 0xFFFFFFFF);
  PlaceU32(0x825F8A3C - 36, 0xFFFFFFFF);
  PlaceU32(0x825F8A3C - 8, 0xFFFFFFFE);
  PlaceU32(0x825F8A3C - 40, 0xFFFFFFFF);  // outside the ten words
  Run(sub_82231EB0, kTable);
  for (uint32_t off : {0u, 32128u, 96384u, 125648u, 132000u, 137168u, 235468u, 247760u, 248016u,
                       255008u, 255032u}) {
    EXPECT_EQ(U32(kTable + off), 0u) << off;
  }
  EXPECT_EQ(U32(kTable + 16), 0u);
  EXPECT_EQ(U8(kTable + 20), 0u);
  for (uint32_t id : {0u, 1u, 2007u}) EXPECT_EQ(U8(kTable + 16 * id + 14), 1u) << id;
  EXPECT_EQ(U32(kTable + 132640), 0x11111111u);
  EXPECT_EQ(U32(kTable + 235472), 0x22222222u);
  EXPECT_EQ(U32(kTable + 255036), 0x33333333u);
  EXPECT_EQ(U32(kTable + 255048), 50u);
  EXPECT_EQ(U32(0x825F8A3C), 0u);
  EXPECT_EQ(U32(0x825F8A3C - 36), 0u);
  EXPECT_EQ(U32(0x825F8A3C - 8), 0xFFFFFFFEu);
  EXPECT_EQ(U32(0x825F8A3C - 40), 0xFFFFFFFFu);
}

TEST_F(IdTableTest, FreeIdSearches) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> present;  // id ranges
    bool fill_beyond;                                    // bits 2008..2047 set
    int32_t lowest, highest;
  };
  const Case cases[] = {
      {"empty", {}, false, 0, 2007},
      {"word 0 full", {{0, 63}}, false, 64, 2007},
      {"word 0 full but one", {{0, 40}, {42, 63}}, false, 41, 2007},
      {"last ids taken", {{1984, 2007}}, false, 0, 1983},
      {"last ids taken, bits beyond set", {{1984, 2007}}, true, 0, 1983},
      {"only the last id free", {{0, 2006}}, false, 2007, 2007},
      {"only the last id free, bits beyond set", {{0, 2006}}, true, 2007, 2007},
      {"full", {{0, 2007}}, false, -1, -1},
      {"full, bits beyond set", {{0, 2007}}, true, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t w = 0; w < 32; ++w) rex::StoreU64(base(), kPresence + 8 * w, 0);
    for (auto [first, last] : c.present) SetRange(first, last);
    if (c.fill_beyond) SetRange(2008, 2047);
    EXPECT_EQ(Lowest(), c.lowest);
    EXPECT_EQ(Highest(), c.highest);
  }
}

TEST_F(IdTableTest, LookupByIdReadsTheRightPresenceBit) {
  SetPresent(63);
  SetPresent(128);
  for (auto [id, present] : std::vector<std::pair<uint32_t, bool>>{
           {63, true}, {64, false}, {62, false}, {0, false}, {128, true}, {127, false}}) {
    EXPECT_EQ(static_cast<uint32_t>(Run(sub_8223D050, kWorld, id)), present ? kTable + 16 * id : 0u)
        << id;
  }
  SetPresent(63, false);
  SetPresent(64);
  EXPECT_EQ(static_cast<uint32_t>(Run(sub_8223D050, kWorld, 63)), 0u);
  EXPECT_EQ(static_cast<uint32_t>(Run(sub_8223D050, kWorld, 64)), kTable + 16 * 64);
}

TEST_F(IdTableTest, SearchByKeyTakesThePresentEntryOfTheRightTypeWithTheLowestId) {
  const uint32_t key = 0x82010000;
  const uint32_t linked = Alloc(700);
  PlaceU32(linked + 640, key);
  Entry(2, 3, key);
  SetPresent(2, false);  // absent: skipped
  Entry(5, 6, key);      // type 6 with the key
  Entry(7, 3, key);      // first present type 3
  Entry(9, 3, key);      // same key, higher id
  Entry(11, 7, key);     // type 7 carrying the key itself: not a match
  Entry(12, 7, linked);  // type 7 whose object's key matches
  Entry(13, 3, key + 1);
  EXPECT_EQ(static_cast<uint32_t>(Run(sub_82232AB8, kTable, key)), kTable + 16 * 7);
  EXPECT_EQ(static_cast<uint32_t>(Run(sub_82232AB8, kTable, key + 1)), kTable + 16 * 13);
  EXPECT_EQ(Run(sub_82232AB8, kTable, key + 2), 0);
  EXPECT_EQ(static_cast<uint32_t>(Run(sub_82232B48, kTable, key)), kTable + 16 * 5);
  SetPresent(5, false);
  EXPECT_EQ(static_cast<uint32_t>(Run(sub_82232B48, kTable, key)), kTable + 16 * 12);
  PlaceU32(linked + 640, 0);
  EXPECT_EQ(Run(sub_82232B48, kTable, key), 0);
}

TEST_F(IdTableTest, EntryResolvesByType) {
  const uint32_t object = Alloc(2700);
  PlaceU32(object + 2660, 0x82020000);
  for (int8_t type : {0, 1, 2, 4, 5, 9, 3, 6, 7, 8}) {
    SCOPED_TRACE(static_cast<int>(type));
    const uint32_t e = Entry(20, type, object);
    const uint32_t expected =
        type == 3 ? object + 112 : (type >= 6 && type <= 8 ? 0u : 0x82020000u);
    EXPECT_EQ(static_cast<uint32_t>(Run(sub_82231D28, e)), expected);
  }
}

TEST_F(IdTableTest, PairCount) {
  PlaceU32(kTable + 255032, 512);
  EXPECT_EQ(Run(sub_822327A8, kTable), 512);
}

class PairHandOverTest : public IdTableTest {
 protected:
  PairHandOverTest() {
    const uint32_t methods = Alloc(64);
    PlaceU32(methods + 24, kHandlerMethod);
    handler_ = Alloc(16);
    PlaceU32(handler_, methods);
    machine_ = Alloc(1308);
    PlaceU32(machine_ + 1304, handler_);
  }
  uint32_t Player() {
    const uint32_t record = Alloc(1904);
    PlaceU32(record + 1888, machine_);
    PlaceU8(record + 1900, 1);
    return record;
  }
  uint32_t Pair(uint32_t a, uint32_t b) {
    const uint32_t pair = Alloc(48);
    PlaceU32(pair + 36, a);
    PlaceU32(pair + 40, b);
    return pair;
  }
  void HandOver(uint32_t pair) {
    FillVolatileRegisters(ctx);
    ctx.r4.u64 = pair;
    sub_8223BE78(ctx, base());
  }
  uint32_t handler_ = 0, machine_ = 0;
};

TEST_F(PairHandOverTest, TheTypeNineSideReceivesTheOtherSide) {
  const uint32_t player_a = Player(), player_b = Player();
  const uint32_t a = Entry(1, 9, player_a);
  const uint32_t b = Entry(2, 9, player_b);
  const uint32_t c = Entry(3, 8, Alloc(16));
  for (auto [pair, other] : std::vector<std::pair<uint32_t, uint32_t>>{
           {Pair(a, b), b}, {Pair(c, a), c}, {Pair(a, c), c}}) {
    GuestDouble method(kHandlerMethod);
    HandOver(pair);
    ASSERT_EQ(method.count(), 1u);
    EXPECT_EQ(method.calls()[0].u32(3), handler_);
    EXPECT_EQ(method.calls()[0].u32(4), other);
  }
}

TEST_F(PairHandOverTest, RefusedHandOvers) {
  struct Case {
    const char* name;
    uint8_t excluded_a, excluded_b, built, byte1901, refreshed;
    bool no_handler;
  };
  const Case cases[] = {
      {"player side excluded", 1, 0, 1, 0, 0, false}, {"other side excluded", 0, 1, 1, 0, 0, false},
      {"record not built", 0, 0, 0, 0, 0, false},     {"byte 1901 set", 0, 0, 1, 1, 0, false},
      {"entry refreshed", 0, 0, 1, 0, 1, false},      {"no handler", 0, 0, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t player = Player();
    PlaceU8(player + 1900, c.built);
    PlaceU8(player + 1901, c.byte1901);
    PlaceU8(player + 1902, c.refreshed);
    PlaceU32(machine_ + 1304, c.no_handler ? 0 : handler_);
    const uint32_t a = Entry(1, 9, player);
    const uint32_t b = Entry(2, 8, Alloc(16));
    PlaceU8(a + 14, c.excluded_a);
    PlaceU8(b + 14, c.excluded_b);
    GuestDouble method(kHandlerMethod);
    HandOver(Pair(a, b));
    EXPECT_EQ(method.count(), 0u);
  }
}

}  // namespace
