// Route record routines (pending level, gap, delay value, placement test, follow adjustment,
// reaction to a simulation object) and the world module's zone cursor, kind code and link test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRoutes = 0x82AEED40, kTargets = 0x82AF3CA0, kPaths = 0x82AB73B4;
constexpr uint32_t kS = 0x82AFABB8, kI = 0x82AFABBC;

uint32_t Route(uint32_t n) { return kRoutes + 80 * n; }
uint32_t Target(uint32_t n) { return kTargets + 80 * n; }

class RouteRecordTest : public GuestTest {
 protected:
  RouteRecordTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF64(0x8200F9C0, 0.125);
    for (uint32_t n = 0; n < 4; ++n) PlaceU8(Route(n) + 69, uint8_t(n));
  }
};

TEST_F(RouteRecordTest, PendingLevelOnTheCadence) {
  PlaceF32(0x820451D8, 0.5f);
  const uint32_t r = Route(0);
  struct Case {
    uint8_t playback, cadence_byte;
    uint32_t playback_word;
    float level, rate, pending;  // pending < -50: unchanged
  } cases[] = {
      {0, 0, 1, 1.0f, 0.25f, -99},
      {1, 1, 0, 1.0f, 0.25f, -99},
      {0, 1, 0, 1.0f, 0.25f, 2.25f},
      {1, 0, 7, 1.0f, 0.25f, 2.25f},
      // Negative sums are floored before the next step: 0.5-1 -> 0.125, then 0.125-1 -> ...
      {0, 1, 0, 0.5f, -1.0f, 0.125f},
  };
  for (const Case& c : cases) {
    PlaceU8(0x82D12F7B, c.playback);
    PlaceU8(0x82923170 + 22, c.cadence_byte);
    PlaceU32(0x82AFE4A8, c.playback_word);
    PlaceF32(r + 40, c.level);
    PlaceF32(r + 20, c.rate);
    PlaceF32(r + 76, -99.0f);
    Call(ctx, base(), sub_823292E8, r);
    EXPECT_EQ(F32(r + 76), c.pending);
    EXPECT_EQ(F32(r + 20), c.pending < -50 ? c.rate : c.rate * 0.5f);
  }
}

TEST_F(RouteRecordTest, GapLessTheRoomOfTheKind) {
  PlaceF32(0x82045030, 1.5f);
  PlaceF32(0x8204502C, 2.5f);
  PlaceVec3(Target(0) + 48, 0, 0, 0);
  PlaceVec3(Target(1) + 48, 3, 4, 0);
  PlaceF32(Route(0) + 8, 2.0f);
  PlaceF32(Route(1) + 12, 1.0f);
  struct Case {
    uint8_t kind;
    float rear, gap;
  } cases[] = {{1, 2.0f, 4.0f}, {3, 2.0f, 2.5f}, {5, 2.0f, 2.5f},
               {4, 2.0f, 1.5f}, {1, 9.0f, 0.0f}, {4, 9.0f, -2.5f}};
  for (const Case& c : cases) {
    PlaceU8(Route(1) + 73, c.kind);
    PlaceF32(Route(0) + 8, c.rear);
    EXPECT_EQ(Call(ctx, base(), sub_8232A708, Route(0), Route(1)).f32(), c.gap) << int(c.kind);
  }
}

TEST_F(RouteRecordTest, DelayValueRedrawnInsideItsRange) {
  PlaceF32(0x8200F9CC, 1.0f);
  PlaceF32(0x8200ED80, 2.0f);
  PlaceF32(0x82044E28, 1.0f / 4294967296.0f);
  PlaceF32(0x82044FA0, 8.0f);
  PlaceF32(0x82044E70, 2.0f);
  PlaceF32(0x82044FE0, 5.0f);
  PlaceF64(0x820451E8, 5.5);
  PlaceF32(0x82044FE4, 0.5f);
  PlaceF64(0x820451E0, 0.75);
  struct Case {
    float v;
    uint32_t s;
    double result;
  } cases[] = {
      {0.5f, 0, 0.5},           {2.5f, 0, 2.5},  // outside the range: no draw
      {1.5f, 0x40000000, 0.75},                  // draw 0x00004000: x far below the floor
      {1.0f, 0x80000000, 5.5},                   // draw 0xFFFF8000: 8 * ~1 - 2 is capped
      {2.0f, 0x00008000, 2.0},                   // draw 0x80000000: 8 * 0.5 - 2
  };
  for (const Case& c : cases) {
    PlaceF32(Route(0) + 24, c.v);
    PlaceU32(kS, c.s);
    PlaceU32(kI, 0);
    const double got = Call(ctx, base(), sub_82329388, Route(0)).f64();
    EXPECT_NEAR(got, c.result, 1e-3) << c.v;
    if (c.v < 1.0f || c.v > 2.0f) {
      EXPECT_EQ(U32(kS), c.s) << "no draw";
    }
  }
}

