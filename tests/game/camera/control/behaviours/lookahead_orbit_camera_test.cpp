// The lookahead orbit camera.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;

class LookaheadOrbitTest : public GuestTest {
 protected:
  LookaheadOrbitTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443A0, 3.14159265f / 180.0f);
    PlaceF32(0x820446C4, 55.0f);
    PlaceF32(0x82044734, 100.0f);
    PlaceF32(0x8200F9A0, 2.0f);
    PlaceF32(0x820117C0, 0.5f);
    PlaceF32(0x8200D098, -0.5f);
    PlaceF32(0x8200FBD4, 40.0f);
    PlaceVec3(0x82695670, 0, 1, 0);
    PlaceU8(0x828BA56F, 1);
    PlaceU32(kRecord + 11892, 1);
    b = Alloc(160);
    view = Alloc(96);
    car = Alloc(1024);
    body = Alloc(64);
    PlaceU32(car + 516, body);
    PlaceVec3(body + 16, 0, 1, 0);
    PlaceVec3(body + 32, 0, 0, 1);
    PlaceVec3(body + 48, 0, 0, 0);
    PlaceU32(b + 4, kRecord);
    PlaceVec3(b + 32, 1, 0, 0);
    PlaceVec3(b + 48, 0, 1, 0);
    PlaceVec3(b + 64, 0, 0, 1);
    PlaceF32(b + 96, 0.0f);
    PlaceF32(b + 104, 1.0f);
    PlaceF32(b + 108, 20.0f);
    PlaceF32(b + 112, 2.0f);
    PlaceF32(b + 116, 10.0f);
    PlaceF32(b + 120, 1.0f);
    PlaceU32(b + 124, 2);
    PlaceU32(b + 128, 1);
    PlaceU8(b + 133, 0);
    PlaceU8(b + 134, 0);
  }
  void Update(double dt = 0.5) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = b;
    ctx.r4.u64 = view;
    ctx.f1.f64 = dt;
    sub_8231EC40(ctx, base());
  }
  uint32_t b = 0, view = 0, car = 0, body = 0;
  int blocked = 0;
  bool world_hit = false;
  float hit_z = 0;
  GuestDouble cars{0x8223D0B0, [this](PPCContext& c, uint8_t*) { SetResult(c, car); }};
  GuestDouble ground{0x822EDDF8, [](PPCContext& c, uint8_t* m) {
                       for (uint32_t i = 0; i < 16; i += 4)
                         rex::StoreU32(m, c.r3.u32 + i, rex::LoadU32(m, c.r4.u32 + i));
                       SetResult(c, c.r3.u32);
                     }};
  GuestDouble sight{0x82303F18, [this](PPCContext& c, uint8_t*) {
                      SetResult(c, blocked > 0 ? 1 : 0);
                      if (blocked > 0) --blocked;
                    }};
  GuestDouble query{0x82331990, [this](PPCContext& c, uint8_t* m) {
                      rex::StoreF32(m, c.r5.u32, 0);
                      rex::StoreF32(m, c.r5.u32 + 4, 1);
                      rex::StoreF32(m, c.r5.u32 + 8, hit_z);
                      SetResult(c, world_hit ? 1 : 0);
                    }};
};

TEST_F(LookaheadOrbitTest, OrbitFrameModeAdvancesAndSweepsWhenBlocked) {
  Update(0.5);  // 20 * 0.5 * 1: 10 degrees
  EXPECT_EQ(F32(b + 96), 10.0f);
  EXPECT_EQ(F32(view + 16), 55.0f);
  EXPECT_EQ(query.count(), 0u) << "no lookahead off the car";
  EXPECT_EQ(F32(view + 52), 2.0f);

  // Three blocked tests: the scale turns to -0.5, the step is -5 (at most 40 / 5 = 8 tries),
  // and the third try is clear.
  blocked = 3;
  Update(0.5);
  EXPECT_EQ(F32(b + 104), -0.5f);
  EXPECT_EQ(F32(b + 96), 20.0f - 3 * 5.0f);
  EXPECT_EQ(sight.count(), 1u + 1u + 3u);

  blocked = 100;
  PlaceF32(b + 104, 1.0f);
  PlaceF32(b + 96, 0.0f);
  PlaceU8(b + 133, 1);  // held: the sweep still turns it
  const size_t tests = sight.count();
  Update(0.5);
  EXPECT_EQ(sight.count() - tests, 1u + 8u);
  EXPECT_EQ(F32(b + 96), -40.0f);
}

TEST_F(LookaheadOrbitTest, AZeroStepDoesNotSweep) {
  PlaceF32(b + 108, 0.0f);
  blocked = 100;
  Update();
  EXPECT_EQ(sight.count(), 1u);
  EXPECT_EQ(F32(b + 104), -0.5f);
}

TEST_F(LookaheadOrbitTest, AttachedModeRidesTheCarAndSlowsForTheWorldAhead) {
  PlaceU8(b + 134, 1);
  PlaceU8(b + 133, 1);
  struct Case {
    bool hit;
    float hit_z;
    float scale;
  } cases[] = {{false, 0, 1.0f}, {true, 4.9f, -0.5f}, {true, 5.1f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit_z);
    PlaceF32(b + 104, 1.0f);
    world_hit = c.hit;
    hit_z = c.hit_z;
    blocked = 1;  // no sweep fixed to the car
    const size_t tests = sight.count();
    Update();
    EXPECT_EQ(F32(b + 104), c.scale);
    EXPECT_EQ(sight.count() - tests, 1u);
  }
  // The eye: 10 along the forward axis, lifted half the up axis.
  blocked = 0;
  Update();
  EXPECT_EQ(F32(view + 48 + 4), 0.5f);
  EXPECT_EQ(F32(view + 48 + 8), 10.0f);
  EXPECT_EQ(query.calls().back().u32(3), 0x82CDED20u + 704);
  const uint32_t segment = query.calls().back().u32(4);
  (void)segment;
}

}  // namespace
