// Small race-world routines: the interface frame, paired blend weights, time re-quantisation,
// the racers' sound object calls and the 3672-byte player block reset.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class SmallWorldRoutinesTest : public GuestTest {};

TEST_F(SmallWorldRoutinesTest, InterfaceFrameRunsItsThreeSteps) {
  CallOrder order;
  GuestDouble pass(0x8217EA50, order.Recorder("pass")), ui(0x820B4BC0, order.Recorder("ui")),
      reset(0x82150858, order.Recorder("reset"));
  sub_820C0C30(ctx, base());
  EXPECT_EQ(order.names, (std::vector<std::string>{"pass", "ui", "reset"}));
  EXPECT_EQ(pass.calls()[0].u32(3), 0x82923170u);
  EXPECT_EQ(pass.calls()[0].u32(4), 2u);
  EXPECT_EQ(ui.calls()[0].u32(3), 0x827A7DD0u);
  EXPECT_EQ(reset.calls()[0].u32(3), 0x82923170u);
}

TEST_F(SmallWorldRoutinesTest, BlendWeightsStayWithinTheBoundTogether) {
  PlaceF32(0x8281E53C, 0.5f);
  const float table[5] = {0.8f, 0.5f, 2.0f, 2.0f, 0.25f};
  for (uint32_t i = 0; i < 5; ++i) PlaceF32(0x825E6DAC + 4 * i, table[i]);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200F9C0, 0.0);
  const uint32_t in = Alloc(8), out = Alloc(8);
  struct Case {
    float a, b, first, second;
  } cases[] = {
      {0.75f, 0.5f, 0.25f, 0.75f},           // x = y = 0.5: w = 1 + 0.5
      {0.0f, 0.0f, 0.0f, 0.0f},              // below both offsets
      {10.0f, 10.0f, 0.0f, 1.0f},            // saturated
      {0.625f, 0.875f, 0.09375f, 0.90625f},  // x = 0.25 < y = 1: w = 0.25 + 1.5625
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    PlaceF32(in, c.a);
    PlaceF32(in + 4, c.b);
    ctx.r3.u64 = out;
    ctx.r4.u64 = in;
    sub_820BF410(ctx, base());
    EXPECT_EQ(F32(out), c.first);
    EXPECT_EQ(F32(out + 4), c.second);
  }
}

TEST_F(SmallWorldRoutinesTest, TimeValuesKeepWholeUnitsAndTwoDigitsOfSteps) {
  PlaceF32(0x8200FE34, 1.0f / 64);
  PlaceF32(0x8200F9BC, 64.0f);
  PlaceF32(0x8200D6A4, 128.0f);
  PlaceF32(0x8200F9D8, 1.0f / 128);
  PlaceF32(0x8200F9F4, 999.5f);
  PlaceF32(0x82000B30, 0.0f);
  struct Case {
    float t, result;
  } cases[] = {
      {130.75f, 130.75f},
      {130.0f + 115.0f / 128, 130.0f + 15.0f / 128},  // 115 steps keep their last two digits
      {-(130.0f + 115.0f / 128), -(130.0f + 15.0f / 128)},
      {999.5f, 999.5f},
      {0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    ctx.f1.f64 = c.t;
    sub_820B7E50(ctx, base());
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), c.result) << c.t;
  }
}

