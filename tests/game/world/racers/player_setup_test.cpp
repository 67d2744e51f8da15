// Per-player set-up over a doubled file reader: start, pump, load requests, arrival of the
// slot's own item and of other items, and the re-entry through the player record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kPlayers = 0x82CE0030;
constexpr uint32_t kClock = 0x82846660;
constexpr float kZeroValue = 0.0625f;  // the image's start value, placed inexact
constexpr float kInterval = 2.5f;

class PlayerSetupTest : public GuestTest {
 protected:
  PlayerSetupTest() {
    PlaceF32(0x82000B30, kZeroValue);
    PlaceF32(0x8202C4B8, kInterval);
    PlaceF32(kClock, 100.0f);
    slot = Alloc(3672);
    for (uint32_t k = 0; k < 6; ++k) {
      PlaceU32(Item(k), 0xA0000000u + k);
      PlaceU32(Item(k) + 4, 0xB0000000u + k);
      PlaceU32(Item(k) + 24, 0x40000000u + 0x100 * k);
    }
  }
  uint32_t Item(uint32_t k) const { return slot + 3448 + 32 * k; }
  // Runs one step; `load_result` is what the load starter answers.
  uint32_t Step(int32_t player, uint8_t load_result = 1) {
    order.names.clear();
    GuestDouble build(0x820D2DC8, order.Recorder("build", [this](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(c.r3.u32, slot);
      built_for = c.r4.s32;
      rex::StoreU8(b, slot + 3664, 2);
      rex::StoreU32(b, slot + 3648, Item(2));
    }));
    GuestDouble pump(0x8210DE48, order.Recorder("pump", [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, slot + 1208);
    }));
    GuestDouble load(0x820D2CB8,
                     order.Recorder("load", [this, load_result](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r3.u32, slot);
                       SetResult(c, 0xFFFFFF00u | load_result);  // only the low byte answers
                     }));
    GuestDouble prepare(0x82173AF8, order.Recorder("prepare", [this](PPCContext& c, uint8_t*) {
      prepared.push_back(c.r3.u32);
    }));
    GuestDouble apply(0x820D3040, order.Recorder("apply", [this](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, slot);
    }));
    ctx.r3.u64 = slot;
    ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(player));
    sub_820E2CE0(ctx, base());
    return ctx.r3.u32;
  }
  using Names = std::vector<std::string>;

  uint32_t slot = 0;
  int32_t built_for = -1;
  std::vector<uint32_t> prepared;
  CallOrder order;
};

TEST_F(PlayerSetupTest, AStartRequestBindsTheRecordAndLoadsInTheSameCall) {
  for (int32_t start : {1, 56}) {
    for (int32_t player : {0, 1}) {
      SCOPED_TRACE(testing::Message() << start << " player " << player);
      PlaceU32(slot + 3440, static_cast<uint32_t>(start));
      PlaceU32(slot + 1200, 0);
      PlaceU32(slot + 1204, 0);
      // Finished: the pump follows the clock test, against the reference the start sets.
      PlaceU8(slot + 3667, 1);
      PlaceF32(slot + 3640, -50.0f);
      PlaceF32(kClock, 1.0f);
      EXPECT_EQ(Step(player), 0u);
      EXPECT_EQ(order.names, (Names{"build", "load"}));
      EXPECT_EQ(built_for, player);
      EXPECT_EQ(U32(slot + 3644), kPlayers + 19200u * static_cast<uint32_t>(player));
      EXPECT_EQ(U32(slot + 3440), 28u);
      // The selected item's id (item 2) and the image value's raw bits.
      EXPECT_EQ(U32(slot + 1200), 0xA0000002u);
      EXPECT_EQ(U32(slot + 1204), 0xB0000002u);
      EXPECT_EQ(F32(slot + 3640), kZeroValue);
    }
  }
}

TEST_F(PlayerSetupTest, AnIdleStateAnswersOneAndTouchesNothing) {
  for (int32_t state : {0, 2, 27, 29, 55, 57, -1}) {
    SCOPED_TRACE(state);
    PlaceU32(slot + 3440, static_cast<uint32_t>(state));
    PlaceU32(slot + 3656, Item(1));
    EXPECT_EQ(Step(0), 1u);
    EXPECT_TRUE(order.names.empty());
    EXPECT_EQ(U32(slot + 3440), static_cast<uint32_t>(state));
    EXPECT_EQ(U32(slot + 3644), 0u);
  }
}

