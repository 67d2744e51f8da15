// Contact records between players: near players, the pending partner and the descriptor's
// objects and player; hits counted under their time windows; pairing of fast players.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kNever = 0x8200D098;

class PlayerContactTest : public GuestTest {
 protected:
  PlayerContactTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(kNever, -1.0f);
    PlaceF32(0x82010DF4, 100.0f);  // near: closer than 10
    PlaceF32(0x825E2224, 5.0f);    // strength limit
    PlaceF32(0x825E2218, 2.0f);    // partner window
    PlaceF32(0x820063D4, 1.0f);    // hit window
    PlaceF32(0x8200D5D0, 0.5f);    // hit count offset
    PlaceF32(0x82AB6FA4, 40.0f);   // world clock
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x8200F998, 10.0f);
    PlaceU8(0x82AA3381, 0);
    for (uint32_t i = 0; i < 4; ++i) {
      players[i] = Alloc(19200);
      entries[i] = Alloc(7000);
      PlaceU32(players[i] + 13696, players[i]);
      PlaceU8(players[i] + 15480, static_cast<uint8_t>(i));
      PlaceF32(players[i] + 13500, 20.0f + i);  // clocks
      PlaceF32(players[i] + 64, 5.0f * i * i);  // players 0 and 1 near, others far
      PlaceF32(players[i] + 13696 + 1096, -1.0f);
      for (uint32_t s = 0; s < 6; ++s) PlaceU32(players[i] + 13696 + 700 + 4 * s, 0x77);
    }
    PlaceU32(0x82CDFFE8, 4);
    w = players[0] + 13696;
    descriptor = Alloc(64);
  }
  uint32_t Code(uint32_t player, uint32_t slot) const {
    return U32(players[player] + 13696 + 700 + 4 * slot);
  }
  float Time(uint32_t player, uint32_t slot) const {
    return F32(players[player] + 13696 + 676 + 4 * slot);
  }
  void Frame() { Call(ctx, base(), sub_820D1B78, w, descriptor); }

  uint32_t players[4] = {}, entries[4] = {};
  uint32_t w = 0, descriptor = 0;
  GuestDouble player_of{0x8232DA90,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, players[c.r4.u32 & 3]); }};
  GuestDouble entry_of{0x8223D0B0,
                       [this](PPCContext& c, uint8_t*) { SetResult(c, entries[c.r4.u32 & 3]); }};
  GuestDouble report{0x820BA760};
};

