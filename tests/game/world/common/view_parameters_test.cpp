// A player's view parameters (fixed or from the camera) and the choice of its viewport tint.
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

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kMachines = 0x82873940, kMachineSize = 11920;
constexpr uint32_t kTints = 0x82A49A30;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ViewTest : public GuestTest {
 protected:
  ViewTest()
      : dt_(0x8210B3C8, [](PPCContext& c, uint8_t*) { morvane::test::SetFloatResult(c, 0.5); }),
        state_(0x821041A8, [this](PPCContext& c, uint8_t*) { SetResult(c, state_two ? 1 : 0); }),
        sims_(0x8223D0B0, [this](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, 0x82AFE6E0u);
          sim_index = c.r4.s32;
          SetResult(c, sim);
        }) {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(0x820063D4, 0.5f);   // N
    PlaceF32(0x8200D864, 0.25f);  // R
    player = Alloc(19200);
    block = Alloc(752);
    sim = Alloc(0x1200);
    sim_frame = Alloc(64);
    PlaceU32(sim + 0x204, sim_frame);
    PlaceU8(player + 0x3C78, 0xFF);  // slot -1
  }
  uint32_t Machine(uint32_t v) const { return kMachines + kMachineSize * v; }
  void SetMask(uint32_t v, uint64_t mask) { rex::StoreU64(base(), Machine(v) + 0x2E50, mask); }
  void Parameters() {
    ctx.r3.u64 = block;
    ctx.r4.u64 = block;
    ctx.r5.u64 = player;
    sub_820AC2B0(ctx, base());
  }
  uint32_t player = 0, block = 0, sim = 0, sim_frame = 0;
  bool state_two = false;
  int32_t sim_index = 0;

 private:
  GuestDouble dt_, state_, sims_;
};

TEST_F(ViewTest, FixedPathWritesTheFixedBlockAndThePairOfTheViewport) {
  for (uint32_t v = 0; v < 2; ++v) {
    PlaceF32(kTints + 144 * v + 0x6C, 3.0f + v);
    PlaceF32(kTints + 144 * v + 0x70, 5.0f + v);
  }
  struct Case {
    uint32_t viewport;
    uint8_t fixed_pair;
    float a, b;
  } cases[] = {{0, 0, 3, 5}, {1, 0, 4, 6}, {2, 0, 1, 0}, {1, 1, 7.5f, 8.5f}};
  PlaceF32(0x8276F8E0, 7.5f);
  PlaceF32(0x8276F8E4, 8.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.viewport * 10 + c.fixed_pair);
    PlaceU32(player + 19168, c.viewport);
    PlaceU8(0x826B2130, c.fixed_pair);
    PlaceU32(block + 0x270, 0xAAAA);
    PlaceU8(block + 0x1F0 + 0x40, 0x77);
    PlaceF32(block + 0x1F0 + 0x20, 42.0f);
    Parameters();
    EXPECT_EQ(F32(block + 0x250), c.a);
    EXPECT_EQ(F32(block + 0x254), c.b);
    EXPECT_EQ(U32(block + 0x270), 0u);
    const float expected[] = {0.5f, 0.5f, 1, 1, 0.25f, 0.25f, 1, 0};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(F32(block + 0x1F0 + 4 * k), expected[k]);
    EXPECT_EQ(F32(block + 0x258), 0.0f);
    EXPECT_EQ(F32(block + 0x2C4), 0.0f);
    // No direction vector and no flag byte on this path.
    EXPECT_EQ(U8(block + 0x1F0 + 0x40), 0x77);
    EXPECT_EQ(F32(block + 0x1F0 + 0x20), 42.0f);
  }
}

TEST_F(ViewTest, PendingFlagIsClearedOutsideGameStateTwo) {
  constexpr uint32_t kPending = 0xB64;
  const uint32_t holder = Alloc(8), hud = Alloc(0xC00);
  PlaceU32(0x828BA538, holder);
  PlaceU32(holder + 4, hud);
  GuestDouble read(0x82128C08,
                   [&](PPCContext& c, uint8_t*) { SetResult(c, U8(c.r3.u32 + kPending)); });
  GuestDouble clear(0x82128C10, [&](PPCContext& c, uint8_t*) { PlaceU8(c.r3.u32 + kPending, 0); });
  struct Case {
    uint8_t on, pending;
    bool state_two;
    size_t clears;
  } cases[] = {{1, 1, false, 1}, {1, 1, true, 0}, {1, 0, false, 0}, {0, 1, false, 0}};
  for (const Case& c : cases) {
    PlaceU8(0x828BA56F, c.on);
    PlaceU8(hud + kPending, c.pending);
    state_two = c.state_two;
    const size_t before = clear.count();
    Parameters();
    EXPECT_EQ(clear.count() - before, c.clears);
  }
}

