// Restarting bodies and the event slots of the 15-slot table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kTable = 0x82AFE018;
constexpr uint32_t kSlotRecords = 0x82CDFFF4;
constexpr uint32_t kKindA = kWorld + 355312;

TEST_F(GuestTest, ARestartRebuildsTheStartWordAndPlacesTheBody) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF32(0x8203CF34, 100.0f);
  PlaceF64(0x8200F9C0, 0.0);
  PlaceF32(0x8200FDBC, 0.01f);
  PlaceF32(0x8203BE34, 0.5f);
  PlaceF32(0x8203CF30, 4.0f);
  PlaceF32(0x82029A60, 3.0f);
  const uint32_t body = Alloc(20480);
  CallOrder order;
  GuestDouble reset(0x82260A30, order.Recorder("reset")),
      place(0x82296958, order.Recorder("place")), inertia(0x82235968, order.Recorder("inertia"));
  for (int k = 0; k < 2; ++k) {
    PlaceU32(body + 6540, 0xA5A5A5A5);
    ctx.r3.u64 = body;
    sub_82297D78(ctx, base());
    EXPECT_EQ(U32(body + 6568), (36u << 14) | 100u);
    EXPECT_EQ(U32(body + 6540), 0u);
  }
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"reset", "place", "inertia", "reset", "place", "inertia"}));
  EXPECT_EQ(reset.calls()[0].u32(3), body + 6616);
  EXPECT_EQ(place.calls()[0].u32(4), 0u);
}

TEST_F(GuestTest, ARestartRequestPutsTheBodyBackUnlessItsKindOrStateForbids) {
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200D098, -1.0f);
  struct Case {
    const char* what;
    uint8_t held, request;
    int8_t kind;
    uint8_t follow;  // the kind-2 record's follow answer
    int32_t state;
    bool steps, placed;
  } cases[] = {
      {"not held", 0, 1, 1, 0, 0, false, false},
      {"no request", 1, 0, 1, 0, 0, false, false},
      {"placed", 1, 1, 1, 0, 0, true, true},
      {"kind 3", 1, 1, 3, 0, 0, true, false},
      {"kind 2 not following", 1, 1, 2, 0, 0, true, false},
      {"kind 2 following", 1, 1, 2, 1, 0, true, true},
      {"record in state 5", 1, 1, 1, 0, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t body = Alloc(20480), record = Alloc(19200), table = Alloc(32);
    PlaceU32(body + 6912, record);
    PlaceU32(record, table);
    PlaceU32(table + 16, 0x82400C00);
    PlaceU8(record + 15480, 2);
    PlaceU8(body + 599, c.held);
    PlaceU8(record + 15482, c.request);
    PlaceU8(body + 624, static_cast<uint8_t>(c.kind));
    PlaceU32(record + 13496, static_cast<uint32_t>(c.state));
    PlaceU8(body + 6920, 9);
    const uint8_t follow = c.follow;
    GuestDouble release(0x82277588), own(0x8228BEB8), slot4(0x82400C00), place(0x82296958),
        after(0x8225F820);
    GuestDouble following(0x820A7B38, [follow](PPCContext& x, uint8_t*) { SetResult(x, follow); });
    ctx.r3.u64 = body;
    sub_82297B88(ctx, base());
    EXPECT_EQ(release.calls()[0].u32(4), 2u);
    EXPECT_EQ(own.count(), c.steps ? 1u : 0u);
    EXPECT_EQ(place.count(), c.placed ? 1u : 0u);
    if (c.placed) {
      EXPECT_EQ(place.calls()[0].u32(4), 1u);
    }
    EXPECT_EQ(U8(body + 6920), c.steps ? 0 : 9);
    EXPECT_EQ(F32(body + 6880), c.steps ? 1.0f : 0.0f);
  }
}

