// Mode 1's path preparation phases.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kController = 0x82873940 + 304;
constexpr uint32_t kMode = kController + 176;
constexpr uint32_t kPerView = 0x82CDC280;

class PathTest : public GuestTest {
 protected:
  PathTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x8200F9B8, 1.0f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x820443D8, 1.0f / 4294967296.0f);
    PlaceF32(0x8200F990, 4.0f);
    PlaceF32(0x8200F9A8, 6.0f);
    PlaceF32(0x82018488, 3.0f);
    PlaceF32(0x8200F9A4, 1.0f);
    PlaceF32(0x8200F9A0, 5.0f);
    PlaceF32(0x82010394, 2.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceU32(kMode + 8, kController);
    PlaceU32(kController, kPerView);
    PlaceU32(kController + 532, 0);
    PlaceU8(kMode + 177, 0);
    slot = kPerView + 752;
    entity = Alloc(16);
    const uint32_t body = Alloc(64);
    car = Alloc(32768);
    PlaceU32(slot + 80, entity);
    PlaceU32(entity, body);
    PlaceU32(entity + 8, car);
    PlaceU8(entity + 12, 1);
    PlaceVec3(body + 48, 10, 0, 10);
    PlaceU32(0x82879668, 0);
    PlaceU32(0x8287966C, 0x80000000);  // first fraction 0.5
  }
  void Step(uint32_t phase, uint8_t entered = 0, double dt = 0.25) {
    PlaceU32(kMode + 40, phase);
    PlaceU8(kMode + 48, entered);
    ctx.r3.u64 = kMode;
    ctx.f1.f64 = dt;
    sub_82315F10(ctx, base());
  }
  uint32_t Phase() const { return U32(kMode + 40); }
  uint32_t slot = 0, entity = 0, car = 0;
  uint8_t headroom_hit = 0;
  int blocked = 0;
  GuestDouble group{0x822EB738, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CDC280 + 112); }};
  GuestDouble best{0x82314680, [this](PPCContext& c, uint8_t*) { SetResult(c, slot); }};
  GuestDouble probe{0x822EC3C0, [this](PPCContext& c, uint8_t* b) {
                      rex::StoreF32(b, c.r5.u32 + 4, 2);  // a ceiling 2 above the focus
                      SetResult(c, headroom_hit);
                    }};
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t*) {
                      SetResult(c, blocked > 0 ? 1 : 0);
                      if (blocked > 0) --blocked;
                    }};
};

TEST_F(PathTest, WaitThenStartDrawsTheCentreInTheSameFrame) {
  Step(0, 1);
  EXPECT_EQ(F32(kMode + 164), 0.75f);
  EXPECT_EQ(Phase(), 0u);
  PlaceF32(kMode + 164, -0.1f);
  Step(0);
  EXPECT_EQ(Phase(), 1u);
  Step(1);
  EXPECT_EQ(Phase(), 3u);
  EXPECT_EQ(U8(kMode + 176), 1);
  EXPECT_EQ(F32(kMode + 128), 10.0f) << "the focus: the entity's position";
  EXPECT_GT(F32(kMode + 96 + 4), 0.0f) << "the centre lifted above the focus";
}

TEST_F(PathTest, CentreWaitsForHeadroomAndAMarkedCarRestarts) {
  headroom_hit = 1;
  Step(2);
  EXPECT_EQ(Phase(), 2u) << "a ceiling closer than 3";
  PlaceU8(car + 604, 1);
  PlaceF32(kMode + 164, 5.0f);
  Step(2);
  EXPECT_EQ(Phase(), 0u);
  EXPECT_EQ(F32(kMode + 164), 5.0f) << "the timer is not run down on that path";
}

TEST_F(PathTest, LineTestsMoveThePhasesOn) {
  PlaceVec3(kMode + 96, 0, 5, 0);
  blocked = 1;
  Step(3);
  EXPECT_EQ(Phase(), 2u);
  EXPECT_EQ(U32(kMode + 52), 3u);
  Step(3);
  EXPECT_EQ(Phase(), 4u);
  Step(5);
  EXPECT_EQ(Phase(), 6u);
  blocked = 1;
  Step(8);
  EXPECT_EQ(Phase(), 6u);

  // The curve: a blocked first half sinks the first point until it is below the centre.
  PlaceVec3(kMode + 80, 0, 5.25f, 0);
  PlaceVec3(kMode + 112, 4, 5, 0);
  blocked = 1;
  Step(7);
  EXPECT_EQ(F32(kMode + 84), 4.75f);
  EXPECT_EQ(Phase(), 2u);
  Step(7);
  EXPECT_EQ(Phase(), 9u);
  Step(9);
  EXPECT_EQ(Phase(), 10u);
}

}  // namespace