TEST_F(RouteRecordTest, PlacementTestStopsAtTheFirstMatch) {
  const uint32_t placement = Alloc(80), target_a = Alloc(8), target_b = Alloc(8);
  PlaceU8(placement + 73, 3);
  PlaceU8(placement + 54, 2);
  PlaceU8(placement + 55, 5);
  PlaceU8(placement + 56, 6);
  PlaceU32(0x82ACEB34 + 12 * 2 + 4, target_a);
  PlaceU32(0x82ACEB34 + 12 * 5 + 4, target_b);
  PlaceU32(0x82ACEB34 + 12 * 6 + 4, target_b);
  PlaceU32(target_a + 4, 1000);
  PlaceU32(target_b + 4, 1000 + 7 + 4);
  PlaceF32(Route(0) + 44, 7.8f);
  uint32_t answer = 1;
  GuestDouble check{0x8232A7E0, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); }};
  for (uint32_t a : {1u, 0u}) {
    answer = a;
    PlaceU8(Route(0) + 71, a ? 0x01 : 0x01);
    Call(ctx, base(), sub_82332960, Route(0), placement, 1000u);
    EXPECT_EQ(U8(Route(0) + 71), a ? 0x05 : 0x01);
  }
  ASSERT_EQ(check.count(), 2u);
  EXPECT_EQ(check.calls()[0].u32(3), 0x82ACEB34u + 12 * 5);
  EXPECT_EQ(check.calls()[0].u32(4), Route(0) + 72);
  EXPECT_EQ(check.calls()[0].u32(5), Route(0) + 68);
  // Already placed, or a placement record without entries: nothing.
  PlaceU8(Route(0) + 71, 0x04);
  Call(ctx, base(), sub_82332960, Route(0), placement, 1000u);
  PlaceU8(Route(0) + 71, 0);
  PlaceU8(placement + 73, 0);
  Call(ctx, base(), sub_82332960, Route(0), placement, 1000u);
  EXPECT_EQ(check.count(), 2u);
}

// Records on path 0 (node distances 10 per node) with step tables.
class RouteFollowTest : public RouteRecordTest {
 protected:
  RouteFollowTest() {
    PlaceF32(0x82044DEC, 0.5f);
    PlaceF32(0x82044E78, 0.5f);
    PlaceF32(0x82044FE0, 0.25f);
    PlaceF32(0x82045040, 0.1f);
    for (uint32_t p = 0; p < 3; ++p) {
      const uint32_t header = Alloc(32), entries = Alloc(8 * 20), nodes = Alloc(18 * 20);
      for (uint32_t j = 0; j < 20; ++j) PlaceF32(entries + 8 * j, 10.0f * float(j + 1));
      PlaceU32(header + 4, entries);
      PlaceU32(header + 8, nodes);
      PlaceU32(header + 16, 20);
      PlaceU32(kPaths + 76 * p, header);
      node_records[p] = nodes;
    }
    table = Alloc(16);
    const uint32_t a0 = Alloc(8), a4 = Alloc(8), a8 = Alloc(8);
    PlaceU32(table, a0);
    PlaceU32(table + 4, a4);
    PlaceU32(table + 8, a8);
    PlaceF32(table + 12, 50.0f);
    PlaceF32(a0 + 4, 40.0f);
    PlaceF32(a4 + 4, 20.0f);
    PlaceF32(a8 + 4, 30.0f);
    for (uint32_t n = 0; n < 4; ++n) {
      PlaceU32(Route(n) + 52, table);
      PlaceU8(Route(n) + 67, 1);
      PlaceU8(Route(n) + 61, 0);
      PlaceF32(Route(n) + 0, 100.0f);
      PlaceF32(Route(n) + 40, 0.0f);
    }
    PlaceF32(Route(0) + 44, 2.5f);
    PlaceU8(Route(0) + 71, 0);
  }
  double Follow() { return Call(ctx, base(), sub_8232A350, Route(0)).f64(); }
  uint32_t table = 0, node_records[3] = {};
  uint32_t same = 0, next = 0;
  GuestDouble near{0x82328260, [this](PPCContext& c, uint8_t*) { SetResult(c, same); }};
  GuestDouble on_path{0x82328120, [this](PPCContext& c, uint8_t*) {
                        SetResult(c, c.r3.u32 == kPaths + 76 ? next : next ? Route(3) : 0);
                      }};
};

