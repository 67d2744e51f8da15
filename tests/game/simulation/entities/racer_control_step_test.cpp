// Per-step control of a player object: trigger exchange, steering rate limit and the values kept
// for the next step.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class RacerControlStepTest : public GuestTest {
 protected:
  RacerControlStepTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x825F8D80, 0.75f);
    PlaceF32(0x8203BE24, 2.0f);
    PlaceF32(0x8203EA44, 0.5f);
    object_ = Alloc(37344);
    entry_ = Alloc(512);
    PlaceU32(object_ + 6532, entry_);
    PlaceF32(entry_ + 360, 1.5f);
    PlaceF32(entry_ + 368, 2.5f);
    PlaceF32(entry_ + 428, 3.5f);
    PlaceF32(object_ + 6408, 0.25f);  // steering step limit
    PlaceF32(object_ + 6484, 10.0f);
    PlaceF32(object_ + 188, 12.0f);
    PlaceF32(object_ + 6608, 4.25f);
  }
  void Step(int32_t index, float steering, float previous) {
    PlaceU32(object_ + 6732, static_cast<uint32_t>(index));
    PlaceF32(object_ + 6552, steering);
    PlaceF32(object_ + 6580, previous);
    PlaceF32(object_ + 6544, 0.875f);
    PlaceF32(object_ + 6548, 0.125f);
    ctx.r3.u64 = object_;
    sub_8227E9B8(ctx, base());
  }
  uint32_t object_, entry_;
  GuestDouble direction_{0x822392C0};
  GuestDouble handling_{0x8226DDA8};
  GuestDouble forced_{0x82239C08, [](PPCContext& c, uint8_t*) { SetResult(c, 0x100); }};
  GuestDouble speed_step_{0x82258CA8};
};

TEST_F(RacerControlStepTest, SteeringChangeIsLimitedPerStep) {
  struct Case {
    float steering, previous, used;
    float side;
  } cases[] = {
      {1.0f, 0.0f, 0.25f, -0.75f},    // a jump of 4 L is cut to L
      {-1.0f, 0.0f, -0.25f, 0.75f},   // a drop likewise
      {0.25f, 0.0f, 0.25f, -0.75f},   // exactly L passes
      {-0.25f, 0.0f, -0.25f, 0.75f},  // exactly -L passes
      {0.0f, 0.0f, 0.0f, 0.75f},      // zero steers to the positive side value
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steering);
    Step(1, c.steering, c.previous);
    EXPECT_EQ(F32(object_ + 6552), c.used);
    EXPECT_EQ(F32(object_ + 6580), c.used);  // kept for the next step
    EXPECT_EQ(F32(object_ + 4372), c.side);
  }
}

TEST_F(RacerControlStepTest, DirectionIndexSelectsTheTriggers) {
  struct Case {
    int32_t index;
    float effective, trigger_b, directed;
  } cases[] = {
      {-1, 0.125f, 0.875f, 0.125f}, {0, 0.875f, 0.125f, 0.0f}, {2, 0.875f, 0.125f, 0.875f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    Step(c.index, 0.0f, 0.0f);
    EXPECT_EQ(F32(object_ + 6544), c.effective);
    EXPECT_EQ(F32(object_ + 6548), c.trigger_b);
    EXPECT_EQ(F32(object_ + 6572), c.directed);
    EXPECT_EQ(F32(object_ + 6576), c.trigger_b);
  }
}

TEST_F(RacerControlStepTest, HandlingValuesSpeedAndCallees) {
  PlaceF32(object_ + 6816, 9.0f);
  PlaceU8(object_ + 6612, 7);
  Step(1, 0.0f, 0.0f);
  EXPECT_EQ(F32(object_ + 6396), 1.5f);
  EXPECT_EQ(F32(object_ + 6404), 2.5f);
  EXPECT_EQ(F32(object_ + 6464), 3.5f);
  EXPECT_EQ(F32(object_ + 6816), 9.0f);  // 12 is not above 10 x 2
  EXPECT_EQ(U8(object_ + 6612), 0u);     // only the low byte of the answer counts
  EXPECT_EQ(F32(object_ + 6592), 4.25f);
  const auto& call = speed_step_.calls().back();
  EXPECT_EQ(call.u32(3), object_);
  EXPECT_EQ(call.f[1], 12.0);
  EXPECT_EQ(call.f[2], 6.0);
  EXPECT_EQ(call.u32(6), 0u);

  PlaceF32(object_ + 188, 21.0f);
  Step(1, 0.0f, 0.0f);
  EXPECT_EQ(F32(object_ + 6816), 0.0f);
}

}  // namespace