TEST_F(ViewTest, CameraPathBuildsTheBlockFromTheCameraAndTheBody) {
  const uint32_t v = 1, machine = Machine(v), view = block + 0x1F0;
  PlaceU32(player + 19168, v);
  const uint32_t meter = player + 0x33E0;
  PlaceF32(meter + 4, 2.0f);     // u
  PlaceF32(meter + 8, 3.0f);     // the pair scale's factor
  PlaceF32(meter + 0x24, 1.0f);  // timer
  PlaceF32(0x8200D878, 0.5f);
  PlaceF32(0x8281E410, 0.5f);    // timer rate: 1 - 0.5 x 0.5
  PlaceF32(0x8200FA18, 0.25f);   // first term: 1 + 2 x 0.25 = 1.5
  PlaceF32(0x8200FA14, 0.125f);  // third term: 0.25 + 2 x 0.125 = 0.5
  const float group[] = {9, 8, 7, 6};
  for (int k = 0; k < 4; ++k) PlaceF32(0x825E25D0 + 4 * k, group[k]);
  // Orientation (0, 0, 0, 1) scaled by 1: the axis is (1, 0, 0).
  PlaceF32(0x8200D56C, 1.0f);
  for (int k = 0; k < 4; ++k) PlaceF32(machine + 0xAD0 + 4 * k, k == 3 ? 1.0f : 0.0f);
  PlaceF32(0x8200D098, 2.0f);  // alignment scale
  PlaceF32(0x8200FA10, 3.0f);  // alignment bounds
  PlaceF32(0x8200FA0C, -3.0f);
  PlaceF32(0x8200F9A4, 0.5f);   // spread, camera
  PlaceF32(0x8202C4F4, 0.25f);  // spread, body state
  PlaceF32(0x8200FA08, 4.0f);   // aspect
  PlaceF32(block + 0x70, 2.0f);
  PlaceF32(block + 0x74, 3.0f);
  PlaceVec3(sim_frame + 0x20, -1.0f, 7, 7);
  PlaceVec3(sim + 0xC0, 5, 6, 7);
  struct Case {
    uint64_t mask;
    uint8_t override_byte;
    uint16_t bits;
    float old_x, e, d[3];
    uint8_t flag;
  } cases[] = {
      // Camera states 9 or 11 (or the override): the body's forward row, -1 x 2 = -2.
      {1ull << 9, 0, 0x0200, 0, -2, {-1, 7, 7}, 1},
      {1ull << 11, 0, 0x2000, 0, -2, {-1, 7, 7}, 1},
      {0, 1, 0x0400, 0, -2, {-1, 7, 7}, 0},
      // State 12: the vector held from before, clamped to 3; the new vector is the velocity.
      {1ull << 12, 0, 0, 10, 3, {5, 6, 7}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask + c.override_byte);
    SetMask(v, c.mask);
    PlaceU8(machine + 0x2E8D, c.override_byte);
    PlaceU16(sim + 0x1110, c.bits);
    PlaceF32(meter + 0x24, 1.0f);
    PlaceF32(view + 0x20, c.old_x);
    Parameters();
    EXPECT_EQ(sim_index, -1);
    EXPECT_EQ(F32(block + 0x258), 1.5f);
    EXPECT_EQ(F32(meter + 0x24), 0.75f);
    EXPECT_EQ(F32(view + 0x00), c.e + 0.5f);
    EXPECT_EQ(F32(view + 0x04), 0.5f);
    const float spread = c.mask == (1ull << 12) ? 0.25f : 0.5f;
    EXPECT_EQ(F32(view + 0x08), (1.5f + std::fabs(c.e) * spread) * 0.5f);
    EXPECT_EQ(F32(view + 0x0C), 1.5f * (3.0f * 0.5f) * 4.0f);
    EXPECT_EQ(F32(view + 0x10), 0.5f);
    EXPECT_EQ(F32(view + 0x14), 0.5f);
    EXPECT_EQ(F32(view + 0x18), 1.0f);
    EXPECT_EQ(F32(view + 0x1C), 2.0f);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(F32(view + 0x20 + 4 * k), c.d[k]);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(F32(view + 0x30 + 4 * k), group[k]);
    EXPECT_EQ(F32(view + 0x3C), 0.75f);
    EXPECT_EQ(U8(view + 0x40), c.flag);
    EXPECT_EQ(F32(block + 0x2C4), 0.0f);
  }
  // A spent timer is held at zero.
  PlaceF32(meter + 0x24, -4.0f);
  Parameters();
  EXPECT_EQ(F32(meter + 0x24), 0.0f);
}

