// Controllers: slot binding and selection, value reads with their activity stamp, the repeat step
// and direction test over frames of pad values, the controls update, and vibration over frames.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t G = 0x828465E0;
constexpr uint32_t M = G + 144;
constexpr uint32_t kTime = G + 128;
uint32_t Rec(uint32_t c) { return M + 1000 + 360 * c; }
uint32_t PadOf(uint32_t c) { return M + 120 + 220 * c; }
uint32_t EntryOf(uint32_t c, uint32_t k) { return Rec(c) + 20 + 12 * k; }

class PadControllerTest : public GuestTest {
 protected:
  PadControllerTest() {
    PlaceF32(0x82000B30, 0.0f);     // released
    PlaceF32(0x82000B34, 1.0f);     // fully pressed
    PlaceF32(0x8200D098, -1.0f);    // lower clamp
    PlaceF32(0x8201317C, 0.2375f);  // activity threshold
    for (uint32_t c = 0; c < 4; ++c) {
      PlaceU32(Rec(c) + 4, PadOf(c));
      PlaceU8(PadOf(c) + 8, 1);
      for (uint32_t i = 0; i < 28; ++i) {
        PlaceF32(PadOf(c) + 68 + 4 * i, 0.0f);
        PlaceU8(PadOf(c) + 9 + i, 0);
        PlaceU8(PadOf(c) + 37 + i, 0);
      }
    }
    PlaceU8(M + 2443, 0);
    PlaceU8(M + 2444, 0);
  }
  void Press(uint32_t c, uint32_t i, float v, bool before = false) {
    PlaceF32(PadOf(c) + 68 + 4 * i, v);
    PlaceU8(PadOf(c) + 37 + i, v != 0.0f);
    PlaceU8(PadOf(c) + 9 + i, before);
  }

  // The pad accessors as the system services describe them.
  GuestDouble connected{
      0x82360838, [](PPCContext& c, uint8_t* b) { SetResult(c, rex::LoadU8(b, c.r3.u32 + 8)); }};
  GuestDouble value{0x82360840, [](PPCContext& c, uint8_t* b) {
                      const uint32_t i = c.r4.u32;
                      SetFloatResult(c, i < 28 ? rex::LoadF32(b, c.r3.u32 + 68 + 4 * i)
                                               : rex::LoadF32(b, 0x82000B30));
                    }};
  GuestDouble just_pressed{0x82360878, [](PPCContext& c, uint8_t* b) {
                             const uint32_t i = c.r4.u32;
                             SetResult(c, i < 28 && rex::LoadU8(b, c.r3.u32 + 37 + i) != 0 &&
                                              rex::LoadU8(b, c.r3.u32 + 9 + i) == 0);
                           }};
};

