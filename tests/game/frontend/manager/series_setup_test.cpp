// Series and single-race set-up: opponents chosen by tier, region and class without repeats,
// chosen once for a series and copied to every race, at most five listed, values drawn around
// the barred ones, and definitions of the popups' kind handed over.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSetup = 0x82A52D50;
constexpr uint32_t kDefined = 0x82897FA8;
constexpr uint32_t kCurrent = 0x8288CAE0;
constexpr uint32_t kClass = 0x82500200;
constexpr uint32_t kDefinition = 0x82600000;
constexpr uint32_t kUsed = 0x82610000;
constexpr uint64_t kLocal = 0x4C4F43414Cull;

uint32_t RaceOf(uint32_t series, uint32_t i) { return series + 16 + 584 * i; }

class SeriesSetupTest : public GuestTest {
 protected:
  SeriesSetupTest() {
    for (uint32_t series : {kDefined, kCurrent}) PlaceU32(series, kClass);
    PlaceU32(kClass + 4, 0x82500100);
    rex::StoreU64(base(), kSetup + 424, kLocal);
    PlaceU32(kSetup + 472, 3);
    PlaceU32(kSetup + 552, kDefinition);
    PlaceU8(0x82A52FD9, 0);
    PlaceU8(kSetup + 644, 0);
    // Tier 1 (10 / 10 x 1) has two classes, 21 and 22.
    PlaceU32(0x82879680, 0x82620000);
    PlaceU32(0x82620000 + 16, 10);
    PlaceF32(0x8200F990, 1.0f);
    PlaceU32(0x820368FC + 4, 2);
    PlaceU32(0x82036BD8 + 4 * 3, 21);
    PlaceU32(0x82036BD8 + 4 * 4, 22);
    PlaceF32(0x82036754, 2.3283064e-10f);
    PlaceU32(0x82879668, 0x12345678);
    PlaceU32(0x8287966C, 0x9ABCDEF0);
    PlaceU32(0x825F7454, 0x82110000);
    PlaceBytes(0x82110000, "Cup", 4);
    PlaceBytes(0x82013410, " - %s", 6);
  }

  uint32_t candidates = 8;
  bool allowed = false;
  GuestDouble tier{0x820FBE68, [](PPCContext& c, uint8_t*) { c.r3.u64 = 10; }};
  GuestDouble region{0x822D2930, [](PPCContext& c, uint8_t*) { c.r3.u64 = 3; }};
  GuestDouble count{0x822D6320, [this](PPCContext& c, uint8_t*) { c.r3.u64 = candidates; }};
  GuestDouble candidate{
      0x822D63F0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 1000 * uint64_t{c.r5.u32} + c.r6.u32; }};
  GuestDouble allow{0x822D2568, [this](PPCContext& c, uint8_t*) { c.r3.u64 = allowed; }};
  GuestDouble start{0x82500100};
  GuestDouble index{0x822D2BA0};
  GuestDouble text{0x822D2AF0, [](PPCContext& c, uint8_t* b) {
                     std::memcpy(rex::GuestToHost(b, c.r5.u32), "Dunes", 6);
                   }};
  GuestDouble packed{0x823471D8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x5EC0; }};
};

TEST_F(SeriesSetupTest, OpponentChoiceSkipsTakenIdsTheDefaultAndEmptyOnes) {
  struct Case {
    const char* what;
    std::vector<uint64_t> used;
    uint64_t fallback;
    std::set<uint64_t> answers;
  };
  // Class 1 of tier 1 is 22 (region 3 counts as 1): candidates 22000 + k.
  const Case cases[] = {
      {"all free", {}, kLocal, {22000, 22001, 22002, 22003, 22004, 22005, 22006, 22007}},
      {"all but one taken or the default",
       {22000, 22001, 22002, 22003, 22004, 22005},
       22006,
       {22007}},
      {"one free", {22000, 22001, 22002, 22003, 22004, 22005, 22007}, kLocal, {22006}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t u = 0; u < c.used.size(); ++u) rex::StoreU64(base(), kUsed + 8 * u, c.used[u]);
    for (int n = 0; n < 20; ++n) {
      const uint64_t id = Call(ctx, base(), sub_821FD948, kSetup, 0u, c.fallback, 1, 1, kUsed,
                               static_cast<int32_t>(c.used.size()))
                              .u64();
      EXPECT_TRUE(c.answers.count(id)) << id;
    }
  }
  EXPECT_EQ(count.calls()[0].u32(4), 1u);
  EXPECT_EQ(count.calls()[0].u32(5), 22u);
  // With every candidate rejected the last one asked is answered.
  candidates = 1;
  EXPECT_EQ(Call(ctx, base(), sub_821FD948, kSetup, 0u, uint64_t{22000}, 1, 1, kUsed, 0).u64(),
            22000u);
}

