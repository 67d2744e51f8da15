// The world's per-frame draw steps: the gated set-up re-entry of player slot 0, the end-of-draw
// step with its generator, the effect entry pass, the cycle record's phase and progress, the
// render state's timing step, and the bodies handed to the object draw routines with their
// points visited by frame parity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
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

constexpr uint32_t kState = 0x827A7DD0;
constexpr uint32_t kClock = 0x82AB6FA4;
constexpr uint32_t kC0 = 0x82000B30, kC1 = 0x82000B34;

class WorldDrawStepsTest : public GuestTest {
 protected:
  GuestDouble time_step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.02); }};
};

TEST_F(WorldDrawStepsTest, SlotZeroReentryRunsOnlyWhileGated) {
  const uint32_t block = 0x826B2318, player = Alloc(19200), item = Alloc(32);
  GuestDouble setup{0x820E2CE0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  PlaceU32(block + 3644, player);
  PlaceU32(block + 3648, item);
  PlaceU8(item + 28, 0x5A);
  PlaceU32(player + 19168, 1);
  PlaceU8(player + 15216, 0xEE);
  PlaceU8(player + 15217, 0xEE);
  PlaceU8(block + 7385, 0);
  Call(ctx, base(), sub_820E9E78, block);
  EXPECT_EQ(setup.count(), 0u);
  EXPECT_EQ(U8(player + 15216), 0xEE);

  PlaceU8(block + 7385, 1);
  EXPECT_EQ(Call(ctx, base(), sub_820E9E78, block).u32(), 1u);
  ASSERT_EQ(setup.count(), 1u);
  EXPECT_EQ(setup.calls()[0].u32(3), block);
  EXPECT_EQ(setup.calls()[0].u32(4), 1u);
  EXPECT_EQ(U8(player + 15216), 0x5A);
  EXPECT_EQ(U8(player + 15217), 0x5A);
}

TEST_F(WorldDrawStepsTest, EndOfDrawRefreshesPoolsAndAdvancesTheGenerator) {
  GuestDouble render{0x820CEE38};
  std::vector<float> times;
  GuestDouble pool{0x8214D728, [&](PPCContext& c, uint8_t*) { times.push_back(float(c.f1.f64)); }};
  GuestDouble lists{0x82185640};
  PlaceF32(kState + 0x76424, 0.375f);
  PlaceU32(kClock, 0x7FA00003);  // copied bit for bit
  struct Case {
    uint32_t a, b, next_a, next_b;
  } cases[] = {{0x00018000, 0, 0x80000001, 0x80000001},
               {0x80000000, 0, 0xFFFF8000, 0xFFFF8000},
               {0x12345678, 0x11111111, 0x56781234 + 0x11111111, 0x56781234 + 0x22222222}};
  for (const Case& c : cases) {
    PlaceU32(kState + 0x763E8, c.a);
    PlaceU32(kState + 0x763EC, c.b);
    Call(ctx, base(), sub_820E9EB0, kState);
    EXPECT_EQ(U32(kState + 0x763E8), c.next_a);
    EXPECT_EQ(U32(kState + 0x763EC), c.next_b);
    EXPECT_EQ(U32(kState + 0x763E0), c.next_a);
  }
  EXPECT_EQ(U32(kState + 0x76420), 0x7FA00003u);
  EXPECT_EQ(render.calls()[0].u32(3), 0x8281E420u);
  EXPECT_EQ(render.calls()[0].f[1], 0.375);
  ASSERT_EQ(pool.count(), 40u * 3);
  for (uint32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(pool.calls()[i].u32(3), kState + 0x50 + 256 * i);
    EXPECT_EQ(pool.calls()[i].u32(5), kState + 0x76418);
  }
  EXPECT_TRUE(std::isnan(times[0]));
  EXPECT_EQ(lists.calls()[0].f[1], double(0.02f));
}

TEST_F(WorldDrawStepsTest, EffectEntryPassRunsTheEntriesInUse) {
  const uint32_t table = kState + 0x75CC0;
  GuestDouble entry{0x820E16C8};
  PlaceF32(0x825E205C, 3.0f);
  PlaceF32(0x825E2060, -0.5f);
  struct Case {
    uint64_t mask;
    std::vector<uint32_t> entries;
  } cases[] = {{0, {}},
               {0xFFFFFFF0ull, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
               {0x8001ull | (1ull << 40), {0, 15}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    const size_t before = entry.count();
    PlaceF32(0x8281E268, 0);
    rex::StoreU64(base(), table + 0x500, c.mask);
    Call(ctx, base(), sub_820EBA80, table);
    EXPECT_EQ(F32(0x8281E268), 9.0f);
    EXPECT_EQ(F32(0x8281E27C), 0.25f);
    ASSERT_EQ(entry.count() - before, c.entries.size());
    for (size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(entry.calls()[before + k].u32(3), table);
      EXPECT_EQ(entry.calls()[before + k].u32(4), table + 80 * c.entries[k]);
    }
  }
}

TEST_F(WorldDrawStepsTest, CyclePhaseAndPlayerProgress) {
  const uint32_t record = 0x8281E280;
  GuestDouble per_player{0x820E1B90};
  GuestDouble blocks{0x820B6418};
  PlaceF32(kC1, 0.0f);
  PlaceF32(0x8200FE04, 0.125f);
  PlaceF32(0x82011098, 100.0f);
  PlaceF32(record + 372, 0.9f);
  PlaceF32(record + 376, 0.2f);
  PlaceF32(record + 208 + 16, 4.0f);
  PlaceF32(record + 288 + 16, 5.0f);
  PlaceU8(0x82CDFFE0, 0);
  PlaceU8(0x82CDFFE1, 0);
  PlaceU32(0x82CDFF64, 0);
  Call(ctx, base(), sub_820EBB18, record, 1.0);
  EXPECT_FLOAT_EQ(F32(record + 372), 0.1f);
  EXPECT_EQ(per_player.count(), 0u);
  ASSERT_EQ(blocks.count(), 2u);
  EXPECT_EQ(blocks.calls()[1].u32(3), record);
  EXPECT_EQ(blocks.calls()[1].u32(4), record + 288 + 64);
  EXPECT_EQ(blocks.calls()[1].u32(5), record + 288 + 68);
  EXPECT_EQ(blocks.calls()[1].u32(6), record + 288 + 48);
  EXPECT_EQ(F32(record + 208 + 72), 0.125f) << "no lap record";
  EXPECT_EQ(F32(record + 288 + 72), 0.125f);
  EXPECT_EQ(F32(0x82923740), 4.0f);
  EXPECT_EQ(F32(0x82923740 + 752), 5.0f);

  // With a lap record of 4 and one local player: only player 0's value, (1.5 + 2) / 4 x 100.
  const uint32_t laps = Alloc(16);
  PlaceU32(laps + 8, 4);
  PlaceU32(0x82CDFF64, laps);
  PlaceU32(0x82CE000C, 1);
  PlaceF32(0x82CE0030 + 13664, 1.5f);
  PlaceU32(0x82CE0030 + 13668, 2);
  PlaceF32(record + 288 + 72, -9.0f);
  PlaceU8(0x82CDFFE1, 1);
  PlaceF32(record + 372, -2.25f);
  Call(ctx, base(), sub_820EBB18, record, 1.0);
  EXPECT_EQ(F32(record + 208 + 72), 87.625f);
  EXPECT_EQ(F32(record + 288 + 72), -9.0f);
  ASSERT_EQ(per_player.count(), 2u);
  EXPECT_EQ(per_player.calls()[1].u32(4), 1u);
  EXPECT_NEAR(F32(record + 372), -0.05f, 1e-6) << "truncation toward zero keeps the sign";
}

TEST_F(WorldDrawStepsTest, TimingStepOfTheRenderState) {
  std::vector<double> pool_times;
  GuestDouble pool{0x8212BB98, [&](PPCContext& c, uint8_t*) { pool_times.push_back(c.f1.f64); }};
  GuestDouble streak{0x8214F6C8};
  GuestDouble particles{0x8214E110};
  GuestDouble streak_record{0x8215CC90};
  GuestDouble trails{0x8215D148};
  GuestDouble entries{0x820EBA80};
  PlaceF32(kC1, 1.0f);
  PlaceF32(0x820112A4, 2.0f);
  PlaceF32(0x820112A0, 0.5f);
  PlaceF32(0x8200D558, 3.0f);
  PlaceF32(kState + 0x76420, 0.25f);
  PlaceU32(kState + 0x7642C, 0xFFFFFFFF);
  Call(ctx, base(), sub_820F2600, kState);
  EXPECT_EQ(U32(kState + 0x7642C), 0u) << "the counter wraps";
  EXPECT_EQ(F32(kState + 0x76424), 0.02f);
  EXPECT_EQ(F32(kState + 0x76428), 1.0f / 0.02f);
  EXPECT_NEAR(F32(kState + 0x7641C), std::sin(1.5), 1e-6);
  EXPECT_NEAR(F32(kState + 0x76418), std::sin(0.375), 1e-6);
  EXPECT_EQ(time_step.count(), 6u);
  ASSERT_EQ(pool.count(), 40u);
  EXPECT_EQ(pool.calls()[39].u32(3), kState + 80 + 256 * 39);
  EXPECT_EQ(pool_times[0], 0.25);
  ASSERT_EQ(streak.count(), 5u);
  EXPECT_EQ(streak.calls()[4].u32(3), kState + 10320 + 57664 * 4);
  EXPECT_EQ(particles.count(), 1u);
  EXPECT_EQ(streak_record.calls()[0].u32(3), kState + 300080);
  EXPECT_EQ(trails.calls()[0].u32(3), kState + 446640);
  EXPECT_EQ(entries.calls()[0].u32(3), kState + 482496);
  EXPECT_EQ(entries.calls()[0].f[1], double(0.02f));
}

// A body with its participant, state record and weight source.
class BodyDrawTest : public WorldDrawStepsTest {
 protected:
  BodyDrawTest() {
    body = Alloc(16384);
    participant = Alloc(19200);
    body_state = Alloc(13000);
    weights_source = Alloc(256);
    PlaceU32(body + 6912, participant);
    PlaceU32(body + 2664, body_state);
    PlaceU32(body + 2660, weights_source);
    PlaceU8(participant + 15217, 1);
    PlaceU8(participant + 15459, 0);
    PlaceF32(participant + 14776, 50.0f);
    PlaceF32(0x8200ED80, 10.0f);
    PlaceU8(body + 599, 0);
    PlaceU8(body + 624, 2);
    PlaceF32(kC0, 0.125f);
    PlaceF32(kC1, 0.875f);
  }
  void SetPoints(int8_t count, std::vector<uint8_t> kinds) {
    PlaceU8(body + 4378, uint8_t(count));
    for (size_t k = 0; k < kinds.size(); ++k) PlaceU8(body_state + 2684 + uint32_t(k), kinds[k]);
  }
  void SetFrame(uint32_t counter) { PlaceU32(kState + 0x7642C, counter); }
  std::vector<uint32_t> Visited() const {
    std::vector<uint32_t> out;
    for (const auto& c : point.calls()) out.push_back(c.u32(5));
    return out;
  }

  uint32_t body = 0, participant = 0, body_state = 0, weights_source = 0;
  GuestDouble point{0x820DECB8};
  GuestDouble weights{0x820BF410};
  GuestDouble held{0x820DFDA8};
  GuestDouble model{0x820C9280};
  GuestDouble label{0x820DE5E0};
  GuestDouble marker{0x820B1488};
  GuestDouble sound_a{0x822A4FF0};
  GuestDouble sound_b{0x822A5150};
  GuestDouble flagged{0x820C9540};
};

TEST_F(BodyDrawTest, FirstFrameOnlySetsTheLatch) {
  PlaceU8(participant + 15217, 0);
  SetPoints(2, {0, 0});
  Call(ctx, base(), sub_820E9F78, kState, body);
  EXPECT_EQ(U8(participant + 15217), 1);
  EXPECT_EQ(point.count() + weights.count() + model.count() + held.count(), 0u);
  Call(ctx, base(), sub_820E9F78, kState, body);
  EXPECT_EQ(point.count(), 2u);
  EXPECT_EQ(model.count(), 1u);
}

TEST_F(BodyDrawTest, PointsVisitedByFrameParity) {
  struct Case {
    const char* what;
    uint32_t frame;
    int8_t count;
    std::vector<uint8_t> kinds;
    std::vector<uint32_t> visited;
  } cases[] = {
      {"even", 6, 4, {0, 0, 0, 0}, {0, 1, 2, 3}},
      {"odd", 7, 4, {0, 0, 0, 0}, {1, 0, 3, 2}},
      {"odd, two points", 1, 2, {0, 0}, {1, 0}},
      {"odd, three points: none past the last", 1, 3, {0, 0, 0, 0}, {1, 0}},
      {"points switched off", 0, 4, {3, 0, 3, 1}, {1, 3}},
      {"no points", 0, 0, {}, {}},
      {"negative count", 0, -2, {}, {}},
  };
  for (PPCFunc* step : {sub_820E9F78, sub_820EA340, sub_820EA400}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SetFrame(c.frame);
      SetPoints(c.count, c.kinds);
      const size_t before = point.count();
      Call(ctx, base(), step, kState, body);
      std::vector<uint32_t> visited;
      for (size_t k = before; k < point.count(); ++k) visited.push_back(point.calls()[k].u32(5));
      EXPECT_EQ(visited, c.visited);
    }
  }
  // The body-level calls happen whatever the points: one per call of each step.
  EXPECT_EQ(model.count(), 7u);
  EXPECT_EQ(held.count(), 7u);
  EXPECT_EQ(sound_a.count(), 7u);
  EXPECT_EQ(sound_b.count(), 7u);
  EXPECT_EQ(sound_a.calls()[0].u32(3), 0x82682790u);
  EXPECT_EQ(sound_b.calls()[0].u32(4), body);
}

TEST_F(BodyDrawTest, ParticipantBodyArguments) {
  SetFrame(0);
  SetPoints(1, {0});
  // A kind-1 body takes its view from its player record (low byte, signed).
  const uint32_t player = Alloc(19200);
  PlaceU8(body + 624, 1);
  PlaceU32(body + 14720, player);
  PlaceU32(player + 19168, 0x1FF);
  // The participant's transform: a quarter turn about z and a shift; the body at (1, 2, 3) with
  // the identity rotation.
  PlaceU8(participant + 15459, 1);
  PlaceVec3(participant + 15344, 0, 1, 0);
  PlaceVec3(participant + 15360, -1, 0, 0);
  PlaceVec3(participant + 15376, 0, 0, 1);
  PlaceVec3(participant + 15392, 10, 20, 30);
  PlaceVec3(body + 112, 1, 0, 0);
  PlaceVec3(body + 128, 0, 1, 0);
  PlaceVec3(body + 144, 0, 0, 1);
  PlaceVec3(body + 160, 1, 2, 3);
  PlaceU8(body + 599, 4);
  std::vector<float> transform;
  GuestDouble seen{0x820DECB8, [&](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 16; ++i)
                       transform.push_back(rex::LoadF32(b, c.r6.u32 + 4 * i));
                   }};
  Call(ctx, base(), sub_820E9F78, kState, body);
  ASSERT_EQ(seen.count(), 1u);
  const auto& call = seen.calls()[0];
  EXPECT_EQ(call.u32(3), kState);
  EXPECT_EQ(call.u32(4), body);
  EXPECT_EQ(call.u32(8), 4u);
  EXPECT_EQ(int32_t(call.u32(9)), -1) << "0xFF as a signed byte";
  EXPECT_EQ(call.u32(7), weights.calls()[0].u32(3));
  EXPECT_EQ(weights.calls()[0].u32(4), weights_source + 156);
  const float expected[4][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {8, 21, 33}};
  ASSERT_EQ(transform.size(), 16u);
  for (uint32_t i = 0; i < 4; ++i)
    for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(transform[4 * i + j], expected[i][j]) << i << j;
  EXPECT_EQ(held.count(), 1u) << "a held body is drawn as held";
  EXPECT_EQ(model.count(), 0u);
  EXPECT_EQ(held.calls()[0].u32(5), call.u32(7));
  EXPECT_EQ(ctx.r1.u32, stack_top());

  // Without the alternative transform: no transform; the model draw gets the participant.
  PlaceU8(participant + 15459, 0);
  PlaceU8(body + 599, 0);
  PlaceU8(body + 624, 0);
  Call(ctx, base(), sub_820E9F78, kState, body);
  EXPECT_EQ(seen.calls()[1].u32(6), 0u);
  EXPECT_EQ(int32_t(seen.calls()[1].u32(9)), -1);
  EXPECT_EQ(model.calls()[0].u32(4), participant);
}

TEST_F(BodyDrawTest, LabelOnlyWhileNear) {
  SetPoints(0, {});
  struct Case {
    float range;
    size_t calls;
  } cases[] = {{9.5f, 1}, {10.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  size_t expected = 0;
  for (const Case& c : cases) {
    PlaceF32(participant + 14776, c.range);
    Call(ctx, base(), sub_820E9F78, kState, body);
    expected += c.calls;
    EXPECT_EQ(label.count(), expected);
    EXPECT_EQ(marker.count(), expected);
  }
  EXPECT_EQ(label.calls()[0].u32(4), body);
}

TEST_F(BodyDrawTest, PlacedBodyWeightsAndFlaggedDraw) {
  SetFrame(0);
  SetPoints(1, {0});
  std::vector<float> seen;
  GuestDouble pointed{0x820DECB8, [&](PPCContext& c, uint8_t* b) {
                        seen.push_back(rex::LoadF32(b, c.r7.u32));
                        seen.push_back(rex::LoadF32(b, c.r7.u32 + 4));
                      }};
  PlaceU8(body_state + 12893, 0xFD);
  Call(ctx, base(), sub_820EA400, kState, body);
  EXPECT_EQ(seen, (std::vector<float>{0.125f, 0.875f}));
  EXPECT_EQ(weights.count(), 0u);
  EXPECT_EQ(flagged.count(), 0u);
  EXPECT_EQ(pointed.calls()[0].u32(6), 0u);
  EXPECT_EQ(pointed.calls()[0].u32(8), 0u);
  EXPECT_EQ(int32_t(pointed.calls()[0].u32(9)), -1);
  PlaceU8(body_state + 12893, 2);
  Call(ctx, base(), sub_820EA400, kState, body);
  ASSERT_EQ(flagged.count(), 1u);
  EXPECT_EQ(flagged.calls()[0].u32(4), body);
  EXPECT_EQ(held.count(), 0u);
}

}  // namespace
