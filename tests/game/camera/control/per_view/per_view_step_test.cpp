// The per-frame step of a viewport's target record and its reset.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82CDC280 + 5440;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kLateInterest = 0x8200FDC0;
constexpr uint32_t kLateShare = 0x82044498;
constexpr uint32_t kMarkerInterest = 0x8204481C;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kRaceObjectCount = 0x82CDFFE8;

constexpr uint32_t kDisableSlot = 0x822EBBA8;
constexpr uint32_t kPositionUpdate = 0x82231788;
constexpr uint32_t kPoolUpkeep = 0x8234DDD0;
constexpr uint32_t kSlotRoutine = 0x823011C8;
constexpr uint32_t kKind4Routine = 0x82301460;
constexpr uint32_t kGroupRefresh = 0x82301AC8;
constexpr uint32_t kRelease = 0x82301E08;
constexpr uint32_t kResetSlots = 0x822EB4C8;
constexpr uint32_t kPoolReset = 0x82347CD0;
constexpr uint32_t kRegisterTagged = 0x823016D0;
constexpr uint32_t kCarLookup = 0x8223D0B0;
constexpr uint32_t kRegister = 0x822EB578;
constexpr uint32_t kGoneSlot = 0x82400000;  // slot 6 of the race objects in these tests

uint32_t SlotAt(uint32_t i) { return kRecord + 752 + 96 * i; }

class PerViewStepTest : public GuestTest {
 protected:
  PerViewStepTest() {
    PlaceF32(kZero, 0.125f);
    PlaceF32(kOne, 1.5f);
    PlaceF32(kLateInterest, 2.5f);
    PlaceF32(kLateShare, 0.75f);
    PlaceF32(kMarkerInterest, 3.5f);
    PlaceU8(kRecord + 5430, 1);
    PlaceU8(kRecord + 5429, 9);
    PlaceU32(kRecord + 5404, 7);
    PlaceU32(kRecord, kRecord);  // empty group list
    table = Alloc(32);
    PlaceU32(table + 24, kGoneSlot);
  }

  // A slot whose entity stands for a fresh race object of the given kind.
  uint32_t PlaceSlot(uint32_t i, int8_t kind, int32_t id = 0, float covered = 0, float length = 1) {
    const uint32_t slot = SlotAt(i), entity = Alloc(16), target = Alloc(1024), body = Alloc(64),
                   route = Alloc(16384);
    PlaceU8(slot + 76, 0);
    PlaceU32(slot + 72, static_cast<uint32_t>(id));
    PlaceF32(slot + 68, -9.0f);
    PlaceU32(slot + 80, entity);
    PlaceU32(entity + 8, target);
    PlaceU8(entity + 12, static_cast<uint8_t>(kind));
    PlaceU8(entity + 14, 0);
    PlaceU32(target, table);
    PlaceU32(target + 516, body);
    PlaceU8(target + 597, 0);
    PlaceU32(target + 6912, route);
    PlaceF32(route + 13372, length);
    PlaceF32(route + 13376, covered);
    return target;
  }
  void Step() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kRecord;
    sub_823147E8(ctx, base());
  }

  uint32_t table = 0;
  std::vector<uint32_t> gone_targets;
  CallOrder order;
  GuestDouble gone{kGoneSlot, [this](PPCContext& c, uint8_t*) {
                     bool is_gone = false;
                     for (uint32_t t : gone_targets) is_gone |= t == c.r3.u32;
                     SetResult(c, is_gone ? 1 : 0);
                   }};
  GuestDouble disable{kDisableSlot};
  GuestDouble position{kPositionUpdate};
  GuestDouble upkeep{kPoolUpkeep, order.Recorder("upkeep")};
  GuestDouble slot_routine{kSlotRoutine};
  GuestDouble kind4{kKind4Routine};
  GuestDouble refresh{kGroupRefresh, order.Recorder("refresh")};
};

TEST_F(PerViewStepTest, AnInactiveRecordIsLeftAlone) {
  PlaceU8(kRecord + 5430, 0);
  PlaceU32(kRecord + 5408, 1);
  PlaceSlot(0, 5);
  Step();
  EXPECT_EQ(U8(kRecord + 5429), 9);
  EXPECT_EQ(F32(SlotAt(0) + 68), -9.0f);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(gone.count(), 0u);
}

