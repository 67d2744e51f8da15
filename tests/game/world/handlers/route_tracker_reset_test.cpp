// A route tracker's start state: its fields, the aim, the placements and the per-slot preparation
// counted from the last racer.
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

class RouteTrackerResetTest : public GuestTest {
 protected:
  RouteTrackerResetTest() {
    t = Alloc(2700);
    racer = Alloc(15500);
    for (uint32_t i = 0; i < 2700; ++i) PlaceU8(t + i, 0xE1);
    PlaceU32(t + 2016, racer);
    PlaceF32(0x82000B30, 0.125f);
    PlaceF32(0x82000B34, 0.875f);
    PlaceF32(0x8200D098, -4.0f);
    PlaceU32(0x82CDFFE8, 5);
    PlaceU32(0x827A7D58, 9);
  }
  uint32_t t = 0, racer = 0;
  GuestDouble route_data{0x820E7460, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble samples{0x820C0EF0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble prepare{0x820D7918};
  GuestDouble route_class{0x820A7E70, [](PPCContext& c, uint8_t*) { SetResult(c, 0x302); }};
};

TEST_F(RouteTrackerResetTest, StartState) {
  PlaceU8(0x828BA572, 7);
  PlaceU8(racer + 15480, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820F0CF8, t).u32(), 1u);
  EXPECT_EQ(U32(0x827A7D58), 0u);
  EXPECT_EQ(F32(t + 2032), 0.125f);
  EXPECT_EQ(U32(t + 2044), 0xE1E1E1E1u) << "the direction's fourth word is not written";
  EXPECT_EQ(U32(t + 2048), 0u);
  EXPECT_EQ(U32(t + 2556), 0u);
  EXPECT_EQ(F32(t + 2568), 0.875f);
  EXPECT_EQ(F32(t + 2612), 0.125f);
  EXPECT_EQ(F32(t + 2616), -4.0f);
  EXPECT_EQ(F32(t + 2664), -4.0f);
  EXPECT_EQ(int8_t(U8(t + 2636)), -1);
  EXPECT_EQ(U8(t + 2637), 2) << "the route class's low byte";
  EXPECT_EQ(U8(t + 2645), 0);
  EXPECT_EQ(U8(t + 2670), 1);
  EXPECT_EQ(U32(t + 2672), 0u);
  // The aim.
  EXPECT_EQ(F32(t + 1968), 0.125f);
  EXPECT_EQ(U32(t + 1980), 0xE1E1E1E1u);
  EXPECT_EQ(U8(t + 1993), 1);
  EXPECT_EQ(U32(t + 2004), 0u);
  EXPECT_EQ(route_data.calls()[0].u32(3), t);
  EXPECT_EQ(samples.calls()[0].u32(3), t + 752);
  EXPECT_EQ(prepare.calls()[0].u32(4), 4u) << "slot 0 of 5 racers";

  PlaceU8(0x828BA572, 0);
  PlaceU8(racer + 15480, 4);
  Call(ctx, base(), sub_820F0CF8, t);
  EXPECT_EQ(prepare.calls()[1].u32(4), 0u) << "the last slot";
  EXPECT_EQ(U8(t + 2670), 0);
}

}  // namespace
