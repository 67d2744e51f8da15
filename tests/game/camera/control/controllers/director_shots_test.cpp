// The camera director's graph shots: the choice, the placed shot and the moving shot.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940;
constexpr uint32_t kDirector = kRecord + 1672;
constexpr uint32_t kCar = 0x82B552D0;

class DirectorShotsTest : public GuestTest {
 protected:
  DirectorShotsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x820443D8, 0.5f);  // random scale (also the shortest squared aim)
    PlaceF32(0x82010CBC, 0.75f);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x820446F8, 100.0f);
    PlaceF32(0x8200D098, 3.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    PlaceF32(0x8200F990, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8204481C, 4.0f);
    PlaceF32(0x8200F9A0, 2.0f);
    PlaceF32(0x82018488, 1.0f);
    PlaceF32(0x820117A4, 7.5f);
    PlaceU32(kRecord + 11892, 0);
    PlaceU32(kRecord + 2800, 0x82923170 + 176);
    PlaceU32(0x82CC80C0, 1);
    body = Alloc(64);
    PlaceU32(kCar + 516, body);
    PlaceVec3(body, 1, 0, 0);        // side
    PlaceVec3(body + 16, 0, 1, 0);   // up
    PlaceVec3(body + 32, 0, 0, 1);   // forward
    PlaceVec3(body + 48, 10, 0, 0);  // position
    PlaceVec3(kCar + 176, 0, 0, 2);  // velocity
    Seed(0, 2);
  }
  // Seeds (0, w): the next unit random number is w * 0.5.
  void Seed(uint32_t s0, uint32_t s1) {
    PlaceU32(kDirector + 32, s0);
    PlaceU32(kDirector + 36, s1);
  }
  uint32_t Run(PPCFunc* f) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = kDirector;
    ctx.r4.u64 = kRecord;
    f(ctx, base());
    return ctx.r3.u32;
  }
  struct V3 {
    float x, y, z;
  };
  V3 Vec(uint32_t a) const { return {F32(a), F32(a + 4), F32(a + 8)}; }
  uint64_t RandomState() const { return rex::LoadU64(base(), kDirector + 32); }

  uint32_t body = 0;
  bool ground_hit = false, blocked_car = false, blocked_look = false;
  CallOrder order;
  GuestDouble ground{0x82331990, order.Recorder("ground", [this](PPCContext& c, uint8_t* b) {
                       const uint32_t low = c.r4.u32 + 16;
                       rex::StoreF32(b, c.r5.u32, rex::LoadF32(b, low));
                       rex::StoreF32(b, c.r5.u32 + 4, -1);
                       rex::StoreF32(b, c.r5.u32 + 8, rex::LoadF32(b, low + 8));
                       rex::StoreF32(b, c.r5.u32 + 16, 0);
                       rex::StoreF32(b, c.r5.u32 + 20, 1);
                       rex::StoreF32(b, c.r5.u32 + 24, 0);
                       SetResult(c, ground_hit ? 1 : 0);
                     })};
  int sight_calls = 0;
  GuestDouble sight{0x82303500, order.Recorder("sight", [this](PPCContext& c, uint8_t*) {
                      const bool blocked = sight_calls++ == 0 ? blocked_car : blocked_look;
                      SetResult(c, blocked ? 1 : 0);
                    })};
  GuestDouble camera_object{0x822ED8A0, order.Recorder("camera object")};
  GuestDouble exclusive{0x822EFBC0, order.Recorder("exclusive")};
  bool point_found = true;
  GuestDouble link_point{0x823048E0,
                         order.Recorder("link point", [this](PPCContext& c, uint8_t* b) {
                           rex::StoreF32(b, c.r4.u32, 10);
                           rex::StoreF32(b, c.r4.u32 + 4, 0);
                           rex::StoreF32(b, c.r4.u32 + 8, 0);
                           SetResult(c, point_found ? 1 : 0);
                         })};
  GuestDouble aim{0x822EE688, order.Recorder("aim")};
  GuestDouble prepare{0x822EB1E8, order.Recorder("prepare")};
};

