// Hinge-point refit of the hinged parts after the body's deformation frames change.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

// What the loosening routine received: the new hinge line and the ratio.
struct Vec3Seen {
  rex::Vec3f d;
  double ratio;
};

class HingeRefitTest : public GuestTest {
 protected:
  HingeRefitTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x8200FDBC, 0.1f);  // shortest tested line
    PlaceF32(0x8200F9D8, 0.2f);  // lowest ratio kept
    PlaceF64(0x8200ED18, 0.9);   // used for a longer line
    PlaceF64(0x820295C8, 0.3);   // used below the lowest ratio
    PlaceVec3(0x825F90B0, 1, 0, 0);
    PlaceVec3(0x825F90C0, 0, 1, 0);
    PlaceVec3(0x825F90D0, 0, 0, 1);
    PlaceVec3(0x82AA54A0, 0, 0, 4);
    model_ = Alloc(640);
    block_ = Alloc(13024);
    table_ = Alloc(6400);
    const uint32_t record = Alloc(256), counts = Alloc(16);
    PlaceU32(model_ + 576, record);
    PlaceU32(record + 128, counts);
    PlaceU8(counts + 8, 1);
    PlaceU32(model_ + 580, block_);
    PlaceU32(model_ + 584, table_);
  }
  void Frame(uint32_t b, float scale, float px, float py, float pz) {
    const uint32_t f = block_ + 2784 + 64 * b;
    PlaceVec3(f, scale, 0, 0);
    PlaceVec3(f + 16, 0, scale, 0);
    PlaceVec3(f + 32, 0, 0, scale);
    PlaceVec3(f + 48, px, py, pz);
  }
  void Refit() {
    ctx.r3.u64 = model_;
    sub_8227C8A8(ctx, base());
    EXPECT_EQ(ctx.r3.u32, model_);
  }
  float Point(uint32_t s, uint32_t k) { return F32(block_ + 1792 + 16 * s + 4 * k); }
  uint32_t model_, block_, table_;
  Vec3Seen seen_;
  GuestDouble loosen_{0x82268E60, [this](PPCContext& c, uint8_t* b) {
                        seen_ = {rex::LoadVec3(b, c.r5.u32), c.f1.f64};
                      }};
};

TEST_F(HingeRefitTest, PointsFollowTheWeightedBlendFrames) {
  Frame(2, 2.0f, 4, 0, 0);
  Frame(5, 1.0f, 0, 8, 0);
  // Side 0: weights 0.25 (frame 2) and 0.5 (frame 5).
  PlaceU8(table_ + 6248, 2);
  PlaceU8(table_ + 6249, 5);
  PlaceF32(table_ + 6388, 0.25f);
  PlaceF32(table_ + 6392, 0.5f);
  PlaceVec3(table_ + 5760, 2, 2, 2);
  // Side 1: first weight zero, so the second is never used.
  PlaceU8(table_ + 6250, 2);
  PlaceU8(table_ + 6251, 5);
  PlaceF32(table_ + 6396, 0.0f);
  PlaceF32(table_ + 6400, 0.5f);
  PlaceVec3(table_ + 5776, 1, 1, 1);
  PlaceF32(block_ + 1792 + 12, 7.0f);  // w of side 0: not part of the refit
  Refit();
  // Blend: diagonal 0.25 * 2 + 0.5 + 0.25 = 1.25, position (1, 4, 0) + 0.25 * (0, 0, 4).
  EXPECT_EQ(Point(0, 0), 3.5f);
  EXPECT_EQ(Point(0, 1), 6.5f);
  EXPECT_EQ(Point(0, 2), 3.5f);
  EXPECT_EQ(F32(block_ + 1792 + 12), 7.0f);
  EXPECT_EQ(Point(1, 0), 1.0f);
  EXPECT_EQ(Point(1, 1), 1.0f);
  EXPECT_EQ(Point(1, 2), 5.0f);
}

// A line of old length 4 along x becomes x long: the ratio, clamped, decides the hand-on.
TEST_F(HingeRefitTest, SqueezedLinesLoosenTheirPart) {
  struct Case {
    const char* name;
    float old_x, new_x;
    bool handed;
    double ratio;
  };
  const Case cases[] = {
      {"shorter", 4.0f, 3.0f, true, 0.75},
      {"longer: clamped to the longer ratio", 4.0f, 5.0f, true, 0.9},
      {"far shorter: the squeezed ratio", 4.0f, 0.4f, true, 0.3},
      {"unchanged", 4.0f, 4.0f, true, 0.9},
      {"old line too short", 0.1f, 0.05f, false, 0},
  };
  PlaceVec3(table_ + 5760, 0, 0, -4);  // side 0 stays at the origin
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = loosen_.count();
    PlaceVec3(block_ + 1792, 0, 0, 0);
    PlaceVec3(block_ + 1808, c.old_x, 0, 0);
    PlaceVec3(table_ + 5776, c.new_x, 0, -4);
    Refit();
    EXPECT_EQ(Point(1, 0), c.new_x);
    ASSERT_EQ(loosen_.count() - before, c.handed ? 1u : 0u);
    if (!c.handed) continue;
    const auto& call = loosen_.calls().back();
    EXPECT_EQ(call.u32(3), model_);
    EXPECT_EQ(call.u32(4), 0u);
    EXPECT_EQ(seen_.d.x, c.new_x);
    EXPECT_EQ(seen_.d.y, 0.0f);
    EXPECT_EQ(seen_.d.z, 0.0f);
    EXPECT_FLOAT_EQ(seen_.ratio, c.ratio);
  }
}

TEST_F(HingeRefitTest, DetachedPartsKeepTheirPoints) {
  PlaceU8(block_ + 2690, 3);
  PlaceVec3(block_ + 1792, 9, 9, 9);
  PlaceVec3(table_ + 5760, 1, 1, 1);
  Refit();
  EXPECT_EQ(Point(0, 0), 9.0f);
  EXPECT_EQ(loosen_.count(), 0u);
}

}  // namespace
