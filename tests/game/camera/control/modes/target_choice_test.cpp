// The look-at slot search and the vantage point choice.
#include <gtest/gtest.h>

#include <cmath>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kRecord = 0x82CDC280;

class SlotSearchTest : public GuestTest {
 protected:
  SlotSearchTest() {
    PlaceF32(0x82000B30, 0.5f);
    PlaceU32(kRecord + 5400, 0x82600000);
    group = kRecord + 112;
    PlaceU32(group + 40, group + 40);  // empty ring
  }
  // A slot m with the given interest and eligibility, as a leaf in the group's ring.
  uint32_t AddLeaf(uint32_t m, float interest, bool eligible) {
    const uint32_t slot = kRecord + 752 + 96 * m;
    const uint32_t entity = Alloc(16);
    PlaceU32(slot + 52, slot);
    PlaceF32(slot + 68, interest);
    PlaceU8(slot + 76, eligible ? 0 : 1);
    PlaceU32(slot + 80, entity);
    PlaceU8(entity + 14, 0);
    // Append the leaf's link (slot + 20) at the end of the ring.
    uint32_t last = group + 40;
    while (U32(last) != group + 40) last = U32(last);
    PlaceU32(last, slot + 20);
    PlaceU32(slot + 20, group + 40);
    return slot;
  }
  uint32_t Search(uint32_t node) {
    ctx.r3.u64 = kRecord;
    ctx.r4.u64 = node;
    sub_82314680(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t group = 0;
  uint32_t lookup_answer = 0;
  GuestDouble lookup{0x82301A48, [this](PPCContext& c, uint8_t*) { SetResult(c, lookup_answer); }};
  GuestDouble refresh{0x82301748};
};

TEST_F(SlotSearchTest, MostInterestingEligibleSlotInRingOrder) {
  AddLeaf(0, 0.75f, true);
  const uint32_t best = AddLeaf(1, 2.0f, true);
  AddLeaf(2, 2.0f, true);   // same interest, later: not taken
  AddLeaf(3, 9.0f, false);  // disabled
  EXPECT_EQ(Search(group), best);
  EXPECT_EQ(lookup.count(), 0u);
  const uint32_t leaf = kRecord + 752 + 96 * 3;
  EXPECT_EQ(Search(leaf), leaf) << "a leaf answers its slot unchecked";
}

TEST_F(SlotSearchTest, FallsBackToTheDefaultTargetsSlotRefreshingOnce) {
  AddLeaf(0, 0.5f, true);  // not above the threshold
  lookup_answer = 0;
  EXPECT_EQ(Search(group), 0u);
  EXPECT_EQ(lookup.count(), 2u);
  EXPECT_EQ(refresh.count(), 1u);
  EXPECT_EQ(lookup.calls()[0].u32(4), 0x82600000u);
  lookup_answer = 0x82CDC280 + 752;
  EXPECT_EQ(Search(0), 0x82CDC280u + 752) << "no group: the default target's slot";
  EXPECT_EQ(refresh.count(), 1u);
}

class VantageTest : public GuestTest {
 protected:
  VantageTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x8200F9F4, 100.0f);
    PlaceVec3(0x8268E620, 0, 1, 0);
    list = Alloc(16);
    entries = Alloc(32 * 8);
    holder = Alloc(16);
    PlaceU32(holder, list);
    PlaceU32(list + 8, entries);
    target = Alloc(16);
    PlaceVec3(target, 0, 0, 0);
    point = Alloc(16);
    index = Alloc(16);
  }
  void AddPoint(float x, uint32_t flags = 0) {
    const uint32_t e = entries + 32 * n;
    PlaceVec3(e + 4, x, 0, 0);
    PlaceU32(e + 20, flags);
    PlaceU32(list + 4, ++n);
  }
  uint32_t Choose(int32_t skipped, float wanted) {
    const uint32_t sp = ctx.r1.u32;
    rex::StoreU32(base(), sp + 0x54, 5);  // the point-test record
    ctx.r3.u64 = holder;
    ctx.r4.u64 = 1;
    ctx.r5.u64 = target;
    ctx.r8.u64 = static_cast<uint64_t>(static_cast<int64_t>(skipped));
    ctx.r9.u64 = point;
    ctx.r10.u64 = index;
    ctx.f2.f64 = wanted;
    sub_82314900(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t list = 0, entries = 0, holder = 0, target = 0, point = 0, index = 0, n = 0;
  float outside_x = 99;
  float blocked_x = 77;
  GuestDouble excluded{0x822D4678, [](PPCContext& c, uint8_t* b) {
                         SetResult(c, (rex::LoadU32(b, c.r3.u32 + 20) >> 30) & 1);
                       }};
  GuestDouble copy{0x822D4948, [](PPCContext& c, uint8_t* b) {
                     for (uint32_t i = 0; i < 12; i += 4)
                       rex::StoreU32(b, c.r3.u32 + i, rex::LoadU32(b, c.r4.u32 + 4 + i));
                     SetResult(c, c.r3.u32);
                   }};
  GuestDouble section{0x820C0170, [this](PPCContext& c, uint8_t* b) {
                        SetResult(c, rex::LoadF32(b, c.r4.u32) == outside_x ? 0xFFFFFFFFu : 1);
                      }};
  GuestDouble sight{0x82303500, [this](PPCContext& c, uint8_t* b) {
                      SetResult(c, rex::LoadF32(b, c.r3.u32) == blocked_x ? 1 : 0);
                    }};
};

TEST_F(VantageTest, PicksTheDistanceClosestToTheWantedOne) {
  AddPoint(12);             // error 2
  AddPoint(9, 0x40000000);  // excluded
  AddPoint(99);             // outside every section
  AddPoint(77);             // line blocked (its error 67)
  AddPoint(8);              // error 2 too: the earlier stays
  AddPoint(10.5f);          // error 0.5
  EXPECT_EQ(Choose(-1, 10), 1u);
  EXPECT_EQ(U32(index), 5u);
  EXPECT_EQ(F32(point), 10.5f);
  EXPECT_EQ(section.calls()[0].u32(3), 0x82CDED20u + 704 * 5);
  EXPECT_EQ(sight.calls()[0].u32(5), 1u);
  EXPECT_EQ(F32(sight.calls()[0].u32(3) + 4), 1.0f) << "raised by the up vector";
  EXPECT_EQ(Choose(5, 10), 1u);
  EXPECT_EQ(U32(index), 0u) << "the skipped index is not chosen";
}

TEST_F(VantageTest, FallbackIndexWhenNothingQualifies) {
  AddPoint(99);
  AddPoint(200);  // error beyond the bound
  EXPECT_EQ(Choose(-1, 0), 0u);
  EXPECT_EQ(U32(index), 0u);
  EXPECT_EQ(F32(point), 99.0f);
  EXPECT_EQ(Choose(1, 0), 0u);
  EXPECT_EQ(U32(index), 1u);
  EXPECT_EQ(F32(point), 200.0f);
  PlaceU32(list + 4, 0);
  PlaceF32(point, 5);
  EXPECT_EQ(Choose(-1, 0), 0u);
  EXPECT_EQ(F32(point), 0.0f) << "an empty list gives no point";
}

}  // namespace
