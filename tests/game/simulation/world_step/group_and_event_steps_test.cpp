// The group timers step and the player event sweep of the world step.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kGroups = 0x82AFE018;
constexpr uint32_t kSlotTable = 0x82CC7FA0;
constexpr uint32_t kListed = 0x82CC7FB8;
constexpr uint32_t kListedCount = 0x82CC80CC;
constexpr uint32_t kPlayerCount = 0x82CDFFE8;
constexpr uint32_t kSlotRecords = 0x82CDFFF4;

class GroupTimersTest : public GuestTest {
 protected:
  GroupTimersTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x820063D4, 2.5f);   // slow limit
    PlaceF32(0x8203BE20, 0.5f);   // speed factor
    PlaceF32(0x8203C544, 10.0f);  // fast speed
    PlaceF32(0x8203C460, 0.25f);  // grace
    PlaceU8(0x828BA56F, 0);
    PlaceF32(kGroups + 1044, -1.0f);
    PlaceF32(kGroups + 1048, -1.0f);
    PlaceU8(kGroups + 317, 0);
    PlaceU32(kPlayerCount, 0);
    PlaceU32(kListedCount, 0);
    for (uint32_t address :
         {0x8228F7A0u, 0x8228DB38u, 0x82257C98u, 0x8224E5F8u, 0x82270AC8u, 0x8227EF88u}) {
      doubles_[address] = std::make_unique<GuestDouble>(address);
    }
  }
  // Player 0 with its object in group g.
  uint32_t Player(uint8_t group, float timer, int32_t state_word = 0) {
    const uint32_t record = Alloc(19200), object = Alloc(37344);
    PlaceU32(record + 15328, static_cast<uint32_t>(state_word));
    PlaceU32(kSlotRecords, record);
    PlaceU32(kSlotTable, object);
    PlaceU8(object + 627, group);
    PlaceU8(object + 624, 4);
    PlaceF32(kGroups + 40 + 4 * group, timer);
    PlaceU8(kGroups + group, 0);
    PlaceU32(kPlayerCount, 1);
    return object;
  }
  void Step(float dt = 0.5f) {
    ctx.r3.u64 = kGroups;
    ctx.f1.f64 = dt;
    sub_82291A48(ctx, base());
  }
  const GuestDouble& Callee(uint32_t address) const { return *doubles_.at(address); }

  std::map<uint32_t, std::unique_ptr<GuestDouble>> doubles_;
  GuestDouble slot_record_{0x8232DA90, [](PPCContext& c, uint8_t* b) {
                             SetResult(c, rex::LoadU32(b, kSlotRecords + 4 * c.r4.u32));
                           }};
  float clock_ = 0;
  GuestDouble clock_double_{0x82238028,
                            [this](PPCContext& c, uint8_t*) { SetFloatResult(c, clock_); }};
};

TEST_F(GroupTimersTest, CountdownsEndEveryGroupWhenTheyRunOut) {
  struct Case {
    float first, second;
    float after_first, after_second;
    size_t ends;
  } cases[] = {
      {0.0f, -0.5f, -1.0f, -0.5f, 1},  // exactly zero still counts down; below zero is left
      {2.0f, 0.25f, 1.5f, -1.0f, 1},
      {0.25f, 0.1f, -1.0f, -1.0f, 2},  // both run out: two ends
      {0.5f, 0.75f, 0.0f, 0.25f, 0},   // reaching zero exactly is not running out
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    GuestDouble ends(0x8228DB38);
    PlaceF32(kGroups + 1044, c.first);
    PlaceF32(kGroups + 1048, c.second);
    Step(0.5f);
    EXPECT_EQ(F32(kGroups + 1044), c.after_first);
    EXPECT_EQ(F32(kGroups + 1048), c.after_second);
    EXPECT_EQ(ends.count(), c.ends);
    if (c.ends) {
      EXPECT_EQ(ends.calls()[0].u32(3), kGroups);
    }
  }
  EXPECT_EQ(Callee(0x8228F7A0).calls()[0].f[1], 0.5);
}

