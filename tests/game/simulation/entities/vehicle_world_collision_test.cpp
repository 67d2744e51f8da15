// Vehicle world collision on a fixture of one floor and one wall triangle: the skip flags, the
// special surface latch, the floor-only contact and the crash decision with its event.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kFloorLimit = 0x82010CBC;

// The per-triangle test as its description says: a triangle whose normal's y lies above the
// floor limit counts as a floor contact at its first vertex, any other as a wall contact; every
// contact adds its normal, wall normals widen the minimum and maximum, and a code replaces the
// stored one when that is 0 or the new low byte is smaller.
void TriangleTest(PPCContext& c, uint8_t* b) {
  const uint32_t tri = c.r4.u32, q = c.r6.u32;
  const uint16_t code = static_cast<uint16_t>(c.r5.u32);
  const rex::Vec3f normal = rex::LoadVec3(b, tri + 48), a = rex::LoadVec3(b, tri);
  const auto add = [&](uint32_t slot, rex::Vec3f v) {
    rex::Vec3f s = rex::LoadVec3(b, q + slot);
    rex::StoreVec3(b, q + slot, {s.x + v.x, s.y + v.y, s.z + v.z});
  };
  if (normal.y > rex::LoadF32(b, kFloorLimit)) {
    add(80, a);
    rex::StoreU32(b, q + 212, rex::LoadU32(b, q + 212) + 1);
  } else {
    add(64, a);
    rex::StoreU32(b, q + 208, rex::LoadU32(b, q + 208) + 1);
    rex::Vec3f lo = rex::LoadVec3(b, q + 112), hi = rex::LoadVec3(b, q + 128);
    rex::StoreVec3(b, q + 112,
                   {std::min(lo.x, normal.x), std::min(lo.y, normal.y), std::min(lo.z, normal.z)});
    rex::StoreVec3(b, q + 128,
                   {std::max(hi.x, normal.x), std::max(hi.y, normal.y), std::max(hi.z, normal.z)});
  }
  add(96, normal);
  const uint8_t low = rex::LoadU8(b, q + 221);
  if (low == 0 || (code & 0xFF) < low) rex::StoreU16(b, q + 220, code);
}

