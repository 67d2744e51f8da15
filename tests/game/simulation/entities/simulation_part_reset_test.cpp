// Reset of an object's simulation part, with and without a rebuilt entity part.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class SimulationPartResetTest : public GuestTest {
 protected:
  SimulationPartResetTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8203E544, 3.5f);
    PlaceF32(0x8200D098, -1.5f);
    PlaceF32(0x820063D4, 0.5f);
    object_ = Alloc(6400);
    for (uint32_t k = 0; k < 6400; ++k) PlaceU8(object_ + k, 0xDB);
  }
  uint32_t Reset(uint64_t answer) {
    GuestDouble setup(0x82254420, [answer](PPCContext& c, uint8_t*) { SetResult(c, answer); });
    ctx.r3.u64 = object_;
    sub_822845D8(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t object_;
};

TEST_F(SimulationPartResetTest, RebuiltEntityClearsItsAreasAndWritesDefaults) {
  EXPECT_EQ(Reset(0x201), 0x201u);  // the answer goes back unchanged
  EXPECT_EQ(U8(object_ + 640), 0u);
  EXPECT_EQ(U8(object_ + 640 + 831), 0u);
  EXPECT_EQ(U8(object_ + 2704 + 1663), 0u);
  EXPECT_EQ(U8(object_ + 4378), 0u);
  EXPECT_EQ(F32(object_ + 4388), 3.5f);
  EXPECT_EQ(U32(object_ + 592), object_ + 640);
  EXPECT_EQ(U8(object_ + 596), 2u);
  EXPECT_EQ(U8(object_ + 6336), 0u);
  EXPECT_EQ(F32(object_ + 4508), -1.5f);
  EXPECT_EQ(F32(object_ + 4516), 0.5f);
  EXPECT_EQ(F32(object_ + 496), 0.0f);
  EXPECT_EQ(U8(object_ + 2660), 0xDBu);  // the model record word between the cleared runs
  EXPECT_EQ(U8(object_ + 2664), 0xDBu);
}

TEST_F(SimulationPartResetTest, WithoutARebuildOnlyScalesQueuesAndFloatsAreReset) {
  EXPECT_EQ(Reset(0x100), 0x100u);  // only the low byte counts: nothing rebuilt
  EXPECT_EQ(U8(object_ + 640), 0xDBu);
  EXPECT_EQ(U8(object_ + 6336), 0xDBu);
  EXPECT_EQ(U8(object_ + 2704), 0xDBu);
  EXPECT_EQ(U16(object_ + 4526), 0u);
  EXPECT_EQ(F32(object_ + 4528), 1.0f);
  EXPECT_EQ(F32(object_ + 4532), 1.0f);
  for (uint32_t at : {4964u, 4972u, 4976u, 5508u, 5516u, 5520u, 6052u, 6060u, 6064u}) {
    EXPECT_EQ(U32(object_ + at), 0u) << at;
  }
  // The queues' storage and capacity words stay.
  EXPECT_EQ(U32(object_ + 4960), 0xDBDBDBDBu);
  EXPECT_EQ(U32(object_ + 4968), 0xDBDBDBDBu);
  for (uint32_t at : {6340u, 6364u, 4932u}) EXPECT_EQ(F32(object_ + at), 0.0f) << at;
}

}  // namespace
