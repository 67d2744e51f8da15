// The race-event camera controller: its messages, frame step and race events.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kController = kRecord + 2640;
constexpr uint32_t kRecordSize = 11920;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kCueTwo = 0x828BA586;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kSessionHolder = 0x828BA538;
constexpr uint32_t kPreference = 0x828465E0 + 56;
constexpr uint32_t kPreferenceLocked = 0x82D12F7B;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kOffset = 0x826955D0;
constexpr uint32_t kPlayerRecords = 0x82CE0030;
constexpr uint32_t kOutDuration = 0x82010CBC;
constexpr uint32_t kBackDuration = 0x820063D4;

constexpr uint32_t kRestore = 0x823005A8;
constexpr uint32_t kSwitchController = 0x820A38E8;
constexpr uint32_t kExclusive = 0x822EFBC0;
constexpr uint32_t kEnter = 0x822EF9D0;
constexpr uint32_t kLeaveState = 0x822EFA40;
constexpr uint32_t kScriptStep = 0x82320C88;
constexpr uint32_t kSlotObject = 0x8232DA90;
constexpr uint32_t kSelfActivate = 0x822F50B0;
constexpr uint32_t kWeight = 0x820ABA80;
constexpr uint32_t kByte16 = 0x82126DB0;
constexpr uint32_t kFollowSetUp = 0x822FB908;
constexpr uint32_t kRaceModeOf = 0x82400000;  // slot 115 of the session object in these tests

constexpr uint64_t kEvent47Key = 0xBA38E7BFE365E3A2;

class RaceEventControllerTest : public GuestTest {
 protected:
  RaceEventControllerTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(kRecord + 11896, 3);
    PlaceU32(kRecord + 11900, 9);
    PlaceF32(kRecord + 11876, 12.5f);
    PlaceU32(kRecord + 936, 0);
    PlaceU32(kRecord + 7920 + 4, kRecord);  // behaviour 23's owner
    PlaceU32(kRecord + 7920 + 456, 23);
    SetActive({});
    const uint32_t session = Alloc(16), table = Alloc(512);
    session_holder = Alloc(16);
    PlaceU32(kSessionHolder, session_holder);
    PlaceU32(session_holder + 4, session);
    PlaceU32(session, table);
    PlaceU32(table + 460, kRaceModeOf);
    PlaceU8(kPlayerRecords + 15480, 5);
  }

  void SetActive(std::initializer_list<uint32_t> states) {
    uint64_t mask = 0;
    for (uint32_t s : states) mask |= uint64_t{1} << s;
    rex::StoreU64(base(), kRecord + 11856, mask);
  }
  uint64_t Mask() const { return rex::LoadU64(base(), kRecord + 11856); }

  void Send(uint32_t code, uint32_t event = 0, uint32_t data = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kController;
    ctx.r4.u64 = code;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = data;
    sub_823214E0(ctx, base());
  }

  uint32_t session_holder = 0;
  GuestDouble restore{kRestore};
  GuestDouble switch_controller{kSwitchController};
  GuestDouble exclusive{kExclusive};
  GuestDouble enter{kEnter};
  GuestDouble leave_state{kLeaveState};
  GuestDouble script_step{kScriptStep};
  GuestDouble self_activate{kSelfActivate};
  GuestDouble follow_set_up{kFollowSetUp};
  GuestDouble slot_object{kSlotObject, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82600000); }};
  GuestDouble weight{kWeight, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.75); }};
  uint8_t race_mode = 0;
  GuestDouble race_mode_of{kRaceModeOf, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82610000); }};
  GuestDouble byte16{kByte16, [this](PPCContext& c, uint8_t*) { SetResult(c, race_mode); }};

  size_t CalledDoubles() const {
    size_t n = 0;
    for (const GuestDouble* d :
         {&restore, &switch_controller, &exclusive, &enter, &leave_state, &script_step,
          &self_activate, &follow_set_up, &slot_object, &weight, &race_mode_of, &byte16}) {
      n += d->count();
    }
    return n;
  }
};

