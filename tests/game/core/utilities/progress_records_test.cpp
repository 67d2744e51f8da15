// Progress lookups: event index, the previous-snapshot unlock test, item and unlock counts, and
// the counts of finished unlocked events.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

TEST_F(ProgressTest, EventIndexFindsTheIdOrAnswersMinusOne) {
  const auto events = AddGroup({{.id = 0x111}, {.id = 0x222}, {.id = 0x333}});
  SetIds({0x222, 0x111});
  const struct {
    uint32_t event;
    uint64_t expected;
  } cases[] = {{events[0], 1}, {events[1], 0}, {events[2], ~0ull}};
  for (const auto& c : cases) {
    ctx.r3.u64 = S;
    ctx.r4.u64 = c.event;
    sub_820FCEB0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.expected);
  }
  // An empty list answers -1 even when a stale id matches.
  PlaceU32(save_ + 692, 0);
  ctx.r3.u64 = S;
  ctx.r4.u64 = events[1];
  sub_820FCEB0(ctx, base());
  EXPECT_EQ(ctx.r3.s32, -1);
}

TEST_F(ProgressTest, PreviousSnapshotUnlockTest) {
  AddLevel(0, 0, 0);
  AddLevel(5, 1, 0);
  const auto e = AddGroup({{.id = 1, .type = 1, .position = 2, .level = 1},
                           {.id = 2, .type = 8, .position = 2, .level = 1},
                           {.id = 3, .type = 1, .position = -1, .level = 1}});
  // Threshold of a position-2 event of a 5-position level: 5 - 2 - 1 = 2.
  const struct {
    const char* what;
    uint32_t event;
    uint8_t everything;
    int32_t previous_level, counter, second_bank;
    uint64_t expected;
  } cases[] = {
      {"counter reaches the threshold", e[0], 0, 1, 2, -1, 1},
      {"counter below", e[0], 0, 1, 1, 9, 0},
      {"type 8 uses the second bank", e[1], 0, 1, 9, 2, 1},
      {"type 8 below in the second bank", e[1], 0, 1, 9, 1, 0},
      {"previous level too low", e[0], 0, 0, 9, 9, 0},
      {"everything unlocked", e[0], 1, -5, -1, -1, 1},
      {"negative position at its level", e[2], 0, 1, -1, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(S + 1024, c.everything);
    PlaceU32(S + 12, uint32_t(c.previous_level));
    PlaceU32(S + 144 + 4 * 1, uint32_t(c.counter));
    PlaceU32(S + 144 + 4 * 17, uint32_t(c.second_bank));
    // The current snapshot says the opposite, so reading it would show.
    PlaceU32(S + 4, 0);
    PlaceU32(S + 16 + 4, uint32_t(c.expected ? -100 : 100));
    ctx.r3.u64 = S;
    ctx.r4.u64 = c.event;
    sub_820FCDE8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.expected);
  }
}

TEST_F(ProgressTest, ItemAndUnlockCounts) {
  const uint32_t block = Alloc(80);
  const uint8_t bytes[] = {0x2, 0x3, 0x6, 0x1, 0x4, 0xFD};
  for (uint32_t i = 0; i < sizeof bytes; ++i) PlaceU8(block + 8 + 10 * i, bytes[i]);
  PlaceU8(block + 7, 0xFF);   // before the items
  PlaceU8(block + 72, 0xFF);  // after them
  ctx.r3.u64 = block;
  sub_820FE638(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 3u);

  PlaceU8(S + 345, 1);
  PlaceU8(S + 353 + 7, 9);
  PlaceU8(S + 368, 1);
  PlaceU8(S + 369, 1);  // the previous copy does not count
  sub_820FDF40(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 3u);
  for (uint32_t i = 0; i < 24; ++i) PlaceU8(S + 345 + i, 0);
  PlaceU8(S + 393, 1);
  sub_820FDF40(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 24u);
}

class FinishedCountTest : public ProgressTest {
 protected:
  FinishedCountTest() {
    UseUnlockTest();
    AddLevel(0, 0, 0);
    AddLevel(0, 1, 0);
    PlaceU32(S + 4, 0);
    // Types 1..10 at level 0, one at level 1 (locked), one disabled, one without an id.
    std::vector<EventSpec> specs;
    for (int32_t type = 1; type <= 10; ++type)
      specs.push_back({.id = uint64_t(type), .type = type});
    specs.push_back({.id = 11, .type = 1, .level = 1});
    specs.push_back({.id = 12, .type = 1, .disabled = true});
    specs.push_back({.id = 13, .type = 1});
    AddGroup(specs);
    SetIds({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    for (uint32_t i = 0; i < 12; ++i) SetGrade(i, 1);
  }
  uint64_t Fixed(int32_t n) {
    ctx.r3.u64 = S;
    ctx.r4.s64 = n;
    sub_820FCEF0(ctx, base());
    return ctx.r3.u64;
  }
  uint64_t OfType(int32_t type, int32_t n) {
    ctx.r3.u64 = S;
    ctx.r4.s64 = type;
    ctx.r5.s64 = n;
    sub_820FD060(ctx, base());
    return ctx.r3.u64;
  }
};

TEST_F(FinishedCountTest, CountsUnlockedEventsWithAPositiveGrade) {
  // Types 1, 4, 5, 6, 7, 9, 10 qualify: seven events; the locked, disabled and id-less events
  // of type 1 never count.
  EXPECT_EQ(Fixed(7), 1u);
  EXPECT_EQ(Fixed(8), 0u);
  EXPECT_EQ(OfType(1, 1), 1u);
  EXPECT_EQ(OfType(1, 2), 0u);
  EXPECT_EQ(OfType(2, 1), 1u);
  // A grade of 0 or -1 does not count.
  SetGrade(3, 0);   // type 4
  SetGrade(4, -1);  // type 5
  EXPECT_EQ(Fixed(6), 0u);
  EXPECT_EQ(Fixed(5), 1u);
  EXPECT_EQ(OfType(4, 1), 0u);
}

TEST_F(FinishedCountTest, ZeroNeededAnswersAtTheFirstUnlockedEvent) {
  for (uint32_t i = 0; i < 12; ++i) SetGrade(i, -1);
  EXPECT_EQ(Fixed(0), 1u);
  EXPECT_EQ(OfType(3, -4), 1u);
  PlaceU32(S + 4, uint32_t(-1));  // nothing unlocked
  EXPECT_EQ(Fixed(0), 0u);
  EXPECT_EQ(OfType(3, 0), 0u);
}

}  // namespace