TEST_F(GuestTest, AKindARestartMovesPartsFromStateThreeToFour) {
  PlaceF32(0x8200D098, -1.0f);
  PlaceU8(0x828BA56F, 0);
  const uint32_t body = Alloc(37344), second = Alloc(19200), state = Alloc(4096),
                 parts = Alloc(256), counts = Alloc(16);
  PlaceU32(body + 14720, second);
  PlaceU8(second + 15482, 1);
  PlaceU32(body + 2664, state);
  PlaceU32(body + 2660, parts);
  PlaceU32(parts + 128, counts);
  PlaceU8(counts + 8, 3);
  PlaceU8(state + 2690, 3);
  PlaceU8(state + 2691, 2);
  PlaceU8(state + 2692, 3);
  PlaceU8(body + 37285, 1);
  GuestDouble restart(0x82297B88), leaf(0x822417E8);
  ctx.r3.u64 = body;
  sub_82299C38(ctx, base());
  EXPECT_EQ(U8(state + 2690), 4);
  EXPECT_EQ(U8(state + 2691), 2);
  EXPECT_EQ(U8(state + 2692), 4);
  EXPECT_EQ(F32(body + 24228), -1.0f);
  EXPECT_EQ(U8(body + 37285), 0);
  // The step gate.
  GuestDouble step(0x822968B8);
  for (uint8_t lock : {uint8_t{0}, uint8_t{1}}) {
    PlaceU8(body + 14656, lock);
    ctx.r3.u64 = body;
    ctx.r4.u64 = 0x77;
    sub_822989D0(ctx, base());
  }
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.calls()[0].u32(4), 0x77u);
}

TEST_F(GuestTest, AnEntityEventIsHandedToTheSpawnerWithASlot) {
  PlaceF32(0x8200F9B0, 5.0f);
  struct Case {
    int8_t kind;
    bool spawned;
    uint32_t coupled;
    bool slot_taken, released;
    int32_t owner;
    uint32_t list_position;
  } cases[] = {
      {6, true, 0, true, false, 4, 9},
      {6, false, 0, true, true, 4, 0},
      {4, true, 1, false, false, -2, 8},
      {1, true, 0, false, false, 3, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.kind} * 10 + c.spawned);
    const uint32_t body = Alloc(20480), holder = Alloc(1024), entity = Alloc(16),
                   record = Alloc(19200), spawned = Alloc(20480);
    PlaceU32(holder + 496, entity);
    PlaceU8(body + 624, static_cast<uint8_t>(c.kind));
    PlaceU8(body + 20362, 4);
    PlaceU8(body + 19643, 0xFE);
    PlaceU8(body + 627, 7);
    PlaceU32(body + 6912, record);
    PlaceU8(record + 15480, 3);
    PlaceU32(spawned + 19636, c.coupled);
    PlaceU32(kWorld + 1874412, 10);
    GuestDouble entity_of(0x8232CC00, [&](PPCContext& x, uint8_t* b) {
      SetResult(x, rex::LoadU32(b, x.r3.u32 + 496));
    });
    GuestDouble may(0x82231AE0, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
    GuestDouble take(0x82237D60, [](PPCContext& x, uint8_t*) { SetResult(x, 11); });
    GuestDouble give_back(0x82237F68), report(0x82237B88);
    const bool ok = c.spawned;
    GuestDouble spawn(0x8228FE98, [&](PPCContext& x, uint8_t* b) {
      if (ok) {
        rex::StoreU32(b, x.r4.u32 + 8, spawned);
      }
      SetResult(x, ok);
    });
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = holder;
    ctx.r5.u64 = body;
    ctx.r6.u64 = 1;
    sub_82291D80(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.spawned ? spawned : 0u);
    EXPECT_EQ(take.count(), c.slot_taken ? 1u : 0u);
    EXPECT_EQ(give_back.count(), c.released ? 1u : 0u);
    const GuestCall& s = spawn.calls()[0];
    EXPECT_EQ(static_cast<int32_t>(s.u32(5)), c.owner);
    EXPECT_EQ(s.u32(6), c.slot_taken ? 11u : 7u);
    EXPECT_EQ(s.u32(10), body);
    if (c.spawned) {
      EXPECT_EQ(report.calls()[0].u32(4), c.list_position);
      EXPECT_EQ(report.calls()[0].u32(5), body);
    }
  }
}

