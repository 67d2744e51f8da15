// The selection list's back and forward steps: the gate, the entry step that scrolls the slot
// list and refills the slot coming into view, the variant step that wraps, and the refresh.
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

constexpr uint32_t L = 0x825E5600;
constexpr uint32_t kSlotSize = 32;

class SelectionListStepTest : public GuestTest {
 protected:
  SelectionListStepTest() {
    for (uint32_t i = 0; i < 4800; ++i) PlaceU8(L + i, 0xE3);
    PlaceU8(0x825E686B, 1);
    PlaceU8(0x82AA3382, 0);
    PlaceU32(0x82A52F78, 0);
    PlaceF32(0x82000B30, 0.375f);
    PlaceU32(0x828465E0 + 128, 0x41234567);
    entry = Alloc(256);
    PlaceU8(entry + 169, 0xE3);
    PlaceU8(L + 641, 0);
    PlaceU32(L + 644, 0);
    PlaceU32(L + 4792, 0);
    PlaceU32(L + 4484, 5);
    for (uint32_t k = 0; k < 5; ++k) PlaceKey(L + 1048 + 8 * k, 0x1000000000ull + k);
    // Four visible slots in a circle, holding ring positions 0..3; slot 1 is the current one.
    slots = Alloc(4 * kSlotSize);
    for (uint32_t i = 0; i < 4; ++i) {
      const uint32_t s = Slot(i);
      PlaceKey(s, 0x1000000000ull + i);
      PlaceU32(s + 8, i);
      PlaceU32(s + 12, 0);
      PlaceU32(s + 16, Slot((i + 3) % 4));
      PlaceU32(s + 20, Slot((i + 1) % 4));
      PlaceU32(s + 24, 0x700 + i);
      PlaceU8(s + 28, 1);
    }
    PlaceU32(L + 4700, Slot(0));
    PlaceU32(L + 4696, Slot(1));
    PlaceU8(L + 625, 1);
    PlaceU8(L + 624, 0);
    PlaceU8(L + 1043, 3);
  }
  uint32_t Slot(uint32_t i) const { return slots + kSlotSize * i; }
  void PlaceKey(uint32_t a, uint64_t key) {
    PlaceU32(a, uint32_t(key >> 32));
    PlaceU32(a + 4, uint32_t(key));
  }
  uint64_t Key(uint32_t a) const { return (uint64_t(U32(a)) << 32) | U32(a + 4); }
  void Step(bool back) { Call(ctx, base(), back ? sub_820E8ED0 : sub_820E9318, L + 160); }

  uint32_t entry = 0, slots = 0;
  uint32_t ready_answer = 1, variant_answer = 2, count_answer = 3, available_answer = 0;
  GuestDouble first_entry{0x8232DA90, [this](PPCContext& c, uint8_t*) { SetResult(c, entry); }};
  GuestDouble ready{0x820C6CF0, [this](PPCContext& c, uint8_t*) { SetResult(c, ready_answer); }};
  GuestDouble refresh{0x820C6DE8};
  GuestDouble release{0x821019E8};
  GuestDouble fill{0x820BBFA8};
  GuestDouble notify{0x8210D230};
  GuestDouble loaded_entry{0x820D3040};
  GuestDouble sound{0x822C5960};
  GuestDouble variant{0x822D28E0,
                      [this](PPCContext& c, uint8_t*) { SetResult(c, variant_answer); }};
  GuestDouble show{0x820AD010};
  GuestDouble show_empty{0x820AD8F0};
  GuestDouble availability{0x820FCA90,
                           [this](PPCContext& c, uint8_t*) { SetResult(c, available_answer); }};
  GuestDouble variants{0x82142F10, [this](PPCContext& c, uint8_t*) { SetResult(c, count_answer); }};
};

TEST_F(SelectionListStepTest, GateStopsEverything) {
  struct Case {
    const char* name;
    uint8_t list_on, busy, online;
    uint32_t readiness, blocker;
    bool back;
    size_t entry_reads;
  };
  const Case cases[] = {
      {"list off", 0, 0, 0, 1, 0, true, 0},
      {"busy", 1, 1, 0, 1, 0, false, 0},
      {"back, not ready: entry read first", 1, 0, 0, 0, 0, true, 1},
      {"forward, not ready: entry not read", 1, 0, 0, 0, 0, false, 0},
      {"online and blocked", 1, 0, 1, 1, 7, false, 1},
  };
  PlaceU32(L, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t reads = first_entry.count();
    PlaceU8(0x825E686B, c.list_on);
    PlaceU8(L + 641, c.busy);
    PlaceU8(0x82AA3382, c.online);
    PlaceU32(L + 644, c.blocker);
    ready_answer = c.readiness;
    Step(c.back);
    EXPECT_EQ(first_entry.count() - reads, c.entry_reads);
    EXPECT_EQ(refresh.count(), 0u);
    EXPECT_EQ(sound.count(), 0u);
    EXPECT_EQ(U8(L + 625), 1);
  }
  EXPECT_EQ(ready.calls()[0].u32(3), L + 160);
}

