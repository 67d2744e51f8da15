// Per-viewport world drawing: rows of special-entry batches, the entry effect list, items,
// groups behind their gates, and a second-mesh batch.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/device_calls.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::DeviceCalls;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kView = 0x82CDED20;
constexpr uint32_t kRaceWorld = 0x827A7DD0;
constexpr uint32_t kSetters[3] = {0x82400700, 0x82400710, 0x82400720};  // +500, +504, +508

// Special entries 0 and 2 are open (2 only in part); each has a first and a second mesh of four
// batches. Row m's batch of entry k is m + k; entry 1's batches are -1.
class WorldDrawingTest : public GuestTest {
 protected:
  WorldDrawingTest() {
    device = Alloc(1024);
    PlaceU32(0x826971C4, device);
    PlaceU32(device + 500, kSetters[0]);
    PlaceU32(device + 504, kSetters[1]);
    PlaceU32(device + 508, kSetters[2]);
    header = Alloc(64);
    PlaceU32(0x82CDED04, header);
    PlaceU32(header + 8, Alloc(40 * 8));
    rows = Alloc(1024);
    groups = Alloc(512);
    PlaceU8(kView + 92, 1);
    PlaceU32(kView + 680, rows);
    PlaceU32(kView + 684, groups);
    PlaceU8(kView + 128, 1);
    PlaceU8(kView + 128 + 16, 2);
    for (uint32_t k = 0; k < 3; ++k) {
      for (uint32_t which : {352u, 424u}) {
        const uint32_t mesh = Alloc(128), batches = Alloc(176 * 4);
        PlaceU32(mesh + 108, batches);
        PlaceU16(mesh + 112, 4);
        for (uint32_t b = 0; b < 4; ++b) {
          PlaceU16(batches + 176 * b + 152, 10);
          PlaceU32(batches + 176 * b + 156, 4);
        }
        PlaceU32(kView + which + 4 * k, mesh);
      }
    }
    for (uint32_t m = 0; m < 4; ++m) {
      PlaceU16(rows + 148 + 2 * m, static_cast<uint16_t>(m));
      for (uint32_t k = 0; k < 17; ++k) {
        PlaceU8(rows + 432 + 48 * m + k, k == 1 || k > 2 ? 0xFF : static_cast<uint8_t>(m + k));
        PlaceU8(rows + 449 + 48 * m + k, k == 1 ? 0xFF : static_cast<uint8_t>(m + k));
      }
    }
    PlaceU8(rows + 130, 0);  // default rows [0, 2)
    PlaceU8(rows + 129, 2);  // item rows [2, 3)
    PlaceU8(rows + 128, 3);
    PlaceU32(0x8207BED0 + 32, 3);
    PlaceU32(0x8207BED0 + 36, 0);
    PlaceU8(0x82923170 + 87, 1);
  }
  uint32_t Batch(uint32_t which, uint32_t k, uint32_t b) {
    return U32(U32(kView + which + 4 * k) + 108) + 176 * b;
  }
  void Run(void (*function)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = kView;
    function(ctx, base());
  }
  uint32_t device = 0, header = 0, rows = 0, groups = 0;
  DeviceCalls calls;
  CallOrder order;
  GuestDouble open{0x8214E290, order.Recorder("open")};
  GuestDouble close{0x82164768, order.Recorder("close")};
  GuestDouble bind{0x82164800, order.Recorder("bind")};
  int64_t visible = 0;
  GuestDouble view_test{0x8215A9A0, [this](PPCContext& c, uint8_t*) { SetResult(c, visible); }};
};