TEST_F(RouteFollowTest, NoLookaheadOrNeighbourGivesZero) {
  PlaceF32(U32(table) + 4, -1.0f);
  EXPECT_EQ(Follow(), 0.0);
  PlaceF32(U32(table) + 4, 40.0f);
  PlaceU8(Route(0) + 62, 0xFF);
  PlaceU8(Route(0) + 63, 0xFF);
  EXPECT_EQ(Follow(), 0.0);
}

TEST_F(RouteFollowTest, NeighbourOnTheSamePath) {
  same = Route(1);
  PlaceF32(Route(0) + 40, 30.0f);  // own |level - k*scale| 20 > neighbour's 50? no: below
  PlaceF32(Route(1) + 44, 4.5f);   // gap 20 with w = (40 + 40) * 0.5 = 40
  PlaceF32(Route(1) + 40, 50.0f);
  // |30 - 50| = 20 is not above |50 - 50| = 0? It is: the neighbour counts.
  const float expected = 1.0f * (20.0f - 40.0f) * 0.1f;
  EXPECT_FLOAT_EQ(float(Follow()), expected);
  // Within the tolerance: a counted neighbour contributes nothing.
  PlaceF32(Route(1) + 44, 6.5f);  // gap 40 = w
  EXPECT_EQ(Follow(), 0.0);
  // A neighbour further than the lookahead is not counted; the successors are then asked.
  PlaceF32(Route(1) + 44, 8.0f);
  PlaceU8(Route(0) + 62, 0xFF);
  PlaceU8(Route(0) + 63, 0xFF);
  EXPECT_EQ(Follow(), 0.0);
}

TEST_F(RouteFollowTest, NeighboursOnBothSuccessorPathsShareTheResult) {
  same = 0;
  // The node record of node 2 names the successors: path 1 node 0 and path 2 node 3.
  const uint32_t node = node_records[0] + 18 * 2;
  PlaceU16(node + 4, 0);
  PlaceU16(node + 6, 3);
  PlaceU8(node + 14, 1);
  PlaceU8(node + 15, 2);
  PlaceU8(Route(0) + 71, 0x01);
  next = Route(2);
  PlaceF32(Route(2) + 44, 2.5f);  // on path 1 from position 0.5: gap 20
  PlaceF32(Route(3) + 44, 3.0f);  // on path 2 from position 3.5: gap -5
  const double result = Follow();
  EXPECT_EQ(U8(Route(0) + 62), 1);
  EXPECT_EQ(U16(Route(0) + 58), 3);
  // Second successor: w = (30 + N's array +4 value 20) * 0.5 = 25; (-1) * (5 - 25) * 0.1 = 2,
  // divided by the two neighbours.
  EXPECT_FLOAT_EQ(float(result), 1.0f);
  // The limit is the scale times the tolerance.
  PlaceF32(Route(0) + 0, 2.0f);
  EXPECT_FLOAT_EQ(float(Follow()), 0.5f);
}