TEST_F(SelectionListStepTest, EntryStepAtAnEndOnlyRefreshes) {
  PlaceU32(L, 1);
  PlaceU8(L + 625, 0);
  Step(true);
  PlaceU8(L + 625, 4);
  Step(false);
  EXPECT_EQ(sound.count(), 0u);
  EXPECT_EQ(fill.count(), 0u);
  EXPECT_EQ(U8(L + 625), 4);
  EXPECT_EQ(U32(L + 4696), Slot(1));
  ASSERT_EQ(refresh.count(), 2u);
  EXPECT_EQ(refresh.calls()[0].u32(3), L);
  EXPECT_EQ(U8(L + 1045), 1) << "three variants";
  EXPECT_EQ(U8(L + 1043), 3);
  EXPECT_EQ(variants.calls()[0].u32(3), 0x701u) << "the current slot's word";
}

TEST_F(SelectionListStepTest, BackStepRefillsTheSlotComingIntoView) {
  PlaceU32(L, 1);
  // The slot coming into view (slot 3, before the first visible one) holds an unloaded
  // resource and a word to report.
  PlaceU8(Slot(3) + 28, 0);
  PlaceU32(Slot(3) + 12, 0x4242);
  PlaceU32(L + 4704, 9);
  PlaceU8(L + 625, 2);
  variant_answer = 2;
  Step(true);
  EXPECT_EQ(U32(L + 4688), 0x41234567u) << "the frame time copied";
  ASSERT_EQ(release.count(), 1u);
  EXPECT_EQ(release.calls()[0].u32(3), L + 2256);
  EXPECT_EQ(release.calls()[0].u32(4), 0x4242u);
  EXPECT_EQ(U32(L + 4704), 0u);
  EXPECT_EQ(U32(Slot(3) + 8), 4u) << "ring position -1 taken modulo 5";
  EXPECT_EQ(Key(Slot(3)), 0x1000000004ull);
  EXPECT_EQ(U32(Slot(3) + 12), 0u);
  EXPECT_EQ(U8(Slot(3) + 28), 0);
  ASSERT_EQ(fill.count(), 1u);
  EXPECT_EQ(fill.calls()[0].u32(3), L + 1048);
  EXPECT_EQ(fill.calls()[0].u32(4), Slot(3));
  ASSERT_EQ(notify.count(), 1u);
  EXPECT_EQ(notify.calls()[0].u32(3), 0x825EACE8u);
  EXPECT_EQ(notify.calls()[0].u32(4), 1u);
  EXPECT_EQ(U32(Slot(3) + 24), 0u);
  EXPECT_EQ(U32(L + 4700), Slot(3));
  EXPECT_EQ(U32(L + 4696), Slot(0)) << "the current slot moves back";
  ASSERT_EQ(loaded_entry.count(), 1u);
  EXPECT_EQ(loaded_entry.calls()[0].u32(3), L + 1048);
  ASSERT_EQ(sound.count(), 1u);
  EXPECT_EQ(sound.calls()[0].u32(3), 0x82686BD0u);
  EXPECT_EQ(sound.calls()[0].u32(4), 55u);
  EXPECT_EQ(sound.calls()[0].f[1], 0.375);
  EXPECT_EQ(Key(L + 544), 0x1000000000ull);
  EXPECT_EQ(variant.calls()[0].u32(3), 0x82879690u);
  EXPECT_EQ(variant.calls()[0].arg(4), 0x1000000000ull);
  EXPECT_EQ(U8(L + 624), 2);
  EXPECT_EQ(U8(entry + 169), 2);
  ASSERT_EQ(show.count(), 1u);
  EXPECT_EQ(show.calls()[0].u32(3), L + 160);
  EXPECT_EQ(show.calls()[0].u32(4), entry);
  EXPECT_EQ(U8(L + 625), 1);
  EXPECT_EQ(U8(L + 1041), 1);
  EXPECT_EQ(availability.calls()[0].u32(3), 0x8281FA78u);
  EXPECT_EQ(U8(L + 1044), 1) << "the availability test answered 0";
}

