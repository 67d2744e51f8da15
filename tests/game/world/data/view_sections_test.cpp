// Section streaming per view: the state machine's decisions, side steps and slide, the A-side
// load, the window step, slot allocation, the view's current section and block preparation.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kView = 0x82CDED20, kPool = 0x82CDF2A0;

class ViewSectionsTest : public GuestTest {
 protected:
  ViewSectionsTest() {
    layout = Alloc(128);
    entries = Alloc(16 * 5);
    PlaceU32(0x82CDED04, layout);
    PlaceU16(layout + 0x6C, 5);
    PlaceU32(layout + 0x70, entries);
    PlaceU16(layout + 0x34, 0x77);
    for (uint32_t e = 0; e < 5; ++e) {
      PlaceU32(entries + 16 * e, 0x100 * e);
      PlaceU32(entries + 16 * e + 8, 0x40 + e);
    }
    PlaceU8(kPool + 5, 0);
    PlaceU32(kPool + 8, 0x83000000);
    PlaceU32(kView + 8, 4);
    PlaceU32(kView + 12, 6);
    for (uint32_t i = 0; i < 8; ++i) PlaceU32(kView + 40 + 4 * i, 0);
    PlaceU32(kView + 80, 0);
    PlaceU32(kView + 84, 0);
    PlaceU32(kView + 88, 0);
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(kView + 108 + 4 * i, 0);
    for (uint32_t b = 92; b < 97; ++b) PlaceU8(kView + b, 0);
  }
  void Counters(int32_t c0, int32_t c1, int32_t c2, int32_t c3, int32_t t0, int32_t t1, int32_t t2,
                int32_t t3) {
    const int32_t v[8] = {c0, c1, c2, c3, t0, t1, t2, t3};
    for (uint32_t i = 0; i < 8; ++i) PlaceU32(kView + 40 + 4 * i, uint32_t(v[i]));
  }
  int32_t C(uint32_t i) const { return int32_t(U32(kView + 40 + 4 * i)); }
  uint32_t Pump() { return Call(ctx, base(), sub_82330E10, kView).u32(); }
  uint32_t layout = 0, entries = 0;
  uint32_t side_a = 1, side_b = 1;
  // The two side loads, for the tests of the state machine.
  GuestDouble::Action SideA() {
    return [this](PPCContext& c, uint8_t*) { SetResult(c, side_a); };
  }
  GuestDouble::Action SideB() {
    return [this](PPCContext& c, uint8_t*) { SetResult(c, side_b); };
  }
  GuestDouble release_a{0x82327628}, release_b{0x82327750};
};

TEST_F(ViewSectionsTest, DecisionsSideAFirstForwardFirst) {
  GuestDouble load_a{0x82330C58, SideA()}, load_b{0x82330A98, SideB()};
  struct Case {
    int32_t c[4], t[4];
    uint32_t state;
    uint8_t forwards;
  } cases[] = {
      {{0, 0, 0, 0}, {0, 0, 1, 1}, 1, 1},    {{1, 0, 0, 0}, {0, 0, 0, 1}, 1, 0},
      {{0, 0, 0, 0}, {0, 0, 0, 1}, 2, 1},    {{0, 1, 0, 0}, {0, 0, 0, 0}, 2, 0},
      {{0, 0, 0, 0}, {0, 0, 0, 0}, 0, 0xEE},
  };
  for (const Case& c : cases) {
    Counters(c.c[0], c.c[1], c.c[2], c.c[3], c.t[0], c.t[1], c.t[2], c.t[3]);
    PlaceU32(kView + 80, 0);
    PlaceU8(kView + 96, 0xEE);
    EXPECT_EQ(Pump(), 1u);
    EXPECT_EQ(U32(kView + 80), c.state);
    EXPECT_EQ(U8(kView + 96), c.forwards);
  }
  // Both sides reached: filled.
  PlaceU8(kView + 93, 1);
  PlaceU8(kView + 94, 1);
  PlaceU32(kView + 80, 0);
  Pump();
  EXPECT_EQ(U8(kView + 92), 1);
  // Paused: nothing happens.
  PlaceU8(kPool + 5, 1);
  PlaceU32(kView + 80, 1);
  EXPECT_EQ(Pump(), 0u);
  EXPECT_EQ(load_a.count(), 0u);
}