TEST_F(GroupTimersTest, PlayersFollowTheirGroupsRules) {
  struct Case {
    const char* what;
    uint8_t group;
    float timer;
    uint8_t mode_byte;
    uint8_t kind;       // object +624
    float state_timer;  // object +37312: non-zero with kind 1 holds the group
    bool rule;          // the group rule test
    float speed;
    float clock, due;
    int32_t state_word;
    bool updated;  // the player's group update runs
    bool rules_checked;
    float due_after, timer_after;
    uint8_t record_latch, group_latch;
    bool due_call;
  } cases[] = {
      {"no group", 15, 2.0f, 0, 4, 0, false, 0, 0, 0, 0, false, false, 0, 2.0f, 0, 0, false},
      {"timer at zero", 3, 0.0f, 0, 4, 0, false, 0, 0, 0, 0, false, false, 0, 0.0f, 0, 0, false},
      {"mode byte", 3, 2.0f, 1, 4, 0, true, 30, 5, 1, 0, true, false, 1, 2.0f, 0, 0, false},
      {"timer above the slow limit", 3, 3.0f, 0, 4, 0, true, 30, 5, 1, 0, true, false, 1, 3.0f, 0,
       0, false},
      {"due and fast", 3, 2.0f, 0, 4, 0, false, 30, 5, 1, 0, true, true, 2.0f, 2.0f, 0, 0, true},
      {"due and by the rule", 3, 2.0f, 0, 4, 0, true, 0, 5, 1, 0, true, true, 2.0f, 2.0f, 0, 0,
       true},
      {"due too recently", 3, 2.0f, 0, 4, 0, true, 0, 1.1f, 1, 0, true, true, 1, 2.0f, 0, 0, false},
      {"not due: a player state latches the record", 3, 2.0f, 0, 4, 0, true, 0, 0.5f, 1, 0, true,
       true, 1, 2.0f, 1, 0, false},
      {"not due, other state", 3, 2.0f, 0, 4, 0, true, 0, 0.5f, 1, 1, true, true, 1, 2.0f, 0, 0,
       false},
      {"held vehicle starts the grace", 3, 1.0f, 0, 1, 0.5f, false, 0, 5, 1, 0, true, true, 1,
       0.25f, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble update(0x82270AC8), rules(0x82257C98, [&](PPCContext&x, uint8_t*) {
      SetResult(x, c.rule ? 0x100 | 1 : 0x100);
    });
    GuestDouble due_call(0x8224E5F8);
    PlaceU8(0x828BA56F, c.mode_byte);
    PlaceU8(kGroups + 317, 0);
    const uint32_t object = Player(c.group, c.timer, c.state_word);
    PlaceU8(object + 624, c.kind);
    PlaceF32(object + 37312, c.state_timer);
    PlaceF32(object + 188, c.speed);
    PlaceVec3(object + 208, 0, 0, 0);
    PlaceF32(kGroups + 608, c.due);
    clock_ = c.clock;
    Step(0.5f);
    EXPECT_EQ(update.count(), c.updated ? 1u : 0u);
    if (c.updated) {
      EXPECT_EQ(update.calls()[0].u32(4), 0u);
      EXPECT_EQ(update.calls()[0].f[1], 0.5);
    }
    EXPECT_EQ(rules.count(), c.rules_checked ? 1u : 0u);
    if (c.group < 15) {
      EXPECT_EQ(F32(kGroups + 40 + 4 * c.group), c.timer_after);
      EXPECT_EQ(U8(kGroups + c.group), c.group_latch);
    }
    EXPECT_EQ(F32(kGroups + 608), c.due_after);
    EXPECT_EQ(U8(kGroups + 317), c.record_latch);
    ASSERT_EQ(due_call.count(), c.due_call ? 1u : 0u);
    if (c.due_call) {
      EXPECT_EQ(due_call.calls()[0].u32(4), c.group);
      EXPECT_EQ(due_call.calls()[0].f[1], 1.0);
    }
  }
}

TEST_F(GroupTimersTest, ALongGroupOfAPlayerVehicleIsCutToOneOnce) {
  const uint32_t object = Player(2, 4.0f);
  PlaceU8(object + 624, 1);
  PlaceU8(object + 604, 1);
  Step();
  EXPECT_EQ(F32(kGroups + 40 + 8), 1.0f);
  EXPECT_EQ(U8(kGroups + 317), 1);
  // The latch is set: a second long group keeps its time.
  PlaceF32(kGroups + 40 + 8, 4.0f);
  Step();
  EXPECT_EQ(F32(kGroups + 40 + 8), 4.0f);
}

TEST_F(GroupTimersTest, ListedBodiesAreTrackedWithoutPlayers) {
  PlaceU32(kListedCount, 2);
  PlaceU32(kListed, 0x82400000);
  PlaceU32(kListed + 4, 0x82404000);
  Step(0.25f);
  const GuestDouble& track = Callee(0x8227EF88);
  ASSERT_EQ(track.count(), 2u);
  EXPECT_EQ(track.calls()[1].u32(3), kGroups);
  EXPECT_EQ(track.calls()[1].u32(4), 0x82404000u + 19652);
  EXPECT_EQ(track.calls()[1].u32(5), 0x82404000u);
  EXPECT_EQ(track.calls()[1].f[1], 0.25);
  EXPECT_EQ(Callee(0x82270AC8).count(), 0u);
}

// The player event sweep.
constexpr uint32_t kEvents = kWorld + 1874784;
constexpr uint32_t kIdTable = kWorld + 100144;

class PlayerEventTest : public GuestTest {
 protected:
  PlayerEventTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8203C540, 0.5f);
    for (uint32_t k = 0; k < 6; ++k) PlaceF32(kEvents + 1640 + 4 * k, -1.0f);
  }
  void SetPresent(uint32_t id) {
    const uint32_t word = kIdTable + 247760 + 8 * (id / 64);
    rex::StoreU64(base(), word, rex::LoadU64(base(), word) | (uint64_t{1} << (id % 64)));
  }
};

