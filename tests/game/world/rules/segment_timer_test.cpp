// The segment timer: set-up from the level tables, the second-rate countdown that ends a running
// segment at zero, and the finish with the viewport statistics and the global totals.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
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

constexpr uint32_t kLevelRoutine = 0x82400400;

class SegmentTimerRecordTest : public GuestTest {
 protected:
  SegmentTimerRecordTest() {
    player = Alloc(19200);
    t = player + 13280;
    for (uint32_t a = t; a < t + 196; a += 4) PlaceU32(a, 0x6B6B6B6B);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, -1.0f);
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceF32(0x825E1F3C + 4 * k, 10.0f + k);
      PlaceF32(0x825E1F4C + 4 * k, 20.0f + k);
      PlaceF32(0x825E1F5C + 4 * k, 30.0f + k);
    }
    PlaceF32(0x825E1F30, 0.25f);
    PlaceU8(0x825E80D4, 1);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 97, kLevelRoutine);
    PlaceU32(player + 19168, 1);
  }
  uint32_t player = 0, t = 0;
  GuestDouble level{kLevelRoutine, [](PPCContext& c, uint8_t*) { SetResult(c, 2); }};
  CallOrder order;
  GuestDouble unregister{0x820ACB98, order.Recorder("unregister")};
  GuestDouble attach{0x820AC9F0, order.Recorder("attach")};
  GuestDouble ended{0x820ABA98};
  GuestDouble totals{0x820FB468};
  GuestDouble two_views{0x821041A8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
};

TEST_F(SegmentTimerRecordTest, SetUpByLevel) {
  struct Case {
    uint64_t name_id;
    uint32_t level;
  } cases[] = {{0, 0}, {0x1234, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    rex::StoreU64(base(), 0x82CDFFD8, c.name_id);
    PlaceU8(t + 193, 0x77);
    EXPECT_EQ(Call(ctx, base(), sub_820C56F0, t, player).u32(), 1u);
    EXPECT_EQ(U32(t), t);
    EXPECT_EQ(U32(t + 88), c.level);
    EXPECT_EQ(F32(t + 92), 10.0f + c.level);
    EXPECT_EQ(F32(t + 96), 0.0f);
    EXPECT_EQ(F32(t + 104), 30.0f + c.level);
    EXPECT_EQ(F32(t + 108), (30.0f + c.level) * 0.25f);
    EXPECT_EQ(F32(t + 112), 20.0f + c.level);
    EXPECT_EQ(F32(t + 80), -1.0f);
    EXPECT_EQ(F32(t + 84), -1.0f);
    EXPECT_EQ(F32(t + 124), -1.0f);
    EXPECT_EQ(U32(t + 140), 0u);
    EXPECT_EQ(U32(t + 180), player);
    EXPECT_EQ(U8(t + 184), 0u);
    EXPECT_EQ(U8(t + 185), 1u);
    for (uint32_t f : {186u, 187u, 188u, 190u, 195u}) EXPECT_EQ(U8(t + f), 0u) << f;
    EXPECT_EQ(U8(t + 193), 0x77u) << "left for the unregistering";
    for (uint32_t z : {4u, 20u, 32u, 44u}) EXPECT_EQ(F32(t + z), 0.0f) << z;
    EXPECT_EQ(U32(t + 24), 0x6B6B6B6Bu);
    EXPECT_EQ(U32(t + 52), U32(0x82004638));
    EXPECT_EQ(U32(t + 60), U32(0x8200ED80));
    EXPECT_EQ(U32(t + 168), U32(0x8200FA08));
    EXPECT_EQ(F32(0x8276F8E4), 0.0f);
  }
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"unregister", "attach", "unregister", "attach"}));
  EXPECT_EQ(attach.calls()[0].u32(4), player);
  EXPECT_EQ(level.count(), 1u);
}

TEST_F(SegmentTimerRecordTest, CountdownEndsARunningSegmentAtZero) {
  struct Case {
    const char* what;
    float remaining, rate, dt;
    uint8_t hold, running, running_alt, unlimited;
    uint32_t state;
    float after;
    bool ended;
  } cases[] = {
      {"still above zero", 10.0f, 2.0f, 1.0f, 0, 1, 0, 0, 0, 8.0f, false},
      {"exactly zero ends", 2.0f, 2.0f, 1.0f, 0, 1, 0, 0, 0, 0.0f, true},
      {"below zero clamps and ends", 1.0f, 2.0f, 1.0f, 0, 1, 0, 0, 0, 0.0f, true},
      {"not running: clamped only", 1.0f, 2.0f, 1.0f, 0, 0, 1, 0, 0, 0.0f, false},
      {"state 2 reads the second flag", 1.0f, 2.0f, 1.0f, 0, 0, 1, 0, 2, 0.0f, true},
      {"held", 1.0f, 2.0f, 1.0f, 1, 1, 0, 0, 0, 1.0f, false},
      {"unlimited", 1.0f, 2.0f, 1.0f, 0, 1, 0, 1, 0, 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(t + 180, player);
    PlaceF32(t + 96, c.remaining);
    PlaceF32(t + 112, c.rate);
    PlaceU8(t + 184, c.hold);
    PlaceU8(t + 185, 0);
    PlaceU8(t + 186, c.running);
    PlaceU8(t + 187, c.running_alt);
    PlaceU8(t + 188, 0);
    PlaceU8(t + 190, c.unlimited);
    PlaceU32(player + 15328, c.state);
    const size_t before = ended.count();
    Call(ctx, base(), sub_820C5900, t, c.dt);
    EXPECT_EQ(F32(t + 96), c.after);
    EXPECT_EQ(U8(t + 188), c.ended ? 1u : 0u);
    EXPECT_EQ(ended.count() - before, c.ended ? 1u : 0u);
  }
}

TEST_F(SegmentTimerRecordTest, FinishAddsTheSegmentLength) {
  const uint32_t stats = 0x8276FB28 + 200;
  PlaceU32(t + 180, player);
  PlaceF32(stats + 48, 5.0f);
  PlaceF32(stats + 64, 100.0f);
  struct Case {
    float start, end;
    float longest, total;
  } cases[] = {
      {10.0f, 17.0f, 7.0f, 107.0f}, {20.0f, 23.0f, 7.0f, 110.0f}, {30.0f, 28.0f, 7.0f, 108.0f}};
  for (const Case& c : cases) {
    PlaceF32(t + 80, c.start);
    PlaceU8(t + 186, 1);
    PlaceU8(t + 188, 1);
    Call(ctx, base(), sub_820C5A60, t, c.end);
    EXPECT_EQ(F32(t + 84), c.end);
    EXPECT_EQ(U8(t + 186), 0u);
    EXPECT_EQ(U8(t + 188), 0u);
    EXPECT_EQ(F32(stats + 48), c.longest);
    EXPECT_EQ(F32(stats + 64), c.total);
    EXPECT_EQ(static_cast<float>(totals.calls().back().f[1]), c.end - c.start);
    EXPECT_EQ(totals.calls().back().u32(3), 0x8281E608u);
  }
  EXPECT_EQ(ended.count(), 3u);
  // A closed viewport keeps its statistics; a finished run or a flag keeps the totals.
  PlaceU32(stats, 1);
  PlaceU32(player + 13496, 2);
  Call(ctx, base(), sub_820C5A60, t, 99.0f);
  EXPECT_EQ(F32(stats + 64), 108.0f);
  EXPECT_EQ(totals.count(), 3u);
  PlaceU32(player + 15328, 1);
  Call(ctx, base(), sub_820C5A60, t, 99.0f);
  EXPECT_EQ(ended.count(), 5u);
}

}  // namespace
