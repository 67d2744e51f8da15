// Clearing the live kind-4 bodies around a point.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kGroups = 0x82AFE018;
constexpr uint32_t kCount = 0x82CC80CC;
constexpr uint32_t kList = 0x82CC7FB8;
constexpr uint32_t kRelease = 0x82400400;

class BodyClearingTest : public GuestTest {
 protected:
  BodyClearingTest() {
    PlaceF32(0x825F9250, 4.0f);  // radius 2
    table_ = Alloc(16);
    PlaceU32(table_ + 12, kRelease);
    point_ = Alloc(16);
    PlaceVec3(point_, 10.0f, 0.0f, -5.0f);
  }
  // A body at an offset from the point, in a group, with its id-table entry.
  void Body(uint32_t k, float dx, float dy, float dz, uint8_t group) {
    const uint32_t body = Alloc(640), frame = Alloc(64);
    PlaceU32(body, table_);
    PlaceU32(body + 516, frame);
    PlaceVec3(frame + 48, 10.0f + dx, dy, -5.0f + dz);
    PlaceU8(body + 627, group);
    PlaceU32(body + 632, 0x82B16E10 + 16 * (k + 1));
    PlaceU32(kList + 4 * k, body);
    bodies_.push_back(body);
  }
  void Clear(uint32_t count) {
    PlaceU32(kCount, count);
    ctx.r3.u64 = kGroups;
    ctx.r4.u64 = point_;
    sub_8227FC20(ctx, base());
  }
  uint32_t table_, point_;
  std::vector<uint32_t> bodies_;
  GuestDouble release_{kRelease};
  GuestDouble remove_{0x822762A0};
};

TEST_F(BodyClearingTest, BodiesInsideTheRadiusLeaveFromTheEndOfTheList) {
  Body(0, 1.0f, 0.0f, 1.0f, 3);   // inside
  Body(1, 0.0f, 2.0f, 0.0f, 3);   // exactly at the radius: stays
  Body(2, 0.0f, -1.0f, 1.5f, 3);  // inside
  Body(3, 5.0f, 0.0f, 0.0f, 4);   // outside
  PlaceU8(kGroups + 220 + 3, 5);
  PlaceU8(kGroups + 220 + 4, 1);
  Clear(4);
  EXPECT_EQ(U8(kGroups + 220 + 3), 3u);  // two members of group 3 gone
  EXPECT_EQ(U8(kGroups + 220 + 4), 1u);
  ASSERT_EQ(release_.count(), 2u);
  EXPECT_EQ(release_.calls()[0].u32(3), bodies_[2]);
  EXPECT_EQ(release_.calls()[1].u32(3), bodies_[0]);
  ASSERT_EQ(remove_.count(), 2u);
  EXPECT_EQ(remove_.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(remove_.calls()[0].u32(4), 0x82B16E10u + 16 * 3);
  EXPECT_EQ(remove_.calls()[0].u32(5), 1u);
}

TEST_F(BodyClearingTest, EmptyListDoesNothing) {
  Body(0, 0.0f, 0.0f, 0.0f, 3);
  for (uint32_t count : {0u, 0xFFFFFFFFu}) Clear(count);
  EXPECT_EQ(release_.count(), 0u);
  EXPECT_EQ(remove_.count(), 0u);
}

}  // namespace
