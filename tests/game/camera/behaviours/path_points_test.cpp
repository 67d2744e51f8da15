// Path point neighbourhoods, parameter carry-over, the Catmull-Rom point, segment lengths and the
// tuning-set cache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class PathPointTest : public GuestTest {
 protected:
  PathPointTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x82009594, 2.0f);
    PlaceF32(0x8200F9B8, 5.0f);
    PlaceF32(0x8200F9A4, 4.0f);
    PlaceF32(0x8202C4D4, 3.0f);
    PlaceF32(0x820063D4, 0.5f);
    PlaceF32(0x8203CF3C, 1.0f / 120);
  }
  uint32_t List(std::initializer_list<uint32_t> kinds) {
    const uint32_t list = Alloc(8), points = Alloc(32 * static_cast<uint32_t>(kinds.size()));
    PlaceU32(list, static_cast<uint32_t>(kinds.size()));
    PlaceU32(list + 4, points);
    uint32_t n = 0;
    for (uint32_t kind : kinds) PlaceU32(points + 32 * n++ + 20, (kind << 4) | 0x0F00000F);
    return list;
  }
  float RunFloat(PPCFunc* f) {
    f(ctx, base());
    return static_cast<float>(ctx.f1.f64);
  }
};

TEST_F(PathPointTest, SegmentNeighbourhoodTakesOnlyContinuingNeighbours) {
  struct Case {
    const char* name;
    std::initializer_list<uint32_t> kinds;
    uint32_t segment;
    uint32_t p0, p3;  // entry numbers expected
  };
  const Case cases[] = {
      {"segment 0 has no point before it", {3, 3, 3, 3}, 0, 0, 2},
      {"continuing neighbours on both sides", {3, 3, 3, 3}, 1, 0, 3},
      {"neighbours of another kind repeat the ends", {2, 3, 3, 1}, 1, 1, 2},
      {"a list of exactly i + 2 points", {3, 3, 3}, 1, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t list = List(c.kinds), out = Alloc(16);
    const uint32_t points = U32(list + 4);
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = list;
    ctx.r4.u64 = c.segment;
    ctx.r5.u64 = out;
    ctx.r6.u64 = out + 4;
    ctx.r7.u64 = out + 8;
    ctx.r8.u64 = out + 12;
    sub_822EEEB8(ctx, base());
    EXPECT_EQ(U32(out), points + 32 * c.p0);
    EXPECT_EQ(U32(out + 4), points + 32 * c.segment);
    EXPECT_EQ(U32(out + 8), points + 32 * (c.segment + 1));
    EXPECT_EQ(U32(out + 12), points + 32 * c.p3);
  }
}

TEST_F(PathPointTest, ParameterRescaleAndAdvance) {
  const uint32_t p = Alloc(32 * 4), qa = Alloc(16), qb = Alloc(16);
  const float keys[4] = {1.0f, 2.0f, 6.0f, 7.0f};
  for (int i = 0; i < 4; ++i) PlaceF32(p + 32 * i, keys[i]);
  // A: P1 = key 1, P2 = key 2 (span 1); B: P1 = key 2, P2 = key 6 (span 4).
  PlaceU32(qa + 4, p);
  PlaceU32(qa + 8, p + 32);
  PlaceU32(qb + 4, p + 32);
  PlaceU32(qb + 8, p + 64);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r4.u64 = qa;
  ctx.r5.u64 = qb;
  ctx.f1.f64 = 0.5;
  EXPECT_EQ(RunFloat(sub_822EEF98), 0.125f);

  struct Case {
    float t, d, expected;
  };
  // Span from key 2 to key 6 is 4.
  const Case cases[] = {{0.5f, 1.0f, 0.75f}, {0.5f, 4.0f, 1.5f}, {0.25f, 9.0f, 1.25f}};
  for (const Case& c : cases) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r5.u64 = p;
    ctx.r6.u64 = p + 32;
    ctx.r7.u64 = p + 64;
    ctx.r8.u64 = p + 96;
    ctx.f1.f64 = c.t;
    ctx.f2.f64 = c.d;
    EXPECT_EQ(RunFloat(sub_822EF020), c.expected) << "d " << c.d;
  }
}

