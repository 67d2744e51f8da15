// Frame time step: the timer's own step, or the fixed step while both state-image flags and the
// timer's switch are set.
#include <gtest/gtest.h>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

class FrameTimeStepTest : public GuestTest {};

TEST_F(FrameTimeStepTest, StepOverATableOfTimerAndFlagStates) {
  constexpr float kHeld = 0.0171f;
  constexpr float kZeroNumerator = 0.0333333f;
  constexpr float kOtherNumerator = 0.0166667f;
  PlaceF32(0x8200FE34, kZeroNumerator);
  PlaceF32(0x8202C4E4, kOtherNumerator);
  struct Case {
    uint8_t fixed_switch, flag1, flag2;
    uint32_t selector;
    int32_t divisor;
    float expected;
  };
  const Case cases[] = {
      {0, 1, 1, 0, 1, kHeld},
      {1, 0, 1, 0, 1, kHeld},
      {1, 1, 0, 0, 1, kHeld},
      {1, 1, 1, 0, 1, 0.0333333f},
      {1, 1, 1, 7, 1, 0.0166667f},
      {1, 1, 1, 0, 2, 0.01666665f},
      {1, 1, 1, 0, 3, 0.0111111f},
      {1, 1, 1, 7, -3, -0.0055555667f},
      {1, 1, 1, 0, 16777217, 1.98682e-09f},  // the divisor is rounded to single precision
  };
  const uint32_t timer = Alloc(64);
  for (const Case& c : cases) {
    PlaceU8(timer + 49, c.fixed_switch);
    PlaceU8(0x82AFE664, c.flag1);
    PlaceU8(0x82AFE665, c.flag2);
    PlaceU32(0x82AFE4A8, c.selector);
    PlaceU32(timer + 28, static_cast<uint32_t>(c.divisor));
    PlaceF32(timer + 32, kHeld);
    const float step = Call(ctx, base(), sub_8210B3C8, timer).f32();
    EXPECT_FLOAT_EQ(step, c.expected) << c.divisor;
    if (c.divisor == 16777217) {
      EXPECT_EQ(step, kZeroNumerator / 16777216.0f) << "exactly K / single(n)";
    }
    if (c.divisor == 3) {
      EXPECT_EQ(step, kZeroNumerator / 3.0f);
    }
  }
}

}  // namespace
