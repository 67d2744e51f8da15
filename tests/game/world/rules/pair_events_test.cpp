// The pending notice of a player's event record, the marking of another player (once) and the
// booking of an event on both sides.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kHandlerRoutines = 0x82400800;  // slot s at + 16 s
constexpr uint32_t kCameraRoutine = 0x82400F00;

class PairEventTest : public GuestTest {
 protected:
  PairEventTest() {
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    for (uint32_t slot : {17u, 19u, 21u, 23u}) {
      PlaceU32(table + 4 * slot, kHandlerRoutines + 16 * slot);
      notices.push_back(std::make_unique<GuestDouble>(
          kHandlerRoutines + 16 * slot, [this, slot](PPCContext& c, uint8_t*) {
            sent.push_back({slot, c.r4.u32, c.r5.u32, c.r6.u32, c.r7.u32});
          }));
    }
    const uint32_t camera_table = Alloc(16);
    PlaceU32(camera_table + 12, kCameraRoutine);
    for (uint32_t v = 0; v < 2; ++v) PlaceU32(0x82873940 + 11920 * v, camera_table);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x825E2218, 2.0f);
    for (uint32_t i = 0; i < 2; ++i) {
      players[i] = Alloc(19200);
      PlaceU32(players[i] + 13696, players[i]);
      PlaceU8(players[i] + 15480, static_cast<uint8_t>(3 + i));
      PlaceU32(players[i] + 19168, i);
      PlaceF32(players[i] + 13500, 30.0f + i);
      objects[i] = Alloc(7000);
      PlaceU32(objects[i] + 6912, players[i]);
    }
  }
  struct Sent {
    uint32_t slot, r4, r5, r6, r7;
  };
  uint32_t players[2] = {}, objects[2] = {};
  std::vector<Sent> sent;
  std::vector<std::unique_ptr<GuestDouble>> notices;
};

TEST_F(PairEventTest, PendingNoticeWhileFresh) {
  const uint32_t w = players[0] + 13696;
  struct Case {
    const char* what;
    uint8_t pending, first_stage;
    float stamp;
    uint32_t value, state;
    std::vector<uint32_t> slots;
    bool cleared;
  } cases[] = {
      {"fresh, both stages", 1, 1, 29.0f, 7, 0, {23, 19}, true},
      {"fresh, second stage only", 1, 0, 29.0f, 7, 0, {19}, true},
      {"stale stays pending", 1, 1, 27.0f, 7, 0, {}, false},
      {"no stamp stays pending", 1, 1, -1.0f, 7, 0, {}, false},
      {"no value stays pending", 1, 1, 29.0f, 0, 0, {}, false},
      {"a state word drops it", 1, 1, 29.0f, 7, 1, {}, true},
      {"nothing pending", 0, 1, 29.0f, 7, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sent.clear();
    PlaceU8(w + 957, c.pending);
    PlaceU8(w + 958, c.first_stage);
    PlaceF32(w + 1096, c.stamp);
    PlaceU32(w + 1092, c.value);
    PlaceU32(players[0] + 15328, c.state);
    Call(ctx, base(), sub_820D0DB0, w);
    std::vector<uint32_t> slots;
    for (const Sent& s : sent) slots.push_back(s.slot);
    EXPECT_EQ(slots, c.slots);
    if (!sent.empty()) {
      EXPECT_EQ(sent[0].r4, 0u) << "the viewport";
    }
    if (c.slots.size() == 2) {
      EXPECT_EQ(sent[0].r5, 7u);
    }
    EXPECT_EQ(U8(w + 957), c.cleared ? 0u : c.pending);
  }
}

TEST_F(PairEventTest, MarkingOnce) {
  GuestDouble award{0x820BB2F8};
  const uint32_t a = players[0] + 13696, p = players[1];
  PlaceU32(a + 700 + 4 * 4, 3);  // code of the other player's index 4
  PlaceU8(a + 905 + 4, 1);
  PlaceU8(a + 911 + 4, 1);
  PlaceU8(p + 15219, 1);
  PlaceF32(0x8200F970, 6.5f);
  PlaceU32(a + 1088, 4);
  PlaceU32(0x8276FB28 + 92, 2);
  EXPECT_EQ(Call(ctx, base(), sub_820D26F8, a, p).u32(), 1u);
  EXPECT_EQ(U8(p + 14426), 1u);
  EXPECT_EQ(U8(p + 14427), 1u);
  EXPECT_EQ(U32(p + 14432), players[0]);
  EXPECT_EQ(U32(a + 672), p);
  EXPECT_EQ(F32(a + 724), 30.0f);
  EXPECT_EQ(U8(a + 728), 1u);
  EXPECT_EQ(award.calls()[0].u32(3), a);
  EXPECT_EQ(award.calls()[0].u32(4), p + 14672);
  EXPECT_EQ(award.calls()[0].u32(5), 3u);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot, 21u);
  EXPECT_EQ(sent[0].r4, p);
  EXPECT_EQ(sent[0].r5, players[0]);
  EXPECT_EQ(sent[0].r6, p + 14672);
  EXPECT_EQ(sent[0].r7, 3u);
  EXPECT_EQ(F32(p + 15472), 6.5f);
  EXPECT_EQ(U8(a + 905 + 4), 0u);
  EXPECT_EQ(U8(a + 911 + 4), 0u);
  EXPECT_EQ(U8(p + 14613), 1u);
  EXPECT_EQ(U8(p + 14601 + 3), 1u) << "marked by index 3";
  EXPECT_EQ(U32(a + 1088), 5u);
  EXPECT_EQ(U32(0x8276FB28 + 92), 5u);

  PlaceF32(a + 724, 0.0f);
  EXPECT_EQ(Call(ctx, base(), sub_820D26F8, a, p).u32(), 0u) << "already marked";
  EXPECT_EQ(F32(a + 724), 0.0f);
  EXPECT_EQ(U32(a + 1088), 5u);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PairEventTest, MarkingSetsTheDeadlineOfAPlayerInState1) {
  GuestDouble award{0x820BB2F8};
  const uint32_t a = players[0] + 13696, p = players[1];
  const uint32_t reference = Alloc(19200);
  PlaceF32(reference + 13500, 50.0f);
  PlaceU32(p + 17568, reference);
  PlaceU32(p + 15328, 1);
  PlaceF32(p + 18144, 3.0f);
  PlaceF32(0x8200ED64, 2.0f);
  PlaceF32(0x8200F990, 0.5f);
  PlaceU8(0x828BA572, 1);  // no statistics: no per-player marks
  Call(ctx, base(), sub_820D26F8, a, p);
  EXPECT_EQ(F32(p + 18184), 56.5f);
  EXPECT_EQ(U8(p + 14601 + 3), 0u);
  EXPECT_EQ(award.calls()[0].u32(4), 0u) << "no award block while the byte +15219 is clear";
}

