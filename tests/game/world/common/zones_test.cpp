// Zone boxes from zone objects, the nearest entities to a zone, the trigger tests with a
// recording receiver, and the drawing of a zone box.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kZero = 0x82000B30, kOne = 0x82000B34;
constexpr uint32_t kEntityCount = 0x82CDFFE8;

class ZoneTest : public GuestTest {
 protected:
  ZoneTest()
      : entities_(0x8223D0B0,
                  [this](PPCContext& c, uint8_t*) {
                    const int32_t i = c.r4.s32;
                    SetResult(
                        c, i >= 0 && i < static_cast<int32_t>(entities.size()) ? entities[i] : 0);
                  }),
        players_(0x8232DA90, [this](PPCContext& c, uint8_t*) {
          const int32_t i = c.r4.s32;
          SetResult(c, i >= 0 && i < static_cast<int32_t>(players.size()) ? players[i] : 0);
        }) {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
  }
  // An entity with an identity frame at a position, and its player (taking part, view `view`).
  void AddEntity(float x, float y, float z, uint32_t view = 0) {
    const uint32_t entity = Alloc(37300), frame = Alloc(64), player = Alloc(19200);
    PlaceU32(entity + 516, frame);
    for (int r = 0; r < 3; ++r) PlaceF32(frame + 16 * r + 4 * r, 1.0f);
    PlaceVec3(frame + 48, x, y, z);
    PlaceU32(player + 19168, view);
    entities.push_back(entity);
    players.push_back(player);
    PlaceU32(kEntityCount, static_cast<uint32_t>(entities.size()));
  }
  std::vector<uint32_t> entities, players;

 private:
  GuestDouble entities_, players_;
};

TEST_F(ZoneTest, BoxCornersDescribeTheWedgeOfTheObjectType) {
  const float extents[] = {2, 3, 4, 5, 6, 7, 8};
  const uint32_t at[] = {0x8200F9A4, 0x8200D6E8, 0x8200D8B4, 0x8200F9B4,
                         0x8200DB58, 0x825E6930, 0x8200F974};
  for (int i = 0; i < 7; ++i) PlaceF32(at[i], extents[i]);
  // Axes: X along y, Y along z, Z along x; position (1, 2, 3).
  const uint32_t object = Alloc(80), box = Alloc(112);
  PlaceVec3(object + 0, 0, 1, 0);
  PlaceVec3(object + 16, 0, 0, 1);
  PlaceVec3(object + 32, 1, 0, 0);
  PlaceVec3(object + 48, 1, 2, 3);
  struct Case {
    uint32_t type;
    float a, b, c;  // along Z, X and Y
  } cases[] = {{0, 2, 3, 4}, {1, 5, 2, 3}, {2, 6, 7, 8}, {3, 6, 7, 8}, {4, 0, 0, 0}, {99, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PlaceU32(object + 64, c.type);
    ctx.r3.u64 = box;
    ctx.r4.u64 = object;
    sub_820AF5F8(ctx, base());
    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(U32(box + 96), object);
    const float expected[6][3] = {{1 + c.a, 2 - c.b, 3},       {1 + c.a, 2 + c.b, 3},
                                  {1 - c.a, 2 - c.b, 3},       {1 - c.a, 2 + c.b, 3},
                                  {1 + c.a, 2 - c.b, 3 + c.c}, {1 + c.a, 2 + c.b, 3 + c.c}};
    for (int n = 0; n < 6; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(F32(box + 16 * n), expected[n][0]);
      EXPECT_EQ(F32(box + 16 * n + 4), expected[n][1]);
      EXPECT_EQ(F32(box + 16 * n + 8), expected[n][2]);
    }
  }
}

TEST_F(ZoneTest, NearestEntitiesTakeTheBoxWhenNearerThanEveryOneBefore) {
  const uint32_t object = Alloc(80), box = Alloc(112), best = Alloc(8);
  PlaceVec3(object + 48, 0, 0, 0);
  PlaceU32(object + 64, 2);
  PlaceU32(box + 96, object);
  // Entity 0 has its own best; the others share one: 4 passes, 6 does not, 3 passes again.
  AddEntity(0, 5, 0);
  AddEntity(4, 0, 0);
  AddEntity(0, 0, 6);
  AddEntity(0, 3, 0);
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(0x82CC8E48 + 4 * i, 0xEEEE);
  GuestDouble take(0x82244F48);
  auto run = [&] {
    PlaceF32(best, 10.0f);
    PlaceF32(best + 4, 10.0f);
    ctx.r3.u64 = box;
    ctx.r4.u64 = best;
    ctx.r5.u64 = best + 4;
    ctx.r6.u64 = 4;
    sub_820AF9B0(ctx, base());
  };
  run();
  EXPECT_EQ(F32(best), 5.0f);
  EXPECT_EQ(F32(best + 4), 3.0f);
  const uint32_t types[] = {2, 2, 0xEEEE, 2};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(0x82CC8E48 + 4 * i), types[i]);
  ASSERT_EQ(take.count(), 3u);
  const uint32_t taken[] = {entities[0], entities[1], entities[3]};
  for (size_t k = 0; k < 3; ++k) {
    const auto& call = take.calls()[k];
    EXPECT_EQ(call.u32(3), taken[k]);
    EXPECT_EQ(call.u32(4), object);
    EXPECT_EQ(call.u32(5), box);
    EXPECT_EQ(call.u32(6), 1u);  // a type-2 wedge
    EXPECT_EQ(call.u32(7), 2u);
  }
  // A box built from no object changes nothing.
  PlaceU32(box + 96, 0);
  run();
  EXPECT_EQ(take.count(), 3u);
  EXPECT_EQ(F32(best), 10.0f);
}

