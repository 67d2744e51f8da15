// The charge meter (fill, level, activation, end) and its viewport effect (mode changes and the
// tint capture, restore and blend).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34, kRaceClock = 0x82AB6FA4;
constexpr uint32_t kHolder = 0x828BA538;
constexpr uint32_t kThresholds = 0x825E1F3C, kCoolDown = 0x825E1F34, kChargeScale = 0x825E1F48;
constexpr uint32_t kMachines = 0x82873940, kMachineSize = 11920, kMask = 0x2E50;
constexpr uint32_t kBlocks = 0x82923480, kTints = 0x82A49A30;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MeterTest : public GuestTest {
 protected:
  MeterTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceU32(kHolder, 0);
    meter = Alloc(0xC0);
    player = Alloc(19200);
    owner = Alloc(0x1B10);
    PlaceU32(meter, meter);  // the effect reads its own meter
    PlaceU32(meter + 0xB4, player);
    PlaceU32(owner + 0x1B00, player);
    PlaceU32(player + 19168, 1);  // viewport 1
  }
  void Fill(float amount) {
    ctx.r3.u64 = meter;
    ctx.f1.f64 = amount;
    sub_820AC718(ctx, base());
  }
  void SetMask(uint32_t viewport, uint64_t mask) {
    rex::StoreU64(base(), kMachines + kMachineSize * viewport + kMask, mask);
  }
  uint32_t meter = 0, player = 0, owner = 0;
};

TEST_F(MeterTest, FillAddsBothRatesAndCapsOnlyTheCharge) {
  PlaceF32(meter + 0x70, 1.5f);
  PlaceF32(meter + 0x74, 0.25f);
  PlaceF32(meter + 0x5C, 10.0f);
  struct Case {
    float charge, amount, factor;  // factor 0: no factor object
    float charge_after, total_after;
  } cases[] = {
      {2.0f, 2.0f, 0, 5.5f, 3.5f},       // 2 x 1.75
      {8.0f, 4.0f, 0, 10.0f, 7.0f},      // past the maximum
      {1.0f, -2.0f, 0, -2.5f, -3.5f},    // no lower bound
      {2.0f, 2.0f, 0.5f, 3.75f, 1.75f},  // scaled by the race's factor
  };
  constexpr uint32_t kFactorRoutine = 0x82400000;
  const uint32_t holder = Alloc(8), object = Alloc(8), table = Alloc(512), factor = Alloc(4);
  PlaceU32(holder + 4, object);
  PlaceU32(object, table);
  PlaceU32(table + 4 * 108, kFactorRoutine);
  GuestDouble slot(kFactorRoutine, [&](PPCContext& c, uint8_t*) { SetResult(c, factor); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount + c.factor);
    PlaceU32(kHolder, c.factor != 0 ? holder : 0);
    PlaceF32(factor, c.factor);
    PlaceF32(meter + 0x60, c.charge);
    PlaceF32(meter + 0x64, 0);
    Fill(c.amount);
    EXPECT_EQ(F32(meter + 0x60), c.charge_after);
    EXPECT_EQ(F32(meter + 0x64), c.total_after);
  }
  // A holder without its object: no factor.
  PlaceU32(kHolder, holder);
  PlaceU32(holder + 4, 0);
  PlaceF32(meter + 0x60, 0);
  Fill(1.0f);
  EXPECT_EQ(F32(meter + 0x60), 1.75f);
  EXPECT_EQ(slot.count(), 1u);
}

TEST_F(MeterTest, FillFlagFillsByTheMaximumWhenSet) {
  PlaceF32(meter + 0x70, 1.0f);
  PlaceF32(meter + 0x74, 0.0f);
  PlaceF32(meter + 0x5C, 6.0f);
  PlaceF32(meter + 0x60, 1.0f);
  ctx.r3.u64 = meter;
  ctx.r4.u64 = 0x100;  // low byte 0
  sub_820AC8E8(ctx, base());
  EXPECT_EQ(U8(meter + 0xB8), 0);
  EXPECT_EQ(F32(meter + 0x64), 0.0f);
  ctx.r3.u64 = meter;
  ctx.r4.u64 = 1;
  sub_820AC8E8(ctx, base());
  EXPECT_EQ(U8(meter + 0xB8), 1);
  EXPECT_EQ(F32(meter + 0x64), 6.0f);
  EXPECT_EQ(F32(meter + 0x60), 6.0f);
}

