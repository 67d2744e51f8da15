// Lap line crossing and lap completion with the race-event handler doubled: the ring of
// crossing times, best lap and lap-time rank, bonuses, lap count wrap and the last-lap and
// finish notices by the race's lap count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kHandlerRoutines = 0x82400200;  // slot s at kHandlerRoutines + 16 s
constexpr uint32_t kResultRecords = 0x8276FB10;
constexpr uint32_t kStats = 0x8276FB28;

class LapTest : public GuestTest {
 protected:
  LapTest() {
    own = Alloc(19200);
    cs = own + 13488;
    PlaceU32(cs, own);
    PlaceU8(own + 15480, 0);
    PlaceU32(own + 19168, 1);  // viewport 1
    PlaceU32(own + 13460, Alloc(19200));
    PlaceF32(cs + 12, 81.5f);   // clock
    PlaceF32(cs + 152, 40.0f);  // lap time
    PlaceF32(cs + 28, 1.0f);    // stale best lap
    PlaceU32(cs + 60, 2);
    PlaceU32(cs + 56, 2);
    PlaceU32(cs + 104, Alloc(16));
    result = Alloc(32);
    PlaceU32(kResultRecords, result);
    PlaceU8(0x82CE3BA9, 1);
    PlaceF32(0x825E2180, 0.75f);
    PlaceF32(0x825E2184, 1.25f);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    for (uint32_t slot : {44u, 46u, 51u, 52u, 53u}) {
      PlaceU32(table + 4 * slot, kHandlerRoutines + 16 * slot);
      notices.push_back(std::make_unique<GuestDouble>(kHandlerRoutines + 16 * slot,
                                                      [this, slot](PPCContext& c, uint8_t*) {
                                                        sent.push_back({slot, c.r4.u32, c.r5.u32});
                                                      }));
    }
  }
  void Cross() { Call(ctx, base(), sub_820E2108, cs); }
  void Complete() { Call(ctx, base(), sub_820D0390, cs); }
  std::vector<uint32_t> SlotsSent() const {
    std::vector<uint32_t> slots;
    for (const Sent& s : sent) slots.push_back(s.slot);
    return slots;
  }

  struct Sent {
    uint32_t slot, r4, r5;
  };
  uint32_t own = 0, cs = 0, result = 0;
  std::vector<Sent> sent;
  std::vector<std::unique_ptr<GuestDouble>> notices;
  bool line_passed = true;
  GuestDouble line{0x8232F810, [this](PPCContext& c, uint8_t*) { SetResult(c, line_passed); }};
  GuestDouble meter{0x820AC718};
  GuestDouble quantise{0x820B7E50,
                       [](PPCContext& c, uint8_t*) { SetFloatResult(c, c.f1.f64 + 0.5); }};
  bool statistics_off = true;
  GuestDouble no_statistics{0x821041A8,
                            [this](PPCContext& c, uint8_t*) { SetResult(c, statistics_off); }};
  GuestDouble find_id{0x822D2BA0, [](PPCContext& c, uint8_t*) { SetResult(c, 5); }};
  GuestDouble keep_lowest{0x820FB290};
};

TEST_F(LapTest, LastLapAndFinishNoticesByLapCount) {
  struct Case {
    int32_t laps;
    int completion_of_last_lap;  // 0: never
    int completion_of_finish;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 2}, {3, 2, 3}, {5, 4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laps);
    PlaceU32(cs + 20, 0);
    PlaceU32(cs + 148, static_cast<uint32_t>(c.laps));
    int last_lap_at = 0, finish_at = 0;
    for (int completion = 1; completion <= 6; ++completion) {
      sent.clear();
      Complete();
      for (const Sent& s : sent) {
        if (s.slot == 53) {
          EXPECT_EQ(last_lap_at, 0) << "one last-lap notice";
          last_lap_at = completion;
          EXPECT_EQ(s.r4, own);
        }
        if (s.slot == 46 && finish_at == 0) {
          finish_at = completion;
          EXPECT_EQ(s.r4, own);
          EXPECT_EQ(s.r5, 1u);
        }
      }
      EXPECT_EQ(SlotsSent().back(), 44u) << "every completion ends with the lap notice";
    }
    EXPECT_EQ(last_lap_at, c.completion_of_last_lap);
    EXPECT_EQ(finish_at, c.completion_of_finish);
  }
}

