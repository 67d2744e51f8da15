// The link graph walker and its loops, node tests, the handle setter, point fetches, the index
// wrap and the running distance, over a small graph of three chains.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kLinkEntries = 0x82AB6FB4;
constexpr uint32_t kLinkEntryCount = 0x82CDFF78;
constexpr uint32_t kLinkPoints = 0x82CDFF74;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint8_t kNone = 0xFF;

uint32_t Slot(uint32_t entry) { return kLinkEntries + 8 * entry; }

struct Node {
  uint8_t kind;
  uint8_t link0, link1;
  uint16_t target0, target1;
  uint16_t first_point, second_point;
};

// A graph fixture. Chain A (entry 0, open): A1 links in direction 0 to B2, A2 in direction 1 to
// C0. Chain B (entry 1, closed): B2 links in direction 0 to A3; B0 links to itself. Chain C
// (entry 2, open): end nodes C0 (kind 5) -> C1 (kind 7) -> A3 in direction 0; C2 is an end
// node without links.
class LinkGraphTest : public GuestTest {
 protected:
  LinkGraphTest() {
    points = Alloc(16 * 8);
    PlaceU32(kLinkPoints, points);
    for (uint32_t i = 0; i < 8; ++i) {
      PlaceVec3(points + 16 * i, 1.5f * i, -2.25f * i, 100.0f + i);
      PlaceU32(points + 16 * i + 12, 0xC0DE0000 + i);
    }
    AddChain(0, false,
             {{0, kNone, kNone, 0, 0, 0, 1},
              {0x18, 1, kNone, 2, 0, 2, 3},
              {2, kNone, 2, 0, 0, 4, 4},
              {0, kNone, kNone, 0, 0, 5, 6}});
    AddChain(1, true,
             {{0, 1, kNone, 0, 0, 0, 0}, {0, kNone, kNone, 0, 0, 1, 1}, {0, 0, kNone, 3, 0, 7, 7}});
    AddChain(
        2, false,
        {{5, 2, kNone, 1, 0, 0, 0}, {7, 0, kNone, 3, 0, 0, 0}, {0xFD, kNone, kNone, 0, 0, 0, 0}});
    PlaceU32(kLinkEntryCount, 3);
    handle = Alloc(8);
    out = Alloc(8);
  }

  void AddChain(uint32_t entry, bool closed, const std::vector<Node>& nodes) {
    const uint32_t n = static_cast<uint32_t>(nodes.size());
    const uint32_t chain = Alloc(16), pairs = Alloc(4 * n + 4), nodes_at = Alloc(10 * n),
                   distances = Alloc(8 * n);
    PlaceU32(chain, pairs);
    PlaceU32(chain + 4, distances);
    PlaceU32(chain + 8, nodes_at);
    PlaceU16(chain + 12, static_cast<uint16_t>(n));
    PlaceU8(chain + 14, closed ? 1 : 0);
    for (uint32_t i = 0; i < n; ++i) {
      const Node& node = nodes[i];
      const uint32_t at = nodes_at + 10 * i;
      PlaceU16(at, static_cast<uint16_t>(10 * i));
      PlaceU8(at + 2, 0xEE);
      PlaceU8(at + 3, node.kind);
      PlaceU8(at + 4, node.link0);
      PlaceU8(at + 5, node.link1);
      PlaceU16(at + 6, node.target0);
      PlaceU16(at + 8, node.target1);
      PlaceU16(pairs + 4 * i, node.first_point);
      PlaceU16(pairs + 4 * i + 2, node.second_point);
    }
    PlaceU32(Slot(entry), chain);
    PlaceU32(Slot(entry) + 4, 0xDEADBEEF);
    chains[entry] = chain;
  }

