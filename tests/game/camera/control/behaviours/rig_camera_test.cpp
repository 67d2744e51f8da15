// The rig camera: eye placement with its clamps, the pose step and the update.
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
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;

struct Vec3 {
  float x, y, z;
};

class RigTest : public GuestTest {
 protected:
  RigTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF32(0x82694B70, 3.0f);
    PlaceF32(0x820443D8, 0.01f);
    PlaceF32(0x8200ED80, 0.5f);
    PlaceU32(0x82CDFF78, 5);
    PlaceU8(0x828BA56F, 1);
    behaviour = Alloc(528);
    rig = behaviour + 48;
    view = Alloc(96);
    const uint32_t link = Alloc(96), entity = Alloc(16);
    car = Alloc(8192);
    const uint32_t body = Alloc(64);
    route = Alloc(16384);
    PlaceU32(behaviour + 4, kRecord);
    PlaceU32(kRecord + 11892, 1);
    PlaceU32(rig + 132, link);
    PlaceU32(link + 80, entity);
    PlaceU32(entity + 8, car);
    PlaceU32(car + 516, body);
    PlaceU32(car + 6912, route);
    PlaceVec3(body + 48, 10, 4, 0);
    PlaceVec3(rig, 1, 0, 0);
    PlaceVec3(rig + 16, 0, 1, 0);
    PlaceVec3(rig + 32, 0, 0, 1);
    PlaceU32(rig + 196, 2);
    line_test = Alloc(256);
    PlaceU32(view + 64, line_test);
    PlaceF32(line_test + 116, 0.75f);
  }
  void Place(int32_t mode) {
    PlaceU32(rig + 204, static_cast<uint32_t>(mode));
    ctx.r3.u64 = rig;
    sub_82317EA8(ctx, base());
  }
  float EyeY() const { return F32(rig + 112 + 4); }

  uint32_t behaviour = 0, rig = 0, view = 0, car = 0, route = 0, line_test = 0;
  bool ground_found = true;
  float road_y = 0;
  double road_t = -1;
  CallOrder order;
  GuestDouble anchor{0x82316F88, order.Recorder("anchor", [](PPCContext& c, uint8_t* b) {
                       rex::StoreF32(b, c.r3.u32, 10);
                       rex::StoreF32(b, c.r3.u32 + 4, 1);
                       rex::StoreF32(b, c.r3.u32 + 8, 0);
                     })};
  GuestDouble offsets{0x822DB798, order.Recorder("offsets", [](PPCContext& c, uint8_t* b) {
                        rex::StoreF32(b, c.r3.u32 + 160, 2);
                        rex::StoreF32(b, c.r3.u32 + 164, 5);
                        rex::StoreF32(b, c.r3.u32 + 168, -6);
                      })};
  GuestDouble ground{0x822EDDF8, [this](PPCContext& c, uint8_t* b) {
                       for (uint32_t i = 0; i < 16; i += 4)
                         rex::StoreU32(b, c.r3.u32 + i, rex::LoadU32(b, c.r4.u32 + i));
                       if (ground_found) rex::StoreF32(b, c.r3.u32 + 4, -2);
                       SetResult(c, c.r3.u32);
                     }};
  uint8_t walked_flags = 1;
  GuestDouble walk{0x820C35E0, [this](PPCContext& c, uint8_t* b) {
                     rex::StoreU8(b, c.r5.u32 + 6, walked_flags);
                   }};
  GuestDouble progress{0x820A8E28, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 0.25); }};
  GuestDouble side{0x823041D8, [this](PPCContext& c, uint8_t* b) {
                     road_t = c.f1.f64;
                     rex::StoreF32(b, c.r3.u32, c.r6.u32 == 0 ? -50.0f : 50.0f);
                     rex::StoreF32(b, c.r3.u32 + 4, road_y);
                     rex::StoreF32(b, c.r3.u32 + 8, 0);
                   }};
};

TEST_F(RigTest, AnchoredEyeSitsOnTheGroundByItsUpOffset) {
  for (bool found : {true, false}) {
    ground_found = found;
    order.names.clear();
    Place(0);
    EXPECT_EQ(order.names, (std::vector<std::string>{"anchor", "offsets"}));
    EXPECT_EQ(F32(rig + 112), 12.0f);
    EXPECT_EQ(F32(rig + 120), -6.0f);
    EXPECT_EQ(EyeY(), found ? -2.0f + 5.0f : 6.0f + 5.0f);
    EXPECT_EQ(F32(rig + 148), 1.0f) << "the anchor copy";
    EXPECT_EQ(ground.calls().back().u32(5), 2u);
  }
}

