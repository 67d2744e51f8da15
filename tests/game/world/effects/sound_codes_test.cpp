// Event codes to queued sounds, the random effect pick and the five timed vector slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class SoundCodeTest : public GuestTest {};

TEST_F(SoundCodeTest, CodesMapToQueuedSounds) {
  struct Case {
    int32_t code;
    uint32_t word;
    int32_t id;  // -1: nothing queued
  } cases[] = {{-1, 0, 40}, {-1, 5, -1}, {0, 9, 34},  {1, 0, 34},  {2, 0, 35}, {3, 0, 35},
               {4, 0, 36},  {5, 0, 37},  {6, 0, 38},  {7, 0, 38},  {8, 0, 38}, {9, 0, 39},
               {10, 0, 39}, {11, 0, 34}, {12, 0, 34}, {13, 0, -1}, {-2, 0, -1}};
  const uint32_t position = Alloc(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CallOrder order;
    uint32_t seen_id = 0, kind = 0, t1 = 0, t2 = 0, b1 = 1, b2 = 1;
    GuestDouble fill(0x822BC0B0, order.Recorder("fill", [&](PPCContext& x, uint8_t*) {
      seen_id = U32(x.r4.u32);
      const uint32_t r = x.r3.u32;
      kind = U32(r);
      t1 = U32(r + 0x20);
      t2 = U32(r + 0x30);
      b1 = U8(r + 0x2C);
      b2 = U8(r + 0x3C);
    }));
    GuestDouble queue(0x822C8768, order.Recorder("queue"));
    ctx.r4.u64 = c.word;
    ctx.r5.s64 = c.code;
    ctx.r6.u64 = position;
    sub_820B5710(ctx, base());
    if (c.id < 0) {
      EXPECT_TRUE(order.names.empty());
      continue;
    }
    ASSERT_EQ(order.names, (std::vector<std::string>{"fill", "queue"}));
    const auto& f = fill.calls()[0];
    EXPECT_EQ(seen_id, static_cast<uint32_t>(c.id));
    EXPECT_EQ(f.u32(5), position);
    EXPECT_EQ(f.u32(7), 0u);
    EXPECT_EQ(f.u32(8), 0u);
    EXPECT_EQ(kind, 0x8200FDC4u);
    EXPECT_EQ(t1, 0x8200ED6Cu);
    EXPECT_EQ(t2, 0x8200ED6Cu);
    EXPECT_EQ(b1, 0u);
    EXPECT_EQ(b2, 0u);
    EXPECT_EQ(queue.calls()[0].u32(3), 0x8267E5F0u);
    EXPECT_EQ(queue.calls()[0].u32(4), f.u32(3));
    EXPECT_LT(f.u32(3), stack_top());
  }
}

class EffectPickTest : public GuestTest {
 protected:
  EffectPickTest() {
    PlaceF32(0x8200FA08, 5.5f);
    PlaceF32(0x82004638, 2.25f);
    for (uint32_t e = 0; e < 18; ++e) PlaceU32(0x825E20B0 + 12 * e, 0xA000 + e);
    record = Alloc(0x100);
  }
  uint32_t record = 0;
};

TEST_F(EffectPickTest, ModeFlagAndStrengthChooseTheRange) {
  struct Case {
    uint8_t mode, flag;
    float strength;
    int32_t low, high;
    uint32_t first;
  } cases[] = {
      {0, 0, 9.0f, 3, 5, 12},
      {0, 1, 0.0f, 0, 2, 12},
      {1, 0, 5.5f, 0, 3, 0},
      {2, 0, 5.4f, 4, 9, 0},
      {1, 7, 2.25f, 4, 9, 0},
      {1, 0, 2.2f, 10, 11, 0},
      {1, 0, std::numeric_limits<float>::quiet_NaN(), 10, 11, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength);
    const int32_t drawn = (c.low + c.high) / 2 + 1;
    GuestDouble draw(0x820A5820, [&](PPCContext& x, uint8_t*) { SetResult(x, drawn); });
    ctx.r3.u64 = record;
    ctx.r5.u64 = 0xFFFFFF00u | c.mode;
    ctx.r6.u64 = 0xFFFFFF00u | c.flag;
    ctx.f1.f64 = c.strength;
    sub_820B6B68(ctx, base());
    ASSERT_EQ(draw.count(), 1u);
    EXPECT_EQ(draw.calls()[0].u32(3), record + 0xF0);
    EXPECT_EQ(static_cast<int32_t>(draw.calls()[0].u32(4)), c.low);
    EXPECT_EQ(static_cast<int32_t>(draw.calls()[0].u32(5)), c.high);
    EXPECT_EQ(ctx.r3.u32, 0xA000u + c.first + drawn);
  }
}

