// Progress re-evaluation: counts, newly unlocked events, reward names, award marks and their
// notices, rows, top level, completion and flagged awards.
#include <gtest/gtest.h>

#include "game/core/utilities/progress_fixture.h"

namespace {

using namespace progress_test;

constexpr uint64_t kFixed = 0x8FC1EE005DA2C65Dull;
constexpr uint64_t kTop = 0x940D99B80C22B9DCull;
constexpr uint64_t kComplete = 0x940D9A528AEAC01Cull;
constexpr uint32_t kGame = 0x828465E0;

struct Notice {
  uint64_t name;
  uint8_t kind, index, last;
  bool operator==(const Notice&) const = default;
};

class ReevaluationTest : public ProgressTest {
 protected:
  ReevaluationTest()
      : totals_(0x82100100, order_.Recorder("totals")),
        counters_(0x820FD848, order_.Recorder("counters")),
        completion_(0x820FEF60, order_.Recorder("completion",
                                                [this](PPCContext& c, uint8_t*) {
                                                  SetResult(
                                                      c, static_cast<uint32_t>(completion_value_));
                                                })),
        lists_(0x820FD360, order_.Recorder("lists")) {
    UseUnlockTest();
    UseSlotLookup();
    // Always-granted names and row names (image data), none of them in the list by default.
    for (uint32_t i = 0; i < 3; ++i) rex::StoreU64(base(), 0x82011780 + 8 * i, 0xA000 + i);
    for (uint32_t r = 0; r < 8; ++r) rex::StoreU64(base(), 0x82011740 + 8 * r, 0xB000 + r);
    PlaceU32(kGame + 0x73F58, 0);
  }
  void Run() {
    ctx.r3.u64 = S;
    sub_821004B0(ctx, base());
  }
  std::vector<Notice> Notices() {
    std::vector<Notice> out;
    for (uint32_t i = 0; i < U32(N + 328); ++i) {
      const uint32_t e = N + 160 + 16 * i;
      out.push_back({rex::LoadU64(base(), e), U8(e + 8), U8(e + 9), U8(e + 10)});
    }
    return out;
  }
  std::vector<uint32_t> Words(uint32_t list, uint32_t count_offset) {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < U32(N + count_offset); ++i) out.push_back(U32(N + list + 4 * i));
    return out;
  }
  uint8_t Mark(uint32_t k) { return U8(S + 1039 + k); }

  morvane::test::CallOrder order_;
  int32_t completion_value_ = 99;
  GuestDouble totals_, counters_, completion_, lists_;
};

TEST_F(ReevaluationTest, EventWalkUnlocksRewardsAndNotices) {
  AddLevel(2, 0, 100);
  PlaceU32(S + 4, 0);
  PlaceU32(S + 12, 0);
  PlaceU32(S + 16, 1);   // position 0 needs 1, position 1 needs 0
  PlaceU32(S + 144, 0);  // before: only position 1 was open
  const auto e = AddGroup({
      {.id = 1, .type = 1, .position = 1, .reward = 0x200, .reward_names = {0x3, 0x99}},
      {.id = 2, .type = 1, .position = 0},
      {.id = 3, .type = 10, .position = 0, .reward_names = {0x5}},
      {.id = 4, .type = 1, .level = 1},
      {.id = 5, .type = 1, .position = 1, .reward = 0x200, .disabled = true},
  });
  SetIds({1, 2, 3, 4});
  SetGrade(0, 2);
  SetGrade(1, 0);
  SetGrade(2, 1);
  SetAwardNames({0x100, kFixed, 0xA000, 0xA002, 0x200, 0xB002});
  SetRewardNames({0x3, 0x5});
  PlaceU8(S + 1242, 1);
  // Row 2 open with all its items earned.
  PlaceU8(S + 272 + 2, 1);
  for (uint32_t k = 0; k < 8; ++k) PlaceU8(S + 280 + 2 + 8 * k, 0x2);
  PlaceU32(S + 1016, 7);
  PlaceU32(S + 1020, 7);
  PlaceU8(0x82A52AEC, 9);

  Run();
  EXPECT_EQ(U32(S + 1008), 4u);
  EXPECT_EQ(U32(S + 1012), 3u);
  EXPECT_EQ(U32(S + 1016), 0u);
  EXPECT_EQ(U32(S + 1020), 5u);
  EXPECT_EQ(U8(0x82A52AEC), 0);
  EXPECT_EQ(Words(0, 320), (std::vector<uint32_t>{e[2]}));
  EXPECT_EQ(Words(80, 324), (std::vector<uint32_t>{e[1]}));
  EXPECT_EQ(U32(N + 332), 1u);
  EXPECT_EQ(U8(N + 224), 5);
  EXPECT_EQ(U8(S + 1189), 1);
  EXPECT_EQ(U8(S + 1190), 1);
  EXPECT_EQ(U8(S + 1191), 0);
  EXPECT_EQ(Notices(), (std::vector<Notice>{{0x200, 0, 3, 0xFF}, {0xB002, 1, 2, 0xFF}}));
  const uint8_t marks[] = {0, 0x3, 0x3, 0x3, 0x1, 0x1};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Mark(k), marks[k]) << k;
  EXPECT_EQ(order_.names, (std::vector<std::string>{"totals", "counters", "completion", "lists"}));
  EXPECT_EQ(totals_.calls()[0].u32(3), S);
  EXPECT_EQ(counters_.calls()[0].u32(3), S);
  EXPECT_EQ(lists_.calls()[0].u32(3), S);

  // Run again: the announced-ness is unchanged, so the same notices come again after the
  // caller clears the lists; the marks keep their bits.
  PlaceU32(N + 328, 0);
  PlaceU8(S + 1039 + 4, 0x3);  // the reward has been announced since
  Run();
  EXPECT_EQ(Notices(), (std::vector<Notice>{{0xB002, 1, 2, 0xFF}}));
  EXPECT_EQ(U32(S + 1020), 5u);
}

