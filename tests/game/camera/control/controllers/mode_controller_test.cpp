// The controller that runs the camera-mode controller, its reset, and the small controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;  // viewport 1
constexpr uint32_t kModes = kRecord + 304;
constexpr uint32_t kPerView1 = 0x82CDC280 + 5440;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kFrameTimeStep = 0x828BA578;
constexpr uint32_t kCueTwo = 0x828BA586;
constexpr uint32_t kStateImageLocked = 0x82AB6FB1;
constexpr uint32_t kVantageList = 0x82AB1E30;
constexpr uint32_t kLookAt1 = 0x82AB1E3C;
constexpr uint32_t kScriptPhase = 0x82AB1E44;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kQueryFlag1 = 0x82CDEFD0 + 704;

constexpr uint32_t kPerViewReset = 0x823144E0;
constexpr uint32_t kLeaveAll = 0x822EFB38;
constexpr uint32_t kModeLeave = 0x822EBD00;
constexpr uint32_t kReleaseEntries = 0x82301E08;
constexpr uint32_t kSetWord40 = 0x82363CE0;
constexpr uint32_t kScriptStep = 0x82320C88;
constexpr uint32_t kModeUpdate = 0x822EBCA8;
constexpr uint32_t kTableLookup = 0x822EC040;
constexpr uint32_t kSwitchController = 0x820A38E8;
constexpr uint32_t kSelfActivate = 0x822F50B0;

// Class-table slots of the views, the modes and the machine in these tests.
constexpr uint32_t kOwnViewSlot2 = 0x82400000;
constexpr uint32_t kModeActivate = 0x82400010;
constexpr uint32_t kModeEvent = 0x82400020;
constexpr uint32_t kMachineRequest = 0x82400030;

class ModeControllerTest : public GuestTest {
 protected:
  ModeControllerTest() {
    PlaceF32(kZero, 0.125f);
    PlaceF32(kFrameTimeStep, 0.03125f);
    PlaceU32(kRecord + 11892, 1);
    PlaceU32(kModes, kPerView1);
    PlaceU32(kModes + 532, 1);
    PlaceU32(kRecord + 936, 0);
    PlaceU8(kModes + 16, 0);
    PlaceU32(kModes + 540, 0);
    const uint32_t view_table = Alloc(16), mode_table = Alloc(32), machine_table = Alloc(32);
    PlaceU32(kModes + 32, view_table);
    PlaceU32(view_table + 8, kOwnViewSlot2);
    for (uint32_t m : {128u, 176u, 368u, 408u}) PlaceU32(kModes + m, mode_table);
    PlaceU32(mode_table, kModeActivate);
    PlaceU32(mode_table + 16, kModeEvent);
    PlaceU32(kRecord, machine_table);
    PlaceU32(machine_table + 12, kMachineRequest);
  }
  void Send(uint32_t code, uint32_t event = 0, uint32_t data = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kRecord + 1536;
    ctx.r4.u64 = code;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = data;
    sub_82320D18(ctx, base());
  }

  CallOrder order;
  GuestDouble per_view_reset{kPerViewReset, order.Recorder("per-view reset")};
  GuestDouble leave_all{kLeaveAll, order.Recorder("leave all")};
  GuestDouble mode_leave{kModeLeave, order.Recorder("mode leave")};
  GuestDouble release{kReleaseEntries, order.Recorder("release")};
  GuestDouble set_word{kSetWord40, order.Recorder("set word")};
  GuestDouble script_step{kScriptStep, order.Recorder("script step")};
  GuestDouble mode_update{kModeUpdate, order.Recorder("mode update")};
  GuestDouble lookup{kTableLookup, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82520000); }};
  GuestDouble switch_controller{kSwitchController, order.Recorder("switch")};
  GuestDouble self_activate{kSelfActivate, order.Recorder("self activate")};
  GuestDouble own_view{kOwnViewSlot2, order.Recorder("own view")};
  GuestDouble activate{kModeActivate, order.Recorder("activate")};
  GuestDouble mode_event{kModeEvent, order.Recorder("mode event")};
  GuestDouble request{kMachineRequest, order.Recorder("request")};
};

TEST_F(ModeControllerTest, UnknownMessagesAndEventsDoNothing) {
  PlaceU32(kModes + 540, kModes + 128);
  for (uint32_t code : {0u, 1u, 6u, 9u}) Send(code, 28, 1);
  for (uint32_t event : {0u, 5u, 7u, 26u, 31u, 37u, 45u, 100u}) Send(5, event, 1);
  PlaceU32(kModes + 540, 0);
  Send(5, 28, 1);  // no current mode yet
  Send(4);         // no script, not running
  EXPECT_TRUE(order.names.empty());
}

