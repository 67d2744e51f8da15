// The racer's lateral scan: the cross-section at the racer and the marking of road pieces into
// the bins across it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "tests/game/world/stream/link_graph_fixture.h"

namespace {

using morvane::test::LinkGraphFixture;

constexpr uint32_t kScan = 16304;

// A road along z: section i of graph 0 joins (-2, 0, 4i) and (2, 0, 4i). Graph 1 lies beside
// it, from (2, 0, 4i) to (6, 0, 4i), joined to graph 0 through slot 1.
class LateralScanTest : public LinkGraphFixture {
 protected:
  LateralScanTest() {
    SetPoints({{-2, 0, 0},
               {2, 0, 0},
               {-2, 0, 4},
               {2, 0, 4},
               {6, 0, 0},
               {6, 0, 4},
               {1, 0, 0},
               {3, 0, 0},
               {1, 0, 4},
               {3, 0, 4}});
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D594, 0.01f);
    player = Alloc(19200);
    scan = player + kScan;
    PlaceU32(scan + 80, player);
    PlaceU8(player + 15165, 0);
    PlaceF32(player + 15168, 0.5f);
    const uint32_t sim = Alloc(1024), transform = Alloc(64);
    PlaceU32(player + 18240, sim);
    PlaceU32(sim + 516, transform);
    PlaceVec3(transform + 48, 0.5f, 1.0f, 2.0f);
  }
  void Measure() {
    ctx.r3.u64 = scan;
    ctx.r4.u64 = 0x5555;
    sub_820C1EA8(ctx, base());
  }
  uint32_t player = 0, scan = 0;
};

