// Start operations of the two orbit cameras.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;

class OrbitStartTest : public GuestTest {
 protected:
  OrbitStartTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820446C4, 55.0f);
    PlaceF32(0x82044734, 6.0f);
    PlaceF32(0x820443D8, 1.0f / 4294967296.0f);
    PlaceF32(0x82044498, 0.9f);
    PlaceF32(0x8200D098, -1.0f);
    PlaceF32(0x8203E584, 2.0f);
    PlaceF32(0x8202C4E8, 3.0f);
    PlaceVec3(0x82695070, 1, 0, 0);
    PlaceVec3(0x82695080, 0, 1, 0);
    PlaceVec3(0x82695090, 0, 0, 1);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceU32(kRecord + 11892, 1);
    b = Alloc(256);
    view = Alloc(96);
    car = Alloc(8192);
    body = Alloc(64);
    route = Alloc(16384);
    PlaceU32(car + 516, body);
    PlaceU32(car + 6912, route);
    PlaceVec3(body + 48, 5, 10, 0);
    PlaceU32(b + 4, kRecord);
    PlaceU32(b + 240, 2);
    PlaceF32(b + 188, 30.0f);
    PlaceF32(b + 200, 2.0f);
    PlaceF32(b + 204, -8.0f);
    PlaceF32(b + 208, 1.0f);
    PlaceF32(b + 216, 3.0f);
    PlaceF32(b + 220, 3.0f);
    PlaceU32(b + 176, 0);
    PlaceU32(b + 180, 7);
  }
  void StartSway() {
    ctx.r3.u64 = b;
    ctx.r4.u64 = view;
    sub_8231D1A0(ctx, base());
  }
  uint32_t b = 0, view = 0, car = 0, body = 0, route = 0;
  float anchor_y = 10;
  GuestDouble cars{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, car); }};
  GuestDouble along{0x820A8B20, [](PPCContext& c, uint8_t* m) {
                      rex::StoreF32(m, c.r4.u32, 0);
                      rex::StoreF32(m, c.r4.u32 + 4, 0);
                      rex::StoreF32(m, c.r4.u32 + 8, 1);
                    }};
  GuestDouble anchor{0x82316F88, [this](PPCContext& c, uint8_t* m) {
                       rex::StoreF32(m, c.r3.u32, 5);
                       rex::StoreF32(m, c.r3.u32 + 4, anchor_y);
                       rex::StoreF32(m, c.r3.u32 + 8, 0);
                     }};
  GuestDouble pose{0x82280BE8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82CA1000); }};
};

TEST_F(OrbitStartTest, SwayStartPlacesTheEyeOverThePivotAndHandsItsPose) {
  struct Case {
    float anchor_y;
    float pivot_y;
  } cases[] = {{10, 10}, {9, 11}, {0, 14}};  // rise = body over anchor, at most 6 - 2
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor_y);
    anchor_y = c.anchor_y;
    StartSway();
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(F32(b + 96 + 52), c.pivot_y);
    EXPECT_EQ(F32(b + 80), 5.0f);
    EXPECT_EQ(F32(b + 84), c.pivot_y + 2.0f) << "orbit height up the frame";
    EXPECT_EQ(F32(b + 88), -8.0f) << "orbit radius along the route";
    EXPECT_EQ(F32(view + 52), c.pivot_y + 2.0f);
    EXPECT_EQ(F32(b + 164), 11.0f) << "the look point: the body raised by the lift";
  }
  EXPECT_EQ(F32(view + 16), 55.0f);
  EXPECT_EQ(F32(b + 184), 30.0f);
  EXPECT_EQ(F32(b + 228), 3.0f) << "equal bounds give that period";
  EXPECT_NE(U32(b + 180), 7u) << "one draw";
  EXPECT_EQ(F32(b + 236), 1.0f);
  EXPECT_EQ(U32(kRecord + 1304), b);
  EXPECT_EQ(U32(kRecord + 1300), 0x82CA1000u);
  const auto& p = pose.calls().back();
  EXPECT_EQ(p.u32(4), 1u);
  EXPECT_EQ(p.u32(5), b + 32);
  EXPECT_EQ(F32(b + 32 + 80 - 32 + 0), 5.0f);
}

TEST_F(OrbitStartTest, LookaheadStartUsesItsOwnFields) {
  const uint32_t l = Alloc(160);
  PlaceU32(l + 124, 2);
  PlaceF32(l + 100, 45.0f);
  PlaceF32(l + 112, 1.0f);
  PlaceF32(l + 116, 4.0f);
  PlaceF32(l + 120, 0.5f);
  PlaceU8(l + 133, 1);
  ctx.r3.u64 = l;
  ctx.r4.u64 = view;
  sub_8231E7B8(ctx, base());
  EXPECT_EQ(F32(l + 96), 45.0f);
  EXPECT_EQ(U8(l + 133), 0);
  EXPECT_EQ(F32(view + 52), 11.0f);
  EXPECT_EQ(F32(view + 56), 4.0f);
  EXPECT_EQ(pose.count(), 0u);
}

}  // namespace
