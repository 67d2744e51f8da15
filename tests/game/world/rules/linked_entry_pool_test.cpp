// The world set-up record's initialisation and the linked entry pool: stage-2 preparation with
// and without a world data file, slot release and link resolution.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kPool = 0x82CD84E0;
constexpr uint32_t kSetup = 0x82CCB1B0;
constexpr uint32_t kSwitchRoutine = 0x82400500;

class LinkedEntryPoolTest : public GuestTest {
 protected:
  LinkedEntryPoolTest() {
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    description = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 108, kSwitchRoutine);
    header = Alloc(128);
    PlaceU32(0x82CDED04, header);
    PlaceU32(header + 64, 0x00012345);
    PlaceU32(header + 72, 0x00016789);
    for (uint32_t a = kPool; a < kPool + 15776; a += 4) PlaceU32(a, 0xA5A5A5A5);
  }
  uint32_t description = 0, header = 0;
  GuestDouble data_switch{kSwitchRoutine,
                          [this](PPCContext& c, uint8_t*) { SetResult(c, description); }};
  GuestDouble entry_reset{0x82347CB0};
};

TEST_F(LinkedEntryPoolTest, StageTwoClearsAndTakesTheKindRange) {
  struct Case {
    uint8_t has_data;
    uint16_t first, last;
    size_t resets;
  } cases[] = {{0, 0, 0, 0}, {1, 0x6789, 0x2344, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.has_data));
    PlaceU8(description + 44, c.has_data);
    const size_t before = entry_reset.count();
    EXPECT_EQ(Call(ctx, base(), sub_820D3488, kPool).u32(), 1u);
    for (uint32_t a = kPool + 16; a < kPool + 15760; a += 4) ASSERT_EQ(U32(a), 0u) << a - kPool;
    for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(U32(kPool + 15764 + 4 * w), 0u);
    EXPECT_EQ(U16(kPool + 15760), c.first);
    EXPECT_EQ(U16(kPool + 15762), c.last);
    EXPECT_EQ(entry_reset.count() - before, c.resets);
    EXPECT_EQ(U32(kPool + 12), 0xA5A5A5A5u) << "the head stays";
  }
  EXPECT_EQ(entry_reset.calls().back().u32(3), kPool + 16 + 80 * 95);
}

TEST_F(LinkedEntryPoolTest, ReleaseClearsOnlyTheSlotsBit) {
  const uint32_t entry = Alloc(80);
  PlaceU32(kPool + 15764, 0xFFFFFFFF);
  PlaceU32(kPool + 15768, 0xFFFFFFFF);
  PlaceU32(kPool + 15772, 0xFFFFFFFF);
  struct Case {
    uint16_t slot;
    uint32_t words[3];
  } cases[] = {{37, {0xFFFFFFFF, 0xFFFFFFDF, 0xFFFFFFFF}},
               {0, {0xFFFFFFFE, 0xFFFFFFDF, 0xFFFFFFFF}},
               {95, {0xFFFFFFFE, 0xFFFFFFDF, 0x7FFFFFFF}},
               {96, {0xFFFFFFFE, 0xFFFFFFDF, 0x7FFFFFFF}}};  // past the pool: nothing
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    PlaceU16(entry + 64, c.slot);
    EXPECT_EQ(Call(ctx, base(), sub_820D3578, kPool, entry).u32(), 1u);
    for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(U32(kPool + 15764 + 4 * w), c.words[w]);
  }
}

TEST_F(LinkedEntryPoolTest, LinkResolvedThroughTheSlotsLinkRecord) {
  GuestDouble resolve{0x820BCD08, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40001111); }};
  const uint32_t entry = Alloc(80);
  PlaceU16(entry + 64, 7);
  EXPECT_EQ(Call(ctx, base(), sub_820D35D8, kPool, entry).u32(), 0x40001111u);
  EXPECT_EQ(resolve.calls()[0].u32(3), kPool + 13840 + 20 * 7);
  PlaceU16(entry + 64, 200);
  EXPECT_EQ(Call(ctx, base(), sub_820D35D8, kPool, entry).u32(), 0u);
  EXPECT_EQ(resolve.count(), 1u);
}

using WorldSetupInitTest = GuestTest;

TEST_F(WorldSetupInitTest, ClearsLoadingStateAndBuildsLists) {
  CallOrder order;
  GuestDouble list{0x8234B6E8, order.Recorder("list")};
  GuestDouble level{0x82347D78, order.Recorder("level")};
  GuestDouble arena{0x8234B6A8, order.Recorder("arena")};
  GuestDouble handlers{0x820BC7E0, order.Recorder("handlers")};
  for (uint32_t a = kSetup; a < kSetup + 64; a += 4) PlaceU32(a, 0xA5A5A5A5);
  PlaceF32(0x8200D5D0, 0.125f);
  const float levels[] = {1.5f, 2.5f, 3.5f};
  for (uint32_t i = 0; i < 3; ++i) PlaceF32(0x8200EC04 + 4 * i, levels[i]);
  Call(ctx, base(), sub_820D3140, kSetup);
  EXPECT_EQ(U32(kSetup + 28), 0u);
  EXPECT_EQ(U32(kSetup + 32), 0u);
  EXPECT_EQ(U8(kSetup + 36), 0u);
  EXPECT_EQ(U32(kSetup + 40), 1u);
  EXPECT_EQ(U32(kSetup + 44), 0u);
  EXPECT_EQ(U16(kSetup + 56), 0u);
  EXPECT_EQ(U16(kSetup + 58), 0u);
  EXPECT_EQ(U8(kSetup + 60), 0u);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"list", "level", "level", "level", "arena", "handlers"}));
  EXPECT_EQ(list.calls()[0].u32(3), kSetup + 640);
  EXPECT_EQ(list.calls()[0].u32(4), 3u);
  EXPECT_EQ(list.calls()[0].u32(5), 500u);
  EXPECT_EQ(list.calls()[0].u32(6), kSetup + 752);
  EXPECT_EQ(list.calls()[0].f[1], 0.125);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(level.calls()[i].u32(3), kSetup + 640);
    EXPECT_EQ(level.calls()[i].u32(4), i);
    EXPECT_EQ(level.calls()[i].f[1], levels[i]);
  }
  EXPECT_EQ(arena.calls()[0].u32(3), kSetup);
  EXPECT_EQ(handlers.calls()[0].u32(3), kSetup);
}

}  // namespace