TEST_F(ModeControllerTest, FrameStepsTheScriptAndTheRunningMode) {
  struct Case {
    uint32_t script;
    uint8_t running;
    std::vector<std::string> calls;
  } cases[] = {{0x82510000, 0, {"script step"}},
               {0, 1, {"mode update"}},
               {0x82510000, 1, {"script step", "mode update"}}};
  for (const Case& c : cases) {
    order.names.clear();
    PlaceU32(kRecord + 936, c.script);
    PlaceU8(kModes + 16, c.running);
    Send(4);
    EXPECT_EQ(order.names, c.calls);
  }
  EXPECT_EQ(script_step.calls()[0].u32(3), kRecord + 932);
  EXPECT_EQ(mode_update.calls()[0].u32(3), kModes);
  EXPECT_EQ(mode_update.calls()[0].f[1], 0.03125);
}

TEST_F(ModeControllerTest, EnterResetsTheTargetRecordAndTheModeController) {
  struct Case {
    int32_t local_players;
    uint32_t player_record;
  } cases[] = {{2, 0x82B552D0 + 37344}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local_players);
    order.names.clear();
    PlaceU32(kLocalPlayerCount, static_cast<uint32_t>(c.local_players));
    PlaceU32(kQueryFlag1, 0x77);
    PlaceU32(kLookAt1, 0xDBDBDBDB);
    for (uint32_t a : {112u, 512u}) PlaceU8(kModes + a, 0xDB);
    Send(3, 0, 0x99);
    EXPECT_EQ(order.names, (std::vector<std::string>{"per-view reset", "own view", "activate"}));
    EXPECT_EQ(per_view_reset.calls().back().u32(3), kPerView1);
    EXPECT_EQ(per_view_reset.calls().back().u32(4), 0x99u);
    EXPECT_EQ(own_view.calls().back().u32(3), kModes + 32);
    EXPECT_EQ(U8(kModes + 16), 1);
    EXPECT_EQ(U8(kModes + 112), 0);
    EXPECT_EQ(U8(kModes + 512), 0);
    EXPECT_EQ(F32(kModes + 528), 0.125f);
    EXPECT_EQ(lookup.calls().back().u32(3), 0x82CC8E80u);
    EXPECT_EQ(lookup.calls().back().u32(4), 4u);
    EXPECT_EQ(U32(kVantageList), 0x82520000u);
    EXPECT_EQ(U32(kModes + 480), kPerView1);
    EXPECT_EQ(U32(kModes + 536), c.player_record);
    EXPECT_EQ(U32(kModes + 540), kModes + 128);
    EXPECT_EQ(activate.calls().back().u32(3), kModes + 128);
    EXPECT_EQ(activate.calls().back().u32(4), 0u);
    EXPECT_EQ(U32(kModes + 176 + 16), 1u);
    EXPECT_EQ(U32(kModes + 176 + 8), kModes);
    EXPECT_EQ(static_cast<int32_t>(U32(kModes + 176 + 168)), -1);
    EXPECT_EQ(U32(kLookAt1), 0u);
    EXPECT_EQ(U32(kModes + 544), 0x77u);
    EXPECT_EQ(U32(kQueryFlag1), 1u);
  }
  // A second enter without a leave saves the 1 the first one wrote.
  Send(3, 0, 0x99);
  EXPECT_EQ(U32(kModes + 544), 1u);
}

TEST_F(ModeControllerTest, LeaveHandsBackInOrder) {
  for (uint8_t locked : {0, 1}) {
    order.names.clear();
    PlaceU8(kStateImageLocked, locked);
    PlaceU8(kCueTwo, 0);
    Send(2);
    std::vector<std::string> expected{"leave all", "mode leave", "release"};
    if (!locked) expected.push_back("set word");
    EXPECT_EQ(order.names, expected);
    EXPECT_EQ(U8(kCueTwo), 1);
  }
  EXPECT_EQ(mode_leave.calls()[0].u32(3), kModes);
  EXPECT_EQ(release.calls()[0].u32(3), kPerView1);
  EXPECT_EQ(set_word.calls()[0].u32(3), 0x82AB6F80u);
  EXPECT_EQ(set_word.calls()[0].u32(4), 1u);
}