TEST_F(PerViewStepTest, SlotsAreSkippedDisabledOrUpdated) {
  PlaceSlot(0, 5);
  PlaceU8(SlotAt(0) + 76, 1);  // disabled
  PlaceSlot(1, 5);
  PlaceU32(SlotAt(1) + 80, 0);  // no entity
  PlaceSlot(2, 5);
  PlaceU8(U32(SlotAt(2) + 80) + 14, 1);         // inactive entity
  const uint32_t current = PlaceSlot(3, 5, 7);  // the current entry: no gone test
  gone_targets.push_back(current);
  const uint32_t gone_one = PlaceSlot(4, 5, 1);
  gone_targets.push_back(gone_one);
  const uint32_t fixed = PlaceSlot(5, 5, 2);
  PlaceU8(fixed + 597, 1);
  PlaceU32(kRecord + 5408, 6);
  Step();

  EXPECT_EQ(U8(kRecord + 5429), 0);
  for (uint32_t i : {0u, 1u, 2u, 4u}) EXPECT_EQ(F32(SlotAt(i) + 68), -9.0f) << i;
  for (uint32_t i : {3u, 5u}) EXPECT_EQ(F32(SlotAt(i) + 68), 1.5f) << i;
  ASSERT_EQ(gone.count(), 2u);
  EXPECT_EQ(gone.calls()[0].u32(3), gone_one);
  EXPECT_EQ(gone.calls()[1].u32(3), fixed);
  ASSERT_EQ(disable.count(), 1u);
  EXPECT_EQ(disable.calls()[0].u32(3), kRecord);
  EXPECT_EQ(disable.calls()[0].u32(4), SlotAt(4));
  ASSERT_EQ(position.count(), 1u) << "the fixed target's slot keeps its position";
  EXPECT_EQ(position.calls()[0].u32(4), SlotAt(3));
  EXPECT_EQ(position.calls()[0].u32(5), U32(current + 516) + 48);
  EXPECT_EQ(order.names, (std::vector<std::string>{"upkeep"}));
}

TEST_F(PerViewStepTest, ASlotCountBeyondTheTableStopsAtItsEnd) {
  for (uint32_t i = 0; i < 48; ++i) PlaceSlot(i, 3, 7);
  // The words after the table would be slot 48 onwards: make them look usable.
  PlaceU32(kRecord + 5408, 0x7FFFFFFF);
  Step();
  EXPECT_EQ(order.names, (std::vector<std::string>{"upkeep"}));
  for (uint32_t i = 0; i < 48; ++i) ASSERT_EQ(F32(SlotAt(i) + 68), 0.125f) << i;
}

TEST_F(PerViewStepTest, InterestByKind) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int8_t kind;
    float covered, length;
    float interest;
    size_t routine, kind4_routine;
  } cases[] = {
      {0, 0.5f, 1, 1.5f, 1, 0}, {1, 3, 4, 1.5f, 1, 0},    // a share equal to the limit
      {2, 3.2f, 4, 2.5f, 1, 0}, {2, nan, 4, 1.5f, 1, 0},  // an unordered share
      {3, 0, 1, 0.125f, 0, 0},  {4, 0, 1, 1.5f, 1, 1},    {5, 0, 1, 1.5f, 1, 0},
      {6, 0, 1, 0.125f, 0, 0},  {7, 0, 1, 3.5f, 0, 0},    {8, 0, 1, 3.5f, 0, 0},
      {9, 0, 1, 0.125f, 0, 0},  {-1, 0, 1, 0.125f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    PlaceSlot(0, c.kind, 0, c.covered, c.length);
    const size_t routine = slot_routine.count(), k4 = kind4.count();
    ctx.r3.u64 = SlotAt(0);
    sub_823143A0(ctx, base());
    EXPECT_EQ(F32(SlotAt(0) + 68), c.interest);
    EXPECT_EQ(slot_routine.count() - routine, c.routine);
    EXPECT_EQ(kind4.count() - k4, c.kind4_routine);
  }
}

TEST_F(PerViewStepTest, EndOfStepClearsScoresAndRefreshesEveryGroupInUse) {
  const uint32_t g0 = kRecord + 112, g3 = kRecord + 112 + 64 * 3;
  PlaceU32(kRecord, g3 + 20);
  PlaceU32(g3 + 20, g0 + 20);
  PlaceU32(g0 + 20, kRecord);
  for (uint32_t j = 0; j < 10; ++j) PlaceF32(kRecord + 5360 + 4 * j, 4.0f);
  ctx.r3.u64 = kRecord;
  sub_82314788(ctx, base());
  for (uint32_t j = 0; j < 10; ++j) EXPECT_EQ(U32(kRecord + 5360 + 4 * j), 0u) << j;
  ASSERT_EQ(refresh.count(), 2u);
  EXPECT_EQ(refresh.calls()[0].u32(3), kRecord);
  EXPECT_EQ(refresh.calls()[0].u32(4), g3);
  EXPECT_EQ(refresh.calls()[1].u32(4), g0);
}

