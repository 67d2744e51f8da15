// A racer's route block: zone marking by the middle third and the choice of the selected entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;

// Four graphs of one node each, their node centres at heights 0, 10, 20 and 30 (graph g's
// points lie at y = 10 g); the route block's entry j stands on graph j.
class RouteBlockTest : public LinkGraphFixture {
 protected:
  RouteBlockTest() {
    std::vector<std::vector<float>> points;
    for (uint32_t g = 0; g < 4; ++g) {
      for (uint32_t k = 0; k < 4; ++k) points.push_back({1.0f * k, 10.0f * g, 0.0f});
    }
    SetPoints(points);
    for (uint32_t g = 0; g < 4; ++g) {
      const uint16_t p = static_cast<uint16_t>(4 * g);
      graphs[g] = AddGraph(g, false, {{}},
                           {{p, static_cast<uint16_t>(p + 1)},
                            {static_cast<uint16_t>(p + 2), static_cast<uint16_t>(p + 3)}});
    }
    PlaceF32(0x8200F970, 0.25f);
    PlaceF32(0x8200D840, -1.0f);  // lowest accepted rise
    PlaceF32(0x8200F9B8, 5.0f);   // top of the band
    PlaceF32(0x8200F9F4, 1e6f);
    PlaceF32(0x8200F978, 3.0f);  // least depth below
    block = Alloc(48);
    zones = Alloc(16 * 8);
    const uint32_t zone_record = Alloc(64);
    PlaceU32(0x82CDFF64, zone_record);
    PlaceU32(zone_record + 44, zones);
    point = Alloc(16);
  }
  void Entries(uint32_t count, uint32_t selected, uint8_t moved_mask = 0x0F) {
    for (uint32_t j = 0; j < 4; ++j) {
      SetHandle(block + 8 * j, j, 0, (moved_mask >> j) & 1);
      PlaceU16(block + 32 + 2 * j, static_cast<uint16_t>(j));
    }
    PlaceU8(block + 40, static_cast<uint8_t>(count));
    PlaceU8(block + 41, static_cast<uint8_t>(selected));
  }
  void Kind(uint32_t graph, uint8_t kind) { PlaceU8(U32(graphs[graph] + 8) + 3, kind); }
  void Zone(uint32_t id, uint16_t start, uint16_t end, uint16_t marks) {
    PlaceU16(zones + 16 * id + 4, start);
    PlaceU16(zones + 16 * id + 6, marks);
    PlaceU16(zones + 16 * id + 12, end);
  }
  uint32_t Choose(float y, uint64_t check = 0) {
    PlaceF32(point + 4, y);
    ctx.r3.u64 = block;
    ctx.r4.u64 = point;
    ctx.r5.u64 = check;
    sub_820C3C68(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t graphs[4] = {}, block = 0, zones = 0, point = 0;
  uint32_t offset = 0;
  // The offset of the reference from the start of an entry's zone.
  GuestDouble zone_offset{0x820AB130, [this](PPCContext& c, uint8_t* b) {
                            rex::StoreU32(b, c.r6.u32, offset);
                            rex::StoreU32(b, c.r7.u32, 30);
                          }};
};

TEST_F(RouteBlockTest, MarkingSetsTheMiddleThirdsOfTheOtherEntries) {
  Entries(4, 2);
  PlaceU16(U32(graphs[0] + 8), 50);  // entry 0's position number
  Zone(1, 30, 60, 0x1234);           // third 10: 10 < 20 < 20 fails
  Zone(2, 35, 65, 0x5234);           // 10 < 15 < 20: the selected entry's
  Zone(3, 40, 70, 0x9234);           // 10 < 10 fails
  ctx.r3.u64 = block;
  sub_820C4598(ctx, base());
  EXPECT_EQ(U16(zones + 16 + 6), 0x1234);
  EXPECT_EQ(U16(zones + 32 + 6), 0x9234);
  EXPECT_EQ(U16(zones + 48 + 6), 0x9234);
  Zone(3, 38, 70, 0x9234);  // third 10: 10 < 12 < 20, another entry's
  Zone(1, 49, 51, 0x0001);  // length 2: a middle third of width 0
  ctx.r3.u64 = block;
  sub_820C4598(ctx, base());
  EXPECT_EQ(U16(zones + 48 + 6), 0x5234);
  EXPECT_EQ(U16(zones + 16 + 6), 0x0001);
}

TEST_F(RouteBlockTest, SelectionByHeightWithoutZoneMarks) {
  struct Case {
    const char* what;
    uint32_t count, selected;
    uint8_t moved;
    float y;
    uint32_t result, selected_after;
  } cases[] = {
      {"the selected entry in band on a low kind is kept", 1, 0, 0x1, 3.0f, 1, 0},
      {"the nearest entry above is chosen", 4, 3, 0x0F, 12.0f, 1, 1},
      {"the nearest below, deep enough", 2, 0, 0x03, -4.0f, 1, 0},
      {"the nearest below, not deep enough", 2, 1, 0x03, -2.0f, 0, 1},
      {"no usable entry", 3, 2, 0x00, 3.0f, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Entries(c.count, c.selected, c.moved);
    for (uint32_t g = 0; g < 4; ++g) Zone(g, 0, 0, 0);
    EXPECT_EQ(Choose(c.y), c.result);
    EXPECT_EQ(U8(block + 41), c.selected_after);
  }
  // Without a usable entry the previously selected handle gets its moved bit.
  EXPECT_EQ(U8(block + 16 + 6), 0x01);
}

TEST_F(RouteBlockTest, SelectionPrefersNonEndNodesBelowAndRetriesAboveSideKinds) {
  // Both below; the nearer one (entry 0, 6 below) is an end node: the other is chosen.
  Entries(2, 0, 0x03);
  Kind(0, 5);
  EXPECT_EQ(Choose(-6.0f), 1u);
  EXPECT_EQ(U8(block + 41), 1);
  // The entry above is of kind 4: the band is searched again from the search start, which no
  // entry lies in, so the entry above stays selected.
  Kind(0, 0);
  Kind(1, 4);
  Entries(2, 0, 0x03);
  EXPECT_EQ(Choose(12.0f), 1u);
  EXPECT_EQ(U8(block + 41), 1);
}

TEST_F(RouteBlockTest, ZoneMarksChooseTheMarkedEntry) {
  offset = 3;
  Entries(3, 0, 0x07);
  Zone(1, 0, 0, 0x4000);
  Zone(2, 0, 0, 0x8000);
  // Entry 2's zone holds the reference and its node lies below the point: chosen.
  EXPECT_EQ(Choose(25.0f), 1u);
  EXPECT_EQ(U8(block + 41), 2);
  EXPECT_EQ(zone_offset.calls()[0].u32(3), block);
  EXPECT_EQ(zone_offset.calls()[1].u32(4), 2u);
  // Every other entry marked with bit 14 and near: back to entry 0.
  Zone(2, 0, 0, 0x4000);
  offset = 9;
  Entries(3, 2, 0x07);
  EXPECT_EQ(Choose(25.0f), 1u);
  EXPECT_EQ(U8(block + 41), 0);
  // One of them unmarked: no fallback, the nearest entry above is taken.
  Zone(1, 0, 0, 0);
  Entries(3, 1, 0x07);
  EXPECT_EQ(Choose(25.0f), 1u);
  EXPECT_EQ(U8(block + 41), 2);
}

}  // namespace
