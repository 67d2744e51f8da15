// Camera scripts: start from race events, the per-frame step, the entry advance and the entry
// start.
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
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;  // viewport 1
constexpr uint32_t kState = kRecord + 864;
constexpr uint32_t kPlayer = kRecord + 932;
constexpr uint32_t kBlend = kRecord + 7920;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kFrameTimeStep = 0x828BA578;
constexpr uint32_t kCueOne = 0x828BA585;
constexpr uint32_t kCueTwo = 0x828BA586;
constexpr uint32_t kWindowLow = 0x8200ED28;
constexpr uint32_t kWindowHigh = 0x820443B8;
constexpr uint32_t kSplineDuration = 0x820443C8;
constexpr uint32_t kCameraTable = 0x82CC8E80;
constexpr uint32_t kPlayerRecord1 = 0x82CE0030 + 19200;

constexpr uint32_t kEmptyStub = 0x8212BB98;
constexpr uint32_t kTableLookup = 0x822EC040;
constexpr uint32_t kScriptEnd = 0x82303028;
constexpr uint32_t kStateSetUp = 0x82301170;
constexpr uint32_t kPlayerMark = 0x820ED7A0;
constexpr uint32_t kKindOf = 0x822D46B0;
constexpr uint32_t kWaitsOf = 0x822D4650;
constexpr uint32_t kKeyPointRefresh = 0x822E35C0;
constexpr uint32_t kExclusiveSwitch = 0x822EFBC0;
constexpr uint32_t kEnterState = 0x822EF9D0;
constexpr uint32_t kControlEntries = 0x822EEEB8;
constexpr uint32_t kCarryOver = 0x822EEF98;
constexpr uint32_t kParamStep = 0x822EF020;
constexpr uint32_t kRaceWorldClock = 0x822D9F60;
constexpr uint32_t kEntryAdvance = 0x8231C578;

struct Entry {
  float key_time;
  uint32_t kind;
  bool waits;
  uint32_t cue = 0;
};

uint32_t FlagsOf(const Entry& e) {
  return (e.waits ? 0x80000000u : 0) | (e.cue << 8) | (e.kind << 4);
}

class ScriptTest : public GuestTest {
 protected:
  ScriptTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kWindowLow, 0.0625f);
    PlaceF32(kWindowHigh, 0.125f);
    PlaceF32(kSplineDuration, 0.375f);
    PlaceF32(kFrameTimeStep, 0.0390625f);
    PlaceF32(kRaceClock, 42.5f);
    PlaceU32(kPlayer, kRecord);
    PlaceU32(kState + 40, kRecord);
    PlaceU32(kRecord + 11892, 1);
    PlaceU32(kBlend + 456, 23);
    PlaceF32(kRecord + 11872, 3.5f);
  }

  // A script of entries at a fresh address; the state is pointed at it.
  uint32_t PlaceScript(const std::vector<Entry>& entries) {
    const uint32_t first = Alloc(32 * (static_cast<uint32_t>(entries.size()) + 2));
    const uint32_t script = Alloc(16);
    for (size_t i = 0; i < entries.size(); ++i) {
      const uint32_t e = first + 32 * static_cast<uint32_t>(i);
      PlaceF32(e, entries[i].key_time);
      PlaceU32(e + 20, FlagsOf(entries[i]));
    }
    PlaceU32(script + 4, static_cast<uint32_t>(entries.size()));
    PlaceU32(script + 8, first);
    PlaceU32(kState, first);
    PlaceU32(kState + 4, static_cast<uint32_t>(entries.size()));
    PlaceU32(kState + 32, static_cast<uint32_t>(entries.size()));
    PlaceU32(kState + 36, first);
    entries_ = first;
    return script;
  }
  uint32_t E(int i) const { return entries_ + 32 * static_cast<uint32_t>(i); }

  void SetState(int32_t index, float script_time, float next_key_time, uint8_t external = 0) {
    PlaceU32(kState + 60, static_cast<uint32_t>(index));
    PlaceF32(kState + 48, script_time);
    PlaceF32(kState + 56, next_key_time);
    PlaceU8(kState + 12, external);
    PlaceU8(kState + 64, 0);
  }

  uint32_t entries_ = 0;
  // The accessors of an entry, as the entry record describes them.
  GuestDouble kind_of{kKindOf, [](PPCContext& c, uint8_t* b) {
                        SetResult(c, (rex::LoadU32(b, c.r3.u32 + 20) >> 4) & 0xF);
                      }};
  GuestDouble waits_of{kWaitsOf, [](PPCContext& c, uint8_t* b) {
                         SetResult(c, rex::LoadU32(b, c.r3.u32 + 20) >> 31);
                       }};
};

