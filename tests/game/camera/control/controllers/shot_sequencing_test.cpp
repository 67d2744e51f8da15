// The camera director's shot sequencer.
#include <gtest/gtest.h>

#include <cmath>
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
constexpr uint32_t kDirector = kRecord + 1672;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kClock = 0x82AB6FA4;
constexpr uint32_t kAlternateFlow = 0x828BA56F;
constexpr uint32_t kDuration = 0x8200F9B4;
constexpr uint32_t kDwell = 0x82009594;
constexpr uint32_t kBreakDistance = 0x82044818;
constexpr uint32_t kFar = 0x8200F9F4;
constexpr uint32_t kNearestScale = 0x826955E0;
constexpr uint32_t kAbove = 0x8200ED18;
constexpr uint32_t kBelow = 0x8200F9C0;
constexpr uint32_t kCarCount = 0x82CDFFE8;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kCar = 0x82B552D0;

class ShotSequencerTest : public GuestTest {
 protected:
  ShotSequencerTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kClock, 100.0f);
    PlaceF32(kDuration, 5.0f);
    PlaceF32(kDwell, 3.0f);
    PlaceF32(kBreakDistance, 50.0f);
    PlaceF32(kFar, 1e4f);
    PlaceF32(kNearestScale, 0.25f);
    PlaceF64(kAbove, 1.0);
    PlaceF64(kBelow, 0.0);
    PlaceU8(kAlternateFlow, 1);
    PlaceU32(kLocalPlayerCount, 1);
    PlaceU32(kCarCount, 0);
    PlaceU32(kRecord + 11892, 0);
    body = Alloc(64);
    PlaceU32(kCar + 516, body);
    PlaceVec3(body + 48, 0, 0, 0);
    PlaceVec3(kCar + 192, 0, 0, 1);  // travelling along +z
    SetCamera(0, 0, 10);             // ahead of the car
    SetMask(0);
    for (uint32_t a : {4777u, 9193u, 10057u, 10633u}) PlaceU8(kRecord + a, 0);
    PlaceU8(kDirector + 84, 0);
  }
  void SetCamera(float x, float y, float z) { PlaceVec3(kRecord + 2736 + 48, x, y, z); }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kRecord + 11856, m); }
  void SetPhase(uint32_t phase, uint8_t entered, float start = 100.0f) {
    PlaceU32(kDirector + 44, phase);
    PlaceU8(kDirector + 52, entered);
    PlaceF32(kDirector + 40, start);
  }
  uint32_t Run(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kDirector;
    ctx.r4.u64 = kRecord;
    f(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t body = 0;
  uint32_t choose_result = 1, state37_result = 1;
  uint8_t blocked = 0;
  CallOrder order;
  GuestDouble choose{0x8231C4C0, order.Recorder("choose", [this](PPCContext& c, uint8_t*) {
                       SetResult(c, choose_result);
                     })};
  GuestDouble state35{0x82300FE8, order.Recorder("state 35")};
  GuestDouble state37{0x82301070, order.Recorder("try 37", [this](PPCContext& c, uint8_t*) {
                        SetResult(c, state37_result);
                      })};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  GuestDouble enter{0x822EF9D0, order.Recorder("enter")};
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t*) { SetResult(c, blocked); }};
  GuestDouble cars{0x8223D0B0};
};

