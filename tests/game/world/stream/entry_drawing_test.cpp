// Drawing of the world's placed entries: per-kind instancing in sub-passes of at most 50, the
// transform tables by kind, the pair table's elements and the effect lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kSetup = 0x82CCB1B0;
constexpr uint32_t kPool = 0x82CD4D40;
constexpr uint32_t kLinked = 0x82CD84E0;
constexpr uint32_t kSwitchMethod = 0x82400100;

class EntryDrawingTest : public GuestTest {
 protected:
  EntryDrawingTest() {
    const uint32_t holder = Alloc(8), handler = Alloc(16), table = Alloc(4 * 128);
    switch_record = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 108, kSwitchMethod);
    PlaceU8(switch_record + 44, 1);
    header = Alloc(128);
    PlaceU32(0x82CDED04, header);
    PlaceU32(header + 8, Alloc(40 * 8));
    mesh_records = Alloc(80 * 4);
    descriptors = Alloc(192 * 4);
    PlaceU32(header + 60, mesh_records);
    PlaceU32(header + 80, descriptors);
    PlaceU32(kSetup + 52, descriptors);
    file = Alloc(64);
    table_b = Alloc(64 * 8);
    PlaceU32(kSetup + 44, file);
    PlaceU32(file + 12, table_b);
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceU32(mesh_records + 80 * k + 48, 0x41000000 + 0x100 * k);
      PlaceU32(mesh_records + 80 * k + 52, 0x42000000 + 0x100 * k);
      PlaceU16(mesh_records + 80 * k + 68, static_cast<uint16_t>(k));
      PlaceF32(descriptors + 192 * k + 180, 3.0f);
      PlaceF32(descriptors + 192 * k + 176, 0.5f);
    }
    PlaceU16(kLinked + 15760, 3);  // the linked pool's kinds: 3 only
    PlaceU16(kLinked + 15762, 3);
    PlaceU16(kPool + 14228, 3);
    PlaceF32(0x820063D4, 1.0f);
  }
  // Entries of kind k listed as visible, each with its slot and sub-pass.
  void List(uint32_t k, const std::vector<std::pair<uint16_t, uint8_t>>& entries) {
    PlaceU16(0x8276FA10 + 2 * k, static_cast<uint16_t>(entries.size()));
    for (size_t j = 0; j < entries.size(); ++j) {
      const uint32_t e = Alloc(80);
      PlaceU16(e + 64, entries[j].first);
      PlaceU8(e + 67, entries[j].second);
      PlaceU32(0x826B4058 + 6000 * k + 4 * static_cast<uint32_t>(j), e);
    }
  }
  void Run() {
    ctx.r3.u64 = kSetup;
    sub_820BF4E0(ctx, base());
  }

  uint32_t switch_record = 0, header = 0, mesh_records = 0, descriptors = 0, file = 0, table_b = 0;
  std::vector<std::vector<std::pair<uint16_t, uint8_t>>> visible;
  GuestDouble world_switch{kSwitchMethod,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, switch_record); }};
  // The list walk leaves the visible entries in the per-kind lists, as its callback does.
  GuestDouble walk{0x8234BD58, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, kSetup + 640);
                     EXPECT_EQ(c.r5.u32, 0x820BC690u);
                     for (uint32_t k = 0; k < visible.size(); ++k) List(k, visible[k]);
                   }};
  GuestDouble sub_record{0x822D4E40, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32); }};
  GuestDouble sub_flag{0x822D4E08, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 == 2); }};
  GuestDouble in_pool{0x820A5F60, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 1); }};
  CallOrder order;
  std::vector<uint8_t> stack_bytes;  // the byte at +111 of each mesh preparation's frame
  GuestDouble prepare{0x82166278, order.Recorder("prepare", [this](PPCContext& c, uint8_t* b) {
                        stack_bytes.push_back(rex::LoadU8(b, c.r1.u32 + 111));
                      })};
  GuestDouble instances{0x82174B48, order.Recorder("instances")};
  GuestDouble list_a{0x8217E8F0, order.Recorder("effects a")};
  GuestDouble list_b{0x82174040, order.Recorder("effects b")};
  GuestDouble hand_over{0x820B0D40};
};