// The trigger tests with a recording receiver.
class TriggerTest : public ZoneTest {
 protected:
  static constexpr uint32_t kSettingsRoutine = 0x82400000, kLeftRoutine = 0x82400100,
                            kEnteredRoutine = 0x82400200, kHitRoutine = 0x82400300;
  TriggerTest()
      : settings_(kSettingsRoutine, [this](PPCContext& c, uint8_t*) { SetResult(c, settings); }),
        left(kLeftRoutine),
        entered(kEnteredRoutine),
        hit(kHitRoutine),
        sphere_test(0x82358420, [this](PPCContext& c, uint8_t*) {
          for (int k = 0; k < 4; ++k) sphere[k] = F32(c.r3.u32 + 4 * k);
          sphere_box = c.r4.u32;
          SetResult(c, touching ? 1 : 0);
        }) {
    const uint32_t holder = Alloc(8), table = Alloc(512);
    receiver = Alloc(16);
    settings = Alloc(64);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, receiver);
    PlaceU32(receiver, table);
    PlaceU32(table + 4 * 108, kSettingsRoutine);
    PlaceU32(table + 4 * 59, kLeftRoutine);
    PlaceU32(table + 4 * 60, kEnteredRoutine);
    PlaceU32(table + 4 * 62, kHitRoutine);
    trigger = Alloc(24);
    point = Alloc(32);
    PlaceU32(trigger, point);
    PlaceF32(0x8200D5D0, 5.0f);   // near
    PlaceF32(0x8200DB30, 0.5f);   // radius of kind 4
    PlaceF32(0x8200DB2C, 2.5f);   // wide radius
    PlaceF32(0x8202C4F4, 1.5f);   // narrow radius
    PlaceF32(0x8200F9A0, 0.75f);  // recent fire
  }
  void Test(float clock) {
    ctx.r3.u64 = trigger;
    ctx.f1.f64 = clock;
    sub_820AF1C8(ctx, base());
  }
  uint32_t receiver = 0, settings = 0, trigger = 0, point = 0;
  bool touching = false;
  float sphere[4] = {};
  uint32_t sphere_box = 0;

 private:
  GuestDouble settings_;

 protected:
  GuestDouble left, entered, hit, sphere_test;
};

TEST_F(TriggerTest, EntryTriggerReportsComingNearAndLeavingUntilItFires) {
  PlaceU8(point + 16, 7);
  PlaceVec3(point, 0, 0, 0);
  AddEntity(10, 0, 0, 3);
  Test(1.0f);
  EXPECT_EQ(entered.count() + left.count(), 0u);
  PlaceVec3(U32(entities[0] + 516) + 48, 2, 0, 0);  // near, not touching
  Test(2.0f);
  ASSERT_EQ(entered.count(), 1u);
  EXPECT_EQ(entered.calls()[0].u32(3), receiver);
  EXPECT_EQ(entered.calls()[0].u32(4), 3u);
  EXPECT_EQ(U8(trigger + 8), 1);
  Test(2.5f);  // still near: reported once
  EXPECT_EQ(entered.count(), 1u);
  PlaceVec3(U32(entities[0] + 516) + 48, 9, 0, 0);
  Test(3.0f);
  ASSERT_EQ(left.count(), 1u);
  EXPECT_EQ(left.calls()[0].u32(4), 3u);
  EXPECT_EQ(U8(trigger + 8), 0);
  EXPECT_EQ(hit.count(), 0u);
}

