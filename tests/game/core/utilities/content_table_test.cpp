// Content table: look-ups by key and display key, and the unlock tests over the progress state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t S = 0x8281FA78;

uint64_t Pack(const std::string& text) {
  const std::string alphabet = " -/0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  uint64_t v = 0;
  for (size_t i = 0; i < 12; ++i) v = v * 40 + (i < text.size() ? alphabet.find(text[i]) : 0);
  return v;
}

class ContentTableTest : public GuestTest {
 protected:
  ContentTableTest() {
    catalogue = Alloc(32);
    groups = Alloc(40 * 3);
    levels = Alloc(24 * 4);
    save = Alloc(6944);
    PlaceU32(0x82879680, catalogue);
    PlaceU32(catalogue + 4, groups);
    PlaceU32(catalogue + 8, 2);
    PlaceU32(catalogue + 12, levels);
    for (uint32_t g = 0; g < 2; ++g) {
      items[g] = Alloc(72 * 4);
      PlaceU32(groups + 40 * g, items[g]);
      PlaceU32(groups + 40 * g + 4, 0);
    }
    for (uint32_t l = 0; l < 4; ++l) PlaceU32(levels + 24 * l + 4, 10);
    PlaceU32(S + 1248, save);
    PlaceU32(save + 692, 0);
    PlaceU8(S + 1024, 0);
    PlaceU32(S + 4, 1);
    for (uint32_t k = 0; k < 32; ++k) PlaceU32(S + 16 + 4 * k, 0xFFFFFFFF);
    for (uint32_t i = 0; i < 275; ++i) {
      PlaceU8(S + 448 + i, 0xFF);
      PlaceU8(S + 723 + i, 0xFF);
    }
  }
  // Adds an item to group g: key, kind, unlock offset, level; optionally hidden and listed in
  // the save block with first and second states.
  uint32_t Item(uint32_t g, uint64_t key, int32_t kind, int32_t offset, int32_t level,
                bool hidden = false) {
    const uint32_t n = U32(groups + 40 * g + 4);
    const uint32_t item = items[g] + 72 * n;
    rex::StoreU64(base(), item + 24, key);
    PlaceU32(item + 32, static_cast<uint32_t>(kind));
    PlaceU32(item + 36, static_cast<uint32_t>(offset));
    PlaceU32(item + 40, static_cast<uint32_t>(level));
    PlaceU32(item + 64, hidden ? 0x8 : 0x1);
    PlaceU32(groups + 40 * g + 4, n + 1);
    return item;
  }
  void List(uint32_t item, int8_t first, int8_t second) {
    const uint32_t i = U32(save + 692);
    rex::StoreU64(base(), save + 792 + 8 * i, rex::LoadU64(base(), item + 24));
    PlaceU8(S + 448 + i, static_cast<uint8_t>(first));
    PlaceU8(S + 723 + i, static_cast<uint8_t>(second));
    PlaceU32(save + 692, i + 1);
  }
  void Frontier(int32_t level, int32_t value, bool second_class = false) {
    PlaceU32(S + (second_class ? 80 : 16) + 4 * level, static_cast<uint32_t>(value));
  }
  uint32_t Ask(PPCFunc* f, uint32_t item) { return Call(ctx, base(), f, S, item).u32(); }
  uint32_t catalogue = 0, groups = 0, levels = 0, save = 0, items[2] = {};
};

TEST_F(ContentTableTest, LookUpByKeySkipsHiddenItems) {
  const uint32_t hidden = Item(0, 0x55, 1, 0, 0, true);
  const uint32_t shown = Item(1, 0x55, 1, 0, 0);
  Item(1, 0x55, 3, 0, 0);
  EXPECT_NE(hidden, shown);
  EXPECT_EQ(Call(ctx, base(), sub_820FAF08, 0u, uint64_t{0x55}).u32(), shown);
  EXPECT_EQ(Call(ctx, base(), sub_820FAF08, 0u, uint64_t{0x56}).u32(), 0u);
  PlaceU32(catalogue + 8, 0);
  EXPECT_EQ(Call(ctx, base(), sub_820FAF08, 0u, uint64_t{0x55}).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820FD190, S, 1).u32(), 1u) << "no groups: all finished";
}

