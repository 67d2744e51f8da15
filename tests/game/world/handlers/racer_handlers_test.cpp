// Racer record handlers: the height check with its 61-frame repositioning, the set-up handlers and
// the flag handler.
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

class RacerHandlersTest : public GuestTest {
 protected:
  RacerHandlersTest() {
    r = Alloc(19200);
    body = Alloc(1600);
    const uint32_t frame = Alloc(64), chain = Alloc(16), nodes = Alloc(40), slot = Alloc(4);
    PlaceU32(r + 18240, body);
    PlaceU32(body + 516, frame);
    PlaceVec3(frame + 48, 1.0f, 2.0f, 3.0f);
    PlaceF32(body + 1552, 10.0f);
    PlaceU32(slot, chain);
    PlaceU32(chain + 8, nodes);
    PlaceU16(nodes + 10, 0x0140);
    PlaceU32(r + 15124, slot);
    PlaceU16(r + 15124 + 4, 1);
    PlaceU8(r + 15165, 1);  // the current handle is the second
    PlaceU32(r + 15132, slot);
    PlaceU8(r + 15132 + 6, 1);
    PlaceU16(r + 15200, 0x0222);
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200D098, 1.0f);
    PlaceF32(0x8200F97C, -2.0f);
    PlaceU8(0x828BA56F, 0);
  }
  void Check() { Call(ctx, base(), sub_820F3920, r); }
  uint32_t r = 0, body = 0;
  float height = 10.0f;
  GuestDouble probe{0x820C2E90, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.5); }};
  GuestDouble measure{0x820BD970, [this](PPCContext& c, uint8_t*) { SetFloatResult(c, height); }};
  GuestDouble body_back{0x8228ABB8};
  GuestDouble racer_back{0x820F0AE8};
};

TEST_F(RacerHandlersTest, HeightMarginAndCounter) {
  // Invalid handle: margin and counter reset, the first handle's node remembered.
  PlaceU8(r + 15132 + 6, 0);
  PlaceU32(r + 18272, 50);
  Check();
  EXPECT_EQ(F32(r + 18252), 0.0f);
  EXPECT_EQ(U32(r + 18272), 0u);
  EXPECT_EQ(U16(r + 18266), 0x0140);
  EXPECT_EQ(measure.count(), 0u);

  PlaceU8(r + 15132 + 6, 1);
  struct Case {
    float height;
    uint32_t before, after;
    bool reposition;
  } cases[] = {
      {11.5f, 7, 0, false},  {9.0f, 7, 0, false}, {7.5f, 7, 8, false},
      {7.5f, 59, 60, false}, {7.5f, 60, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    height = c.height;
    PlaceU32(r + 18272, c.before);
    const size_t before = racer_back.count();
    Check();
    EXPECT_EQ(F32(r + 18252), c.height);
    EXPECT_EQ(U32(r + 18272), c.after);
    EXPECT_EQ(racer_back.count() - before, c.reposition ? 1u : 0u);
  }
  EXPECT_EQ(U16(r + 18266), 0x0222) << "the route node remembered while high";
  const auto& call = racer_back.calls()[0];
  EXPECT_EQ(call.u32(3), r);
  EXPECT_EQ(call.u32(4), 0x0222u - 8);
  EXPECT_EQ(call.u32(5), r + 15124);
  EXPECT_EQ(measure.calls()[0].f[3], 0.5);
  EXPECT_EQ(probe.calls()[0].u32(3), r + 15132);

  // Held mode with a state-0 record keeps counting; a held body is repositioned through its id.
  PlaceU8(0x828BA56F, 1);
  PlaceU32(r + 15328, 0);
  PlaceU32(r + 18272, 70);
  Check();
  EXPECT_EQ(U32(r + 18272), 71u);
  PlaceU32(r + 15328, 1);
  PlaceU8(body + 599, 1);
  PlaceU8(body + 627, 9);
  Check();
  ASSERT_EQ(body_back.count(), 1u);
  EXPECT_EQ(body_back.calls()[0].u32(3), 0x82AFE018u);
  EXPECT_EQ(body_back.calls()[0].u32(4), 9u);
  EXPECT_EQ(U32(r + 18272), 0u);
}

TEST_F(RacerHandlersTest, SetUpAndFlagHandlers) {
  GuestDouble setup{0x820EF148}, apply{0x820F2A90}, restart{0x822589B0}, own{0x820D3928};
  GuestDouble entity{0x8223D0B0, [](PPCContext& c, uint8_t*) { SetResult(c, 0xE0); }};
  GuestDouble before{0x820BD6F8}, hand{0x820A5940};
  const uint32_t table = Alloc(64);
  GuestDouble view{0x82401000};
  PlaceU32(0x82873940 + 11920, table);
  PlaceU32(table + 12, 0x82401000);
  PlaceU32(r + 19168, 1);
  PlaceU8(r + 15480, 0xFE);
  PlaceU8(0x82CDFFE2, 3);
  PlaceF32(0x825E2500, 2.5f);

  PlaceU8(r + 19176, 1);
  Call(ctx, base(), sub_820F4590, r);
  EXPECT_EQ(apply.calls()[0].u32(4), 3u);
  ASSERT_EQ(restart.count(), 1u);
  EXPECT_EQ(int32_t(entity.calls()[0].u32(4)), -2);
  EXPECT_EQ(restart.calls()[0].u32(3), 0xE0u);
  EXPECT_EQ(restart.calls()[0].f[1], 2.5);
  EXPECT_EQ(own.count(), 1u);
  ASSERT_EQ(view.count(), 1u);
  EXPECT_EQ(view.calls()[0].u32(3), 0x82873940u + 11920);
  EXPECT_EQ(view.calls()[0].u32(4), 17u);
  PlaceU8(r + 19176, 0);
  Call(ctx, base(), sub_820F4590, r);
  EXPECT_EQ(restart.count(), 1u);
  EXPECT_EQ(own.count(), 2u);

  PlaceF32(0x82010C18, 4.25f);
  Call(ctx, base(), sub_820F0C68, r, 0u);
  EXPECT_EQ(F32(r + 68), 4.25f);
  EXPECT_EQ(hand.calls()[0].u32(3), body);
  EXPECT_EQ(hand.calls()[0].u32(4), r + 16);
  Call(ctx, base(), sub_820F0C68, r, 1u);
  EXPECT_EQ(U8(r + 18270), 1);
  EXPECT_EQ(before.count(), 2u);
}

}  // namespace
