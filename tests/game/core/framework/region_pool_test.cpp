// Region pool: claims, releases with their two-tick delay, layouts, sizes and look-ups over the
// table the set-up writes.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t P = 0x825EACE8;
constexpr uint32_t kA = 0x40000000;
constexpr uint32_t kB = 0x50000000;

class RegionPoolTest : public GuestTest {
 protected:
  RegionPoolTest() {
    // Slots the set-up leaves out keep what the image holds.
    for (uint32_t o = 0; o < 4068; o += 4) PlaceU32(P + o, 0x77777777);
    ctx.r3.u64 = P;
    sub_8210C060(ctx, base());
  }
  uint32_t Claim(uint32_t code, uint32_t index = 0) { return Run(sub_8210CF48, code, index); }
  uint32_t Size(uint32_t code) { return Run(sub_8210D3F0, code, 0x99); }
  uint32_t Look(uint32_t code, uint32_t index = 0) { return Run(sub_8210D390, code, index); }
  void Release(uint32_t code, uint32_t index = 0) { Run(sub_8210D230, code, index); }
  void Tick() {
    ctx.r3.u64 = P;
    sub_8210CE60(ctx, base());
  }
  void SetLayout(int32_t layout) { PlaceU32(P + 3892, static_cast<uint32_t>(layout)); }
  int32_t S(uint32_t offset) const { return static_cast<int32_t>(U32(P + offset)); }
  uint32_t Run(PPCFunc* f, uint32_t code, uint32_t index) {
    ctx.r3.u64 = P;
    ctx.r4.u64 = code;
    ctx.r5.u64 = index;
    f(ctx, base());
    return ctx.r3.u32;
  }

  GuestDouble reserve{0x825AF710,
                      [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0x0A80A000 ? kA : kB; }};
};

TEST_F(RegionPoolTest, SetUpReservesBothBlocksAndStartsWithoutLayout) {
  ASSERT_EQ(reserve.count(), 2u);
  EXPECT_EQ(reserve.calls()[0].u32(3), 0x0A80A000u);
  EXPECT_EQ(reserve.calls()[1].u32(3), 0x0D918000u);
  for (const auto& call : reserve.calls()) {
    EXPECT_EQ(call.u32(4), 0xFFFFFFFFu);
    EXPECT_EQ(call.u32(5), 0u);
    EXPECT_EQ(call.u32(6), 4u);
  }
  EXPECT_EQ(U32(P + 4060), kA);
  EXPECT_EQ(U32(P + 4064), kB);
  EXPECT_EQ(S(3892), -1);
  EXPECT_EQ(S(3896), 0);
  // Runs follow each other without gaps; layouts 1 and 2 share the start of block B.
  EXPECT_EQ(U32(P + 532 + 8), 0x3C000u);
  EXPECT_EQ(U32(P + 532 + 16 * 9 + 12), kB + 0x7F98000 + 9 * 0x3C000);
  EXPECT_EQ(U32(P + 388 + 12), kB);
  EXPECT_EQ(U32(P + 1236 + 12), kB);
  EXPECT_EQ(S(388 + 4), 1);
  EXPECT_EQ(S(340 + 4), -1);
  // Not set up: the image's words stay.
  for (uint32_t slot : {84u, 260u, 500u, 3700u, 4028u}) {
    EXPECT_EQ(U32(P + slot + 8), 0x77777777u) << slot;
    EXPECT_EQ(U32(P + slot + 12), 0x77777777u) << slot;
  }
  EXPECT_EQ(U32(P), 0x77777777u);
}

