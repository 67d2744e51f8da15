// Body-point offsets handed to the part routines of the attached parts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kTable = 0x82043A48;
constexpr uint32_t kFrames = 0x82AA70F0;

using Vec4 = std::array<float, 4>;

class BodyPointOffsetsTest : public GuestTest {
 protected:
  BodyPointOffsetsTest() {
    model_ = Alloc(640);
    block_ = Alloc(64);
    body_model_ = Alloc(6400);
    PlaceU32(model_ + 512, 2);  // body class 2
    PlaceU32(model_ + 580, block_);
    PlaceU32(model_ + 584, body_model_);
    // Row 2: point j uses definition 10 + j; length of definition m is m / 4.
    for (uint32_t j = 0; j < 23; ++j) PlaceU32(kTable + 92 * 2 + 4 * j, 10 + j);
    for (uint32_t m = 0; m < 40; ++m) PlaceF32(body_model_ + 6016 + 4 * m, m * 0.25f);
  }
  Vec4 ReadVec4(uint8_t* b, uint32_t a) {
    return {rex::LoadF32(b, a), rex::LoadF32(b, a + 4), rex::LoadF32(b, a + 8),
            rex::LoadF32(b, a + 12)};
  }
  uint32_t model_, block_, body_model_;
  std::vector<Vec4> seen_;
  // Current body point j: (j, 2j, -j).
  GuestDouble point_{0x822484A0, [](PPCContext& c, uint8_t* b) {
                       const float j = static_cast<float>(c.r7.u32);
                       rex::StoreVec3(b, c.r3.u32, rex::Vec3f{j, 2 * j, -j});
                     }};
  GuestDouble scaled_point_{0x822485D0, [](PPCContext& c, uint8_t* b) {
                              rex::StoreVec3(b, c.r3.u32, rex::Vec3f{4.0f, 7.0f, 2.5f});
                            }};
  GuestDouble follow_two_{0x82268C50, [this](PPCContext& c, uint8_t* b) {
                            seen_.push_back(ReadVec4(b, c.r5.u32));
                            seen_.push_back(ReadVec4(b, c.r6.u32));
                          }};
  GuestDouble follow_one_{
      0x82268AA8, [this](PPCContext& c, uint8_t* b) { seen_.push_back(ReadVec4(b, c.r5.u32)); }};
  GuestDouble kind_part_{
      0x8224B678, [this](PPCContext& c, uint8_t* b) { seen_.push_back(ReadVec4(b, c.r5.u32)); }};
  GuestDouble rebuild_a_{0x8224AAF8};
  GuestDouble rebuild_b_{0x82268300};
};

TEST_F(BodyPointOffsetsTest, FourPointsFeedTheTwoPartsThenTheFramesRebuild) {
  // Reference frames: point 6 at frame 2, 8 at 3, 5 at 4, 7 at 5 (third row, position).
  const uint32_t frames[] = {6, 8, 5, 7};
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t f = 2 + k;
    PlaceVec3(kFrames + 64 * f + 32, 0.0f, 1.0f, 0.5f);
    PlaceVec3(kFrames + 64 * f + 48, 100.0f * f, 3.0f, 1.0f);
  }
  ctx.r3.u64 = model_;
  sub_8227CDA8(ctx, base());
  ASSERT_EQ(point_.count(), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    const auto& c = point_.calls()[k];
    EXPECT_EQ(c.u32(7), frames[k]);
    EXPECT_EQ(c.u32(4), model_ + 512);
    EXPECT_EQ(c.u32(5), block_);
    EXPECT_EQ(c.u32(6), body_model_);
  }
  ASSERT_EQ(follow_two_.count(), 2u);
  EXPECT_EQ(follow_two_.calls()[0].u32(3), model_);
  EXPECT_EQ(follow_two_.calls()[0].u32(4), 0u);
  EXPECT_EQ(follow_two_.calls()[1].u32(4), 1u);
  // D_j = reference position + third row * length(10 + j) - (j, 2j, -j); seen in order 6, 8, 5, 7.
  ASSERT_EQ(seen_.size(), 4u);
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t j = frames[k];
    const float length = (10 + j) * 0.25f;
    const float fx = 100.0f * (2 + k);
    EXPECT_EQ(seen_[k][0], fx - j) << j;
    EXPECT_EQ(seen_[k][1], (3.0f + length) - 2.0f * j) << j;
    EXPECT_EQ(seen_[k][2], (1.0f + 0.5f * length) + j) << j;
  }
  EXPECT_EQ(rebuild_a_.count(), 1u);
  ASSERT_EQ(rebuild_b_.count(), 1u);
  EXPECT_EQ(rebuild_b_.calls()[0].u32(3), model_);
}

TEST_F(BodyPointOffsetsTest, PointTwoOffsetWithItsLength) {
  PlaceF32(0x820063D4, 0.37f);
  PlaceVec3(kFrames + 96, 1.0f, 3.0f, 2.5f);
  ctx.r3.u64 = model_;
  sub_8227D190(ctx, base());
  ASSERT_EQ(scaled_point_.count(), 1u);
  const auto& c = scaled_point_.calls()[0];
  EXPECT_EQ(c.u32(4), model_ + 512);
  EXPECT_EQ(c.u32(5), block_);
  EXPECT_EQ(c.u32(6), body_model_);
  EXPECT_EQ(c.u32(7), 2u);
  EXPECT_EQ(static_cast<float>(c.f[1]), 0.37f);
  // (3, 4, 0): length 5.
  ASSERT_EQ(seen_.size(), 2u);
  for (const Vec4& v : seen_) EXPECT_EQ(v, (Vec4{3.0f, 4.0f, 0.0f, 5.0f}));
  EXPECT_EQ(follow_one_.calls()[0].u32(4), 0u);
  EXPECT_EQ(kind_part_.calls()[0].u32(4), 7u);
  EXPECT_EQ(kind_part_.calls()[0].u32(3), model_);
}

}  // namespace
