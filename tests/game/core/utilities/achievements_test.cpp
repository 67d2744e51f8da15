// Achievement tracking: award index to id, the request rules against the earned copy and the
// queue, the enumeration start, the poll of the write, the sorted copy with its earned count,
// and the statistics half (best values and scores, sums, counters, newly set progress flags).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t T = 0x8281E608;
constexpr uint32_t kUser = 0x828B9F5B;
constexpr uint32_t kSuppress = 0x82D12F7B;

class AchievementTest : public GuestTest {
 protected:
  AchievementTest() {
    PlaceU32(T, 0);
    PlaceU8(T + 4, 0);
    PlaceU32(T + 296, 0);
    PlaceU32(T + 2892, 0);
    PlaceU8(kSuppress, 0);
    PlaceU8(kUser, 2);
  }
  void Earned(std::vector<uint32_t> ids) {
    for (uint32_t k = 0; k < ids.size(); ++k) PlaceU32(T + 1596 + 36 * k, ids[k]);
    PlaceU32(T + 2892, static_cast<uint32_t>(ids.size()));
  }
  void Request(uint32_t index) { Call(ctx, base(), sub_820FE130, T, index); }
  std::vector<uint32_t> Queue() {
    std::vector<uint32_t> ids;
    for (uint32_t k = 0; k < U32(T + 296); ++k) {
      EXPECT_EQ(U32(T + 8 + 8 * k), 2u) << "user index";
      ids.push_back(U32(T + 8 + 8 * k + 4));
    }
    return ids;
  }
};

TEST_F(AchievementTest, AwardIndexToAchievementId) {
  struct Case {
    uint32_t index;
    int32_t id;
  } const cases[] = {{0, 58},  {8, 68},  {9, 77},  {10, 76},        {24, 92},
                     {25, 60}, {35, 93}, {36, -1}, {0xFFFFFFFF, -1}};
  for (const Case& c : cases) EXPECT_EQ(Call(ctx, base(), sub_820FBB08, 0u, c.index).s32(), c.id);
}

TEST_F(AchievementTest, RequestsSkipEarnedAndQueuedAchievements) {
  Earned({60, 58});
  Request(0);   // 58: earned
  Request(1);   // 59
  Request(1);   // queued already
  Request(40);  // -1
  EXPECT_EQ(Queue(), (std::vector<uint32_t>{59, 0xFFFFFFFF}));
  EXPECT_EQ(U8(T + 4), 1);

  // While an enumeration runs only the queue is looked at.
  PlaceU32(T, 2);
  Request(25);  // 60
  EXPECT_EQ(Queue(), (std::vector<uint32_t>{59, 0xFFFFFFFF, 60}));

  // Suppressed: nothing changes.
  PlaceU8(T + 4, 0);
  PlaceU8(kSuppress, 1);
  GuestDouble map(0x820FBB08);
  Request(2);
  EXPECT_EQ(U32(T + 296), 3u);
  EXPECT_EQ(U8(T + 4), 0);
  EXPECT_EQ(map.count(), 0u);
}