TEST_F(RegionPoolTest, SizesOfEveryCodeInEveryLayout) {
  // Sizes by code for layouts 0, 1, 2, 3 (0 where the slot is not set up: filled above with
  // 0x77777777).
  struct Case {
    uint32_t code;
    uint32_t size[4];
  };
  constexpr uint32_t X = 0x77777777;
  const Case cases[] = {
      {0, {0x10000, 0x10000, 0x10000, 0x10000}},
      {1, {0x655000, 0x655000, 0x655000, 0x655000}},
      {2, {0x60A000, 0x60A000, 0x60A000, 0x60A000}},
      {3, {0x1400000, 0x1400000, 0x1400000, 0x1400000}},
      {4, {X, X, 0x655000, 0x655000}},
      {5, {0x199800, 0x199800, 0x199800, 0x199800}},
      {6, {0x1100000, 0x4400000, 0x4400000, 0x4400000}},
      {7, {0x3C000, 0x3C000, 0x3C000, 0x3C000}},
      {8, {0x2F800, 0x2F800, 0x2F800, 0x2F800}},
      {9, {0x3A00000, 0x3A00000, 0x3A00000, 0x3A00000}},
      {10, {0x174800, 0x174800, 0x174800, 0x174800}},
      {13, {0x55000, 0x55000, 0x55000, 0x55000}},
      {17, {X, X, X, X}},
      {20, {0x3C00000, 0x3C00000, 0x3C00000, 0x3C00000}},
      {26, {0xCB000, 0xCB000, 0xCB000, 0xCB000}},
      {27, {0x380000, 0x380000, 0x380000, 0x380000}},
      {28, {0x400, 0x400, 0x400, 0x400}},
      {36, {0x500000, 0x500000, 0x500000, 0x500000}},
      {40, {0x400, 0x400, 0x400, 0x400}},
      {43, {0x300000, 0x300000, 0x300000, 0x300000}},
      {44, {0x1E00000, 0x1E00000, 0x1E00000, 0x1E00000}},
      {45, {0x600000, 0x600000, 0x600000, 0x600000}},
  };
  for (const Case& c : cases) {
    for (int32_t layout = 0; layout < 4; ++layout) {
      SetLayout(layout);
      EXPECT_EQ(Size(c.code), c.size[layout]) << "code " << c.code << " layout " << layout;
    }
  }
  SetLayout(-1);
  EXPECT_EQ(Size(6), 0x4400000u) << "no layout uses the layout 1 column";
}

TEST_F(RegionPoolTest, ReleasedRegionComesBackAfterTheSecondTick) {
  struct Case {
    uint32_t code;
    uint32_t index;
    int32_t layout;
    uint32_t address;
  };
  const Case cases[] = {
      {45, 0, -1, kA + 0xA1F4000},                // shared, decoded by the companion
      {36, 0, 0, kB + 0x94C2000},                 // decoded by the front routine
      {5, 0, 3, kB + 0x26FF000},                  // banked, upper table
      {2, 3, 2, kB + 0x90A0000 + 3 * 0x60A000},   // run
      {7, 18, 2, kB + 0x7F98000 + 18 * 0x3C000},  // 19 regions in layout 2
      {28, 5, 1, kA + 0x977F000 + 5 * 0x400},     // shared run
  };
  for (const Case& c : cases) {
    SetLayout(c.layout);
    EXPECT_EQ(Claim(c.code, c.index), c.address) << c.code;
    EXPECT_EQ(Claim(c.code, c.index), 0u) << "a claimed region is not claimed twice";
    Release(c.code, c.index);
    EXPECT_EQ(Claim(c.code, c.index), 0u) << "claimed again in the frame of its release";
    Tick();
    EXPECT_EQ(Claim(c.code, c.index), 0u) << "one tick is not enough";
    Tick();
    EXPECT_EQ(Claim(c.code, c.index), c.address) << c.code;
  }
}

