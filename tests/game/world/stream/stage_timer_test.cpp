// The stage timer's update over a table of thresholds.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

class StageTimerTest : public GuestTest {
 protected:
  StageTimerTest() {
    timer = Alloc(24);
    source = Alloc(16);
    table = Alloc(16);
    PlaceU32(timer, source);
    PlaceF32(source + 12, 7.5f);
    PlaceU32(timer + 16, table);
  }
  void Update(float value) {
    ctx.r3.u64 = timer;
    ctx.f1.f64 = value;
    sub_820B8000(ctx, base());
  }
  uint32_t timer = 0, source = 0, table = 0;
};

TEST_F(StageTimerTest, StageMovesToTheHighestThresholdReached) {
  struct Case {
    const char* what;
    std::vector<float> thresholds;
    int8_t stage, previous;
    float value;
    int8_t new_stage, new_previous;
  } cases[] = {
      {"below the first threshold", {1.0f, 2.0f, 3.0f}, -1, 9, 0.5f, -1, 9},
      {"several thresholds in one jump", {1.0f, 2.0f, 3.0f}, -1, 9, 2.5f, 1, -1},
      {"equal to a threshold", {1.0f, 2.0f, 3.0f}, 0, 9, 2.0f, 1, 0},
      {"a fallen count goes back down", {1.0f, 2.0f, 3.0f}, 1, 9, 1.5f, 0, 1},
      {"the same stage rewrites the previous one", {1.0f, 2.0f, 3.0f}, 1, 9, 2.5f, 1, 1},
      {"the last stage is sticky", {1.0f, 2.0f, 3.0f}, 2, 9, 0.0f, 2, 9},
      {"one threshold reached", {1.0f}, -1, 9, 1.0f, 0, -1},
      {"one threshold, already reached", {1.0f}, 0, 9, 0.0f, 0, 9},
      {"equal neighbours resolve to the higher", {1.0f, 2.0f, 2.0f, 3.0f}, -1, 9, 2.0f, 2, -1},
      {"no thresholds", {}, -1, 9, 5.0f, -1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (size_t i = 0; i < c.thresholds.size(); ++i) PlaceF32(table + 4 * i, c.thresholds[i]);
    PlaceU8(timer + 23, static_cast<uint8_t>(c.thresholds.size()));
    PlaceU8(timer + 21, static_cast<uint8_t>(c.stage));
    PlaceU8(timer + 22, static_cast<uint8_t>(c.previous));
    PlaceU32(timer + 4, 0x7FC00001);  // a signalling-looking pattern carried as bits
    PlaceF32(timer + 8, -1.0f);
    PlaceU8(timer + 20, 0xA5);
    Update(c.value);
    EXPECT_EQ(static_cast<int8_t>(U8(timer + 21)), c.new_stage);
    EXPECT_EQ(static_cast<int8_t>(U8(timer + 22)), c.new_previous);
    EXPECT_EQ(F32(timer + 4), c.value);
    EXPECT_EQ(U32(timer + 12), 0x7FC00001u);
    EXPECT_EQ(F32(timer + 8), 7.5f);
    EXPECT_EQ(U8(timer + 20), 0xA5);
  }
}

}  // namespace
