// The world's sprite passes: the sources of a view handed to the source drawer, and a racer's
// ground quad.
#include <gtest/gtest.h>

#include <cmath>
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

constexpr uint32_t kHeader = 0x82D13030;
constexpr uint32_t kRacerCount = 0x82CDFFE8, kRacers = 0x82CDFFF4;
constexpr uint32_t kObjects = 0x82ACF140;

class SpritePassTest : public GuestTest {
 protected:
  SpritePassTest() {
    for (uint32_t b = 0; b < 16; b += 4) PlaceU32(0x82924040 + b, 0x11110000 + b);
    PlaceU32(0x8281E3F0, 1);
    PlaceVec3(0x8281E380 + 80, 0.25f, -0.5f, 1.0f);
    PlaceF32(0x82044F90, 0.75f);
    PlaceU8(0x829231CF, 1);
    PlaceU8(0x82CE0030 + 19200 + 15480, 2);  // view slot 1 uses object list 2
    for (uint32_t i = 0; i < 3; ++i) {
      racers[i] = Alloc(15488);
      PlaceU32(kRacers + 4 * i, racers[i]);
      PlaceU8(racers[i] + 15216, i == 2 ? 0 : 1);
      PlaceU32(racers[i] + 15328, i == 1 ? 7 : 0);
      PlaceVec3(racers[i] + 2912, float(i), 1, 2);
      PlaceF32(racers[i] + 2924, 10.0f + float(i));
    }
    PlaceU32(kRacerCount, 3);
    // Object list 2: objects 4 (drawn), 5 (inside its box), 6 (no definition).
    PlaceU8(0x82AFABC0 + 2, 3);
    const uint8_t numbers[3] = {4, 5, 6};
    const uint32_t definition = Alloc(32);
    PlaceF32(definition + 16, 3.5f);
    for (uint32_t i = 0; i < 3; ++i) {
      PlaceU8(0x82AFA494 + 254 * 2 + i, numbers[i]);
      const uint32_t o = kObjects + 512 * numbers[i];
      PlaceU8(o + 488, 0);
      PlaceU8(o + 492, i == 1 ? 2 : 0);
      PlaceU8(o + 267, 1);
      PlaceU8(o + 490, uint8_t(i));
      PlaceU32(0x82AF8C60 + 4 * i, i == 2 ? 0 : definition);
    }
    PlaceU32(0x82CC80D0, 0);
    PlaceU32(0x82CC80CC, 1);
    second = Alloc(9280);
    PlaceU32(0x82CC7FB8, second);
    PlaceU8(second + 6523, 1);
    PlaceF32(second + 9276, 4.0f);
  }
  uint32_t racers[3] = {}, second = 0;
  uint32_t view_answer = 0;
  std::vector<std::vector<float>> sources;
  CallOrder order;
  GuestDouble empty{0x8212BB98, order.Recorder("empty")};
  GuestDouble material{0x82169A60, order.Recorder("material")};
  GuestDouble reset{0x8214F280, order.Recorder("reset")};
  GuestDouble view{0x822EF8C8, [this](PPCContext& c, uint8_t*) { SetResult(c, view_answer); }};
  GuestDouble source{0x823254A8, order.Recorder("source", [this](PPCContext& c, uint8_t* b) {
                       sources.push_back({float(c.r4.u32 & 0xFFFF), rex::LoadF32(b, c.r5.u32),
                                          float(c.f1.f64), float(c.f2.f64)});
                     })};
};

TEST_F(SpritePassTest, SourcesOfAView) {
  Call(ctx, base(), sub_8232F4A8, kHeader, 1u);
  EXPECT_EQ(U32(kHeader + 4), 0x11110004u);
  EXPECT_EQ(U32(kHeader + 16), 0x82CDED20u + 704);
  EXPECT_EQ(F32(kHeader + 32), -0.25f);
  EXPECT_EQ(F32(kHeader + 36), 0.5f);
  // Racer 0 (state 0) waits on the view's answer, racer 1 (state 7) is drawn, racer 2 is off;
  // object 4 only; the second table's record.
  ASSERT_EQ(sources.size(), 3u);
  EXPECT_EQ(sources[0][2], 11.0f);
  EXPECT_EQ(sources[1][2], 3.5f);
  EXPECT_EQ(sources[2][2], 4.0f);
  EXPECT_EQ(sources[0][3], 0.75f);
  EXPECT_EQ(view.calls()[0].u32(3), 0x82873940u + 11920);
  EXPECT_EQ(order.names.front(), "empty");
  EXPECT_EQ(order.names[1], "material");
  EXPECT_EQ(order.names.back(), "empty");
  EXPECT_EQ(order.names[order.names.size() - 2], "reset");

  view_answer = 1;
  sources.clear();
  Call(ctx, base(), sub_8232F4A8, kHeader, 1u);
  ASSERT_EQ(sources.size(), 4u);
  EXPECT_EQ(sources[0][1], 0.0f) << "racer 0's source vector";

  // Sources off: nothing written or drawn.
  PlaceU8(0x829231CF, 0);
  PlaceU32(kHeader + 16, 0);
  order.names.clear();
  Call(ctx, base(), sub_8232F4A8, kHeader, 1u);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U32(kHeader + 16), 0u);
}

TEST_F(SpritePassTest, GroundQuadOfARacer) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x82000B34, 1.0f);
  PlaceF32(0x8200FE14, 0.125f);
  PlaceF64(0x8200ED18, 1.0);
  PlaceF64(0x8200ED20, 0.5);
  const uint32_t r = racers[1], model = Alloc(7504);
  PlaceVec3(r + 48, 0, 0, 2);  // direction along z: n = (2, 0, 0) -> (1, 0, 0)
  PlaceVec3(r + 64, 5, 6, 7);
  PlaceU32(r + 144, model);
  PlaceU8(model + 9, 1);
  PlaceF32(model + 6504 + 64, 9.0f);
  PlaceF32(model + 6696, 8.0f);
  PlaceVec3(model + 7472, -1, 4, -2);
  PlaceVec3(model + 7488, 1, 4, 2);
  std::vector<float> frame, p1, p2;
  GuestDouble quad{0x8214F000, [&](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 16; ++i)
                       frame.push_back(rex::LoadF32(b, c.r3.u32 + 4 * i));
                     for (uint32_t i = 0; i < 8; ++i)
                       p1.push_back(rex::LoadF32(b, c.r4.u32 + 4 * i));
                     for (uint32_t i = 0; i < 8; ++i)
                       p2.push_back(rex::LoadF32(b, c.r5.u32 + 4 * i));
                   }};
  Call(ctx, base(), sub_8232F1B8, kHeader, 1u);
  ASSERT_EQ(quad.count(), 1u);
  EXPECT_NEAR(frame[0], 1.0f, 1e-6);
  EXPECT_EQ(frame[5], 1.0f);
  EXPECT_NEAR(frame[10], 1.0f, 1e-6) << "m = n x up";
  EXPECT_EQ(frame[12], 5.0f);
  EXPECT_EQ(frame[13], 0.125f);
  EXPECT_EQ(frame[14], 7.0f);
  EXPECT_EQ(p1[1], 0.0f);
  EXPECT_EQ(p1[5], 0.0f);
  EXPECT_EQ(p1[2], -2.0f);
  EXPECT_EQ(p2[2], 8.0f);
  EXPECT_EQ(p2[6], 9.0f);
  EXPECT_EQ(quad.calls()[0].f[1], 1.0);
}

}  // namespace
