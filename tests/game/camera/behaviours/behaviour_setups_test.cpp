// Set-ups of three behaviours, the shake stop and the intensity of overlay state 34.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr uint32_t kMask = kMachine + 11856;

class BehaviourSetUpTest : public GuestTest {
 protected:
  BehaviourSetUpTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200F9B8, 6.5f);
    for (uint32_t i = 0; i < 4; ++i) PlaceVec3(kRows[i], float(i), float(i) + 0.5f, 9);
    PlaceU32(kMachine + 11892, 1);
    b = Alloc(256);
    for (uint32_t o = 8; o < 256; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
  }
  void RunSetUp(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kMachine;
    f(ctx, base());
    ASSERT_EQ(common.count(), 1u);
    EXPECT_EQ(common.calls()[0].u32(3), b);
    EXPECT_EQ(common.calls()[0].u32(4), kMachine);
  }
  static constexpr uint32_t kRows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
  uint32_t b = 0;
  GuestDouble common{0x822E6A78};
};

TEST_F(BehaviourSetUpTest, VectorAndWord) {
  RunSetUp(sub_822FB290);
  for (uint32_t o : {32u, 36u, 40u}) EXPECT_EQ(F32(b + o), 0.0f);
  EXPECT_EQ(U32(b + 52), 0u);
  EXPECT_EQ(U32(b + 44), 0x7F7F7F7Fu);
}

TEST_F(BehaviourSetUpTest, FrameAndSeededPair) {
  RunSetUp(sub_822FACA0);
  EXPECT_EQ(U32(b + 244), 1u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(b + 32 + 16 * i + 4), float(i) + 0.5f);
  EXPECT_EQ(U32(b + 176), 0xFD462907u);
  EXPECT_EQ(U32(b + 180), 0x02B9D6F8u);
  for (uint32_t o : {216u, 220u, 224u}) EXPECT_EQ(F32(b + o), 0.0f);
  EXPECT_EQ(F32(b + 236), 1.0f);
}

TEST_F(BehaviourSetUpTest, IndicesAndSeededPair) {
  RunSetUp(sub_822FAFA8);
  EXPECT_EQ(F32(b + 128), 1.0f);
  EXPECT_EQ(U32(b + 152), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b + 156), 0xFFFFFFFFu);
  EXPECT_EQ(F32(b + 144), 6.5f);
  EXPECT_EQ(U32(b + 148), 1u);
  EXPECT_EQ(U32(b + 136), 0xFD462907u);
  EXPECT_EQ(U32(b + 140), 0x02B9D6F8u);
}

TEST_F(BehaviourSetUpTest, ShakeStopLeavesStateThirtyTwoEvenWhenInactive) {
  const uint32_t shake = Alloc(16), table = Alloc(16);
  PlaceU32(shake, table);
  PlaceU32(table + 12, 0x82400000);
  PlaceU32(kMachine + 3024, shake);
  PlaceU32(b + 4, kMachine);
  GuestDouble leave{0x82400000};
  for (uint64_t mask : {uint64_t{1} << 9, uint64_t{1} << 9 | uint64_t{1} << 32}) {
    rex::StoreU64(base(), kMask, mask);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    sub_822FC918(ctx, base());
    EXPECT_EQ(rex::LoadU64(base(), kMask), uint64_t{1} << 9);
  }
  ASSERT_EQ(leave.count(), 2u);
  EXPECT_EQ(leave.calls()[1].u32(3), shake);
  EXPECT_EQ(leave.calls()[1].arg(4), 0u);
}