TEST_F(ReevaluationTest, AtMostFourNoticesAndAnnouncedAwardsGetNone) {
  AddLevel(-1, 0, 100);
  std::vector<EventSpec> specs;
  std::vector<uint64_t> ids, awards = {0x1};
  for (uint64_t i = 0; i < 6; ++i) {
    specs.push_back({.id = 10 + i, .reward = 0x300 + i, .reward_names = {0x1}});
    ids.push_back(10 + i);
    awards.push_back(0x300 + i);
  }
  AddGroup(specs);
  SetIds(ids);
  for (uint32_t i = 0; i < 6; ++i) SetGrade(i, 3);
  SetAwardNames(awards);
  PlaceU8(S + 1039 + 2, 0x2);  // award of the second event announced
  Run();
  EXPECT_EQ(
      Notices(),
      (std::vector<Notice>{
          {0x300, 0, 1, 0xFF}, {0x302, 0, 1, 0xFF}, {0x303, 0, 1, 0xFF}, {0x304, 0, 1, 0xFF}}));
  for (uint32_t k = 1; k <= 6; ++k) EXPECT_TRUE(Mark(k) & 0x1) << k;
  EXPECT_EQ(U32(S + 1020), 6u);
}

TEST_F(ReevaluationTest, OpenRowsTopLevelAndCompletion) {
  AddLevel(-1, 0, 100);
  AddLevel(-1, 1, 200);
  PlaceU32(S + 4, 2);  // the number of levels
  AddGroup({{.id = 1, .type = 10, .reward_names = {0x4}}});
  SetIds({1});
  SetGrade(0, 1);
  PlaceU8(S + 344, 1);
  SetAwardNames({0x1, 0xB000, 0xB007, kTop, kComplete});
  const struct {
    int32_t completion;
    std::vector<Notice> notices;
  } cases[] = {
      {100,
       {{0xB000, 1, 0, 0xFF},
        {0xB007, 1, 7, 0xFF},
        {kTop, 2, 0xFF, 0xFF},
        {kComplete, 3, 0xFF, 0xFF}}},
      {101, {{0xB000, 1, 0, 0xFF}, {0xB007, 1, 7, 0xFF}, {kTop, 2, 0xFF, 0xFF}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completion);
    PlaceU32(N + 328, 0);
    for (uint32_t k = 0; k < 5; ++k) PlaceU8(S + 1039 + k, 0);
    completion_value_ = c.completion;
    Run();
    EXPECT_EQ(Notices(), c.notices);
    EXPECT_EQ(U32(N + 332), 0u) << "with every row open no slot is opened";
  }
}

TEST_F(ReevaluationTest, FlaggedAwards) {
  AddLevel(-1, 0, 100);
  constexpr uint64_t kFa = 0x778ACD5AA322C01Cull, kPa = 0x778ACD5AA322BD98ull;
  constexpr uint64_t kFb = 0x1234, kFc = 0x8FC1EE005DA2C01Cull, kFd = 0x4444;
  const uint64_t names[] = {kFa, kFb, kFc, kFd};
  for (uint32_t i = 0; i < 4; ++i) {
    rex::StoreU64(base(), 0x825E70B0 + 24 * i + 8, names[i]);
    PlaceU8(0x825E70B0 + 24 * i + 16, i < 3 ? 1 : 0);
  }
  SetAwardNames({0x1, kFa, kPa, kFb, kFc, kFd});
  const struct {
    const char* what;
    uint32_t mode;
    uint8_t award0;
    uint8_t before[6];
    uint8_t after[6];
    uint32_t count;
  } cases[] = {
      // FA follows its announced prerequisite; FB (no table entry) follows award 0, clear here;
      // FC's prerequisite is not in the list; FD is not flagged.
      {"prerequisites", 0, 0, {0, 0x1, 0x2, 0x1, 0x3, 0x1}, {0, 0x3, 0x2, 0x0, 0x2, 0x1}, 1},
      {"award 0 marked", 0, 0x1, {0x1, 0, 0, 0, 0, 0}, {0x1, 0, 0, 0x3, 0, 0}, 1},
      {"game mode A", kGame + 0x36138, 0, {0, 0, 0, 0, 0, 0}, {0, 0x1, 0, 0x1, 0x1, 0}, 3},
      {"game mode B", kGame + 0x3611C, 0, {0, 0, 0, 0, 0, 0}, {0, 0x1, 0, 0x1, 0x1, 0}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(kGame + 0x73F58, c.mode);
    for (uint32_t k = 0; k < 6; ++k) PlaceU8(S + 1039 + k, c.before[k]);
    Run();
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Mark(k), c.after[k]) << k;
    EXPECT_EQ(U32(S + 1020), c.count);
  }
}

}  // namespace