class TintTest : public ViewTest {
 protected:
  TintTest() {
    source = Alloc(0x18);
    tint = Alloc(0x18);
    for (uint32_t g = 0; g < 4; ++g) {
      for (uint32_t k = 0; k < 4; ++k) PlaceF32(0x825E2590 + 16 * g + 4 * k, 10.0f * (g + 1) + k);
    }
    PlaceF32(0x8200D778, 2.0f);
    PlaceF32(0x8200D8B4, 3.0f);
    PlaceF32(0x8200D8B8, 4.0f);
  }
  void Choose(float strength, bool flag) {
    PlaceF32(source + 0x14, strength);
    ctx.r3.u64 = source;
    ctx.r4.u64 = tint;
    ctx.r5.u64 = player;
    ctx.r6.u64 = flag ? 1 : 0;
    sub_820ABFC8(ctx, base());
  }
  uint32_t source = 0, tint = 0;
};

TEST_F(TintTest, ColourStrengthAndModeFollowTheFlagHudAndPlayer) {
  const uint32_t holder = Alloc(8), hud = Alloc(0xC00);
  PlaceU32(0x828BA538, holder);
  PlaceU32(holder + 4, hud);
  struct Case {
    const char* name;
    bool flag;
    uint8_t hud_on, third;
    float strength;
    uint32_t mode;
    float colour0, strength_out;
  } cases[] = {
      {"flag", true, 1, 1, 2.0f, 2, 40, 8},        {"hud", false, 1, 1, 1.0f, 1, 10, 3},
      {"third", false, 0, 1, 1.0f, 3, 30, 2},      {"plain", false, 0, 0, 1.5f, 1, 20, 3},
      {"weak plain", false, 0, 0, 0.5f, 1, 20, 2},
  };
  PlaceU8(0x828BA56F, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU8(hud + 0xB4D, c.hud_on);
    PlaceU8(player + 0x3C7B, c.third);
    Choose(c.strength, c.flag);
    EXPECT_EQ(U32(tint + 0x14), c.mode);
    EXPECT_EQ(F32(tint + 0x10), c.strength_out);
    const float scale = c.strength >= 1 ? 1.0f : c.strength;
    EXPECT_EQ(F32(tint), c.colour0 * scale);
    EXPECT_EQ(F32(tint + 8), (c.colour0 + 2) * scale);
  }
}

TEST_F(TintTest, NoStrengthOnlyClearsTheStrength) {
  for (float strength : {0.0f, -1.0f, kNaN}) {
    PlaceU32(tint + 0x14, 9);
    PlaceF32(tint, 99.0f);
    Choose(strength, true);
    EXPECT_EQ(F32(tint + 0x10), 0.0f);
    EXPECT_EQ(U32(tint + 0x14), 9u);
    EXPECT_EQ(F32(tint), 99.0f);
  }
}

TEST_F(TintTest, LowLeaderValueGivesTheLowTint) {
  PlaceU32(player + 15328, 1);
  PlaceF32(player + 0xA4, 100.0f);
  PlaceF32(0x8200D550, 0.5f);  // low below 50
  struct Case {
    const char* name;
    uint32_t leaders;
    bool state_two;
    float first, second;
    bool low;
  } cases[] = {
      {"first leader low", 1, false, 40, 90, true},
      {"first leader high", 1, false, 60, 10, false},
      {"second counts in state two", 2, true, 60, 10, true},
      {"second only in state two", 2, false, 60, 10, false},
      {"no leaders", 0, true, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(0x82CC80C0, c.leaders);
    state_two = c.state_two;
    PlaceF32(0x82B552D0 + 0x1954, c.first);
    PlaceF32(0x82B5E4B0 + 0x1954, c.second);
    PlaceU32(tint + 0x14, 0);
    Choose(0.0f, true);
    if (c.low) {
      EXPECT_EQ(U32(tint + 0x14), 1u);
      EXPECT_EQ(F32(tint), 20.0f);
      EXPECT_EQ(F32(tint + 0x10), 2.0f);
    } else {
      EXPECT_EQ(U32(tint + 0x14), 0u);
      EXPECT_EQ(F32(tint + 0x10), 0.0f);
    }
  }
}

}  // namespace