TEST_F(ViewSectionsTest, FillingThenSliding) {
  GuestDouble load_a{0x82330C58, SideA()}, load_b{0x82330A98, SideB()};
  Counters(0, 0, 0, 0, 0, 0, 1, 1);
  PlaceU32(kView + 116, 4);
  PlaceU32(kView + 80, 1);
  side_a = 0;
  Pump();
  EXPECT_EQ(U32(kView + 80), 1u) << "the load goes on next time";
  EXPECT_EQ(U32(kView + 84), 1u);
  side_a = 1;
  Pump();
  EXPECT_EQ(C(2), 1);
  EXPECT_EQ(U32(kView + 116), 0u) << "ring position wrapped";
  EXPECT_EQ(U8(kView + 93), 1);
  EXPECT_EQ(U32(kView + 80), 0u);
  PlaceU32(kView + 80, 2);
  Pump();
  EXPECT_EQ(C(3), 1);
  EXPECT_EQ(U8(kView + 94), 1);
  EXPECT_EQ(U32(kView + 80), 3u);
  Pump();
  EXPECT_EQ(U32(kView + 80), 0u) << "not filled: no slide";
  EXPECT_EQ(release_a.count(), 0u);

  // Filled and sliding backwards: all four counters and positions move, the slots behind go.
  PlaceU8(kView + 92, 1);
  PlaceU8(kView + 96, 0);
  PlaceU32(kView + 72, 0);
  PlaceU32(kView + 76, 0);
  PlaceU32(kView + 568 + 12, 0x84000000);
  PlaceU32(kView + 608 + 20, 0x85000000);
  PlaceU32(kView + 80, 3);
  Pump();
  EXPECT_EQ(C(0), -1);
  EXPECT_EQ(C(2), 0);
  EXPECT_EQ(U32(kView + 108), 4u);
  ASSERT_EQ(release_a.count(), 1u);
  EXPECT_EQ(release_a.calls()[0].u32(4), 0x84000000u);
  EXPECT_EQ(release_b.calls()[0].u32(4), 0x85000000u);
  EXPECT_EQ(U32(kView + 568 + 12), 0u);
  EXPECT_EQ(U32(kView + 608 + 20), 0u);
  // A filled side step only loads.
  PlaceU32(kView + 80, 1);
  Pump();
  EXPECT_EQ(C(2), 0);
  EXPECT_EQ(U32(kView + 80), 2u);
}

TEST_F(ViewSectionsTest, LoadIntoAnASideSlot) {
  GuestDouble copy{0x825AE948}, prepare{0x823270F8};
  const uint32_t buffer = Alloc(64);
  PlaceU32(kView + 568 + 4 * 3, buffer);
  Counters(0, 0, 7, 0, 0, 0, 8, 0);  // c2 = 7: slot 7 mod 4 = 3
  PlaceU32(kView + 116, 2);
  PlaceU8(kView + 96, 1);
  PlaceU32(kView + 84, 1);
  PlaceU32(kView + 696, 2);
  uint32_t results[5];
  for (uint32_t& r : results) r = Call(ctx, base(), sub_82330C58, kView).u32();
  EXPECT_EQ(U32(kView + 20), entries + 32);
  EXPECT_EQ(U32(kView + 72), 3u);
  ASSERT_EQ(copy.count(), 1u);
  EXPECT_EQ(copy.calls()[0].u32(3), buffer);
  EXPECT_EQ(copy.calls()[0].u32(4), 0x83000200u);
  EXPECT_EQ(copy.calls()[0].u32(5), 0x42u);
  EXPECT_EQ(prepare.calls()[0].u32(4), 0x77u);
  EXPECT_EQ(U32(buffer), 2u) << "ready";
  EXPECT_EQ(results[3], 0u) << "waiting";
  EXPECT_EQ(results[4], 1u);
  EXPECT_EQ(U32(kView + 84), 0u);
}

