// Binding of the parts to their pivot frames and following them.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kConstantRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};

class PivotBindingTest : public GuestTest {
 protected:
  PivotBindingTest() {
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200ED28, 0.999f);
    PlaceF32(0x8203BE44, 1.0f);
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 4; ++k) PlaceF32(kConstantRows[r] + 4 * k, r == k ? 1.25f : 0.5f);
    section_ = Alloc(640);
    block_ = Alloc(13024);
    frame_record_ = Alloc(256);
    model_ = Alloc(64);
    PlaceU32(section_ + 580, block_);
    PlaceU32(section_ + 576, frame_record_);
    PlaceU32(frame_record_ + 128, model_);
    PlaceU8(model_ + 8, 2);
  }
  void Rows(uint32_t a, const float (&m)[4][3]) {
    for (uint32_t r = 0; r < 4; ++r) PlaceVec3(a + 16 * r, m[r][0], m[r][1], m[r][2]);
  }
  uint32_t Part(uint32_t j) { return block_ + 768 + 64 * j; }
  void Bind() {
    ctx.r3.u64 = section_;
    sub_8227BF28(ctx, base());
  }
  void Follow(uint32_t j) {
    ctx.r3.u64 = section_;
    ctx.r4.u64 = j;
    sub_8227BA38(ctx, base());
  }
  uint32_t section_, block_, frame_record_, model_;
  // Pivot frame of every part: a quarter turn about z, moved to (1, 2, 3) plus a shift.
  float shift_ = 0.0f;
  GuestDouble pivot_{0x82266B60, [this](PPCContext& c, uint8_t* b) {
                       const uint32_t d = c.r4.u32;
                       rex::StoreVec3(b, d, {0, 1, 0});
                       rex::StoreVec3(b, d + 16, {-1, 0, 0});
                       rex::StoreVec3(b, d + 32, {0, 0, 1});
                       rex::StoreVec3(b, d + 48, {1 + shift_, 2, 3});
                     }};
  GuestDouble scale0_{0x8224BC60};
  GuestDouble scale1_{0x8224BDC8};
  GuestDouble scale2_{0x8224BF38};
};

TEST_F(PivotBindingTest, WithoutModelDataEveryOffsetIsTheConstantMatrix) {
  PlaceU32(frame_record_ + 128, 0);
  Bind();
  for (uint32_t j = 0; j < 8; ++j)
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(F32(section_ + 64 * j + 16 * r + 4 * k), r == k ? 1.25f : 0.5f);
  EXPECT_EQ(pivot_.count(), 0u);
}

TEST_F(PivotBindingTest, NoPartsBindsNothing) {
  for (uint8_t count : {0, 0x80}) {
    PlaceU8(model_ + 8, count);
    PlaceF32(section_, 7.0f);
    Bind();
    EXPECT_EQ(F32(section_), 7.0f);
  }
  EXPECT_EQ(pivot_.count(), 0u);
}

// A part bound to its pivot frame comes back unchanged while the frame stays, and moves with it.
TEST_F(PivotBindingTest, FollowingKeepsThePartRigidToItsPivot) {
  const float part[4][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {4, -2, 6}};
  Rows(Part(1), part);
  PlaceF32(Part(1) + 12, 9.0f);  // fourth words are kept
  Bind();
  ASSERT_EQ(pivot_.count(), 2u);
  EXPECT_EQ(pivot_.calls()[1].u32(3), section_);
  EXPECT_EQ(pivot_.calls()[1].u32(5), 1u);
  for (float shift : {0.0f, 10.0f}) {
    SCOPED_TRACE(shift);
    shift_ = shift;
    Follow(1);
    for (uint32_t r = 0; r < 4; ++r)
      for (uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(F32(Part(1) + 16 * r + 4 * k), part[r][k] + (r == 3 && k == 0 ? shift : 0.0f))
            << r << "," << k;
    EXPECT_EQ(F32(Part(1) + 12), 9.0f);
  }
}

// Row 0 twice as long is made unit before the pivot frame is built; row 1 exactly on the upper
// bound is left. The scaling routines get the lengths measured first.
TEST_F(PivotBindingTest, LongRowsCorrectedAndTheirScalesKept) {
  const float unit[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
  Rows(Part(0), unit);
  Bind();
  const float stretched[4][3] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 0.5f}, {0, 0, 0}};
  Rows(Part(0), stretched);
  float row0_seen = 0, row2_seen = 0;
  GuestDouble pivot{0x82266B60, [&](PPCContext& c, uint8_t* b) {
                      row0_seen = rex::LoadF32(b, Part(0));
                      row2_seen = rex::LoadF32(b, Part(0) + 40);
                      const uint32_t d = c.r4.u32;
                      rex::StoreVec3(b, d, {0, 1, 0});
                      rex::StoreVec3(b, d + 16, {-1, 0, 0});
                      rex::StoreVec3(b, d + 32, {0, 0, 1});
                      rex::StoreVec3(b, d + 48, {1, 2, 3});
                    }};
  Follow(0);
  EXPECT_EQ(row0_seen, 1.0f);
  EXPECT_EQ(row2_seen, 1.0f);
  const GuestDouble* scales[] = {&scale0_, &scale1_, &scale2_};
  const double expected[] = {2.0, 1.0, 0.5};
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(scales[r]->count(), 1u);
    EXPECT_EQ(scales[r]->calls()[0].u32(3), section_);
    EXPECT_EQ(scales[r]->calls()[0].u32(4), 0u);
    EXPECT_EQ(scales[r]->calls()[0].f[1], expected[r]);
  }
}

}  // namespace
