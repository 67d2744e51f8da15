// Sound requests of contacts and objects.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class SoundRequestTest : public GuestTest {
 protected:
  SoundRequestTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82009594, 5.0f);
    contact = Alloc(48);
    PlaceF32(contact + 32, 0.75f);
    for (uint32_t i = 0; i < 2; ++i) {
      entities[i] = Alloc(16);
      objects[i] = Alloc(820);
      PlaceU32(entities[i] + 8, objects[i]);
    }
  }
  uint32_t contact = 0, entities[2] = {}, objects[2] = {};
  uint32_t request_class = 0, request_id = 0, part_class = 0;
  GuestDouble fill_speed{0x822BB310, [this](PPCContext& c, uint8_t* b) {
                           request_class = rex::LoadU32(b, c.r3.u32);
                           part_class = rex::LoadU32(b, c.r3.u32 + 48);
                           request_id = rex::LoadU32(b, c.r4.u32);
                         }};
  GuestDouble queue_speed{0x822CE270};
  GuestDouble fill_point{0x822BC0B0, [this](PPCContext& c, uint8_t* b) {
                           request_class = rex::LoadU32(b, c.r3.u32);
                           request_id = rex::LoadU32(b, c.r4.u32);
                         }};
  GuestDouble queue_point{0x822C8768};
  GuestDouble own_sound{0x820B5710};
  GuestDouble sound_index{0x82233990, [](PPCContext& c, uint8_t*) { SetResult(c, 4); }};
};

TEST_F(SoundRequestTest, SpeedContactAboveTheThreshold) {
  struct Case {
    const char* what;
    int8_t kind_a, kind_b;
    float speed_a, speed_b;
    uint8_t select;
    bool request;
    float intensity;
    uint32_t id;
  } cases[] = {
      {"both at the threshold", 0, 0, 5.0f, 5.0f, 0, false, 0, 0},
      {"B just above", 0, 0, 2.0f, 5.5f, 0, true, 5.5f, 9},
      {"A faster", 0, 0, 9.0f, 5.5f, 1, true, 9.0f, 20},
      {"kind 3 reads no speed", 3, 0, 9.0f, 1.0f, 0, false, 0, 0},
      {"kind 6 on B", 0, 6, 6.0f, 50.0f, 0, true, 6.0f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(entities[0] + 12, static_cast<uint8_t>(c.kind_a));
    PlaceU8(entities[1] + 12, static_cast<uint8_t>(c.kind_b));
    PlaceF32(objects[0] + 188, c.speed_a);
    PlaceF32(objects[1] + 188, c.speed_b);
    PlaceU8(objects[1] + 599, c.select);
    PlaceU8(objects[0] + 599, 1 - c.select);  // A's byte never counts
    const size_t before = queue_speed.count();
    Call(ctx, base(), sub_820CAF28, 0u, entities[0], entities[1], contact);
    ASSERT_EQ(queue_speed.count() - before, c.request ? 1u : 0u);
    if (!c.request) continue;
    const auto& fill = fill_speed.calls().back();
    EXPECT_EQ(fill.u32(5), contact);
    EXPECT_EQ(fill.u32(8), 0u);
    EXPECT_EQ(static_cast<float>(fill.f[1]), c.intensity);
    EXPECT_EQ(fill.f[2], 0.75);
    EXPECT_EQ(request_class, 0x8200FDD8u);
    EXPECT_EQ(part_class, 0x8200ED6Cu);
    EXPECT_EQ(request_id, c.id);
    EXPECT_EQ(queue_speed.calls().back().u32(3), 0x8267E5F0u);
    EXPECT_EQ(queue_speed.calls().back().u32(4), fill.u32(3));
  }
}

TEST_F(SoundRequestTest, MaterialContactOrOwnSound) {
  GuestDouble sub_entry{0x822D4E40, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40001000); }};
  const uint32_t material_record = Alloc(80), material = Alloc(192);
  PlaceU32(objects[1] + 640, material_record);
  PlaceU8(material_record + 67, 2);
  Call(ctx, base(), sub_820CB060, 0x1234u, 0u, objects[1], contact, material);
  EXPECT_EQ(sub_entry.calls()[0].u32(3), material);
  EXPECT_EQ(sub_entry.calls()[0].u32(4), 2u);
  ASSERT_EQ(fill_point.count(), 1u);
  EXPECT_EQ(fill_point.calls()[0].u32(7), 0x40001000u);
  EXPECT_EQ(request_id, 33u);
  EXPECT_EQ(request_class, 0x8200FDC4u);
  EXPECT_EQ(queue_point.count(), 1u);

  Call(ctx, base(), sub_820CB060, 0x1234u, 0u, objects[1], contact, 0u);
  EXPECT_EQ(own_sound.count(), 0u) << "no own sound set";
  PlaceU32(objects[1] + 800, 1);
  PlaceU8(objects[1] + 810, 7);
  Call(ctx, base(), sub_820CB060, 0x1234u, 0u, objects[1], contact, 0u);
  ASSERT_EQ(own_sound.count(), 1u);
  EXPECT_EQ(own_sound.calls()[0].u32(3), 0x1234u);
  EXPECT_EQ(own_sound.calls()[0].u32(4), 7u);
  EXPECT_EQ(own_sound.calls()[0].u32(5), 4u);
  EXPECT_EQ(own_sound.calls()[0].u32(6), contact);
  EXPECT_EQ(own_sound.calls()[0].f[1], 0.75);
}

TEST_F(SoundRequestTest, ObjectSoundOfTheFrame) {
  GuestDouble float_routine{0x820B43B8};
  PlaceVec3(objects[0] + 352, 1.0f, 2.0f, 3.0f);
  PlaceF32(objects[0] + 404, 0.5f);
  PlaceU8(objects[0] + 810, 3);
  float x = 0;
  GuestDouble sound{0x820B5710,
                    [&](PPCContext& c, uint8_t* b) { x = rex::LoadF32(b, c.r6.u32 + 4); }};
  Call(ctx, base(), sub_820CB998, 0x55u, 0u, objects[0]);
  EXPECT_EQ(float_routine.calls()[0].u32(3), 0x55u);
  EXPECT_EQ(float_routine.calls()[0].u32(4), objects[0]);
  EXPECT_EQ(float_routine.calls()[0].u32(5), 0x825E6BD0u);
  ASSERT_EQ(sound.count(), 1u);
  EXPECT_EQ(sound.calls()[0].u32(4), 3u);
  EXPECT_NE(sound.calls()[0].u32(6), objects[0] + 352) << "a copy of the point";
  EXPECT_EQ(x, 2.0f);
  EXPECT_EQ(sound.calls()[0].f[1], 0.5);
}

}  // namespace