class OverlayIntensityTest : public GuestTest {
 protected:
  OverlayIntensityTest() {
    const float c[5] = {2.0f, 0.25f, 1.0f, 4.0f, 3.0f};
    for (uint32_t i = 0; i < 5; ++i) PlaceF32(0x82694E9C + 4 * i, c[i]);
    PlaceF32(0x82044398, 0.5f);  // threshold scale
    PlaceF32(0x82009594, 2.0f);  // fall rate
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200FBD4, 90.0f);
    PlaceF32(0x820443A0, 0.0174532925f);
    PlaceF32(0x8204481C, 0.125f);
    PlaceF32(0x828465E0 + 0x73F98, 2.0f);
    PlaceU8(0x82AB2058, 1);  // factor C4: f = 6
    p = Alloc(32);
    record = Alloc(8192);
    limits = Alloc(16384);
    overlay = Alloc(64);
    PlaceU32(p + 4, kMachine);
    PlaceF32(p + 12, 0.0f);  // phase: sine 0
    PlaceU32(record + 6912, limits);
    PlaceF32(record + 188, 20.0f);  // threshold 10 > 6
    PlaceF32(limits + 13360, 1.0f);
    PlaceF32(limits + 13500, 5.0f);  // 1 + 1 < 5
    PlaceU32(kMachine + 2896 + 4 * 34, overlay);
    PlaceF32(overlay + 28, -1.0f);
    rex::StoreU64(base(), kMask, 0);
  }
  void Run(float scale = 1.0f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = p;
    ctx.r4.u64 = record;
    ctx.f1.f64 = scale;
    sub_822FCF58(ctx, base());
  }
  uint32_t p = 0, record = 0, limits = 0, overlay = 0;
  uint8_t condition = 1;
  GuestDouble test{0x820ACC20, [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, limits + 13280);
                     SetResult(c, condition);
                   }};
  GuestDouble step{0x8210B3C8, [](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x82AB6F80u);
                     SetFloatResult(c, 0.5);
                   }};
  GuestDouble start{0x822F50B0};
};

TEST_F(OverlayIntensityTest, LevelRisesFallsOrHolds) {
  struct Case {
    const char* name;
    uint8_t condition;
    float limited;    // the limited value: within its limit when 1 + it < 5
    float threshold;  // record +188: rises while 6 < it / 2
    float level, level_after;
  };
  const Case cases[] = {
      {"rises by the step", 1, 1.0f, 20.0f, 1.0f, 1.5f},
      {"stops at the cap", 1, 1.0f, 20.0f, 3.75f, 4.0f},
      {"falls without the condition", 0, 1.0f, 20.0f, 1.0f, 0.0f},
      {"falls above the threshold", 1, 1.0f, 10.0f, 2.0f, 1.0f},
      {"floors at zero", 0, 1.0f, 20.0f, 0.5f, 0.0f},
      {"holds past the limit", 1, 4.0f, 20.0f, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    condition = c.condition;
    PlaceF32(limits + 13360, c.limited);
    PlaceF32(record + 188, c.threshold);
    PlaceF32(p + 16, c.level);
    Run();
    EXPECT_EQ(F32(p + 16), c.level_after);
  }
}

TEST_F(OverlayIntensityTest, IntensityStartsTheOverlayOnceAndThePhaseAdvances) {
  // Level 4 = the cap: a = 1 (the scale), capped to the image's one; sine 0:
  // I = 1 (0.25 + 0.5 x 0.75) = 0.625.
  PlaceF32(p + 16, 3.75f);
  Run(1.0f);
  EXPECT_EQ(F32(overlay + 28), 0.625f);
  ASSERT_EQ(start.count(), 1u);
  EXPECT_EQ(start.calls()[0].u32(3), overlay);
  EXPECT_EQ(start.calls()[0].u32(4), 11u);
  EXPECT_EQ(start.calls()[0].u32(5), 1u);
  EXPECT_EQ(F32(p + 12), 0.25f);

  // Running already: only the intensity. Phase 0.25 x 90 degrees... with scale 0.5 and level 4:
  // a = 0.5, sine(22.5 deg).
  rex::StoreU64(base(), kMask, uint64_t{1} << 34);
  Run(0.5f);
  EXPECT_EQ(start.count(), 1u);
  const float sn = std::sin(22.5f * 0.0174532925f);
  EXPECT_NEAR(F32(overlay + 28), 0.25f * (0.25f + (1 + sn) * 0.5f * 0.75f), 1e-6f);
  EXPECT_EQ(F32(p + 12), 0.5f);

  // A zero level gives no intensity: nothing written, nothing started.
  rex::StoreU64(base(), kMask, 0);
  condition = 0;
  PlaceF32(p + 16, 0.0f);
  PlaceF32(overlay + 28, -1.0f);
  Run(1.0f);
  EXPECT_EQ(F32(overlay + 28), -1.0f);
  EXPECT_EQ(start.count(), 1u);
  EXPECT_EQ(F32(p + 12), 0.75f);
}

}  // namespace