TEST_F(ContentTableTest, UnlockedByLevelAndFrontier) {
  // Threshold = base 10 - offset - 1.
  struct Case {
    int32_t kind, offset, level, frontier;
    uint8_t everything;
    uint32_t answer;
  } const cases[] = {
      {1, 3, 1, 6, 0, 1},   {1, 3, 1, 5, 0, 0}, {1, 3, 2, 9, 0, 0},  // level not reached
      {1, -1, 1, -1, 0, 1},                                          // no frontier needed
      {1, 9, 0, -1, 0, 0},  {1, 9, 0, 0, 0, 1},                      // threshold 0
      {2, 3, 1, 6, 0, 1},   {8, 3, 1, 5, 0, 0},                      // second class
      {1, 3, 3, 0, 1, 1},                                            // everything unlocked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.kind << " " << c.offset << " " << c.level << " " << c.frontier);
    const uint32_t item = Item(0, 0x10, c.kind, c.offset, c.level);
    const bool second = c.kind == 2 || c.kind == 8;
    Frontier(c.level, c.frontier, second);
    Frontier(c.level, 99, !second);  // the other class's frontier is not the item's
    PlaceU8(S + 1024, c.everything);
    EXPECT_EQ(Ask(sub_820FCD20, item), c.answer);
    PlaceU32(groups + 4, 0);
  }
}

TEST_F(ContentTableTest, UnlockedByKey) {
  const uint32_t item = Item(0, 0x10, 1, 3, 1);
  Frontier(1, 6);
  EXPECT_EQ(Call(ctx, base(), sub_820FF148, S, uint64_t{0x10}).u32(), 1u);
  Frontier(1, 5);
  EXPECT_EQ(Call(ctx, base(), sub_820FF148, S, uint64_t{0x10}).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820FF148, S, uint64_t{0x77}).u32(), 0u);
  PlaceU8(S + 1024, 1);
  EXPECT_EQ(Call(ctx, base(), sub_820FF148, S, uint64_t{0x77}).u32(), 1u) << "even for no item";
  (void)item;
}

TEST_F(ContentTableTest, UnlockedByTheLastStepAndNewlyUnlocked) {
  // Threshold 6 (base 10, offset 3).
  struct Case {
    bool listed;
    int8_t first;
    int32_t frontier;
    uint32_t was_unlocked;  // the second unlock test
    uint32_t last_step, newly;
  } const cases[] = {
      {true, -1, 6, 0, 1, 1},  {true, 0, 6, 0, 1, 0},
      {true, 2, 6, 0, 0, 0},   {true, -1, 7, 0, 0, 1},  // past the threshold: not by the last step
      {true, -1, 5, 0, 0, 0},                           // locked
      {true, -1, 6, 1, 1, 0},                           // unlocked before
      {false, -1, 6, 0, 0, 0},                          // no key position
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.listed << int(c.first) << c.frontier << c.was_unlocked);
    PlaceU32(groups + 4, 0);
    PlaceU32(save + 692, 0);
    const uint32_t item = Item(0, 0x10, 1, 3, 1);
    if (c.listed) List(item, c.first, 0);
    Frontier(1, c.frontier);
    GuestDouble before(0x820FCDE8, [&](PPCContext& x, uint8_t*) { SetResult(x, c.was_unlocked); });
    EXPECT_EQ(Ask(sub_820FF298, item), c.last_step);
    EXPECT_EQ(Ask(sub_820FF1C8, item), c.newly);
    if (before.count()) {
      EXPECT_EQ(before.calls()[0].u32(3), S);
      EXPECT_EQ(before.calls()[0].u32(4), item);
    }
  }
  EXPECT_EQ(Ask(sub_820FF298, 0), 0u);
  EXPECT_EQ(Ask(sub_820FF1C8, 0), 0u);
}

TEST_F(ContentTableTest, TheSlotShowsNewItemsOfOtherKindsFirst) {
  // Slot 8 * 2 + 3 = 19.
  const uint32_t slot = 19;
  auto fill = [&](std::vector<uint32_t> in_slot) {
    for (uint32_t h = 0; h < in_slot.size(); ++h)
      PlaceU32(S + 1252 + 56 * slot + 4 * h, in_slot[h]);
    PlaceU32(S + 6180 + 4 * slot, static_cast<uint32_t>(in_slot.size()));
  };
  const uint32_t old_kind1 = Item(0, 0x1, 1, 5, 1);  // threshold 4
  const uint32_t new_kind2 = Item(0, 0x2, 2, 3, 1);  // threshold 6, second class
  const uint32_t new_kind1 = Item(0, 0x3, 1, 3, 1);  // threshold 6
  const uint32_t locked = Item(0, 0x4, 1, 0, 1);     // threshold 9
  List(old_kind1, 3, 2);
  List(new_kind2, -1, -1);
  List(new_kind1, -1, 0);
  List(locked, -1, -1);
  Frontier(1, 6);
  Frontier(1, 6, true);
  auto show = [&] { return Call(ctx, base(), sub_820FF608, S, 2u, 3u).u32(); };

  fill({new_kind1, new_kind2});
  EXPECT_EQ(show(), new_kind1) << "another kind wins over kind 2 from the last";
  fill({new_kind2, old_kind1});
  EXPECT_EQ(show(), new_kind2) << "then any kind";
  Frontier(1, 7);
  Frontier(1, 7, true);
  fill({old_kind1, new_kind1, locked});
  EXPECT_EQ(show(), new_kind1) << "then by second state: -1 before 0 before 2";
  fill({new_kind1, old_kind1});
  EXPECT_EQ(show(), new_kind1);
  fill({old_kind1, locked});
  EXPECT_EQ(show(), old_kind1) << "locked items are not shown";
  fill({locked});
  EXPECT_EQ(show(), 0u);
  fill({});
  EXPECT_EQ(show(), 0u);
}