TEST_F(WorldDrawingTest, DefaultRowsDrawTheOpenEntriesAndFillTheEffectList) {
  PlaceU32(kRaceWorld + 484164, 15);
  Run(sub_820C0398);
  EXPECT_EQ(order.names, (std::vector<std::string>{"open", "bind", "bind", "close"}));
  // Rows 0 and 1: entries 0 and 2, three calls each.
  ASSERT_EQ(calls.calls.size(), 12u);
  const uint32_t expected[4][2] = {{0, 0}, {2, 2}, {0, 1}, {2, 3}};
  for (uint32_t d = 0; d < 4; ++d) {
    const uint32_t k = expected[d][0], b = expected[d][1];
    EXPECT_EQ(calls.calls[3 * d].r5, U32(kView + 352 + 4 * k) + 80);
    EXPECT_EQ(calls.calls[3 * d + 1].r4, Batch(352, k, b) + 128);
    EXPECT_EQ(calls.calls[3 * d + 2].r7, 30u);
  }
  // The list takes the open entries' second meshes up to its 17 words.
  EXPECT_EQ(U32(kRaceWorld + 484096 + 60), U32(kView + 424));
  EXPECT_EQ(U32(kRaceWorld + 484096 + 64), U32(kView + 424 + 8));
  EXPECT_EQ(U32(kRaceWorld + 484164), 17u);
  Run(sub_820C0398);
  EXPECT_EQ(U32(kRaceWorld + 484164), 17u);
  EXPECT_EQ(U32(kRaceWorld + 484096 + 68), 17u);  // the count word right after is untouched

  // A batch the view test rejects is left out; switched off or suppressed, nothing at all.
  calls.calls.clear();
  visible = -1;
  Run(sub_820C0398);
  EXPECT_TRUE(calls.calls.empty());
  visible = 0;
  order.names.clear();
  PlaceU8(0x825E8AF7, 1);
  Run(sub_820C0398);
  PlaceU8(0x825E8AF7, 0);
  PlaceU8(0x82923170 + 87, 0);
  Run(sub_820C0398);
  PlaceU8(0x82923170 + 87, 1);
  PlaceU8(kView + 92, 0);
  Run(sub_820C0398);
  EXPECT_TRUE(order.names.empty());
}

TEST_F(WorldDrawingTest, ItemsRowsAndEntriesOfTheWorldPass) {
  std::vector<uint8_t> stack_bytes;
  GuestDouble prepare(0x82166278, order.Recorder("prepare", [&](PPCContext& c, uint8_t* b) {
    stack_bytes.push_back(rex::LoadU8(b, c.r1.u32 + 111));
  }));
  GuestDouble instances(0x82174B48, order.Recorder("instances"));
  GuestDouble entries(0x820BF4E0, order.Recorder("entries"));
  std::vector<std::string> set;
  GuestDouble s500(kSetters[0], [&](PPCContext& c, uint8_t*) {
    set.push_back("500:" + std::to_string(c.r5.u32));
  });
  GuestDouble s504(kSetters[1], [&](PPCContext& c, uint8_t*) {
    set.push_back("504:" + std::to_string(c.r5.u32));
  });
  GuestDouble s508(kSetters[2], [&](PPCContext& c, uint8_t*) {
    set.push_back("508:" + std::to_string(c.r5.u32));
  });
  // One item with a second layer, listed twice for entry 2 (drawn in part).
  const uint32_t items = Alloc(224), counts = Alloc(4), transforms = Alloc(4);
  PlaceU16(header + 52, 1);
  PlaceU32(header + 56, items);
  PlaceU8(items + 194, 1);
  PlaceU16(items + 188, 5);
  PlaceU16(items + 190, 6);
  PlaceF32(items + 196, 1.5f);
  const uint32_t list = Alloc(8);
  PlaceU32(kView + 496 + 8, list);
  PlaceU32(list, counts);
  PlaceU32(list + 4, transforms);
  PlaceU8(counts, 2);
  PlaceU32(transforms, 0x5000);
  PlaceU32(kView + 496, Alloc(8));  // entry 0's list: no count for the item
  PlaceU32(U32(kView + 496), Alloc(4));
  PlaceU8(0x82923170 + 89, 1);
  PlaceU8(0x82923170 + 91, 1);
  PlaceU16(groups + 4, 0x33);
  Run(sub_820C05F0);
  EXPECT_EQ(order.names, (std::vector<std::string>{"open", "prepare", "instances", "prepare",
                                                   "instances", "bind", "entries", "close"}));
  EXPECT_EQ(set, (std::vector<std::string>{"500:4", "504:4", "508:0", "500:1", "504:1", "508:0",
                                           "500:4", "504:4", "508:1", "504:1", "500:1", "508:1"}));
  const auto& first = prepare.calls()[0];
  EXPECT_EQ(first.u32(4), items + 32);
  EXPECT_EQ(first.u32(6), U32(header + 8) + 40 * 5);
  EXPECT_EQ(first.u32(9), 1u);
  EXPECT_EQ(first.f[1], 1.5);
  EXPECT_EQ(prepare.calls()[1].u32(4), items + 84);
  EXPECT_EQ(prepare.calls()[1].u32(9), 2u);
  EXPECT_EQ(stack_bytes, (std::vector<uint8_t>{0, 0}));
  EXPECT_EQ(instances.calls()[0].u32(4), 2u);
  EXPECT_EQ(instances.calls()[0].u32(5), 0x5000u);
  EXPECT_EQ(instances.calls()[0].u32(7), 1u);
  EXPECT_EQ(entries.calls()[0].u32(3), 0x82CCB1B0u);
  EXPECT_EQ(entries.calls()[0].u32(5), 0x33u);
  // Item row 2: entries 0 and 2 with batches 2 and 4; batch 4 of a four-batch mesh is read as
  // the data gives it.
  EXPECT_EQ(calls.calls.size(), 6u);
}

