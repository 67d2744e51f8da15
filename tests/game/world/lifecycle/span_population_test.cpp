// Span population: the node test, the objects a span takes with their spacing, free nodes, kinds,
// counters and companions, and the release near an exclusion point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kModule = 0x82ABBF70;
constexpr uint32_t kPathTable = 0x82AB73B4;
constexpr uint32_t kPath = 3, kEntry = kPathTable + 76 * kPath, kFirstPoint = 100;
constexpr uint32_t kRoutes = kModule + 208336;

// An area with item 1 on path 3 (16 nodes, node n at distance 10 n), a point-to-record map that
// is empty, and route record 7 standing at node 4.
class SpanTest : public GuestTest {
 protected:
  SpanTest() {
    area = Alloc(288);
    layout = Alloc(16);
    const uint32_t paths = Alloc(16), header = Alloc(32), nodes = Alloc(8 * 16);
    PlaceU32(area + 64, layout);
    PlaceU32(layout, paths);
    PlaceU32(paths + 4, kPath);
    PlaceU8(layout + 12, 0);
    PlaceU8(area + 284, 0);
    PlaceU32(kEntry, header);
    PlaceU16(kEntry + 4, kFirstPoint);
    PlaceU8(kEntry + 70, 255);
    PlaceU32(header + 4, nodes);
    PlaceU32(header + 16, 16);
    for (uint32_t n = 0; n < 16; ++n) PlaceF32(nodes + 8 * n, 10.0f * float(n));
    map = Alloc(256);
    for (uint32_t k = 0; k < 256; ++k) PlaceU8(map + k, 255);
    PlaceU32(kModule + 0x3EC78, map);
    PlaceU8(map + kFirstPoint + 4, 7);
    PlaceF32(kRoutes + 80 * 7 + 44, 4.75f);
    PlaceU8(kModule + 0x3EC90, 0);
    PlaceU8(kModule + 0x3EC91, 0);
  }
  uint32_t NodeTest(uint32_t node, uint32_t player = 0) {
    return Call(ctx, base(), sub_8232C080, area, 1u, player, node).u32();
  }
  uint32_t area = 0, layout = 0, map = 0;
  GuestDouble zone{0x8232AEB0, [](PPCContext& c, uint8_t*) {
                     const uint32_t point = c.r5.u32;
                     SetResult(c, point == kFirstPoint + 6 || point == kFirstPoint ? 1 : 0);
                   }};
};

TEST_F(SpanTest, NodeTest) {
  struct Case {
    uint32_t node;
    uint8_t area_flags;
    uint32_t free;
    const char* why;
  };
  const Case cases[] = {{16, 1, 0, "past the path's nodes"},
                        {0, 1, 1, "node 0 of a flagged area"},
                        {0, 0, 0, "node 0 of another area in the other zone"},
                        {3, 1, 1, "no record, outside the other zone"},
                        {4, 0, 0, "a route record's node"},
                        {5, 0, 1, "a record's point but another node"},
                        {6, 0, 0, "in the other player's zone"}};
  PlaceU8(map + kFirstPoint + 5, 7);  // the record at node 4 also maps point 5
  PlaceU8(map + kFirstPoint, 7);      // and point 0, where a flagged area does not look
  for (const Case& c : cases) {
    PlaceU8(area + 284, c.area_flags);
    EXPECT_EQ(NodeTest(c.node, 1), c.free) << c.why;
  }
  EXPECT_EQ(zone.calls().back().u32(4), 1u) << "asked for the player";
}

