// Online series set-up: the seeded generator, race counts by mode, sides that alternate race by
// race, one-on-one pairing from the tables, track picks and start positions that every copy of
// the game repeats from the same settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "game/frontend/manager/manager_internal.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSetup = 0x82A52D50;
constexpr uint32_t kSeries = 0x8288CAE0;
constexpr uint32_t kList = 0x82A66898;
constexpr uint32_t kSeriesClass = 0x82500200;
constexpr uint32_t kSeriesStart = 0x82500100;  // the series' virtual slot 1

uint32_t RaceAt(uint32_t i) { return kSeries + 16 + 584 * i; }

TEST(AddShiftGenerator, SeedZeroStepsAsTheUpperHalfIsSigned) {
  front_end_manager::AddShiftGenerator g{~0u, 0u};
  EXPECT_EQ(g.Step(), 0xFFFEFFFFu);
  EXPECT_EQ(g.b, 0xFFFEFFFFu);
  EXPECT_EQ(g.Step(), 0xFFFEFFFEu + 0xFFFEFFFFu);  // 0xFFFF0000 + (-2) + B
}

class OnlineSeriesTest : public GuestTest {
 protected:
  OnlineSeriesTest() {
    PlaceU32(kSeries, kSeriesClass);
    PlaceU32(kSeriesClass + 4, kSeriesStart);
    for (uint32_t e = 0; e < 6; ++e) {
      rex::StoreU64(base(), kSetup + 424 + 8 * e, 0x1111000000000000ull + e);
      PlaceU32(kSetup + 472 + 4 * e, 500 + e);
    }
    for (uint32_t s = 0; s < 10; ++s) PlaceU8(0x82A5C3FC + s, s);
    PlaceU8(0x82A5C497, 0);
    PlaceF32(0x82036754, 2.3283064e-10f);  // 1 / 2^32
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82036734, 0.0f);
    for (uint32_t p = 0; p < 6; ++p) PlaceU32(0x82036D90 + 4 * p, 10 + p);
    PlaceBytes(0x82110000, " (online)", 10);
    PlaceU32(0x825F7454, 0x82110000);
    Players(2, 0);
  }

  // `count` session players with the local player at position `me`; remote player k's side
  // byte is k's parity.
  void Players(uint32_t count, uint32_t me) {
    PlaceU32(kList + 32, count);
    for (uint32_t k = 0; k < 6; ++k) {
      const uint32_t entry = k < count && k != me ? 0x82600000 + 0x1000 * k : 0;
      PlaceU32(kList + 8 + 4 * k, entry);
      if (entry) PlaceU8(entry + 1641, k % 2);
    }
    PlaceU8(0x82A66880 + 0x16759, 0);
    PlaceU32(kSetup + 340, count);
  }
  void Settings(uint32_t mode, uint32_t rounds, uint32_t seed, uint32_t extra48 = 0) {
    w28 = mode << 8 | 5u << 11;
    w48 = rounds << 11 | 3u << 3 | extra48;
    this->seed = seed;
  }
  uint32_t Run() { return Call(ctx, base(), sub_82201220, kSetup).u32(); }

  uint32_t w28 = 0, w48 = 0, seed = 0;
  GuestDouble build{0x8222FBC0};
  GuestDouble complete{0x823682A0, [this](PPCContext& c, uint8_t* b) {
                         EXPECT_EQ(c.r3.u32, 0x82A673D0u);
                         rex::StoreU32(b, c.r4.u32 + 28, w28);
                         rex::StoreU32(b, c.r4.u32 + 48, w48);
                         rex::StoreU32(b, c.r4.u32 + 56, seed);
                       }};
  GuestDouble start{kSeriesStart};
  GuestDouble names{0x822D6240, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x7000 + c.r3.u32; }};
  GuestDouble packed{0x823471D8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0xABCDEF; }};
  GuestDouble events{0x822210A8, [](PPCContext& c, uint8_t* b) {
                       rex::StoreU64(b, c.r4.u32, 0x8000 + c.r3.u32);
                       rex::StoreU64(b, c.r5.u32, 0x9000 + c.r3.u32);
                       c.r3.u64 = 1;
                     }};
  // Region of a track: its low two bits (3 counts as none of the three), or `forced_region`.
  int forced_region = -1;
  GuestDouble region{0x822D2BE0, [this](PPCContext& c, uint8_t*) {
                       c.r3.u64 = forced_region >= 0 ? forced_region : c.r4.u64 & 3;
                     }};
  GuestDouble index{0x822D2BA0};
  GuestDouble text{0x822D2AF0, [](PPCContext& c, uint8_t* b) {
                     std::memcpy(rex::GuestToHost(b, c.r5.u32), "Harbour", 8);
                   }};
};

