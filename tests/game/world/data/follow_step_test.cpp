// A world object trailing its leading object: frame, placements, segment searches and angle.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class FollowTest : public GuestTest {
 protected:
  FollowTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8203F238, 6.25f);
    PlaceF32(0x8203F23C, 0.0f);
    o = Alloc(512);
    l = Alloc(512);
    type = Alloc(16);
    PlaceU32(o + 380, l);
    PlaceU32(o + 240, type);
    PlaceU8(type + 9, 1);
    PlaceVec3(l + 160, 0, 0, 0);
    PlaceVec3(l + 144, 0, 0, 1);
    PlaceU32(l + 156, 0x77);
    PlaceVec3(l + 128, 0, 1, 0);
    PlaceF32(l + 420, 10.0f);
    PlaceVec3(o + 48, 0, 0, 4);
    PlaceVec3(o + 64, 0, 1, 0);
    PlaceF32(o + 424, -2.0f);
    PlaceF32(o + 444, -1.0f);
    PlaceF32(o + 400, 2.0f);
    PlaceF32(o + 408, 0.5f);
    PlaceU8(o + 487, 0);
    PlaceU8(o + 488, 0);
  }
  uint32_t o = 0, l = 0, type = 0;
  uint32_t found = 1;
  GuestDouble segment{0x82331F40, [this](PPCContext& c, uint8_t*) { SetResult(c, found); }};
  GuestDouble settle{0x82327CA0};
  void ExpectVec(uint32_t a, float x, float y, float z) {
    EXPECT_FLOAT_EQ(F32(a), x);
    EXPECT_FLOAT_EQ(F32(a + 4), y);
    EXPECT_FLOAT_EQ(F32(a + 8), z);
  }
};

TEST_F(FollowTest, TrailsTheTargetAheadOfTheLeader) {
  Call(ctx, base(), sub_823348C0, o);
  ExpectVec(o + 144, 0, 0, 1);
  ExpectVec(o + 160, 0, 0, 8);
  ExpectVec(o + 48, 0, 0, 7);
  ExpectVec(o + 128, 0, 1, 0);
  ExpectVec(o + 112, 1, 0, 0);
  EXPECT_FLOAT_EQ(F32(o + 408), 2.0f) << "3 moved over 2, plus 0.5";
  ASSERT_EQ(segment.count(), 1u);
  EXPECT_EQ(segment.calls()[0].u32(3), o + 48);
  EXPECT_EQ(segment.calls()[0].u32(5), 0xFFFFFFFFu);
  EXPECT_EQ(settle.count(), 0u);
}

TEST_F(FollowTest, AngleWrapsOnceAndCanBeOff) {
  struct Case {
    int8_t type_byte;
    float angle, expected;
  } cases[] = {{1, 5.5f, 0.75f}, {1, -2.0f, 5.75f}, {0, 5.5f, 5.5f}, {-1, 5.5f, 5.5f}};
  for (const Case& c : cases) {
    PlaceVec3(o + 48, 0, 0, 4);
    PlaceU8(type + 9, uint8_t(c.type_byte));
    PlaceF32(o + 408, c.angle);
    Call(ctx, base(), sub_823348C0, o);
    EXPECT_FLOAT_EQ(F32(o + 408), c.expected) << c.angle;
  }
}

TEST_F(FollowTest, TargetOnTheOldPositionAndNoSegment) {
  PlaceVec3(o + 48, 0, 0, 10);
  found = 0;
  PlaceF32(o + 444, 0.0f);
  PlaceF32(o + 424, 0.0f);
  Call(ctx, base(), sub_823348C0, o);
  // The forward axis came from the leader first (with its fourth word); block B then sits on
  // the target, so the second forward axis is zero and takes 1 in z.
  EXPECT_FLOAT_EQ(F32(o + 152), 1.0f);
  // No segment for block B: it took the leader's up axis, which is added again.
  EXPECT_EQ(U32(o + 64 + 4), U32(l + 128 + 4));
}

TEST_F(FollowTest, PlacementAForTheLinkedKind) {
  PlaceU8(o + 487, 9);
  PlaceU8(o + 488, 4);
  Call(ctx, base(), sub_823348C0, o);
  ASSERT_EQ(segment.count(), 2u);
  EXPECT_EQ(segment.calls()[1].u32(3), o);
  ASSERT_EQ(settle.count(), 2u);
  EXPECT_EQ(settle.calls()[0].u32(3), o);
  EXPECT_EQ(settle.calls()[1].u32(3), o + 48);
  ExpectVec(o + 0, 0, 0, 10);
}

}  // namespace