class SpanPopulationTest : public SpanTest {
 protected:
  SpanPopulationTest() {
    weights = Alloc(32);
    for (uint32_t i = 0; i < 7; ++i) PlaceF32(weights + 4 * i, 0.0f);
    PlaceF32(weights + 4 * 0, 1.5f);
    PlaceF32(weights + 4 * 4, 0.5f);
    PlaceU32(area + 16 + 4, weights);
    const uint32_t density = Alloc(4);
    PlaceF32(density, 25.0f);
    PlaceU32(area + 4, density);
    PlaceF32(0x82000B30, 0.0f);  // zero
    PlaceF32(0x82044DEC, 2.0f);  // q = 50
    PlaceF32(0x8200FE34, 1.0f);  // E = 2 * (100 / 50) = 4, N = 4, spacing 25
    PlaceF32(0x82044E78, 0.5f);
    PlaceF32(0x82044E28, 1.0f / 4294967296.0f);
    PlaceF32(0x82044E70, 0.0f);  // no jitter
    PlaceF32(0x82044E70 + 500, 3.0f);
    PlaceF32(0x82044E70 + 508, 2.0f);  // exclusion radius
    PlaceU8(kModule + 0x42090 + 0, 7);
    PlaceU8(kModule + 0x42090 + 11, 2);
    for (uint32_t i = 0; i < 4; ++i) {
      objects[i] = Alloc(512);
      routes[i] = Alloc(80);
      PlaceU32(objects[i] + 388, routes[i]);
      PlaceF32(objects[i] + 160, 100.0f * float(i));
      PlaceF32(objects[i] + 168, 0.0f);
    }
    names = Alloc(16);
    rex::StoreU64(base(), names, 0x1111);
    rex::StoreU64(base(), names + 8, 0xBBBB);
  }
  void Populate(uint32_t points, int32_t count, uint32_t adjust = 0) {
    ctx.r3.u64 = area;
    ctx.r4.u64 = 1;
    ctx.r5.u64 = 12;
    ctx.r6.u64 = 2;
    ctx.r7.u64 = 0;
    ctx.r8.u64 = points;
    ctx.r9.u64 = uint64_t(int64_t(count));
    ctx.r10.u64 = adjust;
    sub_82340618(ctx, base());
  }

