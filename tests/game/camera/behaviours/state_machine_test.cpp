// The behaviour state machine's operations over the active mask, and the settled-view query.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;

constexpr uint32_t kMachine = 0x82873940;
constexpr uint32_t kMask = kMachine + 11856;
constexpr uint32_t kCurrent = kMachine + 11904;
constexpr uint32_t kSwitched = kMachine + 11913;
constexpr uint32_t kView = kMachine + 2736;
constexpr uint32_t kBlend = kMachine + 7920;
constexpr uint32_t kEnter = 0x82400000;
constexpr uint32_t kLeave = 0x82400010;

uint64_t Bits(std::initializer_list<int> states) {
  uint64_t mask = 0;
  for (int s : states) mask |= uint64_t{1} << s;
  return mask;
}

class StateMachineTest : public GuestTest {
 protected:
  StateMachineTest() {
    // Every behaviour object shares one class table; the doubles tell them apart by r3.
    const uint32_t table = Alloc(32);
    PlaceU32(table + 8, kEnter);
    PlaceU32(table + 12, kLeave);
    for (uint32_t k = 0; k < 38; ++k) {
      objects[k] = Alloc(16);
      PlaceU32(objects[k], table);
      PlaceU32(kMachine + 2896 + 4 * k, objects[k]);
    }
    PlaceU32(kCurrent, 9);
    PlaceU8(kSwitched, 0);
  }
  int StateOf(uint32_t object) const {
    for (int k = 0; k < 38; ++k)
      if (objects[k] == object) return k;
    return -1;
  }
  void Run(PPCFunc* f, uint32_t state = 0) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kMachine;
    ctx.r4.u64 = state;
    f(ctx, base());
  }
  uint64_t Mask() const { return rex::LoadU64(base(), kMask); }
  void SetMask(uint64_t m) { rex::StoreU64(base(), kMask, m); }

  uint32_t objects[38] = {};
  std::vector<std::string> calls;
  std::function<void(int)> on_leave;
  GuestDouble enter{kEnter, [this](PPCContext& c, uint8_t*) {
                      EXPECT_EQ(c.r4.u32, kView);
                      calls.push_back("enter " + std::to_string(StateOf(c.r3.u32)));
                    }};
  GuestDouble leave{kLeave, [this](PPCContext& c, uint8_t*) {
                      EXPECT_EQ(c.r4.u64, 0u);
                      const int k = StateOf(c.r3.u32);
                      calls.push_back("leave " + std::to_string(k));
                      if (on_leave) on_leave(k);
                    }};
};