TEST_F(AchievementTest, EnumerationStart) {
  for (uint32_t k = 0; k < 1296; k += 4) PlaceU32(T + 1596 + k, 0x11111111);
  PlaceU32(T + 2892, 7);
  uint32_t answer = 5;
  GuestDouble create(0x825AEC58, [&](PPCContext& x, uint8_t*) { SetResult(x, answer); });
  GuestDouble event(0x825AE968, [](PPCContext& x, uint8_t*) { SetResult(x, 0xE0E0); });
  GuestDouble enumerate(0x825AE950);

  PlaceU32(T, 1);
  Call(ctx, base(), sub_820FB718, T);
  const auto& c = create.calls()[0];
  EXPECT_EQ(c.u32(3), 0u);
  EXPECT_EQ(c.u32(4), 2u);
  EXPECT_EQ(c.arg(5), 0u);
  EXPECT_EQ(c.u32(6), 32u);
  EXPECT_EQ(c.u32(7), 0u);
  EXPECT_EQ(c.u32(8), 36u);
  EXPECT_EQ(c.u32(10), T + 2896);
  EXPECT_EQ(U32(T + 1596), 0u) << "failure empties the sorted copy";
  EXPECT_EQ(U32(T + 1596 + 1292), 0u);
  EXPECT_EQ(U32(T + 2892), 0u);
  EXPECT_EQ(U32(T), 1u) << "the state stays";
  EXPECT_EQ(event.count(), 0u);

  answer = 0;
  PlaceU32(T + 2896, 0xAB);
  for (uint32_t k = 0; k < 28; k += 4) PlaceU32(T + 2900 + k, 0x22222222);
  Call(ctx, base(), sub_820FB718, T);
  ASSERT_EQ(event.count(), 1u);
  EXPECT_EQ(event.calls()[0].u32(3), 0u);
  EXPECT_EQ(event.calls()[0].u32(4), 0u) << "automatic reset";
  EXPECT_EQ(event.calls()[0].u32(5), 0u);
  EXPECT_EQ(event.calls()[0].u32(6), 0x820117CCu);
  for (uint32_t k : {0u, 4u, 8u, 16u, 20u, 24u}) EXPECT_EQ(U32(T + 2900 + k), 0u) << k;
  EXPECT_EQ(U32(T + 2912), 0xE0E0u);
  const auto& e = enumerate.calls()[0];
  EXPECT_EQ(e.u32(3), 0xABu);
  EXPECT_EQ(e.u32(4), T + 300);
  EXPECT_EQ(e.u32(5), 1296u);
  EXPECT_EQ(e.u32(6), 0u);
  EXPECT_EQ(e.u32(7), T + 2900);
  EXPECT_EQ(U32(T), 2u);

  Call(ctx, base(), sub_820FB718, T);
  EXPECT_EQ(create.count(), 2u) << "nothing starts while an enumeration runs";
}

TEST_F(AchievementTest, PollingTheWrite) {
  struct Case {
    uint32_t status, result, answer, state_after;
    bool asked, enumerates;
  } const cases[] = {
      {997, 0, 0, 1, false, false},
      {0, 0, 1, 1, true, true},
      {0, 996, 0, 1, true, false},
      {0, 5, 2, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    PlaceU32(T, 1);
    PlaceU32(T + 2900, c.status);
    GuestDouble overlapped(0x825AED68, [&](PPCContext& x, uint8_t*) { SetResult(x, c.result); });
    GuestDouble enumeration(0x820FB718);
    EXPECT_EQ(Call(ctx, base(), sub_820FB9D0, T).u32(), c.answer);
    ASSERT_EQ(overlapped.count(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(overlapped.calls()[0].u32(3), T + 2900);
      EXPECT_EQ(overlapped.calls()[0].u32(4), 0u);
      EXPECT_EQ(overlapped.calls()[0].u32(5), 0u);
    }
    EXPECT_EQ(enumeration.count(), c.enumerates ? 1u : 0u);
    EXPECT_EQ(U32(T), c.state_after);
  }
}

TEST_F(AchievementTest, FinishingSortsLatestFirstAndCountsTheEarned) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> times;  // per record: high, low
    std::vector<uint32_t> order;                       // ids after the sort (id = index + 100)
    uint32_t earned;
  };
  std::vector<Case> cases = {
      {{{0, 0}, {1, 5}, {0, 9}, {1, 0x80000000}, {0, 0}}, {103, 101, 102}, 3},
  };
  Case all;
  Case none;
  for (uint32_t k = 0; k < 36; ++k) all.times.push_back({2, k + 1});
  none.earned = 0;
  all.earned = 36;
  cases.push_back(all);
  cases.push_back(none);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earned);
    for (uint32_t k = 0; k < 36; ++k) {
      const uint32_t r = T + 300 + 36 * k;
      PlaceU32(r, 100 + k);
      PlaceU32(r + 24, k < c.times.size() ? c.times[k].first : 0);
      PlaceU32(r + 28, k < c.times.size() ? c.times[k].second : 0);
    }
    PlaceU32(T + 2896, 0xAB);
    GuestDouble close(0x825AED30);
    Call(ctx, base(), sub_820FB810, T);
    EXPECT_EQ(U32(T + 2892), c.earned);
    for (uint32_t k = 0; k < c.order.size(); ++k) EXPECT_EQ(U32(T + 1596 + 36 * k), c.order[k]);
    if (c.earned == 36) {
      EXPECT_EQ(U32(T + 1596), 135u);
      EXPECT_EQ(U32(T + 1596 + 36 * 35), 100u);
    }
    ASSERT_EQ(close.count(), 1u);
    EXPECT_EQ(close.calls()[0].u32(3), 0xABu);
  }
}

