// Putting an object down on the ground, and the restart of a kind-2 object behind its player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

class PlacementTest : public GuestTest {
 protected:
  PlacementTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8200F9A4, 5.0f);
    PlaceF32(0x825F9258, 4.0f);
    PlaceF32(0x8203C4F0, 1.0f);
    object = Alloc(20480);
    m = Alloc(64);
    bound = Alloc(19200);
    history = Alloc(128);
    damage = Alloc(1792);
    PlaceU32(object + 516, m);
    PlaceU32(object + 6912, bound);
    PlaceU32(object + 2660, history);
    PlaceU32(object + 2664, damage);
    PlaceU8(object + 624, 1);
    PlaceU8(object + 626, 1);
    PlaceU8(object + 4378, 1);
    PlaceF32(object + 1552, 0.5f);
    PlaceF32(object + 1572, 3.25f);
    const float start[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1};
    for (int k = 0; k < 16; ++k) PlaceF32(m + 4 * k, start[k]);
    for (uint32_t k = 0; k < 64; k += 4) PlaceU32(history + k, 0x01000000 + k);
    for (uint32_t k = 0; k < 1792; k += 4) PlaceU32(damage + k, 0x02000000 + k);
    PlaceVec3(object + 208, 5, 5, 5);
  }
  uint32_t Place(uint8_t with_speed, uint32_t record) {
    ctx.r3.u64 = object;
    ctx.r4.u64 = with_speed;
    ctx.r5.u64 = record;
    sub_82296958(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t object, m, bound, history, damage;
  std::vector<float> region_points_;
  int32_t region_answer_ = 2;
  GuestDouble region_{0x820C0170, [this](PPCContext& c, uint8_t* b) {
                        EXPECT_EQ(c.r3.u32, 0x82CDED20u + 704);
                        region_points_.push_back(rex::LoadF32(b, c.r4.u32));
                        SetResult(c, static_cast<uint32_t>(region_answer_));
                      }};
  bool hit_ = true;
  std::vector<float> probe_heights_;
  GuestDouble probe_{0x823374B8, [this](PPCContext& c, uint8_t* b) {
                       probe_heights_.push_back(rex::LoadF32(b, c.r5.u32 + 4));
                       // A slope: normal (0, 0.8, -0.6), hit at (10, 18, 30).
                       rex::StoreF32(b, c.r6.u32, 10);
                       rex::StoreF32(b, c.r6.u32 + 4, 18);
                       rex::StoreF32(b, c.r6.u32 + 8, 30);
                       rex::StoreF32(b, c.r6.u32 + 16, 0);
                       rex::StoreF32(b, c.r6.u32 + 20, 0.8f);
                       rex::StoreF32(b, c.r6.u32 + 24, -0.6f);
                       SetResult(c, hit_);
                     }};
  GuestDouble take_{0x82234D58}, stop_{0x822588F0}, speed_{0x822589B0}, closing_{0x82239860},
      leaf_{0x82243DD8}, pass_{0x82293850};
  GuestDouble frame_step_{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); }};
};

TEST_F(PlacementTest, AnObjectIsPutOnTheSlopeAndItsHistoryShifted) {
  EXPECT_EQ(Place(0, 0), 1u);
  EXPECT_EQ(probe_heights_, std::vector<float>{25.0f});  // 5 above the position
  // Up is the surface normal, forward the old forward turned onto the slope, side their cross.
  EXPECT_NEAR(F32(m + 16), 0.0f, 1e-6);
  EXPECT_NEAR(F32(m + 20), 0.8f, 1e-6);
  EXPECT_NEAR(F32(m + 24), -0.6f, 1e-6);
  EXPECT_NEAR(F32(m), 1.0f, 1e-6);
  EXPECT_NEAR(F32(m + 36), 0.6f, 1e-6);
  EXPECT_NEAR(F32(m + 40), 0.8f, 1e-6);
  // Standing 0.5 above the hit along the normal.
  EXPECT_FLOAT_EQ(F32(m + 52), 18.4f);
  EXPECT_FLOAT_EQ(F32(m + 56), 29.7f);
  EXPECT_EQ(F32(object + 208), 0.0f);
  EXPECT_EQ(stop_.count(), 1u);
  EXPECT_EQ(speed_.count(), 0u);
  EXPECT_EQ(F32(object + 1568), 3.25f);
  EXPECT_EQ(pass_.calls()[0].f[1], 0.5);
  EXPECT_EQ(U32(history + 64), 0x01000000u);
  EXPECT_EQ(U32(damage + 384), 0x02000000u);
  EXPECT_EQ(U32(damage + 1280), 0x02000000u + 768);
  EXPECT_EQ(U32(damage + 768 + 384), 0x02000000u + 768 + 384);  // between the two copies
}

