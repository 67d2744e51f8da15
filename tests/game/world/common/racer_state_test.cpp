// The racer order with the sort stand-in, the two-phase countdown, the side flags and the
// request latch of a race block.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30;

class RacerTest : public GuestTest {
 protected:
  RacerTest()
      : players_(0x8232DA90, [this](PPCContext& c, uint8_t*) {
          const int32_t i = c.r4.s32;
          SetResult(c, i >= 0 && i < static_cast<int32_t>(players.size()) ? players[i] : 0);
        }) {
    PlaceF32(kZero, 0.0f);
    slot_records = Alloc(152 * 8);
    PlaceU32(0x82CDFF70, slot_records);
    block = Alloc(2700);
  }
  // A racer with its state word and order key.
  void AddRacer(uint32_t state, uint8_t key) {
    const uint32_t player = Alloc(19200);
    PlaceU32(player + 15328, state);
    PlaceU8(player + 15480, static_cast<uint8_t>(players.size()));
    PlaceU8(slot_records + 152 * players.size() + 151, key);
    players.push_back(player);
    PlaceU32(0x82CDFFE8, static_cast<uint32_t>(players.size()));
    PlaceU32(0x82CDFF80, static_cast<uint32_t>(players.size()));
  }
  uint32_t Place(uint32_t racer) {
    PlaceU32(block + 2016, players[racer]);
    ctx.r3.u64 = block;
    sub_820A7E70(ctx, base());
    return ctx.r3.u32;
  }
  std::vector<uint32_t> players;
  uint32_t slot_records = 0, block = 0;

 private:
  GuestDouble players_;
};

TEST_F(RacerTest, OrderIsStateOneFirstThenKeyThenSlot) {
  AddRacer(0, 1);  // 0
  AddRacer(1, 9);  // 1: state 1 comes first
  AddRacer(0, 0);  // 2: lowest key of the rest
  AddRacer(0, 1);  // 3: ties with 0, later slot
  AddRacer(1, 2);  // 4
  const uint32_t expected[] = {3, 1, 2, 4, 0};
  for (uint32_t r = 0; r < 5; ++r) EXPECT_EQ(Place(r), expected[r]) << r;
  // Slots past the slot-record count take key 0.
  PlaceU32(0x82CDFF80, 3);
  EXPECT_EQ(Place(4), 0u);  // key 0 now: before slot 1 among the racers in state 1
  EXPECT_EQ(Place(3), 3u);  // ties with slot 2, after it
  EXPECT_EQ(Place(2), 2u);
}

TEST_F(RacerTest, MissingSlotAndNoRacersGiveThePlaceZero) {
  AddRacer(0, 5);
  AddRacer(0, 1);
  PlaceU8(players[0] + 15480, 4);  // its slot is not in the list
  EXPECT_EQ(Place(0), 0u);
  PlaceU32(0x82CDFFE8, 0);
  EXPECT_EQ(Place(1), 0u);
}

TEST_F(RacerTest, OrderListKeepsToSixRacers) {
  for (uint32_t i = 0; i < 8; ++i) AddRacer(0, static_cast<uint8_t>(10 - i));
  PlaceU32(0x82CDFF80, 8);
  const uint32_t below = ctx.r1.u32;
  PlaceU32(below - 8, 0xCAFEF00D);  // the caller's save area
  EXPECT_EQ(Place(5), 0u);          // the lowest key of the six
  EXPECT_EQ(Place(0), 5u);
  EXPECT_EQ(Place(7), 0u);  // not in the list
  EXPECT_EQ(ctx.r1.u32, below);
}

