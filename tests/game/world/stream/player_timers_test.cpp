// Per-racer timers: the message countdown, the sway and its reset, the length spread and the
// hand-over of the remaining fraction; and the race-object condition tests and block reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

class PlayerTimersTest : public GuestTest {
 protected:
  PlayerTimersTest() {
    player = Alloc(19200);
    PlaceU32(player + 13696, player);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
  }
  void Run(void (*function)(PPCContext&, uint8_t*)) {
    ctx.r3.u64 = player;
    function(ctx, base());
  }
  uint32_t player = 0;
};

TEST_F(PlayerTimersTest, MessageCountdownShowsItsMessageOnceWhenItRunsOut) {
  GuestDouble step(0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
  GuestDouble show(0x8219C750);
  const uint32_t view = 0x82A51300 + 1104 * 2;
  PlaceU32(player + 19168, 2);
  PlaceU32(view + 540, 77);
  struct Case {
    const char* what;
    uint8_t a, b, view_switch;
    int64_t message;  // -1: none
  } cases[] = {
      {"condition A: the record's message", 1, 1, 0, 77},
      {"condition B, switch set", 0, 1, 1, 123},
      {"condition B, switch clear", 0, 1, 0, 122},
      {"no condition: silent", 0, 0, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(player + 14613, c.a);
    PlaceU8(player + 14426, c.b);
    PlaceU8(view + 240, c.view_switch);
    PlaceF32(player + 15472, 0.75f);
    const size_t shown = show.count();
    Run(sub_820BCDD0);
    EXPECT_EQ(F32(player + 15472), 0.25f);
    Run(sub_820BCDD0);
    EXPECT_EQ(F32(player + 15472), 0.0f);
    Run(sub_820BCDD0);  // stays at zero: nothing more
    EXPECT_EQ(show.count() - shown, c.message >= 0 ? 1u : 0u);
    if (c.message >= 0) {
      const auto& s = show.calls().back();
      EXPECT_EQ(s.u32(3), view);
      EXPECT_EQ(s.u32(4), static_cast<uint32_t>(c.message));
      EXPECT_EQ(s.u32(6), 1u);
      EXPECT_EQ(s.u32(9), 0xFFFFFFFFu);
      EXPECT_EQ(s.u32(10), 1u);
      EXPECT_EQ(rex::LoadU32(base(), s.r1 + 0x5C), 0u);
    }
  }
  PlaceU32(player + 15328, 1);
  PlaceF32(player + 15472, 0.75f);
  Run(sub_820BCDD0);
  EXPECT_EQ(F32(player + 15472), 0.75f);
}

TEST_F(PlayerTimersTest, SwayDecaysOverItsDurationAndResets) {
  PlaceF32(0x825E23E0, 2.0f);   // duration
  PlaceF32(0x825E23E4, 0.5f);   // amplitude
  PlaceF32(0x825E23E8, 3.0f);   // frequency
  PlaceF32(0x8200D558, 0.25f);  // phase scale
  PlaceU8(player + 14360, 1);
  PlaceF32(player + 14340, 10.0f);
  PlaceF32(player + 13500, 11.0f);
  Run(sub_820BCF10);
  // e = 1, a = 0.5, x = 0.75: y = 0.5 x sin(0.75) x 0.5.
  const float y = 0.5f * (std::sin(0.75f) * 0.5f);
  EXPECT_NEAR(F32(player + 156), std::sin(y), 1e-6);
  EXPECT_NEAR(F32(player + 160), std::cos(y), 1e-6);
  // Past the duration the pair stays as it is.
  PlaceF32(player + 13500, 12.5f);
  PlaceF32(player + 156, 0.125f);
  Run(sub_820BCF10);
  EXPECT_EQ(F32(player + 156), 0.125f);
  PlaceF32(player + 13500, 11.0f);
  PlaceF32(player + 14340, -1.0f);
  Run(sub_820BCF10);
  EXPECT_EQ(F32(player + 156), 0.125f);

  Run(sub_820BD110);
  EXPECT_EQ(F32(player + 148), 0.0f);
  EXPECT_EQ(F32(player + 152), 1.0f);
  EXPECT_EQ(F32(player + 156), 0.0f);
  EXPECT_EQ(F32(player + 160), 1.0f);
  EXPECT_EQ(U8(player + 15219), 1);
}

TEST_F(PlayerTimersTest, LengthSpreadOverFourSamples) {
  const float lengths[] = {5.0f, 3.0f, 13.0f, 5.0f, 5.0f, 5.0f, 5.0f};
  const float spreads[] = {5.0f, 5.0f, 13.0f, 10.0f, 10.0f, 8.0f, 0.0f};
  for (size_t i = 0; i < 7; ++i) {
    const float l = lengths[i];
    PlaceVec3(player + 64,
              l == 5    ? 3.0f
              : l == 13 ? 5.0f
                        : 0.0f,
              l == 5    ? 4.0f
              : l == 13 ? 12.0f
                        : 3.0f,
              0.0f);
    Run(sub_820BD848);
    EXPECT_EQ(F32(player + 15244), spreads[i]) << i;
    EXPECT_EQ(U32(player + 15240), (i + 1) % 4);
  }
  // An index outside the ring is brought into it.
  PlaceU32(player + 15240, 0xFFFFFFFB);
  Run(sub_820BD848);
  EXPECT_EQ(U32(player + 15240), 0u);
}

TEST_F(PlayerTimersTest, FractionHandOver) {
  const uint32_t entry = Alloc(1024);
  PlaceU8(player + 15480, 3);
  PlaceF32(player + 14776, 0.25f);
  GuestDouble entry_of(0x8223D0B0, [&](PPCContext& c, uint8_t*) { SetResult(c, entry); });
  GuestDouble hand_over(0x8228E708);
  Run(sub_820BDA30);
  EXPECT_EQ(entry_of.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(entry_of.calls()[0].u32(4), 3u);
  ASSERT_EQ(hand_over.count(), 1u);
  EXPECT_EQ(hand_over.calls()[0].u32(3), entry);
  EXPECT_EQ(hand_over.calls()[0].f[1], 0.75);
  PlaceU8(entry + 599, 1);
  Run(sub_820BDA30);
  EXPECT_EQ(hand_over.count(), 1u);
}

class RaceObjectTest : public PlayerTimersTest {
 protected:
  RaceObjectTest() {
    object = Alloc(2048);
    other = Alloc(19200);
    related = Alloc(19200);
    PlaceU32(player + 13460, related);
    PlaceU32(other + 13460, related);
  }
  uint32_t object = 0, other = 0, related = 0;
};

TEST_F(RaceObjectTest, FollowingRacerTimeTest) {
  const uint32_t sim = Alloc(16384);
  PlaceU32(object + 68, player);
  PlaceF32(player + 13500, 12.0f);
  struct Case {
    bool has_sim;
    uint8_t follows;
    float t;
    uint64_t result;
  } cases[] = {
      {false, 1, 5.0f, 0}, {true, 0, 5.0f, 0},
      {true, 1, -1.0f, 1}, {true, 1, 11.0f, 0},
      {true, 1, 10.5f, 1}, {true, 1, std::numeric_limits<float>::quiet_NaN(), 1},
  };
  for (const Case& c : cases) {
    PlaceU32(player + 18240, c.has_sim ? sim : 0);
    PlaceU8(sim + 14657, c.follows);
    PlaceF32(player + 14356, c.t);
    ctx.r3.u64 = object;
    sub_820C0C80(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.result) << c.t;
  }
}

TEST_F(RaceObjectTest, WindowByteFromTheRelatedRacersState) {
  PlaceF32(0x8200ED80, 2.0f);
  PlaceF32(0x82AB6FA4, 20.0f);
  PlaceU32(object + 72, player);
  PlaceF32(player + 13364, 19.0f);  // within the window
  PlaceF32(player + 13360, 15.0f);  // past it
  struct Case {
    uint32_t state, related_state;
    uint8_t flag_other, flag_state2, result;
  } cases[] = {
      {2, 0, 0, 1, 1},  // flag +13466 clear: the stamp at +13364 is recent
      {3, 2, 0, 1, 1},  // related in state 2: flag +13467 set: +13360 is past the window
      {4, 2, 1, 0, 1},  // +13467 clear: +13364
      {1, 0, 0, 0, 0}, {5, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    PlaceU32(object, c.state);
    PlaceU32(related + 15328, c.related_state);
    PlaceU8(player + 13466, c.flag_other);
    PlaceU8(player + 13467, c.flag_state2);
    PlaceU8(object + 38, 0xEE);
    ctx.r3.u64 = object;
    sub_820C0D10(ctx, base());
    EXPECT_EQ(U8(object + 38), c.result) << c.state;
  }
}

TEST_F(RaceObjectTest, EventDetectorAndBlockReset) {
  GuestDouble entry_of(0x8223D0B0);
  PlaceF32(0x8200D550, 2.0f);
  PlaceF32(0x8200D6A4, 10.0f);
  PlaceU32(object + 440, player);
  PlaceU32(object + 1952, other);
  PlaceU8(object + 401, 1);
  PlaceU8(player + 15480, 1);
  PlaceU8(other + 15480, 2);
  PlaceU32(player + 14552, 0xFFFFFFFF);
  PlaceU32(other + 14552, 0xFFFFFFFF);
  struct Case {
    const char* what;
    uint32_t game_state, named_by_other, t;
    uint8_t blocked, kind;
    float value;
    uint32_t event;
  } cases[] = {
      {"no game state", 0, 1, 0, 0, 0, 9.0f, 0},
      {"the other names this racer", 1, 1, 0, 0, 0, 1.0f, 4},
      {"a large value", 1, 0xFFFFFFFF, 0, 0, 1, 5.0f, 5},
      {"a small value", 1, 0xFFFFFFFF, 0, 0, 0, 4.0f, 0},
      {"blocked by the flag", 1, 1, 0, 1, 0, 9.0f, 0},
      {"the word at +18256 overrides the flag", 1, 0xFFFFFFFF, 7, 1, 0, 1.0f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82CE000C, c.game_state);
    PlaceU32(other + 14552, c.named_by_other);
    PlaceU32(other + 18256, c.t);
    PlaceU8(player + 13466, c.blocked);
    PlaceU8(object + 402, c.kind);
    PlaceF32(object + 188, c.value);
    PlaceU32(object + 2000, 0x99);
    PlaceU32(object + 2004, 0x1234);
    ctx.r3.u64 = object;
    sub_820C0DC0(ctx, base());
    EXPECT_EQ(U32(object + 2000), c.event);
    EXPECT_EQ(U32(object + 2004), c.event ? player : 0x1234u);
  }

  GuestDouble block_set_up(0x820A75D0);
  for (uint32_t at = 1120; at < 1200; at += 4) PlaceU32(object + at, 0xA5A5A5A5);
  PlaceU32(object + 1188, player);
  struct Slot {
    int8_t slot;
    uint8_t stored;
  } slots[] = {{4, 1}, {3, 0}, {-1, 0xFF}};
  for (const Slot& s : slots) {
    PlaceU8(player + 15480, static_cast<uint8_t>(s.slot));
    ctx.r3.u64 = object;
    sub_820C0EF0(ctx, base());
    EXPECT_EQ(U8(object + 1199), s.stored) << +s.slot;
  }
  EXPECT_EQ(block_set_up.calls()[0].u32(3), object);
  EXPECT_EQ(block_set_up.calls()[0].u32(4), player);
  EXPECT_EQ(F32(object + 1120), 0.0f);
  EXPECT_EQ(F32(object + 1156), 1.0f);
  EXPECT_EQ(U32(object + 1132), 0xA5A5A5A5u);
  EXPECT_EQ(U32(object + 1184), 0xA5A5A5A5u);
  EXPECT_EQ(U8(object + 1196), 16);
  EXPECT_EQ(U8(object + 1197) | U8(object + 1198), 0);
}

}  // namespace