TEST_F(PlayerEventTest, OnlyRunningSlotsAdvance) {
  GuestDouble advance(0x8229F1C8);
  PlaceU32(kEvents + 1740, 77);
  PlaceF32(kEvents + 1640 + 4, 0.0f);  // exactly zero: not running
  PlaceF32(kEvents + 1640 + 12, 0.5f);
  PlaceF32(kEvents + 1640 + 20, 2.0f);
  ctx.r3.u64 = kEvents;
  ctx.f1.f64 = 0.125;
  sub_8229F4F8(ctx, base());
  EXPECT_EQ(U32(kEvents + 1740), 0u);
  ASSERT_EQ(advance.count(), 2u);
  EXPECT_EQ(advance.calls()[0].u32(4), 3u);
  EXPECT_EQ(advance.calls()[1].u32(4), 5u);
  EXPECT_EQ(advance.calls()[1].f[1], 0.125);
}

TEST_F(PlayerEventTest, ASlotGrowsItsExtentSearchesBothListsAndRunsDown) {
  // Code 2: period 4, rate 3; strength 2, timer 0.75, extent 1, centre 10.
  PlaceU8(kEvents + 1744 + 1, 2);
  PlaceF32(0x82AA5258 + 8, 4.0f);
  PlaceF32(0x82AA5360 + 8, 3.0f);
  PlaceF32(kEvents + 1712 + 4, 2.0f);
  PlaceF32(kEvents + 1640 + 4, 0.75f);
  PlaceF32(kEvents + 1536 + 16, 10.0f);
  PlaceF32(kEvents + 1548 + 16, 1.0f);
  PlaceU32(0x82B55230, 11);  // static count
  PlaceU32(0x82B55234, 22);  // dynamic count
  std::vector<GuestCall> searches;
  GuestDouble search(0x82232998, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r8.u32, c.r5.u32 + 100);
    SetResult(c, c.r4.u32 + 8);
  });
  GuestDouble window(0x8229CBA0);
  ctx.r3.u64 = kEvents;
  ctx.r4.u64 = 1;
  ctx.f1.f64 = 0.5;
  sub_8229F1C8(ctx, base());
  // q = 1 / 8; progress = q * 0.75; extent = (q * 0.5) * 3 * 2 + 1 = 1.375.
  EXPECT_EQ(F32(kEvents + 1736), 0.09375f);
  EXPECT_EQ(F32(kEvents + 1548 + 16), 1.375f);
  ASSERT_EQ(search.count(), 2u);
  EXPECT_EQ(search.calls()[0].u32(3), kIdTable);
  EXPECT_EQ(search.calls()[0].u32(4), 0x82B358E0u);
  EXPECT_EQ(search.calls()[0].u32(5), 22u);
  EXPECT_EQ(search.calls()[0].f[1], 8.625);
  EXPECT_EQ(search.calls()[0].f[2], 11.375);
  EXPECT_EQ(search.calls()[1].u32(4), 0x82B2E690u);
  EXPECT_EQ(search.calls()[1].u32(5), 11u);
  ASSERT_EQ(window.count(), 2u);
  EXPECT_EQ(window.calls()[0].u32(4), 1u);
  EXPECT_EQ(window.calls()[0].u32(5), 0x82B358E8u);
  EXPECT_EQ(window.calls()[0].u32(6), 122u);
  EXPECT_EQ(window.calls()[1].u32(6), 111u);
  EXPECT_EQ(F32(kEvents + 1640 + 4), 0.25f);
  // The next advance runs the timer out: it is set to the spent value.
  ctx.r3.u64 = kEvents;
  ctx.r4.u64 = 1;
  ctx.f1.f64 = 0.5;
  sub_8229F1C8(ctx, base());
  EXPECT_EQ(F32(kEvents + 1640 + 4), -1.0f);
}

