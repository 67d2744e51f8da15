// Impact effect levels: the table, the resources, the level choice and the spacing.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class ImpactTest : public GuestTest {
 protected:
  ImpactTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x825E209C, 1.0f);
    PlaceF32(0x82002C04, 2.0f);
    // Thresholds: class 0 levels 9, 5, 2; class 1 levels 20, 10, 3.
    const float thresholds[6] = {9, 5, 2, 20, 10, 3};
    for (uint32_t i = 0; i < 6; ++i) {
      PlaceU32(0x825E206C + 8 * i, 0x100 + i);
      PlaceF32(0x825E206C + 8 * i + 4, thresholds[i]);
    }
    table = Alloc(0x68 + 4 * 41);
    ctx.r3.u64 = table;
    sub_820B5B80(ctx, base());
  }
  uint32_t table = 0;
};

TEST_F(ImpactTest, TableAndResources) {
  for (uint32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(U32(table + 0x34 * i), i);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(U32(table + 0x34 * i + 4 + 16 * k), i);
      EXPECT_EQ(U32(table + 0x34 * i + 8 + 16 * k), k);
    }
  }
  const int sets[41] = {0, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 2, 0, 2, 1, 2, 0, 1,
                        2, 0, 1, 1, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (uint32_t c = 0; c < 41; ++c) {
    EXPECT_EQ(U32(table + 0x68 + 4 * c), sets[c] ? table + 0x34 * (sets[c] - 1) : 0u) << c;
  }
  GuestDouble lookup(0x821532E8, [](PPCContext& x, uint8_t* b) {
    const uint32_t id = rex::LoadU32(b, x.r3.u32);
    SetResult(x, id == 0x104 ? 0 : 0x82700000 + id);
  });
  ctx.r3.u64 = table + 0x34;
  sub_820B5A38(ctx, base());
  EXPECT_EQ(ctx.r3.u64, 1u);
  EXPECT_EQ(U32(table + 0x34 + 4 + 8), 0x82700103u);
  EXPECT_EQ(U32(table + 0x34 + 20 + 8), 0u);
  EXPECT_EQ(U32(table + 0x34 + 36 + 8), 0x82700105u);
  EXPECT_EQ(F32(table + 0x34 + 4 + 12), 0.0f);
}

TEST_F(ImpactTest, ContactsFireTheirLevelWithSpacing) {
  for (uint32_t i = 0; i < 2; ++i)
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t level = table + 0x34 * i + 4 + 16 * k;
      PlaceU32(level + 8, k == 2 && i == 0 ? 0 : 0x82700000 + 16 * i + k);
      PlaceF32(level + 12, 0.0f);
    }
  const uint32_t contact = Alloc(0x40), body = Alloc(0x300), frame = Alloc(64);
  PlaceU32(body + 516, frame);
  PlaceVec3(frame + 48, 0, 0, 0);
  PlaceVec3(body + 208, 0, 0, 0);
  PlaceVec3(contact, 1, 2, 3);
  PlaceVec3(contact + 0x10, 0, 1, 0);
  struct Case {
    const char* what;
    uint8_t impact_class;
    float vy, clock;
    int fired_level;  // -1 none
  } cases[] = {
      {"fast: level 0", 1, -10, 10, 0},
      {"again within the spacing: nothing, no later level", 1, -10, 11, -1},
      {"after the spacing", 1, -10, 12, 0},
      {"slower: level 1", 1, -6, 12, 1},
      {"moving away", 1, 10, 20, -1},
      {"a class without effects", 15, -10, 30, -1},
      {"a class byte past the table", 200, -10, 40, -1},
      {"level 2 without a resource", 1, -2.5f, 50, -1},
      {"class 1's set", 4, -12, 60, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(contact + 0x31, c.impact_class);
    PlaceVec3(body + 176, 0, c.vy, 0);
    PlaceF32(0x82AB6FA4, c.clock);
    GuestDouble make(0x821834C8, [](PPCContext& x, uint8_t*) { SetResult(x, 0x82800000); });
    GuestDouble place(0x8216E410);
    ctx.r3.u64 = table;
    ctx.r4.u64 = contact;
    ctx.r5.u64 = body;
    sub_820B5C80(ctx, base());
    ASSERT_EQ(make.count(), c.fired_level >= 0 ? 1u : 0u);
    if (c.fired_level < 0) continue;
    const uint32_t set_index = c.impact_class == 4 ? 1 : 0;
    EXPECT_EQ(make.calls()[0].u32(3), 0x82700000 + 16 * set_index + c.fired_level);
    EXPECT_EQ(make.calls()[0].u32(4), 1u);
    ASSERT_EQ(place.count(), 1u);
    EXPECT_EQ(place.calls()[0].u32(3), 0x82800000u);
    EXPECT_EQ(place.calls()[0].u32(4), contact);
    EXPECT_EQ(F32(table + 0x34 * set_index + 4 + 16 * c.fired_level + 12), c.clock);
  }
}

}  // namespace
