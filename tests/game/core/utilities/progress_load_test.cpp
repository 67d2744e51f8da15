// Loading progress from a saved block, the new-game block, the event id list rebuild, and the
// save gathering of the tracker's persistent block and its event counters.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

constexpr uint32_t kAwardTable = 0x825E70B0;

class LoadTest : public ProgressTest {
 protected:
  LoadTest()
      : reevaluate_(0x821004B0, order_.Recorder("reevaluate",
                                                [this](PPCContext&, uint8_t*) {
                                                  // What the re-evaluation marks and notices.
                                                  PlaceU8(S + 1039 + 3, 0x1);
                                                  PlaceU8(S + 1039 + 149, 0x1);
                                                  PlaceU8(S + 1039 + 4, 0x4);
                                                  PlaceU32(N + 328, 2);
                                                  PlaceU8(N + 404, 1);
                                                  PlaceU32(S + 4, level_);
                                                })),
        options_(0x821F8290, order_.Recorder("options")) {}

  void Load() {
    order_.names.clear();
    ctx.r3.u64 = S;
    ctx.r4.u64 = save_;
    sub_82101220(ctx, base());
  }

  morvane::test::CallOrder order_;
  int32_t level_ = 2;
  GuestDouble reevaluate_, options_;
};

TEST_F(LoadTest, StateComesFromTheSaveAndAnnouncesWhatItHolds) {
  // Items: row 2 item 5 and row 7 item 0 earned; the state held stale bits elsewhere.
  PlaceU8(save_ + 704 + 2 + 8 * 5, 9);
  PlaceU8(save_ + 704 + 7 + 8 * 0, 1);
  PlaceU8(S + 280 + 3, 0x7);
  PlaceU8(S + 280 + 4, 0x8A);  // bits other than 0x1, 0x2 and 0x4 are kept
  PlaceU8(S + 280 + 7, 0x10);
  PlaceU8(save_ + 768 + 8 * 1 + 4, 3);  // group 1, position 4
  PlaceU8(S + 345 + 0, 1);
  PlaceU8(S + 369 + 0, 1);
  SetIds({1, 2, 3});
  const int8_t grades[] = {2, -1, 0, 7}, ratings[] = {4, -1, 1, 7};
  for (uint32_t i = 0; i < 4; ++i) {
    PlaceU8(save_ + 140 + i, uint8_t(grades[i]));
    PlaceU8(save_ + 415 + i, uint8_t(ratings[i]));
  }
  PlaceU8(S + 448 + 3, 0x55);
  rex::StoreU16(base(), save_ + 132, 0x1357);
  rex::StoreU16(base(), save_ + 134, 0x2468);
  for (uint32_t i = 0; i < 4; ++i) PlaceU8(save_ + 136 + i, uint8_t(0xA0 + i));
  for (uint32_t i = 0; i < 13; ++i) PlaceU32(save_ + 80 + 4 * i, 0x1000 + i);
  for (uint32_t i = 0; i < 11; ++i) PlaceU8(save_ + 4608 + i, i % 3 == 0 ? uint8_t(i + 1) : 0);
  PlaceU8(kAwardTable + 16 + 24 * 1, 1);  // cleared by the load
  PlaceU8(save_ + 4623, 5);
  PlaceU8(save_ + 4624, 0);
  PlaceU8(S + 1243, 1);
  PlaceU32(save_ + 6916, 0xCAFE);
  PlaceU32(save_ + 6920, 0xBEEF);
  PlaceU8(S + 1027 + 3, 0x1);

  Load();
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(U32(S + 1248), save_);
  for (uint32_t i = 0; i < 64; ++i) {
    uint8_t expected = (i == 2 + 8 * 5 || i == 7) ? 0x7 : 0;
    if (i == 4) expected = 0x88;
    if (i == 7) expected = 0x17;
    EXPECT_EQ(U8(S + 280 + i), expected) << i;
  }
  for (uint32_t i = 0; i < 24; ++i) {
    EXPECT_EQ(U8(S + 345 + i), i == 12 ? 1 : 0) << i;
    EXPECT_EQ(U8(S + 369 + i), i == 12 ? 1 : 0) << i;
  }
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(int8_t(U8(S + 448 + i)), grades[i]);
    EXPECT_EQ(int8_t(U8(S + 723 + i)), ratings[i]);
  }
  EXPECT_EQ(U8(S + 448 + 3), 0x55) << "only the listed events are copied";
  EXPECT_EQ(U16(S + 998), 0x1357);
  EXPECT_EQ(U16(S + 1000), 0x2468);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U8(S + 1002 + i), 0xA0 + i);
  for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(U32(S + 396 + 4 * i), 0x1000 + i);
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(U8(kAwardTable + 16 + 24 * i), i % 3 == 0 ? 1 : 0);
  EXPECT_EQ(U8(S + 1242), 1);
  EXPECT_EQ(U8(S + 1243), 0);
  EXPECT_EQ(U8(S + 1244), 1);
  // After the re-evaluation: no notices, its marks announced, levels 0..2 reached and announced.
  EXPECT_EQ(U32(N + 328), 0u);
  EXPECT_EQ(U8(N + 404), 0);
  EXPECT_EQ(U8(S + 1039 + 3), 0x3);
  EXPECT_EQ(U8(S + 1039 + 149), 0x3);
  EXPECT_EQ(U8(S + 1039 + 4), 0x4);
  for (uint32_t l = 0; l < 11; ++l) EXPECT_EQ(U8(S + 1027 + l), l <= 2 ? 0x3 : (l == 3 ? 1 : 0));
  EXPECT_EQ(order_.names, (std::vector<std::string>{"reevaluate", "options"}));
  EXPECT_EQ(options_.calls()[0].u32(3), 0x82A52D50u);
  EXPECT_EQ(options_.calls()[0].u32(4), 2u);
  EXPECT_EQ(U32(S + 6576), 0xCAFEu);
  EXPECT_EQ(U32(S + 6580), 0xBEEFu);
}

