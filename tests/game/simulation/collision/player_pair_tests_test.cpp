// Pair tests on two player objects.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

class PlayerPairTest : public GuestTest {
 protected:
  PlayerPairTest() {
    PlaceF32(0x820117C0, 0.5f);
    PlaceF32(0x8203C564, 0.25f);
  }
  // A player object at height y with group byte g; its box spans 2 in height, its axis is +x.
  uint32_t Player(float y, uint8_t group, uint8_t flags = 0) {
    const uint32_t p = Alloc(6340), frame = Alloc(64), axis = Alloc(2672);
    PlaceU32(p + 516, frame);
    PlaceF32(frame + 52, y);
    PlaceU8(p + 4376, group);
    PlaceU8(p + 6336, flags);
    PlaceF32(p + 468, 3.0f);
    PlaceF32(p + 484, 1.0f);
    PlaceU32(p + 2664, axis);
    PlaceVec3(axis + 2656, 1, 0, 0);
    return p;
  }
  uint32_t Test(uint32_t p1, uint32_t p2, float dx) {
    const uint32_t d = Alloc(16);
    PlaceVec3(d, dx, 5, 0);
    FillVolatileRegisters(ctx);
    ctx.r4.u64 = p1;
    ctx.r5.u64 = p2;
    ctx.r6.u64 = d;
    sub_8223C6B0(ctx, base());
    return ctx.r3.u32;
  }
};

TEST_F(PlayerPairTest, HeightAndDirectionFromTheGroupZeroObject) {
  struct Case {
    const char* name;
    float y0, y1;  // heights of the group-0 and group-1 objects
    float dx;      // direction x, as seen from P1
    bool swapped;  // the group-1 object passed first
    uint32_t result;
  };
  // The other object must be at least (3 - 1)·0.5 = 1 higher; the direction, negated when the
  // group-0 object comes second, must exceed 0.25 along +x.
  const Case cases[] = {
      {"high enough and along", 0, 1, 1, false, 1},
      {"too low", 0, 0.5f, 1, false, 0},
      {"against the axis", 0, 2, -1, false, 0},
      {"swapped: direction negated", 0, 2, -1, true, 1},
      {"swapped: along turns against", 0, 2, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t zero = Player(c.y0, 0), other = Player(c.y1, 3);
    EXPECT_EQ(c.swapped ? Test(other, zero, c.dx) : Test(zero, other, c.dx), c.result);
  }
}

TEST_F(PlayerPairTest, RefusedPairs) {
  EXPECT_EQ(Test(Player(0, 2), Player(5, 2), 1), 0u);  // equal groups
  EXPECT_EQ(Test(Player(0, 0, 0x20), Player(5, 1), 1), 0u);
  EXPECT_EQ(Test(Player(0, 0), Player(5, 1, 0xFF), 1), 0u);
  EXPECT_EQ(Test(Player(0, 0, 0xDF), Player(5, 1, 0xDF), 1), 1u);
}

}  // namespace
