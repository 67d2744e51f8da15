// The tuned view's set-up and its tuning variables.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kMachine = 0x82873940 + 11920;
constexpr uint32_t kValues[9] = {0x82694E58, 0x82694E5C, 0x82694E60, 0x82AB1FE4, 0x82694E64,
                                 0x82694E68, 0x82694E6C, 0x82694E70, 0x82694E80};
constexpr uint32_t kNames[9] = {0x82044D6C, 0x82044D5C, 0x82044D48, 0x82044D38, 0x82044D24,
                                0x82044D10, 0x82044CFC, 0x82044C20, 0x82044CF8};

class TunedViewTest : public GuestTest {
 protected:
  TunedViewTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceU8(0x82AB1F96, 0);
    registry = Alloc(16);
    PlaceU32(0x82D14EC0, registry);
    b = Alloc(224);
    for (uint32_t o = 8; o < 224; o += 4) PlaceU32(b + o, 0x7F7F7F7F);
  }
  void Run(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = kMachine;
    f(ctx, base());
  }
  uint32_t b = 0, registry = 0;
  GuestDouble add{0x822E6AF0};
  GuestDouble remove{0x82350C88};
};

TEST_F(TunedViewTest, SetUpBindsTheFollowedPlayersTuningSet) {
  GuestDouble common{0x822E6A78};
  PlaceU32(kMachine + 11896, 2);
  const uint32_t record = Alloc(15424), sets = Alloc(16);
  rex::StoreU64(base(), record + 15408, 0x5555AAAA00000001ull);
  GuestDouble find{0x8232DA90, [record](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r4.u32, 2u);
                     SetResult(c, record);
                   }};
  GuestDouble tuning{0x822EF408, [sets](PPCContext& c, uint8_t*) {
                       EXPECT_EQ(c.r3.u64, 0x5555AAAA00000001ull);
                       SetResult(c, sets);
                     }};
  Run(sub_822FB020);
  EXPECT_EQ(common.calls()[0].u32(4), kMachine);
  EXPECT_EQ(F32(b + 184), 0.0f);
  EXPECT_EQ(F32(b + 188), 0.0f);
  EXPECT_EQ(U32(b + 212), 2u);
  EXPECT_EQ(rex::LoadU64(base(), b + 152), 0x5555AAAA00000001ull);
  EXPECT_EQ(U32(b + 192), sets + 96);
}

TEST_F(TunedViewTest, VariablesRegisterOnceAndComeOutInOrder) {
  Run(sub_822FB1C0);
  EXPECT_EQ(remove.count(), 0u) << "nothing registered yet";

  Run(sub_822FB088);
  Run(sub_822FB088);
  ASSERT_EQ(add.count(), 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(add.calls()[i].u32(3), b + 20);
    EXPECT_EQ(add.calls()[i].u32(4), kValues[i]);
    EXPECT_EQ(add.calls()[i].u32(5), 0x82694E74u);
    EXPECT_EQ(add.calls()[i].u32(6), kNames[i]);
  }
  EXPECT_EQ(U8(0x82AB1F96), 1u);

  Run(sub_822FB1C0);
  ASSERT_EQ(remove.count(), 9u);
  for (uint32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(remove.calls()[i].u32(3), registry + 4);
    EXPECT_EQ(remove.calls()[i].u32(4), kValues[i]);
  }
  EXPECT_EQ(U8(0x82AB1F96), 0u);
  Run(sub_822FB088);
  EXPECT_EQ(add.count(), 18u) << "registered again after the removal";
}

}  // namespace