TEST_F(PairEventTest, EventBookedOnBothSides) {
  GuestDouble classify{0x820BA460, [](PPCContext& c, uint8_t*) { SetResult(c, 2); }};
  GuestDouble meter{0x820AC718};
  GuestDouble countdown{0x820C5900};
  GuestDouble effect{0x820A6138};
  std::vector<std::vector<uint32_t>> camera;
  GuestDouble camera_request{kCameraRoutine, [&](PPCContext& c, uint8_t*) {
                               camera.push_back({c.r3.u32, c.r4.u32, c.r5.u32, c.r6.u32});
                             }};
  PlaceF32(0x825E2200, 1.5f);
  PlaceF32(0x825E23DC, 4.0f);
  PlaceF32(0x825E1F3C, 12.0f);
  PlaceU32(players[0] + 13368, 2);  // the meter amount shared by three
  PlaceU32(players[1] + 13368, 0);
  const uint32_t a = players[0] + 13696, b = players[1] + 13696;
  PlaceU8(a + 905 + 4, 1);
  struct Case {
    float chain_stamp;
    uint32_t chain_before, chain_after;
  } cases[] = {{27.0f, 5, 6}, {25.0f, 5, 1}, {-1.0f, 5, 1}};
  for (const Case& c : cases) {
    PlaceF32(a + 644, c.chain_stamp);
    PlaceU32(a + 648, c.chain_before);
    ctx.r3.u64 = objects[0];
    ctx.r4.u64 = objects[1];
    ctx.r6.u64 = 0x100;  // low byte 0: flag clear
    ctx.f1.f64 = 2.0;
    sub_820D23F8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
    EXPECT_EQ(U32(a + 648), c.chain_after);
  }
  EXPECT_EQ(F32(a + 640), 4.5f);
  EXPECT_EQ(F32(a + 644), 30.0f);
  EXPECT_EQ(U32(a + 668), 2u);
  EXPECT_EQ(F32(b + 656), 4.5f);
  EXPECT_EQ(U32(b + 652), 3u);
  EXPECT_EQ(F32(b + 660), 31.0f);
  EXPECT_EQ(U8(b + 911 + 3), 1u);
  EXPECT_EQ(meter.calls()[0].u32(3), players[0] + 13280);
  EXPECT_EQ(meter.calls()[0].f[1], 4.0);
  EXPECT_EQ(countdown.calls()[0].u32(3), players[1] + 13280);
  EXPECT_EQ(countdown.calls()[0].f[1], 12.0);
  ASSERT_GE(sent.size(), 1u);
  EXPECT_EQ(sent[0].slot, 17u);
  EXPECT_EQ(sent[0].r4, players[0]);
  EXPECT_EQ(sent[0].r5, players[1]);
  EXPECT_EQ(sent[0].r6, 2u);
  EXPECT_EQ(sent[0].r7, 1u) << "the pending flag for the other's index";
  ASSERT_GE(camera.size(), 2u);
  EXPECT_EQ(camera[0], (std::vector<uint32_t>{0x82873940, 4, objects[0] + 6900, 0}));
  EXPECT_EQ(camera[1][0], 0x82873940u + 11920);
  EXPECT_EQ(camera[1][1], 3u);
  EXPECT_EQ(U8(players[0] + 15957), 1u);
  EXPECT_EQ(effect.count(), 0u);

  // The other player in state 1: its timed value grows up to its maximum.
  PlaceU32(players[1] + 15328, 1);
  PlaceF32(players[1] + 18144, 1.0f);
  PlaceF32(players[1] + 18160, 0.75f);
  PlaceF32(players[1] + 18164, 2.0f);
  camera.clear();
  ctx.r3.u64 = objects[0];
  ctx.r4.u64 = objects[1];
  ctx.r6.u64 = 1;
  ctx.f1.f64 = 1.0;
  sub_820D23F8(ctx, base());
  EXPECT_EQ(F32(players[1] + 18144), 1.75f);
  EXPECT_EQ(effect.calls()[0].u32(3), players[1] + 15920);
  ASSERT_EQ(camera.size(), 1u) << "no request for a player with a state word";
  EXPECT_EQ(camera[0][1], 1u);
  EXPECT_EQ(camera[0][2], 0u);
  ctx.r3.u64 = objects[0];
  ctx.r4.u64 = objects[1];
  ctx.f1.f64 = 1.0;
  sub_820D23F8(ctx, base());
  EXPECT_EQ(F32(players[1] + 18144), 2.0f) << "the maximum";
}

}  // namespace
