// A racer's set of route handles: ranges entered and left, the set's limit of four, the update
// that moves every handle, and the placing of a new range's handle.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;
using rex::ppc::Call;
using Place = std::pair<uint32_t, uint16_t>;

// Three ranges: 0 covers route indexes 10..20, 1 covers 15..30, 2 wraps (start 4, finish 1)
// and, with six range ends, covers 4..7. Graph 0 has 13 nodes whose route index is their node
// number.
class HandleSetTest : public LinkGraphFixture {
 protected:
  HandleSetTest() {
    AddGraph(0, false, std::vector<Node>(13));
    const uint32_t table = Alloc(64);
    ranges = Alloc(48);
    PlaceU32(0x82CDFF64, table);
    PlaceU32(table + 24, 6);
    PlaceU32(table + 44, ranges);
    const uint16_t bounds[3][2] = {{10, 20}, {15, 30}, {4, 1}};
    for (uint32_t i = 0; i < 3; ++i) {
      location = Alloc(8);
      PlaceU16(location + 2, 2);
      PlaceU8(location + 5, 0);
      PlaceU32(ranges + 16 * i, location);
      PlaceU16(ranges + 16 * i + 4, bounds[i][0]);
      PlaceU16(ranges + 16 * i + 12, bounds[i][1]);
    }
    set = Alloc(48);
    position = Alloc(16);
  }
  // The set's ids and count after moving between two route indexes; `placed` lists the ranges
  // whose handle was placed.
  void Book(int32_t old_index, int32_t new_index) {
    placed.clear();
    GuestDouble place(0x820E6F08, [this, new_index](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, position);
      const uint32_t range = (c.r4.u32 - ranges) / 16;
      EXPECT_EQ(c.r5.u32, c.r4.u32 + 8);
      EXPECT_EQ(c.r6.s32, new_index);
      EXPECT_EQ(c.r7.u32, set + 8 * rex::LoadU8(b, set + 40));
      placed.push_back(range);
    });
    Call(ctx, base(), sub_820E70A0, set, old_index, new_index, position);
  }
  std::vector<uint16_t> Ids() const {
    std::vector<uint16_t> ids;
    for (uint32_t k = 1; k < U8(set + 40); ++k) ids.push_back(U16(set + 32 + 2 * k));
    return ids;
  }
  uint32_t set = 0, position = 0, ranges = 0, location = 0;
  std::vector<uint32_t> placed;
};

TEST_F(HandleSetTest, EnteringAndLeavingRangesAddsAndDropsHandles) {
  PlaceU8(set + 40, 1);
  Book(-1, 17);  // no route index before: both ranges around 17 are entered
  EXPECT_EQ(placed, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{0, 1}));

  Book(17, 17);
  EXPECT_TRUE(placed.empty());

  // Leaving range 0 moves the last handle into its place; the current index on the last slot
  // moves one down.
  SetHandle(set + 16, 0, 9, 0x01);
  PlaceU8(set + 41, 2);
  Book(17, 25);
  EXPECT_TRUE(placed.empty());
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{1}));
  EXPECT_EQ(Where(base(), set + 8), (Place{0, 9}));
  EXPECT_EQ(U8(set + 41), 1);

  // The wrapping range holds 4..7 only (its finish plus the six range ends).
  Book(25, 7);
  EXPECT_EQ(placed, (std::vector<uint32_t>{2}));
  EXPECT_EQ(Ids(), (std::vector<uint16_t>{2}));
  Book(7, 8);
  EXPECT_TRUE(Ids().empty());
}

TEST_F(HandleSetTest, AFullSetTakesNoFurtherRange) {
  PlaceU8(set + 40, 4);
  for (uint32_t k = 1; k < 4; ++k) PlaceU16(set + 32 + 2 * k, 9);
  Book(-1, 17);
  EXPECT_TRUE(placed.empty());
  EXPECT_EQ(U8(set + 40), 4);
}

TEST_F(HandleSetTest, TheUpdateMovesTheCurrentHandleThenSearchesForTheOthers) {
  PlaceU8(set + 40, 3);
  PlaceU8(set + 41, 1);
  for (uint16_t k = 0; k < 3; ++k) SetHandle(set + 8 * k, 0, static_cast<uint16_t>(12 + k), 0x00);
  std::vector<std::pair<char, uint16_t>> moves;
  GuestDouble walk(0x820C35E0, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r3.u32, c.r5.u32);
    EXPECT_EQ(c.r6.u32 | c.r7.u32, 0u);
    moves.push_back({'w', Where(b, c.r3.u32).second});
  });
  GuestDouble search(0x820D85F0, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(rex::LoadU8(b, c.r3.u32 + 6) & 1, 1);  // marked valid first
    moves.push_back({'s', Where(b, c.r3.u32).second});
    if (c.r3.u32 == set) rex::StoreU16(b, set + 4, 5);  // handle 0 moves to route index 5
  });
  std::vector<std::pair<int32_t, int32_t>> booked;
  GuestDouble book(0x820E70A0, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, set);
    EXPECT_EQ(c.r6.u32, position);
    booked.push_back({c.r4.s32, c.r5.s32});
  });
  Call(ctx, base(), sub_820E7360, set, position, 1u);
  EXPECT_EQ(moves, (std::vector<std::pair<char, uint16_t>>{{'w', 13}, {'s', 12}, {'s', 14}}));
  EXPECT_EQ(booked, (std::vector<std::pair<int32_t, int32_t>>{{12, 5}}));
}

TEST_F(HandleSetTest, ANewRangeHandleIsTriedFromTheStartThenFromTheEndsAndQuarters) {
  // The range start lies at node 2 with route index 10; the new index 15 steps it to node 7.
  const uint32_t out = Alloc(8);
  for (int succeed_at : {0, 1, 5, -1}) {
    SCOPED_TRACE(succeed_at);
    std::vector<uint16_t> tries;
    GuestDouble walk(0x820C35E0, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r4.u32, position);
      EXPECT_EQ(c.r5.u32, out);
      const bool ok = static_cast<int>(tries.size()) == succeed_at;
      tries.push_back(Where(b, c.r3.u32).second);
      rex::StoreU64(b, out, rex::LoadU64(b, c.r3.u32));
      rex::StoreU8(b, out + 6, ok ? 1 : 0);
    });
    Call(ctx, base(), sub_820E6F08, position, ranges, ranges + 8, 15u, out);
    const std::vector<uint16_t> all{7, 2, 12, 4, 6, 8};
    const size_t made = succeed_at < 0 ? all.size() : static_cast<size_t>(succeed_at) + 1;
    EXPECT_EQ(tries, std::vector<uint16_t>(all.begin(), all.begin() + made));
    EXPECT_EQ(U8(out + 6) & 1, succeed_at < 0 ? 0 : 1);
  }
}

}  // namespace