TEST_F(StateMachineTest, OperationsOverTheMask) {
  struct Case {
    const char* name;
    PPCFunc* op;
    uint32_t state;
    uint64_t before, after;
    std::vector<std::string> calls;
    bool switches;
  };
  const uint64_t high = uint64_t{1} << 40;
  const Case cases[] = {
      {"switch leaves the others in order, then enters",
       sub_822EFBC0,
       7,
       Bits({3, 20}) | high,
       Bits({7}) | high,
       {"leave 3", "leave 20", "enter 7"},
       true},
      {"switch to the only active state enters it again",
       sub_822EFBC0,
       5,
       Bits({5}),
       Bits({5}),
       {"enter 5"},
       true},
      {"switch keeps nothing else of the states",
       sub_822EFBC0,
       0,
       Bits({0, 37}),
       Bits({0}),
       {"leave 37", "enter 0"},
       true},
      {"enter adds the state", sub_822EF9D0, 32, Bits({9}), Bits({9, 32}), {"enter 32"}, false},
      {"enter of an active state enters again",
       sub_822EF9D0,
       9,
       Bits({9}),
       Bits({9}),
       {"enter 9"},
       false},
      {"leave of an inactive state still leaves",
       sub_822EFA40,
       23,
       Bits({9}),
       Bits({9}),
       {"leave 23"},
       false},
      {"leave removes the state", sub_822EFA40, 33, Bits({9, 33}), Bits({9}), {"leave 33"}, false},
      {"clear keeps the bits past the states",
       sub_822EFAB0,
       0,
       Bits({1, 37}) | high,
       high,
       {},
       false},
      {"leave all in ascending order",
       sub_822EFB38,
       0,
       Bits({34, 2, 19}) | high,
       high,
       {"leave 2", "leave 19", "leave 34"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    SetMask(c.before);
    PlaceU32(kCurrent, 9);
    PlaceU8(kSwitched, 0);
    Run(c.op, c.state);
    EXPECT_EQ(Mask(), c.after);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(U32(kCurrent), c.switches ? c.state : 9u);
    EXPECT_EQ(U8(kSwitched), c.switches ? 1u : 0u);
  }
}

TEST_F(StateMachineTest, LeavesThatChangeTheMaskDecideWhichLaterStatesAreLeft) {
  // Leaving 3 also deactivates 20 and activates 30: 20 is not left, 30 is.
  on_leave = [this](int k) {
    if (k == 3) SetMask((Mask() & ~Bits({20})) | Bits({30}));
  };
  SetMask(Bits({3, 20}));
  Run(sub_822EFB38);
  EXPECT_EQ(calls, (std::vector<std::string>{"leave 3", "leave 30"}));
  EXPECT_EQ(Mask(), 0u);

  calls.clear();
  SetMask(Bits({3, 20}));
  Run(sub_822EFBC0, 12);
  EXPECT_EQ(calls, (std::vector<std::string>{"leave 3", "leave 30", "enter 12"}));
  EXPECT_EQ(Mask(), Bits({12}));
}

class SettledQueryTest : public StateMachineTest {
 protected:
  SettledQueryTest() {
    PlaceF32(0x82044704, 0.25f);  // settle time after a blend out of 11 or 12 began
    PlaceF32(0x820063D4, 0.5f);   // ... and before a blend into one of them ends
    PlaceF32(kBlend + 428, 2.0f);
  }
  uint32_t Query() {
    Run(sub_822EF8C8);
    return static_cast<uint32_t>(ctx.r3.u64);
  }
  float elapsed = 0;
  GuestDouble blend_time{0x822E2EE8, [this](PPCContext& c, uint8_t*) {
                           EXPECT_EQ(c.r3.u32, kBlend);
                           SetFloatResult(c, elapsed);
                         }};
};

TEST_F(SettledQueryTest, AnswersByHeldStatesAndTheBlendsEnds) {
  struct Case {
    const char* name;
    uint64_t mask;
    uint32_t from, to;
    float elapsed;
    uint32_t answer;
    size_t asks;
  };
  const Case cases[] = {
      {"state 11 active", Bits({11, 23}), 9, 9, 0, 0, 0},
      {"state 12 active", Bits({12}), 11, 12, 1, 0, 0},
      {"nothing held, no blend", Bits({9, 24}), 11, 12, 0, 1, 0},
      {"blend between other states", Bits({23}), 9, 10, 0, 1, 0},
      {"just after a blend out of 11", Bits({23}), 11, 9, 0.125f, 0, 1},
      {"well after a blend out of 12", Bits({23}), 12, 9, 0.25f, 1, 1},
      {"shortly before a blend into 12 ends", Bits({23}), 9, 12, 1.75f, 0, 1},
      {"long before a blend into 11 ends", Bits({23}), 9, 11, 1.5f, 1, 1},
      {"from 11 into 12 asks twice", Bits({23}), 11, 12, 1.0f, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMask(c.mask);
    PlaceU32(kBlend + 440, c.from);
    PlaceU32(kBlend + 444, c.to);
    elapsed = c.elapsed;
    const size_t before = blend_time.count();
    EXPECT_EQ(Query(), c.answer);
    EXPECT_EQ(blend_time.count() - before, c.asks);
  }
}

}  // namespace
