// Shape test selection for an entity pair and the part-by-part test of two multi-part shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

class ShapePairTest : public GuestTest {
 protected:
  ShapePairTest() { block_ = Alloc(704); }
  uint32_t Entity(bool multi_part) {
    const uint32_t entity = Alloc(2720), state = Alloc(13024);
    PlaceU32(entity + 2664, state);
    PlaceU8(state + 12915, multi_part ? 1 : 0);
    return entity;
  }
  uint32_t block_;
  GuestDouble load_{0x82256258};
  GuestDouble single_{0x8227EDB0, [](PPCContext& c, uint8_t*) { SetResult(c, 11); }};
  GuestDouble one_sided_{0x8228A848, [](PPCContext& c, uint8_t*) { SetResult(c, 12); }};
  GuestDouble both_{0x8228A990, [](PPCContext& c, uint8_t*) { SetResult(c, 13); }};
};

TEST_F(ShapePairTest, TestChosenByWhichShapesAreMultiPart) {
  struct Case {
    bool m1, m2;
    uint32_t result;
    int side;  // r4 of the one-sided test, -1 when not run
  };
  const Case cases[] = {
      {false, false, 11, -1}, {false, true, 12, 0}, {true, false, 12, 1}, {true, true, 13, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.m1 << c.m2);
    const uint32_t a = Entity(c.m1), b = Entity(c.m2);
    const size_t one_sided_before = one_sided_.count();
    ctx.r3.u64 = block_;
    ctx.r4.u64 = a;
    ctx.r5.u64 = b;
    ctx.r6.u64 = 0;
    sub_8228D9B0(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.result);
    const auto& load = load_.calls().back();
    EXPECT_EQ(load.u32(3), block_);
    EXPECT_EQ(load.u32(4), a);
    EXPECT_EQ(load.u32(5), b);
    EXPECT_EQ(load.u32(6), 0u);
    if (c.side >= 0) {
      ASSERT_EQ(one_sided_.count(), one_sided_before + 1);
      EXPECT_EQ(one_sided_.calls().back().u32(4), static_cast<uint32_t>(c.side));
    }
  }
  EXPECT_EQ(single_.count(), 1u);
  EXPECT_EQ(one_sided_.count(), 2u);
  EXPECT_EQ(both_.count(), 1u);
}

class MultiPartShapesTest : public GuestTest {
 protected:
  static constexpr uint32_t kStart = 0x82000B30;
  MultiPartShapesTest() {
    block_ = Alloc(704);
    PlaceU32(block_, 0x40000100);
    PlaceU32(block_ + 304, 0x40000200);
    PlaceU32(block_ + 612, 9);
    PlaceF32(kStart, 3.25f);
  }
  // Runs the nine-pair test; the pair (hit_i, hit_j) touches (0 for none).
  uint32_t Run(uint32_t hit_i, uint32_t hit_j) {
    hit_ = {hit_i, hit_j};
    ctx.r3.u64 = block_;
    sub_8228A990(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t block_;
  std::pair<uint32_t, uint32_t> hit_;
  std::vector<std::string> order_;
  std::vector<std::pair<uint32_t, uint32_t>> pairs_;
  std::vector<float> start_seen_;
  GuestDouble setup_{0x82236BC8};
  GuestDouble prepare_{0x82235D50, [this](PPCContext& c, uint8_t* b) {
                         order_.push_back(c.r3.u32 == block_ ? "first" : "second");
                       }};
  // Adds a contact when the current pair is the touching one.
  GuestDouble accumulate_{
      0x8228A578, [this](PPCContext& c, uint8_t* b) {
        const uint32_t acc = c.r4.u32;
        const std::pair<uint32_t, uint32_t> pair{rex::LoadU32(b, block_ + 288),
                                                 rex::LoadU32(b, block_ + 304 + 288)};
        pairs_.push_back(pair);
        EXPECT_EQ(rex::LoadU32(b, block_), 0x82AA54E0u + (pair.first == 1   ? 0u
                                                          : pair.first == 2 ? 0xD80u
                                                                            : 0x1DA0u));
        EXPECT_EQ(rex::LoadU32(b, block_ + 304), (pair.second == 1   ? 0x82AA54E0u
                                                  : pair.second == 2 ? 0x82AA6260u
                                                                     : 0x82AA7280u) +
                                                     832);
        start_seen_.push_back(rex::LoadF32(b, acc + 56));
        if (pair == hit_) rex::StoreU32(b, acc + 64, rex::LoadU32(b, acc + 64) + 1);
      }};
  GuestDouble reduce_{0x8224E490};
};

TEST_F(MultiPartShapesTest, NinePairsInOrderAndOneContactReduced) {
  EXPECT_EQ(Run(2, 3), 1u);
  ASSERT_EQ(setup_.count(), 2u);
  EXPECT_EQ(setup_.calls()[0].u32(3), 0u);
  EXPECT_EQ(setup_.calls()[0].u32(4), 0x40000100u);
  EXPECT_EQ(setup_.calls()[1].u32(3), 1u);
  EXPECT_EQ(setup_.calls()[1].u32(4), 0x40000200u);
  const std::vector<std::pair<uint32_t, uint32_t>> expected = {
      {1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}};
  EXPECT_EQ(pairs_, expected);
  EXPECT_EQ(std::count(order_.begin(), order_.end(), "first"), 3);
  EXPECT_EQ(std::count(order_.begin(), order_.end(), "second"), 9);
  EXPECT_EQ(start_seen_.front(), 3.25f);  // the fourth triple starts at the constant too
  ASSERT_EQ(reduce_.count(), 1u);
  EXPECT_EQ(reduce_.calls()[0].u32(3), block_);
  EXPECT_EQ(reduce_.calls()[0].u32(4), accumulate_.calls()[0].u32(4));
  EXPECT_EQ(U32(block_), 0x40000100u);
  EXPECT_EQ(U32(block_ + 304), 0x40000200u);
}

TEST_F(MultiPartShapesTest, NoTouchingPairClearsTheContactKind) {
  EXPECT_EQ(Run(0, 0), 0u);
  EXPECT_EQ(U32(block_ + 612), 0u);
  EXPECT_EQ(reduce_.count(), 0u);
  EXPECT_EQ(U32(block_), 0x40000100u);
  EXPECT_EQ(U32(block_ + 304), 0x40000200u);
}

}  // namespace