TEST_F(OnlineSeriesTest, FreeForAllPicksTracksAndStartPositionsFromTheSettings) {
  Players(3, 1);
  Settings(0, 4, 12345, 2u << 8);
  PlaceU8(0x82A5C3FC + 2, 0xFF);  // any candidate
  PlaceU8(0x82A5C3FC + 3, 0xFE);  // a candidate of region 0
  PlaceU8(0x82A5C497, 1);
  EXPECT_EQ(Run(), 0x8287C718u);  // the game-mode object whose word +8 is the series
  EXPECT_EQ(U32(0x8287C720), kSeries);
  EXPECT_EQ(start.calls()[0].u32(3), kSeries);
  EXPECT_EQ(U32(kSetup + 328), 0u);
  EXPECT_EQ(U32(kSetup + 628), 5u);
  EXPECT_EQ(U32(kSetup + 632), 3u);
  EXPECT_EQ(U32(kSeries + 12), 4u);
  std::vector<uint64_t> tracks;
  std::vector<std::vector<uint32_t>> grids;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t r = RaceAt(i);
    tracks.push_back(rex::LoadU64(base(), r));
    EXPECT_EQ(U32(r + 300), 3u);
    EXPECT_EQ(U32(r + 304), 6u);
    EXPECT_EQ(U32(r + 292), 2u);
    EXPECT_EQ(U32(r + 288), 2u);  // two remote players
    EXPECT_EQ(rex::LoadU64(base(), r + 184), 0xABCDEFu);
    EXPECT_EQ(rex::LoadU64(base(), r + 8), 0x1111000000000000ull);
    EXPECT_EQ(rex::LoadU64(base(), r + 96), 0x1111000000000001ull);
    EXPECT_EQ(U32(r + 240), 502u);
    EXPECT_EQ(U8(r + 574), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), r + 312))),
              "Harbour (online)");
    std::vector<uint32_t> grid;
    for (uint32_t m = 0; m < 3; ++m) grid.push_back(U32(r + 256 + 4 * m));
    std::vector<uint32_t> sorted = grid;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (uint32_t g : grid) EXPECT_TRUE(g >= 10 && g <= 15) << g;
    grids.push_back(grid);
  }
  // Race i takes slot (1 + i): slot 1 is candidate 1; slot 3 asked for region 0; slot 4, past
  // the series' four slots, has no pick of its own and takes slot 3's.
  EXPECT_EQ(tracks[0], 0x7001u);
  EXPECT_EQ((tracks[2] - 0x7000) & 3, 0u);
  EXPECT_EQ(tracks[3], tracks[2]);

  // The same settings and player order give the same series.
  for (uint32_t i = 0; i < 4; ++i) {
    rex::StoreU64(base(), RaceAt(i), 0);
    for (uint32_t m = 0; m < 6; ++m) PlaceU32(RaceAt(i) + 256 + 4 * m, 0);
  }
  Run();
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(rex::LoadU64(base(), RaceAt(i)), tracks[i]);
    for (uint32_t m = 0; m < 3; ++m) EXPECT_EQ(U32(RaceAt(i) + 256 + 4 * m), grids[i][m]);
  }
}

TEST_F(OnlineSeriesTest, SidesAlternateRaceByRace) {
  Players(4, 0);  // remote players 1, 2, 3 with side bytes 1, 0, 1
  Settings(1, 3, 77, 1u << 7);
  Run();
  EXPECT_EQ(U32(kSeries + 12), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const uint32_t r = RaceAt(i);
    const bool swapped = i % 2 == 1;
    EXPECT_EQ(U32(r + 192), swapped ? 6u : 7u);
    EXPECT_EQ(U32(r + 236), swapped ? 7u : 6u);
    EXPECT_EQ(U32(r + 240), swapped ? 6u : 7u);
    EXPECT_EQ(U32(r + 244), swapped ? 7u : 6u);
    EXPECT_EQ(U8(r + 568), swapped ? 1 : 0);
    EXPECT_EQ(U8(r + 569), swapped ? 0 : 1);
    EXPECT_EQ(U32(r + 300), 8u);
    EXPECT_EQ(U8(r + 576), 1);
    EXPECT_EQ(U32(r + 288), 3u);
    // Each side's players start from their own end of the grid.
    std::vector<uint32_t> grid;
    for (uint32_t m = 0; m < 4; ++m) grid.push_back(U32(r + 256 + 4 * m));
    std::sort(grid.begin(), grid.end());
    EXPECT_EQ(std::adjacent_find(grid.begin(), grid.end()), grid.end());
  }
}

