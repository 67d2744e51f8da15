// The seeded generator's sequence and the random vectors drawn from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

constexpr uint32_t kScale = 0x8200D594;
constexpr float kScaleValue = 2.5e-10f;  // a little above 2^-32, inexact

// The generator written differently: a 16-bit rotation, less 0x10000 for a set top bit.
std::pair<uint32_t, uint32_t> Reference(uint32_t s0, uint32_t s1) {
  const uint32_t rotated = (s0 << 16) | (s0 >> 16);
  const uint32_t t = rotated - ((s0 & 0x80000000u) ? 0x10000u : 0u);
  const uint32_t n0 = t + s1;
  return {n0, n0 + s1};
}

class RandomTest : public GuestTest {
 protected:
  RandomTest() {
    PlaceF32(kScale, kScaleValue);
    state = Alloc(8);
    box = Alloc(32);
    out = Alloc(16);
    const float values[8] = {1.5f, -2.25f, 100.0f, 7.0f, 3.0f, 0.5f, -8.0f, 0.0f};
    for (uint32_t i = 0; i < 8; ++i) PlaceF32(box + 4 * i, values[i]);
  }
  void SetState(uint32_t s0, uint32_t s1) {
    PlaceU32(state, s0);
    PlaceU32(state + 4, s1);
  }
  void Draw(bool four) {
    ctx.r3.u64 = out;
    ctx.r4.u64 = box;
    ctx.r5.u64 = state;
    if (four) {
      sub_820B08A0(ctx, base());
    } else {
      sub_820B0758(ctx, base());
    }
  }
  float Expected(uint32_t lane, uint32_t draw) {
    const float unit = static_cast<float>(draw) * kScaleValue;
    return F32(box + 4 * lane) + F32(box + 16 + 4 * lane) * unit;
  }

  uint32_t state = 0, box = 0, out = 0;
};

TEST_F(RandomTest, GeneratorFollowsItsExamples) {
  struct Case {
    uint32_t s0, s1;
    uint32_t steps[4][2];
  } cases[] = {
      {1,
       0,
       {{0x00010000, 0x00010000},
        {0x00010001, 0x00020001},
        {0x00030002, 0x00050003},
        {0x00070006, 0x000C0009}}},
      {0x80000000,
       0,
       {{0xFFFF8000, 0xFFFF8000},
        {0x7FFF7FFF, 0x7FFEFFFF},
        {0xFFFE7FFE, 0x7FFD7FFD},
        {0xFFFB7FFB, 0x7FF8FFF8}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s0);
    SetState(c.s0, c.s1);
    PlaceU32(out + 12, 0x5EED5EED);
    Draw(false);  // three steps
    EXPECT_EQ(U32(state), c.steps[2][0]);
    EXPECT_EQ(U32(state + 4), c.steps[2][1]);
    // The draws land last to first: z takes the first.
    EXPECT_EQ(F32(out), Expected(0, c.steps[2][0]));
    EXPECT_EQ(F32(out + 4), Expected(1, c.steps[1][0]));
    EXPECT_EQ(F32(out + 8), Expected(2, c.steps[0][0]));
    EXPECT_EQ(U32(out + 12), 0x5EED5EEDu);

    SetState(c.s0, c.s1);
    Draw(true);  // four steps
    EXPECT_EQ(U32(state), c.steps[3][0]);
    EXPECT_EQ(U32(state + 4), c.steps[3][1]);
    for (uint32_t lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(F32(out + 4 * lane), Expected(lane, c.steps[3 - lane][0])) << lane;
    }
  }
}

TEST_F(RandomTest, InterleavedCallsFollowOneSequence) {
  uint32_t s0 = 0x12345678, s1 = 0x9ABCDEF0;
  SetState(s0, s1);
  for (bool four : {false, true, true, false, true}) {
    SCOPED_TRACE(four);
    const uint32_t n = four ? 4 : 3;
    std::vector<uint32_t> draws;
    for (uint32_t i = 0; i < n; ++i) {
      std::tie(s0, s1) = Reference(s0, s1);
      draws.push_back(s0);
    }
    Draw(four);
    EXPECT_EQ(U32(state), s0);
    EXPECT_EQ(U32(state + 4), s1);
    for (uint32_t lane = 0; lane < n; ++lane) {
      EXPECT_EQ(F32(out + 4 * lane), Expected(lane, draws[n - 1 - lane])) << lane;
    }
  }
}

TEST_F(RandomTest, ZeroStateAndZeroSpansGiveTheBase) {
  SetState(0, 0);
  Draw(true);
  EXPECT_EQ(U32(state), 0u);
  EXPECT_EQ(U32(state + 4), 0u);
  EXPECT_EQ(F32(out), 1.5f);
  EXPECT_EQ(F32(out + 4), -2.25f);
  EXPECT_EQ(F32(out + 8), 100.0f);
  EXPECT_EQ(F32(out + 12), 7.0f);

  SetState(0xFFFFFFFF, 0x87654321);
  Draw(true);
  EXPECT_EQ(F32(out + 12), 7.0f);  // span w is 0
}

}  // namespace