TEST_F(WorldDrawingTest, GroupsBehindTheirGatesAndSecondMeshBatches) {
  GuestDouble ready(0x82326CC8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x101); });
  GuestDouble draw_group(0x82325A68);
  GuestDouble s500(kSetters[0]), s504(kSetters[1]), s508(kSetters[2]);
  const uint32_t world_groups = Alloc(8 * 10);
  PlaceU32(header + 40, world_groups);
  PlaceU8(groups + 140, 4);
  PlaceU8(groups + 388, 3);
  PlaceU8(groups + 389, 5);
  PlaceU8(groups + 390, 6);
  PlaceU8(groups + 391, 7);
  for (uint32_t g : {5u, 7u}) PlaceU8(0x82AB2070 + g, 1);
  for (uint32_t g : {5u, 6u}) PlaceU8(0x82AB6EDC + g, 1);
  PlaceU8(0x825E8AF7, 1);  // does not hold this pass back
  Run(sub_820C0AD8);
  ASSERT_EQ(draw_group.count(), 2u);
  EXPECT_EQ(draw_group.calls()[0].u32(3), 0x82CDED00u);
  EXPECT_EQ(draw_group.calls()[0].u32(4), world_groups + 32);
  EXPECT_EQ(draw_group.calls()[1].u32(4), world_groups + 40);
  EXPECT_EQ(order.names, (std::vector<std::string>{"open", "close"}));

  struct Case {
    uint32_t k, m;
    uint64_t test;
    int64_t visible;
    bool drawn;
  } cases[] = {{0, 1, 1, 0, true},
               {0, 1, 1, -1, false},
               {0, 1, 0, -1, true},
               {1, 1, 1, 0, false},
               {2, 2, 0, 0, false}};  // entry 1's -1; batch 4 of four
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.k << " " << c.m);
    calls.calls.clear();
    visible = c.visible;
    ctx.r3.u64 = kView;
    ctx.r4.u64 = c.k;
    ctx.r5.u64 = c.m;
    ctx.r6.u64 = c.test;
    sub_820C0298(ctx, base());
    ASSERT_EQ(calls.calls.size(), c.drawn ? 3u : 0u);
    if (c.drawn) {
      EXPECT_EQ(calls.calls[1].r4, Batch(424, c.k, c.m + c.k) + 128);
    }
  }
}

}  // namespace