TEST_F(MeterTest, LevelIsTheLastPassingThreshold) {
  PlaceF32(0x8200F990, 0.5f);
  const float thresholds[] = {1, 5, 3, 9};  // not increasing
  for (int i = 0; i < 4; ++i) PlaceF32(kThresholds + 4 * i, thresholds[i]);
  struct Case {
    float charge;
    int32_t top;
    uint32_t level;
  } cases[] = {{0.0f, 3, 0}, {4.0f, 3, 2}, {4.5f, 3, 2}, {4.6f, 1, 1},
               {8.5f, 3, 3}, {100, -1, 0}, {kNaN, 3, 0}, {2.6f, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charge);
    PlaceF32(meter + 0x60, c.charge);
    PlaceU32(meter + 0x58, static_cast<uint32_t>(c.top));
    ctx.r3.u64 = meter;
    sub_820AC908(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.level);
  }
}

TEST_F(MeterTest, ActivationNeedsChargeAndCoolDown) {
  PlaceF32(kCoolDown, 3.0f);
  PlaceF32(kChargeScale, 4.0f);
  PlaceF32(0x82004638, 1.0f);
  PlaceF32(0x82009594, 0.75f);
  PlaceU8(0x82D12F7B, 1);  // no mode changes
  struct Case {
    const char* name;
    uint8_t active, unlimited;
    float charge, previous, now;
    uint32_t expected;
  } cases[] = {
      {"enough charge, never before", 0, 0, 5, -1, 20, 1},
      {"too little charge", 0, 0, 1, -1, 20, 0},
      {"NaN charge", 0, 0, kNaN, -1, 20, 0},
      {"unlimited with no charge", 0, 1, 0, -1, 20, 1},
      {"unlimited still cools down", 0, 1, 0, 18, 20, 0},
      {"cool-down over", 0, 0, 5, 17, 20, 1},
      {"already active", 1, 0, 5, -1, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(meter + 0xBA, c.active);
    PlaceU8(meter + 0xBE, c.unlimited);
    PlaceU8(meter + 0xBC, 7);
    PlaceF32(meter + 0x60, c.charge);
    PlaceF32(meter + 0x6C, 2.0f);
    PlaceF32(meter + 0x54, c.previous);
    PlaceF32(meter + 0x50, -9);
    PlaceU32(meter + 0x8C, 0xAAAA);
    PlaceF32(player + 13500, c.now);
    ctx.r3.u64 = meter;
    ctx.r4.u64 = owner;
    sub_820AC7C0(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.expected);
    if (c.expected == 1) {
      EXPECT_EQ(U8(meter + 0xBA), 1);
      EXPECT_EQ(U8(meter + 0xBC), 0);
      EXPECT_EQ(F32(meter + 0x50), c.now);
      EXPECT_EQ(F32(meter + 0x80), c.now);
      EXPECT_EQ(U32(meter + 0x8C), 0u);
      EXPECT_EQ(F32(meter + 0x14), 0.75f);  // the effect started
    } else {
      EXPECT_EQ(U8(meter + 0xBA), c.active);
      EXPECT_EQ(U8(meter + 0xBC), 7);
      EXPECT_EQ(F32(meter + 0x50), -9.0f);
    }
  }
  // A second activation while active answers 0.
  PlaceU8(meter + 0xBA, 0);
  PlaceU8(meter + 0xBE, 1);
  ctx.r3.u64 = meter;
  ctx.r4.u64 = owner;
  sub_820AC7C0(ctx, base());
  ctx.r3.u64 = meter;
  ctx.r4.u64 = owner;
  sub_820AC7C0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 0u);
}

