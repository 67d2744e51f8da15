// Rigid-body entities: applied forces, inverse inertia and activation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/simulation/sim_entity.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kInertiaFactor = 0x8203EF9C;
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kParamA = 0x825F8FE4;
constexpr uint32_t kParamB = 0x825F8FEC;
constexpr uint32_t kWorldInertiaUpdate = 0x82235968;
constexpr uint32_t kCounterAdd = 0x82301748;
constexpr uint32_t kActivateStep = 0x82400000;  // the entity class's slot 13 in these tests

class EntityTest : public GuestTest {
 protected:
  EntityTest() {
    entity = Alloc(4608);
    matrix = Alloc(64);
    sim_entity::kMatrix.Store(base(), sim_entity::EntityRef(entity),
                              rex::GuestRef<sim_entity::Matrix4>(matrix));
  }
  void SetPosition(float x, float y, float z) { PlaceVec3(matrix + 48, x, y, z); }
  float At(uint32_t offset) const { return F32(entity + offset); }

  uint32_t entity;
  uint32_t matrix;
};

// r = p - x; torque += r x f, every step rounded to float and nothing fused.
TEST_F(EntityTest, ForceAtAPointAddsToForceAndTorque) {
  struct Case {
    const char* what;
    float pos[3], point[3], force[3];
    float torque[3];
  } cases[] = {
      {"at the position itself: no torque", {1, 2, 3}, {1, 2, 3}, {4, -5, 6}, {0, 0, 0}},
      {"lever along x, force along y", {0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {0, 0, 6}},
      {"lever along y, force along z", {10, 10, 10}, {10, 11, 10}, {0, 0, 5}, {5, 0, 0}},
      // ry*fz = (1+2^-12)^2 rounds to 1+2^-11 and cancels rz*fy exactly; a fused multiply-add
      // would keep the 2^-24 it drops.
      {"products rounded before the difference",
       {0, 0, 0},
       {0, 1.0f + 0x1p-12f, 1},
       {0, 1.0f + 0x1p-11f, 1.0f + 0x1p-12f},
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t point = Alloc(16), force = Alloc(16);
    SetPosition(c.pos[0], c.pos[1], c.pos[2]);
    PlaceVec3(point, c.point[0], c.point[1], c.point[2]);
    PlaceVec3(force, c.force[0], c.force[1], c.force[2]);
    PlaceVec3(entity + 240, 0, 0, 0);
    PlaceVec3(entity + 256, 0, 0, 0);
    ctx.r3.u64 = entity;
    ctx.r4.u64 = point;
    ctx.r5.u64 = force;
    sub_8226AD58(ctx, base());
    EXPECT_EQ(At(240), c.force[0]);
    EXPECT_EQ(At(244), c.force[1]);
    EXPECT_EQ(At(248), c.force[2]);
    EXPECT_EQ(At(256), c.torque[0]);
    EXPECT_EQ(At(260), c.torque[1]);
    EXPECT_EQ(At(264), c.torque[2]);
  }
}

TEST_F(EntityTest, OppositeForcesAtOnePointCancelAndSumsKeepTheirFourthWord) {
  uint32_t point = Alloc(16), force = Alloc(16), minus = Alloc(16);
  SetPosition(1, 1, 1);
  PlaceVec3(point, 3, -2, 0.5f);
  PlaceVec3(force, 0.25f, 8, -3);
  PlaceVec3(minus, -0.25f, -8, 3);
  PlaceU32(entity + 252, 0xDEADBEEF);
  PlaceU32(entity + 268, 0xFEEDFACE);
  for (uint32_t f : {force, minus}) {
    ctx.r3.u64 = entity;
    ctx.r4.u64 = point;
    ctx.r5.u64 = f;
    sub_8226AD58(ctx, base());
  }
  for (uint32_t off : {240u, 244u, 248u, 256u, 260u, 264u}) EXPECT_EQ(At(off), 0.0f) << off;
  EXPECT_EQ(U32(entity + 252), 0xDEADBEEFu);
  EXPECT_EQ(U32(entity + 268), 0xFEEDFACEu);
}

TEST_F(EntityTest, InertiaFromTheBoxReadsItsConstantsAndEndsInTheWorldFrameUpdate) {
  GuestDouble world(kWorldInertiaUpdate);
  PlaceF32(kInertiaFactor, 0.25f);
  PlaceF32(kOne, 1.0f);
  PlaceU32(kZero, 0x80000000);  // -0: shows the zero is the image's
  PlaceVec3(entity + 464, 3, 5, 7);
  PlaceVec3(entity + 480, 1, 1, 1);  // d = (2, 4, 6)
  PlaceF32(entity + 496, 2.0f);      // k*m = 0.5
  for (uint32_t off = 16; off < 64; off += 4) PlaceF32(entity + off, 99.0f);
  ctx.r3.u64 = entity;
  sub_8226E7D8(ctx, base());

  EXPECT_EQ(At(16), 1.0f / 26.0f);  // 0.5 * (16 + 36)
  EXPECT_EQ(At(36), 1.0f / 20.0f);  // 0.5 * (4 + 36)
  EXPECT_EQ(At(56), 1.0f / 10.0f);  // 0.5 * (4 + 16)
  for (uint32_t off : {20u, 24u, 32u, 40u, 48u, 52u})
    EXPECT_EQ(U32(entity + off), 0x80000000u) << off;
  for (uint32_t off : {28u, 44u, 60u}) EXPECT_EQ(At(off), 99.0f) << "fourth words untouched";
  ASSERT_EQ(world.count(), 1u);
  EXPECT_EQ(world.calls()[0].u32(3), entity);
}

TEST_F(EntityTest, ZeroMassGivesInfiniteInverseInertiaWithoutATrap) {
  GuestDouble world(kWorldInertiaUpdate);
  PlaceF32(kInertiaFactor, 1.0f / 12.0f);
  PlaceF32(kOne, 1.0f);
  PlaceVec3(entity + 464, 1, 1, 1);
  PlaceF32(entity + 496, 0.0f);
  ctx.r3.u64 = entity;
  sub_8226E7D8(ctx, base());
  for (uint32_t off : {16u, 36u, 56u})
    EXPECT_EQ(At(off), std::numeric_limits<float>::infinity()) << off;
}

class ActivationTest : public EntityTest {
 protected:
  ActivationTest() {
    uint32_t table = Alloc(64);
    PlaceU32(entity, table);
    PlaceU32(table + 52, kActivateStep);
    PlaceF32(kInertiaFactor, 1.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kParamA, 12.5f);
    PlaceF32(kParamB, -3.0f);
    PlaceF32(entity + 4504, 1500.0f);
    PlaceU8(entity + 597, 7);
    PlaceU8(entity + 4380, 9);
    SetPosition(4, 42.5f, -8);
  }
  // Callees leave r3 and r4 undefined: the doubles scribble over them.
  static void Clobber(PPCContext& c, uint8_t*) {
    c.r3.u64 = 0xBAD0BAD0;
    c.r4.u64 = 0xBAD1BAD1;
  }
  void Activate(uint64_t value) {
    ctx.r3.u64 = entity;
    ctx.r4.u64 = value;
    sub_82279AC0(ctx, base());
  }
};

TEST_F(ActivationTest, ActivatesOnceInOrder) {
  CallOrder order;
  GuestDouble world(kWorldInertiaUpdate, order.Recorder("world inertia", Clobber));
  GuestDouble counters(kCounterAdd, order.Recorder("counter", Clobber));
  GuestDouble step(kActivateStep, order.Recorder("slot 13", Clobber));

  Activate(0x1234);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"world inertia", "counter", "counter", "slot 13"}));
  EXPECT_EQ(At(496), 1500.0f);
  EXPECT_EQ(At(16), 1.0f / (1500.0f * 0.0f)) << "inertia computed from the stored mass (empty box)";
  EXPECT_EQ(U8(entity + 627), 0x34);
  EXPECT_EQ(U8(entity + 597), 0);
  EXPECT_EQ(U8(entity + 599), 1);
  EXPECT_EQ(U8(entity + 4380), 0);
  EXPECT_EQ(At(4388), 42.5f);
  EXPECT_EQ(At(4528), 12.5f);
  EXPECT_EQ(At(4532), -3.0f);
  ASSERT_EQ(counters.count(), 2u);
  EXPECT_EQ(counters.calls()[0].u32(3), 0x82CDC280u);
  EXPECT_EQ(counters.calls()[0].u32(4), entity);
  EXPECT_EQ(counters.calls()[1].u32(3), 0x82CDD7C0u);
  EXPECT_EQ(counters.calls()[1].u32(4), entity);
  ASSERT_EQ(step.count(), 1u);
  EXPECT_EQ(step.calls()[0].u32(3), entity);

  // A second activation changes nothing.
  PlaceF32(entity + 4504, 1.0f);
  Activate(0x99);
  EXPECT_EQ(order.names.size(), 4u);
  EXPECT_EQ(At(496), 1500.0f);
  EXPECT_EQ(U8(entity + 627), 0x34);
}

TEST_F(ActivationTest, FlagSetByTheInertiaStepKeepsTheFlagBytes) {
  // When +599 becomes set during the inertia update, the value and flag bytes are left alone
  // but the rest of the activation still runs.
  GuestDouble world(kWorldInertiaUpdate,
                    [this](PPCContext&, uint8_t*) { PlaceU8(entity + 599, 2); });
  GuestDouble counters(kCounterAdd);
  GuestDouble step(kActivateStep);
  Activate(0x55);
  EXPECT_EQ(U8(entity + 599), 2);
  EXPECT_EQ(U8(entity + 627), 0);
  EXPECT_EQ(U8(entity + 597), 7);
  EXPECT_EQ(counters.count(), 2u);
  EXPECT_EQ(step.count(), 1u);
  EXPECT_EQ(At(4528), 12.5f);
}

}  // namespace