// --- start -----------------------------------------------------------------------------------

class ScriptStartTest : public ScriptTest {
 protected:
  void Start(uint32_t key, uint8_t flag) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kCameraTable;
    ctx.r4.u64 = key;
    ctx.r5.u64 = kRecord;
    ctx.r6.u64 = flag;
    sub_8231CD20(ctx, base());
  }
  CallOrder order;
  GuestDouble stub{kEmptyStub};
  GuestDouble set_up{kStateSetUp, order.Recorder("set-up", [](PPCContext& c, uint8_t* b) {
                       for (uint32_t i = 0; i < 16; i += 4)
                         rex::StoreU32(b, c.r3.u32 + i, rex::LoadU32(b, c.r4.u32 + i));
                     })};
  GuestDouble mark{kPlayerMark, order.Recorder("mark")};
};

TEST_F(ScriptStartTest, StartsTheScriptTheTableNamesOnTheViewportsPlayer) {
  const uint32_t script = PlaceScript({{0, 1, true}, {1, 1, true}, {2, 0, true}});
  PlaceU32(kCameraTable, 0x82500000);
  GuestDouble lookup(kTableLookup, [script](PPCContext& c, uint8_t*) { SetResult(c, script); });
  GuestDouble end(kScriptEnd);
  PlaceU32(kPlayer + 4, 0);
  PlaceU8(kState + 12, 0xEE);
  Start(7, 1);

  EXPECT_EQ(ctx.r3.u32, script);
  EXPECT_EQ(stub.calls()[0].u32(3), 0x82500000u);
  EXPECT_EQ(lookup.calls()[0].u32(3), kCameraTable);
  EXPECT_EQ(lookup.calls()[0].u32(4), 7u);
  EXPECT_EQ(U32(kPlayer + 4), script);
  EXPECT_EQ(U8(kPlayer + 37), 1);
  EXPECT_EQ(F32(kPlayer + 16), 42.5f);
  EXPECT_EQ(end.count(), 0u);
  // The state set-up got entries, count, clock source 8 and an internal clock.
  ASSERT_EQ(set_up.count(), 1u);
  EXPECT_EQ(set_up.calls()[0].u32(3), kState);
  EXPECT_EQ(U32(kState), E(0));
  EXPECT_EQ(U32(kState + 4), 3u);
  EXPECT_EQ(U32(kState + 8), 8u);
  EXPECT_EQ(U8(kState + 12), 0);
  ASSERT_EQ(mark.count(), 1u);
  EXPECT_EQ(mark.calls()[0].u32(3), kPlayerRecord1);
  EXPECT_EQ(mark.calls()[0].u32(4), 1u);
  EXPECT_EQ(mark.calls()[0].u32(5), 1u);
  EXPECT_EQ(mark.calls()[0].u32(6), kRecord);
}

