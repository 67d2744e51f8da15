// Recording an event result: rating by grade, stored grade and rating, notices, item notices.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

constexpr uint32_t kCurrentEvent = 0x82A52F78;

class EventResultTest : public ProgressTest {
 protected:
  EventResultTest()
      : clear_(0x820FBD00, order_.Recorder("clear")),
        items_(0x820FE288, order_.Recorder("items")),
        unlocks_(0x820FBEB0, order_.Recorder("unlocks")),
        reevaluate_(0x821004B0, order_.Recorder("reevaluate")) {
    events_ = AddGroup({{.id = 0x51}, {.id = 0x52}, {.id = 0x53, .disabled = true}, {.id = 0}});
    SetIds({0x50, 0x51});
    PlaceU32(kCurrentEvent, events_[0]);
  }
  void Record(int32_t rating, int32_t grade, uint32_t force) {
    order_.names.clear();
    ctx.r3.u64 = S;
    ctx.r4.s64 = rating;
    ctx.r5.s64 = grade;
    ctx.r6.u64 = force;
    sub_82101090(ctx, base());
  }
  morvane::test::CallOrder order_;
  std::vector<uint32_t> events_;
  GuestDouble clear_, items_, unlocks_, reevaluate_;
};

TEST_F(EventResultTest, RatingByGradeAndWhatIsStored) {
  const struct {
    const char* what;
    int8_t old_grade, old_rating;
    int32_t rating, grade;
    uint32_t force;
    int8_t grade_after, rating_after;
    uint8_t first, best;
  } cases[] = {
      {"grade 0 gives -1", 0, 2, 3, 0, 0, 0, 2, 0, 0},
      {"grade 0 forced", 2, 2, 3, 0, 0x100 | 1, 0, -1, 0, 1},
      {"force is the low byte", 2, 2, 3, 0, 0x100, 2, 2, 0, 0},
      {"grade 1 lowers", -1, 1, 3, 1, 0, 1, 2, 0, 1},
      {"grade 1 at 0 stays 0", -1, -1, 0, 1, 0, 1, 0, 1, 1},
      {"grade 2 keeps", 3, 1, 3, 2, 0, 3, 3, 0, 1},
      {"grade 3 raises", 1, 3, 3, 3, 0, 3, 4, 0, 1},
      {"grade 3 at 4 stays 4", 1, 4, 4, 3, 0, 3, 4, 0, 0},
      {"other grades keep", 1, 0, 2, 7, 0, 7, 2, 0, 1},
      {"first rating", 1, -1, 0, 2, 0, 2, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetGrade(1, c.old_grade);
    SetRating(1, c.old_rating);
    PlaceU8(N + 400, 0);
    PlaceU8(N + 401, 0);
    Record(c.rating, c.grade, c.force);
    EXPECT_EQ(int8_t(U8(S + 448 + 1)), c.grade_after);
    EXPECT_EQ(int8_t(U8(S + 723 + 1)), c.rating_after);
    EXPECT_EQ(U8(N + 400), c.first);
    EXPECT_EQ(U8(N + 401), c.best);
    EXPECT_EQ(order_.names, (std::vector<std::string>{"clear", "items", "unlocks", "reevaluate"}));
  }
  EXPECT_EQ(clear_.calls()[0].u32(3), N);
  EXPECT_EQ(items_.calls()[0].u32(3), S + 272);
  EXPECT_EQ(items_.calls()[0].u32(4), N);
  EXPECT_EQ(unlocks_.calls()[0].u32(3), S + 345);
  EXPECT_EQ(unlocks_.calls()[0].u32(4), N);
  EXPECT_EQ(reevaluate_.calls()[0].u32(3), S);
}

TEST_F(EventResultTest, EarlyEndsAndSwitches) {
  const struct {
    const char* what;
    uint32_t event;
    uint8_t everything, no_notices;
    std::vector<std::string> calls;
    bool stored;
  } cases[] = {
      {"no current event", 0, 0, 0, {}, false},
      {"disabled event", 2, 0, 0, {"clear"}, false},
      {"event id 0", 3, 0, 0, {"clear"}, false},
      {"id not in the list", 1, 0, 0, {"clear", "items", "unlocks", "reevaluate"}, false},
      {"everything unlocked", 0xFF, 1, 0, {"clear", "items", "unlocks", "reevaluate"}, false},
      {"no notices", 0xFF, 0, 1, {"clear", "reevaluate"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kCurrentEvent, c.event == 0 ? 0 : events_[c.event == 0xFF ? 0 : c.event]);
    PlaceU8(S + 1024, c.everything);
    PlaceU8(S + 1025, c.no_notices);
    SetGrade(1, -1);
    SetRating(1, -1);
    Record(2, 2, 0);
    EXPECT_EQ(order_.names, c.calls);
    EXPECT_EQ(U8(S + 723 + 1), c.stored ? 2 : 0xFF);
  }
}

TEST_F(EventResultTest, PendingResultThenRecordThenPump) {
  GuestDouble record(0x82101090, order_.Recorder("record"));
  GuestDouble pump(0x820FFC68, order_.Recorder("pump"));
  PlaceU32(save_ + 6928, 0);
  PlaceU32(save_ + 6932, 0);
  order_.names.clear();
  ctx.r3.u64 = save_;
  ctx.r4.s64 = 3;
  ctx.r5.s64 = -1;
  ctx.r6.u64 = 0;
  sub_821015F8(ctx, base());
  EXPECT_EQ(S32(save_ + 6928), -1);
  EXPECT_EQ(S32(save_ + 6932), 3);
  EXPECT_EQ(order_.names, (std::vector<std::string>{"record", "pump"}));
  const auto& call = record.calls()[0];
  EXPECT_EQ(call.u32(3), S);
  EXPECT_EQ(call.u32(4), 3u);
  EXPECT_EQ(call.u32(5), 0xFFFFFFFFu);
  EXPECT_EQ(call.u32(6), 0u);
}

using NoticeTest = ProgressTest;

TEST_F(NoticeTest, ClearingTouchesOnlyTheCountsAndFlags) {
  for (uint32_t o = 0; o < 420; ++o) PlaceU8(N + o, 0xAB);
  ctx.r3.u64 = N;
  sub_820FBD00(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  for (uint32_t o = 0; o < 420; ++o) {
    EXPECT_EQ(U8(N + o), (o >= 320 && o <= 404) ? 0 : 0xAB) << o;
  }
}

TEST_F(NoticeTest, ItemNoticesListEarnedUnannouncedItemsPerRow) {
  const uint32_t block = S + 272;
  // Row 1: items 6, 2 and 5 earned (5 announced), item 3 seen but no longer earned.
  PlaceU8(block + 8 + 1 + 8 * 6, 0x2);
  PlaceU8(block + 8 + 1 + 8 * 2, 0x3);
  PlaceU8(block + 8 + 1 + 8 * 5, 0x6);
  PlaceU8(block + 8 + 1 + 8 * 3, 0x1 | 0x8);
  // Row 4 already holds 7 entries: one more fits, the next is dropped.
  PlaceU32(N + 336 + 4 * 4, 7);
  PlaceU8(block + 8 + 4 + 8 * 3, 0x2);
  PlaceU8(block + 8 + 4 + 8 * 5, 0x2);
  ctx.r3.u64 = block;
  ctx.r4.u64 = N;
  sub_820FE288(ctx, base());
  EXPECT_EQ(U32(N + 336 + 4), 2u);
  EXPECT_EQ(U8(N + 232 + 8), 2);
  EXPECT_EQ(U8(N + 232 + 9), 6);
  EXPECT_EQ(U32(N + 336 + 16), 8u);
  EXPECT_EQ(U8(N + 232 + 32 + 7), 3);
  EXPECT_EQ(U8(N + 232 + 40), 0) << "the ninth entry is not written into the next row";
  EXPECT_EQ(U8(block + 8 + 1 + 8 * 6), 0x3);
  EXPECT_EQ(U8(block + 8 + 1 + 8 * 2), 0x3);
  EXPECT_EQ(U8(block + 8 + 1 + 8 * 5), 0x7);
  EXPECT_EQ(U8(block + 8 + 1 + 8 * 3), 0x8);
  EXPECT_EQ(U8(block + 8 + 4 + 8 * 5), 0x3) << "a dropped item still gets its seen bit";
}

}  // namespace
