// Rating total and level, the achievement rules, the per-level event lists and the slot choice.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

class LevelTest : public ProgressTest {
 protected:
  LevelTest() {
    // Thresholds 10, 20, 30 give the level values 1, 2, 3; above them the level count (3).
    AddLevel(0, 1, 10);
    AddLevel(0, 2, 20);
    AddLevel(0, 3, 30);
  }
};

TEST_F(LevelTest, TotalDecidesTheLevelAtTheFirstGreaterThreshold) {
  const struct {
    int32_t total, level;
  } cases[] = {{0, 1}, {9, 1}, {10, 2}, {19, 2}, {20, 3}, {29, 3}, {30, 3}, {1000, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    PlaceU32(S + 0, uint32_t(c.total));
    PlaceU32(S + 4, 77);
    PlaceU32(S + 12, 55);
    ctx.r3.u64 = S;
    ctx.r4.u64 = 0xFF00;  // keep flag is the low byte: 0
    sub_820FBDB0(ctx, base());
    EXPECT_EQ(S32(S + 4), c.level);
    EXPECT_EQ(S32(S + 12), 77) << "the old level becomes the previous one";
    ctx.r3.u64 = S;
    ctx.r4.u64 = 1;
    sub_820FBDB0(ctx, base());
    EXPECT_EQ(S32(S + 12), c.level) << "keep flag: the previous level is the new one";
  }
}

TEST_F(LevelTest, TotalSumsValidRatingsAndFlagsANewLevel) {
  GuestDouble rules(0x820FF3E0);
  SetIds({1, 2, 3, 4, 5, 6});
  const int8_t ratings[] = {4, -1, 0, 5, -2, 2};  // 5 + 0 + 1 + 0 + 0 + 3 = 9
  for (uint32_t i = 0; i < 6; ++i) SetRating(i, ratings[i]);
  SetRating(6, 4);  // past the event count
  PlaceU32(S + 0, 40);
  PlaceU32(S + 4, 2);
  ctx.r3.u64 = S;
  sub_82100100(ctx, base());
  EXPECT_EQ(S32(S + 0), 9);
  EXPECT_EQ(S32(S + 8), 40);
  EXPECT_EQ(S32(S + 4), 1);
  EXPECT_EQ(S32(S + 12), 2);
  EXPECT_EQ(U8(S + 1027 + 1), 0x1);
  EXPECT_EQ(U8(N + 404), 1);
  ASSERT_EQ(rules.count(), 1u);
  EXPECT_EQ(rules.calls()[0].u32(3), S);

  // Same level again: no new flag; an announced level raises no notice.
  PlaceU8(N + 404, 0);
  PlaceU8(S + 1027 + 1, 0x3);
  ctx.r3.u64 = S;
  sub_82100100(ctx, base());
  EXPECT_EQ(U8(S + 1027 + 1), 0x3);
  EXPECT_EQ(U8(N + 404), 0);
}

TEST_F(LevelTest, ALevelValueOutsideTheFlagsSetsNoFlag) {
  GuestDouble rules(0x820FF3E0);
  SetIds({});
  for (int32_t value : {40, -3}) {
    SCOPED_TRACE(value);
    PlaceU32(levels_ + 8, uint32_t(value));
    PlaceU32(S + 4, 1);
    for (uint32_t o = 990; o < 1100; ++o) PlaceU8(S + o, 0);
    ctx.r3.u64 = S;
    sub_82100100(ctx, base());
    EXPECT_EQ(S32(S + 4), value);
    for (uint32_t o = 990; o < 1100; ++o) EXPECT_EQ(U8(S + o), 0) << o;
    EXPECT_EQ(U8(N + 404), 0);
  }
}

class RulesTest : public ProgressTest {
 protected:
  RulesTest() {
    UseAchievementQueue();
    per_type_ = std::make_unique<GuestDouble>(0x820FD190, [this](PPCContext& c, uint8_t*) {
      SetResult(c, types_done_.count(c.r4.s32) ? 1 : 0);
    });
  }
  std::vector<uint32_t> Run() {
    queued_.clear();
    ctx.r3.u64 = S;
    sub_820FF3E0(ctx, base());
    return queued_;
  }
  std::set<int32_t> types_done_;
  std::unique_ptr<GuestDouble> per_type_;
};

TEST_F(RulesTest, QueuesLevelTypeAndUnlockAchievements) {
  // Levels 2 and 10 have all their events rated 4; level 3 has one rated 3; level 4 one unrated.
  AddGroup({{.id = 1, .level = 2},
            {.id = 2, .level = 3},
            {.id = 3, .level = 10},
            {.id = 4, .level = 4},
            {.id = 5, .level = 3, .disabled = true},
            {.id = 6, .level = 5}});
  SetIds({1, 2, 3, 4, 5});
  const int8_t ratings[] = {4, 3, 4, -1, 0};
  for (uint32_t i = 0; i < 5; ++i) SetRating(i, ratings[i]);
  // Level 5's only event has no index: the level counts as done; so do the empty levels.
  const struct {
    const char* what;
    std::set<int32_t> types;
    uint8_t all_unlocks;
    std::vector<uint32_t> type_ids;
  } cases[] = {
      {"nothing done", {}, 0, {}},
      {"type 10 without type 6", {10}, 0, {}},
      {"type 6 and 10", {6, 10}, 0, {15}},
      {"every type but 7", {1, 2, 3, 4, 5, 6, 8, 9, 10}, 0, {20, 9, 15, 18, 19, 21}},
      {"every type", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 1, {20, 9, 15, 18, 19, 21, 35, 17}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    types_done_ = c.types;
    PlaceU8(S + 393, c.all_unlocks);
    std::vector<uint32_t> expected = {25, 26, 29, 30, 31, 32, 33, 34};
    expected.insert(expected.end(), c.type_ids.begin(), c.type_ids.end());
    EXPECT_EQ(Run(), expected);
  }
  // The order of the type tests: 1, 5, 6, 10, 3, 4, 2, then 1, 9, 8, 7.
  std::vector<int32_t> asked;
  for (const auto& call : per_type_->calls()) asked.push_back(static_cast<int32_t>(call.r[4]));
  const std::vector<int32_t> last_run(asked.end() - 11, asked.end());
  EXPECT_EQ(last_run, (std::vector<int32_t>{1, 5, 6, 10, 3, 4, 2, 1, 9, 8, 7}));
}

TEST_F(RulesTest, TwentyThreeUnlocksAreNotEnough) {
  types_done_ = {};
  for (uint32_t i = 0; i < 23; ++i) PlaceU8(S + 345 + i, 1);
  auto ids = Run();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 17u), 0);
  PlaceU8(S + 368, 1);
  ids = Run();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 17u), 1);
}