TEST_F(RouteRecordTest, ReactionToAnObjectAhead) {
  PlaceF32(0x82044E4C, 20.0f);
  PlaceF32(0x82045018, 3.0f);
  PlaceF32(0x8204500C, 40.0f);
  PlaceF32(0x82044E50, 6.0f);
  PlaceF32(0x82044E70, 1.0f);
  PlaceF32(0x82044E78, 0.5f);
  PlaceF32(0x82044FD4, 0.25f);
  PlaceF32(0x8200F9CC, 10.0f);
  PlaceF32(0x8200ED80, 11.0f);
  const uint32_t t = Target(0), object = Alloc(512), s = Alloc(640), q = Alloc(16);
  PlaceVec3(t + 0, 1, 0, 0);
  PlaceVec3(t + 32, 0, 0, 1);
  PlaceVec3(t + 48, 0, 0, 0);
  PlaceU8(s + 599, 0);
  PlaceF32(Route(0) + 8, 1.0f);
  PlaceF32(Route(0) + 24, 3.0f);
  GuestDouble report{0x82291D80}, sound{0x822C9A28};
  struct Case {
    float qx, qz, level, stop;
    uint8_t state, whole, fixed;
    uint32_t result;
    uint8_t state_after;
  } cases[] = {
      {0, 10, 5, 9, 1, 0, 0, 1, 4},   // g = 10 - 3 = 7, u 3.5 < 5: held, reported
      {0, 10, 3, 9, 1, 0, 0, 0, 1},   // u 3.5 not below the level
      {0, 25, 50, 9, 1, 0, 0, 0, 1},  // beyond reach
      {0, -5, 50, 9, 1, 0, 0, 0, 1},  // behind
      {5, 10, 50, 9, 1, 0, 0, 0, 4},  // held but too far to the side to report
      {0, 10, 50, 9, 2, 0, 0, 0, 2},  // held by a gate far from its stop line
      {0, 10, 50, 0.1f, 2, 0, 0, 1, 4},
      {0, 10, 50, 9, 1, 1, 1, 1, 1},  // both modes: reacts without taking hold
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.qx << "," << c.qz << " level " << c.level);
    PlaceVec3(q, c.qx, 0, c.qz);
    PlaceF32(Route(0) + 40, c.level);
    PlaceF32(Route(0) + 16, c.stop);
    PlaceU8(Route(0) + 66, c.state);
    ctx.r9.u64 = c.whole;
    ctx.r10.u64 = c.fixed;
    ctx.f1.f64 = 1.0;
    ctx.r3.u64 = Route(0), ctx.r4.u64 = object, ctx.r5.u64 = t, ctx.r6.u64 = s, ctx.r7.u64 = q;
    sub_82332558(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    EXPECT_EQ(U8(Route(0) + 66), c.state_after);
  }
  EXPECT_EQ(report.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(report.calls()[0].u32(4), object);
  EXPECT_EQ(report.calls()[0].u32(5), 1u);
  EXPECT_EQ(sound.count(), 0u);
}

TEST_F(RouteRecordTest, ZoneCursorKindCodeAndLinkTest) {
  constexpr uint32_t kWorld = 0x82ABBF70;
  const uint32_t layout = Alloc(192), zones = Alloc(24 * 3);
  PlaceU32(kWorld, layout);
  PlaceU32(layout + 172, zones);
  PlaceU32(layout + 176, 3);
  const int32_t bounds[3][2] = {{0, 9}, {10, 19}, {20, 29}};
  for (uint32_t z = 0; z < 3; ++z) {
    PlaceU32(zones + 24 * z + 4, uint32_t(bounds[z][0]));
    PlaceU32(zones + 24 * z + 8, uint32_t(bounds[z][1]));
  }
  struct Case {
    uint8_t cursor;
    int32_t v;
    uint32_t moved;
    uint8_t after;
  } cases[] = {{2, 0, 1, 0}, {0, 29, 1, 2}, {0, 15, 1, 1}, {1, 25, 1, 2},
               {1, 5, 1, 0}, {1, 12, 0, 1}, {2, -1, 1, 1}};
  for (const Case& c : cases) {
    PlaceU8(kWorld + 0x3EC83 + 1, c.cursor);
    EXPECT_EQ(Call(ctx, base(), sub_8232AC80, kWorld, c.v, 1u).u32(), c.moved) << c.v;
    EXPECT_EQ(U8(kWorld + 0x3EC83 + 1), c.after) << c.v;
  }

  const uint32_t object = Alloc(80), record = Alloc(16);
  PlaceU32(object + 64, record);
  const struct {
    uint8_t flags;
    uint32_t kind;
  } kinds[] = {{0x00, 0}, {0x09, 6}, {0x02, 7}, {0x0C, 8}, {0x08, 9}, {0x10, 10}, {0x20, 0}};
  for (const auto& k : kinds) {
    PlaceU8(record + 13, k.flags);
    EXPECT_EQ(Call(ctx, base(), sub_8232BF40, object).u32(), k.kind) << int(k.flags);
  }

  uint32_t found = 1;
  GuestDouble link{0x82329EB0, [&](PPCContext& c, uint8_t*) { SetResult(c, found); }};
  const uint32_t w = Alloc(512);
  PlaceU32(w + 388, Route(2));
  PlaceU8(Route(2) + 72, 0x33);
  struct Link {
    uint8_t flags;
    uint32_t found;
    uint8_t flags_after, byte68_after;
  } links[] = {{0x05, 1, 0x01, 0}, {0x05, 0, 0x05, 0x44}, {0x01, 1, 0x01, 0x44}};
  for (const Link& l : links) {
    PlaceU8(Route(2) + 71, l.flags);
    PlaceU8(Route(2) + 68, 0x44);
    found = l.found;
    Call(ctx, base(), sub_8232CB08, w);
    EXPECT_EQ(U8(Route(2) + 71), l.flags_after);
    EXPECT_EQ(U8(Route(2) + 68), l.byte68_after);
    const auto& call = link.calls().back();
    EXPECT_EQ(call.u32(4), w + 392);
    EXPECT_EQ(call.u32(5), w + 396);
    EXPECT_EQ(call.u32(6), w + 464);
    EXPECT_EQ(call.u32(7), 0x33u);
    EXPECT_EQ(call.u32(8), (l.flags & 4) ? 1u : 0u);
  }
}

}  // namespace