class PerViewResetTest : public PerViewStepTest {
 protected:
  PerViewResetTest() {
    target = Alloc(8192);
    route = Alloc(16384);
    PlaceU8(target + 627, 0x42);
    PlaceU32(target + 6912, route);
    for (uint32_t k = 0; k < 48; ++k) PlaceU8(SlotAt(k) + 76, 0);
  }
  void Reset() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = target;
    sub_823144E0(ctx, base());
  }
  uint32_t target = 0, route = 0;
  GuestDouble release{kRelease, order.Recorder("release")};
  GuestDouble reset_slots{kResetSlots, order.Recorder("reset slots")};
  GuestDouble pool_reset{kPoolReset, order.Recorder("pool reset")};
  GuestDouble tagged{kRegisterTagged, order.Recorder("register tagged")};
  GuestDouble cars{kCarLookup,
                   [](PPCContext& c, uint8_t*) { SetResult(c, 0x82700000 + c.r4.u32); }};
  GuestDouble register_one{kRegister, order.Recorder("register")};
};

TEST_F(PerViewResetTest, ResetsTheRecordForTheFollowedTarget) {
  PlaceU8(kAlternateFlow, 0);
  PlaceU32(kRaceObjectCount, 2);
  PlaceU32(route + 15328, 0);
  for (int round = 0; round < 2; ++round) {
    order.names.clear();
    for (uint32_t a = 5404; a < 5428; a += 4) PlaceU32(kRecord + a, 0xDBDBDBDB);
    PlaceU8(kRecord + 5430, round == 0 ? 0 : 0xDB);
    Reset();
    EXPECT_EQ(ctx.r3.u64, 1u);
    std::vector<std::string> expected;
    if (round == 1) expected = {"release", "reset slots"};
    for (const char* name : {"pool reset", "register", "register"}) expected.push_back(name);
    EXPECT_EQ(order.names, expected);
    EXPECT_EQ(U32(kRecord + 5400), target);
    EXPECT_EQ(static_cast<int32_t>(U32(kRecord + 5404)), -1);
    for (uint32_t a : {5408u, 5412u, 5416u, 5420u, 5424u}) EXPECT_EQ(U32(kRecord + a), 0u) << a;
    EXPECT_EQ(U8(kRecord + 5428), 0x42);
    EXPECT_EQ(U8(kRecord + 5430), 1);
    for (uint32_t k = 0; k < 48; ++k) ASSERT_EQ(U8(SlotAt(k) + 76), 1) << k;
  }
  EXPECT_EQ(register_one.calls()[0].u32(4), 0x82700000u);
  EXPECT_EQ(register_one.calls()[1].u32(4), 0x82700001u);
  EXPECT_EQ(cars.calls()[0].u32(3), 0x82AFE6E0u);
}

TEST_F(PerViewResetTest, RegistrationDependsOnTheFlowRouteWordAndObjectCount) {
  struct Case {
    const char* what;
    uint8_t alternate;
    uint32_t route_word;
    int32_t count;
    bool tagged;
    size_t registered;
    uint32_t first;
  } cases[] = {
      {"alternate flow: only the followed target", 1, 1, 5, false, 1, 0},
      {"route word set: tagged objects too", 0, 1, 1, true, 1, 0x82700000},
      {"no race objects", 0, 0, 0, false, 0, 0},
      {"a negative count", 0, 0, -3, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(kAlternateFlow, c.alternate);
    PlaceU32(route + 15328, c.route_word);
    PlaceU32(kRaceObjectCount, static_cast<uint32_t>(c.count));
    const size_t tagged_before = tagged.count(), registered = register_one.count();
    Reset();
    EXPECT_EQ(tagged.count() - tagged_before, c.tagged ? 1u : 0u);
    ASSERT_EQ(register_one.count() - registered, c.registered);
    if (c.registered) {
      EXPECT_EQ(register_one.calls().back().u32(3), kRecord);
      EXPECT_EQ(register_one.calls().back().u32(4), c.alternate ? target : c.first);
    }
  }
}

}  // namespace