class ListsTest : public ProgressTest {
 protected:
  ListsTest() {
    UseUnlockTest();
    UseSlotLookup();
    AddLevel(3, 0, 100);   // level 0: three positions
    AddLevel(-1, 1, 200);  // level 1: none
    PlaceU32(S + 4, 0);
    for (uint32_t i = 0; i < 32; ++i) PlaceU32(S + 16 + 4 * i, 0);
  }
  std::vector<uint32_t> List(uint32_t level, uint32_t slot) {
    const uint32_t n = 8 * level + slot;
    std::vector<uint32_t> out;
    for (uint32_t j = 0; j < U32(S + 6180 + 4 * n); ++j)
      out.push_back(U32(S + 1252 + 56 * n + 4 * j));
    return out;
  }
};

TEST_F(ListsTest, UnlockedEventsFirstByPositionThenLocked) {
  // Counter 0 of level 0: positions 2 (threshold 0) and -1 are unlocked, 1 and 0 locked.
  const auto e = AddGroup({{.id = 1, .position = 0, .reward_names = {0x3}},
                           {.id = 2, .position = 2, .reward_names = {0x3}},
                           {.id = 3, .position = -1, .reward_names = {0x3}},
                           {.id = 4, .position = 1, .reward_names = {0x3}},
                           {.id = 5, .position = 2, .reward_names = {}},
                           {.id = 6, .position = 2, .reward_names = {0xF}},
                           {.id = 7, .type = 10, .position = 1, .reward_names = {0x5}},
                           {.id = 8, .type = 10, .position = 2, .reward_names = {0x6}},
                           {.id = 9, .position = 2, .level = 1, .reward_names = {0x3}},
                           {.id = 10, .position = 2, .reward_names = {0x3}, .disabled = true}});
  PlaceU32(S + 6180 + 4 * 8, 5);  // a stale count of level 1 is cleared
  ctx.r3.u64 = S;
  sub_820FD360(ctx, base());
  EXPECT_EQ(List(0, 3), (std::vector<uint32_t>{e[2], e[1], e[3], e[0]}));
  EXPECT_EQ(U32(S + 6532), e[7]) << "first unlocked type-10 event";
  EXPECT_EQ(U32(S + 6532 + 4), 0u);
  EXPECT_EQ(U32(S + 6180 + 4 * 8), 0u);
  for (uint32_t slot : {0u, 1u, 2u, 4u, 5u, 6u, 7u}) EXPECT_TRUE(List(0, slot).empty()) << slot;
}

TEST_F(ListsTest, AFullListDropsTheFifteenthEvent) {
  std::vector<EventSpec> specs;
  for (uint64_t i = 0; i < 15; ++i) specs.push_back({.id = 100 + i, .reward_names = {0x1}});
  const auto e = AddGroup(specs);
  ctx.r3.u64 = S;
  sub_820FD360(ctx, base());
  const auto list = List(0, 1);
  ASSERT_EQ(list.size(), 14u);
  EXPECT_EQ(list.back(), e[13]);
}