TEST_F(SeriesSetupTest, OpponentChoiceShortcutsAndEmptyTiers) {
  const uint32_t entry = 0x82630000;
  rex::StoreU64(base(), entry + 152 * 2 + 8, 0x777);
  allowed = true;
  EXPECT_EQ(Call(ctx, base(), sub_821FD948, kSetup, entry, kLocal, 2, 0, kUsed, 0).u64(), 0x777u);
  EXPECT_EQ(allow.calls()[0].arg(4), 0x777u);
  PlaceU8(0x82A52FD9, 1);
  EXPECT_EQ(Call(ctx, base(), sub_821FD948, kSetup, entry, kLocal, 2, 0, kUsed, 0).u64(), kLocal);
  PlaceU8(0x82A52FD9, 0);
  allowed = false;
  candidates = 0;
  EXPECT_EQ(Call(ctx, base(), sub_821FD948, kSetup, 0u, kLocal, 2, 0, kUsed, 0).u64(), kLocal);
  candidates = 8;
  PlaceU32(0x820368FC + 4, 0);  // a tier without classes
  EXPECT_EQ(Call(ctx, base(), sub_821FD948, kSetup, 0u, kLocal, 2, 0, kUsed, 0).u64(), kLocal);
}

TEST_F(SeriesSetupTest, SeriesChoosesOpponentsOnceAndEveryRaceCopiesThem) {
  PlaceU32(kDefinition + 32, 0);
  PlaceU32(kDefinition + 60, 3);
  PlaceU32(kSetup + 320, 0);
  PlaceU32(kSetup + 336, 7);
  PlaceU8(kSetup + 637, 1);
  PlaceU8(kSetup + 642, 9);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t def = 0x82640000 + 0x100 * i;
    PlaceU32(kSetup + 556 + 4 * i, def);
    rex::StoreU64(base(), def, 0x7100 + i);
    rex::StoreU64(base(), def + 8, 0x7200 + i);
  }
  GuestDouble entries(0x821F75E8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0; });
  for (uint32_t j = 0; j < 6; ++j) PlaceU32(kSetup + 472 + 4 * j, j == 0 ? 3 : 0xEE);
  PlaceU32(RaceOf(kDefined, 1) + 100, 0x5A5A5A5A);
  EXPECT_EQ(Call(ctx, base(), sub_821FDC20, kSetup).u32(), 0x8287C6E8u);
  EXPECT_EQ(U32(0x8287C6F0), kDefined);
  EXPECT_EQ(U32(kDefined + 12), 3u);
  EXPECT_EQ(U32(kSetup + 332), 1u);
  std::set<uint64_t> ids;
  for (uint32_t k = 0; k < 5; ++k) {
    ids.insert(rex::LoadU64(base(), kSetup + 432 + 8 * k));
    const uint32_t value = U32(kSetup + 476 + 4 * k);
    EXPECT_LT(value, 8u);
    EXPECT_NE(value, 3u);  // barred, and the local player's value
  }
  EXPECT_EQ(ids.size(), 5u);
  for (uint32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const uint32_t r = RaceOf(kDefined, i);
    EXPECT_EQ(rex::LoadU64(base(), r), 0x7100u + i);
    EXPECT_EQ(rex::LoadU64(base(), r + 184), 0x7200u + i);
    EXPECT_EQ(rex::LoadU64(base(), r + 8), kLocal);
    EXPECT_EQ(U32(r + 284), 7u);
    EXPECT_EQ(U32(r + 300), 1u);
    EXPECT_EQ(U32(r + 304), 6u);
    EXPECT_EQ(U8(r + 574), 1);
    EXPECT_EQ(U8(r + 575), 9);
    for (uint32_t k = 0; k < 5; ++k) {
      EXPECT_EQ(rex::LoadU64(base(), r + 56 + 8 * k), rex::LoadU64(base(), kSetup + 432 + 8 * k));
      EXPECT_EQ(U32(r + 216 + 4 * k), U32(kSetup + 476 + 4 * k));
    }
    EXPECT_EQ(U32(r + 96), 0u);  // the record was cleared
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), r + 312))),
              "Dunes - Cup");
    for (uint32_t m = 0; m < 6; ++m) EXPECT_EQ(U32(r + 256 + 4 * m), m);
  }
  EXPECT_EQ(rex::LoadU64(base(), kSetup), 0x7102u);
}

