// Displacement test and detach of a vehicle's detachable parts.
#include <gtest/gtest.h>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kPiece = 0x40008000;
constexpr uint32_t kRandom = 0x82AA53E0;

class PartDetachTest : public GuestTest {
 protected:
  PartDetachTest() {
    PlaceF32(0x82000B30, 0.0f);
    PlaceF32(0x82000B34, 1.0f);
    PlaceF32(0x820117C0, 2.0f);   // divisor behind the origin
    PlaceF32(0x820117C8, 0.5f);   // readiness floor
    PlaceF32(0x8203BEE8, 1.5f);   // detach distance 2 * 1.5 = 3
    PlaceF32(0x8203BEE4, 0.25f);  // loosening distance 8 * 0.25 = 2
    PlaceF32(0x8203BE64, 1.0f / 262144.0f);
    PlaceF32(0x8203C3F8, 0.6f);
    PlaceU8(0x82AA5161, 0);
    model_ = Alloc(640);
    block_ = Alloc(13024);
    table_ = Alloc(6800);
    tuning_ = Alloc(256);
    object_ = Alloc(2720);
    PlaceU32(model_ + 580, block_);
    PlaceU32(model_ + 584, table_);
    PlaceU32(model_ + 588, object_);
    PlaceU32(model_ + 592, tuning_);
    PlaceU32(object_ + 2664, block_);
    PlaceF32(tuning_ + 208, 8.0f);
    PlaceF32(tuning_ + 212, 2.0f);
    PlaceVec3(table_ + 6624 + 64, 10.0f, 1.0f, 0.0f);  // part 1's reference
    PlaceF32(block_ + 2724 + 4, 0.75f);                // ready
  }
  // Part 1 displaced by (dx, 0, 0) with its frame's z, in a state, tested.
  void Test(float dx, float z, int8_t state, uint32_t spin = 0) {
    PlaceF32(table_ + 6624 + 64 + 8, z);
    PlaceVec3(block_ + 64 + 48, 10.0f + dx, 1.0f, z);
    PlaceU8(block_ + 2685, static_cast<uint8_t>(state));
    ctx.r3.u64 = model_;
    ctx.r4.u64 = 1;
    ctx.r5.u64 = spin;
    sub_82289698(ctx, base());
  }
  int8_t State() { return static_cast<int8_t>(U8(block_ + 2685)); }
  uint32_t model_, block_, table_, tuning_, object_;
  uint32_t pool_answer_ = kPiece;
  GuestDouble pool_{0x82280810, [this](PPCContext& c, uint8_t*) { SetResult(c, pool_answer_); }};
  GuestDouble piece_setup_{0x8226BB18};
  GuestDouble spin_{0x82233A28};
};

TEST_F(PartDetachTest, DisplacementLoosensOrDetaches) {
  struct Case {
    const char* name;
    float dx, z;
    int8_t state, expected;
    bool detached;
  };
  const Case cases[] = {
      {"at the detach distance", 3.0f, 0.0f, 0, 3, true},
      {"loose part beyond it", 3.5f, 0.0f, 2, 3, true},
      {"at the loosening distance", 2.0f, 0.0f, 1, 2, false},
      {"short of it", 1.9f, 0.0f, 0, 0, false},
      {"loose part back inside", 0.5f, 0.0f, 2, 2, false},
      {"behind the origin: distance halved", 3.0f, -1.0f, 0, 2, false},
      {"detached part", 1.0f, 0.0f, 3, 3, false},
      {"part left alone", 5.0f, 0.0f, 4, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = pool_.count();
    Test(c.dx, c.z, c.state);
    EXPECT_EQ(State(), c.expected);
    EXPECT_EQ(pool_.count() - before, c.detached ? 1u : 0u);
  }
  const auto& call = pool_.calls()[0];
  EXPECT_EQ(call.u32(3), 0x82AFE6E0u);
  EXPECT_EQ(call.u32(4), object_);
  EXPECT_EQ(call.u32(5), 1u);
  EXPECT_EQ(call.u32(6), 0u);
  EXPECT_EQ(piece_setup_.calls()[0].u32(3), kPiece);
  EXPECT_EQ(spin_.count(), 0u);  // no spin asked
}

TEST_F(PartDetachTest, UnreadyPartIsNeitherDetachedNorLoosenedAtTheDetachDistance) {
  PlaceF32(block_ + 2724 + 4, 0.5f);
  Test(3.0f, 0.0f, 0);
  EXPECT_EQ(State(), 0);
  EXPECT_EQ(pool_.count(), 0u);
  Test(2.5f, 0.0f, 0);
  EXPECT_EQ(State(), 2);
}

TEST_F(PartDetachTest, SwitchTurnsTheTestOffButNotTheDetach) {
  PlaceU8(0x82AA5161, 1);
  Test(5.0f, 0.0f, 0);
  EXPECT_EQ(State(), 0);
  EXPECT_EQ(pool_.count(), 0u);
  ctx.r3.u64 = object_;
  ctx.r4.u64 = 1;
  sub_82284EC8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, kPiece);
  EXPECT_EQ(State(), 3);
}

TEST_F(PartDetachTest, FullPoolLeavesThePartLoose) {
  pool_answer_ = 0;
  PlaceU32(kRandom, 0x00010002);
  ctx.r3.u64 = object_;
  ctx.r4.u64 = 1;
  sub_82284EC8(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u);
  EXPECT_EQ(State(), 2);
  EXPECT_EQ(piece_setup_.count(), 0u);
  Test(4.0f, 0.0f, 0, 1);  // no piece: no draw
  EXPECT_EQ(U32(kRandom), 0x00010002u);
}

// A = 0x00010002, B = 3: A' = 0x00020004, B' = 0x00020007, u = 131076 / 2^18 just above 0.5.
TEST_F(PartDetachTest, NewPieceMayGetASpin) {
  struct Case {
    uint32_t flag;
    float chance;
    bool drawn, spun;
  };
  for (const Case& c :
       {Case{1, 0.6f, true, true}, Case{1, 0.5f, true, false}, Case{0, 0.6f, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.flag << " " << c.chance);
    PlaceU32(kRandom, 0x00010002);
    PlaceU32(kRandom + 4, 3);
    PlaceF32(0x8203C3F8, c.chance);
    const size_t before = spin_.count();
    Test(3.0f, 0.0f, 0, c.flag);
    EXPECT_EQ(U32(kRandom), c.drawn ? 0x00020004u : 0x00010002u);
    EXPECT_EQ(U32(kRandom + 4), c.drawn ? 0x00020007u : 3u);
    ASSERT_EQ(spin_.count() - before, c.spun ? 1u : 0u);
    if (c.spun) {
      EXPECT_EQ(spin_.calls().back().u32(3), kPiece);
    }
  }
}

}  // namespace
