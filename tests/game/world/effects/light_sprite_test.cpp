// The light sprite record: set-up, reset, mesh passes and sprites.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/arith.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class LightSpriteTest : public GuestTest {
 protected:
  LightSpriteTest() {
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82000B30, 0.0625f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    light = Alloc(0x190);
  }
  uint32_t light = 0;
};

TEST_F(LightSpriteTest, SetUpResetAndLoad) {
  const float unit = 1.0f * rex::ppc::ReciprocalSqrt(3.0f, 2, 1.0, 0.5);
  CallOrder order;
  GuestDouble declaration(0x821618D8, order.Recorder("declaration"));
  GuestDouble globals(0x82148340, order.Recorder("globals"));
  PlaceU32(light + 0x8C, 0x77777777);
  PlaceU32(light + 0x188, 9);
  ctx.r3.u64 = light;
  sub_820B5DE0(ctx, base());
  ASSERT_EQ(order.names.size(), 2u);
  EXPECT_EQ(order.names[0], "declaration");
  EXPECT_EQ(U32(light + 0x180), 1u);
  EXPECT_EQ(U32(light + 0x188), 0u);
  EXPECT_EQ(U32(light + 0x170), 0xFFFFFFFFu);
  for (uint32_t k = 0; k < 12; k += 4) EXPECT_EQ(F32(light + 0x80 + k), unit);
  EXPECT_EQ(U32(light + 0x8C), 0x77777777u);

  for (uint8_t loaded : {0, 1}) {
    SCOPED_TRACE(loaded);
    GuestDouble release(0x821484A8);
    GuestDouble empty(0x8212BB98);
    GuestDouble post(0x8210D230);
    PlaceU8(light + 0x17C, loaded);
    PlaceU8(light + 0x18C, 1);
    PlaceU32(light + 0x170, 1);
    PlaceF32(light + 0x174, 4.5f);
    ctx.r3.u64 = light;
    sub_820B5FB0(ctx, base());
    EXPECT_EQ(release.count(), loaded ? 1u : 0u);
    EXPECT_EQ(empty.count(), 1u);
    ASSERT_EQ(post.count(), 1u);
    EXPECT_EQ(post.calls()[0].u32(3), 0x825EACE8u);
    EXPECT_EQ(post.calls()[0].u32(4), 5u);
    EXPECT_EQ(post.calls()[0].u32(5), 0u);
    EXPECT_EQ(U8(light + 0x17C), 0);
    EXPECT_EQ(U8(light + 0x18C), 0);
    EXPECT_EQ(U32(light + 0x180), 56u);
    EXPECT_EQ(U32(light + 0x170), 1u);
    EXPECT_EQ(F32(light + 0x174), 4.5f);
    for (uint32_t k = 0; k < 16; k += 4) {
      EXPECT_EQ(U32(light + 0x100 + k), U32(light + 0x80 + k));
      EXPECT_EQ(U32(light + 0x150 + k), U32(light + 0x80 + k));
    }
  }
  GuestDouble empty(0x8212BB98);
  ctx.r3.u64 = light;
  sub_820B5EA8(ctx, base());
  EXPECT_EQ(U32(light + 0x180), 57u);
  EXPECT_EQ(empty.count(), 2u);
}

TEST_F(LightSpriteTest, MeshPassesAndSprites) {
  PlaceF32(0x8200F970, 0.5f);
  PlaceF32(0x8200FA08, 2.0f);
  PlaceF32(0x8200DB58, 1.25f);
  PlaceF32(0x825E6C5C, 3.0f);
  PlaceU32(light + 0x170, 1);
  PlaceVec3(light + 0x70, 1, 2, 3);
  PlaceF32(light + 0xF0 + 80, 9.0f);
  PlaceVec3(light + 0x150, 0.5f, 0.25f, -1);
  PlaceF32(light + 0x90, 6.0f);
  const uint32_t flags = 0x82876790 + 11920;
  struct Case {
    const char* what;
    uint8_t enabled, loaded;
    uint64_t flags;
    float parameter;
    double pass_a_parameter;
  } cases[] = {
      {"disabled: nothing", 0, 1, 0x800, 3.0f, 0},
      {"enabled, not loaded: meshes only", 1, 0, 0, 3.0f, 3.0},
      {"a flagged view shifts down", 1, 1, 0x800, 3.0f, 1.0},
      {"a flagged view below the shift goes up", 1, 1, 0x800, 1.5f, 2.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(light + 0x18C, c.enabled);
    PlaceU8(light + 0x17C, c.loaded);
    rex::StoreU64(base(), flags, c.flags);
    PlaceF32(light + 0x174, c.parameter);
    GuestDouble parameter(0x821480A0);
    GuestDouble bind(0x821480C8);
    GuestDouble draw(0x82161A60);
    GuestDouble unbind(0x821619E0);
    // What each sprite call sees: the direction's y and the block's fourth lane.
    std::vector<float> direction_y, block_w;
    GuestDouble sprite(0x82148500, [&](PPCContext& x, uint8_t* b) {
      direction_y.push_back(rex::LoadF32(b, x.r3.u32 + 4));
      block_w.push_back(rex::LoadF32(b, x.r4.u32 + 12));
      EXPECT_EQ(rex::LoadF32(b, x.r4.u32), 1.0f);
      EXPECT_EQ(rex::LoadF32(b, x.r3.u32), 0.5f);
    });
    GuestDouble primitives(0x82161F80);
    GuestDouble empty(0x8212BB98);
    for (auto* routine : {sub_820B60C0, sub_820B6238}) {
      ctx.r3.u64 = light;
      ctx.r4.u64 = 3;
      routine(ctx, base());
    }
    for (auto* routine : {sub_820B6378, sub_820B6190, sub_820B62A8}) {
      ctx.r3.u64 = light;
      routine(ctx, base());
    }
    if (!c.enabled) {
      EXPECT_EQ(parameter.count() + bind.count() + draw.count() + sprite.count(), 0u);
      continue;
    }
    ASSERT_EQ(parameter.count(), 2u);
    EXPECT_EQ(parameter.calls()[0].f[1], c.pass_a_parameter);
    EXPECT_EQ(parameter.calls()[0].f[2], 0.0625);
    EXPECT_EQ(parameter.calls()[1].f[1], double{c.parameter});
    ASSERT_EQ(draw.count(), 4u);
    const uint32_t kinds[4] = {0, 1, 4, 5}, pass_flags[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(draw.calls()[i].u32(3), kinds[i]);
      EXPECT_EQ(draw.calls()[i].u32(4), 3u);
      EXPECT_EQ(draw.calls()[i].u32(5), pass_flags[i]);
    }
    EXPECT_EQ(bind.count(), 2u);
    EXPECT_EQ(unbind.count(), 2u);
    ASSERT_EQ(sprite.count(), c.loaded ? 3u : 0u);
    EXPECT_EQ(primitives.count(), c.loaded ? 1u : 0u);
    EXPECT_EQ(empty.count(), c.loaded ? 1u : 0u);
    if (!c.loaded) continue;
    const auto& s = sprite.calls()[0];
    EXPECT_EQ(s.f[1], 1.25);
    EXPECT_EQ(s.f[2], 6.0);
    EXPECT_EQ(direction_y[0], 0.25f);
    EXPECT_EQ(direction_y[1], 0.25f);
    EXPECT_EQ(direction_y[2], 3.25f);  // raised
    EXPECT_EQ(block_w[0], 9.0f);
  }
}

}  // namespace