TEST_F(ShotSequencerTest, GraphShotEndsWhenAnyOfItsConditionsFails) {
  struct Case {
    const char* what;
    uint32_t held;  // what the new choice answers when the check has to choose
    uint8_t broken, done7, done30;
    float started;
    bool ends;
  } cases[] = {
      {"all hold", 1, 0, 0, 0, 96, false},
      {"exactly the duration", 1, 0, 0, 0, 95, false},
      {"duration passed", 1, 0, 0, 0, 94.5f, true},
      {"broken", 1, 1, 0, 0, 99, true},
      {"state 7 done", 1, 0, 1, 0, 99, true},
      {"state 30 done", 1, 0, 0, 1, 99, true},
      {"no new shot could be chosen", 0, 0, 0, 0, 99, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The refused choice shows only when the check has to choose again (its entry flag).
    SetPhase(1, c.held == 0 ? 1 : 0, c.started);
    choose_result = c.held;
    PlaceU8(kDirector + 84, c.broken);
    PlaceU8(kRecord + 4777, c.done7);
    PlaceU8(kRecord + 9193, c.done30);
    const size_t before = state35.count();
    Run(sub_82321F18);
    EXPECT_EQ(state35.count() - before, c.ends ? 1u : 0u);
  }
}

TEST_F(ShotSequencerTest, StartingAGraphShotChoosesTwice) {
  PlaceU8(kDirector + 84, 1);
  EXPECT_EQ(Run(sub_8231F8D8), 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"choose", "choose"}));
  EXPECT_EQ(U32(kDirector + 44), 1u);
  EXPECT_EQ(U8(kDirector + 52), 0) << "the check consumed the entry flag";
  EXPECT_EQ(U8(kDirector + 84), 0);
  EXPECT_EQ(F32(kDirector + 40), 100.0f);

  order.names.clear();
  choose_result = 0;
  SetPhase(3, 0, 7);
  EXPECT_EQ(Run(sub_8231F8D8), 0u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"choose"}));
  EXPECT_EQ(U32(kDirector + 44), 3u);
  EXPECT_EQ(F32(kDirector + 40), 7.0f);
}

TEST_F(ShotSequencerTest, OnlyACarPastTheCameraCanBreakTheShot) {
  struct Case {
    const char* what;
    float camera_z;
    uint8_t sight_blocked;
    uint8_t broken;
    size_t sight_tests;
  } cases[] = {
      {"camera far ahead", 500, 1, 0, 0},
      {"camera level with the car", 0, 1, 0, 0},
      {"passed and far", -60, 0, 1, 0},
      {"passed, near, clear sight", -10, 0, 0, 1},
      {"passed, near, blocked sight", -10, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetCamera(3, 4, c.camera_z);
    blocked = c.sight_blocked;
    PlaceU8(kDirector + 84, 0);
    PlaceU8(kDirector + 52, 0);
    const size_t before = sight.count();
    EXPECT_EQ(Run(sub_8231F5A0), 1u);
    EXPECT_EQ(U8(kDirector + 84), c.broken);
    ASSERT_EQ(sight.count() - before, c.sight_tests);
    if (c.sight_tests) {
      EXPECT_EQ(F32(sight.calls().back().u32(3) + 8), c.camera_z);
      EXPECT_EQ(sight.calls().back().u32(5), 0u);
    }
  }
}

TEST_F(ShotSequencerTest, NearestCarWeightWhileState30IsActive) {
  SetMask((uint64_t{1} << 30) | (uint64_t{1} << 32));
  SetCamera(0, 0, 0);
  struct Case {
    int32_t count;
    float weight;
  } cases[] = {
      {0, 0.0f},             // start value 1e4: sqrt 100, (100 - 5) / 4 above 1: weight (1 - 1) * 3
      {2, (1 - 0.75f) * 3},  // nearest at 8: (8 - 5) / 4 = 0.75
      {-1, 0.0f},
  };
  const uint32_t near_car = Alloc(1024), far_car = Alloc(1024), near_body = Alloc(64),
                 far_body = Alloc(64);
  PlaceU32(near_car + 516, near_body);
  PlaceU32(far_car + 516, far_body);
  PlaceVec3(near_body + 48, 0, 8, 0);
  PlaceVec3(far_body + 48, 30, 0, 0);
  GuestDouble table(0x8223D0B0, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 == 0 ? far_car : near_car);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    PlaceU32(kCarCount, static_cast<uint32_t>(c.count));
    PlaceU8(kDirector + 52, 0);
    Run(sub_8231F5A0);
    EXPECT_EQ(F32(kRecord + 9048), c.weight);
  }
  EXPECT_EQ(enter.count(), 0u) << "state 32 is already active";
}

TEST_F(ShotSequencerTest, State30BringsInTheLinkedStateAndState32) {
  const uint32_t other = kRecord + 11920;
  SetMask(uint64_t{1} << 30);
  PlaceU32(kRecord + 9024, other);
  PlaceU32(kRecord + 9064, 32);
  Run(sub_8231F5A0);
  EXPECT_EQ(U32(kRecord + 9060), 1u);
  EXPECT_EQ(U32(kRecord + 9056), 11u);
  ASSERT_EQ(enter.count(), 2u);
  EXPECT_EQ(enter.calls()[0].u32(3), other);
  EXPECT_EQ(enter.calls()[0].u32(4), 32u);
  EXPECT_EQ(enter.calls()[1].u32(3), kRecord);
  EXPECT_EQ(enter.calls()[1].u32(4), 32u);
}