TEST_F(RaceEventControllerTest, UnknownMessagesChangeNothingAnywhere) {
  std::vector<uint8_t> before(kRecordSize);
  for (uint32_t i = 0; i < kRecordSize; ++i) before[i] = U8(kRecord + i);
  PlaceU8(kCueTwo, 0);
  for (uint32_t code : {1u, 6u, 7u, 0x100u}) {
    for (uint32_t event : {0u, 8u, 45u}) Send(code, event, 1);
  }
  EXPECT_EQ(CalledDoubles(), 0u);
  for (uint32_t i = 0; i < kRecordSize; ++i) ASSERT_EQ(U8(kRecord + i), before[i]) << i;
  EXPECT_EQ(U8(kCueTwo), 0);
}

TEST_F(RaceEventControllerTest, EnterRestoresTheFixedViewUnlessComingFromTheEvent47Controller) {
  const uint32_t from47 = Alloc(32), other = Alloc(32);
  rex::StoreU64(base(), from47 + 8, kEvent47Key);
  rex::StoreU64(base(), other + 8, 0xBA38E6DC828A38A1);
  struct Case {
    const char* what;
    uint32_t previous;
    size_t restores;
  } cases[] = {{"from the event 47 controller", from47, 0},
               {"from another controller", other, 1},
               {"from none", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(kController + 32, 1);
    PlaceF32(kController + 36, 9.0f);
    const size_t before = restore.count();
    Send(3, c.previous);
    EXPECT_EQ(restore.count() - before, c.restores);
    if (c.restores) {
      EXPECT_EQ(restore.calls().back().u32(3), kController);
      EXPECT_EQ(restore.calls().back().u32(4), kRecord);
    }
    EXPECT_EQ(U8(kController + 32), 0);
    EXPECT_EQ(F32(kController + 36), 0.0f);
  }
}

TEST_F(RaceEventControllerTest, LeaveSetsTheSecondCueFlag) {
  PlaceU8(kCueTwo, 0);
  Send(2);
  EXPECT_EQ(U8(kCueTwo), 1);
}

TEST_F(RaceEventControllerTest, HeldViewLastsWhileEvent8KeepsArmingIt) {
  PlaceU8(kAlternateFlow, 0);
  Send(5, 8);
  ASSERT_EQ(exclusive.count(), 1u);
  EXPECT_EQ(exclusive.calls()[0].u32(4), 11u);
  EXPECT_EQ(U8(kController + 32), 1);
  SetActive({11});
  Send(5, 8);  // already held: no second switch
  EXPECT_EQ(exclusive.count(), 1u);

  Send(4);  // armed since the last frame: the view stays
  EXPECT_EQ(restore.count(), 0u);
  EXPECT_EQ(U8(kController + 32), 0);
  Send(4);  // not armed again: back to the fixed view
  EXPECT_EQ(restore.count(), 1u);
  ASSERT_EQ(script_step.count(), 2u);
  EXPECT_EQ(script_step.calls()[0].u32(3), kRecord + 932);
  EXPECT_EQ(race_mode_of.count(), 0u) << "the race-mode flag is read only on the alternate flow";
}

TEST_F(RaceEventControllerTest, RaceModeFlagBlendsBetweenStates9And18) {
  struct Case {
    const char* what;
    uint8_t flag;
    std::initializer_list<uint32_t> active;
    bool blend;
    uint32_t from, to;
    float duration;
  } cases[] = {
      {"flag set in state 9", 1, {9}, true, 9, 18, 0.375f},
      {"flag clear in state 18", 0, {18}, true, 18, 9, 0.625f},
      {"flag set in state 18", 1, {18}, false, 0, 0, 0},
      {"flag clear in state 9", 0, {9}, false, 0, 0, 0},
      {"neither state", 1, {12}, false, 0, 0, 0},
  };
  PlaceU8(kAlternateFlow, 1);
  PlaceF32(kOutDuration, 0.375f);
  PlaceF32(kBackDuration, 0.625f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    race_mode = c.flag;
    SetActive(c.active);
    const uint64_t mask = Mask();
    PlaceU32(kRecord + 7920 + 440, 0xDBDBDBDB);
    const size_t entered = enter.count();
    Send(4);
    EXPECT_EQ(race_mode_of.calls().back().u32(3), U32(session_holder + 4));
    EXPECT_EQ(race_mode_of.calls().back().u32(4), 5u) << "the viewport player's slot";
    EXPECT_EQ(byte16.calls().back().u32(3), 0x82610000u);
    if (c.blend) {
      const uint32_t b = kRecord + 7920;
      EXPECT_EQ(U32(b + 440), c.from);
      EXPECT_EQ(U32(b + 444), c.to);
      EXPECT_EQ(U32(b + 460), 0u);
      EXPECT_EQ(U32(b + 464), 1u);
      EXPECT_EQ(U8(b + 468), 0);
      EXPECT_EQ(F32(b + 428), c.duration);
      EXPECT_EQ(F32(b + 424), 12.5f);
      EXPECT_EQ(F32(b + 436), 12.5f);
      EXPECT_EQ(Mask(), mask & ~(uint64_t{1} << c.from));
      ASSERT_EQ(enter.count(), entered + 1);
      EXPECT_EQ(enter.calls().back().u32(4), 23u);
    } else {
      EXPECT_EQ(U32(kRecord + 7920 + 440), 0xDBDBDBDBu);
      EXPECT_EQ(Mask(), mask);
      EXPECT_EQ(enter.count(), entered);
    }
  }
  EXPECT_EQ(exclusive.count(), 0u);
}

TEST_F(RaceEventControllerTest, BlendWhoseRecordLacksTheStateSwitchesOutright) {
  const uint32_t other = 0x82873940 + 11920;
  PlaceU32(kRecord + 7920 + 4, other);
  rex::StoreU64(base(), other + 11856, 0);
  PlaceU8(kAlternateFlow, 1);
  race_mode = 1;
  SetActive({9});
  Send(4);
  ASSERT_EQ(exclusive.count(), 1u);
  EXPECT_EQ(exclusive.calls()[0].u32(3), other);
  EXPECT_EQ(exclusive.calls()[0].u32(4), 18u);
  EXPECT_EQ(enter.count(), 0u);
}

TEST_F(RaceEventControllerTest, EventsHandOverToOtherControllers) {
  const uint32_t word = Alloc(16);
  PlaceU32(word, 0x13572468);
  struct Case {
    uint32_t event;
    uint32_t viewport;
    int32_t local_players;
    uint8_t alternate;
    uint64_t key;
    uint32_t arg;  // 1: the local copy of the word
  } cases[] = {
      {9, 0, 2, 0, 0xBA38E873F7DDDE52, 0x4444},
      {12, 0, 2, 0, 0xBA38E8555C509F10, 0x4444},
      {13, 0, 2, 0, 0xBA38E82BC05AEFD0, 0x4444},
      {14, 0, 2, 0, 0xBA38E82BC05AEFD0, 1},
      {16, 0, 2, 0, 0xBA38E6DC828A38A1, 0x4444},
      {19, 0, 2, 0, 0xBA38E687F15C922C, 0x82B552D0},
      {19, 1, 2, 0, 0xBA38E687F15C922C, 0x82B552D0 + 37344},
      {19, 1, 1, 0, 0xBA38E687F15C922C, 0},
      {19, 0, 2, 1, 0xBA38E5FB73BF9888, 0x82B552D0},
      {20, 0, 2, 0, 0xBA38E63A96099FBF, 0x4444},
      {46, 0, 2, 0, 0xBA38E837A6A754A1, 0x4444},
      {47, 0, 2, 0, kEvent47Key, 0x4444},
      {49, 0, 2, 0, 0xBA38E82B9CC11F7F, 0x4444},
  };
  PlaceU32(kRecord + 11904, 27);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    PlaceU32(kRecord + 11892, c.viewport);
    PlaceU32(kLocalPlayerCount, static_cast<uint32_t>(c.local_players));
    PlaceU8(kAlternateFlow, c.alternate);
    Send(5, c.event, c.event == 14 ? word : 0x4444);
    const auto& call = switch_controller.calls().back();
    EXPECT_EQ(call.u32(3), kRecord);
    EXPECT_EQ(call.arg(4), c.key);
    EXPECT_EQ(call.u32(6), 0u);
    if (c.arg == 1) {
      EXPECT_NE(call.u32(5), word);
      EXPECT_EQ(U32(call.u32(5)), 0x13572468u) << "a copy of the word";
    } else {
      EXPECT_EQ(call.u32(5), c.arg);
    }
  }
  ASSERT_EQ(leave_state.count(), 1u);
  EXPECT_EQ(leave_state.calls()[0].u32(4), 27u) << "event 16 leaves the current state";
}

