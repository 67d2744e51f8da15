// Fixed barrier walls: the site and range chosen by the player's progress, and the wall laid
// node by node along a small chain, with the list kept to its 42 triangles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSites = 0x82695A08, kTrack = 0x82CDFFD8;
constexpr uint32_t kQ = 0x82B552D0;

// A chain of 40 nodes with progress index 100 + n; node n's edge is points 2n (x = n, z = 0) and
// 2n + 1 (x = n, z = 1), all at height 5.
class FixedBarrierTest : public GuestTest {
 protected:
  FixedBarrierTest() {
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200F9A0, 2.0f);
    PlaceF32(0x82045184, 3.0f);
    const uint32_t chain = Alloc(16), nodes = Alloc(10 * 40), pairs = Alloc(4 * 40),
                   points = Alloc(16 * 80);
    slot = Alloc(8);
    PlaceU32(slot, chain);
    PlaceU32(chain + 0, pairs);
    PlaceU32(chain + 8, nodes);
    for (uint32_t n = 0; n < 40; ++n) {
      PlaceU16(nodes + 10 * n, uint16_t(100 + n));
      PlaceU16(pairs + 4 * n, uint16_t(2 * n));
      PlaceU16(pairs + 4 * n + 2, uint16_t(2 * n + 1));
      PlaceVec3(points + 32 * n, float(n), 5.0f, 0.0f);
      PlaceVec3(points + 32 * n + 16, float(n), 5.0f, 1.0f);
    }
    PlaceU32(0x82CDFF74, points);
    record = Alloc(9480);
    PlaceU32(record, slot);
    PlaceU16(record + 4, 3);  // saved at node 3 (progress 103)
    PlaceU8(record + 6, 1);
    PlaceU32(0x82CDEFD0, 0);
    PlaceU32(0x82CC80C0, 1);
    PlaceU8(kQ + 625, 4);
    PlaceU8(kQ + 626, 0);
    rex::StoreU64(base(), kTrack, 0x7EAC);
    PlaceSite(0, 0x7EAC, {10, 20, 110, 0}, {30, 40, 120, 1});
    PlaceSite(1, 0x7EAC, {0, 100, 130, 0}, {0, 0, 0, 0});
  }
  void PlaceSite(uint32_t e, uint64_t key, std::array<int32_t, 4> r0, std::array<int32_t, 4> r1) {
    const uint32_t site = kSites + 40 * e;
    rex::StoreU64(base(), site, key);
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceU32(site + 8 + 4 * k, uint32_t(r0[k]));
      PlaceU32(site + 24 + 4 * k, uint32_t(r1[k]));
    }
  }
  uint32_t Count() const { return U32(record + 9464); }
  void Build() { Call(ctx, base(), sub_82335700, record, 0u); }

  uint32_t slot = 0, record = 0;
  int32_t progress = 15;
  uint32_t last_node = 39;  // where the next-node walk stops
  uint32_t moved_to = 0;
  GuestDouble lookup{0x82326B20, [this](PPCContext& c, uint8_t*) {
                       const uint32_t p = Alloc(8);
                       PlaceU32(p + 4, uint32_t(progress));
                       SetResult(c, p);
                     }};
  GuestDouble walk{0x820A8850};  // the saved node is already the last of its slot-0 chain
  GuestDouble move{0x820D8568, [this](PPCContext& c, uint8_t* b) {
                     const int32_t count = int16_t(c.r4.u32);
                     moved_to = uint32_t(int32_t(rex::LoadU16(b, c.r3.u32 + 4)) + count);
                     rex::StoreU16(b, c.r5.u32 + 4, uint16_t(moved_to));
                   }};
  GuestDouble next{0x820A8720, [this](PPCContext& c, uint8_t* b) {
                     const uint32_t node = rex::LoadU16(b, c.r3.u32 + 4);
                     rex::StoreU64(b, c.r5.u32, rex::LoadU64(b, c.r3.u32));
                     rex::StoreU16(b, c.r5.u32 + 4, uint16_t(node + 1));
                     rex::StoreU8(b, c.r5.u32 + 6, node + 1 <= last_node ? 1 : 0);
                   }};
};

TEST_F(FixedBarrierTest, SiteAndRangeByProgress) {
  struct Case {
    int32_t progress;
    uint32_t target;  // 0: no wall
  } cases[] = {{15, 110}, {10, 130}, {35, 120}, {20, 130}, {40, 130}, {100, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    progress = c.progress;
    moved_to = 0;
    last_node = 0;  // one node each
    PlaceU32(record + 9464, 99);
    Build();
    EXPECT_EQ(Count(), c.target ? 2u : 0u);
    if (c.target) {
      EXPECT_EQ(moved_to, c.target - 100) << "moved from progress 103";
    }
  }
  // Another track's sites do not match.
  rex::StoreU64(base(), kTrack, 0x1234);
  progress = 15;
  Build();
  EXPECT_EQ(Count(), 0u);
  // A position source set: the list keeps what it held.
  PlaceU32(record + 9464, 5);
  PlaceU32(0x82CDEFD0, 1);
  Build();
  EXPECT_EQ(Count(), 5u);
}

TEST_F(FixedBarrierTest, WallAlongTheChainWithinTheList) {
  progress = 15;  // entry 0, range 0: node 10, facing 0
  last_node = 11;
  Build();
  ASSERT_EQ(Count(), 4u);
  const uint32_t t = record + 2736;
  // First triangle (A_low, B_low, A_high) of node 10.
  EXPECT_EQ(F32(t + 0), 10.0f);
  EXPECT_EQ(F32(t + 4), 3.0f);
  EXPECT_EQ(F32(t + 24), 1.0f);
  EXPECT_EQ(F32(t + 36), 8.0f);
  // Its normal: (v2 - v0) x (v1 - v0) = (0, 5, 0) x (0, 0, 1) = (5, 0, 0), unit length.
  EXPECT_NEAR(F32(t + 48), 1.0f, 1e-6);
  EXPECT_NEAR(F32(t + 52), 0.0f, 1e-6);
  EXPECT_EQ(F32(t + 64 * 2), 11.0f) << "the next node's wall";

  // The other facing: the same corners, the normals reversed.
  progress = 35;  // entry 0, range 1: node 20, facing 1
  last_node = 20;
  Build();
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(F32(t + 16 + 4), 8.0f) << "A_high second";
  EXPECT_NEAR(F32(t + 48), -1.0f, 1e-6);

  // A long chain stops when the list is full.
  progress = 15;
  last_node = 39;
  Build();
  EXPECT_EQ(Count(), 42u);
}

}  // namespace
