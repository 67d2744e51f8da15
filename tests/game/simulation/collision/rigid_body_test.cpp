// Rigid-body inertia in world axes, the two-body collision impulse and the transform copy.
#include <gtest/gtest.h>

#include <vector>

#include "rex/memory/field.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

constexpr uint32_t kOne = 0x82000B34;

class RigidBodyTest : public GuestTest {
 protected:
  RigidBodyTest() { PlaceF32(kOne, 1.25f); }
  // An object with its body transform: axes rows and position.
  uint32_t Object(const float axes[3][3], float x = 0, float y = 0, float z = 0) {
    const uint32_t object = Alloc(640);
    const uint32_t body = Alloc(64);
    PlaceU32(object + 516, body);
    for (uint32_t i = 0; i < 3; ++i) PlaceVec3(body + 16 * i, axes[i][0], axes[i][1], axes[i][2]);
    PlaceVec3(body + 48, x, y, z);
    return object;
  }
  void Tensor(uint32_t at, const float m[3][3]) {
    for (uint32_t i = 0; i < 3; ++i) PlaceVec3(at + 16 * i, m[i][0], m[i][1], m[i][2]);
  }
  void ExpectTensor(uint32_t at, const float m[3][3]) {
    for (uint32_t i = 0; i < 3; ++i) {
      for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(F32(at + 16 * i + 4 * j), m[i][j]) << i << j;
    }
  }
};

constexpr float kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
constexpr float kQuarterTurnZ[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};

TEST_F(RigidBodyTest, WorldInertiaFollowsTheBodyAxes) {
  const float body_tensor[3][3] = {{2, 0.5f, 0}, {0.5f, 3, 0.25f}, {0, 0.25f, 5}};
  {
    SCOPED_TRACE("identity: copied");
    const uint32_t object = Object(kIdentity);
    Tensor(object + 16, body_tensor);
    ctx.r3.u64 = object;
    sub_82235968(ctx, base());
    ExpectTensor(object + 64, body_tensor);
    ExpectTensor(object + 16, body_tensor);
  }
  {
    SCOPED_TRACE("quarter turn about z: x and y swap");
    const float diagonal[3][3] = {{2, 0, 0}, {0, 3, 0}, {0, 0, 5}};
    const float swapped[3][3] = {{3, 0, 0}, {0, 2, 0}, {0, 0, 5}};
    const uint32_t object = Object(kQuarterTurnZ);
    Tensor(object + 16, diagonal);
    ctx.r3.u64 = object;
    sub_82235968(ctx, base());
    ExpectTensor(object + 64, swapped);
  }
  {
    SCOPED_TRACE("quarter turn about z of a full tensor: Rt M R by hand");
    // R rows e_y, -e_x, e_z: W[i][j] = sum_k,l R[k][i] M[k][l] R[l][j].
    const float expected[3][3] = {{3, -0.5f, -0.25f}, {-0.5f, 2, 0}, {-0.25f, 0, 5}};
    const uint32_t object = Object(kQuarterTurnZ);
    Tensor(object + 16, body_tensor);
    ctx.r3.u64 = object;
    sub_82235968(ctx, base());
    ExpectTensor(object + 64, expected);
  }
}

