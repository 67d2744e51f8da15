// The entry points of a racer's race-event record.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/race_event_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::RaceEventFixture;
using morvane::test::SetResult;

constexpr uint32_t kStampMethod = RaceEventFixture::Method(38);
constexpr uint32_t kMeterMethod = RaceEventFixture::Method(41);

class PlayerEventTest : public RaceEventFixture {
 protected:
  uint32_t Call(void (*function)(PPCContext&, uint8_t*), uint64_t r4 = 0, uint64_t r5 = 0,
                double f1 = 0) {
    ctx.r3.u64 = record;
    ctx.r4.u64 = r4;
    ctx.r5.u64 = r5;
    ctx.f1.f64 = f1;
    function(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(PlayerEventTest, ResetKeepsCodesThreeToFiveAndClearsTheRest) {
  const uint32_t codes[6] = {4, 7, 3, 9, 1, 1};
  for (uint32_t i = 0; i < 6; ++i) {
    PlaceU32(record + 700 + 4 * i, codes[i]);
    PlaceF32(record + 676 + 4 * i, 5.0f + i);
  }
  for (uint32_t at : {728u, 729u, 730u, 917u, 956u, 957u, 958u}) PlaceU8(record + at, 1);
  PlaceU32(record + 732, 5);
  PlaceU8(players[0] + 13652, 1);
  PlaceU8(players[0] + 13654, 1);
  const uint32_t notified = Alloc(512);
  PlaceU32(record + 1072, notified);
  PlaceU32(record + 1092, 0x1234);
  Call(sub_820BA188);
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const bool kept = codes[i] == 4 || codes[i] == 3 || i >= 4;  // four players
    EXPECT_EQ(U32(record + 700 + 4 * i), kept ? codes[i] : 9u);
    EXPECT_EQ(F32(record + 676 + 4 * i), kept ? 5.0f + i : kNever);
  }
  for (uint32_t at : {728u, 729u, 730u, 917u, 956u, 957u, 958u}) EXPECT_EQ(U8(record + at), 0);
  EXPECT_EQ(U32(record + 732), 0u);
  EXPECT_EQ(U8(players[0] + 13652) | U8(players[0] + 13654), 0);
  for (uint32_t at : {920u, 660u, 644u, 1096u}) EXPECT_EQ(F32(record + at), kNever);
  EXPECT_EQ(F32(record + 1064), 10.0f);
  EXPECT_EQ(U32(record + 1092), 0u);
  EXPECT_EQ(U8(notified + 281), 1);

  // An excluded racer keeps everything.
  PlaceU32(record + 700 + 4, 7);
  PlaceU32(players[0] + 13520, 3);
  Call(sub_820BA188);
  EXPECT_EQ(U32(record + 700 + 4), 7u);
}

TEST_F(PlayerEventTest, StampsCodesAndPairMarksByTheOtherRacersSlot) {
  struct Case {
    const char* what;
    uint8_t suppressed;
    uint32_t code;
    bool recorded;
  } cases[] = {
      {"any code", 0, 7, true},
      {"suppressed: code 4 still counts", 1, 4, true},
      {"suppressed: code 7 is ignored", 1, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(players[0] + 15219, c.suppressed);
    PlaceU32(record + 700 + 8, 0);
    PlaceF32(record + 676 + 8, 0.0f);
    Call(sub_820BA400, players[2], c.code);
    EXPECT_EQ(U32(record + 700 + 8), c.recorded ? c.code : 0u);
    EXPECT_EQ(F32(record + 676 + 8), c.recorded ? 10.0f : 0.0f);
  }
  // A slot outside the six entries writes nothing.
  PlaceU8(players[0] + 15219, 0);
  PlaceU8(players[3] + 15480, 0x06);
  PlaceU32(record + 700 + 24, 0x5A5A5A5A);
  Call(sub_820BA400, players[3], 7);
  EXPECT_EQ(U32(record + 700 + 24), 0x5A5A5A5Au);

  Call(sub_820BA278, players[5]);
  EXPECT_EQ(U8(record + 818 + 5), 1);
  EXPECT_EQ(F32(record + 740 + 20), 10.0f);
  PlaceU8(players[0] + 15219, 1);
  Call(sub_820BA278, players[4]);
  EXPECT_EQ(U8(record + 818 + 4), 0);
}

TEST_F(PlayerEventTest, CounterNamedPlayerAndWindows) {
  EXPECT_EQ(Call(sub_820BA3C0), 1u);
  EXPECT_EQ(U32(record + 252), 1u);
  EXPECT_EQ(F32(record + 264), 77.0f);
  PlaceU32(players[0] + 13520, 3);
  EXPECT_EQ(Call(sub_820BA3C0), 0u);
  EXPECT_EQ(U32(record + 252), 1u);
  PlaceU32(players[0] + 13520, 0);

  Call(sub_820BA888, players[3]);
  EXPECT_EQ(U32(record + 1092), players[3]);
  EXPECT_EQ(F32(record + 1096), 10.0f);
  PlaceF32(players[0] + 13500, 12.0f);
  EXPECT_EQ(Call(sub_820BA8A0, 0, 0, 2.0), players[3]);
  EXPECT_EQ(Call(sub_820BA8A0, 0, 0, 1.5), 0u);
  PlaceF32(record + 1096, kNever);
  EXPECT_EQ(Call(sub_820BA8A0, 0, 0, 1e12), 0u);

  struct Case {
    void (*function)(PPCContext&, uint8_t*);
    uint32_t field;
  } tests[] = {{sub_820BA8F8, 660}, {sub_820BA938, 920}, {sub_820BA978, 1064}};
  for (const Case& t : tests) {
    SCOPED_TRACE(t.field);
    PlaceF32(record + t.field, 9.5f);
    EXPECT_EQ(Call(t.function, 0, 0, 2.5), 1u);  // exactly at the end of the window
    EXPECT_EQ(Call(t.function, 0, 0, 2.0), 0u);
    PlaceF32(record + t.field, -0.5f);
    EXPECT_EQ(Call(t.function, 0, 0, 100.0), 0u);
  }

  PlaceU32(record + 856, 0xFFFFFFFF);
  EXPECT_EQ(Call(sub_820BA8D8), 0u);
  PlaceU32(record + 856, 2);
  EXPECT_EQ(Call(sub_820BA8D8), players[2]);
}

TEST_F(PlayerEventTest, PerPlayerValuesAndModes) {
  for (uint32_t i = 0; i < 6; ++i) {
    PlaceU32(record + 588 + 4 * i, 7);
    PlaceF32(record + 616 + 4 * i, 1.0f);
  }
  Call(sub_820BB1D8);
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(U32(record + 588 + 4 * i), i < 4 ? 0u : 7u);
    EXPECT_EQ(F32(record + 616 + 4 * i), i < 4 ? kNever : 1.0f);
  }

  struct Mode {
    uint32_t state, request, before, after;
  } modes[] = {{2, 1, 9, 2}, {0, 1, 9, 0}, {1, 0, 9, 2},         {1, 1, 9, 1},
               {1, 2, 9, 0}, {1, 3, 9, 9}, {5, 0xFFFFFFFF, 9, 9}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(testing::Message() << m.state << " " << m.request);
    PlaceU32(players[0] + 15328, m.state);
    PlaceU32(record + 612, m.before);
    Call(sub_820BB220, m.request);
    EXPECT_EQ(U32(record + 612), m.after);
  }

  PlaceU32(record + 588 + 8, 3);
  PlaceU32(players[2] + kEvents + 612, 1);
  EXPECT_EQ(Call(sub_820BB288, 2), 3u);
  PlaceU32(players[2] + kEvents + 612, 5);
  EXPECT_EQ(Call(sub_820BB288, 2), 5u);
  // Signed: -1 is larger than -2.
  PlaceU32(record + 588 + 8, 0xFFFFFFFF);
  PlaceU32(players[2] + kEvents + 612, 0xFFFFFFFE);
  EXPECT_EQ(static_cast<int32_t>(Call(sub_820BB288, 2)), -1);

  // A race object's request reaches its racer's mode value by the same rule and is recorded.
  const uint32_t object = Alloc(2688);
  PlaceU32(object + 2016, players[0]);
  for (const Mode& m : modes) {
    SCOPED_TRACE(testing::Message() << "object " << m.state << " " << m.request);
    PlaceU32(players[0] + 15328, m.state);
    PlaceU32(players[0] + 14308, m.before);
    ctx.r3.u64 = object;
    ctx.r4.u64 = m.request;
    sub_820C2D88(ctx, base());
    EXPECT_EQ(U32(players[0] + 14308), m.after);
    EXPECT_EQ(U32(object + 2672), m.request);
  }

  PlaceU8(record + 905 + 3, 0x40);
  EXPECT_EQ(Call(sub_820BB2D8, 3), 1u);
  EXPECT_EQ(Call(sub_820BB2D8, 4), 0u);
}

TEST_F(PlayerEventTest, HandlerNoticesWhileRacing) {
  GuestDouble stamp(kStampMethod, [](PPCContext& c, uint8_t*) { SetResult(c, 0x66); });
  GuestDouble meter_notice(kMeterMethod);
  GuestDouble meter(0x820AC718);
  PlaceF32(0x825E220C, 2.5f);

  ctx.r7.u64 = 0x77;
  ctx.f2.f64 = 4.5;
  ctx.r3.u64 = record;
  ctx.r4.u64 = 0x44;
  ctx.r5.u64 = 0x55;
  sub_820BA2C8(ctx, base());
  EXPECT_EQ(F32(record + 868), 10.0f);
  ASSERT_EQ(stamp.count(), 1u);
  const auto& s = stamp.calls()[0];
  EXPECT_EQ(s.u32(3), handler);
  EXPECT_EQ(s.u32(4), 200u);
  EXPECT_EQ(s.u32(5), 0x44u);
  EXPECT_EQ(s.u32(6), 0x55u);
  EXPECT_EQ(s.u32(7), 0u);
  EXPECT_EQ(s.u32(8), 0x77u);
  EXPECT_EQ(s.f[2], 4.5);
  EXPECT_EQ(ctx.r3.u64, 0x66u);

  // Suppressed stamps still notify, with the suppression byte; out of the race, no notice.
  PlaceU8(players[0] + 15219, 2);
  PlaceF32(record + 868, 0.0f);
  ctx.r3.u64 = record;
  sub_820BA2C8(ctx, base());
  EXPECT_EQ(F32(record + 868), 0.0f);
  EXPECT_EQ(stamp.calls()[1].u32(7), 2u);
  PlaceU32(players[0] + 15328, 1);
  ctx.r3.u64 = record;
  sub_820BA2C8(ctx, base());
  EXPECT_EQ(stamp.count(), 2u);

  Call(sub_820BA338);
  ASSERT_EQ(meter.count(), 1u);
  EXPECT_EQ(meter.calls()[0].u32(3), players[0] + 13280);
  EXPECT_EQ(meter.calls()[0].f[1], 2.5);
  EXPECT_EQ(meter_notice.count(), 0u);
  PlaceU32(players[0] + 15328, 0);
  Call(sub_820BA338);
  EXPECT_EQ(meter_notice.calls()[0].u32(4), 200u);
  PlaceU32(players[0] + 13520, 3);
  Call(sub_820BA338);
  EXPECT_EQ(meter.count(), 2u);
}

TEST_F(PlayerEventTest, ZoneMarksAreSetOncePerZone) {
  uint32_t zone = 1;
  GuestDouble lookup(0x820B7708, [&](PPCContext& c, uint8_t*) { SetResult(c, zone); });
  const uint32_t point = Alloc(64);
  PlaceU8(point + 37, 1);
  struct Case {
    const char* what;
    uint32_t point, code, game_state, zones_off, state, zone;
    bool looked_up;
    uint8_t mark_set;
  } cases[] = {
      {"a new zone", point, 0, 1, 0, 0, 1, true, 1},
      {"the same zone again", point, 0, 1, 0, 0, 1, true, 0},
      {"no zone", point, 0, 1, 0, 0, 3, true, 0},
      {"a zone result past the three marks", point, 0, 1, 0, 0, 7, true, 0},
      {"another zone", point, 0, 0, 0, 0, 2, true, 1},
      {"code 3", point, 3, 0, 0, 0, 0, false, 0},
      {"code 5", point, 5, 0, 0, 0, 0, false, 0},
      {"no point", 0, 0, 0, 0, 0, 0, false, 0},
      {"late game state", point, 0, 2, 0, 0, 0, false, 0},
      {"zones switched off", point, 0, 0, 1, 0, 0, false, 0},
      {"not racing", point, 0, 0, 0, 1, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82CE000C, c.game_state);
    PlaceU32(0x82CE0014, c.zones_off);
    PlaceU32(players[0] + 15328, c.state);
    PlaceU8(record + 1079, 0xEE);
    zone = c.zone;
    const size_t before = lookup.count();
    Call(sub_820BB2F8, c.point, c.code);
    EXPECT_EQ(lookup.count() - before, c.looked_up ? 1u : 0u);
    EXPECT_EQ(U8(record + 1079), c.mark_set);
    if (c.looked_up) {
      EXPECT_EQ(lookup.calls().back().u32(3), 0x82CC8940u);
      EXPECT_EQ(lookup.calls().back().u32(4), point);
    }
  }
  EXPECT_EQ(U8(record + 1076), 0);
  EXPECT_EQ(U8(record + 1077), 1);
  EXPECT_EQ(U8(record + 1078), 1);
  EXPECT_EQ(U8(record + 1076 + 7), 0);
  PlaceU8(point + 37, 0);
  Call(sub_820BB2F8, point, 0);
  EXPECT_EQ(lookup.count(), 5u);
}

}  // namespace