TEST_F(RegionPoolTest, LayoutDecidesWhatMayBeClaimedAndLookedUp) {
  SetLayout(-1);
  EXPECT_EQ(Claim(19), 0u) << "owner 0 while no layout is active";
  EXPECT_EQ(Claim(1), 0u);
  EXPECT_EQ(Claim(0), kA + 0x976F000);
  SetLayout(0);
  EXPECT_EQ(Size(2), 0x60A000u);
  EXPECT_EQ(Claim(2), 0u) << "code 2 in layout 0 is layout 1's slot";
  EXPECT_EQ(Look(2), 0u);
  EXPECT_EQ(Look(1, 2), kB + 0x5A8000 + 2 * 0x655000);
  // The look-up ignores the state: a claimed or released region still answers.
  EXPECT_EQ(Claim(6), kB + 0x1A41000);
  EXPECT_EQ(Look(6), kB + 0x1A41000);
  Release(6);
  EXPECT_EQ(Look(6), kB + 0x1A41000);
  EXPECT_EQ(S(3732), 2);
  // Its table answers a few codes only; the front routine decodes 43 and 44.
  EXPECT_EQ(Look(44), kB + 0x75C2000);
  EXPECT_EQ(Look(43), kA + 0x9EF4000);
  EXPECT_EQ(Look(45), 0u);
  EXPECT_EQ(Look(7), 0u);
  // A release sets 2 whatever the state was.
  Release(45);
  EXPECT_EQ(S(340), 2);
}

TEST_F(RegionPoolTest, CodesAboveTheTableAreRefused) {
  std::vector<uint8_t> before(4068);
  for (uint32_t code : {46u, 0xFFFFFFFFu, 0x80000000u}) {
    for (uint32_t o = 0; o < before.size(); ++o) before[o] = U8(P + o);
    EXPECT_EQ(Claim(code), 0u);
    EXPECT_EQ(Size(code), 0xFFFFFFFFu);
    EXPECT_EQ(Look(code), 0u);
    Release(code);
    for (uint32_t o = 0; o < before.size(); ++o) ASSERT_EQ(U8(P + o), before[o]) << o;
  }
}

TEST_F(RegionPoolTest, TickCountsDownReleasesAndTheLayout) {
  SetLayout(2);
  PlaceU32(P + 3896, 2);
  for (uint32_t slot : {4u, 244u, 276u, 324u, 3876u, 3900u, 4028u, 4044u}) PlaceU32(P + slot, 2);
  PlaceU32(P + 20, 0xFFFFFFFF);
  Tick();
  EXPECT_EQ(S(3892), 2) << "unchanged after the first tick";
  EXPECT_EQ(S(3896), 1);
  Tick();
  EXPECT_EQ(S(3892), -1);
  EXPECT_EQ(S(3896), 0);
  for (uint32_t slot : {4u, 3876u, 3900u, 4028u, 4044u}) EXPECT_EQ(S(slot), 0) << slot;
  for (uint32_t slot : {244u, 276u, 324u}) EXPECT_EQ(S(slot), 2) << "start-up slot " << slot;
  EXPECT_EQ(S(20), -1) << "claimed slots stay claimed";
  // A countdown of 0 or below is left alone.
  for (int32_t countdown : {0, -3}) {
    SetLayout(3);
    PlaceU32(P + 3896, static_cast<uint32_t>(countdown));
    Tick();
    EXPECT_EQ(S(3892), 3);
    EXPECT_EQ(S(3896), countdown);
  }
}

class UnreservedBlockTest : public GuestTest {};

TEST_F(UnreservedBlockTest, RegionsOfTheMissingBlockCannotBeClaimed) {
  GuestDouble reserve(0x825AF710,
                      [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 == 0x0A80A000 ? kA : 0; });
  ctx.r3.u64 = P;
  sub_8210C060(ctx, base());
  ctx.r3.u64 = P;
  ctx.r4.u64 = 3;
  ctx.r5.u64 = 0;
  sub_8210CF48(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 0u) << "block B is missing";
  ctx.r3.u64 = P;
  ctx.r4.u64 = 45;
  ctx.r5.u64 = 0;
  sub_8210CF48(ctx, base());
  EXPECT_EQ(ctx.r3.u32, kA + 0xA1F4000);
}

TEST_F(RegionPoolTest, ShutdownFreesBlockAThenBlockB) {
  GuestDouble free_block(0x825AF7A0);
  ctx.r3.u64 = P;
  sub_8210CE28(ctx, base());
  ASSERT_EQ(free_block.count(), 2u);
  EXPECT_EQ(free_block.calls()[0].u32(3), kA);
  EXPECT_EQ(free_block.calls()[1].u32(3), kB);
}

}  // namespace
