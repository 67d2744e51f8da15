// Light glows of a player's model: placement through part frames, rest frame and transform, the
// three glows per light and the flicker from the context's seed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kContext = 0x827A7DD0;

struct Sprite {
  uint32_t list;
  float pos[3], colour[3];
  double f1, f2, f3, f4;
};

class LightGlowsTest : public GuestTest {
 protected:
  LightGlowsTest() {
    const std::pair<uint32_t, float> constants[] = {
        {0x8200F9D8, 0.5f},    {0x82000B34, 1.0f},          {0x820063D4, 0.5f},
        {0x82010CB8, 0.25f},   {0x82010CB4, 0.75f},         {0x82010CB0, 3.0f},
        {0x82010CA8, 2.0f},    {0x8200D8CC, 4.0f},          {0x82010CAC, 1.5f},
        {0x8200FDF0, 2.5f},    {0x8200F99C, 3.5f},          {0x8200F970, 0.125f},
        {0x820063D8, 0.0625f}, {0x8200D594, 2.3283064e-10f}};
    for (const auto& [a, v] : constants) PlaceF32(a, v);
    // Rest frame: a quarter turn about z.
    PlaceVec3(0x8268E610, 0, 1, 0);
    PlaceVec3(0x8268E620, -1, 0, 0);
    PlaceVec3(0x8268E630, 0, 0, 1);
    PlaceU32(kContext + 484320, 0x1234ABCD);
    player = Alloc(15232);
    model = Alloc(8704);
    lights = Alloc(96);
    PlaceU32(player + 144, model);
    PlaceU32(model + 8628, lights);
    PlaceU8(model + 8676, 2);
    PlaceVec3(player + 16, 1, 0, 0);
    PlaceVec3(player + 32, 0, 1, 0);
    PlaceVec3(player + 48, 0, 0, 1);
    PlaceVec3(player + 64, 100, 0, 0);
    // Light 0: rest frame alone. Light 1: part frame 2 alone (identity at (0, 0, 5)).
    PlaceVec3(lights, 1, 0, 0);
    PlaceVec3(lights + 16, 0, 0, 1);
    PlaceVec3(lights + 48, 1, 0, 0);
    PlaceVec3(lights + 48 + 16, 0, 1, 0);
    PlaceF32(lights + 48 + 36, 1.0f);
    PlaceU8(lights + 48 + 44, 2);
    PlaceU8(lights + 48 + 45, 7);
    const uint32_t part2 = player + 3040 + 64 * 2;
    PlaceVec3(part2, 1, 0, 0);
    PlaceVec3(part2 + 16, 0, 1, 0);
    PlaceVec3(part2 + 32, 0, 0, 1);
    PlaceVec3(part2 + 48, 0, 0, 5);
    PlaceU8(player + 15229, 0x5C);
  }
  void Run() {
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = player;
    sub_820CBBD0(ctx, base());
  }

  uint32_t player = 0, model = 0, lights = 0;
  float brightness = 2.0f;
  std::vector<Sprite> sprites;
  GuestDouble state{0x820ABFC8, [this](PPCContext& c, uint8_t* b) {
                      rex::StoreF32(b, c.r4.u32, 1.0f);
                      rex::StoreF32(b, c.r4.u32 + 4, 0.5f);
                      rex::StoreF32(b, c.r4.u32 + 8, 0.25f);
                      rex::StoreF32(b, c.r4.u32 + 16, brightness);
                      rex::StoreU32(b, c.r4.u32 + 20, 1);
                    }};
  GuestDouble sprite{0x8214ECC0, [this](PPCContext& c, uint8_t* b) {
                       Sprite s{c.r3.u32, {}, {}, c.f1.f64, c.f2.f64, c.f3.f64, c.f4.f64};
                       for (uint32_t i = 0; i < 3; ++i) {
                         s.pos[i] = rex::LoadF32(b, c.r4.u32 + 4 * i);
                         s.colour[i] = rex::LoadF32(b, c.r5.u32 + 4 * i);
                       }
                       sprites.push_back(s);
                     }};
};

TEST_F(LightGlowsTest, ThreeGlowsPerLightAlongItsAim) {
  Run();
  const auto& s = state.calls()[0];
  EXPECT_EQ(s.u32(3), player + 13280);
  EXPECT_EQ(s.u32(5), player);
  EXPECT_EQ(s.u32(6), 0x5Cu);
  EXPECT_EQ(s.u32(7), 0u);
  ASSERT_EQ(sprites.size(), 6u);
  // Light 0 at (100, 1, 0) aiming along z; light 1 at (101, 0, 5) aiming along y.
  const float positions[6][3] = {{100, 1, 2}, {100, 1, 3}, {100, 1, 4},
                                 {101, 2, 5}, {101, 3, 5}, {101, 4, 5}};
  const double sizes[3][3] = {{1.5, 2, 1}, {2.5, 1, 0.25}, {3.5, 0.25, 0.125}};
  for (size_t i = 0; i < 6; ++i) {
    const Sprite& p = sprites[i];
    EXPECT_EQ(p.list, kContext + 16 + 12);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(p.pos[j], positions[i][j]) << i << "," << j;
    EXPECT_EQ(p.f1, sizes[i % 3][0]) << i;
    EXPECT_EQ(p.f2, sizes[i % 3][1]) << i;
    EXPECT_EQ(p.f3, sizes[i % 3][2]) << i;
    EXPECT_EQ(p.f4, 1.0) << i;
  }
  // Red channel ranges: glow 1 from 0.5 to 1, glow 2 from 0.25 to 0.75, glow 3 from 3 to 0.25.
  const float lows[3] = {0.5f, 0.25f, 0.25f}, highs[3] = {1.0f, 0.75f, 3.0f};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_GE(sprites[i].colour[0], lows[i % 3]) << i;
    EXPECT_LE(sprites[i].colour[0], highs[i % 3]) << i;
    EXPECT_EQ(sprites[i].colour[1], sprites[i].colour[0] * 0.5f) << "one draw for all channels";
  }
  EXPECT_NE(sprites[0].colour[0], sprites[3].colour[0]) << "the generator runs on";
}

TEST_F(LightGlowsTest, TheSameSeedGivesTheSameFlicker) {
  Run();
  const std::vector<Sprite> first = sprites;
  sprites.clear();
  Run();
  ASSERT_EQ(sprites.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(sprites[i].colour[0], first[i].colour[0]) << i;
  EXPECT_EQ(U32(kContext + 484320), 0x1234ABCDu);
}

TEST_F(LightGlowsTest, BrightnessAtTheThresholdOrNoLightsDrawNothing) {
  brightness = 0.5f;
  Run();
  EXPECT_TRUE(sprites.empty());
  brightness = 2.0f;
  PlaceU8(model + 8676, 0);
  Run();
  EXPECT_TRUE(sprites.empty());
}

}  // namespace
