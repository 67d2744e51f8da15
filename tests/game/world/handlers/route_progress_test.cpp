// The player route object's route progress: following the owner's graph position, the distance
// and heading tests, the progress steps, and the refreshes that end the update.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;
using rex::ppc::Call;

class RouteProgressTest : public GuestTest {
 protected:
  RouteProgressTest() {
    object = Alloc(720);
    owner = Alloc(19200);
    const uint32_t body = Alloc(600), frame = Alloc(64);
    PlaceU32(object + 4, owner);
    PlaceU32(owner + 18240, body);
    PlaceU32(body + 516, frame);
    PlaceVec3(frame + 48, 0.0f, 0.0f, 0.0f);
    PlaceVec3(object + 656, 100.0f, 0.0f, 100.0f);  // far and well to the side
    PlaceU32(object + 468, 0xA000);                 // same table as the owner's handle
    PlaceU32(owner + 15124, 0xA000);
    PlaceU8(owner + 15165, 0);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8276F978, 5.0f);
    PlaceF32(0x8276F97C, 1.0f);
  }
  void Update() { Call(ctx, base(), sub_820F3CE0, object); }
  uint32_t object = 0, owner = 0;
  uint8_t usable = 1;
  GuestDouble gate{0x820D8808, [this](PPCContext& c, uint8_t*) { SetResult(c, usable); }};
  // The route direction along x.
  GuestDouble direction{0x820C3418, [](PPCContext& c, uint8_t* b) {
                          rex::StoreF32(b, c.r4.u32, 1.0f);
                          rex::StoreF32(b, c.r4.u32 + 4, 0.0f);
                          rex::StoreF32(b, c.r4.u32 + 8, 0.0f);
                        }};
  // The target is ahead: the walk toward it stays valid and not reached.
  GuestDouble toward{0x820A8968,
                     [](PPCContext& c, uint8_t* b) { rex::StoreU8(b, c.r5.u32 + 6, 1); }};
  GuestDouble reached{0x820AAF40, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble stepped{0x820F14E8}, chosen{0x820AB4A0}, refresh{0x820C4680};
  GuestDouble measure{0x820D8358, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 3.5); }};
  GuestDouble measure_use{0x820C47E0}, block{0x820E7970}, tracker{0x820F2E48};
};

TEST_F(RouteProgressTest, ResetRequestStepsOnce) {
  PlaceU8(object + 710, 1);
  Update();
  EXPECT_EQ(U8(object + 710), 0);
  EXPECT_EQ(U32(object + 504), 1u);
  EXPECT_EQ(stepped.count(), 1u);
  EXPECT_EQ(chosen.count(), 1u);
  EXPECT_EQ(refresh.count(), 0u) << "same graph table: not moved";
  EXPECT_EQ(F32(object + 480), 3.5f);
  EXPECT_EQ(measure_use.calls()[0].f[1], 3.5);
  EXPECT_EQ(F32(object + 688), 100.0f);
  EXPECT_EQ(tracker.calls()[0].u32(3), object + 368);
  EXPECT_EQ(block.calls()[0].u32(3), object + 16);
  Update();
  EXPECT_EQ(U32(object + 504), 1u) << "no change, target not reached";
}

TEST_F(RouteProgressTest, ProgressStatesAndTests) {
  struct Case {
    const char* what;
    uint32_t state;
    float x, z;
    uint32_t after, mark;
  } cases[] = {
      {"near", 1, 3.0f, 0.0f, 2, 0},
      {"level with the route", 2, 0.5f, 100.0f, 4, 2},
      {"done stays", 4, 3.0f, 0.0f, 4, 0},
      {"far and aside", 0, 100.0f, 100.0f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(object + 504, c.state);
    PlaceU32(object + 508, 0);
    PlaceVec3(object + 656, c.x, 0.0f, c.z);
    Update();
    EXPECT_EQ(U32(object + 504), c.after);
    EXPECT_EQ(U32(object + 508), c.mark);
  }
}

TEST_F(RouteProgressTest, RefusedUpdateAndOwnerFollowing) {
  usable = 0;
  PlaceU8(object + 710, 1);
  Update();
  EXPECT_EQ(U8(object + 710), 0);
  EXPECT_EQ(tracker.count(), 0u);
  usable = 1;

  // Another table; no walk reaches the owner and its state word is 0: refreshed twice, unmoved.
  GuestDouble off{0x820C3980, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble node{0x820A5DF0, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  GuestDouble lost{0x820A8968, [](PPCContext& c, uint8_t* b) { rex::StoreU8(b, c.r5.u32 + 6, 0); }};
  GuestDouble walk{0x820A8720, [](PPCContext& c, uint8_t* b) { rex::StoreU8(b, c.r5.u32 + 6, 0); }};
  PlaceU32(owner + 15124, 0xB000);
  PlaceU32(owner + 15328, 0);
  Update();
  EXPECT_EQ(refresh.count(), 2u);
  EXPECT_EQ(U32(object + 468), 0xA000u);
  EXPECT_EQ(walk.count(), 2u);
  EXPECT_EQ(U32(object + 504), 1u) << "a refresh counts as a change";

  // With a state word the owner is put back and its handle taken.
  GuestDouble put_back{0x820F0AE8};
  PlaceU32(owner + 15328, 1);
  PlaceU16(owner + 18266, 0x44);
  Update();
  EXPECT_EQ(put_back.calls()[0].u32(4), 0x44u);
  EXPECT_EQ(put_back.calls()[0].u32(5), owner + 15124);
  EXPECT_EQ(U32(object + 468), 0xB000u);
}

}  // namespace