class VehicleCollisionTest : public GuestTest {
 protected:
  VehicleCollisionTest() {
    const std::pair<uint32_t, float> constants[] = {
        {0x82000B30, 0.0f},  {0x82000B34, 1.0f},  {kFloorLimit, 0.5f},  {0x8203BE64, 0.01f},
        {0x8203C360, 0.5f},  {0x8203BF44, 0.25f}, {0x8203E548, 0.5f},   {0x8200ED80, 0.5f},
        {0x8200D098, 0.25f}, {0x8203C4FC, 0.75f}, {0x8203C544, 4.0f},   {0x8203C4AC, 0.25f},
        {0x8203C4A0, 2.0f},  {0x8203F10C, 30.0f}, {0x8203F118, 0.01f},  {0x8203F11C, 0.125f},
        {0x8203BEE4, 0.5f},  {0x8203CF5C, 0.1f},  {0x8200FE38, 0.125f},
    };
    for (const auto& [address, value] : constants) PlaceF32(address, value);
    PlaceF64(0x8203F110, 30.0);
    PlaceF64(0x8203E538, 0.5);

    v_ = Alloc(24208);
    const uint32_t matrix = Alloc(64);
    for (uint32_t r = 0; r < 3; ++r) PlaceF32(matrix + 20 * r, 1.0f);
    PlaceU32(v_ + 516, matrix);
    player_ = Alloc(16384);
    PlaceU32(v_ + 6912, player_);
    PlaceU32(player_ + 15328, 1);  // no own triangle list
    PlaceF32(v_ + 496, 2.0f);
    PlaceF32(v_ + 6888, 1.0f);
    PlaceU8(v_ + 6902, 1);
    const float box[8] = {-1.0f, 1.5f, -2.0f, 0.0f, 1.0f, 0.0f, 2.0f, 0.0f};
    for (uint32_t k = 0; k < 8; ++k) PlaceF32(v_ + 464 + 4 * k, box[k]);

    // Triangle 0: floor, triangle 1: wall ahead, facing back.
    table_ = Alloc(16);
    triangles_ = Alloc(128);
    codes_ = Alloc(4);
    PlaceU32(table_ + 4, triangles_);
    PlaceU32(table_ + 8, codes_);
    PlaceU32(v_ + 512, table_);
    PlaceVec3(triangles_, 0.25f, 0.0f, 0.5f);
    PlaceVec3(triangles_ + 48, 0.0f, 1.0f, 0.0f);
    PlaceVec3(triangles_ + 64, 0.5f, 0.25f, 1.75f);
    PlaceVec3(triangles_ + 64 + 48, 0.0f, 0.0f, -1.0f);
    Triangles(2, 5, 7);
  }
  void Triangles(uint32_t count, uint16_t floor_code, uint16_t wall_code) {
    PlaceU32(table_, count);
    PlaceU16(codes_, floor_code);
    PlaceU16(codes_ + 2, wall_code);
  }
  uint32_t Collide() {
    flag_ = Alloc(4);
    PlaceU8(flag_, 0xEE);
    ctx.r3.u64 = v_;
    ctx.r4.u64 = flag_;
    sub_82282808(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t v_, player_, table_, triangles_, codes_, flag_ = 0;
  float impulse_ = 50.0f;
  GuestDouble triangle_test_{0x822380B8, TriangleTest};
  GuestDouble zones_{0x82246080, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
  // Identity body frame: the world point is the body point.
  GuestDouble to_world_{0x820A5B58, [](PPCContext& c, uint8_t* b) {
                          rex::StoreVec3(b, c.r5.u32, rex::LoadVec3(b, c.r4.u32));
                        }};
  GuestDouble point_velocity_{0x820A5CE0, [](PPCContext& c, uint8_t* b) {
                                rex::StoreVec3(b, c.r3.u32, rex::LoadVec3(b, c.r4.u32 + 176));
                              }};
  GuestDouble impulse_double_{0x822357D0,
                              [this](PPCContext& c, uint8_t*) { SetFloatResult(c, impulse_); }};
  GuestDouble crash_event_{0x8227FB28};
  GuestDouble timers_{0x820BA8F8, [](PPCContext& c, uint8_t*) { SetResult(c, 1); }};
  GuestDouble pushed_{0x82258B68};
  GuestDouble others_{0x820BA8D8, [](PPCContext& c, uint8_t*) { SetResult(c, 0); }};
};

TEST_F(VehicleCollisionTest, SkipFlagsReturnWithoutTestingATriangle) {
  for (uint8_t flags : {0x01, 0x04, 0x05}) {
    PlaceU8(v_ + 6336, flags);
    PlaceU32(v_ + 408, 9);
    EXPECT_EQ(Collide(), 0u);
    EXPECT_EQ(U32(v_ + 408), 0u);
    EXPECT_EQ(U8(flag_), 0u);
  }
  EXPECT_EQ(triangle_test_.count(), 0u);
}

TEST_F(VehicleCollisionTest, SpecialSurfaceEndsTheStepOnlyTheFirstTime) {
  Triangles(2, 38, 40);
  EXPECT_EQ(Collide(), 0u);
  EXPECT_EQ(U8(v_ + 604), 1u);
  EXPECT_EQ(crash_event_.count(), 0u);
  EXPECT_EQ(Collide(), 1u);  // the latch is set: the step goes on to the wall contact
  EXPECT_EQ(U32(v_ + 408), 1u);
}

TEST_F(VehicleCollisionTest, FloorOnlyContactGivesResultTwoAndCountZero) {
  Triangles(1, 5, 7);
  PlaceVec3(v_ + 176, 1.0f, 0.0f, 0.0f);
  impulse_ = 3.5f;
  EXPECT_EQ(Collide(), 0u);
  EXPECT_EQ(U32(v_ + 408), 2u);
  EXPECT_EQ(F32(v_ + 404), 3.5f);
  EXPECT_EQ(F32(v_ + 352), 0.25f);
  EXPECT_EQ(F32(v_ + 432 + 8), 0.5f);
  EXPECT_EQ(F32(v_ + 372), 1.0f);
  EXPECT_EQ(U16(v_ + 400), 5u);
  EXPECT_EQ(crash_event_.count(), 0u);
}

TEST_F(VehicleCollisionTest, CrashDecisionAndItsEvent) {
  struct Case {
    const char* what;
    uint32_t state;
    uint8_t flags, override_flag;
    uint16_t wall_code;
    float impulse;
    bool crash;
  } cases[] = {
      {"hard head-on hit", 0, 0, 0, 7, 50.0f, true},
      {"player state 2", 2, 0, 0, 7, 50.0f, false},
      {"never-crash flag", 0, 0x08, 0, 7, 50.0f, false},
      {"soft hit", 0, 0, 0, 7, 3.0f, false},
      {"plain surface", 0, 0, 0, 32, 50.0f, false},
      {"plain surface excused by the state-1 timers", 1, 0, 0, 32, 50.0f, true},
      {"race mode threshold", 1, 0, 1, 7, 6.0f, false},
      {"race mode threshold passed", 1, 0, 1, 7, 10.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(player_ + 15328, c.state);
    PlaceU8(v_ + 6336, c.flags);
    PlaceU8(0x828BA56F, c.override_flag);
    Triangles(2, 40, c.wall_code);  // the smaller low byte is the step's code
    impulse_ = c.impulse;
    const size_t events = crash_event_.count();
    EXPECT_EQ(Collide(), 1u);
    EXPECT_EQ(U8(flag_), c.crash ? 1u : 0u);
    EXPECT_EQ(U32(v_ + 408), 1u);
    ASSERT_EQ(crash_event_.count(), events + (c.crash ? 1 : 0));
    if (!c.crash) continue;
    const auto& call = crash_event_.calls().back();
    EXPECT_EQ(call.u32(3), 0x82AFE018u);
    EXPECT_EQ(call.u32(4), v_);
    EXPECT_EQ(call.u32(5), 15u);
    EXPECT_EQ(call.u32(6), 0u);
    EXPECT_EQ(call.u32(10), 0u);
    // The event record on the stack: the world contact point and the surface byte.
    const uint32_t event = call.u32(9);
    EXPECT_EQ(F32(event), 0.5f);
    EXPECT_EQ(F32(event + 8), 1.75f);
    EXPECT_EQ(U32(event + 16), c.wall_code);
    EXPECT_EQ(U8(event + 37), 1u);
  }
}

TEST_F(VehicleCollisionTest, WallContactDampsAndPushesWithoutACrash) {
  PlaceU32(player_ + 15328, 2);
  PlaceVec3(v_ + 176, 0.0f, 0.0f, 8.0f);
  PlaceF32(v_ + 188, 8.0f);
  PlaceF32(v_ + 6548, 0.25f);  // below the head-on scale: the push accumulator
  EXPECT_EQ(Collide(), 1u);
  // Head-on S = 1: velocity x (1 - (1 - 0.5) x 0.5) = 0.75, then the default retention is
  // skipped (+6902 set).
  EXPECT_EQ(F32(v_ + 184), 6.0f);
  EXPECT_EQ(F32(v_ + 188), 6.0f);
  // Contact point: x and z averaged from the wall's vertex, the height from the box.
  EXPECT_EQ(F32(v_ + 352), 0.5f);
  EXPECT_EQ(F32(v_ + 356), 0.75f);
  EXPECT_EQ(F32(v_ + 360), 1.75f);
  EXPECT_EQ(F32(v_ + 376), -1.0f);  // the response along the wall normal
  // Depth: |1.75 - 2| = 0.25, the penetration pushed along the wall by 0.25 x 0.25.
  EXPECT_EQ(F32(v_ + 312), -0.0625f);
  // Strength: a = 25; K = (1 - 6 x 0.01) x 0.5 + 1 = 1.47; 0.1 x (1.47 x 2 x 25).
  EXPECT_FLOAT_EQ(F32(v_ + 404), 0.1f * (1.47f * 2.0f * 25.0f));
  EXPECT_FLOAT_EQ(F32(v_ + 280), -F32(v_ + 404));
  EXPECT_EQ(pushed_.count(), 0u);
}

}  // namespace
