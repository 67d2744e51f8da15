// Race set-up routines (race round record, leader marks, participant slots, paired block set)
// and the player resets, tracking entries and small handlers.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t kRound = 0x82CC9050;
constexpr uint32_t kModeValueRoutine = 0x82400700;

class RaceRoundTest : public GuestTest {
 protected:
  RaceRoundTest() {
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    modes = Alloc(24000);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(holder + 8, modes);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 83, kModeValueRoutine);
    PlaceU32(modes + 8, 1);          // mode index c
    PlaceU32(modes + 584 + 316, 5);  // a ranked mode
    for (uint32_t i = 0; i < 8; ++i) {
      players[i] = Alloc(19200);
      PlaceU8(players[i] + 15226, 0x77);
    }
    PlaceU8(0x82CE3CA8, 0xFE);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceU32(0x82923170, 1280);
    PlaceU32(0x82923174, 720);
    PlaceF32(0x82010DFC, 0.25f);
    PlaceF32(0x82010D4C, 0.125f);
    for (uint32_t a = kRound; a < kRound + 64; a += 4) PlaceU32(a, 0xA5A5A5A5);
  }
  void SetKeys(std::vector<int32_t> keys) {
    PlaceU32(0x82A668B8, static_cast<uint32_t>(keys.size()));
    for (uint32_t i = 0; i < keys.size(); ++i)
      PlaceU32(modes + 10568 + 5956 * i, static_cast<uint32_t>(keys[i]));
  }
  std::vector<uint32_t> Marks(uint32_t n) const {
    std::vector<uint32_t> marks;
    for (uint32_t i = 0; i < n; ++i) marks.push_back(U8(players[i] + 15226));
    return marks;
  }
  void Start(bool online) {
    PlaceU8(0x82AA3381, online ? 1 : 0);
    EXPECT_EQ(Call(ctx, base(), sub_820D41B0, kRound).u32(), 1u);
  }

  uint32_t modes = 0;
  uint32_t players[8] = {};
  GuestDouble mode_value{kModeValueRoutine, [](PPCContext& c, uint8_t*) { SetResult(c, 0x33); }};
  GuestDouble named{0x820A58C8, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 + 1); }};
  GuestDouble player_of{0x8232DA90,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, players[c.r4.u32]); }};
  // Larger keys first.
  GuestDouble key_order{
      0x82222B48, [](PPCContext& c, uint8_t* b) {
        const int32_t x = static_cast<int32_t>(rex::LoadU32(b, c.r3.u32));
        const int32_t y = static_cast<int32_t>(rex::LoadU32(b, c.r4.u32));
        SetResult(c, static_cast<uint64_t>(static_cast<int64_t>(y > x ? 1 : (y < x ? -1 : 0))));
      }};
};

TEST_F(RaceRoundTest, StartValues) {
  Start(false);
  for (uint32_t w = 0; w <= 24; w += 4) EXPECT_EQ(U32(kRound + w), 0u) << w;
  EXPECT_EQ(U32(kRound + 28), 0xFFFFFFFEu);
  for (uint32_t w : {32u, 36u, 40u}) EXPECT_EQ(F32(kRound + w), 0.5f);
  EXPECT_EQ(F32(kRound + 44), 1.0f);
  EXPECT_EQ(F32(kRound + 48), 320.0f);
  EXPECT_EQ(F32(kRound + 52), 90.0f);
  EXPECT_EQ(U32(kRound + 56), 0x33u);
  EXPECT_EQ(U32(kRound + 8508), 0x8200D225u);
  EXPECT_EQ(U32(kRound + 8512), 0x8200D21Du);
  EXPECT_EQ(U8(kRound + 8516), 0u);
  EXPECT_EQ(F32(kRound + 8528), 0.0f);
  EXPECT_EQ(Marks(2), (std::vector<uint32_t>{0x77, 0x77})) << "offline: no marks";
}

