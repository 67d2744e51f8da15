// Gate phases: releases of held records, the slot-2 wait timer leading to phase 1, the level
// threshold, a clear way for slot 3, the return to phase 0 and phase values past 2.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kRoutes = 0x82ABBF70 + 0x32DD0;
constexpr uint32_t Route(uint32_t n) { return kRoutes + 80 * n; }

class GatePhaseTest : public GuestTest {
 protected:
  GatePhaseTest() {
    gate = Alloc(32);
    for (uint32_t o = 4; o < 32; ++o) PlaceU8(gate + o, 0);
    for (uint32_t o = 16; o < 25; ++o) PlaceU8(gate + o, 0xFF);
    PlaceU8(gate + 20, 0);
    PlaceU8(gate + 28, 1);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8200ED80, 0.5f);
    PlaceF32(0x82044FC8, 3.0f);
    PlaceF32(0x82045000, 4.0f);
    PlaceF32(0x820450C4, 2.0f);
    for (uint32_t n = 0; n < 8; ++n) {
      PlaceF32(Route(n) + 40, 0.0f);
      PlaceU8(Route(n) + 66, 2);
      PlaceU8(Route(n) + 71, 0);
      PlaceF32(Route(n) + 16, 9.0f);
    }
  }
  void Tick(float clock) { Call(ctx, base(), sub_8233EDD0, gate, 0u, double(clock)); }
  uint32_t gate = 0;
  uint32_t clear = 0, not_waiting = 1;
  GuestDouble refresh{0x82336CA0}, hold{0x82330238}, candidate{0x82326728};
  GuestDouble clearance{0x82326848, [this](PPCContext& c, uint8_t*) { SetResult(c, clear); }};
  GuestDouble waiting{0x82326670, [this](PPCContext& c, uint8_t*) { SetResult(c, not_waiting); }};
};

TEST_F(GatePhaseTest, ReleasesOnlyHeldRecordsAndSlotOneOnlyWhenPresent) {
  PlaceU8(gate + 16, 3);  // held by the gate
  PlaceU8(gate + 17, 4);
  PlaceU8(Route(4) + 66, 1);  // no longer held: only the gate's byte clears
  Tick(1.0f);
  EXPECT_EQ(U8(Route(3) + 66), 1);
  EXPECT_EQ(F32(Route(3) + 16), -1.0f);
  EXPECT_EQ(U8(gate + 16), 0xFF);
  EXPECT_EQ(U8(gate + 17), 0xFF);
  EXPECT_EQ(F32(Route(4) + 16), 9.0f);

  PlaceU8(gate + 28, 0);
  PlaceU8(gate + 17, 5);
  Tick(2.0f);
  EXPECT_EQ(U8(gate + 17), 5);
  EXPECT_EQ(U8(Route(5) + 66), 2);
}

TEST_F(GatePhaseTest, StoppedRecordOnSlotTwoWaitsItsLimitThenGetsTheWay) {
  PlaceU8(gate + 21, 6);
  Tick(10.0f);
  EXPECT_EQ(U8(gate + 25), 1);
  EXPECT_EQ(F32(gate + 4), 10.0f);
  Tick(13.0f);  // not beyond the limit
  EXPECT_EQ(U8(gate + 20), 0);
  Tick(13.5f);
  EXPECT_EQ(U8(gate + 20), 1);
  EXPECT_EQ(U8(gate + 23), 6);
  EXPECT_EQ(U8(gate + 21), 0xFF);
  EXPECT_EQ(U8(gate + 25), 0);
  EXPECT_EQ(U8(gate + 27), 1);
  EXPECT_EQ(F32(gate + 12), 13.5f);
}

TEST_F(GatePhaseTest, AMovingRecordStartsNoTimerAndAClearWayGivesSlotThree) {
  PlaceU8(gate + 22, 2);
  PlaceF32(Route(2) + 40, 0.5f);  // at the threshold: moving
  Tick(1.0f);
  EXPECT_EQ(U8(gate + 26), 0);
  PlaceF32(Route(2) + 40, 0.25f);
  clear = 1;
  Tick(2.0f);
  EXPECT_EQ(U8(gate + 20), 2);
  EXPECT_EQ(U8(gate + 23), 2);
}

TEST_F(GatePhaseTest, PhaseEndsWhenItsSlotIsFreeAndUnknownPhasesAreLeftAlone) {
  PlaceU8(gate + 20, 1);
  PlaceU8(gate + 23, 6);
  clear = 1;
  Tick(1.0f);
  EXPECT_EQ(U8(gate + 20), 0);
  EXPECT_EQ(U8(gate + 23), 0xFF);
  EXPECT_EQ(U8(gate + 27), 0);

  PlaceU8(gate + 20, 3);
  const size_t before = clearance.calls().size();
  Tick(2.0f);
  EXPECT_EQ(U8(gate + 20), 3);
  EXPECT_EQ(clearance.calls().size(), before);
}

}  // namespace
