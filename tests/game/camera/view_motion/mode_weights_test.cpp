// A behaviour's value and weight chosen by its mode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr float kUnset = -99.0f;

class ModeWeightsTest : public GuestTest {
 protected:
  ModeWeightsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    // Distinct tunables.
    const uint32_t tunables[] = {0x82694E34, 0x82694BE0, 0x8200D098, 0x82694C40, 0x820063D4,
                                 0x8200F9A8, 0x82694D18, 0x82694D48, 0x82694C88, 0x82694DF0};
    for (uint32_t i = 0; i < 10; ++i) PlaceF32(tunables[i], 10.0f + i);
    PlaceF32(0x82694CA0, 3.0f);  // ramp A: a (b is 0x82694C88, 18)
    PlaceF32(0x820445C0, 2.0f);  // ramp A start
    PlaceF32(0x82694DC0, 5.0f);  // ramp B: a
    PlaceF32(0x82694DA8, 5.0f);  // ramp B: b, equal to a
    PlaceF32(0x82044680, 1.0f);  // ramp B start
    PlaceF32(0x8200F9B8, 1.5f);  // ramp B cap
    PlaceU32(kMachine + 11892, 1);
    object = Alloc(8192);
    PlaceU32(0x82CE4770 + 19200, object);
    PlaceF32(object + 6484, 6.0f);
    o = Alloc(48);
    PlaceU32(o + 4, kMachine);
  }
  void Run(uint32_t mode, float x) {
    PlaceU32(o + 36, mode);
    PlaceF32(o + 32, x);
    PlaceF32(o + 20, kUnset);
    PlaceF32(o + 24, kUnset);
    PlaceF32(o + 28, kUnset);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = o;
    sub_822DCE28(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(F32(o + 20), 0.0f);
  }
  uint32_t object = 0, o = 0;
};

TEST_F(ModeWeightsTest, ValueAndWeightByMode) {
  const struct {
    const char* name;
    uint32_t mode;
    float x, value, weight;
  } cases[] = {
      {"mode 0", 0, 0, 10, 1},
      {"mode 2: weight zero", 2, 0, 12, 0},
      {"mode 7: both one", 7, 0, 1, 1},
      {"mode 11: value only", 11, 0, 18, kUnset},
      {"mode 12", 12, 0, 19, 1},
      {"above 12: nothing", 13, 0, kUnset, kUnset},
      {"ramp A: larger tunable, weight from the start", 4, 4, 18, 0.5f},
      {"ramp A: past the record's value, above one", 4, 10, 18, 2},
      {"ramp A: below the start, both zero", 4, 1.5f, 0, 0},
      {"ramp B: equal tunables take b", 10, 3.5f, 5, 0.5f},
      {"ramp B: capped", 10, 10, 5, 1.5f},
      {"ramp B: below the start", 10, 0.5f, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(c.mode, c.x);
    EXPECT_EQ(F32(o + 24), c.value);
    EXPECT_EQ(F32(o + 28), c.weight);
  }
}

TEST_F(ModeWeightsTest, RampEndingAtItsStartDividesByZero) {
  PlaceF32(object + 6484, 2.0f);  // ramp A's start
  Run(4, 3.0f);
  EXPECT_TRUE(std::isinf(F32(o + 28)));
  PlaceF32(object + 6484, 1.0f);  // ramp B's start: capped
  Run(10, 1.0f);                  // 0 / 0
  EXPECT_EQ(F32(o + 28), 1.5f);
}

}  // namespace
