// Effects of an object's event slots (burst, streak and sound by slot type) and of its flagged
// elements.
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

struct Vec {
  float x, y, z;
  bool operator==(const Vec&) const = default;
};
Vec Read(uint8_t* b, uint32_t a) {
  return {rex::LoadF32(b, a), rex::LoadF32(b, a + 4), rex::LoadF32(b, a + 8)};
}

class SlotEffectsTest : public GuestTest {
 protected:
  SlotEffectsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200D6A4, 0.875f);
    PlaceF32(0x8200D650, 0.5f);
    PlaceF32(0x82010C94, 3.0f);
    PlaceF32(kContext + 484388, 0.25f);
    object = Alloc(2672);
    model = Alloc(160);
    definition = Alloc(8704);
    aux = Alloc(13024);
    elements = Alloc(48 * 10);
    PlaceU32(object + 2660, model);
    PlaceU32(object + 2664, aux);
    PlaceU32(model + 128, definition);
    PlaceU32(definition + 8636, elements);
    PlaceVec3(object + 176, 2, 4, -6);
    // Object frame: rows (0,1,0), (1,0,0), (0,0,1), at (10, 0, 0).
    PlaceVec3(model, 0, 1, 0);
    PlaceVec3(model + 16, 1, 0, 0);
    PlaceVec3(model + 32, 0, 0, 1);
    PlaceVec3(model + 48, 10, 0, 0);
    // Part frame of slot 3 (frame 15): rows (1,2,3), (4,5,6), (7,8,9), at (1, 2, 3).
    const uint32_t part = aux + 64 * 15;
    PlaceVec3(part, 1, 2, 3);
    PlaceVec3(part + 16, 4, 5, 6);
    PlaceVec3(part + 32, 7, 8, 9);
    PlaceVec3(part + 48, 1, 2, 3);
  }
  void RunSlot(uint32_t type) {
    PlaceU32(definition + 6192 + 4 * 3, type);
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = object;
    ctx.r5.u64 = 3;
    sub_820C9710(ctx, base());
  }

  uint32_t object = 0, model = 0, definition = 0, aux = 0, elements = 0;
  std::vector<Vec> burst_points, burst_directions, burst_velocities, streak_velocities;
  std::vector<uint32_t> sound_ids, sound_classes, stack_args;
  GuestDouble burst{0x820B2790, [this](PPCContext& c, uint8_t* b) {
                      burst_points.push_back(Read(b, c.r4.u32));
                      burst_directions.push_back(Read(b, c.r5.u32));
                      burst_velocities.push_back(Read(b, c.r6.u32));
                      stack_args = {rex::LoadU32(b, c.r1.u32 + 84), rex::LoadU8(b, c.r1.u32 + 95),
                                    rex::LoadU8(b, c.r1.u32 + 103)};
                      EXPECT_EQ(rex::LoadF32(b, c.r9.u32), 0.0f);
                      EXPECT_EQ(rex::LoadF32(b, c.r9.u32 + 4), 1.0f);
                    }};
  GuestDouble streak{0x820B31D0, [this](PPCContext& c, uint8_t* b) {
                       streak_velocities.push_back(Read(b, c.r6.u32));
                       streak_velocities.push_back(Read(b, c.r8.u32));
                     }};
  GuestDouble fill{0x822BBE28, [this](PPCContext& c, uint8_t* b) {
                     sound_ids.push_back(rex::LoadU32(b, c.r4.u32));
                     sound_classes = {rex::LoadU32(b, c.r3.u32), rex::LoadU32(b, c.r3.u32 + 32),
                                      rex::LoadU8(b, c.r3.u32 + 44), rex::LoadU32(b, c.r3.u32 + 48),
                                      rex::LoadU8(b, c.r3.u32 + 60)};
                   }};
  GuestDouble queue{0x822C86C0};
  GuestDouble spray{0x820B1C70};
};

TEST_F(SlotEffectsTest, SlotTypesPickTheAxisAndTheSound) {
  struct Case {
    uint32_t type;
    Vec direction;
    uint32_t sound;
  };
  const Case cases[] = {
      {0, {-1, -2, -3}, 25}, {1, {1, 2, 3}, 25}, {9, {7, 8, 9}, 26}, {10, {-7, -8, -9}, 26}};
  for (const Case& k : cases) {
    burst_directions.clear();
    sound_ids.clear();
    RunSlot(k.type);
    ASSERT_EQ(burst_directions.size(), 1u) << k.type;
    EXPECT_EQ(burst_directions[0], k.direction) << k.type;
    ASSERT_EQ(sound_ids.size(), 1u) << k.type;
    EXPECT_EQ(sound_ids[0], k.sound) << k.type;
  }
}