TEST_F(ShotSequencerTest, State35ViewMovesOnByTheFlow) {
  struct Case {
    uint8_t alternate;
    uint32_t choose, state37;
    std::vector<std::string> calls;
    uint32_t phase;
  } cases[] = {
      {1, 1, 1, {"choose", "choose"}, 1},
      {1, 0, 1, {"choose"}, 4},
      {0, 1, 1, {"try 37"}, 2},  // the double does not change the phase
      {0, 1, 0, {"try 37"}, 4},
  };
  for (const Case& c : cases) {
    order.names.clear();
    PlaceU8(kAlternateFlow, c.alternate);
    choose_result = c.choose;
    state37_result = c.state37;
    SetPhase(2, 0);
    PlaceU8(kRecord + 10057, 1);
    Run(sub_82321F18);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kDirector + 44), c.phase);
  }
  // Not done yet: nothing; on entry the state-35 view is set up.
  order.names.clear();
  PlaceU8(kRecord + 10057, 0);
  PlaceU8(0x82CE0030 + 15480, 0xFF);
  SetPhase(2, 1, 3);
  Run(sub_82321F18);
  EXPECT_EQ(order.names, (std::vector<std::string>{"exclusive"}));
  EXPECT_EQ(exclusive.calls().back().u32(4), 35u);
  EXPECT_EQ(static_cast<int32_t>(U32(kRecord + 10164)), -1);
  EXPECT_EQ(F32(kDirector + 40), 100.0f);
}

TEST_F(ShotSequencerTest, State37View) {
  struct Case {
    const char* what;
    uint8_t entered, done;
    uint32_t state37, choose;
    std::vector<std::string> calls;
    uint32_t phase;
  } cases[] = {
      {"entry refused, graph shot", 1, 0, 0, 1, {"try 37", "choose", "choose"}, 1},
      {"entry refused, nothing", 1, 1, 0, 0, {"try 37", "choose"}, 4},
      {"entry accepted, not done", 1, 0, 1, 1, {"try 37"}, 3},
      {"running, done", 0, 1, 1, 0, {"choose"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    state37_result = c.state37;
    choose_result = c.choose;
    SetPhase(3, c.entered);
    PlaceU8(kRecord + 10633, c.done);
    Run(sub_82321F18);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kDirector + 44), c.phase);
  }
}

TEST_F(ShotSequencerTest, FallbackShowsView12AndRetriesAfterTheDwell) {
  PlaceU8(kAlternateFlow, 0);
  SetPhase(4, 1, 0);
  Run(sub_82321F18);  // entry: the dwell starts now, view 12 comes in
  EXPECT_EQ(order.names, (std::vector<std::string>{"exclusive"}));
  EXPECT_EQ(F32(kDirector + 40), 100.0f);
  SetMask(uint64_t{1} << 12);
  PlaceF32(kClock, 103.0f);  // exactly the dwell: keep waiting
  Run(sub_82321F18);
  EXPECT_EQ(order.names.size(), 1u) << "a running view 12 is not entered again";

  struct Case {
    uint32_t choose, state37;
    std::vector<std::string> calls;
    float restart;
  } cases[] = {{1, 1, {"choose", "choose"}, 103.5f},  // the new shot starts now
               {0, 1, {"choose", "try 37"}, 100.0f},
               {0, 0, {"choose", "try 37"}, 103.5f}};
  for (const Case& c : cases) {
    order.names.clear();
    choose_result = c.choose;
    state37_result = c.state37;
    SetPhase(4, 0, 100.0f);
    PlaceF32(kClock, 103.5f);
    PlaceU32(kRecord + 11812, 0);
    PlaceU8(kRecord + 11816, 0);
    Run(sub_82321F18);
    EXPECT_EQ(order.names, c.calls);
    EXPECT_EQ(U32(kRecord + 11812), 2u);
    EXPECT_EQ(U8(kRecord + 11816), 1);
    EXPECT_EQ(F32(kDirector + 40), c.restart);
  }
}

}  // namespace