TEST_F(TriggerTest, HitInTheUpdateItComesNearFiresWithoutAnEntryReport) {
  PlaceU8(point + 16, 7);
  AddEntity(50, 0, 0);
  AddEntity(2, 0, 0, 1);
  touching = true;
  Test(4.25f);
  EXPECT_EQ(entered.count(), 0u);
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.calls()[0].u32(4), 7u);
  EXPECT_EQ(hit.calls()[0].u32(5), 1u);
  EXPECT_EQ(U8(trigger + 14), 1);
  EXPECT_EQ(U8(trigger + 15), 1);
  EXPECT_EQ(U8(trigger + 16), 1);
  EXPECT_EQ(F32(trigger + 4), 4.25f);
  // Fired: nothing more is tested.
  Test(5.0f);
  EXPECT_EQ(hit.count(), 1u);
  EXPECT_EQ(sphere_test.count(), 1u);
}

TEST_F(TriggerTest, SphereIsThePointInTheEntityFrameWithTheRadiusOfItsKind) {
  // Frame rows (0, 1, 0), (-1, 0, 0), (0, 0, 1) at (10, 0, 0); the point at (12, 1, 0).
  AddEntity(10, 0, 0);
  const uint32_t frame = U32(entities[0] + 516);
  PlaceVec3(frame, 0, 1, 0);
  PlaceVec3(frame + 16, -1, 0, 0);
  PlaceVec3(frame + 32, 0, 0, 1);
  PlaceVec3(point, 12, 1, 0);
  struct Case {
    uint8_t kind, wide;
    float radius;
  } cases[] = {{4, 1, 0.5f}, {0, 1, 2.5f}, {0, 0, 1.5f}, {7, 0, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 10 + c.wide);
    PlaceU8(point + 16, c.kind);
    PlaceU8(settings + 57, c.wide);
    Test(0);
    EXPECT_EQ(sphere[0], 1.0f);
    EXPECT_EQ(sphere[1], -2.0f);
    EXPECT_EQ(sphere[2], 0.0f);
    EXPECT_EQ(sphere[3], c.radius);
    EXPECT_EQ(sphere_box, entities[0] + 464);
  }
}

TEST_F(TriggerTest, FiredTimedTriggerMarksItsEntityWhileRecent) {
  PlaceU8(point + 16, 0);
  AddEntity(0, 0, 0);
  AddEntity(0, 0, 0);
  PlaceU8(trigger + 14, 1);
  PlaceU8(trigger + 16, 1);
  PlaceF32(trigger + 4, 10.0f);
  struct Case {
    float clock;
    uint32_t state;
    uint8_t expected;
  } cases[] = {{10.5f, 0, 1}, {10.75f, 0, 0}, {10.5f, 2, 0xAA}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock + c.state);
    PlaceU8(entities[1] + 37284, 0xAA);
    PlaceU8(entities[0] + 37284, 0xAA);
    PlaceU32(players[1] + 15328, c.state);
    Test(c.clock);
    EXPECT_EQ(U8(entities[1] + 37284), c.expected);
    EXPECT_EQ(U8(entities[0] + 37284), 0xAA);
  }
  EXPECT_EQ(sphere_test.count(), 0u);
}

TEST_F(TriggerTest, PlayersNotTakingPartAreTrackedButNotReported) {
  PlaceU8(point + 16, 7);
  AddEntity(2, 0, 0);
  PlaceU32(players[0] + 15328, 1);
  Test(1.0f);
  EXPECT_EQ(entered.count(), 0u);
  EXPECT_EQ(U8(trigger + 8), 1);
  touching = true;
  Test(2.0f);
  EXPECT_EQ(hit.count(), 0u);
  EXPECT_EQ(U8(trigger + 14), 1);
}

