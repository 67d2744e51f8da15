// Component state switch: leave and enter around a change of the current component.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kLeave = 0x82500300;
constexpr uint32_t kEnter = 0x82500304;

class SwitchTest : public GuestTest {
 protected:
  SwitchTest() {
    owner = Alloc(0x100);
    const uint32_t table = Alloc(32);
    PlaceU32(owner, table);
    PlaceU32(table + 16, kLeave);
    PlaceU32(table + 20, kEnter);
    a = owner + 0x40;
    b = owner + 0x80;
  }
  void Switch(uint32_t component, uint64_t force) {
    found = component;
    ctx.r3.u64 = owner;
    ctx.r4.u64 = 0x1122334455667788ull;
    ctx.r5.u64 = 0x99;
    ctx.r6.u64 = force;
    sub_820A38E8(ctx, base());
  }
  uint32_t owner = 0, a = 0, b = 0, found = 0;
  GuestDouble lookup{0x82362B10, [this](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r4.u64, 0x1122334455667788ull) << "all 64 bits of the key";
                       c.r3.u64 = found;
                     }};
  GuestDouble leave{kLeave, [this](PPCContext&, uint8_t*) { seen_at_leave = U32(owner + 4); }};
  GuestDouble enter{kEnter, [this](PPCContext&, uint8_t*) { seen_at_enter = U32(owner + 4); }};
  uint32_t seen_at_leave = 0, seen_at_enter = 0;
};

TEST_F(SwitchTest, LeaveSeesTheOldComponentAndEnterTheNewWithTimes) {
  const uint32_t clock = Alloc(64);
  PlaceU32(owner + 16, clock);
  PlaceF32(clock + 0x24, 12.5f);
  PlaceU32(owner + 4, a);
  Switch(b, 0);
  EXPECT_EQ(seen_at_leave, a);
  EXPECT_EQ(seen_at_enter, b);
  EXPECT_EQ(leave.calls()[0].u32(3), owner);
  EXPECT_EQ(leave.calls()[0].u32(4), b);
  EXPECT_EQ(leave.calls()[0].u32(5), 0x99u);
  EXPECT_EQ(enter.calls()[0].u32(4), a);
  EXPECT_EQ(enter.calls()[0].u32(5), 0x99u);
  EXPECT_EQ(F32(owner + 20), 12.5f);
  EXPECT_EQ(F32(b + 16), 12.5f);
}

TEST_F(SwitchTest, TheCurrentComponentNeedsTheForceFlagsLowByte) {
  PlaceU32(owner + 4, a);
  Switch(a, 0x100);
  EXPECT_EQ(leave.count(), 0u);
  Switch(a, 1);
  EXPECT_EQ(leave.count(), 1u);
  EXPECT_EQ(enter.count(), 1u);
}

TEST_F(SwitchTest, UnknownKeyLeavesTheCurrentComponentOnceWithoutTimes) {
  PlaceU32(owner + 4, a);
  PlaceF32(owner + 20, 3.0f);
  Switch(0, 0);
  EXPECT_EQ(U32(owner + 4), 0u);
  EXPECT_EQ(leave.calls()[0].u32(4), 0u);
  EXPECT_EQ(F32(owner + 20), 3.0f) << "no clock, no times";
  Switch(0, 0);
  EXPECT_EQ(leave.count(), 1u);
}

}  // namespace