TEST_F(OnlineSeriesTest, OneOnOneSeriesUsesThePairingRowsInTurn) {
  Players(4, 2);
  Settings(3, 2, 5);
  // Rows of the four-player table: who position p meets.
  const uint32_t rows[3][4] = {{1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
  for (uint32_t r = 0; r < 3; ++r)
    for (uint32_t p = 0; p < 4; ++p) PlaceU32(0x82036B24 + 16 * r + 4 * p, rows[r][p]);
  Run();
  EXPECT_EQ(U32(kSeries + 12), 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const uint32_t r = RaceAt(i);
    const uint32_t l = rows[i % 3][2];
    const uint32_t k = l < 2 ? l + 1 : l;
    EXPECT_EQ(U32(r + 304), l);
    EXPECT_EQ(rex::LoadU64(base(), r + 96), 0x1111000000000000ull + k);
    EXPECT_EQ(U32(r + 236), 500 + k);
    EXPECT_EQ(U32(r + 300), 21u);
    EXPECT_EQ(U32(r + 288), 1u);
    EXPECT_EQ(rex::LoadU64(base(), r), 0x8000u + i % 10);
    EXPECT_EQ(rex::LoadU64(base(), r + 184), 0x9000u + i % 10);
    for (uint32_t m = 0; m < 6; ++m) EXPECT_EQ(U32(r + 256 + 4 * m), m);
  }
}

TEST_F(OnlineSeriesTest, PairingOfTwoPlayersAndWithoutALocalEntry) {
  Players(2, 1);
  PlaceU32(0x82036B1C, 7);
  PlaceU32(0x82036B20, 0);
  for (uint32_t i = 0; i < 18; ++i) PlaceU32(RaceAt(i) + 104, 0x5A5A5A5A);
  Call(ctx, base(), sub_821F7FB0, kSetup);
  for (uint32_t i = 0; i < 18; ++i) {
    EXPECT_EQ(U32(RaceAt(i) + 304), 0u);
    EXPECT_EQ(rex::LoadU64(base(), RaceAt(i) + 96), 0x1111000000000001ull);
    EXPECT_EQ(U32(RaceAt(i) + 236), 501u);
    EXPECT_EQ(U32(RaceAt(i) + 104), 0x5A5A5A5Au);  // only the first entry is written
  }
  // No empty entry in the player list: nothing is paired.
  PlaceU32(kList + 12, 0x82601000);
  PlaceU32(RaceAt(0) + 304, 99);
  Call(ctx, base(), sub_821F7FB0, kSetup);
  EXPECT_EQ(U32(RaceAt(0) + 304), 99u);
}

TEST_F(OnlineSeriesTest, RegionChoicesWithoutAMatchKeepThePreviousPickAndCountsAreCut) {
  Settings(2, 15, 9);             // 15 races in mode 2, candidates from the event list
  PlaceU8(0x82A5C3FC + 1, 0xFC);  // region 2, which no candidate has
  forced_region = 3;
  Run();
  EXPECT_EQ(U32(kSeries + 12), 15u);
  EXPECT_EQ(rex::LoadU64(base(), RaceAt(1)), 0x8000u);  // slot 0's pick
  EXPECT_EQ(U32(RaceAt(0) + 300), 19u);
  EXPECT_EQ(U32(RaceAt(0) + 304), 7u);
  EXPECT_EQ(U32(RaceAt(0) + 288), 0u);
  Settings(5, 15, 9);  // 15 rounds of 6-player one-on-one would be 75; a series holds 18
  Players(6, 0);
  Run();
  EXPECT_EQ(U32(kSeries + 12), 18u);
  EXPECT_EQ(U32(RaceAt(17) + 300), 10u);
  EXPECT_EQ(U32(RaceAt(17) + 292), 0xFFFFFFFFu);
}

}  // namespace
