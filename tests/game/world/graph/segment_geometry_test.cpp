// Segment geometry: the edge test, centre, end width, lateral point and nearest segment search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kLinkEntries = 0x82AB6FB4;
constexpr uint32_t kLinkEntryCount = 0x82CDFF78;
constexpr uint32_t kLinkPoints = 0x82CDFF74;
constexpr uint32_t kAxis = 0x8268E5F0;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kCentreFactor = 0x8200F970;
constexpr uint32_t kSearchStart = 0x8200F9F4;
constexpr uint32_t kSideEstimate = 0x8200F9F8;
constexpr uint32_t kSideDivisor = 0x82009594;
constexpr uint32_t kCornerEstimate = 0x8200FA00;
constexpr uint32_t kCornerDivisor = 0x8200D6E8;

uint32_t Slot(uint32_t entry) { return kLinkEntries + 8 * entry; }

struct Pt {
  float x, y, z;
};

// Points 0..3 form the square A0 = (0, 0, 0), B0 = (-4, 0, 0), A1 = (0, 0, 4), B1 = (-4, 0, 4)
// in the x-z plane, with y up: its inside lies between x = -4 and 0 and z = 0 and 4.
class SegmentTest : public GuestTest {
 protected:
  SegmentTest() {
    points = Alloc(16 * 32);
    PlaceU32(kLinkPoints, points);
    SetPoint(0, {0, 0, 0});
    SetPoint(1, {-4, 0, 0});
    SetPoint(2, {0, 0, 4});
    SetPoint(3, {-4, 0, 4});
    PlaceVec3(kAxis, 0, 1, 0);
    PlaceF32(kZero, 0.375f);
    PlaceF32(kOne, 1.0f);
    handle = Alloc(8);
  }
  void SetPoint(uint32_t i, Pt p) {
    PlaceVec3(points + 16 * i, p.x, p.y, p.z);
    PlaceU32(points + 16 * i + 12, 0xABCD0000 + i);
  }
  // A chain in link table entry `entry` with the given point pairs (one more than its nodes)
  // and node kinds.
  uint32_t AddChain(uint32_t entry, const std::vector<std::pair<uint16_t, uint16_t>>& pairs,
                    const std::vector<uint8_t>& kinds) {
    const uint32_t chain = Alloc(16), pair_at = Alloc(4 * pairs.size()),
                   nodes = Alloc(10 * kinds.size() + 10);
    PlaceU32(chain, pair_at);
    PlaceU32(chain + 4, 0);
    PlaceU32(chain + 8, nodes);
    PlaceU16(chain + 12, static_cast<uint16_t>(kinds.size()));
    for (size_t i = 0; i < pairs.size(); ++i) {
      PlaceU16(pair_at + 4 * i, pairs[i].first);
      PlaceU16(pair_at + 4 * i + 2, pairs[i].second);
    }
    for (size_t i = 0; i < kinds.size(); ++i) PlaceU8(nodes + 10 * i + 3, kinds[i]);
    PlaceU32(Slot(entry), chain);
    return chain;
  }
  void SetHandle(uint32_t at, uint32_t entry, uint16_t node, uint8_t flags) {
    PlaceU32(at, Slot(entry));
    PlaceU16(at + 4, node);
    PlaceU8(at + 6, flags);
    PlaceU8(at + 7, 0x5A);
  }

  uint32_t points = 0, handle = 0;
};