TEST_F(SelectionListStepTest, ForwardStepToAnUnloadedEntry) {
  PlaceU32(L, 1);
  PlaceU8(L + 625, 3);
  PlaceU8(Slot(2) + 28, 0);  // the entry that becomes current
  variant_answer = 8;
  count_answer = 5;
  const uint32_t event = Alloc(16);
  PlaceU32(event + 4, 1);
  PlaceU32(0x82A52F78, event);
  Step(false);
  EXPECT_EQ(U32(Slot(0) + 8), 4u) << "one past the ring position of the slot before";
  EXPECT_EQ(Key(Slot(0)), 0x1000000004ull);
  EXPECT_EQ(release.count(), 0u) << "a loaded slot keeps its resource";
  EXPECT_EQ(U32(L + 4700), Slot(1));
  EXPECT_EQ(U32(L + 4696), Slot(2));
  EXPECT_EQ(loaded_entry.count(), 0u);
  EXPECT_EQ(U8(L + 624), 0) << "no variant found";
  EXPECT_EQ(U8(entry + 169), 0);
  EXPECT_EQ(show.count(), 0u);
  ASSERT_EQ(show_empty.count(), 1u);
  EXPECT_EQ(show_empty.calls()[0].u32(4), 0u);
  EXPECT_EQ(U8(L + 640), 1);
  EXPECT_EQ(U8(L + 625), 4);
  EXPECT_EQ(availability.count(), 0u);
  EXPECT_EQ(U8(L + 1044), 0) << "a pending session event";
  EXPECT_EQ(variants.count(), 0u);
  EXPECT_EQ(U8(L + 1045), 0);
  EXPECT_EQ(U8(L + 1043), 1);
}

TEST_F(SelectionListStepTest, SameKeyKeepsTheSlotAndOnlineKeepsTheVariant) {
  PlaceU32(L, 1);
  PlaceKey(L + 1048 + 8 * 4, 0x1000000000ull);  // the key slot 0 already holds
  PlaceU8(0x82AA3382, 1);
  PlaceU32(L + 4792, 1);
  PlaceU8(L + 624, 2);
  Step(false);
  EXPECT_EQ(fill.count(), 0u);
  EXPECT_EQ(U32(Slot(0) + 8), 0u);
  EXPECT_EQ(variant.count(), 0u);
  EXPECT_EQ(U8(L + 624), 2);
  EXPECT_EQ(U8(L + 1044), 0) << "online";
  EXPECT_EQ(availability.count(), 0u);
  EXPECT_EQ(variants.count(), 0u);
  EXPECT_EQ(U8(L + 1045), 0);
  EXPECT_EQ(U8(L + 1043), 1);
}

TEST_F(SelectionListStepTest, WithoutKeysNoEntryStepIsTaken) {
  PlaceU32(L, 1);
  PlaceU32(L + 4484, 0);
  Step(false);
  Step(true);
  EXPECT_EQ(sound.count(), 0u);
  EXPECT_EQ(fill.count(), 0u);
  EXPECT_EQ(U8(L + 625), 1);
  EXPECT_EQ(refresh.count(), 2u);
}

TEST_F(SelectionListStepTest, VariantStepWrapsBothWays) {
  struct Case {
    bool back;
    uint8_t from, to;
  };
  const Case cases[] = {{true, 0, 2}, {true, 2, 1}, {false, 2, 0}, {false, 0, 1}};
  PlaceU32(L, 3);
  count_answer = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.back ? "back from " : "forward from ") << int(c.from));
    PlaceU8(L + 624, c.from);
    const size_t sounds = sound.count();
    Step(c.back);
    EXPECT_EQ(U8(L + 624), c.to);
    EXPECT_EQ(U8(entry + 169), c.to);
    ASSERT_EQ(sound.count(), sounds + 1);
    EXPECT_EQ(sound.calls().back().u32(3), 0x825FB450u);
    EXPECT_EQ(sound.calls().back().u32(4), 56u);
  }
  EXPECT_EQ(fill.count(), 0u);

  // Online with the fixed mode the variant stays, but the refresh still runs.
  PlaceU8(0x82AA3382, 1);
  PlaceU32(L + 4792, 1);
  PlaceU8(L + 624, 1);
  const size_t sounds = sound.count(), refreshes = refresh.count();
  Step(false);
  EXPECT_EQ(U8(L + 624), 1);
  EXPECT_EQ(sound.count(), sounds);
  EXPECT_EQ(refresh.count(), refreshes + 1);
}

TEST_F(SelectionListStepTest, OtherModesOnlyRefresh) {
  PlaceU32(L, 2);
  count_answer = 1;
  Step(false);
  EXPECT_EQ(sound.count(), 0u);
  EXPECT_EQ(refresh.count(), 1u);
  EXPECT_EQ(U8(L + 1045), 0) << "a single variant";
  EXPECT_EQ(U8(L + 1043), 1);
}

}  // namespace