TEST_F(EntryDrawingTest, KindsDrawInBatchesOfFiftyFromTheirTables) {
  PlaceU8(kSetup + 60, 4);
  std::vector<std::pair<uint16_t, uint8_t>> many;
  for (uint16_t i = 0; i < 120; ++i) many.push_back({static_cast<uint16_t>(i % 8), 0});
  // Kind 0: 120 in sub-pass 0 (table B). Kind 1: the slot pool's, sub-passes 1, 2 and none.
  // Kind 3: the linked pool's. Kind 2: nothing visible.
  visible = {many, {{1, 1}, {2, 2}, {3, 3}}, {}, {{4, 0}}};
  PlaceU16(mesh_records + 74, 2);      // kind 0 sub-pass 0 has a second layer
  PlaceU8(mesh_records + 80 + 79, 1);  // kind 1 hands its entries over
  for (uint32_t i = 0; i < 64; i += 4) PlaceF32(table_b + 64 * 5 + i, 7.0f);
  Run();
  ASSERT_EQ(instances.count(), 2u * 3 + 2 + 1);
  const uint32_t counts[] = {50, 50, 50, 50, 20, 20, 1, 1, 1};
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(instances.calls()[i].u32(4), counts[i]) << i;
  // Kind 0: mesh, then its second layer at +52 with layer values 1 and 2.
  EXPECT_EQ(prepare.calls()[0].u32(4), 0x41000000u);
  EXPECT_EQ(prepare.calls()[0].u32(9), 1u);
  EXPECT_EQ(prepare.calls()[1].u32(4), 0x41000000u + 52);
  EXPECT_EQ(prepare.calls()[1].u32(9), 2u);
  EXPECT_EQ(prepare.calls()[0].u32(5), mesh_records + 16);
  EXPECT_EQ(prepare.calls()[0].f[1], 9.0);
  EXPECT_EQ(prepare.calls()[0].f[2], 0.25);
  for (uint8_t byte : stack_bytes) EXPECT_EQ(byte, 0);
  EXPECT_EQ(instances.calls()[0].u32(5), 0x826B14B0u);
  EXPECT_EQ(instances.calls()[0].u32(7), 1u);
  // Kind 1's sub-pass 2 takes its second mesh; its entries come from the slot pool.
  EXPECT_EQ(prepare.calls()[6].u32(4), 0x41000100u);
  EXPECT_EQ(prepare.calls()[7].u32(4), 0x42000100u);
  EXPECT_EQ(hand_over.count(), 3u);
  EXPECT_EQ(hand_over.calls()[2].u32(4), table_b + 64 * 3);
  EXPECT_EQ(hand_over.calls()[2].u32(5), mesh_records + 80);
  // The last gathered transforms: kind 3's one entry from the linked pool's table.
  EXPECT_EQ(prepare.calls()[8].u32(4), 0x41000300u);
  EXPECT_EQ(order.names.back(), "effects b");
}

TEST_F(EntryDrawingTest, TransformsComeFromTheTableOfTheKind) {
  PlaceU8(kSetup + 60, 4);
  visible = {{{5, 0}}, {{6, 0}}, {}, {{7, 0}}};
  std::vector<float> first_floats;
  GuestDouble record_instances(0x82174B48, [&](PPCContext& c, uint8_t* b) {
    first_floats.push_back(rex::LoadF32(b, c.r5.u32));
  });
  PlaceF32(table_b + 64 * 5, 11.0f);
  PlaceF32(kPool + 8080 + 64 * 6, 22.0f);
  PlaceF32(kLinked + 7696 + 64 * 7, 33.0f);
  Run();
  EXPECT_EQ(first_floats, (std::vector<float>{11.0f, 22.0f, 33.0f}));
}

TEST_F(EntryDrawingTest, PairElementsAreDrawnOneByOne) {
  PlaceU8(kSetup + 60, 0);
  const uint32_t a = Alloc(16), b = Alloc(64), elements = Alloc(80 * 3);
  PlaceU32(kSetup + 39812, 1);
  PlaceU32(kSetup + 39556, a);
  PlaceU32(kSetup + 39684, b);
  PlaceU8(a, 3);
  PlaceU32(a + 8, elements);
  // The pair's matrix: a quarter turn about y (x to -z, z to x) and a shift.
  PlaceVec3(b, 0, 0, -1);
  PlaceVec3(b + 16, 0, 1, 0);
  PlaceVec3(b + 32, 1, 0, 0);
  PlaceVec3(b + 48, 10, 20, 30);
  for (uint32_t d = 0; d < 3; ++d) {
    const uint32_t e = elements + 80 * d;
    PlaceU8(e + 12, d == 2 ? 3 : 1);  // element 2's kind is past the pool's kinds
    PlaceU32(e + 8, d == 1 ? 4 : 0);  // element 1 is hidden
    PlaceVec3(e + 16, 1, 0, 0);
    PlaceVec3(e + 32, 0, 1, 0);
    PlaceVec3(e + 48, 0, 0, 1);
    PlaceVec3(e + 64, 1, 2, 3);
  }
  PlaceU16(mesh_records + 80 + 74, 2);
  std::vector<float> transform;
  GuestDouble record_instances(0x82174B48, [&](PPCContext& c, uint8_t* bs) {
    EXPECT_EQ(c.r4.u32, 1u);
    EXPECT_EQ(c.r7.u32, 0u);
    transform.clear();
    for (uint32_t i = 0; i < 16; ++i) transform.push_back(rex::LoadF32(bs, c.r5.u32 + 4 * i));
  });
  Run();
  EXPECT_EQ(record_instances.count(), 2u);  // one element, two layers
  EXPECT_EQ(prepare.calls()[0].u32(4), 0x41000100u);
  EXPECT_EQ(prepare.calls()[1].u32(4), 0x41000100u + 52);
  const std::vector<float> expected = {0, 0, -1, 1, 0, 1, 0, 1, 1, 0, 0, 1, 13, 22, 29, 1};
  EXPECT_EQ(transform, expected);
  EXPECT_EQ(order.names.back(), "effects b");
}

TEST_F(EntryDrawingTest, NothingWithoutAWorldDataFile) {
  PlaceU8(switch_record + 44, 0);
  PlaceU16(0x8276FA10, 7);
  Run();
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(walk.count(), 0u);
  EXPECT_EQ(U16(0x8276FA10), 7);
}

}  // namespace
