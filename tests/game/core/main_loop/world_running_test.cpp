// The running world: fixed-step logic loop, controller checks, pause and the step timer.
#include "frame_fixture.h"
#include "rex/ppc/call.h"

namespace {

using namespace core_test;

constexpr uint64_t kInGameKey = 0x94483A2578410651ull;

class WorldTest : public FrameTest {
 protected:
  WorldTest() {
    SetState(5);
    r3[0x82363E68] = 1;
    // The snapshot as the clock read-out writes it: results 1 to 7 words (100 + k), 8 and 9
    // floats, 10 and 11 words, 12 one byte (the clock's running byte) and nothing after it.
    actions[0x8210DC70] = [this](PPCContext& c, uint8_t* b) {
      uint32_t addr[12];
      for (int k = 0; k < 7; ++k) addr[k] = c.gpr(4 + k).u32;
      for (uint32_t n = 9; n <= 13; ++n) addr[n - 2] = rex::ppc::StackArgU32(c, b, n);
      for (uint32_t k = 0; k < 7; ++k) rex::StoreU32(b, addr[k], 101 + k);
      rex::StoreF32(b, addr[7], kSnapshotStep);
      rex::StoreF32(b, addr[8], kSnapshotFloat9);
      rex::StoreU32(b, addr[9], 110);
      rex::StoreU32(b, addr[10], 111);
      rex::StoreU8(b, addr[11], running_byte);
    };
  }
  static constexpr float kSnapshotStep = 0.0166f;
  static constexpr float kSnapshotFloat9 = -2.75f;
  uint8_t running_byte = 1;
  void Steps(int32_t n) { PlaceU32(G + 0x73F94, static_cast<uint32_t>(n)); }
  Names Work() const {
    Names w = StateWork();
    return w;
  }
  // The online flow in its in-game component.
  void FlowInGame() {
    const uint32_t component = Alloc(32);
    PlaceU32(O + 4, component);
    PlaceU32(component + 8, static_cast<uint32_t>(kInGameKey >> 32));
    PlaceU32(component + 12, static_cast<uint32_t>(kInGameKey));
  }
};

TEST_F(WorldTest, OneStepRunsInOrderAndAsksTheTimerForTheNextCount) {
  Steps(1);
  r3[0x82363E68] = 3;
  Frame();
  EXPECT_EQ(Work(), (Names{"pause handling", "timer mode", "bonus test", "snapshot", "tick",
                           "pad poll", "presence", "input step", "player step", "player step",
                           "mode-flag step", "world logic", "flow event", "front-end step",
                           "loop end", "step timer", "render step", "mode +0x10"}));
  EXPECT_EQ(U32(G + 0x73F94), 3u);
  EXPECT_EQ(D("player step").calls()[0].u32(3), G + 0x2D310);
  EXPECT_EQ(D("player step").calls()[1].u32(3), G + 0x2D334);
  EXPECT_EQ(D("bonus test").calls()[0].u32(3), 0x8281FA54u);
  EXPECT_EQ(D("mode +0x10").calls()[0].u32(3), mode);
  EXPECT_EQ(D("render step").calls()[0].u32(3), main_game::kFrameRenderer);
  EXPECT_EQ(D("snapshot").calls()[0].u32(3), W);
}

TEST_F(WorldTest, StepCountIsSpentAndReadAgainEachIteration) {
  Steps(3);
  Frame();
  EXPECT_EQ(Count("world logic"), 3u);
  // A step that raises the count runs more iterations in the same frame.
  Steps(2);
  int calls = 0;
  actions[0x8210ECF0] = [&](PPCContext&, uint8_t*) {
    if (++calls == 1) PlaceU32(G + 0x73F94, 4);
  };
  Frame();
  EXPECT_EQ(Count("world logic"), 4u);
}

TEST_F(WorldTest, StateImageShortcutSkipsEverythingElse) {
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    PlaceU8(W + 0x476F0, which == 0 ? 1 : 0);
    PlaceU32(W + 0x476F4, which == 1 ? 0x10000 : 0);
    Steps(7);
    Frame();
    EXPECT_EQ(Work(), (Names{"state image"}));
    EXPECT_EQ(D("state image").calls().back().u32(3), W + 0x474C0);
    EXPECT_EQ(U32(G + 0x73F94), 7u);
  }
}