TEST_F(LateralScanTest, CrossSectionFromTheEdgesOfTheRoadPiece) {
  struct Case {
    const char* what;
    bool neighbour;
    float width, beyond_first, beyond_second, p2x;
  } cases[] = {
      {"one piece", false, 4.0f, 2.5f, 1.5f, 2.0f},
      {"with a piece beside it through slot 1", true, 8.0f, 2.5f, 5.5f, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddGraph(0, false, {{0, 0xFF, static_cast<uint8_t>(c.neighbour ? 1 : 0xFF), 0, 0}, {}},
             {{0, 1}, {2, 3}, {2, 3}});
    AddGraph(1, false, {{0, 0, 0xFF, 0, 0}, {}}, {{1, 4}, {3, 5}, {3, 5}});
    SetHandle(player + 15124, 0, 0, 0x01);
    Measure();
    EXPECT_EQ(F32(scan + 0), -2.0f);
    EXPECT_EQ(F32(scan + 8), 2.0f);  // halfway along the node
    EXPECT_EQ(F32(scan + 16), c.p2x);
    EXPECT_EQ(F32(scan + 48), -1.0f);
    EXPECT_EQ(F32(scan + 52), 0.0f);
    EXPECT_EQ(F32(scan + 64), c.width);
    EXPECT_EQ(F32(scan + 68), c.beyond_first);
    EXPECT_EQ(F32(scan + 72), c.beyond_second);
    EXPECT_EQ(F32(scan + 32), 0.5f);
    EXPECT_EQ(F32(scan + 68) + F32(scan + 72), F32(scan + 64));
  }
}

TEST_F(LateralScanTest, DegenerateSectionsAndTheFallbackDirection) {
  // The first and second points are one point at the start: measured at the end of the node.
  SetPoints({{0, 0, 0}, {0, 0, 0}, {-2, 0, 4}, {2, 0, 4}});
  AddGraph(0, false, {{}, {}}, {{0, 0}, {2, 3}, {2, 3}});
  SetHandle(player + 15124, 0, 0, 0x01);
  Measure();
  EXPECT_EQ(F32(scan + 8), 4.0f);
  EXPECT_EQ(F32(scan + 64), 4.0f);
  // Edge points that differ only in height: the direction is the racer's direction across G.
  SetPoints({{0, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 3, 4}});
  PlaceVec3(0x8268E5F0, 0, 1, 0);
  PlaceVec3(player + 15184, 0, 0, 2);  // F x G = (-2, 0, 0)
  Measure();
  EXPECT_EQ(F32(scan + 48), -1.0f);
  EXPECT_EQ(F32(scan + 64), 2.0f);
  // Nothing to measure across at all: the direction stays zero rather than not a number.
  PlaceVec3(player + 15184, 0, 0, 0);
  Measure();
  EXPECT_EQ(F32(scan + 48), 0.0f);
  EXPECT_EQ(F32(scan + 64), 0.0f);
}

class LateralMarkingTest : public LateralScanTest {
 protected:
  LateralMarkingTest() {
    PlaceF32(0x825E24D0, 10.0f);
    PlaceF32(0x8200ED38, 1.0f);
    PlaceF32(0x8200ED3C, 2.0f);
    PlaceF32(0x820063D8, 1.0f);
    PlaceF32(0x8200ED40, 1.0f);
    PlaceF32(0x8200D5F4, 100.0f);
    PlaceF64(0x8200ED58, 100.0);
    PlaceF32(0x8200ED4C, 0.0f);
    PlaceF64(0x8200ED50, 0.0);
    PlaceF32(0x8200ED48, 10.0f);
    PlaceF32(0x8200ED44, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceVec3(scan + 16, 2, 0, 2);
    PlaceVec3(scan + 48, -1, 0, 0);
    PlaceF32(scan + 72, 1.5f);
    Reset();
    handle = Alloc(8);
  }
  void Reset() {
    for (uint32_t i = 0; i < 256; ++i) {
      PlaceU8(scan + 84 + i, 0);
      PlaceU8(scan + 340 + i, 255);
      PlaceU16(scan + 596 + 2 * i, 1000);
    }
  }
  void Mark(float level, float second) {
    ctx.r3.u64 = scan;
    ctx.r4.u64 = handle;
    ctx.f1.f64 = level;
    ctx.f2.f64 = second;
    sub_820C1A50(ctx, base());
  }
  std::vector<uint32_t> Marked() const {
    std::vector<uint32_t> bins;
    for (uint32_t i = 0; i < 256; ++i) {
      if (U8(scan + 84 + i) != 0) bins.push_back(i);
    }
    return bins;
  }
  uint32_t handle = 0;
};

// A piece from x = 1 to x = 3 covers bins 128 + 10 (x - 0.5): 133 to 153.
TEST_F(LateralMarkingTest, PiecesLowerTheBinsTheyCover) {
  AddGraph(2, false, {{0, 0, 0xFF, 0, 0}, {}}, {{6, 7}, {8, 9}, {8, 9}});
  AddGraph(3, false, {{}}, {{0, 0}, {0, 0}});
  SetHandle(handle, 2, 0, 0x01);
  Mark(5.0f, 3.0f);
  const std::vector<uint32_t> bins = Marked();
  ASSERT_EQ(bins.size(), 21u);
  EXPECT_EQ(bins.front(), 133u);
  EXPECT_EQ(bins.back(), 153u);
  EXPECT_EQ(U8(scan + 84 + 140), 1);  // a link in slot 0 only
  EXPECT_EQ(U8(scan + 340 + 140), 10);
  EXPECT_EQ(U16(scan + 596 + 280), 30);
  // The same piece again changes nothing; a nearer one with links both ways lowers the level.
  Mark(5.0f, 3.0f);
  EXPECT_EQ(U8(scan + 340 + 140), 10);
  AddGraph(2, false, {{0, 0, 3, 0, 0}, {}}, {{6, 7}, {8, 9}, {8, 9}});
  Mark(2.0f, 200.0f);
  EXPECT_EQ(U8(scan + 84 + 140), 2);
  EXPECT_EQ(U8(scan + 340 + 140), 4);
  EXPECT_EQ(U16(scan + 596 + 280), 30);  // 200 is not below 30

  // A piece beyond the scan on one side marks nothing; one reversed marks nothing.
  Reset();
  SetPoints({{-2, 0, 0},
             {2, 0, 0},
             {-2, 0, 4},
             {2, 0, 4},
             {6, 0, 0},
             {6, 0, 4},
             {50, 0, 0},
             {50, 0, 0},
             {50, 0, 4},
             {50, 0, 4}});
  Mark(5.0f, 3.0f);
  EXPECT_TRUE(Marked().empty());
  SetPoints({{-2, 0, 0},
             {2, 0, 0},
             {-2, 0, 4},
             {2, 0, 4},
             {6, 0, 0},
             {6, 0, 4},
             {3, 0, 0},
             {1, 0, 0},
             {3, 0, 4},
             {1, 0, 4}});
  Mark(5.0f, 3.0f);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(LateralMarkingTest, WalkMarksTheEndNodesAcrossOneSlot) {
  // Graph 2 (the start, an end node itself) links through slot 1 to graph 4 (end kind, piece
  // x 1..3), which links on to graph 5 (plain) and graph 6 (end kind, x 3..6 no: reuses 1..3).
  AddGraph(2, false, {{5, 0xFF, 4, 0, 0}, {}}, {{0, 1}, {2, 3}, {2, 3}});
  AddGraph(4, false, {{7, 0xFF, 5, 0, 0}, {}}, {{6, 7}, {8, 9}, {8, 9}});
  AddGraph(5, false, {{0, 0xFF, 0xFF, 0, 0}, {}}, {{1, 4}, {3, 5}, {3, 5}});
  SetHandle(handle, 2, 0, 0x01);
  ctx.r3.u64 = scan;
  ctx.r4.u64 = handle;
  ctx.r5.u64 = 1;
  ctx.f1.f64 = 5.0;
  ctx.f2.f64 = 3.0;
  sub_820C1DD0(ctx, base());
  const std::vector<uint32_t> bins = Marked();
  ASSERT_EQ(bins.size(), 21u);  // graph 4 only: the start and the plain graph 5 are not marked
  EXPECT_EQ(bins.front(), 133u);
  EXPECT_EQ(U8(scan + 84 + 133), 1);
}

}  // namespace