TEST_F(LoadTest, LevelPassedOnLimitedToTenAndNegativeLevelsFlagNothing) {
  const struct {
    int32_t level;
    uint32_t passed;
    uint32_t flagged;
  } cases[] = {{12, 10, 11}, {10, 10, 11}, {0, 0, 1}, {-1, 0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    for (uint32_t l = 0; l < 16; ++l) PlaceU8(S + 1027 + l, 0);
    level_ = c.level;
    Load();
    EXPECT_EQ(options_.calls().back().u32(4), c.passed);
    for (uint32_t l = 0; l < 13; ++l) EXPECT_EQ(U8(S + 1027 + l), l < c.flagged ? 0x3 : 0) << l;
  }
}

TEST_F(LoadTest, ADamagedEventCountCopiesNoMoreThanTheStateHolds) {
  for (uint32_t i = 0; i < 600; ++i) PlaceU8(save_ + 140 + i, 0x11);
  PlaceU32(save_ + 692, 0x7FFFFFFF);
  Load();
  EXPECT_EQ(U8(S + 448 + 274), 0x11);
  EXPECT_EQ(U8(S + 723 + 274), 0x11);
  EXPECT_EQ(U8(S + 1024), 0) << "nothing past the ratings";
  EXPECT_EQ(U8(S + 1039), 0);
}

TEST_F(ProgressTest, EventIdListHoldsDistinctEnabledIdsInCatalogueOrder) {
  std::vector<EventSpec> first = {{.id = 5}, {.id = 3}, {.id = 5}, {.id = 9, .disabled = true}};
  AddGroup(first);
  std::vector<EventSpec> many;
  for (uint64_t i = 0; i < 300; ++i) many.push_back({.id = 100 + i});
  AddGroup(many);
  PlaceU32(save_ + 692, 40);
  ctx.r3.u64 = save_;
  sub_820FB5B0(ctx, base());
  ASSERT_EQ(U32(save_ + 692), 275u);
  EXPECT_EQ(rex::LoadU64(base(), save_ + 792), 5u);
  EXPECT_EQ(rex::LoadU64(base(), save_ + 800), 3u);
  EXPECT_EQ(rex::LoadU64(base(), save_ + 808), 100u);
  EXPECT_EQ(rex::LoadU64(base(), save_ + 792 + 8 * 274), 100u + 272);
  EXPECT_EQ(rex::LoadU64(base(), save_ + 792 + 8 * 275), 0u) << "nothing past the list";
}

TEST_F(ProgressTest, NewGameBlock) {
  morvane::test::CallOrder order;
  GuestDouble ids(0x820FB5B0, order.Recorder("ids"));
  GuestDouble awards(0x820FDFE0, order.Recorder("awards"));
  GuestDouble rewards(0x820FE0A0, order.Recorder("rewards"));
  PlaceF32(0x82000B30, 0.375f);
  std::fill_n(rex::GuestToHost(base(), save_), 7000, uint8_t(0xC5));
  ctx.r3.u64 = save_;
  sub_820FFA90(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"ids", "awards", "rewards"}));
  for (const auto* d : {&ids, &awards, &rewards}) EXPECT_EQ(d->calls()[0].u32(3), save_);
  const uint32_t f = 0x3EC00000;  // 0.375f
  const auto expected = [&](uint32_t o) -> int {
    // -1: the byte is left as it was; otherwise the expected byte.
    const auto word_byte = [&](uint32_t first) {
      return int((f >> (24 - 8 * ((o - first) % 4))) & 0xFF);
    };
    if (o >= 4 && o < 8) return word_byte(4);
    if (o >= 80 && o < 132) return 0;
    if (o >= 140 && o < 690) return 0xFF;
    if (o >= 696 && o < 792) return 0;
    if (o >= 4608 && o < 4625) return 0;
    if (o >= 4644 && o < 4852) return word_byte(4644);
    if (o >= 4852 && o < 5704) return 0;
    if (o >= 6804 && o < 6888) return 0;
    if (o >= 6888 && o < 6904) return word_byte(6888);
    if (o >= 6904 && o < 6912) return 0;
    if (o == 6912 || o == 6924) return 1;
    if (o >= 6916 && o < 6924) return 0;
    return -1;
  };
  for (uint32_t o = 0; o < 7000; ++o) {
    const int e = expected(o);
    EXPECT_EQ(U8(save_ + o), e < 0 ? 0xC5 : e) << o;
  }
}

