// The players' tally records: start, the expiry extension and stage ladder of a scored event,
// the multiplier messages, the queued sum and the reset with its score limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kArray = 0x82CDFB30;
constexpr uint32_t kLocalPlayers = 0x82CE000C, kClock = 0x82AB6FA4;
constexpr uint32_t kModeWord = 0x828BA538, kFormatText = 0x82AB6EE4;
constexpr uint32_t kMaxRemaining = 0x82044E4C, kRefill = 0x82044E70;
constexpr uint32_t kScoreScale = 0x82044F8C, kScoreBase = 0x82044F0C;
constexpr uint32_t kSessionHold = 0x82AA3381;

uint32_t Record(uint32_t s) { return kArray + 512 * s; }

class PlayerTallyTest : public GuestTest {
 protected:
  PlayerTallyTest() {
    PlaceU32(kLocalPlayers, 1);
    PlaceF32(kClock, 100.25f);
    PlaceF32(kMaxRemaining, 10.5f);
    PlaceF32(kRefill, 5.25f);
    PlaceF32(kScoreScale, 0.013f);
    PlaceF32(kScoreBase, 40.0f);
    PlaceF32(0x82000B30, 0.0f);
    const uint32_t mode = Alloc(16), table = Alloc(512);
    handler = Alloc(16);
    PlaceU32(kModeWord, mode);
    PlaceU32(mode + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 200, 0x82500200);
    PlaceU32(table + 432, 0x82500400);
  }
  void Step(uint32_t slot, int32_t value) { Call(ctx, base(), sub_82325028, kArray, slot, value); }

  uint32_t handler = 0;
  uint32_t two_players = 0;
  GuestDouble players{0x821041A8, [this](PPCContext& c, uint8_t*) { SetResult(c, two_players); }};
  GuestDouble stage_method{0x82500200};
  GuestDouble reset_method{0x82500400};
  GuestDouble message{0x8219C750};
  GuestDouble format{0x8212E710};
};

TEST_F(PlayerTallyTest, StartSetsExpiryFromTheClock) {
  PlaceU32(kLocalPlayers, 2);
  Call(ctx, base(), sub_82325180, kArray, 1u, 2.5);
  EXPECT_EQ(U8(Record(1) + 525), 1);
  EXPECT_EQ(F32(Record(1) + 464), 102.75f);
  EXPECT_EQ(U8(Record(0) + 525), 0);
  Call(ctx, base(), sub_823251A8, kArray, 7.0);
  EXPECT_EQ(F32(Record(0) + 464), 107.25f);
  EXPECT_EQ(F32(Record(1) + 464), 107.25f);
  EXPECT_EQ(U8(Record(2) + 525), 0) << "only the local players' records";
}

