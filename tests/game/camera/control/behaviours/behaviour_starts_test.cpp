// Start methods of the car-shot and posed behaviour classes.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82873940 + 11920;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kStartFov = 0x82010C4C;
constexpr uint32_t kFar = 0x8200F9F4;
constexpr uint32_t kPullIn = 0x820063D4;
constexpr uint32_t kLocalPlayerCount = 0x82CC80C0;
constexpr uint32_t kLocalPlayer1 = 0x82B552D0 + 37344;

class BehaviourStartTest : public GuestTest {
 protected:
  BehaviourStartTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kStartFov, 70.0f);
    PlaceF32(kFar, 1e6f);
    PlaceF32(kPullIn, 0.5f);
    PlaceF32(0x8203E584, 1.25f);
    PlaceF32(0x82044D9C, 2.25f);
    PlaceF32(0x8202C4E8, 3.25f);
    PlaceF32(0x8202C4F4, 4.25f);
    PlaceU32(kRecord + 11892, 1);
  }
};

TEST_F(BehaviourStartTest, CarShotStartRunsItsUpdateOnceWithTheCallersTimeStep) {
  const uint32_t behaviour = Alloc(128), view = Alloc(96), car = Alloc(1024);
  PlaceU32(behaviour + 56, 6);
  PlaceU32(car + 516, 0x82650000);
  GuestDouble lookup(0x8223D0B0, [car](PPCContext& c, uint8_t*) { SetResult(c, car); });
  GuestDouble update(0x8230C2A0, [behaviour](PPCContext& c, uint8_t* b) {
    // The update sees the started fields.
    EXPECT_EQ(rex::LoadU8(b, behaviour + 28), 1);
    EXPECT_EQ(rex::LoadU32(b, behaviour + 64), 0x82650000u);
    (void)c;
  });
  ctx.r3.u64 = behaviour;
  ctx.r4.u64 = view;
  ctx.f1.f64 = 0.0625;
  sub_823187B0(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(F32(view + 16), 70.0f);
  EXPECT_EQ(lookup.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(lookup.calls()[0].u32(4), 6u);
  ASSERT_EQ(update.count(), 1u);
  EXPECT_EQ(update.calls()[0].u32(3), behaviour);
  EXPECT_EQ(update.calls()[0].u32(4), view);
  EXPECT_EQ(update.calls()[0].f[1], 0.0625);
  EXPECT_EQ(F32(behaviour + 72), 0.0f);
  EXPECT_EQ(U32(behaviour + 88), 0u);
}

TEST_F(BehaviourStartTest, PosedStartPullsTheCameraOutOfTheSceneryBeforeHandingItsPose) {
  struct Case {
    const char* what;
    int32_t local_players;
    uint8_t hit;
    float eye_x;  // after the start
    size_t queries;
  } cases[] = {{"clear sight", 2, 0, 40, 1},
               {"blocked sight", 2, 1, 10.0f + 0.5f * 4.0f, 1},
               {"no car for the viewport", 1, 0, 40, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t behaviour = Alloc(320), view = Alloc(96), body = Alloc(64);
    PlaceU32(behaviour + 4, kRecord);
    PlaceU32(kLocalPlayerCount, static_cast<uint32_t>(c.local_players));
    PlaceU32(kLocalPlayer1 + 516, body);
    PlaceVec3(body + 48, 1, 2, 3);
    PlaceU8(behaviour + 257, 0xDB);
    GuestDouble update(0x8230F1B8, [behaviour](PPCContext&, uint8_t* b) {
      rex::StoreF32(b, behaviour + 80, 40);  // the update moves the eye
      rex::StoreF32(b, behaviour + 84, 50);
      rex::StoreF32(b, behaviour + 88, 60);
    });
    uint32_t segment_from_y = 0, segment_to_x = 0;
    GuestDouble query(0x82331990, [&](PPCContext& cc, uint8_t* b) {
      segment_from_y = rex::LoadU32(b, cc.r4.u32 + 4);
      segment_to_x = rex::LoadU32(b, cc.r4.u32 + 16);
      const uint32_t r = cc.r5.u32;
      rex::StoreF32(b, r, 10);
      rex::StoreF32(b, r + 4, 20);
      rex::StoreF32(b, r + 8, 30);
      rex::StoreF32(b, r + 16, 4);
      rex::StoreF32(b, r + 20, 8);
      rex::StoreF32(b, r + 24, 12);
      SetResult(cc, c.hit);
    });
    float pose_eye_x = 0, scale_z = 0, offset_x = 0;
    GuestDouble pose(0x82280BE8, [&](PPCContext& cc, uint8_t* b) {
      pose_eye_x = rex::LoadF32(b, cc.r5.u32 + 48);
      scale_z = rex::LoadF32(b, cc.r6.u32 + 8);
      offset_x = rex::LoadF32(b, cc.r7.u32);
      SetResult(cc, 0x82CA0000);
    });
    ctx.r3.u64 = behaviour;
    ctx.r4.u64 = view;
    sub_8231A1D8(ctx, base());

    EXPECT_EQ(ctx.r3.u64, 1u);
    EXPECT_EQ(update.calls()[0].u32(6), 1u);
    EXPECT_EQ(update.calls()[0].f[1], 0.0);
    EXPECT_EQ(U32(behaviour + 248), 2u);
    EXPECT_EQ(F32(behaviour + 240), 1e6f);
    ASSERT_EQ(query.count(), c.queries);
    if (c.queries) {
      EXPECT_EQ(query.calls()[0].u32(3), 0x82CDED20u + 704);
      EXPECT_EQ(segment_from_y, 0x40000000u) << "from the car's position";
      EXPECT_EQ(segment_to_x, 0x42200000u) << "to the camera";
      EXPECT_EQ(U8(behaviour + 257), c.hit);
    } else {
      EXPECT_EQ(U8(behaviour + 257), 0xDB);
    }
    EXPECT_EQ(F32(behaviour + 80), c.eye_x);
    EXPECT_EQ(pose_eye_x, c.eye_x) << "the pose carries the moved camera";
    EXPECT_EQ(pose.calls()[0].u32(3), 0x82AFE6E0u);
    EXPECT_EQ(pose.calls()[0].u32(4), 1u);
    EXPECT_EQ(pose.calls()[0].u32(5), behaviour + 32);
    EXPECT_EQ(scale_z, 2.25f);
    EXPECT_EQ(offset_x, 3.25f);
    EXPECT_EQ(U32(kRecord + 1304), behaviour);
    EXPECT_EQ(U32(kRecord + 1300), 0x82CA0000u);
  }
}

}  // namespace
