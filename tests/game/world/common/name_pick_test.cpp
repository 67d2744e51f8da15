// The pick of a packed name by class.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kNameList = 0x82879690;

class NamePickTest : public GuestTest {
 protected:
  NamePickTest()
      : state_(0x821041D8, [this](PPCContext& c, uint8_t*) { SetResult(c, game_state); }),
        reference_(0x822D2C68,
                   [this](PPCContext& c, uint8_t*) {
                     EXPECT_EQ(c.r3.u32, 0x8287B690u);
                     reference_name = c.r4.u64;
                     SetResult(c, 5);
                   }),
        list_class_(0x822D2E00, [](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, kNameList);
          SetResult(c, c.r4.u64 >> 56);  // a name's class is its top byte here
        }) {
    PlaceF32(0x8200D594, 1.0f / 4294967296.0f);
    PlaceF32(0x820063D4, 0.5f);
    record = Alloc(0x20);
    lists = Alloc(0x60);
    PlaceU32(0x82ABBF70, lists);
    rex::StoreU64(base(), record + 8, 0x0000000100000002ull);
    // The current entry's name for the reference class.
    const uint32_t holder = Alloc(16), entries = Alloc(0x248 * 3);
    PlaceU32(0x828BA538, holder);
    PlaceU32(holder + 8, entries);
    PlaceU32(entries + 8, 2);
    rex::StoreU64(base(), entries + 0x248 * 2 + 0x10, 0xABCDull);
    // The name list: classes 5, 7, 5 (the last with no slot), 5.
    const uint64_t names[] = {0x0700000000000001ull, 0x0500000000000002ull, 0x0500000000000003ull,
                              0x0500000000000004ull};
    const uint32_t slots[] = {1, 1, 0, 1};
    PlaceU32(kNameList + 4, 4);
    for (uint32_t k = 0; k < 4; ++k) {
      PlaceU32(kNameList + 8 + 4 * k, slots[k]);
      rex::StoreU64(base(), kNameList + 0x4B8 + 8 * k, names[k]);
    }
  }
  // Marked items: `first` sub-items of the first list, `second` entries of the second.
  void Mark(uint32_t first, uint32_t second) {
    const uint32_t entry = Alloc(0x58), items = Alloc(24), subs = Alloc(32 * 4);
    PlaceU32(lists + 0x4C, entry);
    PlaceU32(lists + 0x50, 1);
    PlaceU32(entry + 0x38, items);
    PlaceU32(entry + 0x3C, 2);
    PlaceU32(items, 0);  // an item without sub-items
    PlaceU32(items + 12, subs);
    PlaceU8(items + 12 + 8, 4);
    for (uint32_t s = 0; s < 4; ++s) PlaceU8(subs + 32 * s + 0x1B, s < first ? 0x81 : 0x80);
    const uint32_t seconds = Alloc(0x50 * 3);
    PlaceU32(lists + 0x54, seconds);
    PlaceU32(lists + 0x58, 3);
    for (uint32_t e = 0; e < 3; ++e) PlaceU32(seconds + 0x50 * e + 0x44, e < second ? 9 : 0);
  }
  void Pick() {
    ctx.r3.u64 = record;
    sub_820B02F8(ctx, base());
  }
  uint32_t record = 0, lists = 0;
  uint32_t game_state = 0;
  uint64_t reference_name = 0;

 private:
  GuestDouble state_, reference_, list_class_;
};

TEST_F(NamePickTest, NothingMarkedLeavesTheRecordAlone) {
  rex::StoreU64(base(), record, 0x1111);
  PlaceU8(0x82AA3381, 1);
  Pick();
  EXPECT_EQ(U8(record + 0x1D), 0);
  EXPECT_EQ(rex::LoadU64(base(), record), 0x1111u);
  EXPECT_EQ(rex::LoadU64(base(), record + 8), 0x0000000100000002ull);
}

TEST_F(NamePickTest, MarkedItemsPickTheFirstNameOfTheReferenceClass) {
  Mark(2, 1);
  PlaceU8(0x82AA3381, 1);
  Pick();
  EXPECT_EQ(U8(record + 0x1D), 1);
  EXPECT_EQ(reference_name, 0xABCDu);
  EXPECT_EQ(rex::LoadU64(base(), record), 0x0500000000000002ull);
  // One generator step from (1, 2): the draw 0x00010000 + 2, the sum 2 more.
  EXPECT_EQ(U32(record + 8), 0x00010002u);
  EXPECT_EQ(U32(record + 12), 0x00010004u);
}

TEST_F(NamePickTest, GameStateAlsoSelectsTheReferenceName) {
  Mark(1, 0);
  game_state = 1;
  Pick();
  EXPECT_EQ(reference_name, 0xABCDu);
  EXPECT_EQ(rex::LoadU64(base(), record), 0x0500000000000002ull);
}

TEST_F(NamePickTest, OtherwiseTheStoredClassIsUsed) {
  Mark(0, 2);
  PlaceU32(0x82A52F54, 7);
  Pick();
  EXPECT_EQ(reference_name, 0u);  // not asked
  EXPECT_EQ(rex::LoadU64(base(), record), 0x0700000000000001ull);
  // No name of the class: the empty name.
  PlaceU32(0x82A52F54, 9);
  Pick();
  EXPECT_EQ(U8(record + 0x1D), 1);
  EXPECT_EQ(rex::LoadU64(base(), record), 0u);
}

}  // namespace
