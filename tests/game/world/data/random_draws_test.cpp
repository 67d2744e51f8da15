// Draws over the world module's generator: weighted list picks, categories, spreads, the speed
// spread and the three-way choice; and the type key lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kS0 = 0x82AFABB8, kS1 = 0x82AFABBC, kPools = 0x82ABBF70;
constexpr uint32_t kDrawScale = 0x82044E28;

// The generator written as a 16-bit rotation that subtracts 0x10000 for a set top bit.
uint32_t Next(uint32_t& s0, uint32_t& s1) {
  s0 = ((s0 << 16) | (s0 >> 16)) - ((s0 & 0x80000000u) ? 0x10000u : 0u) + s1;
  s1 += s0;
  return s0;
}

class WorldDrawsTest : public GuestTest {
 protected:
  WorldDrawsTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(kDrawScale, 2.3283064e-10f);  // about 2^-32
    table = Alloc(200);
    PlaceU32(kPools, table);
    entries = Alloc(24 * 4);
  }
  void Seed(uint32_t s0, uint32_t s1) {
    PlaceU32(kS0, s0);
    PlaceU32(kS1, s1);
    g0 = s0, g1 = s1;
  }
  uint32_t table = 0, entries = 0;
  uint32_t g0 = 0, g1 = 0;
};

TEST_F(WorldDrawsTest, GeneratorStepsAsDescribed) {
  Seed(0x00010000, 0);
  const uint32_t source = Alloc(32), weights = Alloc(24);
  PlaceU32(source + 16, weights);
  Call(ctx, base(), sub_8232BFB0, source, 0u, 1.0);
  EXPECT_EQ(U32(kS0), 1u);
  EXPECT_EQ(U32(kS1), 1u);
  Call(ctx, base(), sub_8232BFB0, source, 0u, 1.0);
  EXPECT_EQ(U32(kS0), 0x00010001u);
  EXPECT_EQ(U32(kS1), 0x00010002u);
}

TEST_F(WorldDrawsTest, WeightedListPick) {
  const uint32_t weights[] = {3, 0, 5, 2};
  for (uint32_t j = 0; j < 4; ++j) PlaceU32(entries + 24 * j + 16, weights[j]);
  struct Case {
    uint32_t kind, descriptor;
    int32_t count;
    uint32_t total, seed;
    bool steps;
    int32_t chosen;  // -1 = none
  } cases[] = {
      {1, 92, 1, 99, 0x12345678, false, 0},  // one entry: no draw
      {2, 104, 4, 9, 0x12345678, true, -2},  // chosen by the reference below
      {11, 152, 4, 9, 0xCAFEF00D, true, -2},
      {5, 116, 4, 0, 0x2468ACE0, true, 0},  // total 0: remainder 0
      {3, 128, 4, 1000, 0x00000042, true, -2},
      {4, 140, 0, 9, 0x1, true, -1},                  // count 0: still steps
      {7, 0, 0, 0, 0x1, true, -1},                    // a kind without a list
      {5, 116, 4, 0xFFFFFFFF, 0x00000001, true, -2},  // zero divisor: the draw itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " total " << c.total);
    for (uint32_t d = 92; d < 164; d += 4) PlaceU32(table + d, 0);
    if (c.descriptor) {
      PlaceU32(table + c.descriptor, entries);
      PlaceU32(table + c.descriptor + 4, uint32_t(c.count));
      PlaceU32(table + c.descriptor + 8, c.total);
    }
    Seed(c.seed, 0x9E3779B9);
    int32_t expected = c.chosen;
    if (c.steps) {
      const uint32_t draw = Next(g0, g1);
      if (expected == -2) {
        const uint64_t modulus = uint64_t(c.total) + 1;
        const int64_t r = modulus > 0xFFFFFFFFull ? int32_t(draw) : int32_t(draw % modulus);
        expected = -1;
        int64_t sum = 0;
        for (int32_t j = 0; j < c.count; ++j) {
          sum += weights[j];
          if (r <= sum) {
            expected = j;
            break;
          }
        }
      }
    }
    const uint32_t got = Call(ctx, base(), sub_8232AA18, 0u, c.kind).u32();
    EXPECT_EQ(got, expected < 0 ? 0u : entries + 24 * uint32_t(expected));
    EXPECT_EQ(U32(kS0), g0);
    EXPECT_EQ(U32(kS1), g1);
  }
}