  uint32_t weights = 0, names = 0, objects[4] = {}, routes[4] = {};
  std::vector<uint32_t> kinds{0, 4, 0, 0};
  size_t created = 0;
  GuestDouble node_offset{0x82328008, [](PPCContext& c, uint8_t*) {
                            SetFloatResult(c, double(float(c.f1.f64) / 10.0f));
                          }};
  GuestDouble kind{
      0x8232BFB0, [this](PPCContext& c, uint8_t*) { SetResult(c, kinds[(kind.count() - 1) % 4]); }};
  GuestDouble definition{0x8232AA18, [this](PPCContext& c, uint8_t*) {
                           SetResult(c, c.r4.u32 == 11 ? names + 8 : names);
                         }};
  // The creation keeps the stacked bytes it was given: counter, companion counter, list flag.
  std::vector<std::vector<uint8_t>> stacked;
  GuestDouble create{
      0x82338958, [this](PPCContext& c, uint8_t* b) {
        stacked.push_back({rex::LoadU8(b, c.r1.u32 + 95), rex::LoadU8(b, c.r1.u32 + 103),
                           rex::LoadU8(b, c.r1.u32 + 111)});
        SetResult(c, objects[created++ % 4]);
      }};
  GuestDouble choice{0x8232C450, [](PPCContext& c, uint8_t*) { SetResult(c, 0xC0C0); }};
  GuestDouble item_density{0x8232C428, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
  GuestDouble spread{0x8232A278};
  GuestDouble cadence{0x8232B108, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble release{0x8233BF58};
};

TEST_F(SpanPopulationTest, FixedStepsOnFreeNodesWithKindsAndCounters) {
  PlaceU8(kModule + 0x3EC91, 1);  // fixed-placement mode: every step is the spacing
  Populate(0, 0);
  // Spacing 25 along nodes 10 apart: 2, 4.5 (node 4 holds a record: node 5), 7, 9.5.
  const auto& c = create.calls();
  ASSERT_EQ(c.size(), 4u);
  const float positions[] = {2.0f, 5.0f, 7.0f, 9.5f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(float(c[i].f[1]), positions[i]) << i;
    EXPECT_EQ(c[i].u32(3), kModule);
    EXPECT_EQ(c[i].u32(8), kEntry);
    EXPECT_EQ(float(c[i].f[2]), 25.0f);
  }
  // Kind 0's counter: 7 given, then 0 and 1; kind 4 brings its companion of kind 11.
  EXPECT_EQ(stacked[0][0], 7u);
  EXPECT_EQ(stacked[2][0], 0u);
  EXPECT_EQ(stacked[3][0], 1u);
  EXPECT_EQ(U8(kModule + 0x42090), 2u);
  EXPECT_EQ(c[0].u32(6), 0u) << "no companion";
  EXPECT_EQ(c[1].u32(6), 11u);
  EXPECT_EQ(c[1].arg(7), 0xBBBBu);
  EXPECT_EQ(stacked[1][1], 2u);
  EXPECT_EQ(U8(kModule + 0x42090 + 11), 3u);
  EXPECT_EQ(c[2].arg(7), 0xBBBBu) << "the last companion's name stays";
  EXPECT_EQ(float(c[1].f[3]), 0.5f) << "kind 4's weight";
  EXPECT_EQ(stacked[0][2], 0u);
  EXPECT_EQ(U32(routes[0] + 52), 0xC0C0u);
  EXPECT_EQ(F32(routes[0]), 0.25f);
  EXPECT_EQ(choice.calls()[0].u32(7), routes[0] + 67);
  EXPECT_EQ(spread.count(), 4u);
}

TEST_F(SpanPopulationTest, NoObjectsWhenTheSpanCannotTakeAny) {
  PlaceU8(layout + 12, 2);
  Populate(0, 0);
  EXPECT_EQ(create.count(), 0u) << "disabled layout";
  PlaceU8(layout + 12, 0);

  PlaceF32(weights, 0.0f);
  PlaceF32(weights + 16, 0.0f);
  Populate(0, 0);
  EXPECT_EQ(create.count(), 0u) << "no weights";
  PlaceF32(weights, 1.5f);
  PlaceF32(weights + 16, 0.5f);

  PlaceF32(0x8200FE34, 0.1f);  // E = 0.4
  Populate(0, 0);
  EXPECT_EQ(create.count(), 0u) << "expected count below one half";

  PlaceF32(0x8200FE34, 1.0f);
  ctx.r3.u64 = area, ctx.r4.u64 = 1, ctx.r5.u64 = 6, ctx.r6.u64 = 6, ctx.r7.u64 = 0;
  ctx.r8.u64 = 0, ctx.r9.u64 = 0, ctx.r10.u64 = 0;
  sub_82340618(ctx, base());
  EXPECT_EQ(create.count(), 0u) << "an empty span";
  EXPECT_EQ(kind.count(), 0u);
}

TEST_F(SpanPopulationTest, ObjectNearAnExclusionPointIsReleasedOrMarked) {
  PlaceU8(kModule + 0x3EC91, 1);
  const uint32_t points = Alloc(32);
  PlaceVec3(points, 500.0f, 0.0f, 500.0f);
  PlaceVec3(points + 16, 101.0f, 0.0f, 1.0f);  // within 2 of object 1 only
  Populate(points, 2);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), objects[1]);
  EXPECT_EQ(release.calls()[0].u32(4), 0u);

  // Whole-route mode between cadence ticks: marked for release instead.
  created = 0;
  PlaceU8(kModule + 0x3EC90, 1);
  PlaceU8(objects[1] + 500, 0);
  Populate(points, 2);
  EXPECT_EQ(release.count(), 1u);
  EXPECT_EQ(U8(objects[1] + 500), 1u);
}

TEST_F(SpanPopulationTest, AdjustedSpanReachesToItsRouteRecords) {
  // One object every 10 of path length: the count shows the measured length. The span is 2..12.
  PlaceU8(kModule + 0x3EC91, 1);
  PlaceF32(0x8200FE34, 2.5f);  // E = 2 * (length / 50) * 2.5
  struct Case {
    const char* why;
    float record_node;  // the record at the span's low node, < 0: none
    float second_node;  // that record's second record, < 0: none
    size_t objects;
  };
  const Case cases[] = {{"record before the high node: the span itself", 10.0f, -1.0f, 10},
                        {"record past it, nearer the low end: back to node 0", 14.0f, -1.0f, 12},
                        {"record past it, nearer the high end: up to the record", 13.0f, -1.0f, 11},
                        {"back to the second record's node", 14.0f, 1.0f, 11},
                        {"no record: the path's last node decides", -1.0f, -1.0f, 12}};
  for (const Case& c : cases) {
    const size_t before = create.count();
    PlaceU8(map + kFirstPoint + 2, c.record_node < 0 ? 255 : 8);
    PlaceF32(kRoutes + 80 * 8 + 44, c.record_node);
    PlaceU8(kRoutes + 80 * 8 + 65, c.second_node < 0 ? 255 : 9);
    PlaceF32(kRoutes + 80 * 9 + 44, c.second_node);
    Populate(0, 0, 1);
    EXPECT_EQ(create.count() - before, c.objects) << c.why;
  }
}

}  // namespace

