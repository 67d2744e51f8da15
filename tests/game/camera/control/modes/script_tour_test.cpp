// The script tour mode: the pick of the nearest untoured script, the tour states and the rate.
#include <gtest/gtest.h>

#include <memory>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;
constexpr uint32_t kController = kRecord + 304;
constexpr uint32_t kMode = kController + 408;
constexpr uint32_t kPlayer = kRecord + 932;
constexpr uint32_t kTable = 0x82CC8E80;
constexpr uint32_t kPerView1 = 0x82CDC280 + 5440;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kGameTime = 0x82846660;
constexpr uint32_t kHoldTime = 0x82044958;
constexpr uint32_t kRateTime = 0x8200F9B8;
constexpr uint32_t kFar = 0x8200F9F4;

class ScriptTourTest : public GuestTest {
 protected:
  ScriptTourTest() {
    PlaceF32(kOne, 1.0f);
    PlaceF32(kGameTime, 50.0f);
    PlaceF32(kHoldTime, 2.0f);
    PlaceF32(kRateTime, 0.75f);
    PlaceF32(kFar, 1e6f);
    PlaceU8(0x82AB6FB1, 1);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController, kPerView1);
    PlaceU32(kController + 532, 1);
    entries_record = Alloc(28 + 32 * 8);
    PlaceU32(kTable, entries_record);
    PlaceU32(kTable + 140, 0);
    const uint32_t mode_table = Alloc(16);
    PlaceU32(kMode, mode_table);
    PlaceU32(kController + 176, mode_table);
    PlaceU32(mode_table, 0x82400000);
    PlaceU32(mode_table + 4, 0x82400010);
  }

  // A key-1 script whose first key point is at `first` and whose last but one is at `last`.
  uint32_t AddScript(uint32_t key, float first_x, float last_x) {
    const uint32_t script = Alloc(16), entries = Alloc(32 * 3);
    PlaceU32(script + 4, 3);
    PlaceU32(script + 8, entries);
    PlaceVec3(entries + 4, first_x, 0, 0);
    PlaceVec3(entries + 32 + 4, last_x, 0, 0);
    const uint32_t entry = entries_record + 28 + 32 * count;
    PlaceU32(entry, key);
    PlaceU32(entry + 24, script);
    PlaceU32(entries_record + 8, ++count);
    return script;
  }
  void Pick(float x) {
    pick_double.reset();  // the real pick
    const uint32_t point = Alloc(16);
    PlaceVec3(point, x, 0, 0);
    ctx.r3.u64 = kTable;
    ctx.r4.u64 = 1;
    ctx.r5.u64 = point;
    sub_8231CD78(ctx, base());
  }
  void Frame() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kMode;
    sub_82320748(ctx, base());
  }

  uint32_t entries_record = 0, count = 0;
  float outside_x = -1000;  // first key points here lie outside every section
  GuestDouble stub{0x8212BB98};
  GuestDouble copy{0x822D4948, [](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 12; i += 4)
                       rex::StoreU32(b, c.r3.u32 + i, rex::LoadU32(b, c.r4.u32 + 4 + i));
                   }};
  GuestDouble section{0x820C0170, [this](PPCContext& c, uint8_t* b) {
                        SetResult(c, rex::LoadF32(b, c.r4.u32) == outside_x ? 0xFFFFFFFFu : 2);
                      }};
  GuestDouble start{0x82316EA0};
  GuestDouble rate_now{0x822EC2B8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 1.0); }};
  GuestDouble best_group{0x822EB738, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CDD830); }};
  std::unique_ptr<GuestDouble> pick_double = std::make_unique<GuestDouble>(0x8231CD78);
  const GuestDouble& pick = *pick_double;
  GuestDouble leave{0x82400010};
  GuestDouble activate{0x82400000};
};

TEST_F(ScriptTourTest, PicksTheNearestUntouredScriptInASection) {
  AddScript(0, 0, 9);          // another key
  AddScript(1, outside_x, 9);  // outside every section
  const uint32_t toured = AddScript(1, 0, 10);
  const uint32_t far = AddScript(1, 0, 30);
  const uint32_t near = AddScript(1, 0, 15);
  PlaceU32(kTable + 12, toured);
  PlaceU32(kTable + 140, 1);
  Pick(10);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.calls()[0].u32(3), kPlayer);
  EXPECT_EQ(start.calls()[0].u32(4), near);
  EXPECT_EQ(start.calls()[0].u32(5), 0u);
  EXPECT_EQ(U32(kTable + 140), 2u);
  EXPECT_EQ(U32(kTable + 16), near);
  EXPECT_EQ(section.calls()[0].u32(3), 0x82CDED20u + 704);
  (void)far;
}

