// Stamping an obstacle into the 256-bin lateral map of a lane map block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::LinkGraphFixture;

constexpr uint32_t kTags = 0x54, kTimes = 0x154, kDistances = 0x254;
constexpr uint8_t kTag = 0x2D;

// One lane of 8 nodes along x, 8 wide across z (section i from (4i, 0, 0) to (4i, 0, 8)); the
// racer's current route handle is node 0. Lateral coordinates come out as z - 4, a box of
// heading (1, 0, 0) is 1 wide on each side, and there are 8 bins per unit: an obstacle at
// lateral c covers bins trunc(8 (c - 1)) + 127 to trunc(8 (c + 1)) + 129.
class LateralMapStampTest : public LinkGraphFixture {
 protected:
  LateralMapStampTest() {
    std::vector<std::vector<float>> points;
    std::vector<std::pair<uint16_t, uint16_t>> sections;
    for (uint16_t i = 0; i <= 8; ++i) {
      points.push_back({4.0f * i, 0.0f, 0.0f});
      points.push_back({4.0f * i, 0.0f, 8.0f});
      sections.push_back({static_cast<uint16_t>(2 * i), static_cast<uint16_t>(2 * i + 1)});
    }
    SetPoints(points);
    AddGraph(0, false, std::vector<Node>(8), sections);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E5F0, 0.0f, 1.0f, 0.0f);  // up
    PlaceF32(0x825E24D0, 8.0f);               // bins per unit
    PlaceF32(0x8201105C, 1.0f);               // nodes per unit of look-ahead
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8202C4F8, 0.375f);
    PlaceF32(0x8200ED28, -0.001f);  // widths in [-0.001, 0.001] are degenerate
    PlaceF32(0x8200D574, 0.001f);
    PlaceF32(0x8200D5F0, 250.0f);  // time target of the blend
    PlaceF32(0x8200D5F4, 500.0f);  // distance target of the blend and cap threshold
    PlaceF32(0x8200F9B0, 1.0f);
    PlaceF32(0x8200ED38, 0.5f);  // a stored time code t stands for t / 2
    PlaceF32(0x8200ED3C, 2.0f);
    PlaceF32(0x820063D8, 1.0f);
    PlaceF32(0x8200ED40, 0.25f);  // a stored distance code d stands for d / 4
    PlaceF32(0x8200ED4C, 10.0f);
    PlaceF64(0x8200ED58, 450.0);
    PlaceF64(0x8200ED50, 12.0);
    PlaceF32(0x8200ED48, 4.0f);
    PlaceF32(0x8200ED44, 1.0f);

    racer = Alloc(19200);
    SetHandle(racer + 15124, 0, 0, 0x01);
    PlaceU8(racer + 15165, 0);
    block = Alloc(0x254 + 512);
    PlaceF32(block + 0x40, 8.0f);  // road width
    PlaceF32(block + 0x44, 4.0f);  // to the direction-0 edge
    PlaceF32(block + 0x48, 4.0f);  // to the direction-1 edge
    PlaceF32(block + 0x4C, 0.0f);
    PlaceU32(block + 0x50, racer);
    for (uint32_t i = 0; i < 256; ++i) {
      PlaceU8(block + kTags + i, 0x11);
      PlaceU8(block + kTimes + i, 200);
      PlaceU16(block + kDistances + 2 * i, 400);
    }
    p1 = Alloc(16);
    p2 = Alloc(16);
    h1 = Alloc(16);
    h2 = Alloc(16);
    box = Alloc(32);
    PlaceVec3(h1, 1.0f, 0.0f, 0.0f);
    PlaceVec3(h2, 1.0f, 0.0f, 0.0f);
    PlaceF32(box, 1.0f);  // 2 wide across its own lateral axis
    PlaceF32(box + 0x10, -1.0f);
    PlaceF32(box + 8, 3.0f);
    PlaceF32(box + 0x18, -3.0f);
  }

  // Stamps P2 at lateral c2 and P1 at c1 with the walk's result word `walk_result`.
  void Stamp(float c2, float c1, float distance, float time, float look_ahead = 0.0f,
             uint32_t walk_result = 0) {
    PlaceVec3(p2, 9.0f, 5.0f, c2 + 4.0f);
    PlaceVec3(p1, 11.0f, -5.0f, c1 + 4.0f);
    walked.clear();
    GuestDouble walk(0x820C35E0, [&](PPCContext& x, uint8_t* b) {
      walked.push_back(Where(b, x.r3.u32).second);
      EXPECT_EQ(x.r4.u32, p2);
      EXPECT_EQ(x.r6.u64 & 0xFF, 1u);
      EXPECT_EQ(x.r7.u64 & 0xFF, 0u);
      rex::StoreU64(b, x.r5.u32, rex::LoadU64(b, x.r3.u32) & ~0x100ull);
      rex::StoreU32(b, x.r8.u32, walk_result);
    });
    GuestDouble across(0x820D66D0, [](PPCContext& x, uint8_t* b) {
      rex::StoreVec3(b, x.r4.u32, {0.0f, 0.0f, -1.0f});
    });
    GuestDouble forward(0x820C3418, [](PPCContext& x, uint8_t* b) {
      rex::StoreVec3(b, x.r4.u32, {1.0f, 0.0f, 0.0f});
    });
    rex::StoreU32(base(), ctx.r1.u32 + 0x54, h1);
    rex::StoreU32(base(), ctx.r1.u32 + 0x5C, box);
    ctx.r3.u64 = block;
    ctx.r4.u64 = 0x100 | kTag;  // only the low byte is the tag
    ctx.r8.u64 = p2;
    ctx.r9.u64 = p1;
    ctx.r10.u64 = h2;
    ctx.f1.f64 = look_ahead;
    ctx.f2.f64 = distance;
    ctx.f3.f64 = time;
    sub_820E4A88(ctx, base());
  }
  // Bins whose time code changed, as [first, last], or {-1, -1}.
  std::pair<int, int> Written() const {
    int first = -1, last = -1;
    for (int i = 0; i < 256; ++i) {
      if (U8(block + kTimes + i) != 200) {
        if (first < 0) first = i;
        last = i;
      }
    }
    return {first, last};
  }

  uint32_t racer = 0, block = 0, p1 = 0, p2 = 0, h1 = 0, h2 = 0, box = 0;
  std::vector<uint16_t> walked;
};

