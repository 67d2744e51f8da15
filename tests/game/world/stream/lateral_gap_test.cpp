// Choice of the free gap beside the racer and of its target from the lateral scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;

class LateralGapTest : public GuestTest {
 protected:
  LateralGapTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200ED38, 1.0f);
    PlaceF32(0x8200ED40, 1.0f);
    PlaceF32(0x8202C4F0, 1.0f);    // bin width and threshold drop
    PlaceF32(0x8200D5F0, 255.0f);  // a full bin
    PlaceF32(0x82009594, 300.0f);
    PlaceF32(0x8200D594, 0.01f);
    PlaceF32(0x8200F9B8, 5.0f);
    PlaceF64(0x82010C40, 5.0);
    PlaceF32(0x8200D5F4, 5000.0f);
    PlaceF32(0x8200F984, 0.5f);
    PlaceF32(0x8200F990, 10.0f);
    PlaceF32(0x8200F9A8, 100.0f);
    PlaceF32(0x8200F9A0, 500.0f);
    PlaceF32(0x8200D878, 0.125f);
    PlaceF32(0x8200F980, 0.75f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x8276F958, 1000.0f);
    for (uint32_t i = 0; i < 5; ++i) PlaceF32(0x8276F944 + 4 * i, 1.0f + i);
    player = Alloc(19200);
    scan = player + 16304;
    PlaceU32(scan + 1188, player);
    const uint32_t fallback = Alloc(512);
    PlaceU32(scan + 1184, fallback);
    PlaceF32(fallback + 464, 42.0f);
    PlaceVec3(player + 15760, 0, 0, 1);
    PlaceVec3(player + 15776, 1, 0, 0);
    const uint32_t sim = Alloc(1024), transform = Alloc(64);
    PlaceU32(player + 18240, sim);
    PlaceU32(sim + 516, transform);
    PlaceF32(sim + 188, 4.0f);
    for (uint32_t i = 0; i < 256; ++i) {
      PlaceU8(scan + 84 + i, 0);
      PlaceU8(scan + 340 + i, 255);
      PlaceU16(scan + 596 + 2 * i, 1000);
    }
    PlaceU8(scan + 1108, 12);
    PlaceU8(scan + 1109, 100);
    PlaceU8(scan + 1110, 110);
  }
  void Choose() {
    ctx.r3.u64 = scan;
    sub_820C0FB0(ctx, base());
  }
  uint32_t player = 0, scan = 0;
};

TEST_F(LateralGapTest, AClearRoadTakesTheHighSideAtHalfTheWayOut) {
  Choose();
  EXPECT_EQ(U8(scan + 1198), 55);   // trunc(end / 2)
  EXPECT_EQ(U8(scan + 1197), 177);  // trunc((255 + start) / 2)
  EXPECT_EQ(F32(scan + 1168), 0.0f);
  EXPECT_EQ(U8(scan + 1196), 2);  // equal sums choose the high side
  // 77 bins to the high side's centre, 300 ahead (the nearest second value 1000 over 1000,
  // times 300).
  EXPECT_EQ(F32(scan + 1120), -77.0f);
  EXPECT_EQ(F32(scan + 1128), 300.0f);
  const float length = std::sqrt(77.0f * 77.0f + 300.0f * 300.0f);
  EXPECT_NEAR(F32(scan + 1156), length / 4.0f, 1e-3);
  EXPECT_NEAR(F32(scan + 1136), -77.0f / length, 1e-6);
  EXPECT_EQ(F32(scan + 1160), 42.0f);  // nothing near and no occupancy: the fallback value
}

TEST_F(LateralGapTest, AnOccupiedHighSideSendsTheRacerLow) {
  for (uint32_t i = 111; i <= 200; ++i) PlaceU8(scan + 340 + i, 10);
  for (uint32_t i = 100; i < 112; ++i) PlaceU8(scan + 84 + i, 2);
  Choose();
  EXPECT_EQ(U8(scan + 1197), 105);
  EXPECT_EQ(F32(scan + 1172), (6 * 245.0f) / 12);
  EXPECT_EQ(U8(scan + 1196), 1);
  EXPECT_EQ(F32(scan + 1120), 55.0f);  // end - c_low bins
  // Occupancy of the window: bins of kind 2, of which only bin 111 (level 10) is occupied:
  // 245 / (255 x 12), below the lower bound.
  EXPECT_EQ(F32(scan + 1160), 42.0f);
  PlaceF32(0x8200D878, 0.01f);
  PlaceF32(0x8200F980, 0.05f);
  Choose();
  EXPECT_EQ(F32(scan + 1160), 4.0f);  // above the upper bound: the fourth value

  // A near second value in the middle of the window classes the target.
  PlaceU16(scan + 596 + 2 * 104, 50);
  Choose();
  EXPECT_EQ(F32(scan + 1160), 2.0f);
}

}  // namespace
