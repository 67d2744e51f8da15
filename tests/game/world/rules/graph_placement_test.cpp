// Slot link reach test over a small graph, the side-edge check and the placement transform.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

// Two pieces: the run piece R (link entry kR) and the target piece T (link entry kT). Handles
// are (entry, node, flags).
class ReachTest : public GuestTest {
 protected:
  static constexpr uint32_t kR = 0x82AB6FB4, kT = 0x82AB6FBC, kOther = 0x82AB6FC4;
  ReachTest() {
    for (uint32_t entry : {kR, kT, kOther}) {
      const uint32_t chain = Alloc(16), nodes = Alloc(10 * 16);
      PlaceU32(entry, chain);
      PlaceU32(chain + 8, nodes);
      node_arrays[entry] = nodes;
    }
    start = Alloc(8);
    target = Alloc(8);
    Handle(start, kR, 0, 1);
    Handle(target, kT, 3, 1);
  }
  void Handle(uint32_t a, uint32_t entry, uint16_t node, uint8_t flags) {
    PlaceU32(a, entry);
    PlaceU16(a + 4, node);
    PlaceU8(a + 6, flags);
  }
  void Kind(uint32_t entry, uint16_t node, uint8_t kind) {
    PlaceU8(node_arrays[entry] + 10 * node + 3, kind);
  }
  uint32_t Reach(uint16_t n) { return Call(ctx, base(), sub_820C4D78, 0u, start, target, n).u32(); }

  std::map<uint32_t, uint32_t> node_arrays;
  // Slot links: (entry, node, slot) -> (entry, node); a missing link leaves the handle unmoved.
  std::map<std::tuple<uint32_t, uint16_t, uint32_t>, std::pair<uint32_t, uint16_t>> links;
  uint16_t run_length = 8;
  uint32_t start = 0, target = 0;
  GuestDouble slot_step{0x820A8720, [this](PPCContext& c, uint8_t* b) {
                          const uint32_t entry = rex::LoadU32(b, c.r3.u32);
                          const uint16_t node = rex::LoadU16(b, c.r3.u32 + 4);
                          const uint8_t flags = rex::LoadU8(b, c.r3.u32 + 6);
                          const auto it = links.find({entry, node, c.r4.u32});
                          if (it == links.end()) {
                            Handle(c.r5.u32, entry, node, flags & 0xFE);
                            return;
                          }
                          Handle(c.r5.u32, it->second.first, it->second.second, flags | 1);
                        }};
  GuestDouble node_step{0x820C3210, [this](PPCContext& c, uint8_t* b) {
                          const uint16_t node = rex::LoadU16(b, c.r3.u32 + 4);
                          const uint8_t ok = node + 1 < run_length ? 1 : 0;
                          rex::StoreU16(b, c.r5.u32 + 4, ok ? node + 1 : node);
                          rex::StoreU8(b, c.r5.u32 + 6, ok);
                        }};
};

TEST_F(ReachTest, SlotLinksAlongTheRun) {
  EXPECT_EQ(Reach(0), 1u) << "no nodes to check";
  EXPECT_EQ(slot_step.count(), 0u);
  EXPECT_EQ(Reach(1), 0u) << "the first node fails both searches";
  EXPECT_EQ(node_step.count(), 0u) << "without stepping";

  // Slot 0 from nodes 0 and 1 reaches T through another piece.
  links[{kR, 0, 0}] = {kOther, 2};
  links[{kOther, 2, 0}] = {kT, 5};
  links[{kR, 1, 0}] = {kT, 1};
  EXPECT_EQ(Reach(2), 1u);
  EXPECT_EQ(Reach(3), 0u) << "node 2 has no link";
  // Slot 1 from the start handle serves every node.
  links[{kR, 0, 1}] = {kT, 0};
  EXPECT_EQ(Reach(3), 1u);
  // A slot-0 link onto an end node fails over to slot 1.
  links.erase({kR, 0, 1});
  Kind(kOther, 2, 7);
  EXPECT_EQ(Reach(1), 0u);
  links[{kR, 0, 1}] = {kT, 0};
  EXPECT_EQ(Reach(1), 1u);
  // Running off the end of the piece counts as success.
  run_length = 2;
  links.erase({kR, 0, 1});
  Kind(kOther, 2, 0);
  EXPECT_EQ(Reach(50), 1u);
  // A slot chain that loops never reaching the target ends.
  links.clear();
  links[{kR, 0, 0}] = {kOther, 1};
  links[{kOther, 1, 0}] = {kOther, 1};
  EXPECT_EQ(Reach(1), 0u);
}

using GraphPlacementTest = GuestTest;