TEST_F(PlacementTest, StartSpeedHasAFloor) {
  struct Case {
    bool record;
    float record_speed;
    double speed;
  } cases[] = {{false, 0, 4.0}, {true, 3.0f, 4.0}, {true, 9.0f, 8.0}};
  for (const Case& c : cases) {
    const uint32_t record = c.record ? Alloc(256) : 0;
    if (c.record) {
      PlaceF32(record + 188, c.record_speed);
    }
    GuestDouble speed(0x822589B0);
    EXPECT_EQ(Place(1, record), 1u);
    ASSERT_EQ(speed.count(), 1u);
    EXPECT_EQ(speed.calls()[0].f[1], c.speed);
    EXPECT_EQ(speed.calls()[0].u32(5), 1u);
  }
}

TEST_F(PlacementTest, OutsideEveryRegionOrMissingTheGround) {
  struct Case {
    const char* what;
    uint8_t kind;
    std::vector<int32_t> answers;  // the region answers in turn
    bool hit;
    uint32_t result;
    bool probed, saved_taken;
  } cases[] = {
      {"kind 2 outside", 2, {-1}, true, 0, false, false},
      {"kind 1 takes the saved matrix", 1, {-1, 3}, true, 1, true, true},
      {"probe misses", 4, {2}, false, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(object + 624, c.kind);
    size_t answer = 0;
    const std::vector<int32_t> answers = c.answers;
    GuestDouble region(0x820C0170, [&](PPCContext& x, uint8_t*) {
      SetResult(x, static_cast<uint32_t>(answers[std::min(answer++, answers.size() - 1)]));
    });
    hit_ = c.hit;
    const size_t probes = probe_.count();
    PlaceU32(history + 64, 0);
    for (uint32_t k = 0; k < 64; k += 4) PlaceU32(bound + 15264 + k, 0x3F000000);
    PlaceF32(bound + 15264 + 52, 20.0f);
    for (uint32_t k = 0; k < 48; k += 4) PlaceU32(0x825F90B0 + k, 0x40000000);
    EXPECT_EQ(Place(0, 0), c.result);
    EXPECT_EQ(probe_.count() - probes, c.probed ? 1u : 0u);
    EXPECT_EQ(F32(object + 208), 0.0f);
    EXPECT_EQ(U32(bound + 15264), c.saved_taken ? 0x40000000u : 0x3F000000u);
    if (!c.hit) {
      EXPECT_EQ(U32(history + 64), 0u);
      EXPECT_GT(pass_.count(), 0u);
    }
  }
}

TEST_F(PlacementTest, AKindTwoObjectRestartsBehindItsPlayer) {
  const uint32_t player = Alloc(18000);
  PlaceU32(object + 14684, player);
  PlaceU8(object + 624, 4);
  PlaceF32(player + 17536, 2.0f);
  PlaceF32(0x825F91B0, 0.5f);
  PlaceF32(0x82CE00D4, 3.0f);
  const uint32_t graph = Alloc(16), table = Alloc(16), nodes = Alloc(64);
  PlaceU32(graph, table);
  PlaceU32(table + 8, nodes);
  PlaceU8(bound + 15165, 1);
  PlaceU32(bound + 15124 + 8, graph);
  PlaceU16(bound + 15124 + 12, 2);
  PlaceU8(bound + 15124 + 14, 1);
  struct Case {
    uint8_t node_bits;
    uint32_t game_state;
    bool restarted;
    double speed;
  } cases[] = {{0x05, 0, true, 0}, {0x04, 0, false, 2.5}, {0x01, 1, false, 3.5}};
  for (const Case& c : cases) {
    PlaceU8(nodes + 20 + 3, c.node_bits);
    PlaceU32(0x82CE000C, c.game_state);
    PlaceU8(object + 14657, 0);
    GuestDouble restart(0x820EF148), speed(0x822589B0);
    ctx.r3.u64 = object;
    sub_822989E8(ctx, base());
    EXPECT_EQ(restart.count(), c.restarted ? 1u : 0u);
    if (c.restarted) {
      EXPECT_EQ(restart.calls()[0].u32(3), player);
      EXPECT_EQ(speed.count(), 0u);
      continue;
    }
    ASSERT_EQ(speed.count(), 1u);
    EXPECT_EQ(speed.calls()[0].f[1], c.speed);
    EXPECT_EQ(U8(object + 14657), 1);
  }
}

}  // namespace
