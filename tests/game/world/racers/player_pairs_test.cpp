// Checks between two players: side by side, who is ahead, and the settling of per-opponent
// event entries with their network events.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kFirst = 0x82CE0030;

class PlayerPairsTest : public GuestTest {
 protected:
  PlayerPairsTest()
      : progress_double(
            0x820D0018,
            [this](PPCContext& c, uint8_t*) { SetFloatResult(c, progress[c.r3.u32 - 13488]); }),
        speed_double(0x8223D0B0, [this](PPCContext& c, uint8_t* b) {
          EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
          const uint32_t entry = bodies + 256 * (c.r4.u32 & 0xFF);
          rex::StoreF32(b, entry + 188, speed[static_cast<int8_t>(c.r4.u32)]);
          SetResult(c, entry);
        }) {
    PlaceF32(0x8200D550, 2.0f);        // speed scale
    PlaceF32(0x8200F998, 5.0f);        // closeness in mode 1
    PlaceF32(0x8276F8E8 + 188, 3.0f);  // closeness otherwise
    PlaceF32(0x8200D6E8, 1.0f);        // closeness base
    PlaceF32(0x8276F8E8 + 192, 4.0f);  // largest speed gap
    PlaceF32(0x8200F9A0, 30.0f);       // least speed in mode 1
    PlaceF32(0x8200F994, 10.0f);       // least speed otherwise
    PlaceF32(0x8200FD80, 2.0f);        // time scale
    bodies = Alloc(256 * 8);
    a = Alloc(19200);
    b = Alloc(19200);
    pair = Alloc(80);
    PlaceU8(a + 15480, 1);
    PlaceU8(b + 15480, 2);
    PlaceF32(b + 18144, 0.5f);  // limit 1 + (3 - 1) / 2 = 2
    PlaceF32(b + 18244, 4.0f);  // needs 8 of elapsed time
    PlaceU32(pair + 68, b);
    PlaceU32(pair + 72, a);
  }
  std::map<uint32_t, float> progress;
  std::map<int8_t, float> speed;
  GuestDouble progress_double, speed_double;
  uint32_t bodies = 0, a = 0, b = 0, pair = 0;
};

TEST_F(PlayerPairsTest, SideBySideNeedsClosenessSimilarSpeedsSpeedAndTime) {
  struct Case {
    const char* name;
    uint32_t mode;
    uint8_t skip_gap;
    float progress_a, speed_a, speed_b, elapsed;
    uint32_t answer;
  };
  // B is at progress 10; speeds are doubled by the scale.
  const Case cases[] = {
      {"side by side", 0, 0, 11.5f, 6.0f, 7.0f, 8.0f, 1},
      {"too far apart", 0, 0, 12.5f, 6.0f, 7.0f, 8.0f, 0},
      {"speeds too different", 0, 0, 11.5f, 6.0f, 9.0f, 8.0f, 0},
      {"gap test skipped by the pair", 0, 1, 11.5f, 6.0f, 9.0f, 8.0f, 1},
      {"other too slow", 0, 0, 11.5f, 4.5f, 5.0f, 8.0f, 0},
      {"not long enough", 0, 0, 11.5f, 6.0f, 7.0f, 7.5f, 0},
      // Mode 1: closeness 1 + (5 - 1) / 2 = 3, no gap test, least speed 30.
      {"mode 1 without a gap test", 1, 0, 12.5f, 16.0f, 1.0f, 8.0f, 1},
      {"mode 1 too slow", 1, 0, 12.5f, 14.0f, 1.0f, 8.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(b + 18256, c.mode);
    PlaceU8(pair + 34, c.skip_gap);
    PlaceF32(pair + 56, c.elapsed);
    progress[b] = 10.0f;
    progress[a] = c.progress_a;
    speed[1] = c.speed_a;
    speed[2] = c.speed_b;
    EXPECT_EQ(Call(ctx, base(), sub_820D6DE0, pair).u32(), c.answer);
  }
  PlaceU32(pair + 72, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820D6DE0, pair).u32(), 0u);
}

