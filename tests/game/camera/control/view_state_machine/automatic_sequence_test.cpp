// The automatic camera sequence step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kModule = kRecord + 32;
constexpr uint32_t kCar = 0x82B552D0;
constexpr uint32_t kRig17 = kRecord + 6320;
constexpr uint32_t kRig22 = kRecord + 7392;

class SequenceStepTest : public GuestTest {
 protected:
  SequenceStepTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F9B0, 2.0f);
    PlaceF32(0x8200F9B8, 3.0f);
    PlaceF32(0x8200FA08, 0.25f);
    PlaceF32(0x82044654, 0.75f);
    PlaceF32(0x82044924, 1.5f);
    PlaceF32(0x8204481C, 5.0f);
    PlaceF32(0x8269560C, 4.0f);
    PlaceF32(0x82695610, 9.0f);
    PlaceF32(0x82695614, 100.0f);
    PlaceU32(kModule + 4, kRecord);
    PlaceU32(kModule, 0x82CDC280);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(kRecord + 284, 0);
    PlaceU32(0x82CC80C0, 1);
    PlaceU8(kCar + 604, 0);
    race_object = Alloc(8192);
    PlaceU32(0x82CE0030 + 18240, race_object);
    SetMask(0);
    PlaceU32(kRecord + 11904, 4);
    current_behaviour = Alloc(64);
    PlaceU32(kRecord + 2896 + 16, current_behaviour);
    PlaceU8(current_behaviour + 9, 0);
    PlaceU32(kRecord + 7920 + 4, kRecord);
    PlaceU32(kRecord + 7920 + 456, 23);
  }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kRecord + 11856, m); }
  uint64_t Mask() const { return rex::LoadU64(base(), kRecord + 11856); }
  void SetState(uint32_t state, uint8_t entered = 1, float clock = 0, float timer = 0) {
    PlaceU32(kRecord + 240, state);
    PlaceU8(kRecord + 248, entered);
    PlaceF32(kRecord + 264, clock);
    PlaceF32(kRecord + 268, timer);
  }
  void Step(double dt = 0.5) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kModule;
    ctx.f1.f64 = dt;
    sub_82322F98(ctx, base());
  }
  uint32_t State() const { return U32(kRecord + 240); }

  uint32_t race_object = 0, current_behaviour = 0;
  uint32_t search_result = 0;
  float score_current = 1, score_found = 1;
  CallOrder order;
  GuestDouble first{0x82322D50, order.Recorder("first")};
  GuestDouble place{0x82320150, order.Recorder("place")};
  GuestDouble cue{0x822EE398, order.Recorder("cue")};
  GuestDouble shot7{0x823021E0, order.Recorder("shot 7")};
  GuestDouble shot8{0x823023F8, order.Recorder("shot 8")};
  GuestDouble blend{0x822F7448, order.Recorder("blend")};
  GuestDouble feed19{0x82308620, order.Recorder("feed 19")};
  GuestDouble request{0x82363CE0, order.Recorder("request")};
  GuestDouble search{0x82322278, order.Recorder("search", [this](PPCContext& c, uint8_t* b) {
                       rex::StoreU32(b, c.r4.u32, 0x5EA5C400);  // the found rig's first word
                       SetResult(c, search_result);
                     })};
  GuestDouble score{0x82302040, [this](PPCContext& c, uint8_t* b) {
                      const bool found = rex::LoadU32(b, c.r4.u32) == 0x5EA5C400;
                      SetFloatResult(c, found ? score_found : score_current);
                    }};
  GuestDouble better{0x82303A98, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  uint8_t keep_shot = 0;
  GuestDouble keep{0x823026D8, [this](PPCContext& c, uint8_t*) { SetResult(c, keep_shot); }};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  GuestDouble enter{0x822EF9D0, order.Recorder("enter")};
  GuestDouble clear_all{0x822EFAB0, order.Recorder("clear all")};
  uint32_t entry = 0;
  GuestDouble current_entry{0x82301EA8, [this](PPCContext& c, uint8_t*) { SetResult(c, entry); }};
  uint32_t node_type_ok = 0;
  GuestDouble node_type{0x820A5DF0,
                        [this](PPCContext& c, uint8_t*) { SetResult(c, node_type_ok); }};
};

