// A player's model lights and its zone light by region.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;
using Names = std::vector<std::string>;

class PlayerLightsTest : public GuestTest {};

TEST_F(PlayerLightsTest, LightGroupsFollowTheFlagsAndGlowsTheOutOfPlayByte) {
  const uint32_t player = Alloc(19200);
  PlaceU8(player + 15228, 0x2A);
  struct Case {
    uint8_t flags, out_of_play;
    Names calls;
  };
  const Case cases[] = {
      {0, 0, {"glows"}}, {3, 0, {"groups", "glows"}}, {3, 1, {"groups"}}, {0, 1, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.flags) << "/" << int(c.out_of_play));
    CallOrder order;
    GuestDouble groups(0x820CC928, order.Recorder("groups", [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, 0x827A7DD0u);
      EXPECT_EQ(x.r4.u32, player + 16);
      EXPECT_EQ(x.r5.u32, 0x2Au);
      EXPECT_EQ(x.r6.u32, 1u);
      EXPECT_EQ(x.r7.u32, player + 256);
    }));
    GuestDouble glows(0x820CBBD0, order.Recorder("glows", [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r4.u32, player);
    }));
    PlaceU8(player + 168, c.flags);
    PlaceU8(player + 15219, c.out_of_play);
    Call(ctx, base(), sub_820DE570, 0x827A7DD0u, player);
    EXPECT_EQ(order.names, c.calls);
  }
}

TEST_F(PlayerLightsTest, TheZoneLightFollowsTheRegionOfTheRacesName) {
  const uint32_t block = Alloc(400);
  const uint32_t player = 0x82CE0030 + 19200;
  PlaceVec3(player + 64, 1.0f, 2.0f, 7.0f);
  PlaceU32(0x82CDFFD8, 0x45000000);
  PlaceF32(0x82010DD8, 3.0f);
  PlaceF32(0x82010DD4, 0.5f);
  for (uint32_t region : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(region);
    CallOrder order;
    GuestDouble code(0x822D2BE0, [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r4.u64, 0x4500000000000000ull);
      SetResult(x, region);
    });
    const auto check_position = [&](PPCContext& x, uint8_t* b) {
      EXPECT_EQ(rex::LoadF32(b, x.r3.u32 + 8), 7.0f);
      EXPECT_EQ(x.r4.u32, block + 208 + 80);
    };
    GuestDouble first(0x820CD988, order.Recorder("first", check_position));
    GuestDouble second(0x820CDA90, order.Recorder("second", check_position));
    GuestDouble blend(0x820B6628, order.Recorder("blend", [&](PPCContext& x, uint8_t*) {
      EXPECT_EQ(x.r3.u32, block + 208 + 80);
      EXPECT_EQ(x.r4.u32, 0x8200E7C4u);
      EXPECT_EQ(x.r5.u32, 0x8200E7D0u);
      EXPECT_EQ(x.f1.f64, 2.0);  // (7 - 3) * 0.5: only z counts
    }));
    Call(ctx, base(), sub_820E1B90, block, 1u);
    const Names expected[4] = {{"first"}, {"second"}, {"blend"}, {}};
    EXPECT_EQ(order.names, expected[region]);
  }
}

}  // namespace