TEST_F(WorldTest, TimerModeAndPauseByte) {
  struct Case {
    const char* what;
    int32_t mode, alt;
    int32_t paused;
    uint8_t enable, mode_flag;
    int32_t mode_passed;
    uint32_t pause_passed;
  } cases[] = {
      {"mode word passed as it is", 2, 9, -1, 1, 1, 2, 0},
      {"mode 3 takes the other word", 3, 9, -1, 1, 1, 9, 0},
      {"paused player", 1, 0, 0, 1, 1, 1, 1},
      {"enable byte clear", 1, 0, -1, 0, 1, 1, 1},
      {"first mode flag clear", 1, 0, -1, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(G + 0x73F80, static_cast<uint32_t>(c.mode));
    PlaceU32(G + 0x73F7C, static_cast<uint32_t>(c.alt));
    PlaceU32(G + 0x73F64, static_cast<uint32_t>(c.paused));
    PlaceU8(G + 0x73FA4, c.enable);
    PlaceU8(M, c.mode_flag);
    Steps(0);
    Frame();
    const auto& call = D("timer mode").calls().back();
    EXPECT_EQ(call.u32(3), G + 0x73E20);
    EXPECT_EQ(static_cast<int32_t>(call.u32(4)), c.mode_passed);
    EXPECT_EQ(call.u32(5), c.pause_passed);
  }
}

TEST_F(WorldTest, StepBoundsFollowTheOverlayByte) {
  for (uint8_t overlay : {0, 1, 7}) {
    SCOPED_TRACE(int(overlay));
    PlaceU8(G + 0x73F78, overlay);
    r3[0x82363E68] = 0xFFFFFFFF;  // a negative count is stored as it is
    Steps(0);
    Frame();
    const auto& call = D("step timer").calls().back();
    EXPECT_EQ(call.u32(3), G + 0x73E20);
    EXPECT_EQ(call.u32(4), overlay ? 2u : 1u);
    EXPECT_EQ(call.u32(5), overlay ? 8u : 4u);
    EXPECT_EQ(call.u32(6), overlay);
    EXPECT_EQ(U32(G + 0x73F94), 0xFFFFFFFFu);
    EXPECT_EQ(Count("snapshot"), 0u);
    EXPECT_EQ(Count("mode +0x10"), 1u);
  }
}

TEST_F(WorldTest, BonusStepsNeedBothTheTestAndTheWorldByte) {
  struct Case {
    uint64_t test;
    uint8_t world;
    size_t steps;
  } cases[] = {{1, 1, 3}, {0x100, 1, 1}, {1, 0, 1}};
  for (const Case& c : cases) {
    r3[0x820F9CB0] = c.test;
    PlaceU8(W + 0x25BFFB, c.world);
    Steps(1);
    Frame();
    EXPECT_EQ(Count("world logic"), c.steps);
  }
}

TEST_F(WorldTest, PauseRequestOnEntryRunsNoStepAndRecordsZero) {
  PlaceU32(G + 0x73F68, 1);
  PlaceU32(G + 0x73E48, 77);
  Steps(2);
  Frame();
  EXPECT_EQ(Count("snapshot"), 0u);
  EXPECT_EQ(U32(G + 0x73E48), 0u);
  EXPECT_EQ(Count("step timer"), 1u);
  // With no steps to run the word is not written.
  PlaceU32(G + 0x73E48, 77);
  Steps(0);
  Frame();
  EXPECT_EQ(U32(G + 0x73E48), 77u);
}

TEST_F(WorldTest, LostControllerPausesForThatPlayerOnTheLocalPath) {
  FlowInGame();
  PlaceU8(sub + 0x13C, 1);
  actions[0x8210EFE8] = [](PPCContext& c, uint8_t* b) {
    if (c.r4.u32 != 0) rex::StoreU8(b, c.r4.u32, 1);
    c.r3.u64 = 0;
  };
  r3.erase(0x8210EFE8);
  PlaceU8(G + 0x73FA9, 1);
  Steps(3);
  Frame();
  EXPECT_EQ(U32(G + 0x73F68), 1u) << "the lost player's index";
  EXPECT_EQ(U8(G + 0x73FA9), 0);
  EXPECT_EQ(Count("snapshot"), 1u) << "the next iteration stops";
  EXPECT_EQ(U32(G + 0x73E48), 1u);
  EXPECT_EQ(Count("sound off"), 0u);
}

TEST_F(WorldTest, LostControllerOnTheNetworkPathSuspendsSoundOnceAndPresenceResumes) {
  PlaceU8(N + 0x3CB01, 1);
  bool present = false;
  actions[0x8210EFE8] = [&](PPCContext& c, uint8_t*) { c.r3.u64 = present ? 1 : 0; };
  r3.erase(0x8210EFE8);
  PlaceU8(W + 0x22CD29, 1);
  Steps(2);
  r3[0x82363E68] = 2;
  Frame();
  EXPECT_EQ(Count("sound off"), 1u);
  EXPECT_EQ(Count("world logic"), 2u) << "the steps go on";
  EXPECT_EQ(U8(G + 0x73E01), 1);
  EXPECT_EQ(U8(W + 0x22CD29), 0);
  EXPECT_EQ(D("rumble").calls().back().u32(4), 1u);
  EXPECT_EQ(U32(G + 0x73F68), 0xFFFFFFFFu);

  struct Case {
    uint32_t flow_state;
    size_t sound_on;
  } cases[] = {{0, 1}, {2, 0}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flow_state);
    PlaceU8(G + 0x73E01, 1);
    PlaceU8(W + 0x22CD29, 0);
    PlaceU32(O + 0xAFC, c.flow_state);
    present = true;
    Steps(1);
    Frame();
    EXPECT_EQ(Count("sound on"), c.sound_on);
    EXPECT_EQ(U8(W + 0x22CD29), c.sound_on ? 1 : 0);
    EXPECT_EQ(D("rumble").calls().back().u32(4), 0u);
    EXPECT_EQ(U8(G + 0x73E01), 0);
  }
}

