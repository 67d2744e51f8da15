// Layout stages: zone items one a call, stage 0 installing pointers without side calls, locked
// shared records kept, two-player play skipping the item step, and the next trigger armed.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kWorld = 0x82ABBF70;
constexpr uint32_t kArea2 = kWorld + 4 + 288 * 2;
constexpr uint32_t kShared = kWorld + 0x12BC4;

// Three stages; each changes the kind weights of item 1 of area 2, replaces shared records 0 and
// 1 and has two zone items. Stage 2 ends the sequence.
class StageTest : public GuestTest {
 protected:
  StageTest() {
    for (uint32_t o = 0x3EC7C; o < 0x3EC98; ++o) PlaceU8(kWorld + o, 0);
    const uint32_t layout = Alloc(128);
    stages = Alloc(88 * 3);
    PlaceU32(kWorld, layout);
    PlaceU32(layout + 76, stages);
    PlaceU32(layout + 80, 3);
    const uint32_t areas = Alloc(4), items = Alloc(4), shared = Alloc(4);
    PlaceU8(areas, 2);
    PlaceU8(items, 1);
    PlaceU8(shared, 0);
    PlaceU8(shared + 1, 1);
    for (uint32_t n = 0; n < 3; ++n) {
      const uint32_t s = stages + 88 * n;
      for (uint32_t o = 0; o < 88; o += 4) PlaceU32(s + o, 0);
      PlaceU32(s + 0, Alloc(12));
      PlaceU8(s + 85, 2);
      PlaceU32(s + 16, Alloc(28));
      PlaceU32(s + 20, areas);
      PlaceU32(s + 24, items);
      PlaceU32(s + 68, 1);
      PlaceU32(s + 40, Alloc(144));
      PlaceU32(s + 44, shared);
      PlaceU8(s + 86, 2);
      PlaceU16(s + 80, uint16_t(100 * n));
      PlaceU8(s + 82, uint8_t(n));
    }
    PlaceU8(stages + 88 * 2 + 84, 1);
    PlaceU8(kShared + 9, 0);
    PlaceU8(kShared + 12 + 9, 1);
    PlaceU32(kShared + 12, 0x1234);
  }
  void Step() { Call(ctx, base(), sub_82341E48, kWorld, 5.0); }
  uint32_t Stage(uint32_t n) const { return stages + 88 * n; }
  uint32_t stages = 0;
  GuestDouble zone_item{0x82341A80}, timers{0x82333450}, item_record{0x8232C500}, fixed{0x8233BE38};
};

TEST_F(StageTest, StageZeroInstallsPointersWithoutSideCalls) {
  Step();
  EXPECT_EQ(zone_item.calls().size(), 0u);
  EXPECT_EQ(timers.calls().size(), 0u);
  EXPECT_EQ(U32(kArea2 + 16 + 4), U32(Stage(0) + 16));
  EXPECT_EQ(U32(kShared), U32(Stage(0) + 40));
  EXPECT_EQ(U32(kShared + 12), 0x1234u) << "a locked record is kept";
  EXPECT_EQ(U8(kWorld + 0x3EC8D), 1);
  EXPECT_EQ(U16(kWorld + 0x3EC80), 100);
  EXPECT_EQ(U8(kWorld + 0x3EC82), 1);
  EXPECT_EQ(U8(kWorld + 0x3EC8E), 0);
}

TEST_F(StageTest, ZoneItemsOneACallThenTheRestAndTheSequenceEnds) {
  Step();  // stage 0
  Step();
  Step();
  EXPECT_EQ(zone_item.calls().size(), 2u);
  EXPECT_EQ(zone_item.calls()[1].u32(4), U32(Stage(1)) + 6);
  EXPECT_EQ(timers.calls().size(), 0u);
  EXPECT_EQ(U8(kWorld + 0x3EC8D), 1);
  Step();  // no item left: steps 2 to 7
  EXPECT_EQ(timers.calls().size(), 1u);
  EXPECT_EQ(U32(kArea2 + 16 + 4), U32(Stage(1) + 16));
  EXPECT_EQ(U8(kWorld + 0x3EC8D), 0) << "stage 2 ends the sequence";
  EXPECT_EQ(U16(kWorld + 0x3EC80), 0);

  PlaceU8(kWorld + 0x3EC8E, 8);
  Step();
  EXPECT_EQ(timers.calls().size(), 1u);
}

TEST_F(StageTest, TwoPlayerPlaySkipsTheZoneItems) {
  PlaceU8(kWorld + 0x3EC92, 1);
  PlaceU8(kWorld + 0x3EC8D, 1);
  Step();
  EXPECT_EQ(zone_item.calls().size(), 0u);
  EXPECT_EQ(timers.calls().size(), 1u);
  EXPECT_EQ(U8(kWorld + 0x3EC8D), 0);
}

}  // namespace