TEST_F(GraphPlacementTest, SideEdgeCheck) {
  uint32_t answer = 0;
  GuestDouble quad{0x820A9700, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); }};
  const uint32_t point = Alloc(16), handle = Alloc(8), out = Alloc(16);
  PlaceVec3(point, 1.0f, 2.0f, 3.0f);
  struct Case {
    uint32_t bits, result;
    bool copied;
  } cases[] = {{1, 2, false}, {2, 2, false}, {4, 4, true}, {8, 8, true}, {0, 0, true}};
  for (const Case& c : cases) {
    answer = c.bits;
    PlaceU32(out, 0);
    EXPECT_EQ(Call(ctx, base(), sub_820C5090, 0u, point, handle, out).u32(), c.result);
    EXPECT_EQ(F32(out), c.copied ? 1.0f : 0.0f);
  }
  EXPECT_NE(quad.calls()[0].u32(3), handle) << "a local copy of the handle";
}

TEST_F(GraphPlacementTest, PlacementFromTheGraphPosition) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8202C4F0, 0.25f);  // class 1 fraction and height lift
  PlaceF32(0x82002C04, 0.75f);
  PlaceF32(0x820063D4, 0.5f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  const uint32_t entry = 0x82AB6FB4, chain = Alloc(16), nodes = Alloc(40), pairs = Alloc(16);
  const uint32_t points = Alloc(64);
  PlaceU32(entry, chain);
  PlaceU32(chain, pairs);
  PlaceU32(chain + 8, nodes);
  PlaceU32(0x82CDFF74, points);
  PlaceVec3(points, 0.0f, 0.0f, 0.0f);       // node 0, first
  PlaceVec3(points + 16, 4.0f, 0.0f, 0.0f);  // node 0, second
  PlaceVec3(points + 32, 0.0f, 0.0f, 8.0f);  // node 1, first
  PlaceVec3(points + 48, 4.0f, 0.0f, 8.0f);  // node 1, second
  PlaceU16(pairs, 0);
  PlaceU16(pairs + 2, 1);
  PlaceU16(pairs + 4, 2);
  PlaceU16(pairs + 6, 3);
  PlaceU8(nodes + 3, 0x80);  // class 2
  const uint32_t p = Alloc(19200);
  PlaceU32(p + 15124 + 8, entry);  // handle 1 is the current one
  PlaceU16(p + 15124 + 8 + 4, 0);
  PlaceU8(p + 15165, 1);
  PlaceF32(p + 15168, 0.5f);
  const uint32_t x = Alloc(15000), old = Alloc(64);
  PlaceU32(x + 516, old);
  for (uint32_t i = 0; i < 64; i += 4) PlaceU32(old + i, 0x1000 + i);
  GuestDouble direction{0x820C3418, [](PPCContext& c, uint8_t* b) {
                          rex::StoreF32(b, c.r4.u32, 0.0f);
                          rex::StoreF32(b, c.r4.u32 + 4, 0.0f);
                          rex::StoreF32(b, c.r4.u32 + 8, 8.0f);
                          rex::StoreU32(b, c.r4.u32 + 12, 0x77);
                        }};
  GuestDouble sim_of{0x8223D0B0, [&](PPCContext& c, uint8_t*) { SetResult(c, x); }};
  std::vector<float> m;
  GuestDouble set{0x82234D58, [&](PPCContext& c, uint8_t* b) {
                    for (uint32_t i = 0; i < 16; ++i)
                      m.push_back(rex::LoadF32(b, c.r4.u32 + 4 * i));
                  }};
  GuestDouble copy_set{0x82336580};
  Call(ctx, base(), sub_820D3CF8, p);
  EXPECT_EQ(direction.calls()[0].u32(3), p + 15124 + 8);
  ASSERT_EQ(m.size(), 16u);
  // F = (0, 0, 1); R = (0,1,0) x F = (1, 0, 0); U = F x R = (0, 1, 0).
  EXPECT_EQ(m[0], 1.0f);
  EXPECT_EQ(m[1], 0.0f);
  EXPECT_EQ(m[5], 1.0f);
  EXPECT_EQ(m[10], 1.0f);
  // Class 2: three quarters across; halfway from node 0 to node 1; lifted by 0.25.
  EXPECT_EQ(m[12], 3.0f);
  EXPECT_EQ(m[13], 0.25f);
  EXPECT_EQ(m[14], 4.0f);
  EXPECT_EQ(F32(p + 15184 + 8), 1.0f);
  EXPECT_EQ(U32(p + 15184 + 12), 0x77u);
  EXPECT_EQ(U32(p + 15264 + 60), 0x103Cu) << "the previous transform kept";
  EXPECT_EQ(copy_set.calls()[0].u32(3), x + 14736);
}

}  // namespace
