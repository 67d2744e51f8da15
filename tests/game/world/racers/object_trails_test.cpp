// Trail particles behind a moving object: the box points along the velocity or the forward axis,
// and the model's emitter points each with its own carry byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kSet = 0x827A7DD0;

struct Emission {
  std::vector<float> from, back, direction;
  uint32_t type, carry;
  float length, second, third;
};

// The object sits at (100, 0, 0) with identity axes; the frame step is 0.5.
class ObjectTrailsTest : public GuestTest {
 protected:
  ObjectTrailsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200F9D8, 1.0f);   // slow below this speed; shortest list segment
    PlaceF32(0x8200FDBC, 0.25f);  // shortest box segment
    PlaceF32(0x8200ED80, 0.25f);
    PlaceF32(0x8200D878, 0.75f);
    PlaceF32(0x82002C04, 2.0f);
    PlaceF32(0x8202C4F0, 0.125f);
    PlaceF32(0x8200FA08, 3.0f);
    PlaceF32(kSet + 0x76424, 0.5f);
    object = Alloc(6920);
    player = Alloc(19200);
    const uint32_t instance = Alloc(144);
    model = Alloc(8680);
    PlaceU32(object + 6912, player);
    PlaceU32(object + 2660, instance);
    PlaceU32(instance + 128, model);
    PlaceVec3(instance, 1.0f, 0.0f, 0.0f);
    PlaceVec3(instance + 16, 0.0f, 1.0f, 0.0f);
    PlaceVec3(instance + 32, 0.0f, 0.0f, 1.0f);
    PlaceVec3(instance + 48, 100.0f, 0.0f, 0.0f);
    PlaceVec3(model + 7472, -1.0f, 0.0f, -2.0f);
    PlaceVec3(model + 7488, 1.0f, 4.0f, 2.0f);
  }
  std::vector<Emission> Run() {
    std::vector<Emission> out;
    GuestDouble emitter(0x820CA1A0, [&](PPCContext& x, uint8_t* b) {
      const auto vec = [b](uint32_t at) {
        return std::vector<float>{rex::LoadF32(b, at), rex::LoadF32(b, at + 4),
                                  rex::LoadF32(b, at + 8)};
      };
      EXPECT_EQ(x.r3.u32, kSet);
      EXPECT_EQ(rex::LoadF32(b, x.r10.u32 + 4), 0.5f);
      const auto from = vec(x.r4.u32), to = vec(x.r5.u32);
      out.push_back({from,
                     {from[0] - to[0], from[1] - to[1], from[2] - to[2]},
                     vec(x.r6.u32),
                     x.r7.u32,
                     rex::LoadU32(b, x.r1.u32 + 0x54) - (kSet + 0x76438),
                     static_cast<float>(x.f1.f64),
                     static_cast<float>(x.f2.f64),
                     static_cast<float>(x.f3.f64)});
      EXPECT_EQ(rex::LoadU8(b, x.r1.u32 + 0x5F), 0);
      EXPECT_EQ(rex::LoadU8(b, x.r1.u32 + 0x67), 0);
    });
    Call(ctx, base(), sub_820DE5E0, kSet, object);
    return out;
  }
  uint32_t object = 0, player = 0, model = 0;
};

TEST_F(ObjectTrailsTest, ASlowBoxObjectTrailsAlongItsForwardAxisWithOneCarryByte) {
  PlaceU8(object + 624, 1);
  PlaceVec3(object + 176, 0.5f, 0.0f, 0.0f);  // below the slow speed
  const auto out = Run();
  ASSERT_EQ(out.size(), 3u);
  // p1 = (-1 * 0 + 1, 0 * 0.25 + 4 * 0.75, -2 * 2) and so on, moved to (100, 0, 0).
  const std::vector<std::vector<float>> from = {{101, 3, -4}, {99, 3, -4}, {100, 8, 1.5f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].from, from[i]);
    EXPECT_EQ(out[i].back, (std::vector<float>{0, 0, 0.5f}));
    EXPECT_EQ(out[i].direction, (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(out[i].type, 17u);
    EXPECT_EQ(out[i].carry, 0u);
    EXPECT_EQ(out[i].length, 0.5f);
    EXPECT_EQ(out[i].third, 1.0f);
  }
  // Too short a segment emits nothing; an out-of-play racer emits nothing at all.
  PlaceF32(0x8200FDBC, 0.5f);
  EXPECT_TRUE(Run().empty());
  PlaceF32(0x8200FDBC, 0.25f);
  PlaceU8(player + 15219, 1);
  EXPECT_TRUE(Run().empty());
}

TEST_F(ObjectTrailsTest, EmitterPointsTakeTheirCarryBytesFromTheHighestDown) {
  PlaceU8(object + 624, 0);
  PlaceVec3(object + 176, 6.0f, 0.0f, 8.0f);  // moves 5 in the half step
  const uint32_t list = Alloc(48 * 3);
  PlaceU32(model + 8636, list);
  PlaceU8(model + 8678, 3);
  for (uint32_t j = 0; j < 3; ++j) PlaceVec3(list + 48 * j, float(j), 0.0f, 0.0f);
  auto out = Run();
  ASSERT_EQ(out.size(), 3u);
  for (uint32_t j = 0; j < 3; ++j) {
    EXPECT_EQ(out[j].from, (std::vector<float>{100.0f + j, 0, 0}));
    EXPECT_EQ(out[j].back, (std::vector<float>{3, 0, 4}));
    EXPECT_EQ(out[j].type, 18u);
    EXPECT_EQ(out[j].carry, 2 - j);
    EXPECT_EQ(out[j].length, 5.0f);
    EXPECT_EQ(out[j].third, 3.0f);
  }
  // A list longer than the carry bytes emits only for the points that have one.
  const uint32_t long_list = Alloc(48 * 60);
  PlaceU32(model + 8636, long_list);
  PlaceU8(model + 8678, 60);
  out = Run();
  ASSERT_EQ(out.size(), 56u);
  EXPECT_EQ(out.front().carry, 55u);
  EXPECT_EQ(out.back().carry, 0u);
  // Slower than the shortest segment: nothing.
  PlaceU8(model + 8678, 3);
  PlaceU32(model + 8636, list);
  PlaceVec3(object + 176, 1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(Run().empty());
}

}  // namespace
