// Small entity entry routines.
#include <gtest/gtest.h>

#include <bit>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;

using EntryRoutinesTest = GuestTest;

TEST_F(EntryRoutinesTest, SlotReleaseGoesThroughTheDispatcherCheck) {
  GuestDouble release{0x8228ABB8};
  ctx.r3.u64 = 0x82AFE018;
  ctx.r4.u64 = 6;
  sub_8228DB28(ctx, base());
  ASSERT_EQ(release.count(), 1u);
  const auto& c = release.calls()[0];
  EXPECT_EQ(c.u32(3), 0x82AFE018u);
  EXPECT_EQ(c.u32(4), 6u);
  EXPECT_EQ(c.arg(5), 0u);
  EXPECT_EQ(c.arg(6), 0u);
}

TEST_F(EntryRoutinesTest, InactiveEntityIsOnlyMarked) {
  PlaceF32(0x8202C4D4, 0.3f);
  GuestDouble a{0x82279B78}, b{0x82246408};
  const uint32_t entity = Alloc(19680);
  ctx.r3.u64 = entity;
  sub_82283A90(ctx, base());
  EXPECT_EQ(U8(entity + 19672), 1u);
  EXPECT_EQ(a.count() + b.count(), 0u);
  PlaceU8(entity + 19672, 0);
  PlaceU8(entity + 600, 1);
  ctx.r3.u64 = entity;
  sub_82283A90(ctx, base());
  EXPECT_EQ(U8(entity + 19672), 0u);
  ASSERT_EQ(a.count(), 1u);
  EXPECT_EQ(a.calls()[0].u32(3), entity);
  ASSERT_EQ(b.count(), 1u);
  EXPECT_EQ(b.calls()[0].u32(3), entity);
  EXPECT_EQ(static_cast<float>(b.calls()[0].f[1]), 0.3f);
}

TEST_F(EntryRoutinesTest, MajorRecordHandsBackItsSlotEntry) {
  const uint32_t entity = Alloc(6976);
  PlaceU32(entity + 6532, 0x82AA4100);
  PlaceU32(entity + 6960, 5);
  GuestDouble slot{0x8227D910,
                   [&](PPCContext&, uint8_t* b) { EXPECT_EQ(rex::LoadU32(b, entity + 6960), 0u); }};
  GuestDouble release{0x82284790, [](PPCContext& c, uint8_t*) { morvane::test::SetResult(c, 42); }};
  ctx.r3.u64 = entity;
  sub_8228D4C8(ctx, base());
  ASSERT_EQ(slot.count(), 1u);
  EXPECT_EQ(slot.calls()[0].u32(3), 0x82AA4020u);
  EXPECT_EQ(slot.calls()[0].u32(4), 0x82AA4100u);
  EXPECT_EQ(U32(entity + 6532), 0u);
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), entity);
  EXPECT_EQ(ctx.r3.u32, 42u);
}

class PushTest : public GuestTest {
 protected:
  PushTest() {
    PlaceF32(0x82000B34, 1.0f);
    PlaceF64(0x8200ED18, 1.0);
    PlaceF64(0x8200ED20, 0.5);
    PlaceF64(0x8200F9C0, 0.0);
    PlaceF32(0x825F9014, 0.5f);
    PlaceF32(0x8203C544, 0.7f);
    record_ = Alloc(1200);
    entity_ = Alloc(640);
    entry_ = Alloc(16);
    const uint32_t frame = Alloc(64);
    PlaceU32(record_, entity_);
    PlaceU32(entity_ + 632, entry_);
    PlaceU32(entity_ + 516, frame);
    PlaceVec3(frame + 48, 4.0f, 6.0f, 3.0f);
    PlaceF32(frame + 60, 8.5f);
  }
  // The point (1, 2, 3) by value; the list sees (3, 4, 0) / 5 and the strength.
  void Push(uint8_t type, float scalar) {
    PlaceU8(entry_ + 12, type);
    ctx.r3.u64 = record_;
    ctx.r4.u64 = (uint64_t{std::bit_cast<uint32_t>(1.0f)} << 32) | std::bit_cast<uint32_t>(2.0f);
    ctx.r5.u64 = (uint64_t{std::bit_cast<uint32_t>(3.0f)} << 32) | std::bit_cast<uint32_t>(0.0f);
    ctx.f1.f64 = scalar;
    sub_82287B70(ctx, base());
  }
  uint32_t record_, entity_, entry_;
  float strength_ = 0, w_ = 0;
  rex::Vec3f n_{};
  GuestDouble list_{0x8226AC60, [this](PPCContext& c, uint8_t* b) {
                      strength_ = rex::LoadF32(b, c.r4.u32);
                      w_ = rex::LoadF32(b, c.r4.u32 + 12);
                      n_ = rex::LoadVec3(b, c.r8.u32);
                    }};
};

TEST_F(PushTest, DirectionAndStrengthByType) {
  struct Case {
    uint8_t type;
    float scalar, strength;
    uint32_t flag;
  };
  const Case cases[] = {
      {0, 1.0f, 0.5f, 1},   // scaled
      {2, 3.0f, 1.0f, 1},   // at or above one: the double one
      {1, -2.0f, 0.0f, 1},  // negative: the floor
      {3, 1.0f, 0.7f, 0},   // larger types: fixed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    const size_t before = list_.count();
    Push(c.type, c.scalar);
    ASSERT_EQ(list_.count(), before + 1);
    const auto& call = list_.calls().back();
    EXPECT_EQ(call.u32(3), record_ + 1104);
    EXPECT_EQ(call.u32(5), 0u);
    EXPECT_EQ(call.u32(9), c.flag);
    EXPECT_EQ(strength_, c.strength);
    EXPECT_EQ(w_, 8.5f);
    EXPECT_FLOAT_EQ(n_.x, 0.6f);
    EXPECT_FLOAT_EQ(n_.y, 0.8f);
    EXPECT_EQ(n_.z, 0.0f);
  }
}

}  // namespace