TEST_F(PlayerContactTest, NearPlayersTargetingAndStrength) {
  struct Case {
    const char* what;
    uint8_t targets_me;
    uint32_t targeted;
    float strength;
    uint32_t run_state;
    uint8_t excluded;
    uint32_t code;
  } cases[] = {
      {"targeting a player who is targeted", 1, 0, 0.0f, 0, 0, 1},
      {"strength above the limit: released, the later rule wins", 1, 0, 6.0f, 0, 0, 0},
      {"strength only", 0, 0, 6.0f, 0, 0, 0},
      {"targeting another slot", 1, 3, 0.0f, 0, 0, 0x77},
      {"out of the run", 1, 0, 6.0f, 3, 0, 0x77},
      {"excluded", 1, 0, 6.0f, 0, 1, 0x77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(players[1] + 13696 + 700, 0x77);
    PlaceU8(w + 904, c.targets_me);
    PlaceU32(players[1] + 14596, c.targeted);
    PlaceF32(w + 764 + 4, c.strength);
    PlaceU32(players[1] + 13520, c.run_state);
    PlaceU8(players[1] + 15219, c.excluded);
    Frame();
    EXPECT_EQ(Code(1, 0), c.code);
    if (c.code != 0x77) {
      EXPECT_EQ(Time(1, 0), 21.0f) << "the other player's clock";
    }
    EXPECT_EQ(Code(2, 0), 0x77u) << "far players untouched";
  }
}

TEST_F(PlayerContactTest, PendingPartnerAndDescriptor) {
  PlaceU32(w + 1092, players[1]);
  PlaceF32(w + 1096, 19.0f);  // 19 + 2 >= 20
  Frame();
  EXPECT_EQ(U32(players[1] + 14428), players[0]);
  EXPECT_EQ(Code(1, 0), 0u);
  PlaceF32(w + 1096, 17.0f);  // stale
  PlaceU32(players[1] + 14428, 0);
  Frame();
  EXPECT_EQ(U32(players[1] + 14428), 0u);

  // The descriptor's object names slot 3 (far away does not matter).
  const uint32_t object = Alloc(20400);
  PlaceU8(object + 20362, 3);
  PlaceU32(descriptor + 20, object);
  PlaceU8(descriptor + 38, 1);
  Frame();
  EXPECT_EQ(Code(3, 0), 2u);
  // Through the slot table of the second object.
  PlaceU32(descriptor + 20, 0);
  const uint32_t other = Alloc(640);
  PlaceU8(other + 627, 9);
  PlaceU8(0x82AFE030 + 9, 2);
  PlaceU32(descriptor + 24, other);
  Frame();
  EXPECT_EQ(Code(2, 0), 2u);
  // A descriptor naming the player itself records nothing.
  PlaceU8(0x82AFE030 + 9, 0);
  PlaceU32(w + 700, 0x77);
  Frame();
  EXPECT_EQ(Code(0, 0), 0x77u);
}

TEST_F(PlayerContactTest, DescriptorPlayerOffline) {
  PlaceU32(descriptor + 32, players[2]);
  PlaceU8(players[2] + 15219, 1);  // this rule wants the excluded byte set
  PlaceU8(entries[2] + 6920, 1);
  Frame();
  EXPECT_EQ(Code(2, 0), 3u);
  PlaceU8(entries[2] + 6920, 0);
  Frame();
  EXPECT_EQ(Code(2, 0), 4u);
  PlaceU32(players[2] + 13696 + 700, 0x77);
  PlaceU8(0x82AA3381, 1);
  Frame();
  EXPECT_EQ(Code(2, 0), 0x77u) << "never on a networked game";
}

class PlayerHitTest : public PlayerContactTest {
 protected:
  PlayerHitTest() {
    a = Alloc(7000);
    b = Alloc(7000);
    PlaceU32(a + 6912, players[0]);
    PlaceU32(b + 6912, players[1]);
    for (uint32_t p : {0u, 1u})
      for (uint32_t o : {644u, 660u, 920u}) PlaceF32(players[p] + 13696 + o, -1.0f);
  }
  uint32_t Hit() {
    ctx.r5.u64 = 0x55;
    ctx.r6.u64 = 0x66;
    ctx.f1.f64 = 2.5;
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820D2158(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Count(uint32_t p, uint32_t slot) const {
    return U32(players[p] + 13696 + 588 + 4 * slot);
  }
  uint32_t a = 0, b = 0;
};

TEST_F(PlayerHitTest, CountsStopAtTwoAndZero) {
  PlaceU32(players[1] + 13696 + 588, 1);  // B's count against A's slot
  PlaceF32(players[1] + 13696 + 616, 3.0f);
  EXPECT_EQ(Hit(), 1u);
  ASSERT_EQ(report.count(), 1u);
  EXPECT_EQ(report.calls()[0].u32(3), a);
  EXPECT_EQ(report.calls()[0].u32(4), b);
  EXPECT_EQ(report.calls()[0].u32(5), 0x55u);
  EXPECT_EQ(report.calls()[0].u32(6), 0x66u);
  EXPECT_EQ(report.calls()[0].f[1], 2.5);
  EXPECT_EQ(Count(0, 1), 1u);
  EXPECT_EQ(F32(players[0] + 13696 + 616 + 4), 40.5f);
  EXPECT_EQ(Count(1, 0), 0u);
  EXPECT_EQ(F32(players[1] + 13696 + 616), 3.0f) << "reaching zero keeps the old stamp";
  Hit();
  Hit();
  EXPECT_EQ(Count(0, 1), 2u) << "stops at 2";
  EXPECT_EQ(Count(1, 0), 0u) << "stops at 0";
}

TEST_F(PlayerHitTest, RecentHitsAndRunStateRefuse) {
  struct Case {
    const char* what;
    uint32_t player, offset;
    float stamp;
    bool partner;
    bool counted;
  } cases[] = {
      {"A's recent +644", 0, 644, 19.5f, false, false},
      {"B's recent +660", 1, 660, 20.5f, false, false},
      {"A's +660 does not count", 0, 660, 19.5f, false, true},
      {"an old stamp", 0, 644, 18.0f, false, true},
      {"a stamp below zero", 0, 644, -0.5f, false, true},
      {"partner hit within +920", 1, 920, 20.5f, true, false},
      {"+920 without the partner", 1, 920, 20.5f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t p : {0u, 1u})
      for (uint32_t o : {644u, 660u, 920u}) PlaceF32(players[p] + 13696 + o, -1.0f);
    PlaceF32(players[c.player] + 13696 + c.offset, c.stamp);
    PlaceU32(players[1] + 13696 + 1092, c.partner ? players[0] : 0);
    PlaceF32(players[1] + 13696 + 1096, c.partner ? 20.5f : -1.0f);
    const size_t before = report.count();
    EXPECT_EQ(Hit(), c.counted ? 1u : 0u);
    EXPECT_EQ(report.count() - before, c.counted ? 1u : 0u);
  }
  PlaceU32(players[1] + 13520, 3);
  EXPECT_EQ(Hit(), 0u);
}

TEST_F(PlayerContactTest, FastPlayersArePaired) {
  struct Case {
    float speed_p, speed_q;
    uint32_t run_state;
    uint32_t paired;
  } cases[] = {
      {10.0f, 12.0f, 0, 1}, {9.0f, 12.0f, 0, 0}, {12.0f, 9.0f, 0, 0}, {12.0f, 12.0f, 3, 0}};
  for (const Case& c : cases) {
    PlaceF32(entries[0] + 188, c.speed_p);
    PlaceF32(entries[1] + 188, c.speed_q);
    PlaceU32(players[1] + 13520, c.run_state);
    PlaceU32(players[0] + 14648, 0);
    PlaceU8(players[0] + 14652, 0);
    EXPECT_EQ(Call(ctx, base(), sub_820D2340, players[0], players[1]).u32(), c.paired);
    EXPECT_EQ(U32(players[0] + 14648), c.paired ? players[1] : 0u);
    EXPECT_EQ(U8(players[0] + 14652), c.paired);
  }
}

}  // namespace
