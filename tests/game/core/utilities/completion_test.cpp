// Completion percentage over hand-computed cases.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

class CompletionTest : public ProgressTest {
 protected:
  CompletionTest() {
    PlaceF32(0x82011728, 0.2f);    // rating weight
    PlaceF32(0x8200FE04, 0.025f);  // item weight
    PlaceF32(0x82011724, 0.5f);    // share of items and unlocks
    PlaceF32(0x82002C04, 0.5f);    // share of the ratings
    PlaceF32(0x8200FDFC, 0.05f);   // unlock weight
    PlaceF32(0x82011730, 100.0f);  // scale
    PlaceF64(0x82011818, 100.0);   // ceiling
    PlaceF64(0x8200F9C0, 3.0);     // value below zero or not a number
  }
  int32_t Completion(uint32_t events, int8_t rating, uint32_t items, uint32_t unlocks,
                     uint8_t all_unlocks) {
    PlaceU32(S + 1008, events);
    for (uint32_t i = 0; i < events; ++i) SetRating(i, rating);
    for (uint32_t i = 0; i < 64; ++i) PlaceU8(S + 280 + i, i < items ? 0x2 : 0x5);
    for (uint32_t i = 0; i < 24; ++i) PlaceU8(S + 345 + i, i < unlocks ? 1 : 0);
    PlaceU8(S + 393, all_unlocks);
    ctx.r3.u64 = S;
    sub_820FEF60(ctx, base());
    return ctx.r3.s32;
  }
};

TEST_F(CompletionTest, WeightsClampAndRoundDown) {
  const struct {
    const char* what;
    uint32_t events;
    int8_t rating;
    uint32_t items, unlocks;
    uint8_t all_unlocks;
    int32_t expected;
  } cases[] = {
      // 0.5 * (0.2 * 5) = 0.5 -> 50.
      {"every event rated 4", 4, 4, 0, 0, 0, 50},
      // 0.5 + 0.5 * 0.025 * 39 = 0.9875 -> 98.75, rounded down.
      {"rounded down", 1, 4, 39, 0, 0, 98},
      // Unrated events add nothing; 24 unlocks give 0.5 * 0.05 * 24 = 0.6.
      {"all unlocks granted by the switch", 2, -1, 0, 0, 1, 60},
      {"all 24 unlock bytes", 2, -1, 0, 24, 0, 60},
      // 0.5 + 0.8 + 0.6 = 1.9 -> 190, at or above the scale: the ceiling.
      {"above the scale", 3, 4, 64, 24, 0, 100},
      // 0/0 is not a number: the low value whatever the items and unlocks.
      {"no events", 0, 4, 64, 24, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Completion(c.events, c.rating, c.items, c.unlocks, c.all_unlocks), c.expected);
  }
}

TEST_F(CompletionTest, CeilingAndLowValueComeFromTheImage) {
  PlaceF64(0x82011818, 97.5);
  EXPECT_EQ(Completion(3, 4, 64, 24, 0), 97);
  PlaceF32(0x82011728, -0.2f);  // a negative value takes the low value
  PlaceF64(0x8200F9C0, -2.5);
  EXPECT_EQ(Completion(1, 4, 0, 0, 0), -3);
}

}  // namespace