TEST_F(PadControllerTest, SetUpBindingAndSelection) {
  PlaceF32(kTime, 12.75f);
  EXPECT_EQ(Call(ctx, base(), sub_8210F650, M).u32(), 1u);
  for (uint32_t c = 0; c < 4; ++c) {
    EXPECT_EQ(U32(Rec(c)), c);
    EXPECT_EQ(U32(Rec(c) + 4), PadOf(c));
    EXPECT_EQ(F32(Rec(c) + 356), 12.75f);
    EXPECT_EQ(U8(M + 2445 + c), 0) << "vibration allowed on no controller";
  }
  EXPECT_EQ(U8(M + 2441), 0);
  EXPECT_EQ(U8(M + 2442), 1);
  EXPECT_EQ(U8(M + 2440), 0xFF);
  EXPECT_EQ(F32(M + 2512), -1.0f);

  auto select = [&](int32_t s) {
    const uint32_t list = Alloc(16);
    Call(ctx, base(), sub_82104620, M, list, s);
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < 4; ++i) r.push_back(U32(list + 4 * i));
    return r;
  };
  EXPECT_EQ(Call(ctx, base(), sub_82104600, M, 1).s32(), -1) << "unbound slot";
  Call(ctx, base(), sub_821045E8, M, 1, 3);
  EXPECT_EQ(Call(ctx, base(), sub_82104600, M, 1).s32(), 3);
  EXPECT_EQ(select(1), (std::vector<uint32_t>{0, 0, 0, Rec(3)}));
  EXPECT_EQ(select(0), (std::vector<uint32_t>{Rec(0), Rec(1), Rec(2), 0}));
  EXPECT_EQ(select(-1), (std::vector<uint32_t>{Rec(0), Rec(1), Rec(2), Rec(3)}));

  // An event on controller 3 is seen through slot 1, not through unbound slot 0.
  PlaceU16(EntryOf(3, 16), 1);
  EXPECT_EQ(Call(ctx, base(), sub_8210F090, M, 16, 1).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8210F090, M, 16, 0).u32(), 0u);

  // Idle time: the smallest among the selected, at most the cap.
  PlaceF32(0x820144A8, 30.5f);
  PlaceF32(kTime, 100.0f);
  for (uint32_t c = 0; c < 4; ++c) PlaceF32(Rec(c) + 356, 10.0f * (c + 1));
  EXPECT_EQ(Call(ctx, base(), sub_8210F7E0, M, 0).f32(), 30.5f) << "all idle beyond the cap";
  PlaceF32(Rec(2) + 356, 90.25f);
  EXPECT_EQ(Call(ctx, base(), sub_8210F7E0, M, 0).f32(), 9.75f);
  EXPECT_EQ(Call(ctx, base(), sub_8210F7E0, M, 1).f32(), 30.5f) << "controller 3 only";
  Call(ctx, base(), sub_8210F858, M, 1);
  EXPECT_EQ(F32(Rec(3) + 356), 100.0f);
  EXPECT_EQ(F32(Rec(0) + 356), 10.0f);
}

TEST_F(PadControllerTest, ValueReadsStampActivityAboveTheThreshold) {
  PlaceF32(kTime, 55.5f);
  struct Case {
    float v;
    bool stamps;
  };
  const Case cases[] = {{0.2375f, false},
                        {0.25f, true},
                        {-0.5f, true},
                        {std::numeric_limits<float>::quiet_NaN(), false}};
  for (const Case& c : cases) {
    PlaceF32(Rec(0) + 356, 1.0f);
    Press(0, 24, c.v);
    const float v = Call(ctx, base(), sub_8210B580, Rec(0), 24, 0).f32();
    EXPECT_TRUE(v == c.v || (std::isnan(v) && std::isnan(c.v)));
    EXPECT_EQ(F32(Rec(0) + 356), c.stamps ? 55.5f : 1.0f) << c.v;
  }
  // Y on its press only; held, it reads released.
  Press(0, 19, 1.0f);
  EXPECT_EQ(Call(ctx, base(), sub_8210B978, Rec(0)).f32(), 1.0f);
  Press(0, 19, 1.0f, true);
  EXPECT_EQ(Call(ctx, base(), sub_8210B978, Rec(0)).f32(), 0.0f);
  // Upper clamp of the single reads.
  Press(0, 23, 1.5f);
  EXPECT_EQ(Call(ctx, base(), sub_8210B728, Rec(0)).f32(), 1.0f);
  // D-pad right and the stick fully right: clamped; left and right cancel.
  Press(0, 3, 1.0f);
  Press(0, 24, 0.75f);
  EXPECT_EQ(Call(ctx, base(), sub_8210B7A8, Rec(0)).f32(), 1.0f);
  Press(0, 2, 1.0f);
  EXPECT_EQ(Call(ctx, base(), sub_8210B7A8, Rec(0)).f32(), 0.75f);
  // Disconnected: released values, nothing stamped, every test 0.
  PlaceU8(PadOf(0) + 8, 0);
  PlaceF32(Rec(0) + 356, 1.0f);
  EXPECT_EQ(Call(ctx, base(), sub_8210B580, Rec(0), 24, 0).f32(), 0.0f);
  EXPECT_EQ(Call(ctx, base(), sub_8210B630, Rec(0)).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8210B918, Rec(0)).u32(), 0u);
  EXPECT_EQ(F32(Rec(0) + 356), 1.0f);
}