TEST_F(LapTest, FinishNoticesByResultRecord) {
  struct Case {
    const char* what;
    uint8_t offline_byte, special, without_laps;
    uint32_t code, finish_code;
    std::vector<uint32_t> r5s;  // of the finish notices, in order
  } cases[] = {
      {"plain finish, first player online", 0, 0, 0, 0, 0, {1, 1}},
      {"plain finish", 1, 0, 0, 0, 0, {1}},
      {"result code 9", 0, 0, 0, 9, 0, {}},
      {"special finish on a course without laps", 1, 1, 1, 0, 0, {4}},
      {"special finish on a lapped course", 1, 1, 0, 0, 0, {}},
      {"the run already closed", 1, 0, 0, 0, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x82CE3BA9, c.offline_byte);
    PlaceU8(result + 21, c.special);
    PlaceU8(0x82CDFFE0, c.without_laps);
    PlaceU32(result, c.code);
    PlaceU32(cs + 8, c.finish_code);
    PlaceU32(cs + 20, 0);
    PlaceU32(cs + 148, 1);
    sent.clear();
    Complete();
    std::vector<uint32_t> r5s;
    for (const Sent& s : sent)
      if (s.slot == 46) r5s.push_back(s.r5);
    EXPECT_EQ(r5s, c.r5s);
  }
}