TEST_F(RigidBodyTest, CollisionImpulse) {
  struct Case {
    const char* name;
    float ra_x;  // contact point on A relative to A's position, along x
    float vy;    // relative velocity along the normal (0, 1, 0)
    float j;
  };
  // k = 1.25, e = 0.5, mA = 2.5, mB = 5, identity world tensors: k/mA + k/mB = 0.75; an offset
  // along x of A's contact adds n·((ra × n) × ra) = ra_x².
  const Case cases[] = {
      {"at the positions, separating", 0, 2, -(1.75f * 2.0f) / 0.75f},
      {"at the positions, approaching", 0, -2, (1.75f * 2.0f) / 0.75f},
      {"offset contact on A", 1, -3.5f, (1.75f * 3.5f) / 1.75f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t a = Object(kIdentity, 10, 20, 30);
    const uint32_t b = Object(kIdentity, -4, 1, 2);
    Tensor(a + 64, kIdentity);
    Tensor(b + 64, kIdentity);
    PlaceF32(a + 496, 2.5f);
    PlaceF32(b + 496, 5.0f);
    const uint32_t vectors = Alloc(80);
    PlaceVec3(vectors, 10 + c.ra_x, 20, 30);
    PlaceVec3(vectors + 16, -4, 1, 2);
    PlaceVec3(vectors + 32, 0.75f, c.vy, -6);
    PlaceVec3(vectors + 48, 0, 1, 0);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    ctx.r5.u64 = vectors;
    ctx.r6.u64 = vectors + 16;
    ctx.r7.u64 = vectors + 32;
    ctx.r8.u64 = vectors + 48;
    ctx.r10.u64 = vectors + 64;
    ctx.f1.f64 = 0.5;
    sub_82235530(ctx, base());
    EXPECT_FLOAT_EQ(static_cast<float>(ctx.f1.f64), c.j);
    EXPECT_EQ(F32(vectors + 64), 0.0f);
    EXPECT_FLOAT_EQ(F32(vectors + 68), -std::abs(c.j));
    EXPECT_EQ(F32(vectors + 72), 0.0f);
  }
}

TEST_F(RigidBodyTest, TransformOfTheLastStep) {
  for (uint8_t stepped : {0, 1, 2}) {
    SCOPED_TRACE(static_cast<int>(stepped));
    const uint32_t object = Object(kQuarterTurnZ, 7, 8, 9);
    for (uint32_t i = 0; i < 16; ++i) PlaceF32(object + 528 + 4 * i, 100.0f + i);
    PlaceU8(object + 605, stepped);
    const uint32_t out = Alloc(64);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = object;
    ctx.r4.u64 = out;
    sub_82235CF0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, stepped ? 1u : 0u);
    EXPECT_EQ(F32(out + 4), stepped ? 101.0f : 1.0f);
    EXPECT_EQ(F32(out + 56), stepped ? 114.0f : 9.0f);
  }
}

TEST_F(RigidBodyTest, SetTransformCachesTheRigidInverse) {
  struct Case {
    const char* name;
    float axes[3][3];
    float m23;  // fourth word of row 2, carried into the inverse's last word
    float inverse[4][3];
  };
  const Case cases[] = {
      {"identity at (1, 2, 3)",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       0,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, -2, -3}}},
      // Rows e_y, -e_x, e_z: the transpose, and -(R p) = -(2, -1, 3).
      {"quarter turn about the vertical",
       {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
       0.5f,
       {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {-2, 1, -3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = Object(kIdentity);
    const uint32_t source = Alloc(64);
    for (uint32_t i = 0; i < 3; ++i) {
      PlaceVec3(source + 16 * i, c.axes[i][0], c.axes[i][1], c.axes[i][2]);
      PlaceF32(source + 16 * i + 12, i == 2 ? c.m23 : 0.25f * (i + 1));
    }
    PlaceVec3(source + 48, 1, 2, 3);
    PlaceF32(source + 60, 1);
    ctx.r3.u64 = object;
    ctx.r4.u64 = source;
    sub_82234D58(ctx, base());
    const uint32_t body = U32(object + 516);
    for (uint32_t w = 0; w < 16; ++w) EXPECT_EQ(U32(body + 4 * w), U32(source + 4 * w)) << w;
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(F32(object + 112 + 16 * i + 4 * j), c.inverse[i][j]) << i << j;
      }
    }
    EXPECT_EQ(F32(object + 112 + 12), 0.25f);
    EXPECT_EQ(F32(object + 112 + 28), 0.5f);
    EXPECT_EQ(F32(object + 112 + 60), c.m23);
  }
}

