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

namespace {

constexpr uint32_t kSlots = 0x82AFE018;
constexpr uint32_t kRecords = 0x82B8B4A0;
constexpr uint32_t kReleaseMethod = 0x82400800;

class CullTest : public GuestTest {
 protected:
  CullTest() {
    PlaceF32(0x8200F9F4, 100.0f);
    PlaceU8(0x828BA56F, 0);
    const uint32_t holder = Alloc(16);
    mode_ = Alloc(2848);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 4, mode_);
    table_ = Alloc(16);
    PlaceU32(table_ + 12, kReleaseMethod);
    list_ = Alloc(64);
  }
  // Listed record k with a cull score.
  uint32_t Record(uint32_t k, float score, uint8_t slot = 15) {
    const uint32_t r = kRecords + 19712 * k;
    PlaceU32(r, table_);
    PlaceU32(r + 632, 0x82B16E10 + 16 * k);
    PlaceU8(r + 627, slot);
    PlaceU32(r + 19636, 0);
    PlaceU8(r + 19641, static_cast<uint8_t>(k));
    scores_.push_back({r, score});
    return r;
  }
  uint32_t Cull(std::vector<uint32_t> candidates, uint32_t skip = 0) {
    for (uint32_t i = 0; i < candidates.size(); ++i) PlaceU32(list_ + 4 * i, candidates[i]);
    ctx.r3.u64 = kSlots;
    ctx.r4.u64 = list_;
    ctx.r5.u64 = candidates.size();
    ctx.r6.u64 = skip;
    sub_822802A0(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t mode_, table_, list_;
  uint32_t release_answer_ = 1;
  std::vector<std::pair<uint32_t, float>> scores_;
  GuestDouble refresh_{0x82258448};
  GuestDouble score_{0x82258250, [this](PPCContext& c, uint8_t*) {
                       for (const auto& [r, f] : scores_)
                         if (r == c.r4.u32) morvane::test::SetFloatResult(c, f);
                     }};
  GuestDouble release_entry_{0x822762A0,
                             [this](PPCContext& c, uint8_t*) { SetResult(c, release_answer_); }};
  GuestDouble release_{kReleaseMethod};
  GuestDouble untrack_{0x820B00A0};
};

TEST_F(CullTest, LowestEligibleScoreCulledLaterOfEquals) {
  const uint32_t a = Record(0, 5.0f), skipped = Record(1, 1.0f), b = Record(2, 5.0f, 4);
  const uint32_t worse = Record(3, 9.0f);
  PlaceU8(kSlots + 220 + 4, 0);  // wraps
  EXPECT_EQ(Cull({0, skipped, a, b, worse}, skipped), 1u);
  EXPECT_EQ(refresh_.calls()[0].u32(3), kSlots);
  EXPECT_EQ(score_.count(), 3u);  // 0 and the left-out candidate are not scored
  ASSERT_EQ(release_entry_.count(), 1u);
  EXPECT_EQ(release_entry_.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(release_entry_.calls()[0].u32(4), 0x82B16E10u + 32);
  EXPECT_EQ(release_entry_.calls()[0].u32(5), 0u);
  ASSERT_EQ(release_.count(), 1u);
  EXPECT_EQ(release_.calls()[0].u32(3), b);
  EXPECT_EQ(untrack_.calls()[0].u32(3), 0x82CDF3A8u);
  EXPECT_EQ(untrack_.calls()[0].u32(4), b);
  EXPECT_EQ(U8(kSlots + 220 + 4), 0xFFu);
}

TEST_F(CullTest, ExcludedCandidatesAreNeverCulled) {
  struct Case {
    const char* name;
    uint32_t field;  // 0: contact flag, 1: blocker word, 2/3: side record words, 4: protected
  };
  for (const Case& c : {Case{"contact flag", 0}, Case{"blocker", 1}, Case{"side A", 2},
                        Case{"side B", 3}, Case{"protected by the race mode", 4}}) {
    SCOPED_TRACE(c.name);
    scores_.clear();
    const uint32_t r = Record(5, 1.0f);
    PlaceU8(kSlots + 256 + 5, c.field == 0);
    PlaceU32(r + 19636, c.field == 1);
    PlaceU32(0x82ACF140 + 512 * 5 + 380, c.field == 2);
    PlaceU32(0x82ACF140 + 512 * 5 + 384, c.field == 3);
    PlaceU8(0x828BA56F, c.field == 4);
    PlaceU32(mode_ + 2836, r);
    EXPECT_EQ(Cull({r}), 0u);
  }
  EXPECT_EQ(release_entry_.count(), 0u);
}

TEST_F(CullTest, RefusedReleaseChangesNothing) {
  release_answer_ = 0;
  const uint32_t r = Record(0, 1.0f, 3);
  PlaceU8(kSlots + 223, 2);
  EXPECT_EQ(Cull({r}), 0u);
  EXPECT_EQ(release_.count(), 0u);
  EXPECT_EQ(U8(kSlots + 223), 2u);
}

}  // namespace
