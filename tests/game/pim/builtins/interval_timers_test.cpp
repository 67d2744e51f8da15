// Interval timers: countdown and re-arming in phase, the arguments and the object a due timer's
// function is called with, the walk that ends after the timers active at entry, removal of timers
// whose function can no longer run, and the two removal walks.
#include "stage_fixture.h"

namespace {

using namespace pim;
using pim_test::StageTest;
using rex::ppc::Call;

class IntervalTimerTest : public StageTest {
 protected:
  // A script function value of kind 43 whose scope is `scope`.
  uint32_t FunctionOn(uint32_t scope) {
    const uint32_t f = Object(kScriptFunctionKind);
    PlaceU32(f + kFunctionTarget, scope);
    return f;
  }
  // Starts a timer in slot i as the starting code does.
  void Start(uint32_t i, uint32_t function, float interval, float remaining,
             std::vector<uint32_t> arguments = {}, uint32_t self = 0) {
    const uint32_t t = Timer(i);
    PlaceU32(t, 1);
    PlaceU32(t + 4, function);
    Call(ctx, base(), sub_8242E2C8, function);
    PlaceF32(t + 8, interval);
    PlaceF32(t + 12, remaining);
    PlaceU32(t + 16, self == 0 ? undefined : self);
    PlaceU32(t + 20, static_cast<uint32_t>(arguments.size()));
    for (uint32_t k = 0; k < arguments.size(); ++k) {
      PlaceU32(U32(t + 28) + 4 * k, arguments[k]);
      Call(ctx, base(), sub_8242E2C8, arguments[k]);
    }
    PlaceU32(stage + kStageActiveTimers, U32(stage + kStageActiveTimers) + 1);
  }
  void Step(int32_t elapsed) { Call(ctx, base(), sub_8245FF60, stage, elapsed); }
};

TEST_F(IntervalTimerTest, ADueTimerFiresOnceAndKeepsItsPhase) {
  struct Case {
    float interval, remaining;
    int32_t elapsed;
    size_t fired;
    float remaining_after;
  };
  const Case cases[] = {
      {100.0f, 30.0f, 50, 1, 80.0f},  // -20 + 100
      {100.0f, 30.0f, 30, 0, 0.0f},   // not below the threshold
      {100.0f, 30.0f, 31, 1, 99.0f},
      {0.0f, 5.0f, 10, 1, -5.0f},     // an interval of 0 fires at every step
      {10.0f, 1.0f, 100, 1, -89.0f},  // one firing per step however late
  };
  for (const Case& c : cases) {
    function_calls.clear();
    const uint32_t scope = Clip();
    Start(0, FunctionOn(scope), c.interval, c.remaining);
    Step(c.elapsed);
    EXPECT_EQ(function_calls.size(), c.fired) << c.interval << " " << c.remaining;
    EXPECT_EQ(F32(Timer(0) + 12), c.remaining_after) << c.interval << " " << c.remaining;
    PlaceU32(Timer(0), 0);
    PlaceU32(stage + kStageActiveTimers, 0);
  }
  // The threshold is the image's constant.
  PlaceF32(kFloatZero, 0.5f);
  function_calls.clear();
  Start(1, FunctionOn(Clip()), 10.0f, 2.25f);
  Step(2);
  EXPECT_EQ(function_calls.size(), 1u);
  EXPECT_EQ(F32(Timer(1) + 12), 10.25f);
  Step(0);
  EXPECT_EQ(function_calls.size(), 1u);
}

TEST_F(IntervalTimerTest, ArgumentsReachTheFunctionInOrderWithItsScopeAsThis) {
  const uint32_t scope = Clip();
  const uint32_t f = FunctionOn(scope);
  const uint32_t a1 = Value(kIntegerKind, 1), a2 = Value(kIntegerKind, 2),
                 a3 = Value(kIntegerKind, 3);
  Start(2, f, 100.0f, 0.0f, {a1, a2, a3});
  const uint32_t below = Value();
  Push(below);  // a value already on the stack is emptied too
  result_value = Value();
  Step(1);
  ASSERT_EQ(function_calls.size(), 1u);
  EXPECT_EQ(function_calls[0].arguments, (std::vector<uint32_t>{a1, a2, a3}));
  EXPECT_EQ(function_calls[0].self, scope);
  EXPECT_EQ(function_calls[0].function, f);
  EXPECT_EQ(Depth(), 0u);
  EXPECT_EQ(Refs(below), 0u);
  for (const uint32_t a : {a1, a2, a3}) EXPECT_EQ(Refs(a), 1u) << "held by the timer";
  EXPECT_EQ(open_frame.count(), 1u);
  EXPECT_EQ(close_frame.count(), 1u);

  // A stored this is used as it is; a native function has no scope to stand in.
  const uint32_t self = Object();
  const uint32_t native = Object(kNativeFunctionKind);
  Start(3, f, 100.0f, 0.0f, {}, self);
  Start(4, native, 100.0f, 0.0f);
  function_calls.clear();
  Step(1);
  ASSERT_EQ(function_calls.size(), 2u);
  EXPECT_EQ(function_calls[0].self, self);
  EXPECT_EQ(function_calls[1].self, 0u);
}

TEST_F(IntervalTimerTest, TheWalkEndsAfterTheTimersActiveAtEntry) {
  const uint32_t f = FunctionOn(Clip());
  for (const uint32_t i : {0u, 2u, 4u}) Start(i, f, 100.0f, 50.0f);
  PlaceU32(Timer(5), 1);  // active but not counted
  PlaceU32(Timer(5) + 4, f);
  PlaceF32(Timer(5) + 12, 50.0f);
  Step(10);
  for (const uint32_t i : {0u, 2u, 4u}) EXPECT_EQ(F32(Timer(i) + 12), 40.0f) << i;
  EXPECT_EQ(F32(Timer(5) + 12), 50.0f) << "not visited";

  // With a count of 0 every slot is visited.
  PlaceU32(stage + kStageActiveTimers, 0);
  Step(10);
  for (const uint32_t i : {0u, 2u, 4u, 5u}) EXPECT_EQ(F32(Timer(i) + 12), i == 5 ? 40.0f : 30.0f);
}

TEST_F(IntervalTimerTest, ADueTimerWhoseFunctionCannotRunIsRemoved) {
  struct Case {
    const char* name;
    uint32_t scope_kind;
    bool scope_flag;
    bool function_is_value;  // not a function at all
  };
  const Case cases[] = {
      {"a scope that became a replaced clip", 19, true, false},
      {"a scope without its object flag", 13, false, false},
      {"a value that is no function", 13, true, true},
  };
  for (const Case& c : cases) {
    function_calls.clear();
    const uint32_t scope = Clip(c.scope_kind);
    if (!c.scope_flag) PlaceU32(scope + 4, U32(scope + 4) & ~kConstructedBit);
    const uint32_t f = c.function_is_value ? Value() : FunctionOn(scope);
    const uint32_t argument = Value();
    Start(1, f, 100.0f, 200.0f, {argument});
    Step(10);
    EXPECT_EQ(U32(Timer(1)), 1u) << c.name << ": not before it is due";
    Step(500);
    EXPECT_TRUE(function_calls.empty()) << c.name;
    EXPECT_EQ(U32(Timer(1)), 0u) << c.name;
    EXPECT_EQ(U32(stage + kStageActiveTimers), 0u) << c.name;
    EXPECT_EQ(Refs(f), 0u) << c.name;
    EXPECT_EQ(Refs(argument), 0u) << c.name;
    EXPECT_EQ(U32(Timer(1) + 20), 0u) << c.name;
    EXPECT_EQ(U32(Timer(1) + 4), f) << c.name << ": the function word keeps its stale address";
  }
}

TEST_F(IntervalTimerTest, RemovingAClipsTimersTakesThoseOfItsTimelineAndOfNone) {
  const uint32_t clip = Clip(), other = Clip(), no_timeline = Clip();
  PlaceU32(no_timeline + kClipTimeline, 0);
  const uint32_t mine = FunctionOn(clip), theirs = FunctionOn(other),
                 orphan = FunctionOn(no_timeline);
  const uint32_t native = Object(kNativeFunctionKind);
  Start(0, mine, 1.0f, 1.0f);
  Start(1, theirs, 1.0f, 1.0f);
  Start(3, orphan, 1.0f, 1.0f);
  Start(5, native, 1.0f, 1.0f);
  Call(ctx, base(), sub_82460370, stage, clip);
  EXPECT_EQ(U32(Timer(0)), 0u);
  EXPECT_EQ(U32(Timer(1)), 1u);
  EXPECT_EQ(U32(Timer(3)), 0u);
  EXPECT_EQ(U32(Timer(5)), 1u);
  EXPECT_EQ(U32(stage + kStageActiveTimers), 2u);
  EXPECT_EQ(Refs(mine), 0u);
  EXPECT_EQ(Refs(theirs), 1u);

  // A clip without a timeline removes nothing.
  Call(ctx, base(), sub_82460370, stage, no_timeline);
  EXPECT_EQ(U32(stage + kStageActiveTimers), 2u);

  // The stage clear removes every timer and empties the first slot table.
  const uint32_t held = Value();
  Call(ctx, base(), sub_8242E2C8, held);
  PlaceU32(U32(stage + 12) + 4 * 6, held);
  PlaceU16(stage + 8, 1);
  Call(ctx, base(), sub_8245FE38, stage);
  EXPECT_EQ(U32(Timer(1)), 0u);
  EXPECT_EQ(U32(Timer(5)), 0u);
  EXPECT_EQ(U32(stage + kStageActiveTimers), 0u);
  EXPECT_EQ(Refs(held), 0u);
  EXPECT_EQ(U32(U32(stage + 12) + 4 * 6), 0u);
  EXPECT_EQ(U16(stage + 8), 1u) << "the live count is left";
  ASSERT_EQ(list_clear.count(), 1u);
  EXPECT_EQ(list_clear.calls()[0].u32(3), stage + kStageDisplayList);
}

}  // namespace