TEST_F(ContentTableTest, KindFinishedAndCompletedCounts) {
  const uint32_t a = Item(0, 0x1, 5, 0, 0);
  const uint32_t b = Item(1, 0x2, 5, 0, 0);
  const uint32_t c = Item(1, 0x3, 5, 0, 0, true);  // hidden: not looked at
  Item(1, 0x4, 5, 0, 0);                           // not listed: not looked at
  const uint32_t d = Item(0, 0x5, 6, 0, 0);
  List(a, 2, 4);
  List(b, 0, 4);
  List(c, 1, 1);
  List(d, 1, 3);
  EXPECT_EQ(Call(ctx, base(), sub_820FD190, S, 5).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_820FD190, S, 6).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_820FD190, S, 7).u32(), 1u);

  for (uint32_t s = 0; s < 88; ++s) PlaceU32(S + 6180 + 4 * s, 0);
  PlaceU32(S + 1252 + 56 * 0, a);
  PlaceU32(S + 1252 + 56 * 0 + 4, 0);  // a null entry
  PlaceU32(S + 6180, 2);
  PlaceU32(S + 1252 + 56 * 87, b);
  PlaceU32(S + 1252 + 56 * 87 + 4, a);
  PlaceU32(S + 1252 + 56 * 87 + 8, d);
  PlaceU32(S + 6180 + 4 * 87, 3);
  EXPECT_EQ(Call(ctx, base(), sub_820FCC38, S, 5).u32(), 2u) << "a twice; b not completed";
  EXPECT_EQ(Call(ctx, base(), sub_820FCC38, S, 6).u32(), 1u);
}

TEST_F(ContentTableTest, DisplayKeyOrdinalAmongScoredItems) {
  auto names = [&](uint32_t item, const std::string& first, const std::string& second) {
    const uint32_t pair = Alloc(16);
    rex::StoreU64(base(), pair, Pack(first));
    rex::StoreU64(base(), pair + 8, Pack(second));
    PlaceU32(item + 56, pair);
  };
  auto scored = [&](uint32_t item) { PlaceU32(item + 60, 1); };
  const uint32_t other_kind = Item(0, 0x1, 3, 0, 0);
  names(other_kind, "TRACKALPHA", "XXXXXXXXXX01");
  scored(other_kind);
  const uint32_t a = Item(0, 0x2, 2, 0, 0);
  names(a, "TRACKALPHA", "XXXXXXXXXX01");
  scored(a);
  const uint32_t unscored = Item(0, 0x3, 2, 0, 0);
  names(unscored, "BETA", "XXXXXXXXXX02");
  PlaceU32(unscored + 60, 0);
  const uint32_t b = Item(1, 0x4, 2, 0, 0);
  names(b, "BETA", "YYYYYYYYYY02");
  scored(b);
  const uint32_t same = Item(1, 0x5, 2, 0, 0);  // same 8 characters and the same last two
  names(same, "TRACKALPZZ", "ZZZZZZZZZZ01");
  scored(same);
  const uint32_t nowhere = Alloc(72);
  names(nowhere, "GAMMA", "XXXXXXXXXX03");
  EXPECT_EQ(Call(ctx, base(), sub_820FAF88, 0u, a).s32(), 0);
  EXPECT_EQ(Call(ctx, base(), sub_820FAF88, 0u, b).s32(), 1);
  EXPECT_EQ(Call(ctx, base(), sub_820FAF88, 0u, same).s32(), 0);
  EXPECT_EQ(Call(ctx, base(), sub_820FAF88, 0u, unscored).s32(), 1) << "matched by display key";
  EXPECT_EQ(Call(ctx, base(), sub_820FAF88, 0u, nowhere).s32(), -1);
}

}  // namespace