TEST_F(PathPointTest, CatmullRomPointsAndTheirClamp) {
  const uint32_t p = Alloc(64), out = Alloc(16);
  PlaceVec3(p, -1, 0, 2);
  PlaceVec3(p + 16, 0, 0, 0);
  PlaceVec3(p + 32, 4, 2, -2);
  PlaceVec3(p + 48, 5, 6, 1);
  struct Case {
    float t;
    float x, y, z;
  };
  // At t = 0.5: h(2 P1 + (P2 - P0)/2 + (2P0 - 5P1 + 4P2 - P3)/4 + (3P1 - P0 - 3P2 + P3)/8).
  const Case cases[] = {{0, 0, 0, 0},
                        {1, 4, 2, -2},
                        {1.5f, 4, 2, -2},
                        {-0.5f, 0, 0, 0},
                        {0.5f, 2.0f, 0.75f, -1.3125f}};
  for (const Case& c : cases) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = out;
    ctx.r4.u64 = p;
    ctx.r5.u64 = p + 16;
    ctx.r6.u64 = p + 32;
    ctx.r7.u64 = p + 48;
    ctx.f1.f64 = c.t;
    sub_822EF0B0(ctx, base());
    EXPECT_EQ(F32(out), c.x) << "t " << c.t;
    EXPECT_EQ(F32(out + 4), c.y) << "t " << c.t;
    EXPECT_EQ(F32(out + 8), c.z) << "t " << c.t;
  }
}

TEST_F(PathPointTest, SegmentLengthOfAStraightEvenlySpacedLine) {
  const uint32_t p = Alloc(64);
  for (int i = 0; i < 4; ++i) PlaceVec3(p + 16 * i, 0, 3.0f * i, 4.0f * i);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = p;
  ctx.r4.u64 = p + 16;
  ctx.r5.u64 = p + 32;
  ctx.r6.u64 = p + 48;
  EXPECT_NEAR(RunFloat(sub_822EF278), 5.0f, 1e-4f);

  // A curved segment is longer than its chord.
  PlaceVec3(p, 0, 10, 0);
  PlaceVec3(p + 48, 0, 10, 12);
  morvane::test::FillVolatileRegisters(ctx);
  ctx.r3.u64 = p;
  ctx.r4.u64 = p + 16;
  ctx.r5.u64 = p + 32;
  ctx.r6.u64 = p + 48;
  EXPECT_GT(RunFloat(sub_822EF278), 5.01f);
}

TEST_F(PathPointTest, TuningSetsFoundOrClaimedByKey) {
  const uint32_t sets = Alloc(6 * 432);
  PlaceU32(0x82AB1E40, sets);
  for (int i = 0; i < 6; ++i) rex::StoreU64(base(), sets + 432 * i + 160, 0);
  rex::StoreU64(base(), sets + 432 * 2 + 160, 0xAAAA000000000001ull);
  GuestDouble registered{0x822D9010};
  auto lookup = [&](uint64_t key) {
    morvane::test::FillVolatileRegisters(ctx);
    ctx.r3.u64 = key;
    sub_822EF408(ctx, base());
    return static_cast<uint32_t>(ctx.r3.u64);
  };
  EXPECT_EQ(lookup(0xAAAA000000000001ull), sets + 864);
  EXPECT_EQ(registered.count(), 0u);
  EXPECT_EQ(lookup(0x0000000100000000ull), sets) << "the first free record, keyed by all 64 bits";
  EXPECT_EQ(rex::LoadU64(base(), sets + 160), 0x0000000100000000ull);
  ASSERT_EQ(registered.count(), 1u);
  EXPECT_EQ(registered.calls()[0].u32(3), sets);
  EXPECT_EQ(lookup(0x0000000100000000ull), sets);
  EXPECT_EQ(registered.count(), 1u);
  for (uint64_t key = 2; key <= 5; ++key) lookup(key << 40);
  EXPECT_EQ(lookup(77), 0u) << "a seventh key while six are held";
  EXPECT_EQ(registered.count(), 5u);
}

}  // namespace