TEST_F(SequenceStepTest, OtherStatesOnlyMoveTheClocks) {
  for (uint32_t state : {0u, 15u, 100u}) {
    SetState(state, 1, 1.0f, 2.0f);
    Step(0.5);
    EXPECT_EQ(State(), state);
    EXPECT_EQ(F32(kRecord + 264), 1.5f);
    EXPECT_EQ(F32(kRecord + 268), 1.5f);
  }
  EXPECT_TRUE(order.names.empty());
}

TEST_F(SequenceStepTest, PassThroughStatesRunTheNextStatesEntryAtOnce) {
  SetState(1, 0);
  Step();
  EXPECT_EQ(order.names, (std::vector<std::string>{"first"}));
  EXPECT_EQ(State(), 2u);
  order.names.clear();
  SetState(3, 0);
  Step();
  EXPECT_EQ(order.names, (std::vector<std::string>{"place"}));
  order.names.clear();
  PlaceU8(0x82AB6FB1, 0);
  PlaceU8(0x82AB6FB0, 1);
  SetState(13, 0);
  Step();
  EXPECT_EQ(State(), 14u);
  EXPECT_EQ(request.calls()[0].u32(4), 20u);
}

TEST_F(SequenceStepTest, FirstShotStateMovesOn) {
  struct Case {
    const char* what;
    uint8_t car, done;
    float clock;
    uint64_t mask;
    uint32_t state;
    bool cue;
  } cases[] = {
      {"blending: stay", 1, 1, 0, uint64_t{1} << 23, 2, false},
      {"car flag early", 1, 1, 0.25f, 0, 7, true},
      {"done", 0, 1, 0.25f, 0, 3, true},
      {"time", 0, 0, 1.5f, 0, 4, false},
      {"nothing", 0, 0, 0.75f, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(kCar + 604, c.car);
    PlaceU8(current_behaviour + 9, c.done);
    SetMask(c.mask);
    SetState(2, 0, c.clock);
    const size_t cues = cue.count();
    Step();
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(cue.count() - cues, c.cue ? 1u : 0u);
  }
}

TEST_F(SequenceStepTest, GraphPointShotEndsOnDoneOrOutsideTheDistanceBounds) {
  const uint32_t b7 = kRecord + 4768;
  PlaceVec3(b7 + 112, 0, 0, 0);
  struct Case {
    const char* what;
    uint8_t car, done;
    float clock, z;
    uint64_t mask;
    uint32_t state;
  } cases[] = {
      {"car flag", 1, 0, 0, 0, 0, 8},
      {"done before the minimum time", 0, 1, 1, 5, 0, 5},
      {"too near", 0, 0, 5, 2, uint64_t{1} << 7, 5},
      {"exactly the near bound", 0, 0, 5, 3, uint64_t{1} << 7, 4},
      {"exactly the far bound", 0, 0, 5, 10, uint64_t{1} << 7, 4},
      {"too far", 0, 0, 5, 11, uint64_t{1} << 7, 5},
      {"state 7 not running", 0, 0, 5, 2, 0, 4},
      {"too early", 0, 0, 3, 2, uint64_t{1} << 7, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(kCar + 604, c.car);
    PlaceU8(current_behaviour + 9, c.done);
    PlaceVec3(b7 + 224, 0, 0, c.z);
    SetMask(c.mask);
    SetState(4, 0, c.clock);
    Step();
    EXPECT_EQ(State(), c.state);
  }
}

TEST_F(SequenceStepTest, RaceObjectFlagStartsState6InTheSameCall) {
  PlaceU8(race_object + 6536, 0x20);
  SetState(5, 0, 6.0f);
  PlaceU32(kRecord + 11904, 9);
  Step();
  EXPECT_EQ(State(), 6u);
  ASSERT_EQ(blend.count(), 1u);
  EXPECT_EQ(blend.calls()[0].u32(4), 9u);
  EXPECT_EQ(blend.calls()[0].u32(5), 8u);
  EXPECT_EQ(blend.calls()[0].f[1], 5.0);
  EXPECT_EQ(U32(kRecord + 5168), kCar);
  PlaceU8(race_object + 6536, 0);
  Step();
  EXPECT_EQ(State(), 4u) << "the flag dropped and no blend runs";
  PlaceU8(race_object + 6536, 0x20);
  SetState(5, 0, 5.0f);
  Step();
  EXPECT_EQ(State(), 5u) << "only after the minimum time";
}

TEST_F(SequenceStepTest, FreeCameraKeepsABetterRigOnlyWhenTheSearchFindsOne) {
  PlaceU32(kRig17 + 252, 0);
  PlaceU8(kRig17 + 272, 0xDB);
  keep_shot = 1;
  struct Case {
    uint32_t found;
    float current, better;
    bool kept;
  } cases[] = {{0, 1, 9, false}, {1, 1, 1.25f, false}, {1, 1, 1.75f, true}, {2, 1, 9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.better);
    search_result = c.found;
    score_current = c.current;
    score_found = c.better;
    PlaceU32(kRig17 + 272, 0xDBDBDBDB);
    SetState(9, 0, 0, -1.0f);
    Step();
    EXPECT_EQ(U32(kRig17 + 272) == 0x5EA5C400u, c.kept);
    EXPECT_EQ(State(), 9u) << "the shot is kept";
  }
  keep_shot = 0;
  SetState(9, 0, 0, 1.0f);
  Step();
  EXPECT_EQ(State(), 10u);
}

TEST_F(SequenceStepTest, NewShotInstallsTheRigAndHandsOverToState17) {
  PlaceU32(0x82CDFF78, 4);
  const uint32_t slot_entity = Alloc(16), target = Alloc(8192), route = Alloc(16384);
  entry = Alloc(96);
  PlaceU32(entry + 80, slot_entity);
  PlaceU32(slot_entity + 8, target);
  PlaceU32(target + 6912, route);
  PlaceF32(kRig17 + 48 + 116, 1.0f);  // the rig's eye y
  PlaceF32(kRig17 + 48 + 164, 0.5f);
  SetMask(uint64_t{1} << 22);
  PlaceF32(kRecord + 11876, 6.5f);
  SetState(10, 0);
  Step();
  EXPECT_EQ(State(), 11u);
  EXPECT_EQ(U32(kRig17 + 252), 3u);
  EXPECT_EQ(F32(kRig22 + 48 + 116), 3.5f) << "lifted by 3 - 0.5";
  EXPECT_EQ(F32(kRig17 + 48 + 116), 3.5f);
  EXPECT_EQ(order.names, (std::vector<std::string>{"clear all", "enter"}));
  EXPECT_EQ(U32(kRecord + 7920 + 440), 22u);
  EXPECT_EQ(U32(kRecord + 7920 + 444), 17u);
  EXPECT_EQ(F32(kRecord + 7920 + 428), 1.0f);
  EXPECT_EQ(F32(kRecord + 7920 + 424), 6.5f);
  EXPECT_EQ(Mask() & (uint64_t{1} << 22), 0u);
  EXPECT_EQ(F32(kRecord + 268), 1.5f) << "the hold time less this step";

  // Re-aim when the timer runs out: form B, then back to state 9.
  order.names.clear();
  search_result = 1;
  SetMask(0);
  SetState(11, 0, 0, 0.0f);
  Step();
  EXPECT_EQ(order.names, (std::vector<std::string>{"search", "exclusive"}));
  EXPECT_EQ(exclusive.calls().back().u32(4), 17u);
  EXPECT_EQ(State(), 9u);
}

TEST_F(SequenceStepTest, NewShotStopsEarly) {
  struct Case {
    const char* what;
    int32_t points;
    bool has_entry;
    uint32_t node_ok;
  } cases[] = {{"no route points", 0, true, 0},
               {"no current entry", 4, false, 0},
               {"usable node", 4, true, 1}};
  const uint32_t slot_entity = Alloc(16), target = Alloc(8192), route = Alloc(16384);
  const uint32_t e = Alloc(96);
  PlaceU32(e + 80, slot_entity);
  PlaceU32(slot_entity + 8, target);
  PlaceU32(target + 6912, route);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(0x82CDFF78, static_cast<uint32_t>(c.points));
    entry = c.has_entry ? e : 0;
    node_type_ok = c.node_ok;
    SetState(10, 0);
    Step();
    EXPECT_EQ(State(), 11u);
    EXPECT_EQ(F32(kRecord + 268), 0.5f);
  }
  EXPECT_EQ(clear_all.count(), 0u);
}

TEST_F(SequenceStepTest, LookStateBlendsTo19AndFeedsItsValue) {
  const uint32_t value = Alloc(16);
  PlaceF32(value, 0.625f);
  SetState(12, 1);
  PlaceU32(kRecord + 252, value);
  Step();
  EXPECT_EQ(blend.calls()[0].u32(5), 19u);
  EXPECT_EQ(blend.calls()[0].f[1], 0.75);
  EXPECT_EQ(feed19.calls()[0].u32(3), kRecord + 6944);
  EXPECT_EQ(feed19.calls()[0].f[1], 0.625);
}

}  // namespace