TEST_F(RaceEventControllerTest, WhileAScriptPlaysOnlyEvent19IsHandled) {
  PlaceU32(kRecord + 936, 0x82510000);
  SetActive({9});
  for (uint32_t event : {0u, 7u, 8u, 9u, 16u, 45u, 48u}) Send(5, event, 0);
  EXPECT_EQ(CalledDoubles(), 0u);
  PlaceU32(kLocalPlayerCount, 2);
  Send(5, 19);
  EXPECT_EQ(switch_controller.count(), 1u);
}

TEST_F(RaceEventControllerTest, Event0StartsBehaviour32OnlyFromAFixedViewWithoutIt) {
  struct Case {
    const char* what;
    std::initializer_list<uint32_t> active;
    bool starts;
  } cases[] = {{"state 9", {9}, true},
               {"state 12", {12}, true},
               {"state 32 active too", {9, 32}, false},
               {"neither fixed view", {2}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetActive(c.active);
    PlaceF32(kRecord + 9048, -1.0f);
    const size_t before = self_activate.count();
    Send(5, 0);
    EXPECT_EQ(self_activate.count() - before, c.starts ? 1u : 0u);
    if (c.starts) {
      EXPECT_EQ(slot_object.calls().back().u32(3), 0x82AB6F80u);
      EXPECT_EQ(slot_object.calls().back().u32(4), 3u);
      EXPECT_EQ(self_activate.calls().back().u32(3), kRecord + 9020);
      EXPECT_EQ(self_activate.calls().back().u32(4), 3u);
      EXPECT_EQ(self_activate.calls().back().u32(5), 0u);
      EXPECT_EQ(weight.calls().back().u32(3), 0x82600000u + 13280);
      EXPECT_EQ(F32(kRecord + 9048), 0.75f);
    } else {
      EXPECT_EQ(F32(kRecord + 9048), -1.0f);
    }
  }
}

TEST_F(RaceEventControllerTest, Event7TogglesTheFixedViewAndThePreference) {
  struct Case {
    const char* what;
    std::initializer_list<uint32_t> active;
    uint8_t locked;
    uint32_t fixed;
    uint8_t preference;
    bool restores;
  } cases[] = {{"from 9", {9}, 0, 12, 0, true},
               {"from 12", {12}, 0, 9, 1, true},
               {"from 12, preference locked", {12}, 1, 9, 0xEE, true},
               {"neither", {18}, 0, 7, 0xEE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetActive(c.active);
    PlaceU8(kPreferenceLocked, c.locked);
    PlaceU8(kPreference + 1, 0xEE);
    PlaceU32(kRecord + 11892, 1);
    PlaceU32(kRecord + 11900, 7);
    const size_t before = restore.count();
    Send(5, 7);
    EXPECT_EQ(U32(kRecord + 11900), c.fixed);
    EXPECT_EQ(U8(kPreference + 1), c.preference);
    EXPECT_EQ(restore.count() - before, c.restores ? 1u : 0u);
  }
}

TEST_F(RaceEventControllerTest, Events23And24StartBehaviour32WithAParameter) {
  const uint32_t value = Alloc(16);
  PlaceF32(value, 2.5f);
  PlaceF32(0x820117BC, 6.25f);
  Send(5, 23, value);
  EXPECT_EQ(F32(kRecord + 9052), 2.5f);
  EXPECT_EQ(self_activate.calls().back().u32(4), 4u);
  EXPECT_EQ(self_activate.calls().back().u32(5), 1u);
  Send(5, 24);
  EXPECT_EQ(F32(kRecord + 9052), 6.25f);
  EXPECT_EQ(self_activate.calls().back().u32(4), 10u);
  SetActive({32});
  Send(5, 23, value);
  Send(5, 24);
  EXPECT_EQ(self_activate.count(), 2u);
}

TEST_F(RaceEventControllerTest, Event45PlacesBehaviour30AtTheOffsetAndSwitchesAsAsked) {
  const uint32_t m = kPlayerRecords + 16;  // viewport 0's player matrix
  PlaceVec3(m, 0, 0, -1);
  const float up = 6.0f * 1.1f;
  PlaceVec3(m + 16, 0, up, 0);
  PlaceVec3(m + 32, 1, 0, 0);
  PlaceVec3(m + 48, 100, 1.0f / 3, -20);
  PlaceU32(m + 60, 0xCAFEF00D);
  // One third plus 0.1 * up rounds once when fused and twice when not.
  PlaceVec3(kOffset, 0.5f, 0.1f, 2.0f);
  PlaceU32(kRecord + 11900, 12);
  PlaceF32(0x8200F9A8, 1.5f);
  PlaceF32(0x8200F990, 2.5f);
  PlaceF32(0x820445F8, 3.5f);
  PlaceF32(0x82010C4C, 4.5f);
  struct Case {
    uint32_t data;
    uint32_t switched_to;  // 0: no switch
    bool follow_set_up;
  } cases[] = {{0, 12, false}, {1, 0, false}, {2, 12, true}, {3, 2, false}, {4, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    const uint32_t b = kRecord + 9184;
    for (uint32_t a = 300; a < 420; a += 4) PlaceU32(b + a, 0xDBDBDBDB);
    const size_t switches = exclusive.count(), set_ups = follow_set_up.count();
    Send(5, 45, c.data);
    EXPECT_EQ(F32(b + 408), 0.0f);
    EXPECT_EQ(U32(b + 324), 0u);
    EXPECT_EQ(F32(b + 304), 0.0f);
    EXPECT_EQ(U8(b + 416), 0);
    EXPECT_EQ(F32(b + 368), 100.0f);
    EXPECT_EQ(U32(b + 380), 0xCAFEF00Du);
    EXPECT_EQ(F32(b + 384), std::fmaf(2.0f, 1.0f, 100.0f));
    EXPECT_EQ(F32(b + 388), std::fmaf(0.1f, up, 1.0f / 3));
    EXPECT_NE(F32(b + 388), 0.1f * up + 1.0f / 3);
    EXPECT_EQ(F32(b + 392), std::fmaf(0.5f, -1.0f, -20.0f));
    EXPECT_EQ(U32(b + 396), 0xCAFEF00Du);
    EXPECT_EQ(exclusive.count() - switches, c.switched_to ? 1u : 0u);
    if (c.switched_to) {
      EXPECT_EQ(exclusive.calls().back().u32(4), c.switched_to);
    }
    EXPECT_EQ(follow_set_up.count() - set_ups, c.follow_set_up ? 1u : 0u);
    if (c.follow_set_up) {
      EXPECT_EQ(follow_set_up.calls().back().u32(3), kRecord + 5184);
      EXPECT_EQ(follow_set_up.calls().back().u32(4), 3u);
    }
    if (c.data == 3) {
      const uint32_t shot = kRecord + 3504;
      EXPECT_EQ(U32(shot + 124), 0u);
      EXPECT_EQ(U8(shot + 134), 1);
      EXPECT_EQ(F32(shot + 108), 1.5f);
      EXPECT_EQ(F32(shot + 112), 2.5f);
      EXPECT_EQ(F32(shot + 116), 3.5f);
      EXPECT_EQ(F32(shot + 120), 1.0f);
      EXPECT_EQ(F32(shot + 104), 1.0f);
      EXPECT_EQ(F32(shot + 100), 4.5f);
    }
  }
}

}  // namespace