  void SetHandle(uint32_t at, uint32_t entry, uint16_t node, uint8_t flags, uint8_t tail = 0x5A) {
    PlaceU32(at, Slot(entry));
    PlaceU16(at + 4, node);
    PlaceU8(at + 6, flags);
    PlaceU8(at + 7, tail);
  }
  void ExpectHandle(uint32_t at, uint32_t entry, uint16_t node, uint8_t flags) {
    EXPECT_EQ(U32(at), Slot(entry));
    EXPECT_EQ(U16(at + 4), node);
    EXPECT_EQ(U8(at + 6), flags);
  }
  void Walk(uint32_t from, uint32_t direction, uint32_t to, uint64_t stop) {
    ctx.r3.u64 = from;
    ctx.r4.u64 = direction;
    ctx.r5.u64 = to;
    ctx.r6.u64 = stop;
    sub_820A8720(ctx, base());
  }

  uint32_t points = 0, handle = 0, out = 0;
  uint32_t chains[3] = {};
};

TEST_F(LinkGraphTest, WalkerStepsAcrossALinkOrFailsInPlace) {
  struct Case {
    const char* what;
    uint32_t entry;
    uint16_t node;
    uint32_t direction;
    uint64_t stop;
    bool moves;
    uint32_t to_entry;
    uint16_t to_node;
  } cases[] = {
      {"a link in direction 0", 0, 1, 0, 0, true, 1, 2},
      {"a link in direction 1", 0, 2, 1, 0, true, 2, 0},
      {"no link in the direction", 0, 1, 1, 0, false, 0, 1},
      {"onto an end node without the stop flag", 0, 2, 1, 1 << 8, true, 2, 0},
      {"onto an end node with the stop flag", 0, 2, 1, 0xFF01, false, 0, 2},
      {"onto a plain node with the stop flag", 0, 1, 0, 1, true, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In place: bits 1 to 7 and byte +7 stay.
    SetHandle(handle, c.entry, c.node, 0xA7, 0x3C);
    Walk(handle, c.direction, handle, c.stop);
    if (c.moves) {
      ExpectHandle(handle, c.to_entry, c.to_node, 0xA7);
    } else {
      ExpectHandle(handle, c.entry, c.node, 0xA6);
    }
    EXPECT_EQ(U8(handle + 7), 0x3C);

    // Into another handle: a step leaves its byte +7; a failure copies all 8 bytes of the input.
    SetHandle(handle, c.entry, c.node, 0x02, 0x3C);
    SetHandle(out, 2, 2, 0x00, 0x99);
    Walk(handle, c.direction, out, c.stop);
    if (c.moves) {
      ExpectHandle(out, c.to_entry, c.to_node, 0x03);
      EXPECT_EQ(U8(out + 7), 0x99);
    } else {
      ExpectHandle(out, c.entry, c.node, 0x02);
      EXPECT_EQ(U8(out + 7), 0x3C);
    }
  }
}

TEST_F(LinkGraphTest, WalkToTheEndFollowsLinksAndEndsValid) {
  struct Case {
    const char* what;
    uint32_t entry;
    uint16_t node;
    uint8_t flags;
    uint32_t to_entry;
    uint16_t to_node;
  } cases[] = {
      {"two links: A1 -> B2 -> A3", 0, 1, 0x01, 0, 3},
      {"no link at all", 0, 0, 0x01, 0, 0},
      {"an invalid start makes no step", 0, 1, 0x00, 0, 1},
      {"links running in a circle end", 1, 0, 0x01, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetHandle(handle, c.entry, c.node, c.flags);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = out;
    ctx.r6.u64 = 1;
    sub_820A8850(ctx, base());
    ExpectHandle(out, c.to_entry, c.to_node, 0x01);
    EXPECT_EQ(U8(out + 7), 0x5A);
  }
}

TEST_F(LinkGraphTest, SkippingEndNodesStopsAtTheFirstOtherNode) {
  struct Case {
    const char* what;
    uint32_t entry;
    uint16_t node;
    uint32_t to_entry;
    uint16_t to_node;
    uint8_t flags;
  } cases[] = {
      {"a plain start stays", 0, 1, 0, 1, 0x01},
      {"kinds 5 and 7 are skipped", 2, 0, 0, 3, 0x01},
      {"an end node without a link stays, invalid", 2, 2, 2, 2, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetHandle(handle, c.entry, c.node, 0x01);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = 0;
    ctx.r5.u64 = out;
    sub_820A88D0(ctx, base());
    ExpectHandle(out, c.to_entry, c.to_node, c.flags);
  }
}

TEST_F(LinkGraphTest, FindAlongLinksSearchesDirectionZeroThenOne) {
  struct Case {
    const char* what;
    uint32_t entry;
    uint16_t node;
    uint8_t flags;
    uint32_t target_slot;
    uint64_t stop;
    uint32_t to_entry;
    uint16_t to_node;
    uint8_t to_flags;
  } cases[] = {
      {"found in direction 0", 0, 1, 0x03, Slot(1), 0, 1, 2, 0x03},
      {"the start is on the target", 0, 3, 0x01, Slot(0), 0, 0, 3, 0x01},
      {"found in direction 1", 0, 2, 0x01, Slot(2), 0, 2, 0, 0x01},
      {"direction 1 stopped by an end node", 0, 2, 0x01, Slot(2), 1, 0, 2, 0x00},
      {"nowhere: where direction 1 stopped", 0, 1, 0x01, 0x82001234, 0, 0, 1, 0x00},
      {"nowhere, over links in a circle", 1, 0, 0x01, 0x82001234, 0, 1, 0, 0x00},
      {"an invalid start is written back", 0, 1, 0x00, Slot(1), 0, 0, 1, 0x00},
  };
  const uint32_t target = Alloc(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(target, c.target_slot);
    SetHandle(out, c.entry, c.node, c.flags, 0x77);
    ctx.r4.u64 = target;
    ctx.r5.u64 = out;
    ctx.r6.u64 = c.stop;
    sub_820A8968(ctx, base());
    ExpectHandle(out, c.to_entry, c.to_node, c.to_flags);
    EXPECT_EQ(U8(out + 7), 0x77);
  }
}

TEST_F(LinkGraphTest, AllValidChecksEachListedHandle) {
  const uint32_t list = Alloc(48);
  for (uint32_t i = 0; i < 5; ++i) SetHandle(list + 8 * i, 0, 0, 0xFF);
  struct Case {
    uint8_t count;
    uint32_t invalid;  // entry whose valid bit is cleared, or 5 for none
    uint64_t result;
  } cases[] = {{0, 0, 1}, {3, 5, 1}, {3, 1, 0}, {3, 3, 1}, {5, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.count} << " " << c.invalid);
    for (uint32_t i = 0; i < 5; ++i) PlaceU8(list + 8 * i + 6, i == c.invalid ? 0xFE : 0x01);
    PlaceU8(list + 40, c.count);
    ctx.r3.u64 = list;
    sub_820A8808(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
  }
}

TEST_F(LinkGraphTest, IndexWrapMapsIntoClosedChainsAndRejectsOutsideOpenOnes) {
  AddChain(1, true, std::vector<Node>(10, Node{}));
  const uint32_t v = Alloc(4);
  struct Case {
    uint32_t entry;
    int32_t index;
    uint64_t result;
    int32_t after;
  } cases[] = {
      {1, 0, 1, 0},   {1, 9, 1, 9},  {1, 12, 1, 2},  {1, -3, 1, 7},  {1, 25, 1, 5},
      {1, -10, 1, 0}, {1, 10, 1, 0}, {0, 10, 0, 10}, {0, -1, 0, -1}, {0, 3, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry << " " << c.index);
    SetHandle(handle, c.entry, 0, 0x01);
    PlaceU32(v, static_cast<uint32_t>(c.index));
    ctx.r3.u64 = handle;
    ctx.r4.u64 = v;
    sub_820A8A60(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result);
    EXPECT_EQ(static_cast<int32_t>(U32(v)), c.after);
  }
}

TEST_F(LinkGraphTest, NodeKindTests) {
  for (uint32_t byte = 0; byte < 256; byte += 1) {
    SCOPED_TRACE(byte);
    PlaceU8(U32(chains[0] + 8) + 3, static_cast<uint8_t>(byte));
    const uint32_t kind = byte & 7;
    SetHandle(handle, 0, 0, 0x01);
    ctx.r3.u64 = handle;
    sub_820A5DF0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, (kind == 5 || kind == 7) ? 0u : 1u);
    ctx.r3.u64 = handle;
    sub_820A5E38(ctx, base());
    EXPECT_EQ(ctx.r3.u64, (kind == 1 || kind == 3) ? 1u : 0u);
  }
}

TEST_F(LinkGraphTest, InvalidateAndSetHandle) {
  SetHandle(handle, 0, 3, 0xA5, 0x11);
  ctx.r3.u64 = handle;
  sub_820A5E80(ctx, base());
  ExpectHandle(handle, 0, 3, 0xA4);
  EXPECT_EQ(U8(handle + 7), 0x11);

  const uint32_t source = Alloc(8);
  SetHandle(source, 2, 2, 0x86, 0x22);
  ctx.r3.u64 = handle;
  ctx.r4.u64 = Slot(1);
  ctx.r5.u64 = 0xFFFF0002;
  ctx.r6.u64 = source;
  sub_820A5E90(ctx, base());
  ExpectHandle(handle, 1, 2, 0x87);
  EXPECT_EQ(U8(handle + 7), 0x11);
}

TEST_F(LinkGraphTest, PointFetchesCopyTheNodesTwoPoints) {
  struct Case {
    uint32_t entry;
    uint16_t node;
    uint32_t first, second;
  } cases[] = {{0, 1, 2, 3}, {0, 3, 5, 6}, {0, 2, 4, 4}, {1, 2, 7, 7}};
  const uint32_t a = Alloc(16), b = Alloc(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry << " " << c.node);
    SetHandle(handle, c.entry, c.node, 0x01);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = a;
    sub_820A86D8(ctx, base());
    ctx.r3.u64 = handle;
    ctx.r4.u64 = b;
    sub_820A8688(ctx, base());
    for (uint32_t off = 0; off < 16; off += 4) {
      EXPECT_EQ(U32(a + off), U32(points + 16 * c.first + off)) << off;
      EXPECT_EQ(U32(b + off), U32(points + 16 * c.second + off)) << off;
    }
  }
}

TEST_F(LinkGraphTest, DistanceAtAPositionInterpolatesTheRunningDistance) {
  const uint32_t chain = chains[1];  // three nodes
  const uint32_t distances = U32(chain + 4);
  PlaceF32(distances, 10);
  PlaceF32(distances + 8, 20);
  PlaceF32(distances + 16, 30);
  PlaceF32(kZero, 1.375f);  // the distance at position 0
  struct Case {
    float x;
    float expected;
  } cases[] = {
      {2.5f, 25.0f},  {0.5f, 5.6875f},  // 1.375 + 8.625 * 0.5
      {0.0f, 1.375f}, {1.0f, 10.0f},     {1.25f, 12.5f}, {3.0f, 30.0f},
      {7.9f, 30.0f},  {-0.5f, -2.9375f},  // 1.375 - 8.625 * 0.5: extrapolated below position 0
      {-1.5f, 30.0f},                     // truncates to -1, whose low 16 bits are past the chain
      {1e10f, 30.0f},                     // saturates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ctx.r3.u64 = Slot(1);
    ctx.f1.f64 = c.x;
    sub_820A85F8(ctx, base());
    EXPECT_EQ(ctx.f1.f64, static_cast<double>(c.expected));
  }
}

}  // namespace