TEST_F(WorldDrawsTest, CategoryFromSixWeights) {
  const uint32_t source = Alloc(32), weights = Alloc(24);
  PlaceU32(source + 16 + 8, weights);
  const float w[] = {0.1f, 0.2f, 0.3f, 0.0f, 0.25f, 0.1f};
  for (uint32_t j = 0; j < 6; ++j) PlaceF32(weights + 4 * j, w[j]);
  struct Case {
    float scale;
    uint32_t draw_high;  // draw of about draw_high / 2^16
    uint32_t expected;
  } cases[] = {{1.0f, 0x0800, 0}, {1.0f, 0x3000, 1}, {1.0f, 0x7000, 2}, {1.0f, 0xC000, 4},
               {1.0f, 0xF000, 5}, {1.0f, 0xF800, 1}, {0.5f, 0x7000, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.draw_high);
    Seed(c.draw_high, 0);  // the draw is draw_high << 16
    EXPECT_EQ(Call(ctx, base(), sub_8232BFB0, source, 2u, double(c.scale)).u32(), c.expected);
  }
}

TEST_F(WorldDrawsTest, SpreadOfAValue) {
  PlaceF32(0x82045068, 3.0f);   // KA
  PlaceF32(0x82045064, 0.75f);  // KC
  PlaceF32(0x82044E78, 0.5f);   // KD
  PlaceF32(0x82044E70, 2.0f);   // KE
  const uint32_t source = Alloc(32), values = Alloc(16);
  PlaceU32(source + 16 + 4, values);
  PlaceF32(values + 8, 1.5f);
  Seed(0x4000, 0);  // draw 0x40000000: R x KB about 0.25
  ctx.r3.u64 = source, ctx.r4.u64 = 1, ctx.r5.u64 = 2, ctx.f1.f64 = 10.0;
  sub_8232BE08(ctx, base());
  const float r = float(0x40000000u);
  const float q = 3.0f / 1.5f;
  float s = std::fmaf(-r, 2.3283064e-10f, 0.5f) * 2.0f * q;
  const float expected = 10.0f + std::fmaf(s, 0.75f, q);
  EXPECT_EQ(float(ctx.f1.f64), expected);
}

TEST_F(WorldDrawsTest, SpeedSpreadAndItsExceptions) {
  PlaceF32(0x82044E78, 0.5f);
  PlaceF32(0x82044E70, 2.0f);
  PlaceF32(0x82045040, 0.1f);
  const uint32_t record = Alloc(80);
  struct Case {
    uint32_t choice_list;
    uint8_t flag1, flag2;
    bool spreads;
  } cases[] = {{0, 0, 0, true}, {0x1234, 0, 0, false}, {0, 1, 0, false}, {0, 0, 1, false}};
  for (const Case& c : cases) {
    PlaceF32(record, 20.0f);
    PlaceU32(record + 52, c.choice_list);
    PlaceU8(kPools + 257168, c.flag1);
    PlaceU8(kPools + 257169, c.flag2);
    Seed(0xC000, 0);
    Call(ctx, base(), sub_8232A278, record);
    if (c.spreads) {
      const float x = (float(0xC0000000u) * 2.3283064e-10f - 0.5f) * 2.0f;
      EXPECT_EQ(F32(record), 20.0f * x * 0.1f + 20.0f);
      EXPECT_NE(U32(kS0), 0xC000u);
    } else {
      EXPECT_EQ(F32(record), 20.0f);
      EXPECT_EQ(U32(kS0), 0xC000u) << "no draw";
    }
  }
}

