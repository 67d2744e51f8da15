// The per-viewport alternate world pass: second-mesh rows by the entries' visibility flags, the
// items marked for the pass with their special entries by layer and order.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kContext = 0x82A49930;
constexpr uint32_t kSwitches = 0x82923170;
constexpr uint32_t kSetters[4] = {0x82400700, 0x82400710, 0x82400720, 0x82400730};

class AlternateWorldPassTest : public GuestTest {
 protected:
  AlternateWorldPassTest() {
    view = Alloc(704);
    rows = Alloc(1024);
    header = Alloc(64);
    materials = Alloc(40 * 8);
    const uint32_t device = Alloc(1024);
    PlaceU32(0x826971C4, device);
    const uint32_t offsets[4] = {308, 500, 504, 508};
    for (int i = 0; i < 4; ++i) PlaceU32(device + offsets[i], kSetters[i]);
    PlaceU32(0x82CDED04, header);
    PlaceU32(header + 8, materials);
    PlaceU8(view + 92, 1);
    PlaceU32(view + 680, rows);
    // No batch of any second mesh and no item layer within reach unless a test places one.
    std::vector<uint8_t> none(96, 0xFF);
    PlaceBytes(rows + 449, none.data(), none.size());
    for (uint32_t k = 0; k < 17; ++k) PlaceU8(rows + 414 + k, 0x7F);
  }
  void Run() {
    ctx.r3.u64 = view;
    sub_820D5E48(ctx, base());
  }
  uint32_t Material(uint32_t i) const { return materials + 40 * i; }

  uint32_t view = 0, rows = 0, header = 0, materials = 0;
  uint8_t flags[17] = {2, 1, 0};
  CallOrder order;
  std::vector<std::string> set;
  GuestDouble refresh{0x820D5B98, order.Recorder("refresh", [this](PPCContext& c, uint8_t* b) {
                        for (uint32_t k = 0; k < 17; ++k)
                          rex::StoreU8(b, c.r3.u32 + 128 + 8 * k, flags[k]);
                      })};
  GuestDouble open{0x8214E558, order.Recorder("open")};
  GuestDouble close{0x82164768, order.Recorder("close")};
  GuestDouble bind{0x82165568, order.Recorder("bind")};
  GuestDouble batch{0x820C0298, order.Recorder("batch")};
  GuestDouble prepare{0x82166278, order.Recorder("prepare")};
  GuestDouble instances{0x82174B48, order.Recorder("instances")};
  GuestDouble setter308{kSetters[0], Setter("308")}, setter500{kSetters[1], Setter("500")},
      setter504{kSetters[2], Setter("504")}, setter508{kSetters[3], Setter("508")};

 private:
  GuestDouble::Action Setter(std::string name) {
    return [this, name](PPCContext& c, uint8_t*) {
      set.push_back(name + ":" + std::to_string(c.r4.u32) + "," + std::to_string(c.r5.u32));
    };
  }
};

TEST_F(AlternateWorldPassTest, AnInactiveViewDrawsNothing) {
  PlaceU8(view + 92, 0);
  PlaceU8(kSwitches + 88, 1);
  PlaceU8(kSwitches + 90, 1);
  Run();
  EXPECT_TRUE(order.names.empty());
  EXPECT_TRUE(set.empty());
}

TEST_F(AlternateWorldPassTest, WithBothSwitchesOffOnlyOpensSetsAndCloses) {
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"refresh", "open", "close"}));
  EXPECT_EQ(open.calls()[0].u32(3), kContext);
  EXPECT_EQ(close.calls()[0].u32(3), kContext);
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[0].substr(0, 6), "308:7,") << "the first setter takes only r4";
  EXPECT_EQ(std::vector<std::string>(set.begin() + 1, set.end()),
            (std::vector<std::string>{"500:0,1", "504:0,1", "508:0,0"}));
}

TEST_F(AlternateWorldPassTest, SecondMeshRowsFollowTheRefreshedFlags) {
  PlaceU8(kSwitches + 88, 1);
  PlaceU8(rows + 128, 2);
  PlaceU16(rows + 148, 3);
  PlaceU16(rows + 150, 4);
  for (uint32_t k = 0; k < 4; ++k) PlaceU32(view + 424 + 4 * k, 0x7000 + k);
  PlaceU8(rows + 449 + 0, 0);       // row 0: entry 0 (in part)
  PlaceU8(rows + 449 + 1, 1);       // row 0: entry 1 (visible)
  PlaceU8(rows + 449 + 2, 0);       // row 0: entry 2 is hidden
  PlaceU8(rows + 449 + 48 + 1, 2);  // row 1: entry 1
  PlaceU8(rows + 449 + 48 + 4, 0);  // row 1: entry 4 has no second mesh
  flags[4] = 1;
  Run();
  EXPECT_EQ(order.names, (std::vector<std::string>{"refresh", "open", "bind", "batch", "batch",
                                                   "bind", "batch", "close"}));
  EXPECT_EQ(bind.calls()[0].u32(4), Material(3));
  EXPECT_EQ(bind.calls()[1].u32(4), Material(4));
  struct Expected {
    uint32_t entry, row, partial;
  };
  const Expected expected[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 0}};
  ASSERT_EQ(batch.count(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(batch.calls()[n].u32(3), view);
    EXPECT_EQ(batch.calls()[n].u32(4), expected[n].entry) << n;
    EXPECT_EQ(batch.calls()[n].u32(5), expected[n].row) << n;
    EXPECT_EQ(batch.calls()[n].u32(6), expected[n].partial) << n;
  }
}

