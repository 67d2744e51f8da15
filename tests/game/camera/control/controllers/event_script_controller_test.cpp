// The event script controller: its messages and its two phases.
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

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kC = kRecord + 1792;
constexpr uint32_t kPlayer0 = 0x82CE0030;
constexpr uint32_t kQueryFlag3 = 0x82CDEFD0 + 704 * 3;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kFarKeyPoint = 0x8204482C;
constexpr uint32_t kFarTracked = 0x82044834;
constexpr uint32_t kTintFloor = 0x8200FDF0;
constexpr uint32_t kCueOne = 0x828BA585;
constexpr uint32_t kCueTwo = 0x828BA586;
constexpr uint64_t kReturnKey = 0xAC61A9EFC4C57F1E;

class EventScriptTest : public GuestTest {
 protected:
  EventScriptTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kFarKeyPoint, 100.0f);  // 10 squared
    PlaceF32(kFarTracked, 20.0f);
    PlaceF32(kTintFloor, 0.5f);
    PlaceF32(0x82044704, 0.75f);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(kRecord + 936, 0);
    PlaceU32(kPlayer0 + 19168, 3);
    rex::StoreU64(base(), kRecord + 11856, 0);
    // The selector: byte +1000 of the source object picks word 5 + 288 of the selector table.
    const uint32_t source = Alloc(1024);
    PlaceU32(0x82CC901C, source);
    PlaceU8(source + 1000, 5);
    // A table script of six entries, key point 3 at (0, 0, 30).
    script = Alloc(16);
    entries = Alloc(32 * 6);
    PlaceU32(script + 4, 6);
    PlaceU32(script + 8, entries);
    for (uint32_t i = 0; i < 6; ++i) PlaceVec3(entries + 32 * i + 4, 0, 0, 10.0f * i);
    // The tracked object of the player, at the view's place unless a test moves it.
    tracked = Alloc(16);
    const uint32_t object = Alloc(64);
    PlaceU32(kPlayer0 + 14800, tracked);
    PlaceU32(tracked, object);
    tracked_position = object + 48;
    PlaceVec3(tracked_position, 0, 0, 0);
    PlaceVec3(kRecord + 2736 + 48, 0, 0, 0);
  }
  void Send(uint32_t code, uint32_t event = 0, uint32_t data = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kC;
    ctx.r4.u64 = code;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = event;
    ctx.r7.u64 = data;
    sub_82321120(ctx, base());
  }
  void Enter(uint32_t data) { Send(3, 0, data); }
  void SetResultKey(int32_t key) { nearest_key = key; }
  void Frame() { Send(4); }

  uint32_t script = 0, entries = 0, tracked = 0, tracked_position = 0;
  uint32_t table_answer = 0;  // the script the table answers (set per test)
  int32_t nearest_key = 3;
  int32_t section = 0;
  CallOrder order;
  GuestDouble selector{0x820B76E0, [](PPCContext& c, uint8_t*) { SetResult(c, 77); }};
  GuestDouble table{0x822EC0C0, [this](PPCContext& c, uint8_t*) { SetResult(c, table_answer); }};
  GuestDouble end{0x82303028, order.Recorder("end", [](PPCContext& c, uint8_t* b) {
                    rex::StoreU32(b, c.r3.u32 + 4, 0);
                  })};
  GuestDouble start{0x82316EA0, order.Recorder("start", [](PPCContext& c, uint8_t* b) {
                      // Empty scripts are refused; others load.
                      const bool ok = rex::LoadU32(b, c.r4.u32 + 4) != 0;
                      if (ok) rex::StoreU32(b, c.r3.u32 + 4, c.r4.u32);
                      SetResult(c, ok ? 1 : 0);
                    })};
  GuestDouble leave_all{0x822EFB38, order.Recorder("leave all")};
  GuestDouble leave_one{0x822EFA40, order.Recorder("leave one")};
  GuestDouble step{0x82320C88, order.Recorder("step")};
  GuestDouble nearest{0x822EC140, [this](PPCContext& c, uint8_t*) { SetResult(c, nearest_key); }};
  GuestDouble copy{0x822D4948, [](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 12; i += 4)
                       rex::StoreU32(b, c.r3.u32 + i, rex::LoadU32(b, c.r4.u32 + 4 + i));
                   }};
  GuestDouble section_of{0x820C0170, [this](PPCContext& c, uint8_t*) {
                           SetResult(c, static_cast<uint32_t>(section));
                         }};
  GuestDouble tint{0x822EA268, order.Recorder("tint")};
  GuestDouble finish{0x822EA338, order.Recorder("finish")};
  GuestDouble build{0x822EA438, order.Recorder("build")};
  GuestDouble direct{0x82300060, order.Recorder("direct")};
  GuestDouble rate{0x82303308, order.Recorder("rate")};
  GuestDouble far_request{0x82104110, order.Recorder("far request")};
  GuestDouble set_word{0x82363CE0};
  GuestDouble switch_controller{0x820A38E8, order.Recorder("switch")};
  GuestDouble sound_objects{
      0x823484F8, [this](PPCContext& c, uint8_t*) { SetResult(c, sound_object + 256 * c.r4.u32); }};
  GuestDouble sound{0x822AA7E0, order.Recorder("sound")};
  GuestDouble stub{0x8212BB98};
  uint32_t sound_object = 0x82700000;
};

