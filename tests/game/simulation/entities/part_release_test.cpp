// Release of a body part by the damage model, in its two forms.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class PartReleaseTest : public GuestTest {
 protected:
  PartReleaseTest() {
    PlaceF32(0x8200FA08, 20.0f);
    model_ = Alloc(640);
    block_ = Alloc(13024);
    kinds_ = Alloc(8192);
    object_ = Alloc(640);
    PlaceU32(model_ + 580, block_);
    PlaceU32(model_ + 584, kinds_);
    PlaceU32(model_ + 588, object_);
    PlaceU32(kinds_ + 6192 + 4 * 2, 4);
    PlaceU32(kinds_ + 6192 + 4 * 3, 1);
    PlaceU8(block_ + 12893, 0x40);
  }
  void Release(PPCFunc* f, uint32_t part, uint64_t r5) {
    ctx.r3.u64 = model_;
    ctx.r4.u64 = part;
    ctx.r5.u64 = r5;
    f(ctx, base());
  }
  uint32_t model_, block_, kinds_, object_;
  bool allows_ = true;
  GuestDouble hinged_{0x82266558};
  GuestDouble other_{0x8227B780};
  GuestDouble sound_{0x822664E0};
  GuestDouble allows_double_{
      0x82246258, [this](PPCContext& c, uint8_t*) { SetResult(c, allows_ ? 1 : 0x100); }};
  GuestDouble events_{0x82247E60};
};

TEST_F(PartReleaseTest, PreparesByKindRecordsAndMarksOnceAllowed) {
  struct Case {
    uint32_t part;
    float speed;
    bool allows;
    size_t hinged, other;
    uint8_t flags, handled;
  } cases[] = {
      {2, 20.0f, false, 1, 0, 0x41, 0},  // equal speed sets bit 0; not allowed: not handled
      {2, 5.0f, true, 2, 0, 0x41, 1},    // prepared again, now handled
      {3, 5.0f, true, 2, 1, 0x41, 1},
      {3, 50.0f, true, 2, 1, 0x41, 1},  // handled: skipped entirely
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    PlaceF32(object_ + 188, c.speed);
    PlaceU8(block_ + 12892, 0);
    allows_ = c.allows;
    Release(sub_8228D120, c.part, 0x77);
    EXPECT_EQ(hinged_.count(), c.hinged);
    EXPECT_EQ(other_.count(), c.other);
    EXPECT_EQ(U8(block_ + 12893), c.flags);
    EXPECT_EQ(U8(block_ + 12916 + c.part), c.handled);
  }
  EXPECT_EQ(U8(block_ + 12892), 0u);  // the last, skipped call recorded nothing
  ASSERT_EQ(sound_.count(), 3u);
  EXPECT_EQ(sound_.calls()[2].u32(3), model_);
  EXPECT_EQ(sound_.calls()[2].u32(4), 3u);
  EXPECT_EQ(sound_.calls()[2].u32(5), 0x77u);
  EXPECT_EQ(other_.calls()[0].u32(3), model_);
  EXPECT_EQ(other_.calls()[0].u32(4), 3u);
}

TEST_F(PartReleaseTest, SecondFormPreparesOnlyWhenAskedAndPostsItsEvents) {
  PlaceF32(object_ + 188, 1.0f);
  Release(sub_8228D1E8, 3, 0x100);  // only the low byte of the flag counts
  EXPECT_EQ(other_.count(), 0u);
  EXPECT_EQ(U8(block_ + 12892), 2u);
  EXPECT_EQ(U8(block_ + 12893), 0x40u);
  ASSERT_EQ(events_.count(), 1u);
  EXPECT_EQ(events_.calls()[0].u32(3), model_ + 512);
  EXPECT_EQ(events_.calls()[0].u32(4), block_);
  EXPECT_EQ(events_.calls()[0].u32(5), kinds_);
  EXPECT_EQ(sound_.count(), 0u);

  Release(sub_8228D1E8, 2, 1);  // part 3 is handled now; part 2 is prepared
  EXPECT_EQ(hinged_.count(), 1u);
  EXPECT_EQ(events_.count(), 2u);
  Release(sub_8228D1E8, 3, 1);
  EXPECT_EQ(events_.count(), 2u);
  EXPECT_EQ(other_.count(), 0u);
}

}  // namespace
