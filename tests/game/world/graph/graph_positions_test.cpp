// Positions along the link graph: order, distance, index difference and course ranges.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kLinkEntries = 0x82AB6FB4;
constexpr uint32_t kOrderSpan = 0x82CDFF88;
constexpr uint32_t kTableWord = 0x82CDFF64;
constexpr uint32_t kZero = 0x82000B30;

uint32_t Slot(uint32_t entry) { return kLinkEntries + 8 * entry; }

// Chain 0 has ten nodes with course positions 100 i and running distances 10 (k + 1) + 0.5 at
// the end of node k's segment; chain 1 has one node.
class PositionTest : public GuestTest {
 protected:
  PositionTest() {
    for (uint32_t entry = 0; entry < 2; ++entry) {
      const uint32_t n = entry == 0 ? 10 : 1;
      chain[entry] = Alloc(16);
      const uint32_t nodes = Alloc(10 * n), distances = Alloc(8 * n);
      PlaceU32(chain[entry] + 4, distances);
      PlaceU32(chain[entry] + 8, nodes);
      PlaceU16(chain[entry] + 12, static_cast<uint16_t>(n));
      for (uint32_t i = 0; i < n; ++i) {
        PlaceU16(nodes + 10 * i, static_cast<uint16_t>(100 * i));
        PlaceF32(distances + 8 * i, 10.0f * (i + 1) + 0.5f);
      }
      PlaceU32(Slot(entry), chain[entry]);
    }
    a = Alloc(8);
    b = Alloc(8);
  }
  void SetHandle(uint32_t at, uint32_t entry, uint16_t node, uint8_t flags) {
    PlaceU32(at, Slot(entry));
    PlaceU16(at + 4, node);
    PlaceU8(at + 6, flags);
    PlaceU8(at + 7, 0);
  }
  void SetPosition(uint32_t entry, uint16_t node, int16_t position) {
    PlaceU16(U32(chain[entry] + 8) + 10 * node, static_cast<uint16_t>(position));
  }
  void Closed(bool closed) { PlaceU8(chain[0] + 14, closed ? 1 : 0); }

  uint32_t chain[2] = {}, a = 0, b = 0;
};

TEST_F(PositionTest, OrderTestByNodeIndexOrCoursePosition) {
  struct Case {
    const char* what;
    uint8_t mode;
    bool closed;
    uint32_t entry_b;
    uint16_t node_a, node_b;
    int16_t pos_a, pos_b;
    int32_t span;
    uint64_t ahead;
  } cases[] = {
      {"equal handles", 0, false, 0, 4, 4, 0, 0, 0, 1},
      {"B further on", 0, true, 0, 4, 7, 0, 0, 0, 1},
      {"B behind", 0, false, 0, 4, 3, 0, 0, 0, 0},
      {"B behind on a closed chain", 0, true, 0, 9, 0, 0, 0, 0, 0},
      {"another chain slot", 0, false, 1, 4, 0, 0, 0, 0, 1},
      {"course: 30 ahead", 2, false, 0, 1, 2, 500, 530, 100, 1},
      {"course: 60 ahead", 2, false, 0, 1, 2, 500, 560, 100, 0},
      {"course: 60 behind", 2, false, 0, 1, 2, 500, 440, 100, 1},
      {"course: 30 behind", 2, false, 0, 1, 2, 500, 470, 100, 0},
      {"course: the window is half the span, toward zero", 2, false, 0, 1, 2, 0, 49, 99, 0},
      {"course: a negative span, level", 2, false, 0, 1, 2, 70, 70, -100, 0},
      {"course: positions are signed", 2, false, 0, 1, 2, -20, 10, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Closed(c.closed);
    SetHandle(a, 0, c.node_a, static_cast<uint8_t>(c.mode | 1));
    SetHandle(b, c.entry_b, c.node_b, 0x01);
    SetPosition(0, c.node_a, c.pos_a);
    SetPosition(0, c.node_b, c.pos_b);
    PlaceU32(kOrderSpan, static_cast<uint32_t>(c.span));
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820AAF40(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.ahead);
  }
}

TEST_F(PositionTest, DistanceAlongTheChain) {
  PlaceF32(kZero, 0.25f);  // the distance at node 0
  struct Case {
    uint16_t node_a, node_b;
    float distance;
  } cases[] = {
      {0, 3, 30.5f - 0.25f},
      {2, 5, 50.5f - 20.5f},
      {4, 4, 0.0f},
      {5, 2, 20.5f + (100.5f - 50.5f)},  // round the chain: D(2) + (Len - D(5))
      {9, 0, 0.25f + (100.5f - 90.5f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.node_a << " -> " << c.node_b);
    SetHandle(a, 0, c.node_a, 1);
    SetHandle(b, 1, c.node_b, 1);  // B's index is taken in A's chain
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820AB040(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.distance);
  }
}

TEST_F(PositionTest, IndexDifferenceWrapsOnClosedChains) {
  struct Case {
    bool closed;
    uint16_t node_a, node_b;
    int32_t diff;
  } cases[] = {
      {true, 1, 8, 3}, {true, 8, 1, -3}, {true, 6, 1, -5},  {true, 1, 6, -5},
      {true, 4, 2, 2}, {true, 2, 4, -2}, {false, 1, 8, -7}, {false, 8, 1, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closed << " " << c.node_a << " " << c.node_b);
    Closed(c.closed);
    SetHandle(a, 0, c.node_a, 1);
    SetHandle(b, 0, c.node_b, 1);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820AB0D0(ctx, base());
    EXPECT_EQ(static_cast<int32_t>(ctx.r3.u32), c.diff);
  }
}

TEST_F(PositionTest, CourseRangeLengthAndOffset) {
  const uint32_t table = Alloc(64), ranges = Alloc(16 * 4), owner = Alloc(48);
  PlaceU32(kTableWord, table);
  PlaceU32(table + 8, 1000);
  PlaceU32(table + 44, ranges);
  PlaceU16(ranges + 16 * 2 + 4, 900);  // range 2 runs across the origin
  PlaceU16(ranges + 16 * 2 + 12, 100);
  PlaceU16(ranges + 16 * 3 + 4, 100);
  PlaceU16(ranges + 16 * 3 + 12, 300);
  PlaceU16(owner + 32 + 2 * 1, 2);
  PlaceU16(owner + 32 + 2 * 4, 3);
  struct Case {
    uint32_t slot;
    int32_t position;
    int32_t offset, length;
  } cases[] = {
      {1, 950, 50, 200}, {1, 50, 150, 200},  {1, 900, 0, 200},
      {4, 50, -50, 200}, {4, 250, 150, 200}, {4, 400, 300, 200},
  };
  const uint32_t offset = Alloc(4), length = Alloc(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.position);
    ctx.r3.u64 = owner;
    ctx.r4.u64 = c.slot;
    ctx.r5.s64 = c.position;
    ctx.r6.u64 = offset;
    ctx.r7.u64 = length;
    sub_820AB130(ctx, base());
    EXPECT_EQ(static_cast<int32_t>(U32(offset)), c.offset);
    EXPECT_EQ(static_cast<int32_t>(U32(length)), c.length);
  }
  // Slot 0: no range, and no table is read.
  PlaceU32(kTableWord, 0);
  ctx.r3.u64 = owner;
  ctx.r4.u64 = 0;
  ctx.r5.s64 = 5;
  ctx.r6.u64 = offset;
  ctx.r7.u64 = length;
  sub_820AB130(ctx, base());
  EXPECT_EQ(U32(offset), 0xFFFFFFFFu);
  EXPECT_EQ(U32(length), 0xFFFFFFFFu);
}

}  // namespace
