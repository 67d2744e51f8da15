// Placed course objects: placement with their spheres and the hit response.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kSet = 0x82CCB1B0;
constexpr uint32_t kDescriptionRoutine = 0x82400F60;

class PlacedObjectTest : public GuestTest {
 protected:
  PlacedObjectTest() {
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8200D660, 2.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x82000B30, 0.0f);
    const uint32_t holder = Alloc(16), handler = Alloc(16), table = Alloc(512);
    description = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, handler);
    PlaceU32(handler, table);
    PlaceU32(table + 4 * 108, kDescriptionRoutine);
    PlaceU8(description + 44, 1);
    d = Alloc(32);
    entries = Alloc(80 * 2);
    transforms = Alloc(64 * 2);
    PlaceU32(d + 8, entries);
    PlaceU32(d + 12, transforms);
    PlaceU16(d + 28, 2);
    PlaceU32(kSet + 44, d);
    PlaceU32(kSet + 48, Alloc(64 * 2));
    stages = Alloc(192 * 4);
    PlaceU32(kSet + 52, stages);
    const uint32_t container = Alloc(80), nodes = Alloc(80 * 4);
    PlaceU32(0x82CDED04, container);
    PlaceU32(container + 60, nodes);
    PlaceU32(container + 64, 0x104);
    PlaceVec3(nodes + 80 * 3 + 16, 6.0f, 0.0f, 8.0f);  // P1 of node 3
    PlaceVec3(nodes + 80 * 3 + 32, 0.0f, 0.0f, 0.0f);  // P2
    for (uint32_t i = 0; i < 2; ++i) {
      PlaceU16(entries + 80 * i + 64, static_cast<uint16_t>(1 - i));
      PlaceU8(entries + 80 * i + 66, 3);
      PlaceU8(entries + 80 * i + 67, 2);
      PlaceVec3(transforms + 64 * i + 48, 100.0f * (i + 1), 0.0f, 0.0f);
    }
  }
  uint32_t description = 0, d = 0, entries = 0, transforms = 0, stages = 0;
  GuestDouble describe{kDescriptionRoutine,
                       [this](PPCContext& c, uint8_t*) { SetResult(c, description); }};
};

TEST_F(PlacedObjectTest, PlacementWithSpheres) {
  std::vector<float> centres;
  GuestDouble sphere{0x8234DD70, [&](PPCContext& c, uint8_t* b) {
                       for (uint32_t k = 0; k < 3; ++k)
                         centres.push_back(rex::LoadF32(b, c.r5.u32 + 4 * k));
                     }};
  GuestDouble register_entry{0x82276280};
  Call(ctx, base(), sub_820D31E0, kSet);
  ASSERT_EQ(sphere.count(), 2u);
  EXPECT_EQ(sphere.calls()[0].u32(3), kSet + 640);
  EXPECT_EQ(sphere.calls()[0].u32(4), entries);
  EXPECT_EQ(sphere.calls()[0].u32(7), entries);
  EXPECT_EQ(sphere.calls()[0].f[1], 5.0) << "|P1 - P2| x 0.5";
  // Entry 0 uses transform 1: centre = P2 + 0.5 (P1 - P2) + (200, 0, 0).
  EXPECT_EQ(centres[0], 203.0f);
  EXPECT_EQ(centres[2], 4.0f);
  EXPECT_EQ(centres[3], 103.0f);
  EXPECT_EQ(register_entry.calls()[0].u32(5), transforms + 64);
  EXPECT_EQ(U8(entries + 67), 0u) << "stages reset";
  EXPECT_EQ(U16(kSet + 56), 2u);
  EXPECT_EQ(U8(kSet + 60), 4u);
  EXPECT_EQ(F32(U32(kSet + 48) + 64 + 48), 200.0f);

  PlaceU8(description + 44, 0);
  PlaceU16(kSet + 56, 9);
  Call(ctx, base(), sub_820D31E0, kSet);
  EXPECT_EQ(U16(kSet + 56), 9u) << "no placed objects in this world";
}

TEST_F(PlacedObjectTest, HitsRaiseTheStageUnderTheCooldown) {
  const uint32_t object = Alloc(700), h = entries, vector = Alloc(16), e = Alloc(0x76430);
  PlaceU32(object + 640, h);
  PlaceU8(h + 67, 0);
  PlaceU16(stages + 192 * 3 + 112 + 48, 4);  // stage 2 is flagged
  GuestDouble effect{0x8215D740};
  GuestDouble remove{0x820BC6D0};
  // The stage entry of a record and its flag, as their routines give them.
  GuestDouble stage_entry{0x822D4E40, [](PPCContext& c, uint8_t*) {
                            SetResult(c, c.r4.u32 <= 2 ? c.r3.u32 + 56 * c.r4.u32 : 0);
                          }};
  GuestDouble stage_flag{0x822D4DE8, [](PPCContext& c, uint8_t* b) {
                           SetResult(c, (rex::LoadU16(b, c.r3.u32 + 48) & 4) != 0 ? 1 : 0);
                         }};
  auto hit = [&](float now, float strength) {
    PlaceF32(0x82846660, now);
    Call(ctx, base(), sub_820CAD88, e, object, vector, strength);
  };
  PlaceF32(0x82CD31A0 + 4, -10.0f);
  hit(5.0f, 1.0f);
  EXPECT_EQ(U8(h + 67), 0u) << "too weak";
  hit(5.0f, 3.0f);
  EXPECT_EQ(U8(h + 67), 1u);
  EXPECT_EQ(F32(0x82CD31A0 + 4), 5.0f);
  EXPECT_EQ(effect.count(), 0u);
  hit(5.5f, 3.0f);
  EXPECT_EQ(U8(h + 67), 1u) << "within the cooldown";
  hit(6.5f, 3.0f);
  EXPECT_EQ(U8(h + 67), 2u);
  ASSERT_EQ(effect.count(), 1u);
  EXPECT_EQ(effect.calls()[0].u32(3), e + 0x75BD0);
  EXPECT_EQ(effect.calls()[0].u32(5), vector);
  EXPECT_EQ(effect.calls()[0].u32(9), h);
  EXPECT_EQ(remove.calls()[0].u32(3), kSet);
  EXPECT_EQ(remove.calls()[0].u32(4), h);
  EXPECT_EQ(stage_entry.calls()[0].u32(3), stages + 192 * 3);
  EXPECT_EQ(stage_entry.calls()[0].u32(4), 1u);
}

}  // namespace