TEST_F(SmallWorldRoutinesTest, SoundObjectsAreTakenOnceAndCalled) {
  constexpr uint32_t kMethod = 0x82400500;
  const uint32_t player = Alloc(19200), sound = Alloc(16), table = Alloc(16);
  PlaceU32(sound, table);
  PlaceU32(table, kMethod);
  PlaceU32(player + 15408, 0x01234567);
  PlaceU32(player + 15412, 0x89ABCDEF);
  PlaceU8(player + 15480, 0xFE);
  uint32_t available = 0;
  GuestDouble pool(0x822A11A8, [&](PPCContext& c, uint8_t*) { SetResult(c, available); });
  GuestDouble method(kMethod, [](PPCContext& c, uint8_t*) { SetResult(c, 0x42); });
  struct Case {
    void (*function)(PPCContext&, uint8_t*);
    uint32_t kind;
  } routines[] = {{sub_820B7F70, 2}, {sub_820C2378, 1}, {sub_820BB3D8, 0}};
  PlaceU32(0x82CDFFDC, 1);  // an audio manager
  for (const Case& r : routines) {
    SCOPED_TRACE(r.kind);
    PlaceU32(player + 15332, 0);
    available = 0;
    const size_t asked = pool.count(), called = method.count();
    ctx.r3.u64 = player;
    r.function(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(pool.count() - asked, 1u);
    EXPECT_EQ(pool.calls().back().u32(3), 0x82679910u);
    EXPECT_EQ(pool.calls().back().u32(4), r.kind);
    available = sound;
    for (int i = 0; i < 2; ++i) {
      ctx.r3.u64 = player;
      r.function(ctx, base());
      EXPECT_EQ(ctx.r3.u64, 0x42u);
    }
    EXPECT_EQ(pool.count() - asked, 2u);
    EXPECT_EQ(method.count() - called, 2u);
    EXPECT_EQ(method.calls().back().u32(3), sound);
    EXPECT_EQ(method.calls().back().arg(4), 0x0123456789ABCDEFull);
    EXPECT_EQ(method.calls().back().arg(5), static_cast<uint64_t>(-2));
  }
  // Kind 1 does nothing without an audio manager, even with a sound object stored.
  PlaceU32(0x82CDFFDC, 0);
  const size_t called = method.count();
  ctx.r3.u64 = player;
  sub_820C2378(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(method.count(), called);
}

TEST_F(SmallWorldRoutinesTest, SoundObjectThirdMethodAndValueMethods) {
  constexpr uint32_t kMethod = 0x82400510;
  const uint32_t player = Alloc(19200), sound = Alloc(16), table = Alloc(16);
  PlaceU32(sound, table);
  PlaceU32(table + 8, kMethod);
  GuestDouble method(kMethod, [](PPCContext& c, uint8_t*) { SetResult(c, 0x43); });
  ctx.r3.u64 = player;
  sub_820BB468(ctx, base());
  EXPECT_EQ(method.count(), 0u);
  PlaceU32(player + 15332, sound);
  ctx.r3.u64 = player;
  sub_820BB468(ctx, base());
  ASSERT_EQ(method.count(), 1u);
  EXPECT_EQ(method.calls()[0].u32(3), sound);
  EXPECT_EQ(ctx.r3.u64, 0x43u);

  PlaceU16(player + 15200, 0xBEEF);
  PlaceU32(player + 15208, 0x12345678);
  struct Case {
    uint8_t chosen, off;
    uint64_t value;
  } cases[] = {{0, 0, 0xBEEF}, {1, 0, 0x12345678}, {1, 1, 0xBEEF}};
  for (const Case& c : cases) {
    PlaceU8(player + 19179, c.chosen);
    PlaceU8(0x82D12FE0, c.off);
    ctx.r3.u64 = player;
    sub_820BB490(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.value);
  }
  PlaceU8(0x828BA56F, 0x81);
  sub_820BB4C8(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0x81u);
}

TEST_F(SmallWorldRoutinesTest, SeparationAlongTheRacersDirections) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x8200D594, 0.01f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  const uint32_t a = Alloc(19200), b = Alloc(19200);
  PlaceVec3(a + 64, 1.0f, 50.0f, 2.0f);
  PlaceVec3(b + 64, 4.0f, -7.0f, 6.0f);  // A - B = (-3, _, -4)
  struct Case {
    float side[3], track[3], fallback[3];
    double separation, ahead;
  } cases[] = {
      {{0, 9, 2}, {4, 0, 0}, {0, 0, 0}, 4.0, 3.0},                 // unit directions along z and x
      {{0.0625f, 0, 0}, {0, 0, 0.0625f}, {0, 0, 2}, 0.1875, 8.0},  // too short: as stored
  };
  for (const Case& c : cases) {
    PlaceVec3(a + 16, c.side[0], c.side[1], c.side[2]);
    PlaceVec3(a + 15184, c.track[0], c.track[1], c.track[2]);
    PlaceVec3(a + 48, c.fallback[0], c.fallback[1], c.fallback[2]);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820C2428(ctx, base());
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), static_cast<float>(c.separation));
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_820C2530(ctx, base());
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), static_cast<float>(c.ahead));
  }
}

TEST_F(SmallWorldRoutinesTest, PlayerBlockResetKeepsTheBytesItDoesNotList) {
  const uint32_t block = Alloc(3672);
  for (uint32_t i = 0; i < 3672; ++i) PlaceU8(block + i, 0xA5);
  PlaceU32(0x827A7D70, 0x11111111);
  PlaceU32(0x827A7D74, 0x22222222);
  GuestDouble sub_record(0x82101890);
  ctx.r3.u64 = block;
  sub_820BB4E0(ctx, base());
  EXPECT_EQ(sub_record.calls()[0].u32(3), block + 1208);
  EXPECT_EQ(sub_record.calls()[0].u32(4) | sub_record.calls()[0].u32(5), 0u);
  struct Span {
    uint32_t from, to;  // [from, to)
    uint8_t value;
  } spans[] = {
      {0, 1200, 0},       {1200, 1208, 0xA5}, {3436, 3440, 0},    {3440, 3443, 0},
      {3443, 3444, 1},    {3444, 3448, 0xA5}, {3448, 3477, 0},    {3477, 3480, 0xA5},
      {3480, 3508, 0},    {3508, 3509, 0},    {3509, 3512, 0xA5}, {3512, 3540, 0},
      {3604, 3605, 0},    {3605, 3608, 0xA5}, {3608, 3636, 0},    {3636, 3637, 0},
      {3637, 3660, 0xA5}, {3660, 3664, 0xFF}, {3664, 3666, 0xA5}, {3666, 3668, 0},
      {3668, 3672, 0xA5},
  };
  for (const Span& s : spans) {
    for (uint32_t i = s.from; i < s.to; ++i) EXPECT_EQ(U8(block + i), s.value) << i;
  }
  EXPECT_EQ(U32(0x827A7D70) | U32(0x827A7D74), 0u);
}

}  // namespace
