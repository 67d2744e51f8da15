// Frame-rate globals, frame clock set-up and the subdivision change over a table of counts.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kFrameMilliseconds = 0x82D2A9DC;
constexpr uint32_t kFrameDuration = 0x82D2A9E4;
constexpr uint32_t kStamp = 0x82D2AE48;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kUnit = 0x82000B34;
constexpr float kUnitValue = 1.0625f;
constexpr float kZeroValue = 0.3125f;

class FrameClockTest : public GuestTest {
 protected:
  FrameClockTest() {
    PlaceF32(kUnit, kUnitValue);
    PlaceF32(kZero, kZeroValue);
    clock_ = Alloc(48);
    for (uint32_t i = 0; i < 48; ++i) PlaceU8(clock_ + i, 0xDB);
  }
  uint32_t clock_ = 0;
};

TEST_F(FrameClockTest, RateSetsTheGlobals) {
  struct Case {
    int32_t rate;
    uint32_t milliseconds;
  };
  for (const Case c : {Case{50, 20}, Case{60, 16}}) {
    PlaceU32(kStamp, 77);
    EXPECT_EQ(Call(ctx, base(), sub_82363B40, c.rate).u32(), 1u);
    EXPECT_EQ(U32(kFrameMilliseconds), c.milliseconds);
    EXPECT_EQ(F32(kFrameDuration), kUnitValue / static_cast<float>(c.rate));
    EXPECT_EQ(U32(kStamp), 0u);
  }
  const uint32_t out = Alloc(4);
  EXPECT_EQ(Call(ctx, base(), sub_82363B90, out, 3).u32(), 1u);
  EXPECT_EQ(F32(out), kUnitValue / 3.0f);
}

TEST_F(FrameClockTest, InitialisationFromTheGlobals) {
  PlaceF32(kFrameDuration, 0.0171f);
  PlaceU32(kStamp, 0x1234);
  EXPECT_EQ(Call(ctx, base(), sub_82363C28, clock_).u32(), clock_);
  EXPECT_EQ(F32(clock_), 0.0171f);
  for (uint32_t off : {4u, 8u, 12u, 16u, 20u}) EXPECT_EQ(U32(clock_ + off), 0u) << off;
  EXPECT_EQ(U32(clock_ + 24), 0x1234u);
  EXPECT_EQ(U32(clock_ + 28), 1u);
  EXPECT_EQ(F32(clock_ + 32), kZeroValue);
  EXPECT_EQ(F32(clock_ + 36), kZeroValue);
  EXPECT_EQ(U32(clock_ + 40), 1u);
  EXPECT_EQ(U8(clock_ + 44), 0);
}

TEST_F(FrameClockTest, SubdivisionChangeRescalesTheCount) {
  struct Case {
    int32_t old_count, new_count, count;
    int32_t frames_after, count_after;
  };
  const Case cases[] = {
      {4, 1, 2, 10, 0},                                      // exactly half: not rounded up
      {4, 1, 3, 11, 0}, {3, 1, 1, 10, 0},                    // 1 is not above 3 / 2 = 1
      {3, 1, 2, 11, 0}, {1, 4, 0, 10, 0}, {2, 3, 1, 10, 2},  // (1 * 3 + 1) / 2
      {4, 2, 3, 10, 2},                                      // (3 * 2 + 3) / 4
      {3, 5, 2, 10, 4},                                      // (2 * 5 + 2) / 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.old_count << "->" << c.new_count << " at " << c.count);
    PlaceF32(clock_, 0.0171f);
    PlaceU32(clock_ + 16, 10);
    PlaceU32(clock_ + 20, c.count);
    PlaceU32(clock_ + 28, c.old_count);
    PlaceU32(clock_ + 40, c.new_count);
    EXPECT_EQ(Call(ctx, base(), sub_82363CE8, clock_).u32(), clock_);
    EXPECT_EQ(static_cast<int32_t>(U32(clock_ + 16)), c.frames_after);
    EXPECT_EQ(static_cast<int32_t>(U32(clock_ + 20)), c.count_after);
    EXPECT_EQ(static_cast<int32_t>(U32(clock_ + 28)), c.new_count);
    EXPECT_EQ(F32(clock_ + 32), 0.0171f / static_cast<float>(c.new_count));
    EXPECT_NEAR(F32(clock_ + 32) * c.new_count, 0.0171f, 1e-7f);
  }
}

}  // namespace
