// Route-state targets relative to another player: beside and ahead while on one side, or ahead or
// behind by predicted progress with the side offset and the keep-on flag.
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

class RouteStateTargetsTest : public GuestTest {
 protected:
  RouteStateTargetsTest() {
    b = Alloc(80);
    p = Alloc(19200);
    q = Alloc(19200);
    body_p = Alloc(200);
    body_q = Alloc(200);
    PlaceU32(b + 68, p);
    PlaceU32(b + 72, q);
    PlaceU8(p + 15480, 0);
    PlaceU8(q + 15480, 1);
    PlaceVec3(p + 16, 1.0f, 0.0f, 0.0f);  // P's row 0: x
    PlaceVec3(q + 48, 0.0f, 0.0f, 1.0f);  // Q's row 2: z
    PlaceVec3(p + 64, 2.0f, 0.0f, 0.0f);  // P to the right of Q
    PlaceVec3(q + 64, 0.0f, 0.0f, 0.0f);
    PlaceVec3(p + 15184, 0.0f, 0.0f, 1.0f);
    PlaceVec3(q + 15184, 0.0f, 0.0f, 1.0f);
    PlaceVec3(0x8268E5F0, 0.0f, 1.0f, 0.0f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D6EC, 2.0f);
    PlaceF32(0x8200F9B0, 0.5f);
    PlaceF32(0x8200D550, 1.0f);
    PlaceF32(0x8200F970, 1.0f);
    PlaceF32(0x8200F984, 3.0f);
    PlaceF32(0x820111F0, -100.0f);
    PlaceF32(0x8200F990, 5.0f);
    PlaceF32(0x8200F998, 6.0f);
    PlaceF32(0x8200F9A8, 0.0f);
    PlaceF32(0x8276F8E8 + 216, 1.0f);
    PlaceF32(0x8276F8E8 + 252, 0.25f);
    PlaceF32(0x82AB6FA4, 40.0f);
    PlaceF32(body_p + 188, 10.0f);
    PlaceF32(body_q + 188, 12.0f);
  }
  uint32_t b = 0, p = 0, q = 0, body_p = 0, body_q = 0;
  float progress_p = 100.0f, progress_q = 105.0f;
  GuestDouble bodies{0x8223D0B0, [this](PPCContext& c, uint8_t*) {
                       SetResult(c, c.r4.u32 == 0 ? body_p : body_q);
                     }};
  GuestDouble change{0x820E46E0};
  GuestDouble judge{0x820C0C80, [](PPCContext& c, uint8_t*) { SetResult(c, 0x207); }};
  GuestDouble progress{0x820D0018, [this](PPCContext& c, uint8_t*) {
                         SetFloatResult(c, c.r3.u32 == p + 13488 ? progress_p : progress_q);
                       }};
};

TEST_F(RouteStateTargetsTest, BesideAndAhead) {
  struct Case {
    const char* what;
    uint8_t hand_over, build;
    float side;
    uint32_t r4, r5;
    bool changed;
  } cases[] = {
      {"hand over", 1, 1, 1.0f, 1, 0, true},
      {"other side", 0, 1, -1.0f, 0, 0, true},
      {"zero side is positive", 0, 1, 0.0f, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = change.count();
    PlaceU8(b + 37, c.hand_over);
    PlaceU8(b + 64, c.build);
    PlaceF32(b + 52, c.side);
    Call(ctx, base(), sub_820EE948, b);
    ASSERT_EQ(change.count() - before, c.changed ? 1u : 0u);
    if (c.changed) {
      EXPECT_EQ(change.calls().back().u32(4), c.r4);
      EXPECT_EQ(change.calls().back().u32(5), c.r5);
    }
  }
  // Built: Q's position + 10 x 2 along Q's row 2, less 0.5 along P's row 0 (P is on the + side).
  EXPECT_EQ(F32(b + 16), -0.5f);
  EXPECT_EQ(F32(b + 24), 20.0f);
  EXPECT_EQ(U8(b + 32), 7);

  // Waiting: the state word 2 with its time window.
  PlaceU8(b + 64, 0);
  PlaceF32(b + 52, 1.0f);
  Call(ctx, base(), sub_820EE948, b);
  EXPECT_EQ(U32(b), 2u);
  EXPECT_EQ(F32(b + 48), 40.0f);
  EXPECT_EQ(F32(b + 44), 41.0f);
}

TEST_F(RouteStateTargetsTest, ByPredictedProgress) {
  PlaceF32(b + 52, -1.0f);
  EXPECT_EQ(Call(ctx, base(), sub_820EEBC8, b).u32(), 1u);
  // D = (105 + 12) - (100 + 10) = 7: ahead by 7 + 3 along P's direction, side -0.25 x (g x z).
  EXPECT_EQ(F32(b + 24), 10.0f);
  EXPECT_EQ(F32(b + 16), -0.25f);
  EXPECT_EQ(U8(b + 32), 7);
  EXPECT_EQ(U8(p + 16049), 7);
  EXPECT_EQ(F32(b + 52), 1.0f) << "P lies along +x of Q";
  EXPECT_EQ(U8(b + 38), 1);

  // Behind: kept only while close enough and gaining.
  progress_q = 90.0f;  // D = -8
  PlaceF32(0x8200F998, -7.0f);
  EXPECT_EQ(Call(ctx, base(), sub_820EEBC8, b).u32(), 1u);
  EXPECT_EQ(F32(b + 24), 11.0f);
  EXPECT_EQ(U8(b + 38), 1);
  PlaceF32(0x8200F998, -9.0f);
  Call(ctx, base(), sub_820EEBC8, b);
  EXPECT_EQ(U8(b + 38), 0);

  // Far behind and unseen: no target, keep on.
  PlaceF32(0x820111F0, 0.0f);
  PlaceF32(b + 16, 77.0f);
  PlaceU8(b + 38, 0);
  Call(ctx, base(), sub_820EEBC8, b);
  EXPECT_EQ(F32(b + 16), 77.0f);
  EXPECT_EQ(U8(b + 32), 0);
  EXPECT_EQ(U8(b + 38), 1);

  // Too slow: no target nor flags, a state change and 0.
  PlaceF32(body_q + 188, 0.5f);
  PlaceU8(b + 38, 9);
  EXPECT_EQ(Call(ctx, base(), sub_820EEBC8, b).u32(), 0u);
  EXPECT_EQ(U8(b + 38), 9);
  EXPECT_EQ(change.calls().back().u32(5), 1u);
}

}  // namespace