TEST_F(ListsTest, LevelsPastTheElevenListsAreNotListed) {
  for (int32_t level = 2; level < 14; ++level) AddLevel(3, level, 1000);
  AddGroup({{.id = 1, .level = 10, .reward_names = {0x2}},
            {.id = 2, .level = 11, .reward_names = {0x2}},
            {.id = 3, .type = 10, .level = 12, .reward_names = {0x2}}});
  PlaceU32(S + 4, 13);
  for (uint32_t o = 6532 + 44; o < 6700; ++o) PlaceU8(S + o, 0xA5);
  ctx.r3.u64 = S;
  sub_820FD360(ctx, base());
  EXPECT_EQ(List(10, 2).size(), 1u);
  EXPECT_EQ(U32(S + 6540), 0u) << "where level 11's list count would be";
  for (uint32_t o = 6532 + 44; o < 6700; ++o) EXPECT_EQ(U8(S + o), 0xA5) << o;
}

TEST_F(ListsTest, SlotHoldsAFinishedEvent) {
  GuestDouble slot_of_event(0x822D4430, [this](PPCContext& c, uint8_t*) {
    SetResult(c, SlotOfName(rex::LoadU64(base(), U32(c.r3.u32 + 56))));
  });
  AddGroup({{.id = 1, .position = 2, .reward_names = {0x3}},
            {.id = 2, .type = 10, .position = 2, .reward_names = {0x6}}});
  SetIds({1, 2});
  SetGrade(0, -1);
  SetGrade(1, -1);
  ctx.r3.u64 = S;
  sub_820FD360(ctx, base());
  const auto holds = [&](uint32_t slot) {
    ctx.r3.u64 = S;
    ctx.r4.u64 = slot;
    sub_820FD6E8(ctx, base());
    return ctx.r3.u64;
  };
  EXPECT_EQ(holds(3), 0u) << "unfinished";
  SetGrade(0, 0);
  EXPECT_EQ(holds(3), 1u);
  EXPECT_EQ(holds(6), 0u);
  SetGrade(1, 2);
  EXPECT_EQ(holds(6), 1u) << "the type-10 event";
  // A listed event that is locked now does not count.
  PlaceU32(S + 16, uint32_t(-5));
  EXPECT_EQ(holds(3), 0u);
}

TEST_F(ListsTest, SlotChoicePrefersTheHigherCounterAndNewlyUnlocked) {
  // Candidates per slot, with their positions in a 3-position level (u = 3 - position - 1).
  std::map<uint32_t, uint32_t> candidate;
  std::set<uint32_t> not_accepted, not_new;
  GuestDouble candidate_of(0x820FF608, [&](PPCContext& c, uint8_t*) {
    SetResult(c, candidate.count(c.r5.u32) ? candidate[c.r5.u32] : 0);
  });
  GuestDouble accepted(0x820FF298, [&](PPCContext& c, uint8_t*) {
    SetResult(c, not_accepted.count(c.r4.u32) ? 0 : 1);
  });
  GuestDouble newly(
      0x820FF1C8, [&](PPCContext& c, uint8_t*) { SetResult(c, not_new.count(c.r4.u32) ? 0 : 1); });
  const auto e = AddGroup({{.id = 1, .position = 2},
                           {.id = 2, .position = 0},
                           {.id = 3, .type = 8, .position = 0},
                           {.id = 4, .position = -1}});
  // u: e0 -> 0, e1 -> 2 (locked while the counter is 0), e2 -> 2 but type 8, e3 -> -1.
  const auto choose = [&] {
    ctx.r3.u64 = S;
    ctx.r4.u64 = 0;
    sub_82100270(ctx, base());
    return ctx.r3.u64;
  };
  EXPECT_EQ(choose(), 8u) << "no candidates";
  candidate = {{1, e[0]}, {2, e[2]}, {4, e[3]}, {6, e[0]}};
  EXPECT_EQ(choose(), 1u) << "ties keep the lower slot";
  PlaceU32(S + 16, 2);
  candidate[5] = e[1];
  EXPECT_EQ(choose(), 5u) << "higher counter";
  not_new = {e[1]};
  EXPECT_EQ(choose(), 1u) << "newly unlocked events first";
  not_new = {e[0], e[1], e[3]};
  EXPECT_EQ(choose(), 5u) << "second pass without the newly-unlocked test";
  not_accepted = {e[1], e[0]};
  EXPECT_EQ(choose(), 4u);
  EXPECT_EQ(candidate_of.calls()[0].u32(3), S);
}

}  // namespace
