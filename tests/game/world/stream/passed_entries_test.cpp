// Tracking of passed world entries: the footprint proximity test, entries entering the table,
// counted once behind, dropped, and the chain that ends after a pause.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"
#include "tests/game/world/stream/race_event_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::RaceEventFixture;
using morvane::test::SetResult;

constexpr uint32_t kEntries = 0x82ACF140;
uint32_t Entry(uint32_t index) { return kEntries + 512 * index; }

class PassedEntriesTest : public RaceEventFixture {
 protected:
  PassedEntriesTest() {
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F9A4, 5.0f);
    PlaceF32(0x8200F9DC, -5.0f);
    PlaceF32(0x8200D098, -1.0f);
  }
  // A body with a 2 x 2 footprint centred on its position, axes along x and z.
  void Body(uint32_t record, uint32_t x_axis, uint32_t z_axis, uint32_t position,
            uint32_t footprint_word, float x, float y) {
    const uint32_t fp = Alloc(7504);
    PlaceU32(record + footprint_word, fp);
    PlaceF32(fp + 7472, 1.0f);
    PlaceF32(fp + 7480, 1.0f);
    PlaceF32(fp + 7488, -1.0f);
    PlaceF32(fp + 7496, -1.0f);
    PlaceVec3(record + x_axis, 1, 0, 0);
    PlaceVec3(record + z_axis, 0, 0, 1);
    PlaceVec3(record + position, x, y, 0);
  }
};

TEST_F(PassedEntriesTest, ProximityByTheGapBetweenFootprints) {
  Body(players[0], 16, 48, 64, 144, 0.0f, 0.0f);
  struct Case {
    float x, y, distance;
    uint64_t near;
  } cases[] = {
      {3.0f, 0.0f, 1.5f, 1},   // a gap of 1 within 1.5
      {3.0f, 0.0f, 0.5f, 0},   // a gap of 1 beyond 0.5
      {10.0f, 0.0f, 1.5f, 0},  // the circles are apart
      {3.0f, 6.0f, 1.5f, 0},   // above the vertical window
      {2.5f, -4.0f, 1.5f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.distance);
    Body(Entry(3), 112, 144, 160, 240, c.x, c.y);
    PlaceF32(0x825E21C8, c.distance);
    ctx.r3.u64 = record;
    ctx.r4.u64 = Entry(3);
    sub_820B99B8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.near);
  }
}

TEST_F(PassedEntriesTest, EntriesAreCountedOnceBehindAndChainsEnd) {
  std::set<uint32_t> near;
  GuestDouble proximity(
      0x820B99B8, [&](PPCContext& c, uint8_t*) { SetResult(c, near.count(c.r4.u32) ? 1 : 0); });
  GuestDouble meter(0x820AC718);
  GuestDouble chain_ended(Method(27));
  PlaceU8(0x82AFAC04, 1);
  PlaceU8(players[0] + 15480, 1);
  PlaceU8(0x82AFABCC + 1, 2);
  PlaceU8(0x82AFAB1E + 8, 7);
  PlaceU8(0x82AFAB1E + 9, 9);
  const uint32_t owner = Alloc(512);
  PlaceU32(Entry(9) + 380, owner);
  PlaceU8(owner + 491, 40);  // entry 9 is tracked under its owner's tag
  PlaceU8(Entry(7) + 488, 1);
  PlaceU8(Entry(40) + 488, 1);
  PlaceF32(players[0] + 164, 10.0f);
  PlaceF32(0x8200D550, 1.0f);
  PlaceF32(0x825E21CC, 5.0f);  // enter speed
  PlaceF32(0x825E21D0, 2.0f);  // chain speed
  PlaceF32(0x825E21D4, 1.5f);  // payment
  PlaceF32(0x825E21D8, 5.0f);  // chain pause
  for (uint32_t j = 0; j < 8; ++j) PlaceU8(record + 148 + j, 0xFF);
  const uint32_t thresholds = Alloc(8);
  PlaceF32(thresholds, 1.0f);
  PlaceF32(thresholds + 4, 5.0f);
  PlaceU32(record + 196, players[0] + 13488);
  PlaceU32(record + 196 + 16, thresholds);
  PlaceU8(record + 196 + 21, 0xFF);
  PlaceU8(record + 196 + 23, 2);
  auto frame = [&](float now, std::set<uint32_t> listed_near) {
    near = listed_near;
    PlaceF32(players[0] + 13500, now);
    ctx.r3.u64 = record;
    sub_820BAD28(ctx, base());
  };

  frame(10.0f, {Entry(7), Entry(9)});
  EXPECT_EQ(U8(record + 148), 7);
  EXPECT_EQ(U8(record + 149), 40);
  EXPECT_EQ(U8(record + 188) & U8(record + 189), 1);
  frame(11.0f, {Entry(7)});
  EXPECT_EQ(U32(record + 120), 0u);
  frame(12.0f, {});
  EXPECT_EQ(U32(record + 120), 1u);  // tag 40, not refreshed for a frame
  EXPECT_EQ(U32(record + 124), 1u);
  EXPECT_EQ(F32(record + 140), 12.0f);
  EXPECT_EQ(meter.calls()[0].f[1], 1.5);
  EXPECT_EQ(static_cast<int8_t>(U8(record + 196 + 21)), 0);
  frame(13.0f, {});
  EXPECT_EQ(U32(record + 120), 2u);
  EXPECT_EQ(U8(record + 149), 0xFF);  // freed
  frame(14.0f, {});
  EXPECT_EQ(U8(record + 148), 0xFF);
  EXPECT_EQ(U32(record + 120), 2u);
  EXPECT_EQ(chain_ended.count(), 0u);

  // The chain ends after the pause; its stage was reached, so the handler hears of it.
  frame(19.0f, {});
  ASSERT_EQ(chain_ended.count(), 1u);
  EXPECT_EQ(chain_ended.calls()[0].u32(4), record + 196);
  EXPECT_EQ(chain_ended.calls()[0].u32(5), 200u);
  EXPECT_EQ(U32(record + 124), 0u);
  EXPECT_EQ(F32(record + 144), 19.0f);
  EXPECT_EQ(static_cast<int8_t>(U8(record + 196 + 21)), -1);

  // A dropped entry is never counted; a slow racer does not enter entries.
  frame(20.0f, {Entry(7)});
  PlaceU8(Entry(7) + 488, 3);
  frame(21.0f, {});
  frame(22.0f, {});
  EXPECT_EQ(U32(record + 120), 2u);
  EXPECT_EQ(U8(record + 148), 0xFF);
  PlaceU8(Entry(7) + 488, 1);
  PlaceF32(players[0] + 164, 4.0f);
  frame(23.0f, {Entry(7)});
  EXPECT_EQ(U8(record + 148), 0xFF);
}

}  // namespace
