// The segment timer's frame update: holding, running down, the countdown messages and the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using rex::ppc::Call;

class SegmentTimerFrameTest : public GuestTest {
 protected:
  SegmentTimerFrameTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82AB6FA4, 100.0f);
    PlaceF32(0x8202C4F0, 5.0f);
    PlaceF32(0x825E1F30, 30.0f);
    PlaceF32(0x8200D6A4, 2.0f);
    PlaceF32(0x8200F9A4, 1.0f);  // step 0 needs 1 of player time
    PlaceF32(0x8200D5F0, 1.0f);
    PlaceF32(0x82010DDC, 3.0f);
    PlaceF32(0x8200F99C, 4.0f);
    PlaceF32(0x8200FDC0, 2.0f);
    player = Alloc(19200);
    timer = player + 13280;
    PlaceU32(timer + 180, player);
    PlaceU32(player + 19168, 1);
    PlaceF32(timer + 92, 10.0f);
    PlaceF32(timer + 96, 6.0f);
    PlaceF32(timer + 104, 2.0f);
    const uint32_t holder = Alloc(16), object = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, object);
    PlaceU32(object, table);
    PlaceU32(table + 380, 0x82FF0400);
  }
  void Frame(float player_time) {
    PlaceF32(player + 13500, player_time);
    names.clear();
    GuestDouble step(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
    GuestDouble countdown(0x82FF0400, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, 1u);
      EXPECT_EQ(c.r5.s32, -1);
      names.push_back("tick " + std::to_string(c.f1.f64));
    });
    GuestDouble message(0x8219C750, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, 0x82A51300u + 1104);
      EXPECT_EQ(rex::LoadU32(b, c.r1.u32 + 0x5C), 0u);
      names.push_back("message " + std::to_string(c.r4.u32));
    });
    GuestDouble end(0x820C5A60, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, timer);
      names.push_back("end");
    });
    GuestDouble animation(0x820C53B8, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r4.u32, player);
      names.push_back("animation");
    });
    Call(ctx, base(), sub_820DA9D8, timer);
  }
  uint32_t player = 0, timer = 0;
  std::vector<std::string> names;
};

TEST_F(SegmentTimerFrameTest, AStoppedTimerOnlyAnimatesOrHoldsItsFullTime) {
  Frame(0.0f);
  EXPECT_EQ(names, std::vector<std::string>{"animation"});
  EXPECT_EQ(F32(timer + 96), 6.0f);
  PlaceU8(timer + 185, 1);
  Frame(0.0f);
  EXPECT_EQ(F32(timer + 96), 10.0f);
}

TEST_F(SegmentTimerFrameTest, ARunningTimerCountsDownWithItsMessagesAndEnds) {
  PlaceU8(timer + 186, 1);
  Frame(0.5f);  // remaining 6 - 2 * 0.5; the interval of step 0 not reached
  EXPECT_EQ(F32(timer + 96), 5.0f);
  EXPECT_EQ(names, (std::vector<std::string>{"tick 1.000000", "animation"}));
  Frame(1.0f);
  EXPECT_EQ(names, (std::vector<std::string>{"tick 1.000000", "message 87", "animation"}));
  EXPECT_EQ(U32(timer + 140), 1u);
  Frame(2.0f);
  Frame(3.0f);
  EXPECT_EQ(U32(timer + 140), 3u);
  EXPECT_EQ(names, (std::vector<std::string>{"tick 1.500000", "message 97", "animation"}));
  // Step 3 stays, repeating its message every 2 of player time; the remaining time runs out.
  Frame(4.0f);
  EXPECT_EQ(names, (std::vector<std::string>{"tick 2.000000", "animation"}));
  EXPECT_EQ(F32(timer + 96), 1.0f);
  Frame(5.0f);
  EXPECT_EQ(names, (std::vector<std::string>{"tick 2.000000", "message 97", "end", "animation"}));
  EXPECT_EQ(F32(timer + 96), 0.0f);
  EXPECT_EQ(U32(timer + 140), 3u);
}

TEST_F(SegmentTimerFrameTest, InDeadlineModeTheSegmentEndsAtTheDeadline) {
  PlaceU8(timer + 186, 1);
  PlaceU8(timer + 188, 1);
  PlaceU32(timer + 140, 4);  // no countdown
  PlaceF32(timer + 104, 0.0f);
  PlaceF32(timer + 80, 10.0f);
  Frame(39.5f);
  EXPECT_EQ(names, std::vector<std::string>{"animation"});
  Frame(40.0f);
  EXPECT_EQ(names, (std::vector<std::string>{"end", "animation"}));
  EXPECT_EQ(F32(timer + 96), 6.0f);
}

}  // namespace