namespace {

using PointBitsTest = morvane::test::GuestTest;

constexpr uint32_t kBits = 0x82AB5F38;

TEST_F(PointBitsTest, SetClearAndTheOtherPlayersZone) {
  bool two_players = true;
  GuestDouble players{0x821041A8,
                      [&](PPCContext& c, uint8_t*) { SetResult(c, two_players ? 1 : 0); }};
  PlaceU8(kModule + 0x3EC90, 0);
  PlaceU8(kBits + 2, 0x00);
  auto mark = [&](uint32_t player, uint32_t point, uint8_t set, uint8_t force) {
    Call(ctx, base(), sub_8232AF18, kModule, player, point, set, force);
  };
  auto taken = [&](uint32_t player, uint32_t point) {
    return Call(ctx, base(), sub_8232AEB0, kModule, player, point).u32();
  };
  mark(1, 10, 1, 0);  // byte 2, bit 1 + 2*2 = 5
  EXPECT_EQ(U8(kBits + 2), 0x20u);
  mark(0, 11, 1, 0);  // bit 0 + 2*3 = 6
  EXPECT_EQ(U8(kBits + 2), 0x60u);
  EXPECT_EQ(taken(0, 10), 1u) << "player 1's zone seen by player 0";
  EXPECT_EQ(taken(1, 10), 0u) << "its own zone";
  EXPECT_EQ(taken(1, 11), 1u);
  mark(1, 10, 0, 0);
  EXPECT_EQ(U8(kBits + 2), 0x40u);

  two_players = false;
  mark(1, 9, 1, 0);
  EXPECT_EQ(U8(kBits + 2), 0x40u) << "one player: only when forced";
  mark(1, 9, 1, 1);
  EXPECT_EQ(U8(kBits + 2), 0x48u);
  mark(4, 9, 1, 1);  // bit index 6 + 2 = 10: no bit of this byte
  EXPECT_EQ(U8(kBits + 2), 0x48u);

  PlaceU8(kModule + 0x3EC90, 1);
  EXPECT_EQ(taken(0, 10), 0u) << "whole-route mode has no zones";
  PlaceU8(kModule + 0x3EC90, 0);

  // A point past the 4000-byte array touches nothing beyond it.
  PlaceU8(kBits + 4000, 0);
  mark(0, 16000, 1, 1);
  EXPECT_EQ(U8(kBits + 4000), 0u);
  EXPECT_EQ(taken(1, 16000), 0u);
}

}  // namespace

