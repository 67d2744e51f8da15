// Per-frame body updates: the player body's chain and contact query, the settling update and the
// racer body step.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kSlotRecords = 0x82CDFFF4;

class FrameUpdateTest : public GuestTest {
 protected:
  FrameUpdateTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8200ED80, 1.0f);
    PlaceF32(0x8203CF58, 10.0f);
    PlaceF32(0x82AB6FA4, 100.0f);
    PlaceU32(0x82CE000C, 0);
    body = Alloc(37344);
    const uint32_t table = Alloc(128), transform = Alloc(64);
    PlaceU32(body, table);
    PlaceU32(table + 72, 0x82400B00);
    PlaceU32(body + 516, transform);
    PlaceVec3(transform + 48, 0, 0, 0);
    state = Alloc(13056);
    PlaceU32(body + 2664, state);
    parts = Alloc(256);
    const uint32_t part_counts = Alloc(16);
    PlaceU32(body + 2660, parts);
    PlaceU32(parts + 128, part_counts);
    PlaceU8(part_counts + 8, 0);
    record = Alloc(19200);
    PlaceU32(kSlotRecords, record);
    PlaceU8(body + 20362, 0);
    PlaceU32(record + 15328, 0);
    followed = Alloc(1024);
    const uint32_t followed_transform = Alloc(64);
    PlaceU32(followed + 516, followed_transform);
    PlaceVec3(followed_transform + 48, 3, 4, 0);  // 5 away
    PlaceU32(body + 20320, followed);
    PlaceF32(body + 20328, 90.0f);  // elapsed 10
    PlaceF32(body + 20332, 20.0f);
    PlaceF32(body + 20336, 10.0f);
    PlaceU8(body + 20364, 0);
    PlaceF32(body + 188, 5.0f);
  }
  void Update() {
    ctx.r3.u64 = body;
    ctx.f1.f64 = 0.25;
    sub_82299418(ctx, base());
  }
  uint32_t body, state, parts, record, followed;
  GuestDouble records_{0x8232DA90, [](PPCContext& c, uint8_t* b) {
                         SetResult(c, rex::LoadU32(b, kSlotRecords + 4 * c.r4.u32));
                       }};
};