TEST_F(LateralMapStampTest, TheCoveredRangeIsWrittenOneBinWiderOrDroppedWhole) {
  struct Case {
    const char* name;
    float c2, c1;
    std::pair<int, int> bins;
  };
  const Case cases[] = {
      {"centred", 0.0f, 0.0f, {119, 137}},
      {"P1 right of P2", -2.0f, 2.0f, {103, 153}},
      {"P2 right of P1", 2.0f, -2.0f, {103, 153}},
      {"right end clipped at bin 255", 14.875f, 14.875f, {238, 255}},
      {"right end past the map", 15.0f, 0.0f, {-1, -1}},
      {"left end clipped at bin 0", -15.0f, -15.0f, {0, 17}},
      {"left end past the map", 0.0f, -15.25f, {-1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 256; ++i) PlaceU8(block + kTimes + i, 200);
    Stamp(c.c2, c.c1, 40.0f, 30.0f);
    EXPECT_EQ(Written(), c.bins);
    if (c.bins.first >= 0) {
      EXPECT_EQ(U8(block + kTags + c.bins.first), kTag);
      EXPECT_EQ(U8(block + kTimes + c.bins.second), 60);
      EXPECT_EQ(U16(block + kDistances + 2 * c.bins.second), 160);
    }
  }
}

TEST_F(LateralMapStampTest, EachCodeIsReplacedOnlyByAStrictlySmallerOne) {
  // Bin 120: stored time 30 stands for 15, above the obstacle's 30 - kept with its tag, while
  // the distance code is lowered. Bin 121: time 60 stands for 30, equal - kept. Bin 122:
  // distance 160 stands for 40, equal - kept.
  PlaceU8(block + kTimes + 120, 30);
  PlaceU8(block + kTimes + 121, 60);
  PlaceU16(block + kDistances + 2 * 122, 160);
  Stamp(0.0f, 0.0f, 40.0f, 30.0f);
  EXPECT_EQ(U8(block + kTags + 120), 0x11);
  EXPECT_EQ(U8(block + kTimes + 120), 30);
  EXPECT_EQ(U16(block + kDistances + 2 * 120), 160);
  EXPECT_EQ(U8(block + kTags + 121), 0x11);
  EXPECT_EQ(U8(block + kTimes + 121), 60);
  EXPECT_EQ(U8(block + kTags + 122), kTag);
  EXPECT_EQ(U8(block + kTimes + 122), 60);
  EXPECT_EQ(U16(block + kDistances + 2 * 122), 160);
  // Outside the range nothing changes.
  EXPECT_EQ(U8(block + kTags + 118), 0x11);
  EXPECT_EQ(U16(block + kDistances + 2 * 138), 400);
}

TEST_F(LateralMapStampTest, CodesAreBlendedAndTheDistanceCodeIsCappedAndFloored) {
  struct Case {
    const char* name;
    float blend, distance, time;
    int16_t stored_distance;
    uint8_t time_code;
    uint16_t distance_code;
  };
  const Case cases[] = {
      // 0 + (250 - 0) / 2 = 125; 40 + (500 - 40) / 2 = 270.
      {"half blend", 0.5f, 40.0f, 0.0f, 400 * 3, 250, 1080},
      {"above the cap threshold", 0.0f, 600.0f, 30.0f, 4000, 60, 1800},
      {"below the floor threshold", 0.0f, 5.0f, 30.0f, 400, 60, 48},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceF32(block + 0x4C, c.blend);
    for (uint32_t i = 0; i < 256; ++i) {
      PlaceU8(block + kTimes + i, 255);
      PlaceU16(block + kDistances + 2 * i, static_cast<uint16_t>(c.stored_distance));
    }
    Stamp(0.0f, 0.0f, c.distance, c.time);
    EXPECT_EQ(U8(block + kTimes + 130), static_cast<uint8_t>(c.time_code));
    EXPECT_EQ(U16(block + kDistances + 2 * 130), c.distance_code);
  }
}

TEST_F(LateralMapStampTest, TheProbeLooksAheadAndANegativeDistanceCountsAsZero) {
  for (auto [look_ahead, node] : {std::pair<float, uint16_t>{-5.0f, 0}, {3.5f, 3}, {20.0f, 7}}) {
    SCOPED_TRACE(look_ahead);
    Stamp(0.0f, 0.0f, 40.0f, 30.0f, look_ahead);
    EXPECT_EQ(walked, std::vector<uint16_t>{node});
  }
}

TEST_F(LateralMapStampTest, AnUnconnectedObstacleIsMeasuredFromTheRoadEdges) {
  // The walk reports no lateral connection. P2 at z = 2 lies beyond half the road width from
  // the direction-1 edge, so it is measured from the direction-0 edge (4 - 1 away here):
  // C2 = 2 - 3 = -1; P1 at z = 6 gives C1 = 4 - (8 - 6) = 2. Bins from trunc(8 (-1 - 1)) + 127
  // to trunc(8 (2 + 1)) + 129.
  PlaceF32(block + 0x44, 3.0f);
  Stamp(-2.0f, 2.0f, 40.0f, 30.0f, 0.0f, 5);
  EXPECT_EQ(Written(), (std::pair<int, int>{111, 153}));
  // Connected, the same poses are measured lane by lane: C2 = -2.
  for (uint32_t i = 0; i < 256; ++i) PlaceU8(block + kTimes + i, 200);
  Stamp(-2.0f, 2.0f, 40.0f, 30.0f);
  EXPECT_EQ(Written(), (std::pair<int, int>{103, 153}));
}

}  // namespace