TEST_F(ScriptStartTest, RefusedStartsLeaveThePlayerUntouched) {
  const uint32_t empty = PlaceScript({});
  const uint32_t playable = PlaceScript({{0, 1, true}, {1, 1, true}, {2, 0, true}});
  struct Case {
    const char* what;
    uint32_t found;   // what the table answers
    uint32_t loaded;  // the player's script before
    uint32_t result;
  } cases[] = {
      {"key not in the table", 0, 0, 0},
      {"a script is already playing", playable, 0x82510000, playable},
      {"script without entries", empty, 0, empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GuestDouble lookup(kTableLookup, [&c](PPCContext& cc, uint8_t*) { SetResult(cc, c.found); });
    GuestDouble end(kScriptEnd);
    PlaceU32(kPlayer + 4, c.loaded);
    PlaceU8(kPlayer + 37, 0x5A);
    PlaceF32(kPlayer + 16, -9.0f);
    Start(3, 1);
    EXPECT_EQ(ctx.r3.u32, c.result);
    EXPECT_EQ(U32(kPlayer + 4), c.loaded);
    EXPECT_EQ(U8(kPlayer + 37), 0x5A);
    EXPECT_EQ(F32(kPlayer + 16), -9.0f);
    EXPECT_EQ(end.count(), 0u);
    EXPECT_EQ(set_up.count(), 0u);
    EXPECT_EQ(mark.count(), 0u);
  }
  // The start itself answers 0 for the last two.
  for (uint32_t loaded : {0x82510000u, 0u}) {
    PlaceU32(kPlayer + 4, loaded);
    ctx.r3.u64 = kPlayer;
    ctx.r4.u64 = loaded ? playable : empty;
    ctx.r5.u64 = 0;
    sub_82316EA0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 0u);
  }
}

TEST_F(ScriptStartTest, ATwoEntryScriptEndsBeforeItsSetUpAndTheMarkStillFollows) {
  const uint32_t script = PlaceScript({{0, 1, true}, {1, 0, true}});
  GuestDouble end(kScriptEnd, order.Recorder("end", [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32 + 4, 0);  // the end unloads the script
  }));
  PlaceU32(kPlayer + 4, 0);
  ctx.r3.u64 = kPlayer;
  ctx.r4.u64 = script;
  ctx.r5.u64 = 0;
  sub_82316EA0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"end", "set-up", "mark"}));
  EXPECT_EQ(end.calls()[0].u32(3), kPlayer);
  EXPECT_EQ(U32(kPlayer + 4), 0u);
  EXPECT_EQ(mark.calls()[0].u32(4), 1u);
}

// --- step ------------------------------------------------------------------------------------

class ScriptStepTest : public ScriptTest {
 protected:
  void Step(float rate = 1.0f) {
    PlaceU32(kPlayer + 4, 0x82510000);
    PlaceF32(kPlayer + 24, rate);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kPlayer;
    sub_82320C88(ctx, base());
  }
  GuestDouble end{kScriptEnd};
  GuestDouble advance{kEntryAdvance};
  // The parameter step as described: u + dt / d, or u + dt / dt when dt is not below d.
  GuestDouble param_step{kParamStep, [](PPCContext& c, uint8_t* b) {
                           const float u = static_cast<float>(c.f1.f64);
                           const float dt = static_cast<float>(c.f2.f64);
                           const float d = rex::LoadF32(b, c.r7.u32) - rex::LoadF32(b, c.r6.u32);
                           SetFloatResult(c, dt - d < 0 ? u + dt / d : u + dt / dt);
                         }};
};

TEST_F(ScriptStepTest, NothingHappensWithoutALoadedScript) {
  PlaceScript({{0, 0, true}, {1, 0, true}, {2, 0, true}});
  SetState(0, 5, 1);
  PlaceU32(kPlayer + 4, 0);
  ctx.r3.u64 = kPlayer;
  sub_82320C88(ctx, base());
  EXPECT_EQ(end.count(), 0u);
  EXPECT_EQ(F32(kState + 48), 5.0f);
}