struct Chain {
  explicit Chain(CallOrder& order) {
    const std::pair<uint32_t, const char*> list[] = {
        {0x822981E0, "settle"},  {0x82239720, "pre"},     {0x820E9938, "stamp"},
        {0x82239860, "closing"}, {0x82400B00, "slot 18"}, {0x82273978, "forces"},
        {0x82243DD8, "leaf"},    {0x82293850, "pass"},    {0x82279888, "after"},
        {0x822393E8, "end"},     {0x822957A8, "event"},   {0x82234310, "stamp mode"}};
    for (const auto& [address, name] : list) {
      doubles.push_back(std::make_unique<GuestDouble>(address, order.Recorder(name)));
    }
  }
  std::vector<std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(FrameUpdateTest, PlayerBodyRunsItsChainAndEventChecks) {
  struct Case {
    const char* what;
    uint8_t settling;
    uint32_t hits;
    float elapsed_limit, distance_limit;
    int32_t record_kind;
    std::vector<std::string> order;
  } cases[] = {
      {"settling", 1, 0, 20, 10, 0, {"settle"}},
      {"a hit ends the chain", 0, 2, 20, 10, 0, {"pre", "stamp", "closing", "slot 18", "forces"}},
      {"no event",
       0,
       0,
       20,
       10,
       0,
       {"pre", "stamp", "closing", "slot 18", "forces", "leaf", "pass", "after", "end"}},
      {"elapsed exactly at the limit",
       0,
       0,
       10,
       10,
       0,
       {"pre", "stamp", "closing", "slot 18", "forces", "leaf", "pass", "after", "end"}},
      {"too long",
       0,
       0,
       9.5f,
       10,
       0,
       {"pre", "stamp", "closing", "slot 18", "forces", "leaf", "pass", "after", "end", "event"}},
      {"too far",
       0,
       0,
       20,
       4.5f,
       0,
       {"pre", "stamp", "closing", "slot 18", "forces", "leaf", "pass", "after", "end", "event"}},
      {"too far, kind-2 record",
       0,
       0,
       20,
       4.5f,
       2,
       {"pre", "stamp", "closing", "slot 18", "forces", "leaf", "pass", "after", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    Chain chain(order);
    const uint32_t hits = c.hits;
    GuestDouble query(0x82295848, [hits](PPCContext& x, uint8_t*) { SetResult(x, hits); });
    PlaceU8(body + 599, c.settling);
    PlaceF32(body + 20332, c.elapsed_limit);
    PlaceF32(body + 20336, c.distance_limit);
    PlaceU32(record + 15328, static_cast<uint32_t>(c.record_kind));
    PlaceU32(body + 6820, 0);
    Update();
    EXPECT_EQ(order.names, c.order);
    if (c.hits) {
      EXPECT_EQ(U32(body + 6820), 3u);
      EXPECT_EQ(U8(body + 601), 1);
    }
  }
}

TEST_F(FrameUpdateTest, StateRecordReceivesTheFrameValues) {
  CallOrder order;
  Chain chain(order);
  GuestDouble query(0x82295848, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
  for (float value : {2.5f, std::numeric_limits<float>::quiet_NaN()}) {
    PlaceF32(body + 6708, value);
    PlaceU32(body + 6820, 2);
    PlaceF32(body + 188, 0.25f);
    PlaceF32(body + 6544, 1.0f);
    for (uint32_t k = 0; k < 384; k += 4) PlaceU32(state + k, 0x01000000 + k);
    Update();
    EXPECT_EQ(U32(state + 12936), std::isnan(value) ? 0x80000000u : 25u);
    EXPECT_EQ(U8(state + 12942), 1);
    EXPECT_EQ(U32(state + 384 + 8), 0x01000008u);
    // Slow and pushing no harder than the limit: stopped.
    EXPECT_EQ(F32(body + 188), 0.0f);
    EXPECT_EQ(U32(parts + 148), 0u);
  }
}

TEST_F(FrameUpdateTest, ContactQueryStoresTheTouchingContact) {
  const uint32_t list = Alloc(16), entries = Alloc(256), codes = Alloc(16);
  PlaceU32(body + 512, list);
  PlaceU32(list + 4, entries);
  PlaceU32(list + 8, codes);
  struct Case {
    const char* what;
    uint32_t entries;
    uint32_t hits, touching;
    int32_t record_kind;
    bool handed_over, stored;
  } cases[] = {
      {"empty list", 0, 0, 0, 0, false, false},
      {"touching", 2, 0, 2, 0, false, true},
      {"hit", 2, 1, 2, 0, true, false},
      {"hit on a kind-2 record", 2, 1, 2, 2, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(list, c.entries);
    PlaceU32(record + 15328, static_cast<uint32_t>(c.record_kind));
    PlaceU32(body + 408, 7);
    int call = 0;
    const uint32_t hits = c.hits, touching = c.touching;
    GuestDouble add(0x822380B8, [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(x.r4.u32, entries + 64 * static_cast<uint32_t>(call));
      EXPECT_EQ(x.r5.u32, codes + 2 * static_cast<uint32_t>(call));
      ++call;
      rex::StoreU32(b, x.r6.u32 + 208, hits);
      rex::StoreU32(b, x.r6.u32 + 212, touching);
      rex::StoreF32(b, x.r6.u32 + 80, 4.0f);
      rex::StoreF32(b, x.r6.u32 + 96, 0.0f);
      rex::StoreF32(b, x.r6.u32 + 100, 3.0f);
      rex::StoreF32(b, x.r6.u32 + 104, 4.0f);
    });
    std::vector<float> averaged;
    GuestDouble world(0x820A5B58, [&](PPCContext& x, uint8_t* b) {
      averaged.push_back(rex::LoadF32(b, x.r4.u32));
    });
    GuestDouble open(0x82237D60, [](PPCContext& x, uint8_t*) { SetResult(x, 6); });
    GuestDouble hand(0x822920D0, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
    GuestDouble release(0x82237F68);
    GuestDouble response(0x822357D0, [](PPCContext& x, uint8_t*) { SetFloatResult(x, 1.5); });
    ctx.r3.u64 = body;
    sub_82295848(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.hits);
    EXPECT_EQ(hand.count(), c.handed_over ? 1u : 0u);
    EXPECT_EQ(release.count(), c.handed_over ? 1u : 0u);
    EXPECT_EQ(U32(body + 408), c.stored ? 2u : 0u);
    if (c.stored) {
      EXPECT_EQ(averaged, std::vector<float>{2.0f});
      EXPECT_FLOAT_EQ(F32(body + 372), 0.6f);
      EXPECT_FLOAT_EQ(F32(body + 376), 0.8f);
      EXPECT_EQ(F32(body + 404), 1.5f);
    }
  }
}

class SettlingTest : public FrameUpdateTest {
 protected:
  SettlingTest() {
    PlaceF32(0x8200D098, 0.0f);
    PlaceF32(0x8200F9B8, 1.0f);
    PlaceF32(0x8203C6D4, 0.5f);
    PlaceF32(0x820117C8, 1.0f);
    PlaceF32(0x8203F348, 0.1f);
    PlaceF32(0x8203BEE4, 0.5f);
    PlaceF32(0x825F9288, 1.0f);
    PlaceU8(0x825F8963, 1);
    PlaceU8(0x828BA56F, 0);
    PlaceU8(body + 599, 1);
    PlaceU8(body + 597, 0);
    PlaceU8(body + 600, 0);
    PlaceU8(body + 4378, 0);
    PlaceU8(body + 4380, 0);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    settings = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 432, 0x82400B10);
  }
  void Settle(float dt) {
    ctx.r3.u64 = body;
    ctx.f1.f64 = dt;
    sub_822981E0(ctx, base());
  }
  uint32_t settings;
  GuestDouble settings_slot_{0x82400B10,
                             [this](PPCContext& c, uint8_t*) { SetResult(c, settings); }};
};

TEST_F(SettlingTest, SubStepsScaleTheStepAndTheTimers) {
  PlaceU8(0x828BA56F, 1);
  for (uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    PlaceU32(settings + 16, mode);
    PlaceF32(body + 188, 5.0f);  // moving
    PlaceF32(body + 4508, 0.0f);
    PlaceU8(state + 12894, 9);
    PlaceF32(body + 4520, 10.0f);
    std::vector<double> steps;
    GuestDouble prep(0x8227A4A0),
        after(0x82279888, [&](PPCContext&x, uint8_t*) { steps.push_back(x.f1.f64); });
    GuestDouble test(0x82245720), settle_leaf(0x822617F0), late(0x8228C0E0), last(0x822462C0);
    Settle(0.5f);
    const std::vector<double> expected =
        mode ? std::vector<double>{0.25, 0.25} : std::vector<double>{0.5};
    EXPECT_EQ(steps, expected);
    // Frame time after the sub-steps: 0.25 * 2 = 0.5 either way.
    EXPECT_EQ(late.calls()[0].f[1], 0.5);
    EXPECT_EQ(F32(body + 4520), 9.5f);
    EXPECT_EQ(U8(state + 12894), 0);
    EXPECT_EQ(U8(body + 597), 0);
  }
}

TEST_F(SettlingTest, ABodyRestsAfterEnoughRestingSubSteps) {
  PlaceU32(settings + 16, 0);
  PlaceF32(body + 188, 0.25f);
  PlaceVec3(body + 208, 0, 0, 0);
  PlaceF32(state + 12860, 0.0f);
  GuestDouble prep(0x8227A4A0), after(0x82279888), settle_leaf(0x822617F0), late(0x8228C0E0),
      last(0x822462C0), pass(0x82293850);
  GuestDouble test(0x82245720, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
  PlaceU8(body + 6337, 0);
  Settle(0.5f);
  EXPECT_EQ(U8(body + 6337), 1);
  EXPECT_EQ(U8(body + 597), 0);
  Settle(0.5f);
  EXPECT_EQ(U8(body + 6337), 2);
  EXPECT_EQ(U8(body + 597), 1);
  EXPECT_EQ(pass.count(), 1u);
  // Settled: the next frame does nothing until +600 clears it.
  const size_t before = prep.count();
  Settle(0.5f);
  EXPECT_EQ(prep.count(), before);
  PlaceU8(body + 600, 1);
  Settle(0.5f);
  EXPECT_EQ(prep.count(), before + 1);
}

TEST_F(SettlingTest, PlacementTimerPassesTheSlotOfItsKind) {
  PlaceU8(0x828BA56F, 1);
  PlaceU32(settings + 16, 0);
  struct Case {
    uint8_t kind;
    int32_t slot;
  } cases[] = {{1, 3}, {4, -2}, {6, 4}, {0, -1}, {7, -1}};
  const uint32_t participant = Alloc(19200);
  PlaceU32(body + 6912, participant);
  PlaceU8(participant + 15480, 3);
  PlaceU8(body + 19643, 0xFE);
  PlaceU8(body + 20362, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.kind});
    PlaceU8(body + 624, c.kind);
    PlaceF32(body + 4520, 0.25f);
    PlaceF32(body + 188, 5.0f);
    GuestDouble prep(0x8227A4A0), after(0x82279888), test(0x82245720), settle_leaf(0x822617F0),
        late(0x8228C0E0), last(0x822462C0), query(0x82292ED8);
    Settle(0.5f);
    ASSERT_EQ(query.count(), 1u);
    EXPECT_EQ(static_cast<int32_t>(query.calls()[0].u32(6)), c.slot);
  }
}

TEST_F(FrameUpdateTest, RacerStepKeepsThePreviousCopiesFromBeforeTheFrame) {
  PlaceU32(body + 6912, record);
  PlaceU8(body + 4378, 1);
  PlaceU8(body + 14654, 0);
  PlaceF32(body + 188, 5.0f);
  PlaceF32(body + 6544, 5.0f);
  for (int32_t mode : {1, 2}) {
    PlaceU32(record + 14804, static_cast<uint32_t>(mode));
    PlaceU32(record + 16, 0x11111111);
    PlaceU32(body + 1472, 0x22222222);
    PlaceVec3(body + 176, 1, 2, 3);
    std::vector<double> steps;
    GuestDouble forces(0x82273978, [&](PPCContext& x, uint8_t* b) {
      steps.push_back(x.f1.f64);
      rex::StoreU32(b, record + 16, rex::LoadU32(b, record + 16) + 1);
      rex::StoreU32(b, body + 1472, rex::LoadU32(b, body + 1472) + 1);
    });
    GuestDouble leaf(0x82243DD8), pass(0x82293850), after(0x82279888);
    ctx.r3.u64 = body;
    ctx.r5.u64 = 1;
    ctx.f1.f64 = 0.5;
    sub_8229A0F8(ctx, base());
    EXPECT_EQ(steps, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(U32(record + 80), 0x11111111u);
    EXPECT_EQ(U32(body + 1472 + 48), 0x22222222u);
    EXPECT_EQ(U32(record + 16), 0x11111113u);
    // Mode 2 stops the horizontal motion; the speed keeps the vertical part.
    EXPECT_EQ(F32(body + 176), mode == 2 ? 0.0f : 1.0f);
    EXPECT_EQ(F32(body + 188), mode == 2 ? 2.0f : 5.0f);
  }
  // A restart takes the frame's place.
  PlaceU8(body + 14654, 1);
  GuestDouble restart(0x82254988), forces(0x82273978);
  ctx.r3.u64 = body;
  ctx.r5.u64 = 0;
  ctx.f1.f64 = 0.5;
  sub_8229A0F8(ctx, base());
  EXPECT_EQ(restart.count(), 1u);
  EXPECT_EQ(forces.count(), 0u);
  EXPECT_EQ(U8(body + 14654), 0);
  EXPECT_EQ(F32(body + 180), 0.0f);
}

}  // namespace