TEST_F(SeriesSetupTest, DefinitionsOfThePopupsKindAreHandedOver) {
  PlaceU32(kDefinition + 32, 8);
  PlaceU32(kDefinition + 60, 3);
  PlaceU32(kDefined + 12, 0xABCD);
  GuestDouble popups(0x821F7648, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x8287C700; });
  EXPECT_EQ(Call(ctx, base(), sub_821FDC20, kSetup).u32(), 0x8287C700u);
  EXPECT_EQ(popups.calls()[0].u32(3), kSetup);
  EXPECT_EQ(U32(kDefined + 12), 0xABCDu);
  EXPECT_EQ(start.count(), 0u);
}

TEST_F(SeriesSetupTest, SingleRaceListsAtMostFiveOpponents) {
  PlaceU32(kCurrent + 8, 2);
  PlaceU32(kSetup + 336, 7);
  rex::StoreU64(base(), kSetup, 0x7300);
  for (uint32_t j = 1; j < 6; ++j) {
    rex::StoreU64(base(), kSetup + 424 + 8 * j, 0x100 + j);
    PlaceU32(kSetup + 472 + 4 * j, 10 + j);
  }
  const uint32_t r = RaceOf(kCurrent, 2);
  PlaceU32(r + 96, 0x5A5A5A5A);  // past five opponents
  PlaceU32(kSetup + 320, 0);
  EXPECT_EQ(Call(ctx, base(), sub_821FE188, kSetup).u32(), 0x8287C6E8u);
  EXPECT_EQ(U32(0x8287C6F0), kCurrent);
  EXPECT_EQ(U32(r + 284), 7u);
  EXPECT_EQ(U32(r + 300), 1u);
  EXPECT_EQ(U8(r + 575), 1);
  EXPECT_EQ(rex::LoadU64(base(), r), 0x7300u);
  std::set<uint64_t> ids;
  for (uint32_t k = 0; k < 5; ++k) {
    ids.insert(rex::LoadU64(base(), r + 56 + 8 * k));
    EXPECT_EQ(U32(r + 216 + 4 * k), 11 + k);
  }
  EXPECT_EQ(ids.size(), 5u);
  EXPECT_EQ(ids.count(kLocal), 0u);
  EXPECT_EQ(U32(r + 96), 0x5A5A5A5Au);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), r + 312))),
            "DunesCup");

  // Type 2 takes the race event's entries: at most three, then five copied from the id list.
  PlaceU32(kSetup + 320, 2);
  const uint32_t e = 0x82650000;
  for (uint32_t j = 0; j < 3; ++j) {
    rex::StoreU64(base(), e + 16 * j, 0x900 + j);
    PlaceU8(e + 16 * j + 10, 0xFE);
  }
  GuestDouble handle(0x8212D9E8, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x55; });
  GuestDouble entry_count(0x8212DA20, [](PPCContext& c, uint8_t*) { c.r3.u64 = 2; });
  GuestDouble entry(0x821362C0, [e](PPCContext& c, uint8_t*) { c.r3.u64 = e + 16 * c.r6.u32; });
  GuestDouble more(0x82136130, [](PPCContext& c, uint8_t*) { c.r3.u64 = 9; });
  GuestDouble more_entry(0x821361E0,
                         [e](PPCContext& c, uint8_t*) { c.r3.u64 = e + 16 * c.r5.u32; });
  Call(ctx, base(), sub_821FE188, kSetup);
  EXPECT_EQ(handle.calls()[0].u32(3), 0x828E413Cu);
  EXPECT_EQ(handle.calls()[0].arg(4), 0x5EC0u);
  EXPECT_EQ(rex::LoadU64(base(), r + 184), 0x5EC0u);
  EXPECT_EQ(U32(r + 284), 3u);
  EXPECT_EQ(U32(r + 300), 6u);
  // Entries 0 and 1, then entry 0 again past the event's two.
  const uint64_t expected[5] = {0x900, 0x901, 0x900, 0x104, 0x105};
  for (uint32_t k = 0; k < 5; ++k) EXPECT_EQ(rex::LoadU64(base(), r + 56 + 8 * k), expected[k]);
  EXPECT_EQ(U32(r + 216), 0xFFFFFFFEu);
  EXPECT_EQ(U32(r + 296), 6u);  // the race holds six of the nine
  EXPECT_EQ(rex::LoadU64(base(), r + 136 + 16), 0x902u);
}

}  // namespace
