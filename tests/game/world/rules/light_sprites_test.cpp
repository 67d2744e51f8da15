// Light sprites of a posed model: the groups the light flags switch on, and the lights of a
// group placed with or without the pose.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kContext = 0x827A7DD0;

class LightSpritesTest : public GuestTest {
 protected:
  LightSpritesTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82010CC0, 0.5f);
    PlaceF32(0x8200F970, 0.125f);
    PlaceF32(0x82010C1C, 2.0f);
    PlaceF32(0x8200D88C, 3.0f);
    PlaceF32(0x82010CBC, 4.0f);
    PlaceF32(0x820063D4, 0.5f);
    model = Alloc(160);
    definition = Alloc(8704);
    PlaceU32(model + 128, definition);
    PlaceVec3(model, 1, 0, 0);
    PlaceVec3(model + 16, 0, 1, 0);
    PlaceVec3(model + 32, 0, 0, 1);
    PlaceVec3(kContext + 484304, 0, 0, 10);
  }
  uint32_t model = 0, definition = 0;
};

TEST_F(LightSpritesTest, FlagsChooseTheGroupsTablesAndSizes) {
  std::vector<std::string> seen;
  const auto record = [&](const char* which) {
    return [&seen, which](PPCContext& c, uint8_t* b) {
      const bool two = which[0] == '2';
      const uint32_t n = two ? c.r8.u32 : c.r7.u32;
      EXPECT_EQ(rex::LoadF32(b, n + 8), 1.0f) << "the viewer direction is unit length";
      EXPECT_EQ(c.f2.f64, 0.125);
      EXPECT_EQ(two ? c.r10.u32 : c.r9.u32, 0x40009000u) << "the pose is handed on";
      seen.push_back(std::string(which) + " k" + std::to_string(c.r5.u32) + " " +
                     std::to_string(c.r6.u32 & 0xFF) +
                     (two ? "/" + std::to_string(c.r7.u32 & 0xFF) : "") + " s" +
                     std::to_string(c.f1.f64));
    };
  };
  GuestDouble one(0x820CC400, record("1"));
  GuestDouble two(0x820CC670, record("2"));
  struct Case {
    uint8_t flags, side_tables, first_tables;
    std::vector<std::string> calls;
  };
  // s = 10 * 0.5 + 1 = 6; table low bytes: 0x80 kind 2, 0x90 kind 1, 0xA0 side, 0xB0 kind 4,
  // 0xC0..0xF0 kind 0.
  const Case cases[] = {
      {0x06, 0, 1, {"1 k0 192 s12.000000"}},
      {0x04, 0, 0, {"1 k0 240 s6.000000"}},
      {0x04, 0, 1, {"1 k0 224 s6.000000"}},
      {0x18, 0, 0, {"1 k2 128 s18.000000"}},
      {0x08, 0, 0, {"1 k1 144 s24.000000"}},
      {0x60, 1, 0, {"2 k5 160/144 s3.000000", "2 k6 160/144 s3.000000"}},
      {0x60, 0, 0, {"1 k5 160 s3.000000", "1 k6 160 s3.000000"}},
      {0x81, 0, 0, {"1 k4 176 s3.000000"}},
      {0x01, 1, 1, {}},
  };
  for (const Case& k : cases) {
    seen.clear();
    PlaceU8(model + 152, k.flags);
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = model;
    ctx.r5.u64 = 0xFFFFFF00u | k.side_tables;
    ctx.r6.u64 = 0xFFFFFF00u | k.first_tables;
    ctx.r7.u64 = 0x40009000;
    sub_820CC928(ctx, base());
    EXPECT_EQ(seen, k.calls) << "flags " << int(k.flags);
  }
}

TEST_F(LightSpritesTest, GroupLightsArePlacedWithTheValidPoseOnly) {
  PlaceVec3(model + 48, 10, 0, 0);
  const uint32_t lights = Alloc(96);
  PlaceU32(definition + 8596 + 4 * 5, lights);
  PlaceU8(definition + 8668 + 5, 2);
  PlaceVec3(lights, 1, 2, 3);
  PlaceVec3(lights + 16, 0, 0, 1);
  PlaceVec3(lights + 48, 0, 0, -1);
  PlaceVec3(lights + 64, 0, 1, 0);
  const uint32_t pose = Alloc(12928);
  std::vector<std::vector<float>> worlds;
  std::vector<uint32_t> tables;
  GuestDouble facing(0x820B4300, [&](PPCContext& c, uint8_t* b) {
    worlds.push_back({rex::LoadF32(b, c.r6.u32), rex::LoadF32(b, c.r6.u32 + 4),
                      rex::LoadF32(b, c.r6.u32 + 8), rex::LoadF32(b, c.r5.u32 + 4)});
    tables.push_back(c.r7.u32);
    EXPECT_EQ(c.r4.u32, 0x40008000u);
    EXPECT_EQ(c.f1.f64, 2.5);
    EXPECT_EQ(c.f2.f64, 0.75);
  });
  GuestDouble place(0x820B4080, [](PPCContext& c, uint8_t* b) {
    rex::StoreF32(b, c.r6.u32, 5.0f);
    rex::StoreF32(b, c.r6.u32 + 4, 5.0f);
    rex::StoreF32(b, c.r6.u32 + 8, 5.0f);
  });
  const auto run = [&](bool two_tables) {
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = model;
    ctx.r5.u64 = 5;
    ctx.r6.u64 = 0x825E6990;
    if (two_tables) {
      ctx.r7.u64 = 0x825E69A0;
      ctx.r8.u64 = 0x40008000;
      ctx.r10.u64 = pose;
    } else {
      ctx.r7.u64 = 0x40008000;
      ctx.r9.u64 = pose;
    }
    ctx.f1.f64 = 2.5;
    ctx.f2.f64 = 0.75;
    (two_tables ? sub_820CC670 : sub_820CC400)(ctx, base());
  };
  PlaceU8(pose + 12915, 2);  // not a valid pose: the points as stored
  run(false);
  EXPECT_EQ(place.count(), 0u);
  EXPECT_EQ(worlds, (std::vector<std::vector<float>>{{11, 2, 3, 0}, {10, 0, -1, 1}}));
  EXPECT_EQ(tables, (std::vector<uint32_t>{0x825E6990, 0x825E6990}));

  worlds.clear();
  tables.clear();
  PlaceU8(pose + 12915, 1);
  run(true);
  ASSERT_EQ(place.count(), 2u);
  EXPECT_EQ(place.calls()[0].u32(3), kContext);
  EXPECT_EQ(place.calls()[0].u32(4), lights);
  EXPECT_EQ(place.calls()[0].u32(5), pose);
  EXPECT_EQ(worlds[0], (std::vector<float>{15, 5, 5, 0}));
  EXPECT_EQ(tables, (std::vector<uint32_t>{0x825E6990, 0x825E69A0})) << "z below zero: r7 table";

  PlaceU8(definition + 8668 + 5, 0);
  worlds.clear();
  run(false);
  EXPECT_TRUE(worlds.empty());
}

}  // namespace
