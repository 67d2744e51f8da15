// Matrix offsets of a part group.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

class GroupOffsetsTest : public GuestTest {
 protected:
  GroupOffsetsTest() {
    block_ = Alloc(13024);
    section_ = Alloc(640);
    PlaceU32(section_ + 580, block_);
    for (uint32_t k = 0; k < 13024; k += 4) PlaceU32(block_ + k, 0x3F800000 + k);  // junk floats
  }
  uint32_t Matrix(uint32_t q, uint32_t m) const { return block_ + 6752 + 192 * q + 64 * m; }
  uint32_t block_, section_;
};

TEST_F(GroupOffsetsTest, EachMatrixIsTurnedAndMovedByItsOwnRotationAndOffset) {
  // Matrix m gets a quarter turn about y (x -> -z, z -> x) and the offset (m, 2m, 3m).
  GuestDouble rotation(0x82266680, [](PPCContext& c, uint8_t* b) {
    const uint32_t a = c.r4.u32, v = c.r5.u32;
    const float m = static_cast<float>(c.r7.u32);
    rex::StoreVec3(b, a, {0, 0, -1});
    rex::StoreVec3(b, a + 16, {0, 1, 0});
    rex::StoreVec3(b, a + 32, {1, 0, 0});
    rex::StoreVec3(b, v, {m, 2 * m, 3 * m});
  });
  const uint32_t q = 7;
  for (uint32_t m = 0; m < 3; ++m) {
    PlaceVec3(Matrix(q, m), 1, 2, 3);
    PlaceVec3(Matrix(q, m) + 16, 0, 1, 0);
    PlaceVec3(Matrix(q, m) + 32, -3, 0, 1);
    PlaceVec3(Matrix(q, m) + 48, 10, 20, 30);
  }
  const uint32_t before = U32(Matrix(q, 0) - 4), after = U32(Matrix(q, 2) + 64);
  ctx.r3.u64 = section_;
  ctx.r4.u64 = q;
  sub_8227B780(ctx, base());

  ASSERT_EQ(rotation.count(), 3u);
  for (uint32_t m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(rotation.calls()[m].u32(3), section_);
    EXPECT_EQ(rotation.calls()[m].u32(6), q);
    EXPECT_EQ(rotation.calls()[m].u32(7), m);
    const uint32_t M = Matrix(q, m);
    // (x, y, z) -> (z, y, -x).
    EXPECT_EQ(F32(M), 3.0f);
    EXPECT_EQ(F32(M + 4), 2.0f);
    EXPECT_EQ(F32(M + 8), -1.0f);
    EXPECT_EQ(F32(M + 32), 1.0f);
    EXPECT_EQ(F32(M + 40), 3.0f);
    EXPECT_EQ(F32(M + 48), 10.0f + m);
    EXPECT_EQ(F32(M + 52), 20.0f + 2 * m);
    EXPECT_EQ(F32(M + 56), 30.0f + 3 * m);
  }
  EXPECT_EQ(U32(Matrix(q, 0) - 4), before);  // nothing outside the group
  EXPECT_EQ(U32(Matrix(q, 2) + 64), after);
}

}  // namespace
