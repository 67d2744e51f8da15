// The population pass: disabled does nothing, fixed placements win over whole routes, and in
// normal play each player's zone (inclusive signed bounds) and the two before it, wrapping round
// the zone array, have their items handled last first.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82ABBF70;
constexpr uint32_t kPlayerCount = 0x82CE000C, kPlayer0 = 0x82CE0030;
constexpr uint32_t kZones = 4;

class PopulationTest : public GuestTest {
 protected:
  PopulationTest() {
    for (uint32_t a : {0x3EC83u, 0x3EC85u, 0x3EC89u, 0x3EC90u, 0x3EC91u, 0x3EC94u, 0x4209Cu}) {
      PlaceU8(kWorld + a, 0);
      PlaceU8(kWorld + a + 1, 0);
    }
    PlaceU8(kWorld + 0x3EC94, 1);
    PlaceU8(kWorld + 0x3EC89, 2);
    PlaceF32(0x82000B30, 0.0f);
    const uint32_t layout = Alloc(256), zones = Alloc(24 * kZones);
    PlaceU32(kWorld, layout);
    PlaceU32(layout + 172, zones);
    PlaceU32(layout + 176, kZones);
    // Zone z covers positions 10 z .. 10 z + 9 and has z + 1 items and no areas.
    for (uint32_t z = 0; z < kZones; ++z) {
      const uint32_t zone = zones + 24 * z, items = Alloc(6 * (z + 1));
      item_base.push_back(items);
      PlaceU32(zone, items);
      PlaceU32(zone + 4, 10 * z);
      PlaceU32(zone + 8, 10 * z + 9);
      PlaceU8(zone + 20, uint8_t(z + 1));
      PlaceU8(zone + 21, 0);
    }
    const uint32_t vtable = Alloc(32);
    PlaceU32(kPlayer0, vtable);
    PlaceU32(vtable + 24, 0x82500000);
  }
  void SetPosition(int32_t v) { position = v; }
  std::vector<uint32_t> item_base;
  int32_t position = 0;
  GuestDouble player_position{
      0x82500000, [this](PPCContext& c, uint8_t*) { SetResult(c, uint32_t(position)); }};
  GuestDouble fixed{0x8233FB68}, items{0x82341A80}, layout_objects{0x82338800};
};

TEST_F(PopulationTest, DisabledDoesNothingAndFixedPlacementsWin) {
  GuestDouble whole{0x823423D0};
  PlaceU8(kWorld + 0x3EC94, 0);
  Call(ctx, base(), sub_82344000, kWorld, 0u, 0u);
  EXPECT_EQ(layout_objects.calls().size(), 0u);
  EXPECT_EQ(U8(kWorld + 0x4209C), 0);

  PlaceU8(kWorld + 0x3EC94, 1);
  PlaceU8(kWorld + 0x3EC90, 1);
  PlaceU8(kWorld + 0x3EC91, 1);
  Call(ctx, base(), sub_82344000, kWorld, 0u, 0u);
  EXPECT_EQ(fixed.calls().size(), 2u);
  EXPECT_EQ(whole.calls().size(), 0u);
  EXPECT_EQ(U8(kWorld + 0x4209C), 1);
}

TEST_F(PopulationTest, NoLocalPlayerOnlyCreatesTheLayoutObjects) {
  PlaceU32(kPlayerCount, 0);
  Call(ctx, base(), sub_82344000, kWorld, 0u, 0u);
  EXPECT_EQ(items.calls().size(), 0u);
  EXPECT_EQ(layout_objects.calls().size(), 1u);
  EXPECT_EQ(U8(kWorld + 0x4209C), 1);
}

// Zone items handled for a player standing at a position: the zone, then the two before it.
TEST_F(PopulationTest, PlayerZoneAndTheTwoBefore) {
  struct Case {
    int32_t position;
    std::vector<std::pair<uint32_t, uint32_t>> expected;  // (zone, item)
  };
  const Case cases[] = {
      {0, {{0, 0}, {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 2}, {2, 1}, {2, 0}}},
      {19, {{1, 1}, {1, 0}, {0, 0}, {3, 3}, {3, 2}, {3, 1}, {3, 0}}},
      {30, {{3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 2}, {2, 1}, {2, 0}, {1, 1}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    GuestDouble handled{0x82341A80};
    PlaceU32(kPlayerCount, 1);
    SetPosition(c.position);
    Call(ctx, base(), sub_82344000, kWorld, 0x40000000u, 3u);
    ASSERT_EQ(handled.calls().size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto [zone, item] = c.expected[i];
      EXPECT_EQ(handled.calls()[i].u32(4), item_base[zone] + 6 * item) << i;
      EXPECT_EQ(handled.calls()[i].u32(7), 0u);
    }
    EXPECT_EQ(U8(kWorld + 0x3EC85), 0);
  }
}

// Whole-route spans: from the item's start node to the next member's start node, or to the path's
// last node; an item without a path is passed over.
TEST_F(PopulationTest, WholeRouteSpansEndAtTheNextMemberOrTheLastNode) {
  const uint32_t area = kWorld + 4, layout = Alloc(16), paths = Alloc(12), starts = Alloc(12);
  const uint32_t header = Alloc(32);
  PlaceU32(area + 64, layout);
  PlaceU32(layout, paths);
  PlaceU32(layout + 4, starts);
  PlaceU32(layout + 8, 3);
  const uint32_t items[3][2] = {{2, 5}, {0xFFFFFFFF, 0}, {2, 40}};
  for (uint32_t j = 0; j < 3; ++j) {
    PlaceU32(paths + 4 * j, items[j][0]);
    PlaceU32(starts + 4 * j, items[j][1]);
  }
  PlaceU32(0x82AB73B4 + 76 * 2, header);
  PlaceU32(header + 16, 64);
  GuestDouble member{0x82328458, [](PPCContext& c, uint8_t* b) {
                       const bool found = c.r4.u32 < 20;
                       if (found) rex::StoreU32(b, c.r6.u32, 20);
                       SetResult(c, found ? 1 : 0);
                     }};
  GuestDouble span{0x82340618};
  Call(ctx, base(), sub_823423D0, area, 0x40000000u, 3u);
  ASSERT_EQ(span.calls().size(), 2u);
  EXPECT_EQ(span.calls()[0].u32(6), 20u);
  EXPECT_EQ(span.calls()[1].u32(4), 2u);
  EXPECT_EQ(span.calls()[1].u32(5), 40u);
  EXPECT_EQ(span.calls()[1].u32(6), 63u);
  EXPECT_EQ(span.calls()[1].u32(8), 0x40000000u);
}

}  // namespace