TEST_F(ProgressTest, TrackerBlockRoundTripsThroughTheSave) {
  GuestDouble enumerate(0x820FB718);
  const uint32_t loaded = Alloc(7000), gathered = Alloc(7000);
  for (uint32_t o = 0; o < 7000; ++o) {
    PlaceU8(loaded + o, uint8_t(o * 7 + 3));
    PlaceU8(gathered + o, 0x5A);
  }
  // A signalling NaN and a denormal among the floats come back bit for bit.
  PlaceU32(loaded + 4644, 0x7F800001);
  PlaceU32(loaded + 5704, 0x00000001);
  for (uint32_t o = 0; o < 2928 + 2268 + 8; ++o) PlaceU8(T + o, 0xE1);
  ctx.r3.u64 = T;
  ctx.r4.u64 = loaded;
  sub_820FF800(ctx, base());
  ASSERT_EQ(enumerate.count(), 1u);
  EXPECT_EQ(enumerate.calls()[0].u32(3), T);
  EXPECT_EQ(U8(T + 2927), 0xE1);
  EXPECT_EQ(U8(T + 5196), 0xE1);

  ctx.r3.u64 = T;
  ctx.r4.u64 = gathered;
  sub_820FDD30(ctx, base());
  for (uint32_t o = 0; o < 7000; ++o) {
    const bool inside = o >= 4644 && o < 6912;
    EXPECT_EQ(U8(gathered + o), inside ? U8(loaded + o) : 0x5A) << o;
  }
}

TEST_F(ProgressTest, GatheringWritesTheStateThenTheTracker) {
  morvane::test::CallOrder order;
  GuestDouble state(0x820FFCA0, order.Recorder("state"));
  GuestDouble tracker(0x820FDD30, order.Recorder("tracker"));
  ctx.r3.u64 = save_;
  sub_82100468(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"state", "tracker"}));
  EXPECT_EQ(state.calls()[0].u32(3), S);
  EXPECT_EQ(state.calls()[0].u32(4), save_);
  EXPECT_EQ(tracker.calls()[0].u32(3), T);
  EXPECT_EQ(tracker.calls()[0].u32(4), save_);
}

TEST_F(ProgressTest, EventCountersAskAtTheirThresholds) {
  UseAchievementQueue();
  const struct {
    void (*routine)(PPCContext&, uint8_t*);
    uint32_t offset, threshold, id;
  } counters[] = {{sub_820FFA10, 0x1404, 50, 13},
                  {sub_820FFA30, 0x1424, 30, 11},
                  {sub_820FFA50, 0x142C, 50, 16},
                  {sub_820FFA70, 0x1430, 40, 12}};
  for (const auto& c : counters) {
    SCOPED_TRACE(c.id);
    const struct {
      uint32_t before;
      bool asks;
    } steps[] = {{c.threshold - 2, false},
                 {c.threshold - 1, true},
                 {c.threshold, true},
                 {0xFFFFFFFF, false},
                 {0x80000000, true}};
    for (const auto& s : steps) {
      queued_.clear();
      PlaceU32(T + c.offset, s.before);
      ctx.r3.u64 = T;
      c.routine(ctx, base());
      EXPECT_EQ(U32(T + c.offset), s.before + 1);
      EXPECT_EQ(queued_, s.asks ? std::vector<uint32_t>{c.id} : std::vector<uint32_t>{});
    }
  }
  EXPECT_EQ(queue_->calls()[0].u32(3), T);
}

}  // namespace
