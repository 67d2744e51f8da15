// The drive target of a race block and its pacing against a rival.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t kBlock = 15552;

// The owner (slot 0) paces against the rival (slot 1); the rival drives at 20, the owner at 18.
class DriveTargetTest : public GuestTest {
 protected:
  DriveTargetTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x825E24C0, 30.0f);
    PlaceF32(0x8276F8F8, 5.0f);   // floor
    PlaceF32(0x8276F8F4, 99.0f);  // catch-up value
    PlaceF32(0x8276F9A0, 50.0f);  // lead window
    PlaceF32(0x8200F9D8, 0.0f);   // no speed bonus from the gap
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED30, 0.0);
    PlaceF64(0x8200F9C0, -0.5);
    PlaceF32(0x82009594, 1.0f);
    PlaceF32(0x8200F9A8, 2.0f);
    PlaceF32(0x8200FD90, 40.0f);
    PlaceF32(0x8200F990, 60.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x82AB6FA4, 100.0f);
    own = Alloc(19200);
    rival = Alloc(19200);
    block = own + kBlock;
    PlaceU32(block + 2016, own);
    PlaceU32(block + 2004, rival);
    PlaceU8(own + 15480, 0);
    PlaceU8(rival + 15480, 1);
    PlaceU32(own + 13696, own);
    PlaceF32(own + 13500, 50.0f);
    PlaceF32(own + 14792, -1.0f);
    PlaceF32(block + 2664, -1.0f);
    bodies[0] = Alloc(256);
    bodies[1] = Alloc(256);
    PlaceF32(bodies[0] + 188, 18.0f);
    PlaceF32(bodies[1] + 188, 20.0f);
  }
  float Pace(float v, float ahead_by, float own_distance = 100.0f, float rival_distance = 110.0f) {
    GuestDouble body(0x8223D0B0,
                     [this](PPCContext& c, uint8_t*) { SetResult(c, bodies[c.r4.u32]); });
    GuestDouble ahead(0x820C2530, [=](PPCContext& c, uint8_t*) { SetFloatResult(c, ahead_by); });
    GuestDouble distance(0x820D0018, [=, this](PPCContext& c, uint8_t*) {
      SetFloatResult(c, c.r3.u32 == own + 13488 ? own_distance : rival_distance);
    });
    GuestDouble fraction(0x820D0128, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); });
    return Call(ctx, base(), sub_820D7AD8, block, static_cast<double>(v)).f32();
  }
  uint32_t own = 0, rival = 0, block = 0, bodies[2] = {};
};

TEST_F(DriveTargetTest, SimpleModesFollowTheRivalsSpeedByWhoIsAhead) {
  struct Case {
    int32_t mode;
    float ahead_by, expected;
  };
  const Case cases[] = {{0, 1.0f, 7.0f},   {1, 1.0f, 20.0f}, {1, -1.0f, 7.0f}, {2, 1.0f, 7.0f},
                        {2, -1.0f, 20.0f}, {3, 1.0f, 20.0f}, {9, 1.0f, 7.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.ahead_by);
    PlaceU32(block + 2000, static_cast<uint32_t>(c.mode));
    PlaceU32(block + 2648, rival);
    EXPECT_EQ(Pace(7.0f, c.ahead_by), c.expected);
    EXPECT_EQ(U32(block + 2648), 0u);
  }
  // Mode 5 keeps within one of the own speed: min(max(20, floor), 19) = 19.
  PlaceU32(block + 2000, 5);
  PlaceU32(rival + 13460, rival);
  EXPECT_EQ(Pace(7.0f, 1.0f), 19.0f);
  EXPECT_EQ(F32(block + 2584), 19.0f);
  EXPECT_EQ(U8(block + 2643), 0);
}

TEST_F(DriveTargetTest, KeepingAGapStartsOnTheSecondMeasurement) {
  PlaceU32(block + 2000, 4);
  // First measurement against this rival: the input passes and the rival is remembered.
  EXPECT_EQ(Pace(7.0f, 1.0f), 7.0f);
  EXPECT_EQ(U32(block + 2648), rival);
  EXPECT_EQ(F32(block + 2652), 18.0f);
  EXPECT_EQ(U8(block + 2668), 1);
  // Then: g = (20 + 2 + 110) - (18 + 100) = 14, n = 0.5 * 14 + 18 = 25, max(20, 25).
  EXPECT_EQ(Pace(7.0f, 1.0f), 25.0f);
  // Far behind while holding: the catch-up value.
  EXPECT_EQ(Pace(7.0f, 1.0f, 100.0f, 145.0f), 99.0f);
  EXPECT_EQ(U8(block + 2643), 1);
  // The pacing flag starts the stamps once.
  EXPECT_EQ(U8(block + 2644), 1);
  EXPECT_EQ(F32(block + 2664), 101.0f);
  EXPECT_EQ(F32(block + 2660), 102.0f);
}

TEST_F(DriveTargetTest, TheTargetIsCappedFlooredAndReduced) {
  GuestDouble basis(0x820A8478, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 40.0); });
  GuestDouble replace(0x820D7FD8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, -3.0); });
  GuestDouble pace(0x820D7AD8, [](PPCContext& c, uint8_t*) { SetFloatResult(c, c.f1.f64); });
  struct Case {
    const char* name;
    uint32_t active, kind, mode18256;
    int32_t pacing;
    float reduction, expected;
  };
  const Case cases[] = {
      {"inactive: capped at the fixed limit", 0, 1, 0, 3, 0.0f, 30.0f},
      {"paced, then floored", 1, 1, 0, 9, 0.0f, 5.0f},
      {"negative with the mode word: the negative value", 1, 1, 1, 9, 0.0f, -0.5f},
      {"another kind keeps the base", 1, 2, 0, 9, 0.0f, 40.0f},
      {"a reduction above one scales it down", 1, 2, 0, 9, 1.5f, 40.0f * 0.25f},
  };
  PlaceF32(0x820063D8, 0.5f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(own + 13520, c.active);
    PlaceU32(own + 15328, c.kind);
    PlaceU32(own + 18256, c.mode18256);
    PlaceU32(block + 2000, static_cast<uint32_t>(c.pacing));
    PlaceF32(block + 2632, 10.0f);  // before the own clock (50): the replacement applies
    PlaceF32(block + 2580, c.reduction);
    Call(ctx, base(), sub_820E6CB0, block);
    EXPECT_EQ(F32(block + 2576), 40.0f);
    EXPECT_FLOAT_EQ(F32(block + 2564), c.expected);
  }
}

}  // namespace