TEST_F(EffectPickTest, DrawsFromTheRecordsGenerator) {
  // With the real random-integer routine the record's state advances one step.
  PlaceF32(0x8200D594, 2.3e-10f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200D574, 0.01f);
  PlaceU32(record + 0xF0, 1);
  PlaceU32(record + 0xF4, 0);
  ctx.r3.u64 = record;
  ctx.r5.u64 = 0;
  ctx.r6.u64 = 0;
  sub_820B6B68(ctx, base());
  EXPECT_EQ(U32(record + 0xF0), 0x10000u);  // draw tiny: index 3
  EXPECT_EQ(ctx.r3.u32, 0xA000u + 15);
}

class SlotTest : public GuestTest {
 protected:
  SlotTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200F9F4, 50.0f);
    PlaceF32(0x82009594, 3.75f);
    slots = Alloc(5 * 48);
    for (uint32_t i = 0; i < 5 * 48; ++i) PlaceU8(slots + i, 0xC5);
    first = Alloc(16);
    second = Alloc(16);
    for (uint32_t i = 0; i < 16; ++i) {
      PlaceU8(first + i, static_cast<uint8_t>(0x10 + i));
      PlaceU8(second + i, static_cast<uint8_t>(0x40 + i));
    }
  }
  uint32_t slots = 0, first = 0, second = 0;
};

TEST_F(SlotTest, ExpiredSlotFirstElseLeastLifeEarlierOnTies) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float lives[5];
    int chosen;  // -1: none
  } cases[] = {
      {{4.0f, 0.0f, 1.0f, -1.0f, 2.0f}, 1},      {{4.0f, 3.0f, nan, 0.5f, 2.0f}, 2},
      {{4.0f, 1.5f, 9.0f, 1.5f, 2.0f}, 1},       {{4.0f, 6.0f, 9.0f, 8.0f, 1.0f}, 4},
      {{50.0f, 60.0f, 50.0f, 70.0f, 80.0f}, -1}, {{-2.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    for (uint32_t k = 0; k < 5; ++k) {
      PlaceF32(slots + 48 * k + 0x20, c.lives[k]);
      PlaceU8(slots + 48 * k + 0x24, 0xEE);
    }
    ctx.r3.u64 = slots;
    ctx.r4.u64 = first;
    ctx.r5.u64 = second;
    sub_820B7058(ctx, base());
    for (uint32_t k = 0; k < 5; ++k) {
      const uint32_t s = slots + 48 * k;
      if (static_cast<int>(k) == c.chosen) {
        for (uint32_t i = 0; i < 16; ++i) {
          EXPECT_EQ(U8(s + i), 0x10 + i);
          EXPECT_EQ(U8(s + 16 + i), 0x40 + i);
        }
        EXPECT_EQ(F32(s + 0x20), 3.75f);
        EXPECT_EQ(U8(s + 0x24), 0);
      } else {
        EXPECT_EQ(U8(s + 0x24), 0xEE) << k;
        EXPECT_EQ(U32(s), 0xC5C5C5C5u) << k;
      }
      for (uint32_t i = 0x25; i < 48; ++i) EXPECT_EQ(U8(s + i), 0xC5) << k;
    }
    for (uint32_t k = 0; k < 5; ++k) PlaceU32(slots + 48 * k, 0xC5C5C5C5u);
  }
}

}  // namespace