TEST_F(RacerTest, CountdownFlipsPhaseOnlyBelowZero) {
  GuestDouble dt(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
  PlaceF32(0x8200F984, 3.0f);
  const uint32_t player = Alloc(19200);
  struct Case {
    uint8_t phase;
    float left0, left1;
    uint8_t phase_after;
    float after0, after1;
  } cases[] = {
      {0, 1.0f, 9, 0, 0.5f, 9},
      {0, 0.5f, 9, 0, 0.0f, 9},  // exactly zero: no flip
      {0, 0.25f, 9, 1, -0.25f, 3},
      {1, 0.25f, 0.25f, 0, 3, -0.25f},
  };
  for (const Case& c : cases) {
    PlaceU8(player + 16048, c.phase);
    PlaceF32(player + 16036, c.left0);
    PlaceF32(player + 16040, c.left1);
    ctx.r3.u64 = player;
    sub_820A7908(ctx, base());
    EXPECT_EQ(U8(player + 16048), c.phase_after);
    EXPECT_EQ(F32(player + 16036), c.after0);
    EXPECT_EQ(F32(player + 16040), c.after1);
  }
}

TEST_F(RacerTest, ClearedVectorsAndTheSimulationFlag) {
  const uint32_t player = Alloc(19200), sim = Alloc(14700);
  for (uint32_t a = 15484; a < 15520; a += 4) PlaceU32(player + a, 0x7777);
  ctx.r3.u64 = player;
  sub_820A7B10(ctx, base());
  for (uint32_t a : {15488u, 15492u, 15496u, 15504u, 15508u, 15512u})
    EXPECT_EQ(U32(player + a), 0u);
  for (uint32_t a : {15484u, 15500u, 15516u}) EXPECT_EQ(U32(player + a), 0x7777u);
  ctx.r3.u64 = player;
  sub_820A7B38(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
  PlaceU32(player + 18240, sim);
  PlaceU8(sim + 14657, 5);
  ctx.r3.u64 = player;
  sub_820A7B38(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 5u);
}

TEST_F(RacerTest, SideFlagsFromStateValueAndPosition) {
  const uint32_t owner = Alloc(19200), sim = Alloc(200);
  PlaceU32(block + 2016, owner);
  PlaceU32(owner + 18240, sim);
  PlaceF32(sim + 188, 2.0f);       // speed
  PlaceVec3(0x8268E5F0, 0, 1, 0);  // up
  PlaceVec3(owner + 48, 0, 0, 1);  // forward
  PlaceVec3(owner + 64, 0, 0, 0);
  constexpr uint32_t kTuning = 0x8276F8E8;
  PlaceF32(kTuning + 160, 3.0f);  // ratio limit
  PlaceF32(kTuning + 24, 5.0f);   // value limit
  struct Case {
    const char* name;
    uint8_t on;
    int32_t state;
    float value, x;  // the block at (x, 0, 0)
    uint8_t left, right, near;
  } cases[] = {
      {"off", 0, 4, -1, 4, 0, 0, 0xAA},
      {"state 4 far side", 1, 4, -1, 4, 1, 0, 0},             // forward . (d x up) = 4
      {"state 4 near for its speed", 1, 4, -1, -4, 1, 0, 1},  // 4 / 2 below 3
      {"state 4 not near", 1, 4, -1, -8, 1, 0, 0},
      {"state 4 value past the limit", 1, 4, -6, -8, 1, 0, 1},
      {"state 2", 1, 2, 1, 4, 0, 1, 1},  // forward . (up x d) = -4
      {"state 2 far side", 1, 2, 1, -4, 0, 1, 0},
      {"value exactly zero", 1, 2, 0, -4, 0, 0, 0xAA},
      {"other state", 1, 3, 1, -4, 0, 0, 0xAA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(block + 1992, c.on);
    PlaceU32(block + 500, static_cast<uint32_t>(c.state));
    PlaceF32(block + 2560, c.value);
    PlaceVec3(block + 656, c.x, 0, 0);
    PlaceU8(block + 2639, 0xAA);
    PlaceU8(block + 2640, 0xAA);
    PlaceU8(block + 2641, 0xAA);
    ctx.r3.u64 = block;
    sub_820A7B58(ctx, base());
    EXPECT_EQ(U8(block + 2639), c.left);
    EXPECT_EQ(U8(block + 2640), c.right);
    EXPECT_EQ(U8(block + 2641), c.near);
  }
}

TEST_F(RacerTest, RequestLatchHoldsUntilTheDeadlinePasses) {
  const uint32_t owner = Alloc(19200);
  PlaceU32(block + 2016, owner);
  PlaceF32(0x8200D098, -1.0f);  // no deadline
  PlaceF32(owner + 13372, 1.5f);
  PlaceF32(owner + 13380, 0.0f);
  PlaceF32(block + 2664, 10.0f);
  auto latch = [&](float clock) {
    PlaceF32(0x82AB6FA4, clock);
    ctx.r3.u64 = block;
    sub_820A7D90(ctx, base());
  };
  latch(9.0f);
  EXPECT_EQ(U8(block + 2645), 1);
  EXPECT_EQ(F32(block + 2664), 10.0f);
  latch(10.5f);  // raised one last time, the deadline cleared
  EXPECT_EQ(U8(block + 2645), 1);
  EXPECT_EQ(F32(block + 2664), -1.0f);
  EXPECT_EQ(F32(owner + 13376), 1.5f);
  EXPECT_EQ(F32(owner + 13380), 3.0f);
  latch(11.0f);
  EXPECT_EQ(U8(block + 2645), 0);
  EXPECT_EQ(F32(owner + 13380), 3.0f);
  PlaceU8(block + 2643, 1);
  latch(12.0f);
  EXPECT_EQ(U8(block + 2645), 1);
  EXPECT_EQ(U8(block + 2643), 0);
  EXPECT_EQ(U8(block + 2644), 0);
  EXPECT_EQ(F32(owner + 13380), 3.0f);
}

}  // namespace
