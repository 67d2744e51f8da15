// The distance-faded sprite spray: the fade by distance, the carried sprite count, the rings of
// the count, each sprite's velocity kept off the back of the direction, and the closing shape.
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

class SpriteSprayTest : public GuestTest {
 protected:
  SpriteSprayTest() {
    const std::pair<uint32_t, float> constants[] = {
        {0x82000B30, 0.0f},  {0x82000B34, 1.0f},  {0x820063D4, 0.5f},  {0x8200F990, 1.5f},
        {0x8200FDA4, 100.f}, {0x8202C4E4, 0.25f}, {0x8202C4EC, 0.75f}, {0x8200D6E8, 1.25f},
        {0x8200FD98, 1.75f}, {0x8200F970, 0.5f},  {0x8200D8B4, 0.5f},  {0x8200D778, 3.0f},
        {0x8200D594, 0.0f}};
    for (const auto& [a, v] : constants) PlaceF32(a, v);
    PlaceF32(kContext + 484384, 7.0f);
    PlaceF32(kContext + 484388, 0.5f);
    PlaceU32(kContext + 484328, 0x11112222);
    PlaceU32(kContext + 484332, 0x33334444);
    PlaceVec3(0x8268E5F0, 0, 2, 0);
    centre = Alloc(16);
    a = Alloc(16);
    b = Alloc(16);
    table = Alloc(16);
    PlaceVec3(centre, 5, 5, 5);
    PlaceF32(table, 2);
    PlaceF32(table + 4, 6);
    PlaceF32(table + 8, 1);
    PlaceF32(table + 12, 3);
  }
  void Spray(float rate, uint8_t flag) {
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = centre;
    ctx.r5.u64 = a;
    ctx.r6.u64 = b;
    ctx.r7.u64 = 0x8268E5F0;
    ctx.r10.u64 = 0xFFFFFF00u | flag;
    ctx.f1.f64 = rate;
    ctx.f2.f64 = 0.875;
    sub_820CA900(ctx, base());
  }

  uint32_t centre = 0, a = 0, b = 0, table = 0;
  GuestDouble box{0x820B0758, [](PPCContext& c, uint8_t* m) {
                    for (uint32_t i = 0; i < 3; ++i) rex::StoreF32(m, c.r3.u32 + 4 * i, 0.0f);
                  }};
  std::vector<std::vector<float>> velocities;
  GuestDouble queue{
      0x8214DF38, [this](PPCContext& c, uint8_t* m) {
        velocities.push_back({rex::LoadF32(m, c.r5.u32), rex::LoadF32(m, c.r5.u32 + 4),
                              rex::LoadF32(m, c.r5.u32 + 8)});
      }};
  std::vector<uint8_t> shape_flags;
  GuestDouble shape{0x820B31D0, [this](PPCContext& c, uint8_t* m) {
                      shape_flags.push_back(rex::LoadU8(m, c.r1.u32 + 95));
                    }};
};

TEST_F(SpriteSprayTest, FadeFollowsTheLongerVectorThroughTheTable) {
  GuestDouble spray(0x820CA900);
  struct Case {
    float az, by;
    double rate;
  };
  // Base rate 2; fade scale 0.5; near 2 -> 1, far 6 -> 3.
  const Case cases[] = {{1, 1.5f, 0.0}, {1, 3, 1.5}, {4, 1, 2.0}, {1, 8, 3.0}, {1, 6, 3.0}};
  for (const Case& k : cases) {
    PlaceVec3(a, 0, 0, k.az);
    PlaceVec3(b, 0, k.by, 0);
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = centre;
    ctx.r5.u64 = a;
    ctx.r6.u64 = b;
    ctx.r7.u64 = table;
    ctx.r10.u64 = 0x5A;
    ctx.f1.f64 = 0.625;
    ctx.f2.f64 = 2.0;
    sub_820CCD28(ctx, base());
    const auto& c = spray.calls().back();
    EXPECT_EQ(c.f[1], k.rate) << k.az << "/" << k.by;
    EXPECT_EQ(c.f[2], 0.625);
    EXPECT_EQ(c.u32(7), 0x8268E5F0u);
    EXPECT_EQ(c.u32(10), 0x5Au);
    EXPECT_EQ(c.u32(4), centre);
  }
}

TEST_F(SpriteSprayTest, TheCarriedFractionAddsUpOverCalls) {
  PlaceF32(0x825E6DDC, 0.0f);
  std::vector<size_t> counts;
  for (int i = 0; i < 5; ++i) {
    velocities.clear();
    Spray(0.4f, 0);
    counts.push_back(velocities.size());
  }
  EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 1, 0, 1}));
  EXPECT_EQ(shape.count(), 5u);
}

TEST_F(SpriteSprayTest, TheFlagAddsASecondCountWhoseSpritesAreMarked) {
  PlaceF32(0x825E6DDC, 0.0f);
  Spray(2.0f, 1);  // two, then 2 * 1.5 = 3 more
  ASSERT_EQ(queue.count(), 5u);
  std::vector<uint32_t> marks;
  for (const auto& c : queue.calls()) marks.push_back(c.u32(8));
  EXPECT_EQ(marks, (std::vector<uint32_t>{1, 1, 0, 0, 0}));
  const auto& c = queue.calls()[0];
  EXPECT_EQ(c.u32(3), kContext + 298640);
  EXPECT_EQ(c.f[1], 7.0);
  EXPECT_EQ(c.f[2], 0.875);
  EXPECT_EQ(shape_flags, (std::vector<uint8_t>{1}));
}

TEST_F(SpriteSprayTest, VelocityIsKeptOffTheBackOfTheDirection) {
  // Draws of 0: each sprite starts from A scaled by the area size 0.5; N = (0, 1, 0).
  struct Case {
    float ay;
    std::vector<float> velocity;
  };
  const Case cases[] = {{-2, {0.5f, 0, 0}}, {2, {0.5f, 1, 0}}, {0, {0.5f, 0, 0}}};
  for (const Case& k : cases) {
    velocities.clear();
    PlaceF32(0x825E6DDC, 0.0f);
    PlaceVec3(a, 1, k.ay, 0);
    Spray(1.0f, 0);
    ASSERT_EQ(velocities.size(), 1u);
    EXPECT_EQ(velocities[0], k.velocity) << k.ay;
  }
}

TEST_F(SpriteSprayTest, NoSpritesLeavesTheSeedButStillDrawsTheShape) {
  PlaceF32(0x825E6DDC, 0.0f);
  Spray(0.5f, 0);
  EXPECT_EQ(queue.count(), 0u);
  EXPECT_EQ(U32(kContext + 484328), 0x11112222u);
  EXPECT_EQ(U32(kContext + 484332), 0x33334444u);
  ASSERT_EQ(shape.count(), 1u);
  const auto& c = shape.calls()[0];
  EXPECT_EQ(c.u32(3), kContext);
  EXPECT_EQ(c.u32(4), centre);
  EXPECT_EQ(c.u32(5), a);
  EXPECT_EQ(c.u32(6), b);
  EXPECT_EQ(c.u32(7), 0u);
  EXPECT_EQ(c.u32(8), 0x8268E5F0u);
  EXPECT_EQ(c.u32(9), 0u);
  EXPECT_EQ(c.f[1], 1.5);
  EXPECT_EQ(c.f[2], 0.875);
  EXPECT_EQ(shape_flags, (std::vector<uint8_t>{0}));
  Spray(-3.0f, 0);
  EXPECT_EQ(queue.count(), 0u) << "a negative rate queues nothing";
}

}  // namespace