TEST_F(SegmentTest, EdgeTestMasksTheEdgesThePointLiesBeyond) {
  struct Case {
    const char* what;
    uint16_t far_first, far_second;
    Pt p;
    uint32_t mask;
  } cases[] = {
      {"inside", 2, 3, {-2, 7, 2}, 0},
      {"beyond the far end and the A side", 2, 3, {1, 0, 5}, 5},
      {"beyond the near end and the B side", 2, 3, {-5, 0, -1}, 10},
      {"on the A side line: T equals the threshold", 2, 3, {0.09375f, 0, 2}, 0},
      {"just past it", 2, 3, {0.1f, 0, 2}, 1},
      {"a single-point far end has no edge", 2, 2, {1, 0, 5}, 1},
      {"a not-a-number point sets nothing", 2, 3, {NAN, 0, NAN}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddChain(0, {{0, 1}, {c.far_first, c.far_second}}, {0});
    SetHandle(handle, 0, 0, 0x01);
    const uint32_t p = Alloc(16);
    PlaceVec3(p, c.p.x, c.p.y, c.p.z);
    ctx.r3.u64 = handle;
    ctx.r4.u64 = p;
    sub_820A9700(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.mask);
  }
}

TEST_F(SegmentTest, CentreSumsTheCornersInItsOrder) {
  // x: ((3 + 2^24) + 1) - 2^24 rounds to 4 (exactly 5); the order A0, B0, B1, A1 shows.
  SetPoint(4, {3, 1, -1});
  SetPoint(5, {16777216.0f, 2, -2});
  SetPoint(6, {-16777216.0f, 3, -3});
  SetPoint(7, {1, 4, -4});
  AddChain(0, {{4, 5}, {6, 7}}, {0});
  PlaceF32(kCentreFactor, 0.25f);
  SetHandle(handle, 0, 0, 0x01);
  const uint32_t out = Alloc(16);
  ctx.r3.u64 = handle;
  ctx.r4.u64 = out;
  sub_820AAB50(ctx, base());
  EXPECT_EQ(F32(out), 1.0f);
  EXPECT_EQ(F32(out + 4), 2.5f);
  EXPECT_EQ(F32(out + 8), -2.5f);
}

TEST_F(SegmentTest, EndWidthIsTheLargerOfTheTwo) {
  struct Case {
    const char* what;
    Pt a1, b1;
    float width;
  } cases[] = {
      {"far end wider", {0, 0, 4}, {0, 6, 12}, 10.0f},
      {"near end wider", {0, 0, 4}, {0, 0, 5}, 4.0f},
      {"equal widths", {1, 1, 1}, {1, 1, 5}, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetPoint(2, c.a1);
    SetPoint(3, c.b1);
    AddChain(0, {{0, 1}, {2, 3}}, {0});
    SetHandle(handle, 0, 0, 0x01);
    ctx.r3.u64 = handle;
    sub_820AAC50(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.width);
  }
}

TEST_F(SegmentTest, LateralPointRunsFromTheASideToTheBSide) {
  PlaceF32(kSideEstimate, 2.0f);
  PlaceF32(kSideDivisor, 2.0f);  // h = 1/2: the sides' midpoints
  PlaceF32(kCornerEstimate, 4.0f);
  PlaceF32(kCornerDivisor, 4.0f);  // h = 1/4
  SetPoint(4, {2, 8, 6});          // a single near point
  struct Case {
    const char* what;
    uint16_t near_first, near_second;
    float t;
    Pt expected;
  } cases[] = {
      {"t = 0: the A side's midpoint", 0, 1, 0.0f, {0, 0, 2}},
      {"t = 1: the B side's midpoint", 0, 1, 1.0f, {-4, 0, 2}},
      {"t = 0.25", 0, 1, 0.25f, {-1, 0, 2}},
      {"t is not clamped", 0, 1, -1.5f, {6, 0, 2}},
      {"a single near point: three corners scaled", 4, 4, 0.75f, {-0.5f, 2, 3.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddChain(0, {{c.near_first, c.near_second}, {2, 3}}, {0});
    const uint32_t record = Alloc(24);
    SetHandle(record + 16, 0, 0, 0x01);
    ctx.r4.u64 = record;
    ctx.f1.f64 = c.t;
    sub_820AB1E0(ctx, base());
    EXPECT_EQ(F32(record), c.expected.x);
    EXPECT_EQ(F32(record + 4), c.expected.y);
    EXPECT_EQ(F32(record + 8), c.expected.z);
  }
}

TEST_F(SegmentTest, LateralFactorIsRefinedFromItsEstimate) {
  // The estimate 1/3 refined towards 1/2.5 twice, r <- r * (1 - (2.5 r - 1)) with the inner
  // step fused: 1/3 -> 0.3888889 -> 0.3996914 (to float precision).
  PlaceF32(kSideEstimate, 3.0f);
  PlaceF32(kSideDivisor, 2.5f);
  SetPoint(5, {1, 0, 0});
  SetPoint(6, {0, 0, 1});
  AddChain(0, {{5, 6}, {0, 0}}, {0});  // A0 + A1 = (1, 0, 0), B0 + B1 = (0, 0, 1)
  const uint32_t record = Alloc(24);
  SetHandle(record + 16, 0, 0, 0x01);
  ctx.r4.u64 = record;
  ctx.f1.f64 = 0.0;
  sub_820AB1E0(ctx, base());
  double r = 1.0 / 3.0;
  for (int i = 0; i < 2; ++i) r = r * (2.0 - 2.5 * r);
  EXPECT_NEAR(F32(record), r, 1e-6);
  EXPECT_NE(F32(record), 0.4f);
}

TEST_F(SegmentTest, NearestSegmentSearchOverEveryChain) {
  PlaceF32(kCentreFactor, 0.25f);
  // Chain 0: its first node is of kind 5, so the chain is skipped although its segment is the
  // nearest. Chain 1: node 0 centre (-2, 0, 2), node 1 of kind 5, node 2 centre (-2, 0, 10).
  // Chain 2: node 0 centre (-2, 0, 10) as well (a tie loses to chain 1).
  SetPoint(4, {0, 0, 8});
  SetPoint(5, {-4, 0, 8});
  SetPoint(6, {0, 0, 12});
  SetPoint(7, {-4, 0, 12});
  struct Case {
    const char* what;
    Pt p;
    float start;
    uint32_t count;
    uint32_t entry;
    uint16_t node;
    uint8_t flags;
  } cases[] = {
      {"nearest to the first segment", {-2, 1, 3}, 1000, 3, 1, 0, 0x01},
      {"a tie keeps the first chain", {-2, 0, 10}, 1000, 3, 1, 2, 0x01},
      {"nothing nearer than the start", {-2, 0, 10}, 0.0f, 3, 2, 1, 0xA6},
      {"no chain in use", {-2, 0, 10}, 1000, 0, 2, 1, 0xA6},
      {"the null point finds nothing", {0.375f, 0.375f, 0.375f}, 1000, 3, 2, 1, 0xA6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AddChain(0, {{0, 1}, {2, 3}}, {5});
    AddChain(1, {{0, 1}, {2, 3}, {4, 5}, {6, 7}}, {0, 5, 0x08});
    AddChain(2, {{4, 5}, {6, 7}}, {0});
    PlaceU32(kLinkEntryCount, c.count);
    PlaceF32(kSearchStart, c.start);
    SetHandle(handle, 2, 1, 0xA7);
    const uint32_t p = Alloc(16);
    PlaceVec3(p, c.p.x, c.p.y, c.p.z);
    ctx.r4.u64 = handle;
    ctx.r5.u64 = p;
    sub_820AAD38(ctx, base());
    EXPECT_EQ(U32(handle), Slot(c.entry));
    EXPECT_EQ(U16(handle + 4), c.node);
    EXPECT_EQ(U8(handle + 6), c.flags);
    EXPECT_EQ(U8(handle + 7), 0x5A);
  }
}

}  // namespace