TEST_F(RigidBodyTest, PendingOffsetMovesTheBodyAndRebuildsTheInverse) {
  PlaceF32(0x82000B30, 0.0f);
  for (float offset : {0.0f, 1.5f}) {
    SCOPED_TRACE(offset);
    const uint32_t object = Object(kQuarterTurnZ, 1, 2, 3);
    PlaceVec3(object + 304, offset, 0, -offset);
    PlaceF32(object + 316, 9.0f);
    ctx.r3.u64 = object;
    sub_82234820(ctx, base());
    const uint32_t body = U32(object + 516);
    EXPECT_EQ(F32(body + 48), 1 + offset);
    EXPECT_EQ(F32(body + 56), 3 - offset);
    EXPECT_EQ(F32(object + 304), 0.0f);
    EXPECT_EQ(F32(object + 312), 0.0f);
    EXPECT_EQ(F32(object + 316), 9.0f);
    EXPECT_EQ(F32(object + 112 + 4), -1.0f);  // transposed
    EXPECT_EQ(F32(object + 112 + 48), -2.0f);
    EXPECT_EQ(F32(object + 112 + 52), 1 + offset);
  }
}

TEST_F(RigidBodyTest, MotionResetsKeepTheFourthLanes) {
  PlaceF32(0x82000B30, 0.0f);
  const uint32_t object = Object(kQuarterTurnZ);
  for (uint32_t a = 176; a < 320; a += 4) PlaceF32(object + a, 7.0f);
  PlaceF32(U32(object + 516) + 44, 0.5f);
  ctx.r3.u64 = object;
  sub_822354E8(ctx, base());
  for (uint32_t a : {240u, 256u, 272u, 288u, 304u}) {
    EXPECT_EQ(F32(object + a), 0.0f) << a;
    EXPECT_EQ(F32(object + a + 8), 0.0f) << a;
    EXPECT_EQ(F32(object + a + 12), 7.0f) << a;
  }
  EXPECT_EQ(F32(object + 176), 7.0f);
  ctx.r3.u64 = object;
  sub_82235458(ctx, base());
  for (uint32_t a : {176u, 208u, 224u}) {
    EXPECT_EQ(F32(object + a), 0.0f) << a;
    EXPECT_EQ(F32(object + a + 8), 0.0f) << a;
  }
  EXPECT_EQ(F32(object + 188), 0.0f);
  EXPECT_EQ(F32(object + 220), 7.0f);
  EXPECT_EQ(F32(object + 236), 7.0f);
  EXPECT_EQ(F32(object + 192), 0.0f);
  EXPECT_EQ(F32(object + 200), 1.0f);
  EXPECT_EQ(F32(object + 204), 0.5f);
}

TEST_F(RigidBodyTest, DirectionIntoWorldAxes) {
  const uint32_t object = Object(kQuarterTurnZ);
  const uint32_t d = Alloc(32);
  PlaceVec3(d, 1, 2, 3);
  ctx.r3.u64 = object;
  ctx.r4.u64 = d;
  ctx.r5.u64 = d + 16;
  sub_82231618(ctx, base());
  EXPECT_EQ(F32(d + 16), -2.0f);
  EXPECT_EQ(F32(d + 20), 1.0f);
  EXPECT_EQ(F32(d + 24), 3.0f);
}

TEST_F(RigidBodyTest, RelativeSpeedAtAPoint) {
  PlaceF32(0x82000B30, 0.0f);
  PlaceF32(0x820063D4, 0.5f);
  const uint32_t a = Alloc(16), b = Alloc(16), point = Alloc(16);
  // Point velocity: (3, 0, 0) for A, (0, 4, 0) for B.
  morvane::test::GuestDouble velocity(0x820A5CE0, [&](PPCContext& c, uint8_t* m) {
    const bool is_a = static_cast<uint32_t>(c.r4.u32) == a;
    rex::StoreVec3(m, c.r3.u32, is_a ? rex::Vec3f{3, 0, 0} : rex::Vec3f{0, 4, 0});
  });
  for (auto [other, speed] : std::vector<std::pair<uint32_t, float>>{{b, 5.0f}, {0, 3.0f}}) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = a;
    ctx.r4.u64 = other;
    ctx.r5.u64 = point;
    ctx.f1.f64 = 3.0;
    sub_82234C70(ctx, base());
    EXPECT_EQ(static_cast<float>(ctx.f1.f64), speed * 3.0f * 0.5f);
  }
  ASSERT_EQ(velocity.count(), 3u);
  EXPECT_EQ(velocity.calls()[0].u32(4), a);
  EXPECT_EQ(velocity.calls()[0].u32(5), point);
  EXPECT_EQ(velocity.calls()[1].u32(4), b);
  EXPECT_EQ(velocity.calls()[2].u32(4), a);
  EXPECT_EQ(ctx.r1.u32, stack_top());
}