TEST_F(ScriptTourTest, NothingToPickStartsNothingAndAFullListStillPlays) {
  AddScript(1, outside_x, 9);
  Pick(0);
  EXPECT_EQ(start.count(), 0u);
  EXPECT_EQ(U32(kTable + 140), 0u);

  const uint32_t fresh = AddScript(1, 0, 5);
  PlaceU32(kTable + 140, 32);
  for (uint32_t k = 0; k < 32; ++k) PlaceU32(kTable + 12 + 4 * k, 0x82600000 + k);
  Pick(0);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.calls()[0].u32(4), fresh);
  EXPECT_EQ(U32(kTable + 140), 32u);
  EXPECT_EQ(U32(kTable + 144), 0u) << "nothing written past the list";
}

TEST_F(ScriptTourTest, TourStates) {
  // State 1 waits a frame, then chooses the point and plays.
  PlaceU32(kMode + 20, 1);
  PlaceU8(kMode + 28, 1);
  Frame();
  EXPECT_EQ(best_group.count(), 0u);
  Frame();
  EXPECT_EQ(U32(kMode + 40), 0x82CDD830u);
  EXPECT_EQ(U32(kMode + 20), 0u);
  EXPECT_EQ(U8(kMode + 28), 1);

  // State 0 entry: the pick from a copy of the point; the tour script is what got loaded.
  PlaceVec3(0x82CDD830, 4, 5, 6);
  PlaceU32(kPlayer + 4, 0x82520000);
  Frame();
  ASSERT_EQ(pick.count(), 1u);
  EXPECT_EQ(pick.calls()[0].u32(3), kTable);
  EXPECT_EQ(pick.calls()[0].u32(4), 1u);
  EXPECT_NE(pick.calls()[0].u32(5), 0x82CDD830u);
  EXPECT_EQ(U32(kMode + 44), 0x82520000u);

  // Waiting for the script's last two entries.
  PlaceU32(kRecord + 868, 5);
  PlaceU32(kRecord + 924, 2);
  Frame();
  EXPECT_EQ(U32(kMode + 20), 0u);
  PlaceU32(kRecord + 924, 3);
  Frame();
  EXPECT_EQ(U32(kMode + 20), 2u);

  // Hold: starts now, hands over once the time has passed and the script changed.
  Frame();
  EXPECT_EQ(F32(kMode + 48), 50.0f);
  PlaceF32(kGameTime, 53.0f);
  Frame();
  EXPECT_EQ(leave.count(), 0u) << "the tour script is still loaded";
  PlaceU32(kPlayer + 4, 0);
  PlaceF32(kGameTime, 52.0f);
  Frame();
  EXPECT_EQ(leave.count(), 0u) << "exactly the hold time";
  PlaceF32(kGameTime, 52.5f);
  Frame();
  ASSERT_EQ(leave.count(), 1u);
  EXPECT_EQ(leave.calls()[0].u32(3), kMode);
  EXPECT_EQ(U32(kController + 540), kController + 176);
  EXPECT_EQ(activate.calls().back().u32(3), kController + 176);
  EXPECT_EQ(activate.calls().back().u32(4), 0u);
  EXPECT_EQ(U8(0x828BA586), 1);
}

TEST_F(ScriptTourTest, WithoutATourPointNoScriptIsPicked) {
  PlaceU32(kMode + 20, 0);
  PlaceU8(kMode + 28, 1);
  PlaceU32(kMode + 40, 0);
  PlaceU32(kPlayer + 4, 0);
  Frame();
  EXPECT_EQ(pick.count(), 0u);
  EXPECT_EQ(U32(kMode + 44), 0u);
}

TEST_F(ScriptTourTest, PlaybackRateHasTwoLevels) {
  PlaceU32(kMode + 20, 7);  // no tour state: only the rate
  struct Case {
    int32_t refreshes;
    uint32_t disabled;
    uint32_t level;
    float rate;  // the new end value; 0 when no blend starts
  } cases[] = {{8, 0, 2, 0.5f}, {11, 4, 1, 0}, {0, 9, 1, 0}, {20, 3, 2, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refreshes);
    PlaceU32(kPerView1 + 5416, static_cast<uint32_t>(c.refreshes));
    PlaceU32(kPerView1 + 5424, c.disabled);
    PlaceF32(kPlayer + 24, 0);
    PlaceF32(kPlayer + 32, 0);
    Frame();
    EXPECT_EQ(rate_now.calls().back().u32(3), kPlayer);
    EXPECT_EQ(rate_now.calls().back().u32(4), c.level);
    EXPECT_EQ(F32(kPlayer + 24), c.rate);
    if (c.rate != 0) {
      EXPECT_EQ(F32(kPlayer + 20), 1.0f);
      EXPECT_EQ(F32(kPlayer + 28), 50.0f);
      EXPECT_EQ(F32(kPlayer + 32), 0.75f);
    }
  }
}

}  // namespace