namespace {

// Item 1's fixed placements: three entries, two created at once, the third on its trigger.
class FixedPlacementTest : public SpanPopulationTest {
 protected:
  FixedPlacementTest() {
    list = Alloc(16);
    entries = Alloc(3 * 32);
    PlaceU32(area + 48 + 4, list);
    PlaceU32(list, entries);
    PlaceF32(list + 4, 70.0f);
    PlaceU8(list + 8, 3);
    PlaceU8(list + 9, 2);
    PlaceU8(area + 281, 0x77);
    const uint8_t kinds[3] = {0, 4, 0};
    for (uint32_t e = 0; e < 3; ++e) {
      const uint32_t f = entries + 32 * e;
      rex::StoreU64(base(), f, 0xA0 + e);
      rex::StoreU64(base(), f + 8, 0xB0 + e);
      PlaceF32(f + 16, 20.0f * float(e + 1));
      PlaceF32(f + 20, 5.0f);
      PlaceU8(f + 24, kinds[e]);
      PlaceU8(f + 25, uint8_t(10 + e));
      PlaceU8(f + 26, uint8_t(20 + e));
      PlaceU8(f + 27, e == 1 ? 0x03 : 0x02);
    }
  }
  uint32_t list = 0, entries = 0;
};

TEST_F(FixedPlacementTest, FirstGroupThenTriggeredEntries) {
  Call(ctx, base(), sub_8233BE38, area, 1u);
  const auto& c = create.calls();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(float(c[0].f[1]), 2.0f) << "its own distance 20";
  EXPECT_EQ(float(c[1].f[1]), 4.0f);
  EXPECT_EQ(c[0].arg(5), 0xA0u);
  EXPECT_EQ(c[0].u32(6), 0u);
  EXPECT_EQ(c[1].u32(4), 4u);
  EXPECT_EQ(c[1].u32(6), 11u) << "kind 4's companion";
  EXPECT_EQ(c[1].arg(7), 0xB1u);
  EXPECT_EQ(c[1].u32(8), kEntry);
  EXPECT_EQ(float(c[1].f[2]), 25.0f);
  EXPECT_EQ(float(c[1].f[3]), 0.5f);
  EXPECT_EQ(stacked[1], (std::vector<uint8_t>{11, 21, 1}));
  EXPECT_EQ(stacked[0][2], 0u) << "only bit 0 is the list flag";
  EXPECT_EQ(U8(area + 281), 2u);

  for (float early : {4.9f, std::nanf("")}) {
    Call(ctx, base(), sub_8233BD00, area, 1u, double(early));
    EXPECT_EQ(create.count(), 2u) << early;
  }
  Call(ctx, base(), sub_8233BD00, area, 1u, 5.0);
  ASSERT_EQ(create.count(), 3u);
  EXPECT_EQ(float(create.calls()[2].f[1]), 7.0f) << "the list's distance 70";
  EXPECT_EQ(U8(area + 281), 3u);
  Call(ctx, base(), sub_8233BD00, area, 1u, 50.0);
  EXPECT_EQ(create.count(), 3u) << "every entry created";

  PlaceU32(area + 48 + 4, 0);
  Call(ctx, base(), sub_8233BE38, area, 1u);
  PlaceU8(area + 281, 0);
  Call(ctx, base(), sub_8233BD00, area, 1u, 50.0);
  EXPECT_EQ(create.count(), 3u) << "no list";
}

TEST_F(FixedPlacementTest, AreaStepByMode) {
  GuestDouble triggered{0x8233BD00};
  GuestDouble path_step{0x8233B968};
  PlaceU32(layout + 8, 2);
  PlaceF32(0x8204500C, 123.5f);
  auto step = [&](uint8_t whole_route, uint8_t fixed) {
    Call(ctx, base(), sub_8233F798, area, 1u, 0u, 0u, uint32_t(whole_route), uint32_t(fixed), 9.25);
  };
  PlaceU8(0x82D12FE0, 0);
  step(1, 1);
  ASSERT_EQ(triggered.count(), 2u);
  EXPECT_EQ(triggered.calls()[1].u32(4), 1u);
  EXPECT_EQ(triggered.calls()[1].f[1], 9.25);
  PlaceU8(0x82D12FE0, 1);
  step(0, 1);
  EXPECT_EQ(float(triggered.calls()[2].f[1]), 123.5f);
  EXPECT_EQ(path_step.count(), 0u);

  step(1, 0);
  ASSERT_EQ(path_step.count(), 2u);
  EXPECT_EQ(path_step.calls()[1].u32(4), 1u);
  EXPECT_EQ(path_step.calls()[1].u32(5), 1u) << "the player number passed on";
  EXPECT_EQ(path_step.calls()[1].f[1], 9.25);
  step(0, 0);
  EXPECT_EQ(path_step.count(), 2u) << "an ordinary area outside whole-route mode";
  PlaceU8(area + 284, 1);
  step(0, 0);
  EXPECT_EQ(path_step.count(), 4u);
}

}  // namespace