TEST_F(ViewSectionsTest, WindowStepAndSlots) {
  uint32_t granted = 0x86000000;
  GuestDouble claim{0x8210CF48, [&](PPCContext& c, uint8_t*) { SetResult(c, granted); }};
  GuestDouble b_slot{0x823276B0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x87000000); }};
  for (uint32_t i = 0; i < 4; ++i) PlaceU32(kPool + 24 + 4 * i, i < 2 ? 0x1 : 0);
  PlaceU32(kPool + 240, 4);
  PlaceU32(0x86000000, 0xFFFFFFFF);
  Counters(5, 6, 7, 8, 5, 6, 7, 8);
  EXPECT_EQ(Call(ctx, base(), sub_82330958, kView).u32(), 1u);
  EXPECT_EQ(C(4), 4);
  EXPECT_EQ(C(7), 7);
  EXPECT_EQ(U32(kView + 568 + 4 * 1), 0x86000000u) << "t0 5 mod 4";
  EXPECT_EQ(U32(kView + 608 + 4 * 0), 0x87000000u) << "t1 6 mod 6";
  EXPECT_EQ(U32(kPool + 24 + 8), 0x86000000u) << "the first free entry";
  EXPECT_EQ(claim.calls()[0].u32(4), 7u);
  EXPECT_EQ(claim.calls()[0].u32(5), 2u);
  EXPECT_EQ(U32(0x86000000), 0u);
  EXPECT_EQ(U8(kPool + 0x84), 1);
  // Not idle, or no buffer: nothing moves.
  EXPECT_EQ(Call(ctx, base(), sub_82330958, kView).u32(), 0u);
  Counters(5, 6, 7, 8, 5, 6, 7, 8);
  granted = 0;
  EXPECT_EQ(Call(ctx, base(), sub_82330958, kView).u32(), 0u);
  EXPECT_EQ(C(4), 5);
  // An empty table answers 0 without asking for memory.
  PlaceU32(kPool + 240, 0);
  const size_t asked = claim.count();
  EXPECT_EQ(Call(ctx, base(), sub_82327588, kPool).u32(), 0u);
  EXPECT_EQ(claim.count(), asked);
}

TEST_F(ViewSectionsTest, CurrentSectionAndBlockPreparation) {
  GuestDouble from_player{0x820C0170, [](PPCContext& c, uint8_t*) { SetResult(c, 3); }};
  GuestDouble from_camera{0x822D9FB0, [](PPCContext& c, uint8_t*) { SetResult(c, 9); }};
  const uint32_t machine = 0x82873940, current = Alloc(16);
  PlaceU32(kView + 28, 0);
  PlaceU32(machine + 4, current);
  rex::StoreU64(base(), current + 8, 1);
  rex::StoreU64(base(), machine + 11856, 0);
  struct Case {
    uint32_t source;
    uint64_t name, mask;
    int32_t result;
  } cases[] = {
      {0, 1, 0, 3}, {1, 1, 0, 9}, {0, 0xBA38E63A96099FBFull, 0, 9}, {0, 1, 1, 9}, {2, 1, 0, -1}};
  for (const Case& c : cases) {
    PlaceU32(kView + 688, c.source);
    rex::StoreU64(base(), current + 8, c.name);
    rex::StoreU64(base(), machine + 11856, c.mask);
    EXPECT_EQ(Call(ctx, base(), sub_82326F70, kView).s32(), c.result);
  }

  GuestDouble point{0x823991C0};
  const uint32_t block = Alloc(0x400);
  PlaceU32(block + 12, 0xFFFFFFFF);
  PlaceU32(block + 20, 0x80);
  PlaceU32(block + 28, 0x100);
  PlaceU16(block + 32, 2);
  for (uint32_t i = 0; i < 2; ++i) {
    PlaceU32(block + 0x100 + 176 * i + 140, 5);
    PlaceU32(block + 0x100 + 176 * i + 148, 0x20);
  }
  Call(ctx, base(), sub_82323F50, block);
  EXPECT_EQ(U32(block + 20), block + 0x80);
  EXPECT_EQ(U32(block + 12), 3u);
  EXPECT_EQ(U32(block + 28), block + 0x100);
  EXPECT_EQ(U32(block + 0x100 + 176 + 148), block + 0x100 + 176 + 0x20);
  EXPECT_EQ(U32(block + 0x100 + 140), 0u);
  ASSERT_EQ(point.count(), 3u);
  EXPECT_EQ(point.calls()[1].u32(3), block + 0x100 + 128);

  const uint32_t pair = Alloc(64);
  PlaceU32(pair + 20, 0);
  PlaceU32(pair + 36, 0xF);
  PlaceU32(pair + 44, 0x30);
  Call(ctx, base(), sub_82323FF8, pair);
  EXPECT_EQ(point.count(), 4u) << "only the second header has data";
  EXPECT_EQ(U32(pair + 44), pair + 0x30);
  EXPECT_EQ(U32(pair + 36), 3u);
}

}  // namespace