TEST_F(PlayerSetupTest, TheReaderIsPumpedWhileLoadingOrWhenTheIntervalHasPassed) {
  struct Case {
    const char* name;
    uint8_t finished;
    float clock;
    bool pumps;
  };
  // The reference is 100; the interval 2.5.
  const Case cases[] = {
      {"loads pending", 0, 100.0f, true},
      {"finished, interval not reached", 1, 102.0f, false},
      {"finished, exactly the interval", 1, 102.5f, false},
      {"finished, interval passed", 1, 102.75f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(slot + 3440, 28);
    PlaceF32(slot + 3640, 100.0f);
    PlaceU8(slot + 3667, c.finished);
    PlaceU32(slot + 3416, 1);  // the reader is busy: no load is asked for
    PlaceF32(kClock, c.clock);
    EXPECT_EQ(Step(0), 0u);
    EXPECT_EQ(order.names, c.pumps ? Names{"pump"} : Names{});
  }
}

TEST_F(PlayerSetupTest, WithNothingInFlightTheNextLoadIsAskedForUntilNoneIsPending) {
  PlaceU32(slot + 3440, 28);
  PlaceU32(slot + 3416, 0);
  EXPECT_EQ(Step(0, 1), 0u);
  EXPECT_EQ(order.names, (Names{"pump", "load"}));
  EXPECT_EQ(U8(slot + 3667), 0);

  EXPECT_EQ(Step(0, 0), 1u);
  EXPECT_EQ(U8(slot + 3667), 1);
  // Finished and idle: still state 28, still answering 1.
  PlaceF32(slot + 3640, 99.0f);
  EXPECT_EQ(Step(0, 0), 1u);
  EXPECT_EQ(order.names, (Names{"load"}));
  EXPECT_EQ(U32(slot + 3440), 28u);
}

TEST_F(PlayerSetupTest, AnArrivedItemIsPreparedAndOnlyTheSlotsOwnIsApplied) {
  struct Case {
    const char* name;
    uint32_t item;
    uint8_t ready;
    uint32_t request;
    Names calls;
    bool processed;
  };
  const Case cases[] = {
      {"own item arrived", 2, 1, 7, {"pump", "prepare", "apply"}, true},
      {"other item arrived", 4, 1, 7, {"pump", "prepare"}, true},
      {"not arrived", 2, 0, 7, {"pump"}, false},
      {"ready without a request", 2, 1, 0, {"pump"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepared.clear();
    PlaceU32(slot + 3440, 28);
    PlaceU32(slot + 3648, Item(2));
    PlaceU32(slot + 3656, Item(c.item));
    PlaceU8(Item(c.item) + 28, c.ready);
    PlaceU32(Item(c.item) + 12, c.request);
    EXPECT_EQ(Step(0), 0u);
    EXPECT_EQ(order.names, c.calls);
    if (c.processed) {
      EXPECT_EQ(prepared, std::vector<uint32_t>{0x40000000u + 0x100 * c.item});
      EXPECT_EQ(U32(Item(c.item) + 12), 0u);
      EXPECT_EQ(U32(slot + 3656), 0u);
    } else {
      EXPECT_EQ(U32(Item(c.item) + 12), c.request);
      EXPECT_EQ(U32(slot + 3656), Item(c.item));
    }
  }
}

TEST_F(PlayerSetupTest, ReentryCopiesTheReadyByteAndStepsForTheRecordsViewport) {
  const uint32_t player = kPlayers + 19200;
  for (uint8_t ready : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(ready));
    PlaceU32(slot + 3440, 1);
    PlaceU32(slot + 3644, player);
    PlaceU32(slot + 3648, Item(3));
    PlaceU8(Item(3) + 28, ready);
    PlaceU8(player + 15216, 0x5A);
    PlaceU8(player + 15217, 0x5A);
    PlaceU32(player + 19168, 1);
    int32_t stepped_for = -1;
    GuestDouble step(0x820E2CE0, [&](PPCContext& c, uint8_t*) {
      EXPECT_EQ(c.r3.u32, slot);
      stepped_for = c.r4.s32;
      SetResult(c, 1);
    });
    ctx.r3.u64 = slot;
    sub_820E2E70(ctx, base());
    EXPECT_EQ(ctx.r3.u32, 1u);
    EXPECT_EQ(stepped_for, 1);
    EXPECT_EQ(U8(player + 15216), ready);
    EXPECT_EQ(U8(player + 15217), ready);
  }
}

}  // namespace

namespace {

class PlayerSlotBlockTest : public GuestTest {
 protected:
  PlayerSlotBlockTest() {
    holder = Alloc(16);
    game_object = Alloc(16);
    table = Alloc(512);
    record = Alloc(128);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, game_object);
    PlaceU32(game_object, table);
    PlaceU32(table + 432, 0x82FF0100);
  }
  uint32_t holder = 0, game_object = 0, table = 0, record = 0;
};

TEST_F(PlayerSlotBlockTest, TheStepResetsTheSlotsTheModesAskFor) {
  constexpr uint32_t kBlock = 0x826B2318;
  struct Case {
    const char* name;
    uint8_t mode, reset_all, block_flag;
    uint32_t players;
    std::vector<uint32_t> slots;
    bool load_record;
  };
  const Case cases[] = {
      {"nothing to do", 0, 0, 0, 2, {}, false},
      {"flag alone: slot 0", 0, 1, 1, 2, {kBlock}, false},
      {"mode without reset: load record only", 1, 0, 0, 2, {}, true},
      {"mode with reset, highest first", 1, 1, 0, 2, {kBlock + 3672, kBlock}, true},
      {"mode with reset and flag", 1, 1, 1, 1, {kBlock}, false},
      {"a count past the two slots", 1, 1, 1, 3, {kBlock + 3672, kBlock}, false},
      {"no local players", 1, 1, 1, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> slots;
    int load_records = 0;
    GuestDouble method(0x82FF0100, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, game_object);
      SetResult(x, record);
    });
    GuestDouble slot(0x820D2968, [&](PPCContext& x, uint8_t*) { slots.push_back(x.r3.u32); });
    GuestDouble load(0x820C8C18, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, kBlock + 7344);
      ++load_records;
    });
    PlaceU8(0x828BA56F, c.mode);
    PlaceU8(record + 74, c.reset_all);
    PlaceU8(kBlock + 7385, c.block_flag);
    PlaceU32(0x82CE000C, c.players);
    PlaceU32(kBlock + 7380, 0);
    ctx.r3.u64 = kBlock;
    sub_820DDAE0(ctx, base());
    EXPECT_EQ(slots, c.slots);
    EXPECT_EQ(load_records, c.load_record ? 1 : 0);
    EXPECT_EQ(U32(kBlock + 7380), 56u);
  }
}

}  // namespace