TEST_F(AchievementTest, DetailComparison) {
  const uint32_t a = Alloc(36), b = Alloc(36);
  struct Case {
    uint32_t ah, al, bh, bl;
    int32_t answer;
  } const cases[] = {{1, 0, 0, 9, -1},         {0, 9, 1, 0, 1}, {3, 4, 3, 2, -1},
                     {3, 2, 3, 4, 1},          {3, 4, 3, 4, 0}, {0x80000000, 0, 1, 0, -1},
                     {0, 0x80000000, 0, 1, -1}};
  for (const Case& c : cases) {
    PlaceU32(a + 24, c.ah);
    PlaceU32(a + 28, c.al);
    PlaceU32(b + 24, c.bh);
    PlaceU32(b + 28, c.bl);
    EXPECT_EQ(Call(ctx, base(), sub_820FB6D0, a, b).s32(), c.answer)
        << c.ah << " " << c.al << " " << c.bh << " " << c.bl;
  }
}

using AwardStatisticsTest = AchievementTest;

TEST_F(AwardStatisticsTest, BestValuesAndScores) {
  const float unset = 123.25f;
  PlaceF32(0x82000B30, unset);
  struct Case {
    float stored, value, after;
    uint8_t flag;
  } const cases[] = {
      {unset, 500.0f, 500.0f, 1},  // the first value is kept even when larger
      {10.0f, 9.5f, 9.5f, 1},
      {10.0f, 10.0f, 10.0f, 0},
      {10.0f, 12.0f, 10.0f, 0},
  };
  for (const Case& c : cases) {
    PlaceF32(T + 2928 + 4 * 7, c.stored);
    PlaceU8(T + 3136 + 7, 0);
    Call(ctx, base(), sub_820FB290, T, 7u, c.value);
    EXPECT_EQ(F32(T + 2928 + 4 * 7), c.after) << c.stored << " " << c.value;
    EXPECT_EQ(U8(T + 3136 + 7), c.flag);
  }

  struct Score {
    uint32_t stored, score, after;
    uint8_t flag;
  } const scores[] = {{5, 6, 6, 1}, {5, 5, 5, 0}, {5, 0x80000000, 0x80000000, 1}, {9, 2, 9, 0}};
  for (const Score& s : scores) {
    PlaceU32(T + 3448 + 4 * 100, s.stored);
    PlaceU8(T + 3880 + 100, 0);
    PlaceU8(0x828215C2, 0);
    Call(ctx, base(), sub_820FB300, T, 100u, s.score);
    EXPECT_EQ(U32(T + 3448 + 400), s.after) << s.stored << " " << s.score;
    EXPECT_EQ(U8(T + 3880 + 100), s.flag);
    EXPECT_EQ(U8(0x828215C2), s.flag) << "the score-broken flag";
    EXPECT_EQ(Call(ctx, base(), sub_820FB4F0, T, 100u).u32(), s.flag);
  }

  PlaceF32(T + 3988 + 12, 4.0f);
  Call(ctx, base(), sub_820FB338, T, 3u, 3.0f);
  EXPECT_EQ(F32(T + 3988 + 12), 4.0f);
  Call(ctx, base(), sub_820FB338, T, 3u, 4.5f);
  EXPECT_EQ(F32(T + 3988 + 12), 4.5f);
  Call(ctx, base(), sub_820FB338, T, 3u, std::nanf(""));
  EXPECT_EQ(F32(T + 3988 + 12), 4.5f) << "unordered: nothing stored";
}