TEST_F(AlternateWorldPassTest, MarkedItemsReachTheEntriesWithinTwoLayersInMaterialOrder) {
  PlaceU8(kSwitches + 90, 1);
  const uint32_t items = Alloc(224 * 3);
  PlaceU16(header + 52, 3);
  PlaceU32(header + 56, items);
  // Item 0 (ascending material), item 1 not marked, item 2 (descending material).
  PlaceU8(items + 194, 0x02);
  PlaceU16(items + 192, 1);
  PlaceU8(items + 195, 9);
  const float fs[5] = {1.25f, -2.5f, 3.125f, 0.75f, 6.5f};
  for (uint32_t j = 0; j < 5; ++j) PlaceF32(items + 196 + 4 * j, fs[j]);
  PlaceU8(items + 224 + 194, 0x01);
  PlaceU8(items + 448 + 194, 0xFD | 0x02);
  PlaceU16(items + 448 + 192, 2);
  PlaceU16(Material(1) + 36, 0x10);
  PlaceU16(Material(2) + 36, 0xFFEF);
  // Entries 0 (layer -2, in part), 1 (layer 3), 2 (layer 2, hidden), 3 (layer -3), 4 (layer 0,
  // no list).
  const int8_t layers[5] = {-2, 3, 2, -3, 0};
  for (uint32_t k = 0; k < 5; ++k) PlaceU8(rows + 414 + k, static_cast<uint8_t>(layers[k]));
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t list = Alloc(8), counts = Alloc(4), transforms = Alloc(12);
    PlaceU32(view + 496 + 4 * k, list);
    PlaceU32(list, counts);
    PlaceU32(list + 4, transforms);
    for (uint32_t i = 0; i < 3; ++i) {
      PlaceU8(counts + i, static_cast<uint8_t>(1 + k + 10 * i));
      PlaceU32(transforms + 4 * i, 0x6000 + 0x100 * k + i);
    }
  }
  std::vector<uint8_t> stack_bytes;
  GuestDouble prepare_here(0x82166278, order.Recorder("prepare", [&](PPCContext& c, uint8_t* b) {
    stack_bytes.push_back(rex::LoadU8(b, c.r1.u32 + 111));
  }));
  Run();
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"refresh", "open", "prepare", "instances", "instances",
                                      "prepare", "instances", "instances", "close"}));
  ASSERT_EQ(prepare_here.count(), 2u);
  const auto& p = prepare_here.calls()[0];
  EXPECT_EQ(p.u32(3), kContext);
  EXPECT_EQ(p.u32(4), items + 136);
  EXPECT_EQ(p.u32(5), items);
  EXPECT_EQ(p.u32(6), Material(1));
  EXPECT_EQ(p.u32(8), materials);
  EXPECT_EQ(p.u32(9), 0u);
  EXPECT_EQ(p.u32(10), 9u);
  for (int j = 0; j < 5; ++j) EXPECT_EQ(p.f[1 + j], fs[j]) << "f" << j + 1;
  EXPECT_EQ(stack_bytes, (std::vector<uint8_t>{1, 1}));
  EXPECT_EQ(prepare_here.calls()[1].u32(4), items + 448 + 136);
  EXPECT_EQ(prepare_here.calls()[1].u32(6), Material(2));
  struct Expected {
    uint32_t count, transforms, partial, layer;
  };
  // Item 0 ascending: entries 0 then 2; item 2 descending: entries 2 then 0.
  const Expected expected[] = {
      {1, 0x6000, 1, 0}, {3, 0x6200, 0, 4}, {23, 0x6202, 0, 4}, {21, 0x6002, 1, 0}};
  ASSERT_EQ(instances.count(), 4u);
  for (size_t n = 0; n < 4; ++n) {
    const auto& c = instances.calls()[n];
    EXPECT_EQ(c.u32(3), kContext);
    EXPECT_EQ(c.u32(4), expected[n].count) << n;
    EXPECT_EQ(c.u32(5), expected[n].transforms) << n;
    EXPECT_EQ(c.u32(6), expected[n].transforms) << n;
    EXPECT_EQ(c.u32(7), expected[n].partial) << n;
    EXPECT_EQ(c.u32(9), expected[n].layer) << n;
  }
}

TEST_F(AlternateWorldPassTest, AnItemWithoutInstancesForAnEntryIsLeftOutOfIt) {
  PlaceU8(kSwitches + 90, 1);
  const uint32_t items = Alloc(224);
  PlaceU16(header + 52, 1);
  PlaceU32(header + 56, items);
  PlaceU8(items + 194, 0x02);
  PlaceU8(rows + 414 + 5, 1);
  const uint32_t list = Alloc(8);
  PlaceU32(view + 496 + 4 * 5, list);
  PlaceU32(list, Alloc(4));  // count 0 for the item
  PlaceU32(list + 4, Alloc(4));
  Run();
  EXPECT_EQ(prepare.count(), 1u);
  EXPECT_EQ(instances.count(), 0u);
}

}  // namespace