TEST_F(MeterTest, ActivationCallsTheViewHookOfTheOwnersViewport) {
  constexpr uint32_t kHook = 0x82400000;
  const uint32_t table = Alloc(64);
  const uint32_t machine = kMachines + kMachineSize * 1;
  PlaceU32(machine, table);
  PlaceU32(table + 12, kHook);
  GuestDouble hook(kHook);
  PlaceF32(kChargeScale, 4.0f);
  PlaceU8(0x82D12F7B, 1);
  PlaceU8(meter + 0xBE, 1);
  PlaceF32(meter + 0x54, -1);
  PlaceU8(owner + 0x270, 1);
  ctx.r3.u64 = meter;
  ctx.r4.u64 = owner;
  sub_820AC7C0(ctx, base());
  ASSERT_EQ(hook.count(), 1u);
  EXPECT_EQ(hook.calls()[0].u32(3), machine);
  EXPECT_EQ(hook.calls()[0].u32(4), 0u);
  EXPECT_EQ(hook.calls()[0].u32(5), 0u);
}

TEST_F(MeterTest, ActiveFlagAndEndRequest) {
  PlaceU8(meter + 0xBA, 1);
  PlaceU8(meter + 0xBB, 0);
  for (uint32_t kind : {0u, 2u}) {
    PlaceU32(player + 15328, kind);
    ctx.r3.u64 = meter;
    sub_820ACC20(ctx, base());
    EXPECT_EQ(ctx.r3.u64, kind == 2 ? 0u : 1u);
  }
  PlaceU32(player + 15328, 0);
  PlaceF32(kRaceClock, 12.5f);
  PlaceU8(0x82D12F7B, 1);
  PlaceU8(meter + 0xBE, 1);  // unlimited: nothing
  ctx.r3.u64 = meter;
  sub_820AC8C8(ctx, base());
  EXPECT_EQ(U8(meter + 0xBC), 0);
  EXPECT_NE(F32(meter + 0x28), 12.5f);
  PlaceU8(meter + 0xBE, 0);
  ctx.r3.u64 = meter;
  sub_820AC8C8(ctx, base());
  EXPECT_EQ(U8(meter + 0xBC), 1);
  EXPECT_EQ(F32(meter + 0x28), 12.5f);
}

TEST_F(MeterTest, EffectStartAndEndChangeTheViewModeByState) {
  PlaceF32(kChargeScale, 4.0f);
  PlaceF32(0x82004638, 2.0f);
  PlaceF32(0x82009594, 0.75f);
  PlaceF32(kRaceClock, 3.25f);
  GuestDouble select(0x82173A78), finish(0x82173AC0);
  struct Case {
    uint64_t mask;
    uint8_t off;
    uint32_t kind;
    size_t selects, finishes;
  } cases[] = {
      {1ull << 12, 0, 0, 1, 1}, {1ull << 9, 0, 0, 1, 1},  {1ull << 10, 0, 0, 1, 1},
      {1ull << 11, 0, 0, 0, 1}, {1ull << 13, 0, 0, 0, 0}, {1ull << 9, 1, 0, 0, 0},
      {1ull << 9, 0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + c.off + c.kind);
    SetMask(1, c.mask);
    PlaceU8(0x82D12F7B, c.off);
    PlaceU32(player + 15328, c.kind);
    PlaceF32(meter + 0x60, 6.0f);  // a share of 1.5
    PlaceF32(meter + 0x18, 0.5f);  // pending 1.0: below the share
    PlaceF32(meter + 0x2C, 9.0f);
    const size_t selects = select.count(), finishes = finish.count();
    ctx.r3.u64 = meter;
    ctx.r4.u64 = 1;
    PlaceF32(meter + 0x14, -1.0f);
    sub_820AB968(ctx, base());
    EXPECT_EQ(F32(meter + 0x14), -1.0f);  // only a zero flag sets it
    EXPECT_EQ(F32(meter + 0x18), 0.0f);
    EXPECT_EQ(F32(meter + 0x1C), 1.0f);
    EXPECT_EQ(F32(meter + 0x2C), c.kind == 0 ? 0.0f : 9.0f);
    ctx.r3.u64 = meter;
    sub_820ABA98(ctx, base());
    EXPECT_EQ(F32(meter + 0x28), 3.25f);
    EXPECT_EQ(select.count() - selects, c.selects);
    EXPECT_EQ(finish.count() - finishes, c.finishes);
  }
  const auto& call = select.calls()[0];
  EXPECT_EQ(call.u32(3), 0x82923170u);
  EXPECT_EQ(call.u32(4), 2u);
  EXPECT_EQ(call.u32(5), 1u);
  EXPECT_EQ(call.f[1], 3.25);
  // The pending amount wins when it is the smaller, and a NaN difference takes it too.
  for (float pending : {0.25f, kNaN}) {
    PlaceF32(meter + 0x18, pending);
    ctx.r3.u64 = meter;
    ctx.r4.u64 = 0;
    sub_820AB968(ctx, base());
    if (std::isnan(pending)) {
      EXPECT_TRUE(std::isnan(F32(meter + 0x1C)));
    } else {
      EXPECT_EQ(F32(meter + 0x1C), 0.5f);
    }
    EXPECT_EQ(F32(meter + 0x14), 0.75f);
  }
}