TEST_F(DirectorShotsTest, MovingShotBesideThePath) {
  EXPECT_EQ(Run(sub_823136F8), 1u);
  const uint32_t b30 = kRecord + 9184;
  // u1 = 1 > 0.5: the positive side, one velocity ahead; the ground rays miss.
  EXPECT_EQ(Vec(b30 + 384).x, 10.5f);
  EXPECT_EQ(Vec(b30 + 384).z, 2.0f);
  EXPECT_EQ(Vec(b30 + 368).z, 8.0f) << "the look-at point four velocities ahead";
  EXPECT_EQ(F32(b30 + 400), std::fmaf(65538.0f, 2.0f, -1.0f)) << "from the second draw";
  EXPECT_EQ(F32(b30 + 404), 7.5f);
  EXPECT_EQ(U32(b30 + 324), 0u);
  EXPECT_EQ(U8(b30 + 416), 1);
  EXPECT_EQ(order.names, (std::vector<std::string>{"ground", "ground", "sight", "sight",
                                                   "camera object", "exclusive"}));
  EXPECT_EQ(exclusive.calls()[0].u32(4), 30u);
  const auto& cam = camera_object.calls()[0];
  EXPECT_EQ(cam.u32(3), 0x82923170u + 176);
  EXPECT_FLOAT_EQ(F32(cam.u32(4) + 32 + 8), 6.0f / std::sqrt(36.25f)) << "forward row";
  EXPECT_EQ(F32(cam.u32(4) + 48), 10.5f) << "eye row";
}

TEST_F(DirectorShotsTest, MovingShotSideAndGround) {
  Seed(0, 1);  // u1 = 0.5: not above the half, so the negative side
  ground_hit = true;
  EXPECT_EQ(Run(sub_823136F8), 1u);
  const uint32_t b30 = kRecord + 9184;
  EXPECT_EQ(Vec(b30 + 384).x, 9.5f);
  EXPECT_EQ(Vec(b30 + 384).y, -0.5f) << "the hit plus half the normal";
  const uint64_t with_hit = RandomState();
  Seed(0, 1);
  ground_hit = false;
  Run(sub_823136F8);
  EXPECT_NE(RandomState(), with_hit) << "a missed look-at ground draws one number fewer";
}

TEST_F(DirectorShotsTest, MovingShotRefusals) {
  struct Case {
    const char* what;
    float speed_z;
    float reach;
    bool blocked_car, blocked_look;
    int sight_tests;
    bool draws;
  } cases[] = {
      {"too slow", 0.5f, 4, false, false, 0, false},
      {"car hidden", 2, 4, true, false, 1, true},
      {"look-at point hidden", 2, 4, false, true, 2, true},
      {"aim too short", 2, 1, false, false, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceVec3(kCar + 176, 0, 0, c.speed_z);
    PlaceF32(0x8204481C, c.reach);
    blocked_car = c.blocked_car;
    blocked_look = c.blocked_look;
    sight_calls = 0;
    Seed(0, 2);
    const size_t switches = exclusive.count();
    EXPECT_EQ(Run(sub_823136F8), 0u);
    EXPECT_EQ(sight_calls, c.sight_tests);
    EXPECT_EQ(exclusive.count(), switches);
    EXPECT_EQ(RandomState() != ((uint64_t{0} << 32) | 2), c.draws);
  }
}

TEST_F(DirectorShotsTest, ChoiceTriesTheMovingShotOnlyBelowItsChance) {
  blocked_car = true;            // the moving shot, when tried, is refused at its sight test
  for (uint32_t w : {1u, 2u}) {  // u = 0.5 (tried), then u = 1 (not tried)
    SCOPED_TRACE(w);
    order.names.clear();
    sight_calls = 0;
    Seed(0, w);
    EXPECT_EQ(Run(sub_8231C4C0), 1u);
    std::vector<std::string> expected;
    if (w == 1) expected = {"ground", "ground", "sight"};
    for (const char* name : {"link point", "aim", "prepare", "exclusive"}) expected.push_back(name);
    EXPECT_EQ(order.names, expected);
    EXPECT_EQ(exclusive.calls().back().u32(4), 7u);
  }
}

TEST_F(DirectorShotsTest, PlacedShotOffsetsAndJittersBeyondTheLimit) {
  struct Case {
    float limit;
    float y;                                               // of the camera point handed to the aim
  } cases[] = {{4.0f, 2.0f}, {3.5f, 2.0f + 1.0f * 3.0f}};  // (0, 2, 0) away: 4 squared
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    PlaceF32(0x820446F8, c.limit);
    Seed(0, 2);
    EXPECT_EQ(Run(sub_82313508), 1u);
    const auto& a = aim.calls().back();
    EXPECT_EQ(F32(a.u32(4) + 4), c.y);
    EXPECT_EQ(F32(a.u32(6)), 10.0f) << "looking at the car";
    EXPECT_EQ(prepare.calls().back().u32(5), kCar);
  }
  point_found = false;
  Seed(0, 2);
  const size_t aims = aim.count();
  EXPECT_EQ(Run(sub_82313508), 0u);
  EXPECT_EQ(aim.count(), aims);
  EXPECT_EQ(RandomState(), uint64_t{2});
}

}  // namespace