TEST_F(ScriptStepTest, ScriptAtItsLastWaitEndsWhenTheClockReachesTheKeyTime) {
  PlaceScript({{0, 1, true}, {1, 1, true}, {2, 0, true}, {3, 0, true}});
  // entryIndex = count - 2: the frame that brings the clock to nextKeyTime does not end yet;
  // the one after ends without another advance.
  SetState(2, 2.0f, 2.0390625f);
  Step();
  EXPECT_EQ(end.count(), 0u);
  EXPECT_EQ(F32(kState + 48), 2.0390625f);
  EXPECT_EQ(advance.count(), 1u) << "entry 3 waits and its key time is reached";
  Step();
  ASSERT_EQ(end.count(), 1u);
  EXPECT_EQ(end.calls()[0].u32(3), kPlayer);
  EXPECT_EQ(end.calls()[0].u32(4), 1u);
  EXPECT_EQ(advance.count(), 1u) << "no further advance";
}

TEST_F(ScriptStepTest, ClockSources) {
  PlaceScript({{0, 1, true}, {1, 1, false}, {2, 0, false}, {3, 0, false}});
  GuestDouble race_world(kRaceWorldClock,
                         [](PPCContext& c, uint8_t*) { SetFloatResult(c, 17.25); });
  struct Case {
    const char* what;
    uint8_t external;
    uint32_t source;
    float time;
  } cases[] = {
      {"own clock: the unscaled frame step", 0, 9, 1.0f + 0.0390625f},
      {"race world", 1, 9, 17.25f},
      {"update clock", 1, 8, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetState(0, 1.0f, 100.0f, c.external);
    PlaceU32(kState + 8, c.source);
    Step(4.0f);
    EXPECT_EQ(F32(kState + 48), c.time);
  }
  EXPECT_EQ(race_world.calls()[0].u32(3), kRecord);
  EXPECT_EQ(advance.count(), 0u);
}

TEST_F(ScriptStepTest, SplineSegmentRunsOnScaledTimeAndAdvancesWhenItsParameterReachesOne) {
  PlaceScript({{1, 3, true}, {3, 3, true}, {5, 0, true}, {6, 0, true}});
  SetState(0, 0, 100);
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(kState + 16 + 4 * i, E(i == 0 ? 0 : i - 1));
  PlaceF32(kState + 44, 0.5f);
  PlaceF32(kFrameTimeStep, 0.5f);
  Step(0.5f);  // dt = 0.25 over d = 2
  EXPECT_EQ(F32(kState + 44), 0.625f);
  EXPECT_EQ(F32(kState + 48), 2.25f) << "t0 + (t1 - t0) * u";
  const GuestDouble& p = param_step;
  EXPECT_EQ(p.calls()[0].f[2], 0.25);
  EXPECT_EQ(p.calls()[0].u32(5), E(0));
  EXPECT_EQ(p.calls()[0].u32(8), E(2));
  EXPECT_EQ(advance.count(), 0u);

  // Equal start and end key times: the parameter grows by 1 in every frame.
  PlaceF32(E(1), 1.0f);
  PlaceF32(kState + 44, 0.25f);
  Step();
  EXPECT_EQ(F32(kState + 44), 1.25f);
  EXPECT_EQ(F32(kState + 48), 1.0f);
  EXPECT_EQ(advance.count(), 1u);
  EXPECT_EQ(advance.calls()[0].u32(3), kState);
}

TEST_F(ScriptStepTest, BeforeTheFirstEntryTheLeaveTestLooksAtEntryZero) {
  for (bool waits : {false, true}) {
    PlaceScript({{0.5f, 1, waits}, {1, 1, true}, {2, 0, true}});
    SetState(-1, 1, 0.5f);
    const size_t before = advance.count();
    Step();
    EXPECT_EQ(advance.count() - before, waits ? 1u : 0u);
  }
}

// --- advance and entry start -----------------------------------------------------------------

class EntryTest : public ScriptTest {
 protected:
  EntryTest() {
    JunkBlend();
    SetMask(uint64_t{1} << 25);  // state 25 active
  }
  // Behaviour 23's blend fields start as junk.
  void JunkBlend() {
    for (uint32_t a = kBlend + 424; a < kBlend + 456; a += 4) PlaceU32(a, 0xDBDBDBDB);
    for (uint32_t a = kBlend + 460; a < kBlend + 468; a += 4) PlaceU32(a, 0xDBDBDBDB);
    PlaceU8(kBlend + 468, 0xDB);
  }
  void SetMask(uint64_t mask) { rex::StoreU64(base(), kRecord + 11856, mask); }
  uint64_t Mask() const { return rex::LoadU64(base(), kRecord + 11856); }
  uint32_t Run(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kState;
    f(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t KeyPoint(uint32_t state) const {
    return U32(kRecord + (state == 25 ? 8900 : state == 26 ? 8928 : state == 27 ? 8956 : 8984));
  }
  CallOrder order;
  GuestDouble refresh{kKeyPointRefresh, order.Recorder("refresh")};
  GuestDouble exclusive{kExclusiveSwitch,
                        order.Recorder("exclusive", [](PPCContext& c, uint8_t* b) {
                          const uint32_t r = c.r3.u32;
                          rex::StoreU32(b, r + 11904, c.r4.u32);
                          rex::StoreU8(b, r + 11913, 1);
                          rex::StoreU64(b, r + 11856, uint64_t{1} << c.r4.u32);
                        })};
  GuestDouble enter{kEnterState, order.Recorder("enter", [](PPCContext& c, uint8_t* b) {
                      const uint32_t r = c.r3.u32;
                      if (c.r4.u32 < 64)
                        rex::StoreU64(b, r + 11856,
                                      rex::LoadU64(b, r + 11856) | (uint64_t{1} << c.r4.u32));
                    })};
  // The control entries of segment m as described.
  GuestDouble control{
      kControlEntries, [](PPCContext& c, uint8_t* b) {
        const uint32_t count = rex::LoadU32(b, c.r3.u32);
        const uint32_t first = rex::LoadU32(b, c.r3.u32 + 4);
        const int32_t m = static_cast<int32_t>(c.r4.u32);
        auto e = [&](int32_t i) { return first + 32 * static_cast<uint32_t>(i); };
        auto kind = [&](int32_t i) { return (rex::LoadU32(b, e(i) + 20) >> 4) & 0xF; };
        rex::StoreU32(b, c.r5.u32, m != 0 && kind(m - 1) == 3 ? e(m - 1) : e(m));
        rex::StoreU32(b, c.r6.u32, e(m));
        rex::StoreU32(b, c.r7.u32, e(m + 1));
        rex::StoreU32(
            b, c.r8.u32,
            kind(m + 2) == 3 && static_cast<uint32_t>(m + 2) < count ? e(m + 2) : e(m + 1));
      }};
  GuestDouble carry{kCarryOver, [](PPCContext& c, uint8_t* b) {
                      auto t = [&](uint32_t words, uint32_t k) {
                        return rex::LoadF32(b, rex::LoadU32(b, words + 4 * k));
                      };
                      const float u = static_cast<float>(c.f1.f64);
                      SetFloatResult(c, u * (t(c.r4.u32, 2) - t(c.r4.u32, 1)) /
                                            (t(c.r5.u32, 2) - t(c.r5.u32, 1)));
                    }};
};

TEST_F(EntryTest, PlainEntryStartsNothing) {
  PlaceScript({{0, 0, false}, {1, 1, false}, {2, 0, false}});
  SetState(0, 0, 9);
  EXPECT_EQ(Run(sub_82313EA8), 1u);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(F32(kState + 56), 9.0f);
}

TEST_F(EntryTest, RefusedEntriesLeaveStatesAndNextKeyTimeAlone) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
  } cases[] = {
      {"successor does not wait", {{0, 1, false}, {1, 1, false}, {2, 0, true}, {3, 0, true}}},
      {"key times run backwards", {{2, 1, false}, {1, 1, true}, {2, 0, true}, {3, 0, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceScript(c.entries);
    SetState(0, 0, 9);
    EXPECT_EQ(Run(sub_82313EA8), 0u);
    EXPECT_TRUE(order.names.empty());
    EXPECT_EQ(F32(kState + 56), 9.0f);
    EXPECT_EQ(U32(kBlend + 428), 0xDBDBDBDBu);
  }
}

TEST_F(EntryTest, CutEntriesCutToTheirKeyPointThenBlendOrEnterTheNext) {
  struct Case {
    const char* what;
    uint32_t kind;
    float next_time;  // entry 0 is at 1
    uint8_t external;
    bool direct;  // inside the blend window: state 26 entered directly
    uint32_t transition_kind;
    uint32_t clock_mode;
    float start;
  } cases[] = {
      {"cut, long, own clock", 1, 2.0f, 0, false, 0, 2, 0.0f},
      {"cut of the second form, long, external clock", 2, 2.0f, 1, false, 1, 0, 3.5f},
      {"cut inside the window", 1, 1.09375f, 0, true, 0, 0, 0},
      {"transition-only kind, long, external clock", 7, 3.0f, 1, false, 4, 0, 3.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    PlaceScript({{1, c.kind, false}, {c.next_time, 0, true}, {5, 0, true}, {6, 0, true}});
    SetState(0, 1.25f, 9, c.external);
    SetMask(uint64_t{1} << 25);
    JunkBlend();
    EXPECT_EQ(Run(sub_82313EA8), 1u);
    const float d = c.next_time - 1.0f;
    const bool cut = c.kind != 7;
    if (cut) {
      EXPECT_EQ(KeyPoint(25), E(0));
      EXPECT_EQ(KeyPoint(26), E(1));
      EXPECT_EQ(U8(kRecord + 11913), 0) << "the switch's flag is cleared again";
    }
    std::vector<std::string> expected;
    if (cut) expected = {"refresh", "refresh", "exclusive"};
    expected.push_back("enter");
    EXPECT_EQ(order.names, expected);
    const auto& entered = enter.calls().back();
    if (c.direct) {
      EXPECT_EQ(entered.u32(4), 26u);
      EXPECT_EQ(U32(kBlend + 428), 0xDBDBDBDBu);
    } else {
      EXPECT_EQ(entered.u32(4), 23u) << "the transition state";
      EXPECT_EQ(U32(kBlend + 460), c.transition_kind);
      EXPECT_EQ(U32(kBlend + 464), c.clock_mode);
      EXPECT_EQ(U32(kBlend + 440), 25u);
      EXPECT_EQ(U32(kBlend + 444), 26u);
      EXPECT_EQ(F32(kBlend + 428), d);
      EXPECT_EQ(F32(kBlend + 424), c.start);
      EXPECT_EQ(F32(kBlend + 436), c.start);
      EXPECT_EQ(U8(kBlend + 468), 0);
      EXPECT_EQ(Mask() & (uint64_t{1} << 25), 0u) << "bit 25 dropped";
    }
    EXPECT_EQ(F32(kState + 56), 1.25f + d);
  }
}

TEST_F(EntryTest, NextKeyTimeIsNotSetForTheLastTwoEntries) {
  PlaceScript({{0, 1, false}, {1, 1, true}, {2, 0, true}});
  SetState(1, 1, 9);
  EXPECT_EQ(Run(sub_82313EA8), 1u);
  EXPECT_EQ(F32(kState + 56), 9.0f);
}

TEST_F(EntryTest, FirstSplineSegmentKeepsItsParameterAndBindsFourKeyPoints) {
  PlaceScript({{1, 1, true}, {2, 3, true}, {4, 3, true}, {5, 3, true}, {7, 0, true}, {8, 0, true}});
  SetState(1, 2, 9);
  PlaceF32(kState + 44, 1.5f);
  EXPECT_EQ(Run(sub_82313EA8), 1u);
  EXPECT_EQ(F32(kState + 44), 1.5f);
  // Before (entry 0 is no spline: entry 1 itself), start, end, after (entry 3 is a spline).
  const uint32_t expected[4] = {E(1), E(1), E(2), E(3)};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(U32(kState + 16 + 4 * i), expected[i]) << i;
    EXPECT_EQ(KeyPoint(25 + i), expected[i]) << i;
    EXPECT_EQ(refresh.calls()[i].u32(3), kRecord + 8880 + 28 * i);
  }
  EXPECT_EQ(U32(kBlend + 448), 27u);
  EXPECT_EQ(U32(kBlend + 452), 28u);
  EXPECT_EQ(U32(kBlend + 440), 25u);
  EXPECT_EQ(U32(kBlend + 444), 26u);
  EXPECT_EQ(U32(kBlend + 460), 2u);
  EXPECT_EQ(F32(kBlend + 428), 2.0f);
  EXPECT_EQ(enter.calls().back().u32(4), 23u);
  EXPECT_EQ(F32(kState + 56), 4.0f);
}

TEST_F(EntryTest, FollowingSplineSegmentCarriesItsParameterOver) {
  PlaceScript({{1, 3, true}, {2, 3, true}, {6, 3, true}, {7, 0, true}, {8, 0, true}});
  SetState(1, 2, 9);
  // The previous segment's control entries: 0, 0, 1, 2.
  const uint32_t old_words[4] = {E(0), E(0), E(1), E(2)};
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(kState + 16 + 4 * i, old_words[i]);
  PlaceF32(kState + 44, 1.5f);
  EXPECT_EQ(Run(sub_82313EA8), 1u);
  // (1.5 - 1) * (2 - 1) / (6 - 2)
  EXPECT_EQ(F32(kState + 44), 0.125f);
  EXPECT_EQ(carry.calls()[0].f[1], 0.5);
  EXPECT_EQ(U32(kState + 16), E(0));
  EXPECT_EQ(U32(kState + 20), E(1));
  EXPECT_EQ(U32(kState + 24), E(2));
  EXPECT_EQ(U32(kState + 28), E(2));
  EXPECT_EQ(control.count(), 1u);
}

TEST_F(EntryTest, AdvanceCutsOnlyAfterAPlainEntryOrAPendingCut) {
  struct Case {
    const char* what;
    uint32_t current_kind;
    uint8_t pending;
    bool cut;
  } cases[] = {
      {"after a plain entry", 0, 0, true},
      {"pending cut", 1, 1, true},
      {"after a cut entry", 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    order.names.clear();
    PlaceScript({{0, c.current_kind, true}, {1, 0, true}, {2, 0, true}});
    SetState(0, 0, 9);
    PlaceU8(kState + 64, c.pending);
    PlaceU32(kRecord + 8900, 0);
    EXPECT_EQ(Run(sub_8231C578), 1u) << "entry 1 is plain";
    EXPECT_EQ(U32(kState + 60), 1u);
    EXPECT_EQ(U8(kState + 64), 0);
    EXPECT_EQ(KeyPoint(25), c.cut ? E(1) : 0u);
    EXPECT_EQ(order.names.size(), c.cut ? 2u : 0u);
    if (c.cut) {
      EXPECT_EQ(exclusive.calls().back().u32(4), 25u);
    }
  }
}

TEST_F(EntryTest, CueCodesApplyOnlyOnAnExternalClock) {
  struct Case {
    uint32_t cue;
    uint8_t external;
    uint8_t one, two;
  } cases[] = {{1, 1, 1, 0}, {2, 1, 0, 1}, {3, 1, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}};
  for (const Case& c : cases) {
    PlaceScript({{0, 1, true}, {1, 0, true, c.cue}, {2, 0, true}});
    SetState(0, 0, 9, c.external);
    PlaceU8(kCueOne, 0);
    PlaceU8(kCueTwo, 0);
    Run(sub_8231C578);
    EXPECT_EQ(U8(kCueOne), c.one) << c.cue << " " << int(c.external);
    EXPECT_EQ(U8(kCueTwo), c.two) << c.cue << " " << int(c.external);
  }
}

}  // namespace