TEST_F(WorldDrawsTest, ThreeWayChoice) {
  PlaceF32(0x8200F9D8, 0.01f);  // weights in percent
  const uint32_t holder = Alloc(4), weights = Alloc(72), record = Alloc(48), b0 = Alloc(4),
                 b1 = Alloc(4);
  PlaceU32(holder, weights);
  // Column 2: 30, 50, 20; column 3: -10, 60, 50.
  const int32_t rows[3][6] = {{0, 30, -10, 0, 0, 0}, {0, 50, 60, 0, 0, 0}, {0, 20, 50, 0, 0, 0}};
  for (uint32_t r = 0; r < 3; ++r) {
    for (uint32_t c = 0; c < 6; ++c) PlaceU32(weights + 24 * r + 4 * c, uint32_t(rows[r][c]));
  }
  struct Case {
    uint32_t column, draw_high;
    uint32_t result;
    uint8_t b0, b1;
    float factor;
  } cases[] = {{2, 0x2000, 0, 0, 0xEE, 0.3f},  // about 0.125 < 0.3
               {2, 0x8000, 1, 1, 1, 0.5f},     // 0.5 < 0.8
               {2, 0xE000, 1, 1, 0, 0.2f},     // 0.875
               {3, 0x0100, 1, 1, 1, 0.6f}};    // below 0 never: 0.004 < -0.1 + 0.6
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.column << " " << std::hex << c.draw_high);
    PlaceF32(record + 32, 2.0f);
    PlaceU8(b0, 0xEE);
    PlaceU8(b1, 0xEE);
    Seed(c.draw_high, 0);
    EXPECT_EQ(Call(ctx, base(), sub_8232A7E0, holder, b1, b0, c.column, record).u32(), c.result);
    EXPECT_EQ(U8(b0), c.b0);
    EXPECT_EQ(U8(b1), c.b1);
    EXPECT_EQ(F32(record + 32),
              2.0f * (0.01f * float(rows[c.result == 0 ? 0 : (c.b1 ? 1 : 2)][c.column - 1])));
  }
}

TEST_F(WorldDrawsTest, TypeKeyLookups) {
  const uint32_t object = Alloc(512);
  for (uint32_t i = 0; i < 12; ++i) {
    rex::StoreU64(base(), kPools + 248976 + 8 * i, 0x100 + (i % 3));
    PlaceU32(kPools + 249072 + 4 * i, 0x5000 + i);
  }
  struct Case {
    int8_t count;
    uint64_t key;
    int32_t bound;
  } cases[] = {{12, 0x102, 2}, {12, 0x100, 0}, {12, 0x999, -1}, {0, 0x100, -1}, {-3, 0x100, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.count) << " " << c.key);
    PlaceU8(kPools + 249168, uint8_t(c.count));
    PlaceU8(object + 490, 0xAB);
    PlaceU32(object + 240, 0xABAB);
    Call(ctx, base(), sub_8232A9B8, kPools, c.key, object);
    EXPECT_EQ(U8(object + 490), c.bound < 0 ? 0xABu : uint32_t(c.bound));
    EXPECT_EQ(U32(object + 240), c.bound < 0 ? 0xABABu : 0x5000u + uint32_t(c.bound));
  }
  const uint32_t source = Alloc(80), descriptor = Alloc(16);
  PlaceU32(source + 64, descriptor);
  for (uint32_t k = 0; k < 5; ++k) rex::StoreU64(base(), table + 8 * k, 0xA0 + k);
  const struct {
    uint8_t flags;
    uint64_t key;
  } keys[] = {{0x06, 0xA1}, {0x01, 0xA0}, {0x10, 0xA4}, {0x20, 0}, {0x00, 0}};
  for (const auto& k : keys) {
    PlaceU8(descriptor + 13, k.flags);
    EXPECT_EQ(Call(ctx, base(), sub_8232BEC0, source).u64(), k.key) << int(k.flags);
  }
}

}  // namespace
