// Offset fix-ups of loaded data images: the name table image with its nested groups and its
// field-relative second table, the link-graph section, and the two element links with their
// "no link" values.
#include <gtest/gtest.h>

#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

using FixupTest = GuestTest;

// Name table image, laid out by hand inside one block I:
//   I+0x000 header: +4 groups (offset 0x40), +8 two groups, +12 second table (offset 0x1F4 from
//           I+12, so at I+0x200), +16 two records
//   I+0x040 group 0 (sets at group + 0x60 = I+0xA0, one set)
//   I+0x068 group 1 (sets at group + 0x80 = I+0xE8, two sets)
//   I+0x0A0 set 0.0 (items at set + 0x300), I+0x0E8 set 1.0 (items at set + 0x10),
//   I+0x130 set 1.1 (items at set + 0)
//   I+0x200 second records 0 and 1 (+0 offsets 0x20 and 0x4)
TEST_F(FixupTest, NameTableImageFixesGroupsSetsAndTheFieldRelativeTable) {
  const uint32_t i = Alloc(0x400);
  PlaceU32(i + 4, 0x40);
  PlaceU32(i + 8, 2);
  PlaceU32(i + 12, 0x1F4);
  PlaceU32(i + 16, 2);
  PlaceU32(i + 0x40, 0x60);
  PlaceU32(i + 0x44, 1);
  PlaceU32(i + 0x68, 0x80);
  PlaceU32(i + 0x6C, 2);
  PlaceU32(i + 0xA0 + 56, 0x300);
  PlaceU32(i + 0xA0 + 60, 5);  // item count: the items themselves are not changed
  PlaceU32(i + 0xE8 + 56, 0x10);
  PlaceU32(i + 0x130 + 56, 0);
  PlaceU32(i + 0x200, 0x20);
  PlaceU32(i + 0x218, 0x4);
  Call(ctx, base(), sub_822D4488, i);
  EXPECT_EQ(U32(i + 4), i + 0x40);
  EXPECT_EQ(U32(i + 8), 2u);
  EXPECT_EQ(U32(i + 12), i + 0x200);
  EXPECT_EQ(U32(i + 0x40), i + 0xA0);
  EXPECT_EQ(U32(i + 0x44), 1u);
  EXPECT_EQ(U32(i + 0x68), i + 0xE8);
  EXPECT_EQ(U32(i + 0xA0 + 56), i + 0xA0 + 0x300);
  EXPECT_EQ(U32(i + 0xA0 + 60), 5u);
  EXPECT_EQ(U32(i + 0xE8 + 56), i + 0xE8 + 0x10);
  EXPECT_EQ(U32(i + 0x130 + 56), i + 0x130);
  EXPECT_EQ(U32(i + 0x200), i + 0x220);
  EXPECT_EQ(U32(i + 0x218), i + 0x21C);
}

// No groups: the header words and the second table are still fixed; a negative record count
// fixes no record.
TEST_F(FixupTest, NameTableImageWithoutGroups) {
  const uint32_t i = Alloc(0x100);
  PlaceU32(i + 4, 0x80);
  PlaceU32(i + 8, 0);
  PlaceU32(i + 12, 0x24);  // I+0x30
  PlaceU32(i + 16, 1);
  PlaceU32(i + 0x30, 0x8);
  PlaceU32(i + 0x80, 0x1234);  // where a group would be: untouched
  Call(ctx, base(), sub_822D4488, i);
  EXPECT_EQ(U32(i + 4), i + 0x80);
  EXPECT_EQ(U32(i + 12), i + 0x30);
  EXPECT_EQ(U32(i + 0x30), i + 0x38);
  EXPECT_EQ(U32(i + 0x80), 0x1234u);

  const uint32_t j = Alloc(0x100);
  PlaceU32(j + 12, 0x24);
  PlaceU32(j + 16, 0xFFFFFFFF);
  PlaceU32(j + 0x30, 0x8);
  Call(ctx, base(), sub_822D4488, j);
  EXPECT_EQ(U32(j + 0x30), 0x8u);
}

// Link-graph section S: the six header words become S + offset; node records at S+0x100 (two),
// pair records at S+0x180 (three, the last holding offset 0).
TEST_F(FixupTest, LinkGraphSectionFixesHeaderNodesAndPairs) {
  const uint32_t s = Alloc(0x200);
  PlaceU32(s + 4, 2);
  PlaceU32(s + 24, 3);
  const uint32_t words[] = {0x100, 0x10, 0x20, 0x30, 0x180, 0x40};
  for (int k = 0; k < 6; ++k) PlaceU32(s + 28 + 4 * k, words[k]);
  for (uint32_t n = 0; n < 2; ++n) {
    for (uint32_t w = 0; w < 4; ++w) PlaceU32(s + 0x100 + 16 * n + 4 * w, 0x100 * (n + 1) + w);
  }
  PlaceU32(s + 0x180, 0x8);
  PlaceU32(s + 0x184, 0x77);
  PlaceU32(s + 0x188, 0x10);
  PlaceU32(s + 0x190, 0);
  Call(ctx, base(), sub_822D3110, s);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(U32(s + 28 + 4 * k), s + words[k]) << k;
  EXPECT_EQ(U32(s + 4), 2u);
  EXPECT_EQ(U32(s + 24), 3u);
  for (uint32_t n = 0; n < 2; ++n) {
    const uint32_t node = s + 0x100 + 16 * n;
    for (uint32_t w = 0; w < 3; ++w) EXPECT_EQ(U32(node + 4 * w), node + 0x100 * (n + 1) + w);
    EXPECT_EQ(U32(node + 12), 0x100 * (n + 1) + 3) << "word +12 is not a link";
  }
  EXPECT_EQ(U32(s + 0x180), s + 0x188);
  EXPECT_EQ(U32(s + 0x184), 0x77u);
  EXPECT_EQ(U32(s + 0x188), s + 0x198);
  EXPECT_EQ(U32(s + 0x190), s + 0x190);
}

// Both links of an element at E: stored value -> fixed value (relative to E).
TEST_F(FixupTest, ElementLinksAndTheirNoLinkValues) {
  struct Case {
    PPCFunc* fix;
    uint32_t stored;
    bool relative;  // the result is E + stored, else `fixed` itself
    uint32_t fixed;
  };
  const Case cases[] = {
      {sub_822D4E60, 0x40, true, 0},        {sub_822D4E60, 0, true, 0},
      {sub_822D4E60, 0xFFFFFFFF, false, 0}, {sub_822D4E60, 0xFFFFFFF0, true, 0},
      {sub_822D6308, 0x20, true, 0},        {sub_822D6308, 0, false, 0},
      {sub_822D6308, 0xFFFFFFFF, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fix == sub_822D4E60) + " stored " + std::to_string(c.stored));
    const uint32_t e = Alloc(32) + 16;
    PlaceU32(e, 0x11111111);
    PlaceU32(e + 4, c.stored);
    Call(ctx, base(), c.fix, e);
    EXPECT_EQ(U32(e + 4), c.relative ? e + c.stored : c.fixed);
    EXPECT_EQ(U32(e), 0x11111111u);
  }
}

}  // namespace