TEST_F(WorldTest, SystemInterfaceSetsTheMarksAndAPauseRequest) {
  FlowInGame();
  PlaceU8(sub + 0x13C, 1);
  PlaceU8(SW + 0xDE, 1);
  Steps(2);
  Frame();
  EXPECT_EQ(U8(G + 0x73FA8), 1);
  EXPECT_EQ(U8(G + 0x73FA9), 1);
  EXPECT_EQ(U32(G + 0x73F68), 0u);
  EXPECT_EQ(Count("world logic"), 1u) << "the request stops the next iteration";
  // Interface closed: the mark is cleared.
  PlaceU8(SW + 0xDE, 0);
  PlaceU32(G + 0x73F68, 0xFFFFFFFF);
  Steps(1);
  Frame();
  EXPECT_EQ(U8(G + 0x73FA8), 0);
}

TEST_F(WorldTest, FrozenStepRestoresTheSnapshotAndSkipsTheRestOfTheStep) {
  PlaceU8(W + 0x476E4, 1);
  PlaceU8(W + 0x476E5, 1);
  PlaceU32(W + 0x47528, 1);
  PlaceU8(main_game::kFiftyHertz, 0);
  // The counter moves on during the tick: the write-back reads it again.
  PlaceU32(main_game::kFrameCounter, 599);
  actions[0x82104260] = [&](PPCContext&, uint8_t*) { PlaceU32(main_game::kFrameCounter, 600); };
  for (uint8_t running : {0, 1}) {
    SCOPED_TRACE(int(running));
    running_byte = running;
    PlaceU32(main_game::kFrameCounter, 599);
    PlaceU8(W + 0x2C, 0x77);
    for (uint32_t a = W + 0x2D; a < W + 0x30; ++a) PlaceU8(a, 0x5A);
    Steps(1);
    Frame();
    EXPECT_EQ(Between("snapshot", "loop end"), (Names{"tick", "seconds"}));
    EXPECT_EQ(F32(W + 0x20), kSnapshotStep);
    EXPECT_EQ(U32(W + 0x04), 600u - 101u);
    EXPECT_EQ(U32(W + 0x08), 102u);
    EXPECT_EQ(U32(W + 0x0C), 103u);
    EXPECT_EQ(U32(W + 0x10), 104u);
    EXPECT_EQ(U32(W + 0x14), 105u);
    EXPECT_EQ(U32(W + 0x18), 600u - 106u);
    EXPECT_EQ(U32(W + 0x1C), 107u);
    EXPECT_EQ(F32(W + 0x24), kSnapshotFloat9);
    EXPECT_EQ(U32(W + 0x28), 110u);
    // The running byte comes back as the one byte the read-out stored, whatever follows it.
    EXPECT_EQ(U8(W + 0x2C), running);
    EXPECT_EQ(U32(W + 0x2C) & 0xFFFFFF, 0x5A5A5Au);
    EXPECT_EQ(D("seconds").calls().back().u32(3), W);
    EXPECT_EQ(D("seconds").calls().back().u32(4), 111u);
  }
  actions.erase(0x82104260);

  // One condition false at a time: an ordinary step.
  struct Case {
    const char* what;
    uint32_t counter;
    uint8_t fifty, pause_a, pause_b;
    uint32_t freeze;
  } cases[] = {
      {"counter not a multiple of 6", 601, 0, 1, 1, 1},
      {"50 Hz display", 600, 1, 1, 1, 1},
      {"first pause byte clear", 600, 0, 0, 1, 1},
      {"second pause byte clear", 600, 0, 1, 0, 1},
      {"freeze word clear", 600, 0, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(main_game::kFrameCounter, c.counter);
    PlaceU8(main_game::kFiftyHertz, c.fifty);
    PlaceU8(W + 0x476E4, c.pause_a);
    PlaceU8(W + 0x476E5, c.pause_b);
    PlaceU32(W + 0x47528, c.freeze);
    Steps(1);
    Frame();
    EXPECT_EQ(Count("seconds"), 0u);
    EXPECT_EQ(Count("world logic"), 1u);
  }
}

TEST_F(WorldTest, EnableRequestsDuringAStepEndTheLoopUnlessTheyRepeatTheValue) {
  struct Case {
    const char* what;
    uint8_t enable;
    uint8_t clear_req, set_req;
    size_t steps;
  } cases[] = {
      {"set request while enabled is dropped", 1, 0, 1, 3},
      {"clear request while enabled ends", 1, 1, 0, 1},
      {"clear request while disabled is dropped", 0, 1, 0, 3},
      {"set request while disabled ends", 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(G + 0x73FA4, c.enable);
    actions[0x8210ECF0] = [&](PPCContext&, uint8_t*) {
      PlaceU8(G + 0x73FA5, c.clear_req);
      PlaceU8(G + 0x73FA6, c.set_req);
    };
    Steps(3);
    Frame();
    EXPECT_EQ(Count("world logic"), c.steps);
  }
}

TEST_F(WorldTest, PendingStateChangeEndsTheLoopAfterThatStep) {
  actions[0x8210ECF0] = [&](PPCContext&, uint8_t*) { PlaceU32(G + 0x73F9C, 6); };
  Steps(4);
  Frame();
  EXPECT_EQ(Count("world logic"), 1u);
  EXPECT_EQ(State(), 5) << "the head of a later frame applies it";
}

TEST_F(WorldTest, PausedPlayerStopsTheWorldButKeepsTheSession) {
  PlaceU32(G + 0x73F64, 0);
  Steps(1);
  Frame();
  EXPECT_EQ(Count("world logic"), 0u);
  EXPECT_EQ(Between("mode-flag step", "front-end step"),
            (Names{"session update", "session step", "flow event"}));
}

}  // namespace

namespace {

class WorldCallTest : public WorldTest {};

TEST_F(WorldCallTest, LoopCalleesGetTheirOwnRecords) {
  // One frame on the networked lost-controller path (sound off, rumble on), one with the
  // controller back (sound on, rumble off), one with a paused player (session update and step).
  PlaceU8(N + 0x3CB01, 1);
  bool present = false;
  actions[0x8210EFE8] = [&](PPCContext& c, uint8_t*) { c.r3.u64 = present ? 1 : 0; };
  r3.erase(0x8210EFE8);
  Steps(1);
  Frame();
  present = true;
  Steps(1);
  Frame();
  PlaceU32(G + 0x73F64, 1);
  Steps(1);
  Frame();

  const std::pair<const char*, uint32_t> expected[] = {
      {"pause handling", G},     {"tick", G},
      {"pad poll", G + 0x90},    {"presence", G + 0x90},
      {"sound off", 0x82687808}, {"sound on", 0x82687808},
      {"rumble", G + 0x90},      {"input step", G + 0x90},
      {"mode-flag step", M},     {"world logic", G},
      {"session update", N},     {"session step", N},
      {"flow event", O},         {"front-end step", 0x82A532B0},
      {"loop end", G},
  };
  for (const auto& [name, r3_expected] : expected) {
    SCOPED_TRACE(name);
    ASSERT_GT(D(name).count(), 0u);
    for (const auto& call : D(name).calls()) EXPECT_EQ(call.u32(3), r3_expected);
  }
  // The presence check writes its byte into the frame's own stack, below the caller's r1.
  const uint32_t lost_byte = D("presence").calls()[0].u32(4);
  EXPECT_LT(lost_byte, stack_top());
  EXPECT_GE(lost_byte, D("presence").calls()[0].r1);
}

TEST_F(WorldCallTest, NoControllerSessionSkipsAllControllerWork) {
  PlaceU8(N + 0x3CAF1, 1);
  Steps(2);
  Frame();
  EXPECT_EQ(Count("world logic"), 2u);
  for (const char* name : {"pad poll", "input step", "rumble", "sound off", "sound on"})
    EXPECT_EQ(Count(name), 0u) << name;
  // Only the frame tail's presence check runs.
  EXPECT_EQ(D("presence").count(), 1u);
  EXPECT_EQ(D("presence").calls()[0].u32(4), 0u);
}

TEST_F(WorldCallTest, BusyFrontEndSkipsOnlyTheInputStep) {
  for (uint8_t busy : {0, 1}) {
    SCOPED_TRACE(int(busy));
    PlaceU8(main_game::kFrontEndBusyByte, busy);
    Steps(2);
    Frame();
    EXPECT_EQ(Count("pad poll"), 2u);
    EXPECT_EQ(Count("input step"), busy ? 0u : 2u);
    EXPECT_EQ(Count("world logic"), 2u);
  }
}

TEST_F(WorldCallTest, SystemInterfaceMarksNeedEveryCondition) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"all conditions hold", [] {}},
      {"interface not shown (value 2)", [&] { PlaceU8(SW + 0xDE, 2); }},
      {"mark already set", [&] { PlaceU8(G + 0x73FA8, 1); }},
      {"a paused player", [&] { PlaceU32(G + 0x73F64, 0); }},
      {"no flow component", [&] { PlaceU32(O + 4, 0); }},
      {"another flow component", [&] { PlaceU32(U32(O + 4) + 12, 0x78410650); }},
      {"world byte +0x25BFF9", [&] { PlaceU8(W + 0x25BFF9, 1); }},
      {"world byte +0x25BFF8", [&] { PlaceU8(W + 0x25BFF8, 1); }},
      {"no sub-object", [&] { PlaceU32(mode + 4, 0); }},
      {"sub-object byte +0xC8 set", [&] { PlaceU8(sub + 0xC8, 1); }},
      {"sub-object byte +0x13C clear", [&] { PlaceU8(sub + 0x13C, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FlowInGame();
    PlaceU8(SW + 0xDE, 1);
    PlaceU8(G + 0x73FA8, 0);
    PlaceU8(G + 0x73FA9, 0);
    PlaceU32(G + 0x73F64, 0xFFFFFFFF);
    PlaceU32(G + 0x73F68, 0xFFFFFFFF);
    PlaceU8(W + 0x25BFF8, 0);
    PlaceU8(W + 0x25BFF9, 0);
    PlaceU32(mode + 4, sub);
    PlaceU8(sub + 0xC8, 0);
    PlaceU8(sub + 0x13C, 1);
    const bool marks = std::string(c.what) == "all conditions hold";
    c.spoil();
    const uint8_t mark_before = U8(G + 0x73FA8);
    Steps(1);
    Frame();
    EXPECT_EQ(U8(G + 0x73FA9), marks ? 1 : 0);
    EXPECT_EQ(U8(G + 0x73FA8), marks ? 1 : mark_before);
    EXPECT_EQ(U32(G + 0x73F68), marks ? 0u : 0xFFFFFFFFu);
  }
}

TEST_F(WorldCallTest, SystemInterfaceOnTheNetworkedPathSetsTheMarksWithoutAPauseRequest) {
  FlowInGame();
  PlaceU8(sub + 0x13C, 1);
  PlaceU8(SW + 0xDE, 1);
  PlaceU8(N + 0x3CB01, 1);
  Steps(2);
  Frame();
  EXPECT_EQ(U8(G + 0x73FA8), 1);
  EXPECT_EQ(U8(G + 0x73FA9), 1);
  EXPECT_EQ(U32(G + 0x73F68), 0xFFFFFFFFu);
  EXPECT_EQ(Count("world logic"), 2u);
}

}  // namespace