TEST_F(EventScriptTest, EnterPicksTheTableScriptEndsAPlayingOneAndMarksTheQueryRecord) {
  table_answer = script;
  struct Case {
    uint32_t data;
    uint32_t phase;
  } cases[] = {{42, 1}, {44, 2}, {7, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    order.names.clear();
    PlaceU32(kRecord + 936, 0x82510000);
    PlaceU32(kQueryFlag3, 0x55);
    PlaceU32(kC + 28, 9);
    PlaceU8(kC + 36, 0);
    Enter(c.data);
    EXPECT_EQ(order.names, (std::vector<std::string>{"end"}));
    EXPECT_EQ(U32(kC + 84), kRecord);
    EXPECT_EQ(U32(kC + 24), c.data);
    EXPECT_EQ(U32(kC + 88), kPlayer0);
    EXPECT_EQ(U32(kC + 80), script);
    EXPECT_EQ(selector.calls().back().u32(3), 0x82CC8940u);
    EXPECT_EQ(selector.calls().back().u32(4), 5u);
    EXPECT_EQ(table.calls().back().u32(4), 0u);
    EXPECT_EQ(table.calls().back().u32(5), 77u);
    EXPECT_EQ(U32(kC + 628), 0x55u);
    EXPECT_EQ(U32(kQueryFlag3), 1u);
    EXPECT_EQ(U32(kC + 28), c.phase);
    EXPECT_EQ(U8(kC + 36), c.phase == 9 ? 0 : 1);
  }
}

TEST_F(EventScriptTest, LeavePutsTheQueryWordBackAndQuietsTheSoundObjects) {
  PlaceU32(kC + 84, kRecord);
  PlaceU32(kC + 88, kPlayer0);
  PlaceU32(kC + 628, 0x55);
  PlaceU8(sound_object + 176, 9);
  PlaceU8(sound_object + 256 + 176, 9);
  Send(2);
  EXPECT_EQ(U32(kQueryFlag3), 0x55u);
  EXPECT_EQ(U8(sound_object + 176), 0);
  EXPECT_EQ(U8(sound_object + 256 + 176), 0);
  EXPECT_EQ(U8(kCueTwo), 1);
  EXPECT_EQ(sound.calls()[0].u32(3), 0x82682420u);
}

TEST_F(EventScriptTest, PhaseOnePlaysTheTableScriptThenMovesOn) {
  table_answer = script;
  Enter(42);
  PlaceU32(0x82CE000C, 2);
  PlaceU8(kPlayer0 + 19200 + 15216, 1);
  order.names.clear();
  Frame();  // entry: leave all, start the script, then step it
  EXPECT_EQ(order.names, (std::vector<std::string>{"leave all", "start", "step"}));
  EXPECT_EQ(start.calls()[0].u32(4), script);
  EXPECT_EQ(U8(kPlayer0 + 19200 + 15216), 0);
  Frame();  // still playing
  EXPECT_EQ(U32(kC + 28), 1u);
  PlaceU32(kRecord + 936, 0);  // the script ended
  Frame();
  EXPECT_EQ(U32(kC + 28), 2u);
  EXPECT_EQ(static_cast<int32_t>(U32(kC + 92)), 4);
}

TEST_F(EventScriptTest, AnEmptyOrMissingTableScriptGoesToPhaseTwoNextFrame) {
  const uint32_t empty = Alloc(16);
  PlaceU32(empty + 4, 0);
  struct Case {
    uint32_t answer;
    int32_t key;
  } cases[] = {{empty, -2}, {0, -1}};
  for (const Case& c : cases) {
    table_answer = c.answer;
    Enter(42);
    Frame();
    Frame();
    EXPECT_EQ(U32(kC + 28), 2u);
    EXPECT_EQ(static_cast<int32_t>(U32(kC + 92)), c.key);
  }
}

TEST_F(EventScriptTest, FollowUpStartsFromTheNearestKeyPoint) {
  table_answer = script;
  struct Case {
    const char* what;
    int32_t key;
    float tracked_z;
    int32_t section;
    std::vector<std::string> calls;
  } cases[] = {
      {"tracked far: script back",
       3,
       25,
       0,
       {"leave one", "leave one", "build", "start", "rate", "finish", "tint"}},
      {"tracked near, outside every section",
       2,
       5,
       -1,
       {"leave one", "leave one", "build", "start", "rate", "finish", "tint"}},
      {"tracked near, in a section: no follow-up", 3, 5, 4, {"leave one", "leave one", "tint"}},
      {"key point 0: taken directly",
       0,
       25,
       0,
       {"leave one", "leave one", "direct", "finish", "tint"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(42);
    SetResultKey(c.key);
    section = c.section;
    PlaceVec3(tracked_position, 0, 0, c.tracked_z);
    PlaceU32(kC + 28, 2);
    PlaceU8(kC + 36, 1);
    PlaceU32(kRecord + 936, 0);
    PlaceU8(kCueOne, 0);
    order.names.clear();
    ctx.r3.u64 = kC;
    sub_8231B468(ctx, base());
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(static_cast<int32_t>(U32(kC + 92)), c.key);
    EXPECT_EQ(U8(kCueOne), 1);
    if (c.calls[2] == "build") {
      EXPECT_EQ(start.calls().back().u32(4), kC + 100);
      EXPECT_EQ(rate.calls().back().f[1], 0.75);
    }
  }
  EXPECT_EQ(leave_one.calls()[0].u32(4), 32u);
  EXPECT_EQ(leave_one.calls()[1].u32(4), 33u);
}

TEST_F(EventScriptTest, AFarKeyPointStopsTheFollowUpAndLaterFramesOnlyRunTheTail) {
  table_answer = script;
  Enter(44);
  SetResultKey(3);  // key point 3 is 30 away: beyond 10
  PlaceF32(kRecord + 11888, 0.25f);
  order.names.clear();
  Frame();
  EXPECT_EQ(order.names, (std::vector<std::string>{"leave one", "leave one", "far request"}));
  EXPECT_EQ(U8(kC + 632), 1);
  EXPECT_EQ(U8(kCueTwo), 1);
  EXPECT_EQ(F32(kRecord + 11888), 0.25f) << "no tail on the stopping frame";
  order.names.clear();
  Frame();
  EXPECT_EQ(order.names, (std::vector<std::string>{"tint"}));
  EXPECT_EQ(F32(kRecord + 11888), 0.5f);
}

TEST_F(EventScriptTest, LaterFramesHandTheViewBack) {
  table_answer = script;
  struct Case {
    const char* what;
    int32_t key;
    uint32_t loaded;
    uint64_t mask;
    std::vector<std::string> calls;
  } cases[] = {
      {"follow script playing", 3, kC + 100, 0, {"tint"}},
      {"follow script over", 3, 0, 0, {"leave all", "switch", "tint"}},
      {"direct take, blending", 0, 0, uint64_t{1} << 23, {"tint"}},
      {"direct take, done", 0, 0, 0, {"switch", "tint"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(42);
    PlaceU32(kC + 28, 2);
    PlaceU8(kC + 36, 0);
    PlaceU8(kC + 632, 0);
    PlaceU32(kC + 92, static_cast<uint32_t>(c.key));
    PlaceU32(kRecord + 936, c.loaded);
    rex::StoreU64(base(), kRecord + 11856, c.mask);
    order.names.clear();
    ctx.r3.u64 = kC;
    sub_8231B468(ctx, base());
    EXPECT_EQ(order.names, c.calls);
    if (order.names.size() >= 2 && order.names[order.names.size() - 2] == "switch") {
      EXPECT_EQ(switch_controller.calls().back().arg(4), kReturnKey);
      EXPECT_EQ(switch_controller.calls().back().u32(5), 0u);
    }
  }
}

TEST_F(EventScriptTest, NoKeyPointOrTooFarAlongForTheFollowUpScript) {
  table_answer = script;
  struct Case {
    int32_t found;
    int32_t kept;
    bool hands_back;
  } cases[] = {{-1, -1, true}, {20, 13, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.found);
    Enter(42);
    SetResultKey(c.found);
    PlaceVec3(tracked_position, 0, 0, 25);
    PlaceU32(kC + 28, 2);
    PlaceU8(kC + 36, 1);
    const size_t switches = switch_controller.count(), builds = build.count();
    ctx.r3.u64 = kC;
    sub_8231B468(ctx, base());
    EXPECT_EQ(static_cast<int32_t>(U32(kC + 92)), c.kept);
    EXPECT_EQ(switch_controller.count() - switches, c.hands_back ? 1u : 0u);
    EXPECT_EQ(build.count() - builds, c.hands_back ? 0u : 1u);
  }
}

TEST_F(EventScriptTest, Event43SkipsThePlayingTableScriptInPhaseOne) {
  table_answer = script;
  Enter(42);
  PlaceU32(kRecord + 936, script);
  rex::StoreU64(base(), kRecord + 11856, uint64_t{1} << 23);
  order.names.clear();
  Send(5, 43);
  EXPECT_EQ(order.names, (std::vector<std::string>{"end", "leave one"}));
  EXPECT_EQ(leave_one.calls().back().u32(4), 23u);
  EXPECT_EQ(U32(kC + 28), 2u);
  order.names.clear();
  Send(5, 43);  // phase 2: nothing
  EXPECT_TRUE(order.names.empty());
  Send(5, 20, 0x4444);
  EXPECT_EQ(switch_controller.calls().back().arg(4), 0xBA38E63A96099FBFull);
  EXPECT_EQ(switch_controller.calls().back().u32(5), 0x4444u);
}

}  // namespace
