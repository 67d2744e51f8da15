// The entity step sweep over the race world's pools.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kStepMethod = 0x82400700;

class EntitySweepTest : public GuestTest {
 protected:
  EntitySweepTest() {
    table_ = Alloc(16);
    PlaceU32(table_, kStepMethod);
    PlaceF32(kWorld + 355304, 0.5f);  // time scale
    PlaceU32(0x82CE000C, 0);
  }
  uint32_t Member(uint32_t address) {
    PlaceU32(address, table_);
    return address;
  }
  uint32_t table_;
  std::vector<std::pair<uint32_t, float>> steps_;
  std::vector<uint32_t> fell_out_;
  GuestDouble step_{kStepMethod, [this](PPCContext& c, uint8_t*) {
                      steps_.push_back({c.r3.u32, static_cast<float>(c.f1.f64)});
                    }};
  GuestDouble fell_{0x82234B10, [this](PPCContext& c, uint8_t*) {
                      bool out = false;
                      for (uint32_t a : fell_out_) out = out || a == c.r3.u32;
                      SetResult(c, out ? 1 : 0);
                    }};
  GuestDouble release_resource_{0x820BC6D0};
  GuestDouble release_entry_{0x822762A0};
};

TEST_F(EntitySweepTest, PoolsSteppedInOrderWithTheirStep) {
  const uint32_t p1a = Member(kWorld + 355312), p1b = Member(kWorld + 355312 + 37344);
  PlaceU8(p1b + 599, 1);
  PlaceU32(kWorld + 1874400, 2);
  const uint32_t p2 = Member(kWorld + 430000);
  PlaceU32(kWorld + 1874404, 1);
  const uint32_t p3 = Member(kWorld + 503600);
  PlaceU8(p3 + 599, 1);  // no scaled step for this pool
  PlaceU32(kWorld + 1874408, 1);
  const uint32_t t5a = Member(Alloc(16)), t5b = Member(Alloc(16));
  PlaceU32(kWorld + 1874328, t5a);
  PlaceU32(kWorld + 1874332, t5b);
  PlaceU32(kWorld + 1874416, 2);
  const uint32_t t4 = Member(Alloc(16));
  PlaceU32(kWorld + 1874136, t4);
  PlaceU32(kWorld + 1874412, 1);
  const uint32_t minor = Member(kWorld + 1563872 + 1920 * 37);
  PlaceU32(minor + 640, 0x77);
  PlaceU32(kWorld + 1874440 + 4, 1u << 5);
  const uint32_t loose = Member(kWorld + 1809632 + 1264 * 40);
  PlaceU32(loose + 632, 0x82B16E20);
  PlaceU32(kWorld + 1874432, 1u << 8);  // u64 big-endian: bit 40 in the high word
  PlaceU32(kWorld + 1874436, 0);
  PlaceU32(0x825F9444, 2);
  const uint32_t local = Member(kWorld + 1870304);
  PlaceU32(0x82CE000C, 1);
  fell_out_ = {minor, loose};

  ctx.r3.u64 = kWorld;
  ctx.f1.f64 = 0.25;
  sub_82280478(ctx, base());
  const std::vector<std::pair<uint32_t, float>> expected = {
      {p1a, 0.25f}, {p1b, 0.125f}, {p2, 0.25f},     {p3, 0.25f},     {t5b, 0.25f},
      {t5a, 0.25f}, {t4, 0.125f},  {minor, 0.125f}, {loose, 0.125f}, {local, 0.125f}};
  EXPECT_EQ(steps_, expected);
  ASSERT_EQ(release_resource_.count(), 1u);
  EXPECT_EQ(release_resource_.calls()[0].u32(3), 0x82CCB1B0u);
  EXPECT_EQ(release_resource_.calls()[0].u32(4), 0x77u);
  ASSERT_EQ(release_entry_.count(), 1u);
  EXPECT_EQ(release_entry_.calls()[0].u32(3), kWorld);
  EXPECT_EQ(release_entry_.calls()[0].u32(4), 0x82B16E20u);
  EXPECT_EQ(release_entry_.calls()[0].u32(5), 1u);
  EXPECT_EQ(U32(0x825F9444), 40u);
}

// Members added while the sweep runs are stepped too.
TEST_F(EntitySweepTest, CountReadAgainAfterEachStep) {
  const uint32_t first = Member(kWorld + 355312);
  const uint32_t second = Member(kWorld + 355312 + 37344);
  PlaceU32(kWorld + 1874400, 1);
  GuestDouble grow{kStepMethod, [&](PPCContext& c, uint8_t* b) {
                     steps_.push_back({c.r3.u32, 0});
                     rex::StoreU32(b, kWorld + 1874400, 2);
                   }};
  ctx.r3.u64 = kWorld;
  ctx.f1.f64 = 1.0;
  sub_82280478(ctx, base());
  ASSERT_EQ(steps_.size(), 2u);
  EXPECT_EQ(steps_[0].first, first);
  EXPECT_EQ(steps_[1].first, second);
}

}  // namespace
