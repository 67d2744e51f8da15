// The random preset start of state 15.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "game/core/platform/containers.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940;
constexpr uint32_t kBlock = kMachine + 5968;

class RandomPresetTest : public GuestTest {
 protected:
  RandomPresetTest() {
    PlaceF32(0x8204171C, 0.5f);  // reach per unit of speed
    PlaceF32(0x8200F9B4, 3.0f);  // reach at rest
    PlaceF32(0x820443A0, 1.0f);
    PlaceF32(0x820443A4, 1.0f);
    const uint32_t rows[4] = {0x82695070, 0x82695080, 0x82695090, 0x82AB2000};
    for (uint32_t i = 0; i < 4; ++i) PlaceVec3(rows[i], 1.0f + i, 0, 0);
    presets = Alloc(320);
    target = Alloc(192);
    PlaceU32(presets + 288, 0x12345678);
    PlaceU32(presets + 292, 0x9ABCDEF0);
    PlaceU32(presets + 304, 6);
    PlaceU32(kBlock + 4, kMachine);
  }
  void PlacePresets(float angle, float distance) {
    for (uint32_t k = 0; k < 10; ++k) {
      const uint32_t p = presets + 44 + 24 * k;
      PlaceF32(p, angle);
      PlaceF32(p + 4, distance);
      PlaceF32(p + 8, 1.5f);
      PlaceF32(p + 12, 2.5f);
      PlaceU32(p + 20, 0x80000000);
    }
  }
  uint32_t Start() {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = presets;
    ctx.r4.u64 = kMachine;
    sub_82300B90(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t presets = 0, target = 0;
  GuestDouble object{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r4.u32, 6u);
                       SetResult(c, target);
                     }};
  GuestDouble inactive{0x820A5F20, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
};

// The preset's height stays and its horizontal reach becomes 3 + 0.5 * ground speed.
TEST_F(RandomPresetTest, AcceptedPresetIsAdaptedToTheTargetsSpeed) {
  struct Case {
    const char* name;
    float angle, distance, vx, vz;
    float new_angle, new_distance;
  };
  const Case cases[] = {
      {"level preset at rest", 0, 5, 0, 0, 0, 3},
      {"level preset at speed 5", 0, 5, 3, 4, 0, 5.5f},
      {"straight up 4 at rest", 1.5707964f, 4, 0, 0, std::atan(4.0f / 3.0f), 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    PlacePresets(k.angle, k.distance);
    PlaceF32(target + 176, k.vx);
    PlaceF32(target + 184, k.vz);
    PlaceU8(kMachine + 11913, 0);
    GuestDouble change(0x822EFBC0, [](PPCContext& c, uint8_t* m) {
      EXPECT_EQ(c.r3.u32, kMachine);
      EXPECT_EQ(c.r4.u32, 15u);
      EXPECT_EQ(rex::LoadU8(m, kMachine + 11913), 1);
      rex::StoreU8(m, kBlock + 257, 0);
    });
    EXPECT_EQ(Start(), 1u);
    EXPECT_EQ(change.count(), 1u);
    EXPECT_NEAR(F32(kBlock + 192), k.new_angle, 1e-5f);
    EXPECT_NEAR(F32(kBlock + 196), k.new_distance, 1e-4f);
    EXPECT_EQ(F32(kBlock + 200), 1.5f);
    EXPECT_EQ(F32(kBlock + 208), 2.5f);
    EXPECT_EQ(U8(kBlock + 252), 0x80);
    EXPECT_EQ(U8(kBlock + 253), 1);
    EXPECT_EQ(U8(kBlock + 254), 1);
    EXPECT_EQ(U8(kBlock + 260), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(F32(kBlock + 32 + 16 * i), 1.0f + i);
  }
}

TEST_F(RandomPresetTest, RefusedPlacementsAreRetriedTwentyOneTimes) {
  PlacePresets(0, 5);
  GuestDouble change(0x822EFBC0, [](PPCContext&, uint8_t* m) { rex::StoreU8(m, kBlock + 257, 1); });
  containers::RandomWordPair expected{};
  expected.s0 = 0x12345678;
  expected.s1 = 0x9ABCDEF0;
  for (int i = 0; i < 21; ++i) containers::StepRandom(expected);
  EXPECT_EQ(Start(), 0u);
  EXPECT_EQ(change.count(), 21u);
  EXPECT_EQ(U32(presets + 288), static_cast<uint32_t>(expected.s0));
  EXPECT_EQ(U32(presets + 292), static_cast<uint32_t>(expected.s1));
}

TEST_F(RandomPresetTest, ActiveStateFifteenIsLeftBeforeEachAttempt) {
  PlacePresets(0, 5);
  PlaceU32(kMachine + 11856, 0);
  PlaceU32(kMachine + 11860, (1u << 15) | 1u);
  const uint32_t table = Alloc(16);
  PlaceU32(kBlock, table);
  PlaceU32(table + 12, 0x82400000);
  GuestDouble leave(0x82400000);
  GuestDouble active(0x820A5F20, [](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, 15u);
    SetResult(c, 1);
  });
  GuestDouble change(0x822EFBC0, [](PPCContext&, uint8_t* m) { rex::StoreU8(m, kBlock + 257, 0); });
  EXPECT_EQ(Start(), 1u);
  ASSERT_EQ(leave.count(), 1u);
  EXPECT_EQ(leave.calls()[0].u32(3), kBlock);
  EXPECT_EQ(leave.calls()[0].u32(4), 0u);
  EXPECT_EQ(U32(kMachine + 11860), 1u) << "only bit 15 is cleared";
}

}  // namespace