class SlotTimerTest : public GuestTest {
 protected:
  SlotTimerTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8203BE90, -5.0f);
    PlaceU8(0x828BA56F, 0);
    PlaceU8(0x82AA3381, 0);
    PlaceU32(0x82AB6F9C, 1);
    PlaceU32(0x82CE000C, 1);
    PlaceU32(kWorld + 0x1C99E0, 1);
    record = Alloc(19200);
    PlaceU32(kSlotRecords, record);
    PlaceU32(record + 15328, 1);
    const uint32_t holder = Alloc(16);
    game_mode = Alloc(1024);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, game_mode);
    PlaceU8(kTable + 250, 2);
    PlaceU8(kTable + 235, 3);
    PlaceU8(kTable + 236, 5);
    PlaceU8(kTable + 24 + 3, 0);
    PlaceU8(kTable + 24 + 5, 0);
    PlaceU8(kKindA + 599, 0);
    PlaceU8(kKindA + 627, 9);
    transform = Alloc(64);
    PlaceU32(kKindA + 516, transform);
  }
  void Walk(float dt) {
    ctx.r3.u64 = kTable;
    ctx.f1.f64 = dt;
    sub_8228F7A0(ctx, base());
  }
  uint32_t record, game_mode, transform;
  GuestDouble records_{0x8232DA90, [](PPCContext& c, uint8_t* b) {
                         SetResult(c, rex::LoadU32(b, kSlotRecords + 4 * c.r4.u32));
                       }};
};

TEST_F(SlotTimerTest, TimersRunDownAndEndTheirSlots) {
  struct Case {
    const char* what;
    float timer3;
    uint8_t online;
    uint8_t body_slot;  // +627 of the local body
    uint8_t flag;       // the local player's flag byte
    uint32_t two_players;
    std::vector<std::string> order;
  } cases[] = {
      {"running", 2.0f, 0, 9, 0, 0, {}},
      {"online end stops the walk", 0.5f, 1, 9, 0, 0, {"end 0 0"}},
      {"every body in the slot", 0.5f, 0, 3, 0, 0, {"end all"}},
      {"two players", 0.5f, 0, 9, 0, 1, {"end 1 1"}},
      {"a busy player keeps it", 0.5f, 0, 9, 1, 0, {}},
      {"ends when free", 0.5f, 0, 9, 0, 0, {"free?", "end 1 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallOrder order;
    GuestDouble end(0x8228ABB8, [&](PPCContext& x, uint8_t*) {
      order.names.push_back("end " + std::to_string(x.r5.u32) + " " + std::to_string(x.r6.u32));
    });
    GuestDouble end_all(0x8228DB38, order.Recorder("end all"));
    GuestDouble free_test(
        0x82258070, order.Recorder("free?", [](PPCContext& x, uint8_t*) { SetResult(x, 0); }));
    GuestDouble flag(0x82124158, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, game_mode + 236);
      SetResult(x, c.flag);
    });
    GuestDouble state(0x821041A8, [&](PPCContext& x, uint8_t*) { SetResult(x, c.two_players); });
    GuestDouble report(0x8227FC20);
    PlaceF32(kTable + 40 + 12, c.timer3);
    PlaceF32(kTable + 40 + 20, 5.0f);
    PlaceU8(0x82AA3381, c.online);
    PlaceU8(kKindA + 627, c.body_slot);
    Walk(0.75f);
    EXPECT_EQ(F32(kTable + 40 + 12), c.timer3 - 0.75f);
    EXPECT_EQ(order.names, c.order);
  }
}

TEST_F(SlotTimerTest, AHeldPlayersSlotRunsDownFaster) {
  PlaceU32(record + 15328, 0);
  PlaceU32(kWorld + 1874112, kKindA);
  PlaceF32(kKindA + 37312, 1.0f);
  PlaceU32(0x82AB6F9C, 3);
  PlaceF32(kTable + 40 + 12, 10.0f);
  PlaceF32(kTable + 40 + 20, 10.0f);
  Walk(0.5f);
  EXPECT_EQ(F32(kTable + 40 + 12), 8.5f);  // three frame times in all
  EXPECT_EQ(F32(kTable + 40 + 20), 8.5f);
}

}  // namespace