TEST_F(AwardStatisticsTest, FlagsSumsAndCounters) {
  PlaceU8(T + 3396 + 51, 1);
  EXPECT_EQ(Call(ctx, base(), sub_820FB4E0, T, 51u).u32(), 1u);
  for (uint32_t k = 3136; k < 3988; ++k) PlaceU8(T + k, 1);
  Call(ctx, base(), sub_820FB500, T);
  for (uint32_t k = 0; k < 52; ++k) {
    EXPECT_EQ(U8(T + 3136 + k), 0);
    EXPECT_EQ(U8(T + 3396 + k), 0);
  }
  for (uint32_t k = 0; k < 108; ++k) EXPECT_EQ(U8(T + 3880 + k), 0);
  EXPECT_EQ(U8(T + 3188), 1) << "the values between the flag arrays stay";

  PlaceF32(T + 5172, 16777216.0f);
  Call(ctx, base(), sub_820FB468, T, 1.0f);
  EXPECT_EQ(F32(T + 5172), 16777216.0f) << "summed in single precision";
  PlaceF32(T + 5180, 0.5f);
  Call(ctx, base(), sub_820FB488, T, 0.25f);
  EXPECT_EQ(F32(T + 5180), 0.75f);

  struct Counter {
    PPCFunc* f;
    uint32_t offset;
  } const counters[] = {{sub_820FB358, 5088}, {sub_820FB368, 5092}, {sub_820FB378, 5096},
                        {sub_820FB388, 5100}, {sub_820FB3B8, 5112}, {sub_820FB3C8, 5116},
                        {sub_820FB3D8, 5120}, {sub_820FB418, 5140}, {sub_820FB428, 5144},
                        {sub_820FB448, 5152}, {sub_820FB458, 5160}};
  for (uint32_t k = 5088; k < 5164; k += 4) PlaceU32(T + k, 0x10);
  for (const Counter& c : counters) {
    Call(ctx, base(), c.f, T);
    EXPECT_EQ(U32(T + c.offset), 0x11u) << c.offset;
  }
  for (uint32_t k : {5104u, 5108u, 5124u, 5128u, 5132u, 5136u, 5148u, 5156u})
    EXPECT_EQ(U32(T + k), 0x10u) << k;
  PlaceU32(T + 5088, 0xFFFFFFFF);
  Call(ctx, base(), sub_820FB358, T);
  EXPECT_EQ(U32(T + 5088), 0u);
}

TEST_F(AwardStatisticsTest, NewlySetFlagsAreListedPerPosition) {
  const uint32_t flags = 0x8281FA78 + 345, notices = 0x82821430;
  for (uint32_t k = 0; k < 48; ++k) PlaceU8(flags + k, 0);
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(notices + 368 + 4 * i, 0);
  // Position 2: groups 0 and 2 newly set, group 1 set before. Position 5: already two listed.
  PlaceU8(flags + 0 + 2, 1);
  PlaceU8(flags + 8 + 2, 1);
  PlaceU8(flags + 24 + 8 + 2, 1);
  PlaceU8(flags + 16 + 2, 4);
  PlaceU32(notices + 368 + 20, 2);
  PlaceU8(flags + 5, 1);
  PlaceU8(flags + 8 + 5, 1);
  // Position 7: a previous flag that is no longer set is cleared.
  PlaceU8(flags + 24 + 7, 1);
  Call(ctx, base(), sub_820FBEB0, flags, notices);
  EXPECT_EQ(U32(notices + 368 + 8), 2u);
  EXPECT_EQ(U8(notices + 296 + 6), 0);
  EXPECT_EQ(U8(notices + 296 + 7), 2);
  EXPECT_EQ(U32(notices + 368 + 20), 3u) << "a third is listed, a fourth is not";
  EXPECT_EQ(U8(notices + 296 + 15 + 2), 0);
  for (uint32_t k = 0; k < 24; ++k) EXPECT_EQ(U8(flags + 24 + k), U8(flags + k)) << k;
}

}  // namespace