TEST_F(PadControllerTest, QueriesOverAllControllers) {
  // Repeat entries back to their start: released floats, previous value fully pressed.
  PlaceU16(EntryOf(2, 5), 1);
  PlaceU16(EntryOf(2, 5) + 2, 1);
  PlaceF32(Rec(2) + 12, 0.5f);
  GuestDouble nothing(0x820FC018);
  EXPECT_EQ(Call(ctx, base(), sub_821143B0, M).u32(), 1u);
  ASSERT_EQ(nothing.count(), 5u);
  EXPECT_EQ(nothing.calls()[0].u32(3), M);
  EXPECT_EQ(nothing.calls()[4].u32(3), PadOf(3));
  EXPECT_EQ(U16(EntryOf(2, 5)), 0);
  EXPECT_EQ(U16(EntryOf(2, 5) + 2), 0);
  EXPECT_EQ(F32(EntryOf(2, 5) + 4), 1.0f);
  EXPECT_EQ(F32(Rec(2) + 12), 0.0f);
  // Connected: the first connected pad answers.
  for (uint32_t c = 0; c < 4; ++c) PlaceU8(PadOf(c) + 8, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8210F8B8, M).u32(), 0u);
  PlaceU8(PadOf(3) + 8, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8210F8B8, M).u32(), 1u);
  // Activity: a negative axis does not count, its directional input does.
  Press(3, 24, -0.9f);
  EXPECT_EQ(Call(ctx, base(), sub_8210F1C0, M, -1).u32(), 0u);
  Press(3, 6, 0.9f);
  EXPECT_EQ(Call(ctx, base(), sub_8210F1C0, M, -1).u32(), 1u);
  Call(ctx, base(), sub_821045E8, M, 0, 3);
  EXPECT_EQ(Call(ctx, base(), sub_8210F1C0, M, 1).u32(), 0u) << "controller 3 belongs to slot 0";
  // A stick vector read stamps when either axis is beyond the threshold.
  PlaceF32(kTime, 8.5f);
  PlaceF32(Rec(3) + 356, 0.0f);
  Press(3, 24, 0.0f);
  Press(3, 25, 0.5f);
  const uint32_t out = Alloc(8);
  EXPECT_EQ(Call(ctx, base(), sub_8210B9B8, out, Rec(3)).u32(), out);
  EXPECT_EQ(F32(out), 0.0f);
  EXPECT_EQ(F32(out + 4), 0.5f);
  EXPECT_EQ(F32(Rec(3) + 356), 8.5f);
}

TEST_F(PadControllerTest, FixedCombinationOverButtonStates) {
  struct Case {
    std::vector<uint32_t> held;
    uint32_t expected;
  };
  const Case cases[] = {
      {{18, 22, 23}, 1},     {{18, 22, 23, 16}, 1}, {{18, 22, 23, 17}, 0},
      {{18, 22, 23, 20}, 0}, {{18, 22, 23, 12}, 0}, {{18, 22, 23, 13}, 0},
      {{18, 22}, 0},         {{22, 23}, 0},         {{18, 22, 23, 19}, 0},
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 28; ++i) Press(1, i, 0.0f);
    for (uint32_t i : c.held) Press(1, i, 1.0f);
    EXPECT_EQ(Call(ctx, base(), sub_8210BC08, Rec(1)).u32(), c.expected) << c.held.size();
  }
  EXPECT_EQ(Call(ctx, base(), sub_8210F138, M).u32(), 0u) << "controller 1 holds B";
  for (uint32_t i = 0; i < 28; ++i) Press(1, i, 0.0f);
  for (uint32_t i : {18u, 22u, 23u}) Press(1, i, 1.0f);
  EXPECT_EQ(Call(ctx, base(), sub_8210F138, M).u32(), 1u);
}