TEST_F(RigTest, RoadClampKeepsTheEyeAtMostAFixedHeightAboveTheRoad) {
  struct Case {
    float road;
    float eye_y;
  } cases[] = {{20, 9}, {7, 9}, {5, 8}};  // body 4 + 5 = 9; at most 3 above the road
  PlaceU8(route + 15165, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    road_y = c.road;
    Place(1);
    EXPECT_EQ(EyeY(), c.eye_y);
  }
  EXPECT_EQ(anchor.count(), 0u) << "the body position, not the anchor";
}

TEST_F(RigTest, RoadPointProgress) {
  const uint32_t out = Alloc(16), q = Alloc(16);
  PlaceVec3(q, 3, 9, 0);
  struct Case {
    int32_t points;
    uint8_t flags;
    double t;
  } cases[] = {{5, 1, 0.25}, {5, 0, 0.5}, {0, 1, 0.0}};
  for (const Case& c : cases) {
    PlaceU32(0x82CDFF78, static_cast<uint32_t>(c.points));
    walked_flags = c.flags;
    road_y = 1;
    ctx.r3.u64 = out;
    ctx.r4.u64 = route;
    ctx.r5.u64 = q;
    sub_82317608(ctx, base());
    EXPECT_EQ(road_t, c.t);
    EXPECT_EQ(F32(out), 3.0f);
    EXPECT_EQ(F32(out + 4), 1.0f);
  }
}

class RigUpdateTest : public RigTest {
 protected:
  RigUpdateTest() {
    PlaceVec3(rig + 64, 1, 0, 0);
    PlaceVec3(rig + 80, 0, 1, 0);
    PlaceVec3(rig + 96, 0, 0, 1);
    PlaceVec3(rig + 112, 0, 0, 0);
    PlaceF32(rig + 184, 42.0f);
  }
  void Update(int32_t mode) {
    PlaceU32(rig + 204, static_cast<uint32_t>(mode));
    ctx.r3.u64 = behaviour;
    ctx.r4.u64 = view;
    sub_82318368(ctx, base());
  }
  uint8_t moved = 0;
  Vec3 moved_to{};
  GuestDouble fresh{0x822DB968, order.Recorder("fresh")};
  GuestDouble axes{0x822F2250, order.Recorder("axes")};
  GuestDouble sight{0x82303F18, [this](PPCContext& c, uint8_t* b) {
                      if (moved) {
                        rex::StoreF32(b, c.r4.u32 + 48, moved_to.x);
                        rex::StoreF32(b, c.r4.u32 + 52, moved_to.y);
                        rex::StoreF32(b, c.r4.u32 + 56, moved_to.z);
                      }
                      SetResult(c, moved);
                    }};
  GuestDouble effect{0x822E6BD0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x77); }};
};

TEST_F(RigUpdateTest, PoseStepAndPlacementByMode) {
  Update(2);
  EXPECT_EQ(order.names, (std::vector<std::string>{"axes"})) << "mode 2 places nothing";
  EXPECT_EQ(axes.calls()[0].f[1], 0.75);
  EXPECT_EQ(F32(view + 16), 42.0f);
  EXPECT_EQ(F32(view + 44), 1.0f);
  EXPECT_EQ(ctx.r3.u64, 0x77u);
  order.names.clear();
  Update(0);
  EXPECT_EQ(order.names, (std::vector<std::string>{"fresh", "anchor", "offsets", "axes"}));
  EXPECT_EQ(sight.calls().back().u32(6), 2u);
  EXPECT_EQ(sight.calls().back().u32(7), car);
}

TEST_F(RigUpdateTest, ModeThreeEyeFollowsAMovedView) {
  struct Case {
    uint8_t moved;
    Vec3 to;
    Vec3 eye;
  } cases[] = {
      {0, {0, 0, 0}, {0, 0, 0}}, {1, {0.05f, 0, 0}, {0.05f, 0, 0}}, {1, {0, 0, 4}, {0, 0, 4.5f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to.z);
    moved = c.moved;
    moved_to = c.to;
    PlaceVec3(rig + 112, 0, 0, 0);
    Update(3);
    EXPECT_EQ(U8(behaviour + 512), c.moved);
    EXPECT_EQ(F32(rig + 112), c.eye.x);
    EXPECT_EQ(F32(rig + 120), c.eye.z);
  }
}

TEST_F(RigUpdateTest, EffectRecordOnlyOnTheAlternateFlowOutsideMode1) {
  PlaceU8(0x82846FF9 + 1, 2);
  struct Case {
    uint8_t flow;
    uint32_t mode;
    uint32_t record;
  } cases[] = {{1, 0, 0x82846A58 + 720}, {0, 0, 0}, {1, 1, 0}};
  for (const Case& c : cases) {
    PlaceU8(0x828BA56F, c.flow);
    PlaceU32(0x82AB6F9C, c.mode);
    Update(2);
    EXPECT_EQ(effect.calls().back().u32(4), c.record);
    EXPECT_EQ(effect.calls().back().u32(5), view);
  }
}

}  // namespace
