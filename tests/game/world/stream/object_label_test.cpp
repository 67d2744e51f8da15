// A world object's floating label: projection, screen and depth tests, fade, and the texts and
// pole drawn at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kTextCallback = 0x82400900, kBoxCallback = 0x82400910;

// An identity view of 640 x 480 with depths 1 to 100.
class ObjectLabelTest : public GuestTest {
 protected:
  ObjectLabelTest() {
    const uint32_t view = Alloc(160);
    PlaceU32(0x82923DF4, view);
    for (uint32_t i = 0; i < 16; ++i) PlaceF32(view + 4 * i, i % 5 == 0 ? 1.0f : 0.0f);
    PlaceF32(view + 72, 1.0f);
    PlaceF32(view + 80, 1.0f);
    PlaceF32(view + 84, 1.0f);
    PlaceU32(view + 120, 640);
    PlaceU32(view + 124, 480);
    PlaceF32(view + 132, 1.0f);
    PlaceF32(view + 136, 100.0f);
    const struct {
      uint32_t address;
      float value;
    } constants[] = {{0x82000B30, 0.0f},      {0x82000B34, 1.0f},   {0x82010C2C, 1.0f},
                     {0x8200FA08, 0.015625f}, {0x8200EC70, 100.0f}, {0x82010C28, 0.5f},
                     {0x820063D4, 0.5f},      {0x8202C4E0, 1.0f},   {0x8200D650, 1.0f},
                     {0x82009594, 2.0f},      {0x82010C1C, 0.75f},  {0x8200ED80, 0.1f},
                     {0x8200F974, 2.0f},      {0x8200D878, 0.5f},   {0x8200F990, 4.0f},
                     {0x8200D858, 1.0f},      {0x826B2134, 2.0f}};
    for (const auto& c : constants) PlaceF32(c.address, c.value);
    PlaceU32(0x82825BE8, 0xF0F1);
    point = Alloc(16);
    text = Alloc(16);
  }
  void Draw(float x, float z, float fade) {
    PlaceVec3(point, x, 0.5f, z);
    ctx.r4.u64 = point;
    ctx.r5.u64 = text;
    ctx.r7.u64 = 0;
    ctx.f1.f64 = fade;
    ctx.f2.f64 = 0.25;
    sub_820BE1D0(ctx, base());
  }
  uint32_t point = 0, text = 0;
  std::vector<float> opacities, positions;
  GuestDouble depth{0x823567F0};
  GuestDouble build_text{0x82352FC8, [this](PPCContext& c, uint8_t* b) {
                           opacities.push_back(rex::LoadF32(b, c.r7.u32 + 12));
                           positions.push_back(rex::LoadF32(b, c.r4.u32));
                           positions.push_back(rex::LoadF32(b, c.r4.u32 + 4));
                           EXPECT_EQ(rex::ppc::StackArgU32(c, b, 9), 2u);
                           rex::StoreU32(b, c.r3.u32 + 60, kTextCallback);
                         }};
  GuestDouble build_box{
      0x8235FA78, [](PPCContext& c, uint8_t* b) { rex::StoreU32(b, c.r3.u32 + 60, kBoxCallback); }};
  GuestDouble draw_text{kTextCallback};
  GuestDouble draw_box{kBoxCallback};
};

TEST_F(ObjectLabelTest, TextsAndPoleArePlacedFromTheProjection) {
  Draw(0.5f, 2.0f, 0.25f);
  ASSERT_EQ(depth.count(), 1u);
  EXPECT_EQ(depth.calls()[0].f[1], 2.0);
  EXPECT_EQ(depth.calls()[0].f[2], 1.0);
  EXPECT_EQ(depth.calls()[0].f[3], 100.0);
  ASSERT_EQ(build_text.count(), 2u);
  // At (160, 120) on screen: sizes 10 by 3.75, the texts at y 112.5 with height 7.5.
  EXPECT_EQ(positions, (std::vector<float>{160.0f, 112.5f, 160.0f, 112.5f}));
  for (const auto& call : build_text.calls()) {
    EXPECT_EQ(call.f[1], 7.5);
    EXPECT_EQ(call.u32(8), 0xF0F1u);
  }
  EXPECT_EQ(build_text.calls()[0].u32(9), text);
  EXPECT_EQ(build_text.calls()[1].u32(9), 0x8276F858u);
  EXPECT_EQ(opacities, (std::vector<float>{0.5f, 0.5f}));
  const auto& box = build_box.calls()[0];
  EXPECT_EQ(F32(box.u32(4)), 155.0f);
  EXPECT_EQ(F32(box.u32(4) + 4), 107.75f);
  EXPECT_EQ(F32(box.u32(6)), 2.0f);
  EXPECT_EQ(F32(box.u32(6) + 4), 7.5f + 240.0f + 3.75f);
  EXPECT_EQ(draw_text.count(), 2u);
  ASSERT_EQ(draw_box.count(), 1u);
  EXPECT_EQ(draw_box.calls()[0].u32(4), box.u32(3) + 32);
}

TEST_F(ObjectLabelTest, OutOfViewNothingAndFadedOut) {
  struct Case {
    float x, z;
    bool drawn;
  } cases[] = {{0.5f, 1.0f, false},
               {0.5f, 100.0f, false},
               {-1.0f, 2.0f, false},
               {5.0f, 2.0f, false},
               {0.5f, 4.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.z);
    const size_t before = depth.count();
    Draw(c.x, c.z, 0.5f);
    EXPECT_EQ(depth.count() - before, c.drawn ? 1u : 0u);
  }
  opacities.clear();
  Draw(0.5f, 2.0f, 1.0f);
  EXPECT_EQ(opacities, (std::vector<float>{0.0f, 0.0f}));
  opacities.clear();
  Draw(0.5f, 2.0f, 0.875f);  // fading out: (1 - 0.875) x 2
  EXPECT_EQ(opacities, (std::vector<float>{0.25f, 0.25f}));
}

}  // namespace