TEST_F(RigidBodyTest, ImpulseAlongADirection) {
  struct Case {
    const char* name;
    float rx;  // contact point's offset from the body position along x
    float v[3];
    float j;
  };
  // k = 1.25, e = 0.5, m = 2.5, identity tensor, direction (0, 1, 0): den = 0.5 + rx².
  const Case cases[] = {
      {"at the position", 0, {0.25f, -2, 9}, 1.75f * 2 / 0.5f},
      {"separating gives the same", 0, {0.25f, 2, 9}, 1.75f * 2 / 0.5f},
      {"velocity across the direction", 0, {3, 0, -1}, 0},
      {"offset contact", 1, {0, -3, 0}, 1.75f * 3 / 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t object = Object(kQuarterTurnZ, 10, 20, 30);
    Tensor(object + 64, kIdentity);
    PlaceF32(object + 496, 2.5f);
    const uint32_t vectors = Alloc(64);
    PlaceVec3(vectors, 10 + c.rx, 20, 30);
    PlaceVec3(vectors + 16, c.v[0], c.v[1], c.v[2]);
    PlaceVec3(vectors + 32, 0, 1, 0);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = object;
    ctx.r4.u64 = vectors;
    ctx.r5.u64 = vectors + 16;
    ctx.r6.u64 = vectors + 32;
    ctx.r8.u64 = vectors + 48;
    ctx.f1.f64 = 0.5;
    sub_822357D0(ctx, base());
    EXPECT_EQ(F32(vectors + 48), 0.0f);
    EXPECT_FLOAT_EQ(F32(vectors + 52), c.j);
    EXPECT_EQ(F32(vectors + 56), 0.0f);
  }
}

TEST_F(RigidBodyTest, DiagonalMatrixCarriedIntoTheFrame) {
  struct Case {
    const char* name;
    float m[3][3];
    float zero;
    float w[3][3];
  };
  const Case cases[] = {
      {"identity keeps the image's zero off the diagonal",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       0.125f,
       {{2, 0.125f, 0.125f}, {0.125f, 3, 0.125f}, {0.125f, 0.125f, 5}}},
      {"turn in the x-y plane",
       {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}},
       0,
       {{2.64f, -0.48f, 0}, {-0.48f, 2.36f, 0}, {0, 0, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceF32(0x82000B30, c.zero);
    const uint32_t record = Alloc(208), matrix = Alloc(64);
    PlaceU32(record + 204, matrix);
    for (uint32_t i = 0; i < 4; ++i) {
      for (uint32_t j = 0; j < 4; ++j) {
        PlaceF32(matrix + 16 * i + 4 * j, i < 3 && j < 3 ? c.m[i][j] : 77.0f);
      }
    }
    PlaceU32(record + 12, 0xABCDEF01);
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = record;
    ctx.f1.f64 = 2;
    ctx.f2.f64 = 3;
    ctx.f3.f64 = 5;
    sub_82239C90(ctx, base());
    for (uint32_t i = 0; i < 3; ++i) {
      for (uint32_t j = 0; j < 3; ++j) {
        EXPECT_EQ(F32(record + 16 * i + 4 * j), i == j ? (i == 0 ? 2 : i == 1 ? 3 : 5) : c.zero);
        EXPECT_NEAR(F32(record + 48 + 16 * i + 4 * j), c.w[i][j], 1e-6f) << i << j;
      }
    }
    EXPECT_EQ(U32(record + 12), 0xABCDEF01u);
  }
}

}  // namespace