TEST_F(SlotEffectsTest, ASlotDrawsItsBurstAndStreakAtThePartAndQueuesItsSound) {
  RunSlot(1);
  // Part position (1, 2, 3) in the object frame: 1·(0,1,0) + 2·(1,0,0) + 3·(0,0,1) + (10,0,0).
  EXPECT_EQ(burst_points[0], (Vec{12, 1, 3}));
  EXPECT_EQ(burst_velocities[0], (Vec{2, 4, -6}));
  const auto& b = burst.calls()[0];
  EXPECT_EQ(b.u32(3), kContext);
  EXPECT_EQ(b.u32(7), 11u);
  EXPECT_EQ(b.f[1], 0.875);
  EXPECT_EQ(b.f[2], 1.0);
  EXPECT_EQ(stack_args, (std::vector<uint32_t>{0, 1, 1}));
  const auto& s = streak.calls()[0];
  EXPECT_EQ(s.u32(3), kContext);
  EXPECT_EQ(s.u32(4), b.u32(4));
  EXPECT_EQ(s.u32(5), b.u32(5));
  EXPECT_EQ(s.u32(7), 0u);
  EXPECT_EQ(s.u32(9), 2u);
  EXPECT_EQ(s.f[1], 0.875);
  EXPECT_EQ(s.f[2], 1.0);
  EXPECT_EQ(streak_velocities, (std::vector<Vec>{{1, 2, -3}, {1, 2, -3}}));
  EXPECT_EQ(sound_classes, (std::vector<uint32_t>{0x82010C80, 0x8200ED6C, 0, 0x8200ED6C, 0}));
  EXPECT_EQ(fill.calls()[0].u32(5), object);
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.calls()[0].u32(3), 0x8267E5F0u);
  EXPECT_EQ(queue.calls()[0].u32(4), fill.calls()[0].u32(3));
}

TEST_F(SlotEffectsTest, OtherSlotTypesDrawAndSoundNothing) {
  for (uint32_t type : {2u, 5u, 8u, 11u, 0xFFFFFFFFu}) RunSlot(type);
  EXPECT_EQ(burst.count() + streak.count() + fill.count() + queue.count(), 0u);
}

TEST_F(SlotEffectsTest, FlaggedElementsDrawAFixedVelocitySprayUpToTheEighth) {
  PlaceU8(definition + 8678, 10);
  PlaceU8(aux + 12894, 0x85);  // elements 0, 2 and 7
  for (uint32_t k = 0; k < 10; ++k) PlaceVec3(elements + 48 * k, static_cast<float>(k), 0, 0);
  std::vector<Vec> points;
  std::vector<uint32_t> carries, flags;
  GuestDouble spray_here(0x820B1C70, [&](PPCContext& c, uint8_t* b) {
    points.push_back(Read(b, c.r4.u32));
    carries.push_back(rex::LoadU32(b, c.r1.u32 + 84));
    flags.push_back(rex::LoadU8(b, c.r1.u32 + 95) * 16u + rex::LoadU8(b, c.r1.u32 + 103));
  });
  const auto run = [&] {
    ctx.r3.u64 = kContext;
    ctx.r4.u64 = object;
    ctx.r6.u64 = 0x40005550;
    ctx.f1.f64 = 0.375;
    sub_820C9AE8(ctx, base());
  };
  run();
  EXPECT_EQ(points, (std::vector<Vec>{{10, 0, 0}, {10, 2, 0}, {10, 7, 0}}));
  ASSERT_EQ(spray_here.count(), 3u);
  const auto& c = spray_here.calls()[0];
  EXPECT_EQ(c.u32(3), kContext);
  EXPECT_EQ(c.u32(5), 0x82AB1DF0u);
  EXPECT_EQ(c.u32(6), 0x82AB1DF0u);
  EXPECT_EQ(c.u32(7), 10u);
  EXPECT_EQ(c.u32(9), 0x40005550u);
  EXPECT_EQ(c.f[1], 0.375);
  EXPECT_EQ(c.f[2], 0.75);
  EXPECT_EQ(carries[0], 0x8281E54Eu);
  EXPECT_EQ(flags[0], 1u) << "argument 10 is 0, argument 11 is 1";

  // Ten elements with every bit set still draw only eight; none at all with n = 0.
  PlaceU8(aux + 12894, 0xFF);
  run();
  EXPECT_EQ(spray_here.count(), 3u + 8u);
  PlaceU8(definition + 8678, 0);
  run();
  EXPECT_EQ(spray_here.count(), 11u);
}

}  // namespace