TEST_F(LapTest, FinishNoticesSuppressed) {
  struct Case {
    const char* what;
    uint8_t mode, stamps_suppressed, no_finish;
    uint32_t state;
  } cases[] = {{"mode byte with suppressed stamps", 1, 1, 0, 0},
               {"no finish notices", 0, 0, 1, 0},
               {"state word 2", 0, 0, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(0x828BA56F, c.mode);
    PlaceU8(own + 15219, c.stamps_suppressed);
    PlaceU8(0x828BA570, c.no_finish);
    PlaceU32(own + 15328, c.state);
    PlaceU32(cs + 20, 0);
    PlaceU32(cs + 148, 1);
    sent.clear();
    Complete();
    for (const Sent& s : sent) EXPECT_NE(s.slot, 46u);
  }
}

TEST_F(LapTest, LineCrossingFillsTheRingAndCompletes) {
  PlaceU32(cs + 20, 3);  // lap index k; n = 2: slot (3 x 3) mod 8 = 1
  for (uint32_t j = 0; j < 8; ++j) PlaceU32(cs + 68 + 4 * j, 0xEEEEEEEE);
  Cross();
  EXPECT_EQ(line.calls()[0].u32(3), U32(cs + 104));
  EXPECT_EQ(line.calls()[0].u32(4), cs + 112);
  EXPECT_FLOAT_EQ(F32(cs + 68 + 4), 81.5f);
  EXPECT_EQ(U32(cs + 68), 0xEEEEEEEEu);
  EXPECT_EQ(U32(cs + 20), 4u) << "completed";
  EXPECT_EQ(U32(cs + 56), 0u);

  line_passed = false;
  Cross();
  EXPECT_EQ(U32(cs + 20), 4u) << "not crossed";

  line_passed = true;
  PlaceU32(cs + 104, 0);
  sent.clear();
  Cross();
  EXPECT_EQ(line.count(), 2u) << "a zero line pointer tests nothing";
  EXPECT_EQ(U32(cs + 20), 4u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(LapTest, NegativeIntermediateTotalWritesNoRingSlot) {
  PlaceU32(cs + 20, 1);
  PlaceU32(cs + 60, static_cast<uint32_t>(-4));  // (n + 1) x k = -3
  for (uint32_t a = cs + 56; a < cs + 100; a += 4) PlaceU32(a, 0xEEEEEEEE);
  PlaceU32(cs + 60, static_cast<uint32_t>(-4));
  Cross();
  for (uint32_t j = 0; j < 8; ++j) EXPECT_EQ(U32(cs + 68 + 4 * j), 0xEEEEEEEEu);
  EXPECT_EQ(U32(cs + 64), 0xEEEEEEEEu);
}

TEST_F(LapTest, PositionsBestLapAndLapIndexWrap) {
  PlaceU32(own + 14752, 0x1234);
  PlaceU32(cs + 20, 0);
  PlaceU32(cs + 148, 20);
  Complete();
  EXPECT_EQ(U32(own + 14720), 0x1234u);
  EXPECT_EQ(U32(own + 14752), 0u);
  EXPECT_FLOAT_EQ(F32(cs + 28), 40.0f) << "the first lap is the best whatever was stored";
  EXPECT_FLOAT_EQ(F32(cs + 156), 81.5f);
  const float laps[] = {45.0f, 38.0f, 39.0f};
  for (float lap : laps) {
    PlaceF32(cs + 152, lap);
    Complete();
  }
  EXPECT_FLOAT_EQ(F32(cs + 28), 38.0f);

  PlaceU32(cs + 20, 7);
  PlaceU32(own + 14752, 0x77);
  Complete();
  EXPECT_EQ(U32(own + 14720 + 28), 0x77u);
  EXPECT_EQ(U32(cs + 20), 0u) << "the lap index wraps at 8";
}

TEST_F(LapTest, BestRankKeepsTheHighestReached) {
  const uint32_t limits = Alloc(16);
  PlaceF32(limits + 0, 10.0f);
  PlaceF32(limits + 4, 20.0f);
  PlaceF32(limits + 8, 30.0f);
  const uint32_t stats = kStats + 200;
  PlaceU32(stats + 176, limits);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float lap;  // quantised to lap + 0.5
    uint32_t gate, rank_before, rank_after;
  } cases[] = {
      {"every limit: the highest j", 5.0f, 0, 4, 2},
      {"only the loosest limit", 25.0f, 0, 4, 2},
      {"no limit", 35.0f, 0, 4, 4},
      {"a higher j replaces a lower one", 15.0f, 0, 1, 2},
      {"a lower j leaves a higher one", 5.0f, 0, 2, 2},
      {"the gate keeps the rank", 5.0f, 1, 4, 4},
      {"an unordered time reaches nothing", nan, 0, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(cs + 20, 1);
    PlaceF32(cs + 152, c.lap);
    PlaceU32(stats, c.gate);
    PlaceU32(stats + 196, c.rank_before);
    Complete();
    EXPECT_EQ(U32(stats + 196), c.rank_after);
  }
  EXPECT_FLOAT_EQ(static_cast<float>(quantise.calls()[0].f[1]), 5.0f);
  // A player whose state word is set does not rank.
  PlaceU32(own + 15328, 1);
  PlaceU32(stats + 196, 4);
  PlaceF32(cs + 152, 5.0f);
  Complete();
  EXPECT_EQ(U32(stats + 196), 4u);
}

TEST_F(LapTest, GlobalBestTimeOnlyWithStatistics) {
  rex::StoreU64(base(), 0x82CDFFD8, 0x0102030405060708ull);
  statistics_off = false;
  PlaceU32(cs + 20, 1);
  PlaceF32(cs + 28, 33.0f);
  Complete();
  ASSERT_EQ(find_id.count(), 1u);
  EXPECT_EQ(find_id.calls()[0].u32(3), 0x8287B690u);
  EXPECT_EQ(find_id.calls()[0].arg(4), 0x0102030405060708ull);
  ASSERT_EQ(keep_lowest.count(), 1u);
  EXPECT_EQ(keep_lowest.calls()[0].u32(3), 0x8281E608u);
  EXPECT_EQ(keep_lowest.calls()[0].u32(4), 5u);
  EXPECT_FLOAT_EQ(static_cast<float>(keep_lowest.calls()[0].f[1]), 33.0f);
  for (uint32_t flag : {0x828BA572u, 0x828BA571u, 0x828BA56Fu, 0x82D12F7Bu}) {
    PlaceU8(flag, 1);
    Complete();
    PlaceU8(flag, 0);
  }
  statistics_off = true;
  Complete();
  EXPECT_EQ(find_id.count(), 1u);
}

TEST_F(LapTest, BonusesPaidAtTheNextCompletion) {
  PlaceU32(cs + 20, 1);
  PlaceU8(cs + 164, 0);
  PlaceU8(cs + 165, 1);
  PlaceU8(cs + 166, 0);
  PlaceU8(own + 13466, 1);
  Complete();
  EXPECT_EQ(meter.count(), 0u);
  EXPECT_EQ(U8(cs + 165), 0u);
  EXPECT_EQ(U8(cs + 164), 1u) << "bonus A pending after every completion";
  EXPECT_EQ(U8(cs + 166), 1u) << "bonus B from the own source byte";

  sent.clear();
  Complete();
  ASSERT_EQ(meter.count(), 2u);
  EXPECT_EQ(meter.calls()[0].u32(3), own + 13280);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.calls()[0].f[1]), 0.75f);
  EXPECT_FLOAT_EQ(static_cast<float>(meter.calls()[1].f[1]), 1.25f);
  EXPECT_EQ(U8(cs + 165), 1u);
  EXPECT_EQ(U8(cs + 167), 1u);
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].slot, 51u);
  EXPECT_EQ(sent[0].r4, 1u) << "the viewport";
  EXPECT_EQ(sent[1].slot, 52u);

  // With the related record in state 2 the second source byte decides.
  PlaceU32(U32(own + 13460) + 15328, 2);
  PlaceU8(cs + 166, 0);
  Complete();
  EXPECT_EQ(U8(cs + 166), 0u);
  PlaceU8(own + 13467, 1);
  Complete();
  EXPECT_EQ(U8(cs + 166), 1u);
}

TEST_F(LapTest, ModeByteEndsLineTests) {
  PlaceU8(0x828BA56F, 1);
  PlaceU32(cs + 20, 1);
  Complete();
  EXPECT_EQ(U32(cs + 104), 0u);
}

}  // namespace