TEST_F(PlayerEventTest, AWindowOffersEachLiveUnhandledEntryOnce) {
  PlaceU8(kEvents + 1744 + 2, 0);
  PlaceF32(0x82AA5360, 1.5f);
  PlaceF32(kEvents + 1712 + 8, 2.0f);  // reach = 1.5 * 2 + 0.5 = 3.5
  struct Record {
    int16_t id;
    uint16_t side;
    int8_t kind;
    bool present, handled;
    bool offered, marked;
  } records[] = {
      {5, 0, 4, true, false, true, false},     {6, 0, 4, true, true, false, true},
      {7, 0, 4, false, false, false, false},   {8, 0, 9, true, false, false, true},
      {9, 1, 4, true, false, false, false},    {10, 1, 2, true, false, true, false},
      {70, 1, 0, true, false, true, false},    {-3, 0, 4, true, false, false, false},
      {2047, 0, 4, true, false, false, false}, {5, 0, 4, true, false, true, false},
  };
  const uint32_t window = Alloc(8 * 16);
  const uint32_t set = kEvents + 256 * 2;
  for (uint32_t w = 0; w < 32; ++w) rex::StoreU64(base(), set + 8 * w, 0);
  for (size_t r = 0; r < std::size(records); ++r) {
    const Record& rec = records[r];
    PlaceU16(window + 8 * r + 4, static_cast<uint16_t>(rec.id));
    PlaceU16(window + 8 * r + 6, rec.side);
    if (rec.id < 0 || rec.id >= 2008) continue;
    PlaceU8(kIdTable + 16 * rec.id + 12, static_cast<uint8_t>(rec.kind));
    if (rec.present) SetPresent(rec.id);
    if (rec.handled) {
      const uint32_t word = set + 8 * (rec.id / 64);
      rex::StoreU64(base(), word, rex::LoadU64(base(), word) | (uint64_t{1} << (rec.id % 64)));
    }
  }
  std::vector<uint32_t> offered;
  GuestDouble contact(0x8229A448, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r3.u32, kEvents);
    EXPECT_EQ(c.r4.u32, kIdTable + 16 * c.r5.u32);
    EXPECT_EQ(c.r6.u32, 2u);
    EXPECT_EQ(c.f1.f64, 12.25);
    offered.push_back(c.r5.u32);
  });
  ctx.r3.u64 = kEvents;
  ctx.r4.u64 = 2;
  ctx.r5.u64 = window;
  ctx.r6.u64 = std::size(records);
  sub_8229CBA0(ctx, base());
  // Entry 5 stands twice and is offered twice: the contact routine did not mark it.
  EXPECT_EQ(offered, (std::vector<uint32_t>{5, 10, 70, 5}));
  auto handled = [&](int id) {
    return (rex::LoadU64(base(), set + 8 * (id / 64)) >> (id % 64)) & 1;
  };
  EXPECT_EQ(handled(8), 1u);
  EXPECT_EQ(handled(5), 0u);
  EXPECT_EQ(handled(6), 1u);

  // An empty window offers nothing.
  offered.clear();
  ctx.r3.u64 = kEvents;
  ctx.r4.u64 = 2;
  ctx.r5.u64 = window;
  ctx.r6.u64 = 0;
  sub_8229CBA0(ctx, base());
  EXPECT_TRUE(offered.empty());
}

}  // namespace