TEST_F(ModeControllerTest, EventsGoToTheCurrentModeOrToOtherControllers) {
  PlaceU32(kModes + 540, kModes + 368);  // mode 2 current
  struct Case {
    uint32_t event;
    uint32_t code;  // mode event code
    uint32_t data;
  } to_mode[] = {{27, 12, 0},   {28, 1, 0x55}, {29, 3, 0x55}, {30, 4, 0x55},
                 {33, 5, 0x55}, {35, 8, 0x55}, {36, 11, 0x55}};
  for (const Case& c : to_mode) {
    SCOPED_TRACE(c.event);
    Send(5, c.event, 0x55);
    const auto& call = mode_event.calls().back();
    EXPECT_EQ(call.u32(3), kModes + 368);
    EXPECT_EQ(call.u32(4), c.code);
    EXPECT_EQ(call.u32(5), c.data);
  }
  Send(5, 38, 0x66);
  EXPECT_EQ(mode_event.calls().back().u32(3), kModes + 176) << "mode 1 whatever is current";
  EXPECT_EQ(mode_event.calls().back().u32(4), 13u);
  EXPECT_EQ(mode_event.calls().back().u32(5), 0x66u);

  struct Switch {
    uint32_t event;
    uint64_t key;
    uint32_t arg;
  } switches[] = {{16, 0xBA38E6DC828A38A1, 0},
                  {17, 0xAC61A9EFC4C57F1E, 0},
                  {20, 0xBA38E63A96099FBF, 0x55},
                  {44, 0xAC61A9EFC4C57F1E, 0}};
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.event);
    Send(5, s.event, 0x55);
    const auto& call = switch_controller.calls().back();
    EXPECT_EQ(call.u32(3), kRecord);
    EXPECT_EQ(call.arg(4), s.key);
    EXPECT_EQ(call.u32(5), s.arg);
    EXPECT_EQ(call.u32(6), 0u);
  }
  ASSERT_EQ(request.count(), 1u);
  EXPECT_EQ(request.calls()[0].u32(3), kRecord);
  EXPECT_EQ(request.calls()[0].u32(4), 44u);
  EXPECT_EQ(request.calls()[0].u32(5), 0x55u);

  Send(5, 34);
  EXPECT_EQ(U32(kModes + 540), kModes + 408);
  EXPECT_EQ(activate.calls().back().u32(3), kModes + 408);
  EXPECT_EQ(activate.calls().back().u32(4), 0u);

  Send(5, 6);
  EXPECT_EQ(self_activate.calls().back().u32(3), kRecord + 9020);
  EXPECT_EQ(self_activate.calls().back().u32(4), 0u);
  EXPECT_EQ(self_activate.calls().back().u32(5), 1u);
}

class SmallControllerTest : public ModeControllerTest {
 protected:
  void SendSmall(uint32_t code, uint32_t object = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kRecord + 1440;
    ctx.r4.u64 = code;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = object;
    ctx.r7.u64 = 0;
    sub_82321410(ctx, base());
  }
};

TEST_F(SmallControllerTest, EnterKeepsThePreviousKeyAndLooksUpTheKey4Script) {
  const uint32_t previous = Alloc(32);
  rex::StoreU64(base(), previous + 8, 0x0123456789ABCDEFull);
  PlaceU32(kVantageList, 0xDBDBDBDB);
  SendSmall(3, previous);
  EXPECT_EQ(rex::LoadU64(base(), kRecord + 1440 + 24), 0x0123456789ABCDEFull);
  EXPECT_EQ(U32(kVantageList), 0x82520000u);
  SendSmall(3, 0);
  EXPECT_EQ(rex::LoadU64(base(), kRecord + 1440 + 24), 0u);
}

TEST_F(SmallControllerTest, FrameStepsTheScriptOnlyInPhases2And3) {
  struct Case {
    uint32_t phase;
    uint32_t script;
    uint64_t mask;
    bool steps;
  } cases[] = {{2, 0x82510000, 0, true},
               {3, 0, uint64_t{1} << 23, true},
               {3, 0, uint64_t{1} << 22, false},
               {1, 0x82510000, 0, false},
               {4, 0x82510000, ~0ull, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    PlaceU32(kScriptPhase, c.phase);
    PlaceU32(kRecord + 936, c.script);
    rex::StoreU64(base(), kRecord + 11856, c.mask);
    const size_t before = script_step.count();
    SendSmall(4);
    EXPECT_EQ(script_step.count() - before, c.steps ? 1u : 0u);
  }
  for (uint32_t code : {0u, 2u, 5u}) SendSmall(code);
  EXPECT_EQ(lookup.count(), 0u);
}

}  // namespace