TEST_F(RaceRoundTest, LeaderMarksForTheTopKey) {
  struct Case {
    const char* what;
    std::vector<int32_t> keys;
    uint32_t mode;
    std::vector<uint32_t> marks;
  } cases[] = {
      {"one leader", {3, 9, 4}, 5, {0, 1, 0}},
      {"three share the top key", {7, 2, 7, 7}, 5, {1, 0, 1, 1}},
      {"a single player", {-5}, 5, {1}},
      {"an unranked mode", {3, 9}, 19, {0x77, 0x77}},
      {"no players", {}, 5, {0x77}},
      {"more than the eight pairs", {1, 1, 1, 1, 1, 1, 1, 1, 9}, 5, {1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 8; ++i) PlaceU8(players[i] + 15226, 0x77);
    PlaceU32(modes + 584 + 316, c.mode);
    SetKeys(c.keys);
    Start(true);
    EXPECT_EQ(Marks(static_cast<uint32_t>(c.marks.size())), c.marks);
  }
}

using RaceSetupRoutinesTest = GuestTest;

TEST_F(RaceSetupRoutinesTest, ParticipantSlotsGetTheirBlocks) {
  constexpr uint32_t kTable = 0x826B2160;
  struct Case {
    const char* what;
    uint32_t game_state;
    int8_t a, b;
    uint32_t slots[6];  // offsets of the blocks
  } cases[] = {
      {"one local player", 1, 2, 4, {296, 320, 24, 344, 368, 392}},
      {"two local players", 2, 2, 4, {296, 320, 24, 344, 160, 368}},
      {"both with one index", 2, 1, 1, {296, 24, 320, 344, 368, 392}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t a = kTable; a < kTable + 440; a += 4) PlaceU32(a, 0xA5A5A5A5);
    PlaceU32(0x82CE000C, c.game_state);
    PlaceU8(0x82CE3CA8, static_cast<uint8_t>(c.a));
    PlaceU8(0x82CE87A8, static_cast<uint8_t>(c.b));
    EXPECT_EQ(Call(ctx, base(), sub_820C8758, kTable).u32(), 1u);
    for (uint32_t i = 0; i < 6; ++i) {
      const uint32_t block = kTable + c.slots[i];
      EXPECT_EQ(U32(kTable + 4 * i), block) << i;
      EXPECT_EQ(U32(block), 0u);
      EXPECT_EQ(U8(block + 20), 0u);
      if (c.slots[i] < 296) {
        EXPECT_EQ(U32(block + 24), 4u);
        EXPECT_EQ(U32(block + 132), 0u);
      } else {
        EXPECT_EQ(U16(block + 22), 0xA5A5u) << "the rest of a small block stays";
      }
    }
  }
}

TEST_F(RaceSetupRoutinesTest, PairedBlockSetStartAndRelease) {
  constexpr uint32_t kSet = 0x826B2318;
  GuestDouble start{0x820BB4E0};
  GuestDouble release{0x821018E8};
  Call(ctx, base(), sub_820C8CE0, kSet);
  EXPECT_EQ(U32(kSet + 7352), 0x21523F21u);
  EXPECT_EQ(U32(kSet + 7356), 0xDEADC0DEu);
  EXPECT_EQ(U32(kSet + 7364), 1u);
  EXPECT_EQ(U32(kSet + 7380), 1u);
  ASSERT_EQ(start.count(), 2u);
  EXPECT_EQ(start.calls()[0].u32(3), kSet);
  EXPECT_EQ(start.calls()[1].u32(3), kSet + 3672);
  Call(ctx, base(), sub_820C8D50, kSet);
  ASSERT_EQ(release.count(), 2u);
  EXPECT_EQ(release.calls()[0].u32(3), kSet + 3672 + 1208);
  EXPECT_EQ(release.calls()[1].u32(3), kSet + 1208);
}

class PlayerResetTest : public GuestTest {
 protected:
  PlayerResetTest() { p = Alloc(19200); }
  uint32_t p = 0;
};

TEST_F(PlayerResetTest, RaceStartFieldsAndOneTimeRegistration) {
  GuestDouble pieces{0x82269150};
  GuestDouble tuning{0x820B85A8};
  PlaceU8(0x827A7D56, 0);
  PlaceU8(0x827A7D57, 0);
  PlaceF32(0x8200D098, -1.0f);
  for (uint32_t a = p; a < p + 19200; a += 4) PlaceU32(a, 0xA5A5A5A5);
  Call(ctx, base(), sub_820D36A0, p);
  Call(ctx, base(), sub_820D36A0, p);
  EXPECT_EQ(tuning.count(), 1u) << "registered once per run";
  EXPECT_EQ(tuning.calls()[0].u32(3), p + 13696);
  EXPECT_EQ(pieces.calls()[1].u32(3), p + 2304);
  EXPECT_EQ(U8(0x827A7D56), 1u);
  for (uint32_t w :
       {15408u, 15412u, 144u, 15332u, 13588u, 13548u, 13552u, 14768u, 15064u, 15420u, 15484u})
    EXPECT_EQ(U32(p + w), 0u) << w;
  EXPECT_EQ(U32(p + 13696 + 1076), 0u);
  EXPECT_EQ(F32(p + 13416), -1.0f);
  EXPECT_EQ(U8(p + 15458), 1u);
  EXPECT_EQ(U32(p + 15416), 1u);
  EXPECT_EQ(U8(p + 15483), 0u);
  EXPECT_EQ(U8(p + 13473), 0u);
}

TEST_F(PlayerResetTest, ViewBehavioursAndRaceStartFlags) {
  GuestDouble value_reset{0x82349730};
  PlaceU32(p + 19168, 1);
  const uint32_t machine = 0x82873940 + 11920;
  PlaceU32(machine + 2944, 0x40001000);
  PlaceU32(machine + 2932, 0x40002000);
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  Call(ctx, base(), sub_820D28D0, p);
  ASSERT_EQ(value_reset.count(), 2u);
  EXPECT_EQ(value_reset.calls()[0].u32(3), 0x40001000u);
  EXPECT_EQ(value_reset.calls()[1].u32(3), 0x40002000u);
  EXPECT_EQ(F32(p + 148), 0.0f);
  EXPECT_EQ(F32(p + 152), 1.0f);
  EXPECT_EQ(F32(p + 156), 0.0f);
  EXPECT_EQ(F32(p + 160), 1.0f);
  EXPECT_EQ(U8(p + 15219), 1u);
  EXPECT_EQ(U8(p + 15459), 0u);
}

TEST_F(PlayerResetTest, TrackingEntryDroppedAfterFourMisses) {
  const uint32_t object = Alloc(640);
  uint32_t found = object;
  GuestDouble resolve{0x820BCD08, [&](PPCContext& c, uint8_t*) { SetResult(c, found); }};
  const uint32_t entry = p + 13840 + 20 * 2;
  PlaceU32(entry, 5);
  PlaceU32(entry + 16, 0);
  for (int call = 1; call <= 3; ++call) {
    Call(ctx, base(), sub_820D35F8, p, 2u);
    EXPECT_EQ(U32(entry + 16), static_cast<uint32_t>(call));
    EXPECT_EQ(U32(entry), 5u);
  }
  PlaceU8(object + 600, 1);
  Call(ctx, base(), sub_820D35F8, p, 2u);
  EXPECT_EQ(U32(entry + 16), 0u) << "seen: the count restarts";
  PlaceU8(object + 600, 0);
  for (int call = 1; call <= 4; ++call) Call(ctx, base(), sub_820D35F8, p, 2u);
  EXPECT_EQ(U32(entry), 0xFFFFFFFFu) << "the fourth miss in a row drops it";
  EXPECT_EQ(resolve.calls()[0].u32(3), entry);
  PlaceU32(entry, 5);
  found = 0;
  Call(ctx, base(), sub_820D35F8, p, 2u);
  EXPECT_EQ(U32(entry), 0xFFFFFFFFu) << "no object";
}

TEST_F(PlayerResetTest, BurstAboveTheThresholdAndTheFlagHandler) {
  float measure = 0.0f;
  GuestDouble measure_of{0x822339E0, [&](PPCContext& c, uint8_t*) { SetFloatResult(c, measure); }};
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.03125); }};
  std::vector<float> positions;
  GuestDouble burst{0x820B6780, [&](PPCContext& c, uint8_t* b) {
                      for (uint32_t i = 0; i < 4; ++i)
                        positions.push_back(rex::LoadF32(b, c.r4.u32 + 4 * i));
                    }};
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x820063D4, 0.5f);
  const uint32_t object = Alloc(640), frame = Alloc(64);
  PlaceU32(object + 516, frame);
  for (uint32_t i = 0; i < 4; ++i) PlaceF32(frame + 48 + 4 * i, 1.0f + i);
  Call(ctx, base(), sub_820C91E8, 0u, object);
  EXPECT_EQ(burst.count(), 0u) << "a measure equal to zero starts nothing";
  measure = 2.5f;
  Call(ctx, base(), sub_820C91E8, 0u, object);
  ASSERT_EQ(burst.count(), 1u);
  EXPECT_EQ(burst.calls()[0].u32(3), 0x8281E420u);
  EXPECT_EQ(burst.calls()[0].f[1], 2.5);
  EXPECT_EQ(burst.calls()[0].f[2], 0.5);
  EXPECT_EQ(burst.calls()[0].f[3], 0.03125);
  EXPECT_EQ(positions, (std::vector<float>{1.0f, 2.0f, 3.0f, 4.0f}));

  GuestDouble registry{0x820BBEC0};
  rex::StoreU64(base(), 0x825E5820, 0x0102030405060708ull);
  Call(ctx, base(), sub_820C6E58, 1u, object);
  EXPECT_EQ(registry.count(), 0u);
  Call(ctx, base(), sub_820C6E58, 2u, object);
  EXPECT_EQ(registry.calls()[0].u32(3), 0x825E5A18u);
  EXPECT_EQ(registry.calls()[0].arg(4), 0x0102030405060708ull);
  EXPECT_EQ(U32(object + 484), 1u);
}

}  // namespace