TEST_F(MeterTest, TintCaptureRestoreAndBlend) {
  PlaceF32(0x8200ED28, 0.0f);  // inside: 0 to 1
  PlaceF32(0x8200D574, 1.0f);
  const uint32_t block = kBlocks + 752, tint = kTints + 144 + 0x6C;
  const float start[] = {0, 1, 2, 3}, target[] = {4, 5, 6, 7};
  struct Case {
    const char* name;
    float capture;
    uint8_t restore;
    float blend;
    float expected[4];  // the viewport's tint after the call
    bool captured;
  } cases[] = {
      {"capture wins", 0.5f, 1, 2.0f, {9, 9, 9, 9}, true},
      {"restore wins over blend", 2.0f, 1, 2.0f, {4, 5, 6, 7}, false},
      {"blend out of range", kNaN, 0, 0.5f * 3, {6, 7, 8, 9}, false},
      {"NaN blend is used", 2.0f, 0, kNaN, {kNaN, kNaN, kNaN, kNaN}, false},
      {"blend in range waits", 2.0f, 0, 0.5f, {9, 9, 9, 9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 0; k < 4; ++k) {
      PlaceF32(meter + 0x40 + 4 * k, start[k]);
      PlaceF32(meter + 0x30 + 4 * k, target[k]);
      PlaceF32(tint + 4 * k, 9);
    }
    PlaceF32(block + 0x1D8, c.capture);
    PlaceU8(block + 0x1DC, c.restore);
    PlaceF32(block + 0x1D4, c.blend);
    ctx.r3.u64 = meter;
    ctx.r4.u64 = player;
    sub_820AB790(ctx, base());
    for (int k = 0; k < 4; ++k) {
      if (std::isnan(c.expected[k])) {
        EXPECT_TRUE(std::isnan(F32(tint + 4 * k)));
      } else {
        EXPECT_EQ(F32(tint + 4 * k), c.expected[k]);
      }
    }
    if (c.captured) {
      EXPECT_EQ(F32(meter + 0x40), 9.0f);
      EXPECT_EQ(F32(block + 0x1D8), 0.0f);
      EXPECT_EQ(U8(block + 0x1DC), 1);
    }
  }
  // A player not in play changes nothing.
  PlaceU32(player + 15328, 1);
  PlaceF32(block + 0x1D8, 0.5f);
  PlaceF32(tint, 9);
  PlaceF32(meter + 0x40, 0);
  ctx.r3.u64 = meter;
  ctx.r4.u64 = player;
  sub_820AB790(ctx, base());
  EXPECT_EQ(F32(meter + 0x40), 0.0f);
}

}  // namespace