TEST_F(PadControllerTest, TrackSkipAsksOnlyBoundControllers) {
  GuestDouble shoulder(0x8210B918, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  EXPECT_EQ(Call(ctx, base(), sub_8210F940, M).u32(), 0u);
  EXPECT_EQ(shoulder.count(), 0u) << "no slot bound";
  Call(ctx, base(), sub_821045E8, M, 0, 2);
  Call(ctx, base(), sub_821045E8, M, 1, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8210F940, M).u32(), 1u);
  ASSERT_EQ(shoulder.count(), 1u) << "slot 1 is not asked once slot 0 said yes";
  EXPECT_EQ(shoulder.calls()[0].u32(3), Rec(2));
}

class InputRepeatTest : public GuestTest {
 protected:
  InputRepeatTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82013090, 0.3125f);  // press
    PlaceF32(0x8200F9D8, 0.1875f);  // release
    PlaceF32(0x82013098, 0.375f);   // first delay
    PlaceF32(0x8201309C, 0.125f);   // interval
    PlaceF32(0x820130A0, 0.5f);     // accelerated range
    PlaceF32(0x820130A4, 0.875f);
    PlaceF32(0x820130A8, 2.5f);  // rate above
    PlaceF32(0x82009594, 3.0f);  // slope
    PlaceF32(0x82013624, 2.0f);  // excess scale
  }
};

TEST_F(InputRepeatTest, EventsOverFramesOfValues) {
  struct Case {
    const char* what;
    bool repeat;
    std::vector<float> values;
    std::vector<uint16_t> events;
  };
  const Case cases[] = {
      {"held above the range", true, {1, 1, 1, 1, 1, 1}, {1, 0, 1, 1, 1, 1}},
      {"held in the range", true, {0.625f, 0.625f, 0.625f, 0.625f, 0.625f}, {1, 0, 1, 1, 1}},
      {"held below the range", true, {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f}, {1, 0, 0, 0, 1, 1}},
      {"repeat off", true && false, {1, 1, 1, 1, 1}, {1, 0, 0, 0, 0}},
      {"released and pushed again", false, {1, 1, 0.125f, 1}, {1, 0, 0, 1}},
      {"between the thresholds", true, {0.25f, 0.25f, 0.25f}, {0, 0, 0}},
      {"stick pushed negative", false, {-1, -1}, {1, 0}},
  };
  const uint32_t e = Alloc(12);
  for (const Case& c : cases) {
    PlaceU16(e, 7);
    PlaceU16(e + 2, 0);
    PlaceF32(e + 4, 0.0f);
    PlaceF32(e + 8, 0.0f);
    std::vector<uint16_t> events;
    for (float v : c.values) {
      Call(ctx, base(), sub_82108770, e, v, 0.125f, c.repeat ? 1u : 0u);
      events.push_back(U16(e));
      EXPECT_EQ(F32(e + 4), v);
    }
    EXPECT_EQ(events, c.events) << c.what;
  }
}