TEST_F(PlayerPairsTest, TheWorldObjectLearnsWhoIsAhead) {
  const uint32_t object = Alloc(2000), body = Alloc(16384);
  struct Case {
    const char* name;
    uint32_t game_state, player;
    uint8_t following;
    float first, other;
    uint32_t result;
  };
  const Case cases[] = {
      {"first ahead", 1, 0, 0, 20.0f, 10.0f, 2},
      {"other ahead", 1, 0, 0, 10.0f, 20.0f, 1},
      {"level", 1, 0, 0, 10.0f, 10.0f, 1},
      {"outside a game", 0, 0, 0, 20.0f, 10.0f, 0},
      {"the first player itself", 1, 1, 0, 20.0f, 10.0f, 0},
      {"a following body", 1, 0, 1, 20.0f, 10.0f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t player = c.player == 1 ? kFirst : a;
    PlaceU32(0x82CE000C, c.game_state);
    PlaceU32(object + 1952, player);
    PlaceU32(a + 18240, body);
    PlaceU8(body + 14657, c.following);
    PlaceU32(object + 1996, 0x77);
    progress[kFirst] = c.first;
    progress[a] = c.other;
    Call(ctx, base(), sub_820D70D8, object);
    EXPECT_EQ(U32(object + 1996), c.result);
  }
}

// The own record with its race-event record at +13696, and racers 0 to 2 in the list.
class OpponentEntriesTest : public GuestTest {
 protected:
  OpponentEntriesTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x825E2214, 5.0f);
    own = Alloc(19200);
    record = own + 13696;
    PlaceU32(record, own);
    PlaceU8(own + 15480, 4);
    for (uint32_t i = 0; i < 3; ++i) {
      others[i] = Alloc(19200);
      PlaceU8(others[i] + 15480, static_cast<uint8_t>(10 + i));
    }
    PlaceU32(0x82CDFFE8, 3);
  }
  void Stamp(uint32_t i, float stamp, int32_t code) {
    PlaceF32(record + 676 + 4 * i, stamp);
    PlaceU32(record + 700 + 4 * i, static_cast<uint32_t>(code));
  }
  void Run(float clock, uint32_t marks_answer = 1) {
    marked.clear();
    events.clear();
    GuestDouble list(0x8232DA90, [this](PPCContext& c, uint8_t*) {
      SetResult(c, c.r4.u32 < 3 ? others[c.r4.u32] : 0);
    });
    GuestDouble mark(0x820D26F8, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, record);
      marked.push_back(c.r4.u32);
      SetResult(c, marks_answer);
    });
    GuestDouble event(0x820A5F88, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, 0x82A66880u);
      EXPECT_EQ(c.f1.f64, -1.0);
      events.push_back({c.r4.u32, static_cast<uint32_t>(c.r5.s32)});
    });
    Call(ctx, base(), sub_820E28B8, record, static_cast<double>(clock));
  }
  uint32_t own = 0, record = 0, others[3] = {};
  std::vector<uint32_t> marked;
  std::vector<std::vector<uint32_t>> events;
};

TEST_F(OpponentEntriesTest, DueEntriesAreSettledAndCleared) {
  Stamp(0, 1.0f, 7);  // expired (1 + 5 <= 6)
  Stamp(1, 3.0f, 4);  // not expired, but code 4 is settled at once
  Stamp(2, 3.0f, 7);  // neither: left
  Run(6.0f);
  EXPECT_EQ(marked, (std::vector<uint32_t>{others[0], others[1]}));
  for (uint32_t i : {0u, 1u}) {
    EXPECT_EQ(F32(record + 676 + 4 * i), -1.0f);
    EXPECT_EQ(U32(record + 700 + 4 * i), 9u);
  }
  EXPECT_EQ(F32(record + 676 + 8), 3.0f);
  EXPECT_EQ(U32(record + 700 + 8), 7u);
  // Cleared entries (stamp below zero) are free from then on.
  Run(60.0f);
  EXPECT_EQ(marked, std::vector<uint32_t>{others[2]});
}

TEST_F(OpponentEntriesTest, NetworkEventsGoBetweenALocalPlayerAndARacerOfTheThirdKind) {
  struct Case {
    int32_t other_state, own_state;
    std::vector<std::vector<uint32_t>> events;
  };
  const Case cases[] = {{0, 2, {{7, 4}}}, {2, 0, {{8, 10}}}, {0, 0, {}}, {1, 2, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.other_state << "/" << c.own_state);
    PlaceU32(others[0] + 15328, static_cast<uint32_t>(c.other_state));
    PlaceU32(own + 15328, static_cast<uint32_t>(c.own_state));
    Stamp(0, 1.0f, 3);
    Run(1.0f);
    EXPECT_EQ(events, c.events);
  }
  // A refused marking sends nothing but still clears the entry.
  PlaceU32(others[0] + 15328, 0);
  PlaceU32(own + 15328, 2);
  Stamp(0, 1.0f, 3);
  Run(1.0f, 0);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(U32(record + 700), 9u);
}

TEST_F(OpponentEntriesTest, AnOutOfPlayRacerClearsExpiredEntriesWithoutMarking) {
  PlaceU8(own + 15219, 1);
  Stamp(0, 1.0f, 7);
  Stamp(1, 1.0f, 5);
  Run(10.0f);
  EXPECT_EQ(marked, std::vector<uint32_t>{others[1]});
  EXPECT_EQ(U32(record + 700), 9u);
}

TEST_F(OpponentEntriesTest, AListLongerThanTheSixEntriesStopsAtTheSixth) {
  PlaceU32(0x82CDFFE8, 9);
  for (uint32_t i = 0; i < 6; ++i) Stamp(i, 1.0f, 7);
  // What follows the six stamps is the code array: never read as a seventh entry.
  Run(10.0f);
  EXPECT_EQ(marked.size(), 6u);
}

}  // namespace