TEST_F(TriggerTest, EntitiesPastTheSixthDoNotTouchTheFiredFlag) {
  PlaceU8(point + 16, 7);
  for (int i = 0; i < 7; ++i) AddEntity(i == 6 ? 2.0f : 50.0f, 0, 0);
  Test(1.0f);
  EXPECT_EQ(U8(trigger + 14), 0);
  EXPECT_EQ(entered.count(), 0u);
}

class ZoneDrawingTest : public GuestTest {
 protected:
  ZoneDrawingTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(0x820063D4, 0.5f);
    const float a[] = {100.0f, 250.0f, -3.0f, 17.9f}, b[] = {20.0f, 10.0f, 1.0f, 0.0f};
    for (int k = 0; k < 4; ++k) {
      PlaceF32(0x825E6940 + 4 * k, a[k]);
      PlaceF32(0x825E6C30 + 4 * k, b[k]);
    }
    box = Alloc(112);
    object = Alloc(80);
    PlaceU32(box + 96, object);
    for (uint32_t n = 0; n < 6; ++n)
      PlaceVec3(box + 16 * n, 10.0f * n, 10.0f * n + 1, 10.0f * n + 2);
  }
  uint32_t box = 0, object = 0;
};

TEST_F(ZoneDrawingTest, FourFacesAreDrawnAsTriangleLists) {
  struct Drawn {
    std::vector<int> corners;
    std::vector<float> uv;
    std::vector<uint32_t> colours;
  };
  for (uint32_t type : {2u, 0u}) {
    SCOPED_TRACE(type);
    PlaceU32(object + 64, type);
    morvane::test::CallOrder order;
    std::vector<Drawn> drawn;
    GuestDouble bind(0x82169BE8, order.Recorder("bind"));
    GuestDouble scale(0x8214F390, order.Recorder("scale"));
    GuestDouble texture(0x82169D20, order.Recorder("texture"));
    GuestDouble draw(0x8214F440, order.Recorder("draw", [&](PPCContext& c, uint8_t*) {
      Drawn d;
      for (uint32_t n = 0; n < c.r4.u32; ++n) {
        const uint32_t v = c.r3.u32 + 32 * n;
        d.corners.push_back(static_cast<int>(F32(v) / 10.0f));
        d.uv.push_back(F32(v + 16));
        d.uv.push_back(F32(v + 20));
        d.colours.push_back(U32(v + 24));
      }
      drawn.push_back(d);
    }));
    GuestDouble finish(0x8214F2E0, order.Recorder("finish"));
    ctx.r3.u64 = box;
    ctx.r4.u64 = 0x1234;
    sub_820AFAC0(ctx, base());
    EXPECT_EQ(order.names, (std::vector<std::string>{"bind", "scale", "texture", "draw", "draw",
                                                     "draw", "draw", "finish"}));
    EXPECT_EQ(scale.calls()[0].f[1], 0.5);
    EXPECT_EQ(texture.calls()[0].u32(3), 0x1234u);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].corners, (std::vector<int>{5, 3, 1}));
    EXPECT_EQ(drawn[0].uv, (std::vector<float>{1, 0.5f, 0, 1, 1, 1}));
    EXPECT_EQ(drawn[1].corners, (std::vector<int>{4, 0, 2}));
    EXPECT_EQ(drawn[2].corners, (std::vector<int>{5, 0, 1, 0, 4, 5}));
    EXPECT_EQ(drawn[3].corners, type == 2 ? (std::vector<int>{5, 2, 3, 5, 4, 2})
                                          : (std::vector<int>{5, 4, 3, 4, 2, 3}));
    EXPECT_EQ(drawn[3].uv[0], 1.0f);
    EXPECT_EQ(drawn[3].uv[1], 0.0f);
    // 120, 260 saturating to 255, -2 to 0, 17.9 truncated to 17.
    for (const Drawn& d : drawn) {
      for (uint32_t colour : d.colours) EXPECT_EQ(colour, 0x78FF0011u);
    }
  }
}

TEST_F(ZoneDrawingTest, SwitchedOffDrawsNothing) {
  PlaceU8(0x82D12FE1, 1);
  GuestDouble bind(0x82169BE8), scale(0x8214F390), texture(0x82169D20), draw(0x8214F440),
      finish(0x8214F2E0);
  ctx.r3.u64 = box;
  ctx.r4.u64 = 0;
  sub_820AFAC0(ctx, base());
  EXPECT_EQ(bind.count() + scale.count() + texture.count() + draw.count() + finish.count(), 0u);
}

}  // namespace
