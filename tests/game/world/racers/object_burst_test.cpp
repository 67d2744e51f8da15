// The whole-object burst: effects at every element with sizes by count, the group effects and
// the sound.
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

// An object at (100, 0, 0) with identity axes.
class ObjectBurstTest : public GuestTest {
 protected:
  ObjectBurstTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D650, 0.5f);
    PlaceF32(0x82010BF4, 2.0f);
    PlaceF32(0x8200F984, 0.9f);
    PlaceF64(0x82010F18, 0.875);
    PlaceF32(0x82010F08, 1.0f);
    PlaceF32(0x8200F998, 0.6f);
    PlaceF64(0x82010F10, 0.5);
    PlaceF32(0x8200D6A4, 1.0f);
    PlaceF32(0x8200D6F0, 0.3f);
    PlaceF64(0x82010F00, 0.25);
    object = Alloc(2700);
    model = Alloc(144);
    def = Alloc(8680);
    aux = Alloc(2700);
    PlaceU32(object + 2660, model);
    PlaceU32(object + 2664, aux);
    PlaceU32(model + 128, def);
    PlaceVec3(model, 1.0f, 0.0f, 0.0f);
    PlaceVec3(model + 16, 0.0f, 1.0f, 0.0f);
    PlaceVec3(model + 32, 0.0f, 0.0f, 1.0f);
    PlaceVec3(model + 48, 100.0f, 0.0f, 0.0f);
    PlaceF32(aux + 2668, 0.5f);
    for (uint32_t k : {8616u, 8620u, 8632u}) {
      const uint32_t list = Alloc(48 * 8);
      for (uint32_t j = 0; j < 8; ++j) PlaceVec3(list + 48 * j, float(j), 2.0f, 0.0f);
      PlaceU32(def + k, list);
    }
  }
  void Run(uint8_t a, uint8_t b1, uint8_t b2) {
    PlaceU8(def + 8677, a);
    PlaceU8(def + 8673, b1);
    PlaceU8(def + 8674, b2);
    first.clear();
    second.clear();
    sounds.clear();
    GuestDouble spray(0x820B2790, [&](PPCContext& c, uint8_t* b) {
      first.push_back(
          {static_cast<float>(c.r7.u32), rex::LoadF32(b, c.r4.u32), static_cast<float>(c.f1.f64)});
    });
    GuestDouble segment(0x820B31D0, [&](PPCContext& c, uint8_t*) {
      second.push_back({static_cast<float>(c.f1.f64), static_cast<float>(c.f2.f64)});
    });
    GuestDouble fill(0x822BBE28, [&](PPCContext& c, uint8_t* b) {
      EXPECT_EQ(rex::LoadU32(b, c.r3.u32), 0x82010C80u);
      EXPECT_EQ(c.r5.u32, object);
      sounds.push_back(rex::LoadU32(b, c.r4.u32));
    });
    GuestDouble queue(0x822C86C0,
                      [&](PPCContext& c, uint8_t*) { EXPECT_EQ(c.r3.u32, 0x8267E5F0u); });
    Call(ctx, base(), sub_820DF810, 0x827A7DD0u, object, 0x4444u);
  }
  uint32_t object = 0, model = 0, def = 0, aux = 0;
  std::vector<std::vector<float>> first, second;
  std::vector<uint32_t> sounds;
};

TEST_F(ObjectBurstTest, SizesShrinkWithTheElementCountUntilBelowTheirLimits) {
  Run(0, 0, 0);
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(sounds, std::vector<uint32_t>{25});
  // One element: s = 1, sizes 2 and 1 are at or above their limits: the fixed values.
  Run(1, 0, 0);
  EXPECT_EQ(first, (std::vector<std::vector<float>>{{11, 100, 0.875f}}));
  EXPECT_EQ(second, (std::vector<std::vector<float>>{{0.5f, 2.5f}}));  // (2 + 0.5) - 0
  // Four elements: s = 0.25, sizes 0.5 and 0.25 below their limits.
  Run(4, 0, 0);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[3], (std::vector<float>{11, 103, 0.5f}));
  EXPECT_EQ(second[3], (std::vector<float>{0.25f, 2.5f}));
}

TEST_F(ObjectBurstTest, TheGroupsAreDrawnByTheirOwnCounts) {
  Run(0, 0, 4);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0], (std::vector<float>{12, 100, 0.25f}));  // size 1/4 below 0.3
  Run(0, 2, 1);
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[2][1], 100.0f);  // group 2's first element after group 1's two
  EXPECT_EQ(first[1][1], 101.0f);
  Run(0, 200, 56);  // a sum of 256 counts as none
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(sounds, std::vector<uint32_t>{25});
}

}  // namespace
