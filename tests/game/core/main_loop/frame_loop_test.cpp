// The frame body: head, one state's work, fixed tail.
#include "frame_fixture.h"

namespace {

using namespace core_test;

TEST_F(FrameTest, AFrameRunsItsHeadOneStateAndTheFixedTailInOrder) {
  SetState(2);  // a state without work
  PlaceU32(0x82923E70, 0x12345678);
  PlaceU8(G + 0x301E9, 1);
  PlaceU8(G + 0x33079, 1);
  Frame();
  EXPECT_EQ(order, (Names{"mode flags",
                          "file pump",
                          "framework pump",
                          "display value",
                          "frame time",
                          "notification pump",
                          "listener follow-up",
                          "keyboard pump",
                          "stub",
                          "replay",
                          "net member",
                          "frame begin",
                          "pre-pass",
                          "view pass",
                          "front-end frame",
                          "frame time",
                          "popups",
                          "hud",
                          "presence",
                          "frame reset",
                          "no effect",
                          "present"}));
  EXPECT_EQ(D("mode flags").calls()[0].u32(3), M);
  EXPECT_EQ(D("file pump").calls()[0].u32(3), G + 0xAB0);
  EXPECT_EQ(D("framework pump").calls()[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(D("display value").calls()[0].u32(3), 0x12345678u);
  EXPECT_EQ(D("frame time").calls()[0].u32(3), G + 0x5C);
  EXPECT_EQ(D("notification pump").calls()[0].u32(3), SW);
  EXPECT_EQ(D("listener follow-up").calls()[0].u32(3), SW);
  EXPECT_EQ(D("keyboard pump").calls()[0].u32(3), G + 0x73BD8);
  EXPECT_EQ(D("stub").calls()[0].u32(3), G + 0x85FB8);
  EXPECT_EQ(D("replay").calls()[0].u32(3), G + 0x1364);
  EXPECT_EQ(D("net member").calls()[0].u32(3), G + 0x4F80);
  EXPECT_EQ(D("view pass").calls()[0].u32(4), 1u);
  EXPECT_EQ(D("front-end frame").calls()[0].u32(3), 0x82A532B0u);
  EXPECT_EQ(D("popups").calls()[0].u32(3), 0x82A538C0u);
  EXPECT_EQ(D("hud").calls()[0].u32(3), 0x82920D08u);
  EXPECT_EQ(D("presence").calls()[0].u32(3), G + 0x90);
  EXPECT_EQ(D("presence").calls()[0].u32(4), 0u);
  for (const char* r :
       {"frame begin", "pre-pass", "view pass", "frame reset", "no effect", "present"})
    EXPECT_EQ(D(r).calls()[0].u32(3), main_game::kFrameRenderer) << r;
  EXPECT_EQ(U8(G + 0x301E9), 0);
  EXPECT_EQ(U8(G + 0x33079), 0);
  EXPECT_EQ(U32(G + 0x73F94), 1u) << "outside the running world the step count is 1";
}

TEST_F(FrameTest, RelaunchRequestRunsTheLaunchDataRoutine) {
  SetState(2);
  PlaceU8(SW + 0xDF, 1);
  Frame();
  EXPECT_EQ(Between("listener follow-up", "stub"), (Names{"launch data", "keyboard pump"}));
  EXPECT_EQ(D("launch data").calls()[0].u32(3), SW);
}

TEST_F(FrameTest, MixingPairAdvancesFromItsStartValues) {
  SetState(2);
  PlaceU32(G + 0x33088, 0xFD462907);
  PlaceU32(G + 0x3308C, 0x02B9D6F8);
  Frame();
  EXPECT_EQ(U32(G + 0x33088), 0x2BC0D43Eu);
  EXPECT_EQ(U32(G + 0x3308C), 0x2E7AAB36u);
  // A positive upper half adds itself.
  PlaceU32(G + 0x33088, 0x00010002);
  PlaceU32(G + 0x3308C, 5);
  Frame();
  EXPECT_EQ(U32(G + 0x33088), 0x00020000u + 1u + 5u);
  EXPECT_EQ(U32(G + 0x3308C), 0x00020006u + 5u);
}

TEST_F(FrameTest, GameTimeGrowsByTheHeadStepOnlyInSinglePrecision) {
  SetState(2);
  int calls = 0;
  actions[0x8210B3C8] = [&](PPCContext& c, uint8_t*) { c.f1.f64 = ++calls == 1 ? 0x1p-25 : 100.0; };
  PlaceF32(0x828217A8, 1.0f);
  Frame();
  // 1 + 2^-25 rounds back to 1 in float; the tail's 100 is never added.
  EXPECT_EQ(F32(0x828217A8), 1.0f);
  calls = 0;
  actions[0x8210B3C8] = [&](PPCContext& c, uint8_t*) { c.f1.f64 = ++calls == 1 ? 0.5 : 100.0; };
  Frame();
  EXPECT_EQ(F32(0x828217A8), 1.5f);
}

TEST_F(FrameTest, EnableRequestsAndThePendingStateCopy) {
  struct Case {
    const char* what;
    uint8_t enable, clear_req, set_req, mode_flag;
    uint8_t enable_after;
    bool copied;
  } cases[] = {
      {"enabled: copy", 1, 0, 0, 1, 1, true},
      {"clear request wins over set", 1, 1, 1, 1, 0, false},
      {"set request enables and copies", 0, 0, 1, 1, 1, true},
      {"disabled: no copy", 0, 0, 0, 1, 0, false},
      {"first mode flag clear: no copy", 1, 0, 0, 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(G + 0x73FA0, 3);
    PlaceU32(G + 0x73F9C, 2);
    PlaceU8(G + 0x73FA4, c.enable);
    PlaceU8(G + 0x73FA5, c.clear_req);
    PlaceU8(G + 0x73FA6, c.set_req);
    PlaceU8(M, c.mode_flag);
    Frame();
    EXPECT_EQ(U8(G + 0x73FA4), c.enable_after);
    EXPECT_EQ(U8(G + 0x73FA5), 0);
    EXPECT_EQ(U8(G + 0x73FA6), 0);
    EXPECT_EQ(State(), c.copied ? 2 : 3);
  }
}

TEST_F(FrameTest, FrameBeginIsSkippedOnlyWhenTheWorldShowsAndTheFrontEndIsIdle) {
  struct Case {
    int32_t state;
    uint8_t ready, front_end;
    bool begins;
  } cases[] = {
      {1, 0, 0, false}, {1, 0, 1, true}, {3, 1, 0, false}, {7, 1, 0, true},
      {3, 0, 0, true},  {3, 1, 1, true}, {2, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << c.state << " ready " << int(c.ready) << " fe " << int(c.front_end));
    SetState(c.state);
    PlaceU8(G + 0x73F74, c.ready);
    PlaceU8(0x82A5903D, c.front_end);
    r3[0x8210EF60] = 0;
    PlaceU32(G + 0x73F5C, 0);
    Frame();
    EXPECT_EQ(Count("frame begin"), c.begins ? 1u : 0u);
  }
}

TEST_F(FrameTest, InterfaceFillReplacesTheInterfaceFrameWhileTheWorldIsNotReady) {
  SetState(2);
  PlaceU8(G + 0x73F74, 0);
  PlaceU8(G + 0x73F76, 1);
  Frame();
  EXPECT_EQ(Between("view pass", "presence"), (Names{"interface fill"}));
  EXPECT_EQ(D("interface fill").calls()[0].u32(4), G + 0x73E10);
  EXPECT_EQ(D("interface fill").calls()[0].u32(5), 1u);
  PlaceU8(G + 0x73F74, 1);
  Frame();
  EXPECT_EQ(Between("view pass", "presence"),
            (Names{"front-end frame", "frame time", "popups", "hud"}));
}

TEST_F(FrameTest, StatesOutsideOneToTwelveRunHeadAndTailOnly) {
  for (int32_t s : {0, -1, 13, 0x7FFFFFFF}) {
    SCOPED_TRACE(s);
    SetState(s);
    Frame();
    EXPECT_TRUE(StateWork().empty());
    EXPECT_EQ(order.back(), "present");
    EXPECT_EQ(State(), s);
  }
}

TEST_F(FrameTest, StateWorkAndNextStateTable) {
  const uint32_t next_mode = Alloc(16);
  struct Case {
    int32_t state;
    uint64_t transition_done;
    uint8_t no_controllers;
    Names work;
    int32_t state_after, pending_after;
  } cases[] = {
      {1, 0, 0, {"tick", "session update", "flow event", "session step"}, 1, 7},
      {6,
       0,
       0,
       {"tick", "controller reset", "pad poll", "world step", "mode +0x14", "session update",
        "flow event", "session step"},
       6,
       7},
      {6,
       0,
       1,
       {"tick", "world step", "mode +0x14", "session update", "flow event", "session step"},
       6,
       7},
      {7, 0, 0, {"transition wait"}, 7, 7},
      {7, 0x101, 0, {"transition wait"}, 4, 4},
      {7, 0x100, 0, {"transition wait"}, 7, 7},  // only the low byte counts
      {8,
       0,
       0,
       {"tick", "controller reset", "voice step", "world step", "session update", "session step"},
       9,
       9},
      {9, 1, 0, {"transition wait"}, 4, 4},
      {10, 0, 0, {"controller reset", "voice step", "world step", "transition wait"}, 11, 11},
      {10, 1, 0, {"controller reset", "voice step", "world step", "transition wait"}, 12, 12},
      {11, 1, 0, {"transition wait"}, 12, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    SetState(c.state);
    PlaceU32(G + 0x73F58, mode);
    PlaceU32(G + 0x73F5C, next_mode);
    PlaceU8(N + 0x3CAF1, c.no_controllers);
    PlaceU8(G + 0x73F74, 1);
    PlaceU8(G + 0x73F77, 1);
    PlaceU8(mode + 0x0C, 0);
    for (uint32_t off : {0x73F64u, 0x73F68u, 0x73F6Cu}) PlaceU32(G + off, 1);
    r3[0x8210EF60] = c.transition_done;
    Frame();
    EXPECT_EQ(StateWork(), c.work);
    EXPECT_EQ(State(), c.state_after);
    EXPECT_EQ(Pending(), c.pending_after);
    if (c.state == 1 || c.state == 6) {
      EXPECT_EQ(U32(G + 0x73F58), next_mode) << "the pending game mode becomes current";
      EXPECT_EQ(U32(G + 0x73F5C), 0u);
    } else {
      EXPECT_EQ(U32(G + 0x73F58), mode);
    }
    if (c.state == 6 || c.state == 8 || c.state == 10) {
      for (uint32_t off : {0x73F64u, 0x73F68u, 0x73F6Cu})
        EXPECT_EQ(U32(G + off), 0xFFFFFFFFu) << off;
      EXPECT_EQ(U8(G + 0x73F74), 0);
    }
    EXPECT_EQ(U8(G + 0x73F77), c.state == 6 ? 0 : 1);
    EXPECT_EQ(U8(mode + 0x0C), c.state == 8 || c.state == 10 ? 1 : 0);
  }
  EXPECT_EQ(D("mode +0x14").calls()[0].u32(3), mode);
}

TEST_F(FrameTest, StateOneThenSevenThenFourThenFiveAcrossFrames) {
  SetState(1);
  PlaceU32(G + 0x73F5C, mode);
  r3[0x8210EF60] = 1;
  r3[0x82344708] = 1;
  r3[0x82363E68] = 2;
  Frame();
  EXPECT_EQ(State(), 1);
  EXPECT_EQ(Pending(), 7);
  Frame();  // the head applies 7; the transition is complete at once
  EXPECT_EQ(State(), 4);
  Frame();  // loading: ready, so the running world runs in the same frame
  EXPECT_EQ(State(), 5);
  EXPECT_EQ(Count("world logic"), 1u);
  Frame();
  EXPECT_EQ(Count("world logic"), 2u) << "the step count the timer gave is spent in the next frame";
}

TEST_F(FrameTest, WorldLoadingNotReadyKeepsLoading) {
  SetState(4);
  PlaceU8(G + 0x73F75, 0x5A);
  r3[0x82344708] = 0x300;  // low byte 0
  Frame();
  EXPECT_EQ(StateWork(), (Names{"world update", "tick", "flow event", "controller reset",
                                "pad poll", "music step", "session update", "session step"}));
  EXPECT_EQ(D("world update").calls()[0].u32(3), W);
  EXPECT_EQ(D("world update").calls()[0].u32(4), 0x5Au);
  EXPECT_EQ(D("music step").calls()[0].u32(3), main_game::kAudioManager);
  EXPECT_EQ(State(), 4);
  EXPECT_EQ(U8(G + 0x73F74), 0);
  EXPECT_EQ(U8(G + 0x73F75), 0x5A);
}

TEST_F(FrameTest, WorldReadyEntersTheRunningWorldInTheSameFrame) {
  struct Case {
    const char* what;
    bool has_mode, has_sub;
    uint8_t byte_fffa, byte_fffb;
    bool sub_call, flow_start;
  } cases[] = {
      {"mode and sub-object", true, true, 0, 0, true, true},
      {"no sub-object", true, false, 0, 0, false, true},
      {"world byte +0x25BFFA set", true, true, 1, 0, true, false},
      {"world byte +0x25BFFB set", true, true, 0, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetState(4);
    PlaceU32(mode + 4, c.has_sub ? sub : 0);
    PlaceU8(W + 0x25BFFA, c.byte_fffa);
    PlaceU8(W + 0x25BFFB, c.byte_fffb);
    PlaceU8(G + 0x73F75, 1);
    PlaceU8(G + 0x73F76, 1);
    r3[0x82344708] = 1;
    r3[0x82363E68] = 1;
    Frame();
    Names expect = {"world update"};
    if (c.sub_call) expect.push_back("sub +0xFC");
    expect.push_back("timer reset");
    if (c.flow_start) expect.push_back("flow start");
    Names work = StateWork();
    ASSERT_GE(work.size(), expect.size());
    EXPECT_EQ(Names(work.begin(), work.begin() + static_cast<long>(expect.size())), expect);
    EXPECT_EQ(work[expect.size()], "pause handling") << "the running world follows";
    EXPECT_EQ(State(), 5);
    EXPECT_EQ(Pending(), 5);
    EXPECT_EQ(U8(G + 0x73F74), 1);
    EXPECT_EQ(U8(G + 0x73F75), 0);
    EXPECT_EQ(U8(G + 0x73F76), 0);
    EXPECT_EQ(D("timer reset").calls().back().u32(3), G + 0x73E20);
  }
}

TEST_F(FrameTest, RestartRunsRestartLoadingAndTheWorldInOneFrame) {
  SetState(12);
  r3[0x82344708] = 1;
  r3[0x82363E68] = 3;
  Frame();
  Names work = StateWork();
  ASSERT_GE(work.size(), 3u);
  EXPECT_EQ(work[0], "mode +0x18");
  EXPECT_EQ(work[1], "world update");
  EXPECT_EQ(Count("world logic"), 1u);
  EXPECT_EQ(State(), 5);
  EXPECT_EQ(U32(G + 0x73F94), 3u);
}

}  // namespace

namespace {
using namespace core_test;

TEST_F(FrameTest, StateWorkCalleesGetTheirOwnRecords) {
  // Every state with callee work, the world ready in state 4 so the sub-object is called too.
  r3[0x82344708] = 1;
  r3[0x8210EF60] = 0;
  r3[0x82363E68] = 1;
  for (int32_t state : {1, 4, 6, 8, 10}) {
    SetState(state);
    PlaceU32(G + 0x73F58, mode);
    PlaceU32(G + 0x73F5C, mode);
    PlaceU8(G + 0x73F74, 1);
    PlaceU8(N + 0x3CAF1, 0);
    Frame();
  }
  const std::pair<const char*, uint32_t> expected[] = {
      {"tick", G},
      {"world step", W},
      {"session update", N},
      {"session step", N},
      {"controller reset", G + 0x90},
      {"pad poll", G + 0x90},
      {"voice step", main_game::kAudioManager},
      {"flow event", O},
      {"flow start", O},
      {"transition wait", G},
      {"sub +0xFC", sub},
      {"timer reset", G + 0x73E20},
  };
  for (const auto& [name, r3_expected] : expected) {
    SCOPED_TRACE(name);
    ASSERT_GT(D(name).count(), 0u);
    for (const auto& call : D(name).calls()) EXPECT_EQ(call.u32(3), r3_expected);
  }
}
}  // namespace