TEST_F(PlayerTallyTest, EventExtendsTheExpiry) {
  const float clock = 100.25f;
  struct Case {
    const char* what;
    uint32_t two;
    uint8_t running;
    float remaining;
    int32_t score, value;
    float expected_remaining;  // < 0: expiry unchanged
  } cases[] = {
      {"not running", 0, 0, 1.0f, 0, 100, -1},
      {"two local players", 1, 1, 1.0f, 0, 100, -1},
      {"above the most", 0, 1, 10.75f, 0, 100, -1},
      {"100 never refills", 0, 1, 1.0f, 0, 100, 1.0f + 100 / 40.0f},
      {"101 refills", 0, 1, 1.0f, 0, 101, 5.25f},
      {"refill needs room", 0, 1, 3.0f, 0, 101, 3.0f + 101 / 40.0f},
      {"capped at the most", 0, 1, 9.0f, 0, 1000, 10.5f},
      {"score slows it", 0, 1, 1.0f, 1000, 100, 1.0f + 100 / (1000 * 0.013f + 40.0f)},
      {"negative value shortens", 0, 1, 4.0f, 0, -80, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    two_players = c.two;
    PlaceU8(Record(0) + 525, c.running);
    PlaceF32(Record(0) + 464, clock + c.remaining);
    PlaceU32(Record(0) + 468, uint32_t(c.score));
    PlaceU32(Record(0) + 520, 2);
    const float before = F32(Record(0) + 464);
    Step(0, c.value);
    if (c.expected_remaining < 0) {
      EXPECT_EQ(F32(Record(0) + 464), before);
    } else {
      EXPECT_NEAR(F32(Record(0) + 464) - clock, c.expected_remaining, 1e-4);
    }
  }
}

TEST_F(PlayerTallyTest, StageLadder) {
  PlaceU8(Record(0) + 525, 1);
  PlaceF32(Record(0) + 464, 200.0f);  // far beyond the most: no extension
  PlaceU32(Record(0) + 508, 10);
  PlaceU32(Record(0) + 512, 20);
  PlaceU32(Record(0) + 516, 30);
  PlaceU32(Record(0) + 520, 4);
  struct Case {
    int32_t score, stage;
  } cases[] = {{9, 4}, {10, 0}, {10, 0}, {25, 1}, {100, 2}, {100, 2}};
  two_players = 1;  // the stage step runs with two local players too
  for (const Case& c : cases) {
    PlaceU32(Record(0) + 468, uint32_t(c.score));
    Step(0, 0);
    EXPECT_EQ(int32_t(U32(Record(0) + 520)), c.stage) << c.score;
  }
  ASSERT_EQ(stage_method.count(), 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(stage_method.calls()[k].u32(3), handler);
    EXPECT_EQ(stage_method.calls()[k].u32(4), k);
    EXPECT_EQ(stage_method.calls()[k].u32(5), 0u);
  }
  // A negative threshold is passed by any score (signed comparison).
  PlaceU32(Record(0) + 520, 4);
  PlaceU32(Record(0) + 508, 0xFFFFFFF0);
  PlaceU32(Record(0) + 468, 0);
  Call(ctx, base(), sub_8232EF90, kArray, 0u);
  EXPECT_EQ(U32(Record(0) + 520), 0u);
}

TEST_F(PlayerTallyTest, MultiplierMessagesAfterAReset) {
  PlaceU32(kFormatText, 0x82300000);
  for (uint32_t slot : {0u, 1u}) {
    PlaceU32(Record(slot) + 472, 1);
    for (int k = 0; k < 4; ++k) Call(ctx, base(), sub_8232EF98, kArray, slot);
    EXPECT_EQ(U32(Record(slot) + 472), 5u);
  }
  const uint32_t expected[] = {219, 220, 221, 221, 219, 220, 222, 222};
  ASSERT_EQ(message.count(), 8u);
  for (uint32_t k = 0; k < 8; ++k) {
    const auto& call = message.calls()[k];
    EXPECT_EQ(call.u32(4), expected[k]) << k;
    EXPECT_EQ(call.u32(3), 0x82A51300u + 1104 * (k / 4));
    EXPECT_EQ(call.u32(5), 0u);
    EXPECT_EQ(call.u32(6), 8u);
    EXPECT_EQ(call.u32(9), 0xFFFFFFFFu);
    EXPECT_EQ(call.u32(10), 1u);
    EXPECT_EQ(call.f[1], 0.0);
  }
  ASSERT_EQ(format.count(), 4u);
  EXPECT_EQ(format.calls()[0].u32(3), 0x82AB2078u);
  EXPECT_EQ(format.calls()[0].u32(4), 0x82300000u);
  EXPECT_EQ(format.calls()[0].u32(5), Record(0) + 472);
  EXPECT_EQ(format.calls()[2].u32(3), 0x82AB2078u + 32);
}

TEST_F(PlayerTallyTest, QueuedSum) {
  for (uint32_t j = 0; j < 12; ++j) PlaceU32(Record(1) + 256 + 4 * j, j < 10 ? 10 + j : 1000);
  struct Case {
    int32_t count, sum;
  } cases[] = {{-1, 0}, {0, 0}, {1, 10}, {3, 33}, {10, 145}, {12, 145}};
  for (const Case& c : cases) {
    PlaceU32(Record(1) + 456, uint32_t(c.count));
    EXPECT_EQ(Call(ctx, base(), sub_82325468, kArray, 1u).s32(), c.sum) << c.count;
  }
}

TEST_F(PlayerTallyTest, ResetRecordsAndScoreLimit) {
  PlaceU32(kLocalPlayers, 2);
  PlaceU32(kFormatText, 0);
  GuestDouble text{0x8210FCF8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82310000); }};
  GuestDouble bind{0x821896E8};
  GuestDouble thresholds{0x820B7630, [](PPCContext& c, uint8_t* b) {
                           rex::StoreU32(b, c.r4.u32, 11);
                           rex::StoreU32(b, c.r5.u32, 22);
                           rex::StoreU32(b, c.r6.u32, 33);
                         }};
  int32_t found = -1;
  uint32_t series = 0;
  GuestDouble lookup{0x820FCEB0, [&](PPCContext& c, uint8_t*) { SetResult(c, uint32_t(found)); }};
  GuestDouble series_test{0x821041D8, [&](PPCContext& c, uint8_t*) { SetResult(c, series); }};
  for (uint32_t s = 0; s < 3; ++s) {
    for (uint32_t at = 456; at < 528; at += 4) PlaceU32(Record(s) + at, 0x0BADBAD0);
  }
  PlaceF32(0x8281F59C + 8, 123456.7f);
  PlaceU32(0x82A52F78, 0x82320000);

  struct Case {
    uint8_t session;
    uint32_t series;
    int32_t found;
    uint32_t limit;
  } cases[] = {
      {0, 0, 2, 0x7FFFFFFF}, {1, 1, 2, 0x7FFFFFFF}, {1, 0, 2, 123456}, {1, 0, -1, 0x7FFFFFFF}};
  for (const Case& c : cases) {
    PlaceU8(kSessionHold, c.session);
    series = c.series;
    found = c.found;
    PlaceU32(kArray + 1064, 0);
    EXPECT_EQ(Call(ctx, base(), sub_82324A08, kArray).u32(), 1u);
    EXPECT_EQ(U32(kArray + 1064), c.limit);
  }
  EXPECT_EQ(text.count(), 1u) << "the format text is looked up once";
  EXPECT_EQ(U32(kFormatText), 0x82310000u);
  ASSERT_EQ(bind.count(), 2u);
  EXPECT_EQ(bind.calls()[0].u32(3), 221u);
  EXPECT_EQ(bind.calls()[0].u32(4), 0x82AB2078u);
  EXPECT_EQ(bind.calls()[1].u32(3), 222u);
  EXPECT_EQ(bind.calls()[1].u32(4), 0x82AB2098u);
  EXPECT_EQ(lookup.calls().back().u32(3), 0x8281FA78u);
  EXPECT_EQ(lookup.calls().back().u32(4), 0x82320000u);
  EXPECT_EQ(reset_method.count(), 4u);

  for (uint32_t s = 0; s < 2; ++s) {
    SCOPED_TRACE(s);
    for (uint32_t at : {456u, 460u, 464u, 468u, 476u, 480u, 484u, 492u, 496u, 500u, 504u}) {
      EXPECT_EQ(U32(Record(s) + at), 0u) << at;
    }
    EXPECT_EQ(U32(Record(s) + 488), 0x0BADBAD0u) << "kept";
    EXPECT_EQ(U32(Record(s) + 472), 1u);
    EXPECT_EQ(U32(Record(s) + 508), 11u);
    EXPECT_EQ(U32(Record(s) + 512), 22u);
    EXPECT_EQ(U32(Record(s) + 516), 33u);
    EXPECT_EQ(U32(Record(s) + 520), 4u);
    EXPECT_EQ(U8(Record(s) + 524), 0);
    EXPECT_EQ(U8(Record(s) + 525), 0);
  }
  EXPECT_EQ(U32(Record(2) + 472), 0x0BADBAD0u) << "beyond the local players";
}

}  // namespace