TEST_F(InputRepeatTest, ConsumedEntryStaysQuietUntilPushedAgain) {
  const uint32_t controls = Alloc(8 + 12 * 28);
  PlaceU32(0x820130C8 + 4 * 6, 16);
  const uint32_t e = controls + 8 + 12 * 16;
  std::vector<uint16_t> events;
  for (int frame = 0; frame < 8; ++frame) {
    const float v = frame == 6 ? 0.0f : 1.0f;
    Call(ctx, base(), sub_82108770, e, v, 0.125f, 0u);
    if (frame == 0) Call(ctx, base(), sub_82108A60, controls, 6u);
    events.push_back(U16(e));
  }
  EXPECT_EQ(events, (std::vector<uint16_t>{1, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(InputRepeatTest, DirectionTestKeepsTheDominantFiredAxis) {
  PlaceF32(0x8200D098, -1.0f);
  PlaceF32(0x8201308C, 0.25f);   // dead zone
  PlaceF32(0x82013628, -0.25f);  // negative edge
  PlaceF32(0x8200F9A4, 1.5f);    // response scale
  const uint32_t controls = Alloc(8 + 12 * 28);
  // Codes 0..3: entries 0, 1 (first axis, negative and positive), 2, 3.
  for (uint32_t n = 0; n < 4; ++n) PlaceU32(0x820130C8 + 4 * n, n);
  auto set = [&](uint32_t k, float v, bool fired) {
    PlaceU16(controls + 8 + 12 * k, fired);
    PlaceF32(controls + 8 + 12 * k + 4, v);
  };
  auto test = [&](uint32_t axis, uint32_t code) {
    return Call(ctx, base(), sub_821088B8, controls, axis, code).u32();
  };
  for (uint32_t k = 0; k < 28; ++k) set(k, 0.0f, false);
  set(24, 0.5f, true);  // stick right, fired
  EXPECT_EQ(test(0, 1), 1u);
  EXPECT_EQ(test(0, 0), 0u);
  set(24, 0.5f, false);
  EXPECT_EQ(test(0, 1), 0u) << "an axis counts only in frames where it fired";
  // Both axes equal: the second is kept.
  set(24, 0.5f, true);
  set(25, -0.5f, true);
  EXPECT_EQ(test(0, 1), 0u);
  EXPECT_EQ(test(1, 3), 1u);
  EXPECT_EQ(test(1, 2), 0u);
  // Digital inputs: positive minus negative.
  set(25, 0.0f, false);
  set(24, 0.0f, false);
  set(0, 1.0f, true);
  EXPECT_EQ(test(0, 0), 1u);
  set(1, 1.0f, true);
  EXPECT_EQ(test(0, 0), 0u) << "opposite inputs cancel";
}

TEST_F(PadControllerTest, ControlsUpdateCurvesTheSticks) {
  PlaceF32(0x8201308C, 0.25f);
  PlaceF32(0x82013628, -0.25f);
  PlaceF32(0x8200F9A4, 1.5f);
  for (uint32_t k = 0; k < 28; ++k) {
    PlaceU8(0x8201312C + k, k >= 24);
    PlaceU8(0x820130AC + k, k % 2);
  }
  GuestDouble step(0x82108770);
  Press(0, 24, 0.25f);  // exactly at the dead zone
  Press(0, 25, 0.3f);   // just above
  Press(0, 26, -0.9f);  // negative side
  Press(0, 27, 1.0f);   // clamped
  Press(0, 16, 0.7f);   // no curve
  Call(ctx, base(), sub_821117C8, Rec(0) + 12, Rec(0), 0.0625f);
  ASSERT_EQ(step.count(), 28u);
  auto arg = [&](uint32_t k) { return static_cast<float>(step.calls()[k].f[1]); };
  for (uint32_t k = 0; k < 28; ++k) {
    EXPECT_EQ(step.calls()[k].u32(3), Rec(0) + 12 + 8 + 12 * k);
    EXPECT_EQ(step.calls()[k].f[2], 0.0625);
    EXPECT_EQ(step.calls()[k].u32(6), k % 2);
  }
  EXPECT_EQ(arg(24), 0.0f);
  const float a = (0.3f - 0.25f) * 1.5f;
  EXPECT_EQ(arg(25), a * a);
  const float b = (0.25f + -0.9f) * 1.5f;
  EXPECT_EQ(arg(26), -(b * b));
  EXPECT_EQ(arg(27), 1.0f);
  EXPECT_EQ(arg(16), 0.7f);
}

TEST_F(PadControllerTest, StickClampScalesAndBoundsBothComponents) {
  PlaceF32(0x82012F54, 0.75f);
  PlaceF32(0x82013478, -0.75f);
  PlaceF64(0x82013480, 0.75);
  PlaceF64(0x82013470, -0.75);
  PlaceF32(0x82012F58, 1.5f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED30, -1.0);
  struct Case {
    float in, out;
  };
  const Case cases[] = {{0.5f, 0.75f},
                        {0.9f, 1.0f},
                        {-0.7f, -1.0f},
                        {0.1f, 0.1f * 1.5f},
                        {std::numeric_limits<float>::quiet_NaN(), -1.0f}};
  for (const Case& c : cases) {
    const uint32_t v = Alloc(8);
    PlaceF32(v, c.in);
    PlaceF32(v + 4, -c.in);
    Call(ctx, base(), sub_821047B0, v);
    EXPECT_EQ(F32(v), c.out) << c.in;
  }
}

class SlotVibrationTest : public PadControllerTest {
 protected:
  SlotVibrationTest() {
    PlaceF32(0x820144A4, 0.5f);     // fade factor
    PlaceF32(0x820133C8, 0.75f);    // output scale
    PlaceF32(0x820130A4, 0.875f);   // base-level scale
    PlaceF32(0x82012F4C, 0.9375f);  // peak cap
    PlaceU8(0x82D12F7B, 0);
    PlaceU32(0x828BA538, 0);
    Call(ctx, base(), sub_8210F650, M);
    PlaceU8(M + 2445 + 2, 1);
    Call(ctx, base(), sub_821045E8, M, 0, 2);
  }
  GuestDouble time_step{0x8210B3C8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
  GuestDouble first{0x82360950};
  GuestDouble second{0x823609C8};
};

TEST_F(SlotVibrationTest, PulseAndEffectOverFrames) {
  // A pulse of 0.6 s and an effect of 1 s with a 0.5 s fade from 0.75 down to a base of 0.125.
  Call(ctx, base(), sub_8210F560, M, 0, 0, 0, 0, 0, 0, 1u, 0.6f);
  PlaceF32(M + 2468, 0.125f);
  ctx.f1.f64 = 1.0;
  ctx.f3.f64 = 0.75;
  ctx.f4.f64 = 0.5;
  ctx.r3.u64 = M;
  ctx.r4.u64 = 1;
  ctx.r5.u64 = 0;
  ctx.r10.u64 = 1;
  sub_8210F560(ctx, base());
  EXPECT_EQ(F32(M + 2492), 0.75f);
  struct Frame {
    uint32_t changed;
    float pulse, effect, peak;
  };
  const Frame frames[] = {
      {1, 1.0f, 0.75f, 0.75f}, {1, 1.0f, 0.375f, 0.375f}, {1, 0.0f, 0.1875f, 0.1875f},
      {1, 0.0f, 0.125f, 0.0f}, {0, 0.0f, 0.125f, 0.0f},
  };
  for (const Frame& f : frames) {
    EXPECT_EQ(Call(ctx, base(), sub_8210F248, M, 0).u32(), f.changed);
    EXPECT_EQ(F32(M + 2452), f.pulse);
    EXPECT_EQ(F32(M + 2460), f.effect);
    EXPECT_EQ(F32(M + 2492), f.peak);
  }
}

TEST_F(SlotVibrationTest, RequestsAreGatedAndKeepTheStrongerOne) {
  auto pulse = [&](float t, uint32_t enable) {
    Call(ctx, base(), sub_8210F560, M, 0, 0, 0, 0, 0, 0, enable, t);
  };
  pulse(1.0f, 1);
  pulse(0.5f, 1);
  EXPECT_EQ(F32(M + 2476), 1.0f);
  pulse(2.0f, 2);
  EXPECT_EQ(F32(M + 2476), 1.0f) << "enable bit 0 clear";
  PlaceU8(0x82D12F7B, 1);
  pulse(2.0f, 1);
  EXPECT_EQ(F32(M + 2476), 1.0f) << "vibration off for the game";
  PlaceU8(0x82D12F7B, 0);
  pulse(2.0f, 1);
  EXPECT_EQ(F32(M + 2476), 2.0f);
  // Base level: scaled when it differs.
  Call(ctx, base(), sub_8210F5E0, M, 0, 0, 1u, 0.5f);
  EXPECT_EQ(F32(M + 2468), 0.5f * 0.875f);
  // An equal peak changes nothing; a higher one above the cap stores the cap.
  auto effect = [&](float t, float peak, float fade) {
    ctx.r3.u64 = M;
    ctx.r4.u64 = 0;
    ctx.r9.u64 = 1;
    ctx.f1.f64 = t;
    ctx.f3.f64 = peak;
    ctx.f4.f64 = fade;
    sub_82104708(ctx, base());
  };
  effect(1.0f, 0.5f, 0.25f);
  effect(3.0f, 0.5f, 0.75f);
  EXPECT_EQ(F32(M + 2484), 1.0f);
  effect(2.0f, 1.5f, 0.125f);
  EXPECT_EQ(F32(M + 2492), 0.9375f);
  EXPECT_EQ(F32(M + 2484), 2.0f);
  EXPECT_EQ(F32(M + 2500), 0.125f);
}

TEST_F(SlotVibrationTest, ResetConditionsClearTheSlot) {
  struct Case {
    uint32_t mode;
    int32_t players;
    uint8_t retired;
    uint32_t state;
    bool reset;
  };
  const Case cases[] = {
      {0, 0, 1, 3, false},         {0x8287C698, 0, 1, 3, false}, {0x82900000, 1, 0, 0, false},
      {0x82900000, 0, 0, 0, true}, {0x82900000, 1, 1, 0, true},  {0x82900000, 1, 0, 3, true},
  };
  for (const Case& c : cases) {
    PlaceU32(0x828BA538, c.mode);
    PlaceU32(0x82CE000C, static_cast<uint32_t>(c.players));
    PlaceU8(0x82CE0030 + 19176, c.retired);
    PlaceU32(0x82CE0030 + 13520, c.state);
    PlaceU8(0x82D12FE0, 0);
    PlaceF32(M + 2476, 3.0f);
    Call(ctx, base(), sub_8210F248, M, 0);
    EXPECT_EQ(F32(M + 2476), c.reset ? 0.0f : 2.75f) << c.mode << " " << c.players;
  }
}

TEST_F(SlotVibrationTest, OutputStopAndRelease) {
  PlaceF32(M + 2476, 1.0f);
  Call(ctx, base(), sub_821145B8, M);
  ASSERT_EQ(first.count(), 1u);
  EXPECT_EQ(first.calls()[0].u32(3), PadOf(2));
  EXPECT_EQ(first.calls()[0].f[1], 0.0);
  EXPECT_EQ(second.calls()[0].f[1], 0.75) << "pulse level times the output scale";
  // Stopped: the motors are brought to rest where they are not.
  GuestDouble listeners(0x82360C10);
  GuestDouble speed1(0x82360900, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
  GuestDouble speed2(0x82360928, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.0); });
  Call(ctx, base(), sub_82114700, M, 1);
  EXPECT_EQ(U8(M + 2508), 1);
  EXPECT_EQ(listeners.calls()[0].u32(4), 1u);
  EXPECT_EQ(F32(M + 2476), 0.0f) << "reset by the stop";
  first.calls();
  const size_t sends = second.count();
  Call(ctx, base(), sub_821145B8, M);
  EXPECT_EQ(second.count(), sends) << "second motor already at rest";
  EXPECT_EQ(first.calls().back().f[1], 0.0);
  Call(ctx, base(), sub_82114700, M, 0);
  EXPECT_EQ(U8(M + 2508), 0);
  // Release: unbound, named by its own number.
  Call(ctx, base(), sub_82114500, M, 0);
  EXPECT_EQ(U8(M + 2443), 0);
  EXPECT_EQ(U8(M + 2441), 0);
  Call(ctx, base(), sub_821045E8, M, 1, 3);
  Call(ctx, base(), sub_821143F8, M);
  EXPECT_EQ(U8(M + 2444), 0);
  EXPECT_EQ(U8(M + 2442), 1);
  EXPECT_EQ(U8(M + 2440), 0xFF);
}

}  // namespace
