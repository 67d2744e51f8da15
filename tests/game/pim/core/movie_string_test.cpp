// MovieString records and references: construction sizes, copy on write through the reshape
// core, truncation, copy by value, the case-folded hash, release and the comparisons.
#include <string>

#include "string_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::kEmptyCount;
using pim_test::kHeap;
using pim_test::MovieStringTest;
using pim_test::SetResult;
using rex::ppc::Call;
using rex::ppc::CallAddress;

TEST_F(MovieStringTest, ConstructionSizesOverATable) {
  struct Case {
    std::string text;
    uint32_t block;
    uint16_t capacity;
  };
  const Case cases[] = {{"a", 12, 3}, {"abcd", 16, 7}, {"abcde", 16, 7}, {"abcdefgh", 20, 11}};
  for (const Case& c : cases) {
    const uint32_t w = FromText(c.text);
    EXPECT_EQ(sizes.at(Str(w)), c.block) << c.text;
    EXPECT_EQ(Count(w), 1u);
    EXPECT_EQ(Length(w), c.text.size());
    EXPECT_EQ(Capacity(w), c.capacity);
    EXPECT_EQ(Hash(w), 0u);
    EXPECT_EQ(Text(w), c.text);
  }
  const size_t allocations = heap_allocate.count();
  const uint32_t empty_text = FromText("");
  const uint32_t no_room = Word();
  EXPECT_EQ(Call(ctx, base(), sub_82433E90, no_room, 0u).u32(), no_room);
  const uint32_t no_copies = Word();
  Call(ctx, base(), sub_82433F40, no_copies, 0x178u, 0u);
  for (uint32_t w : {empty_text, no_room, no_copies}) EXPECT_EQ(Str(w), kEmpty);
  EXPECT_EQ(U16(kEmpty), kEmptyCount + 3);
  EXPECT_EQ(heap_allocate.count(), allocations) << "empty results are never allocated";

  const uint32_t room = Word();
  Call(ctx, base(), sub_82433E90, room, 5u);
  EXPECT_EQ(sizes.at(Str(room)), 16u);
  EXPECT_EQ(Length(room), 0u);
  EXPECT_EQ(Capacity(room), 7u);
  EXPECT_EQ(Text(room), "");
  const uint32_t copies = Word();
  Call(ctx, base(), sub_82433F40, copies, 0x178u, 3u);
  EXPECT_EQ(Text(copies), "xxx") << "the low 8 bits of the byte";
  EXPECT_EQ(Length(copies), 3u);
  EXPECT_EQ(Hash(copies), 0u);
}

TEST_F(MovieStringTest, ReshapeCopiesOnWriteAndEditsUnsharedStringsInPlace) {
  const uint32_t first = FromText("hello");
  const uint32_t second = Word();
  Call(ctx, base(), sub_82425C98, second, first);  // share
  const uint32_t shared = Str(first);
  EXPECT_EQ(Count(first), 2u);
  PlaceU16(shared + 6, 0x1234);

  // Append " w" through the first reference: room 7 does not fit a shared record.
  Call(ctx, base(), sub_82434608, first, 7u, 0u, 5u, 0u, 7u);
  ASSERT_NE(Str(first), shared);
  EXPECT_EQ(sizes.at(Str(first)), 16u) << "room 7 grows to 7 + 0 = 7: (7 + 12) & ~3";
  PlaceBytes(Str(first) + 13, " w", 2);
  PlaceU8(Str(first) + 15, 0);
  EXPECT_EQ(Text(first), "hello w");
  EXPECT_EQ(Length(first), 7u);
  EXPECT_EQ(Hash(first), 0u);
  EXPECT_EQ(Count(first), 1u);
  EXPECT_EQ(Text(second), "hello") << "the other holder's text is intact";
  EXPECT_EQ(U16(shared), 1u);
  EXPECT_EQ(U16(shared + 6), 0x1234u);
  EXPECT_EQ(heap_release.count(), 0u);

  // Unshared with room: in place, the kept bytes moved down from the offset.
  Call(ctx, base(), sub_82434608, second, 3u, 2u, 3u, 1u, 3u);
  EXPECT_EQ(Str(second), shared);
  EXPECT_EQ(Text(second), "llo");
  EXPECT_EQ(U16(shared + 6), 0u);

  // Growth by an eighth: room 16 takes (16 + 2 + 12) & ~3 = 28 bytes, capacity 19; the old
  // record goes back with capacity + 9 bytes.
  Call(ctx, base(), sub_82434608, second, 16u, 0u, 3u, 1u, 3u);
  EXPECT_EQ(sizes.at(Str(second)), 28u);
  EXPECT_EQ(Capacity(second), 19u);
  EXPECT_EQ(Text(second), "llo");
  ASSERT_EQ(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), shared);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 16u);

  // Room 0 on a shared record gives the empty string whatever the length asked.
  const uint32_t third = Word();
  Call(ctx, base(), sub_82425C98, third, second);
  Call(ctx, base(), sub_82434608, second, 0u, 0u, 0u, 1u, 9u);
  EXPECT_EQ(Count(third), 1u);
  EXPECT_EQ(Text(third), "llo");
  EXPECT_EQ(Str(second), kEmpty);
  EXPECT_EQ(U16(kEmpty), kEmptyCount + 1);
  EXPECT_EQ(U16(kEmpty + 2), 0u);
}

TEST_F(MovieStringTest, TheEmptyStringIsNeverEditedNorReturned) {
  PlaceU16(kEmpty, 1);
  PlaceU16(kEmpty + 4, 3);
  const uint32_t w = Word();
  PlaceU32(w, kEmpty);
  Call(ctx, base(), sub_82434608, w, 2u, 0u, 0u, 1u, 0u);
  EXPECT_NE(Str(w), kEmpty);
  EXPECT_EQ(U16(kEmpty), 0u);
  EXPECT_EQ(heap_release.count(), 0u);
}

TEST_F(MovieStringTest, TruncateAndReserve) {
  struct Case {
    uint32_t n;
    bool shared;
    std::string text;
    bool same_record;
    uint16_t capacity;
  };
  const Case cases[] = {
      {2, false, "he", true, 7}, {9, false, "hello", false, 11}, {0, false, "", true, 7},
      {0, true, "", false, 0},   {3, true, "hel", false, 3},
  };
  for (const Case& c : cases) {
    const uint32_t w = FromText("hello");
    const uint32_t record = Str(w);
    const uint32_t holder = Word();
    if (c.shared) Call(ctx, base(), sub_82425C98, holder, w);
    Call(ctx, base(), sub_824263B0, w, c.n);
    EXPECT_EQ(Text(w), c.text) << c.n;
    EXPECT_EQ(Length(w), c.text.size()) << c.n;
    EXPECT_EQ(Str(w) == record, c.same_record) << c.n;
    EXPECT_EQ(Capacity(w), c.capacity) << c.n;
    if (c.shared) {
      EXPECT_EQ(Text(holder), "hello");
    }
  }
}

TEST_F(MovieStringTest, CopyByValueGivesTextAndHashButItsOwnRecord) {
  const uint32_t source = FromText("greetings");
  PlaceU16(Str(source) + 6, 0x2222);
  const uint32_t dest = FromText("ab");
  const uint32_t shared = Word();
  Call(ctx, base(), sub_82425C98, shared, dest);
  Call(ctx, base(), sub_82436908, dest, source);
  EXPECT_EQ(Text(dest), "greetings");
  EXPECT_EQ(Length(dest), 9u);
  EXPECT_EQ(Hash(dest), 0x2222u);
  EXPECT_NE(Str(dest), Str(source));
  EXPECT_EQ(Count(source), 1u);
  EXPECT_EQ(Text(shared), "ab");
  EXPECT_EQ(Count(shared), 1u);
}

TEST_F(MovieStringTest, CaseFoldedHashOverATable) {
  struct Case {
    std::string text;
    uint16_t hash;
  };
  const Case cases[] = {
      {"abc", 59659},       {"ABC", 59659},   {"", 40389}, {"\xE9", 35652},
      {"\xC3\xA9", 0x68C1}, {"am7l", 0x4567},  // the low half of its 32-bit hash is 0
      {"[", 0x1FBA},                           // 0x5B is not folded
  };
  for (const Case& c : cases) {
    const uint32_t t = Alloc(16);
    PlaceBytes(t, c.text.c_str(), c.text.size() + 1);
    EXPECT_EQ(Call(ctx, base(), sub_82426500, t).u32(), c.hash) << c.text;
    const uint32_t w = FromText(c.text);
    EXPECT_EQ(Call(ctx, base(), sub_82426568, w).u32(), c.hash) << c.text;
    EXPECT_EQ(Hash(w), c.hash);
  }
}

TEST_F(MovieStringTest, ReleaseAndAllocate) {
  const uint32_t w = FromText("abcde");
  const uint32_t other = Word();
  Call(ctx, base(), sub_82425C98, other, w);
  const uint32_t record = Str(w);
  Call(ctx, base(), sub_82426100, w);
  EXPECT_EQ(Str(w), kEmpty);
  EXPECT_EQ(U16(record), 1u);
  EXPECT_EQ(heap_release.count(), 0u);
  Call(ctx, base(), sub_82426440, other);
  EXPECT_EQ(Str(other), 0u);
  ASSERT_EQ(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), record);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 16u);
  EXPECT_EQ(Call(ctx, base(), sub_824264E0, other).u32(), 0u);

  for (uint32_t n : {5u, 0u}) {
    const uint32_t a = Word();
    Call(ctx, base(), sub_824263B8, a, n);
    EXPECT_EQ(sizes.at(Str(a)), n == 5 ? 16u : 12u);
    EXPECT_EQ(Capacity(a), n == 5 ? 7u : 3u);
    EXPECT_EQ(Count(a), 1u);
  }
}

TEST_F(MovieStringTest, ComparisonsOverATable) {
  // Relations by address: equal (length), not equal, less, <=, greater, >=, three-way.
  const uint32_t ref_ops[] = {0x82425CD8, 0x82425D50, 0x82425DF8, 0x82425E48,
                              0x82425EA0, 0x82425F18, 0x824262A0};
  const uint32_t text_ops[] = {0x82426178, 0x82425F78, 0x82425FC0, 0x82426008,
                               0x82426050, 0x824260A8, 0x82426268};
  struct Case {
    std::string left, right;
    uint32_t expected[7];
  };
  const Case cases[] = {
      {"ab", "abc", {0, 1, 1, 1, 0, 0, static_cast<uint32_t>(-99)}},
      {"abc", "ab", {0, 1, 0, 0, 1, 1, 99}},
      {"abc", "abc", {1, 0, 0, 1, 0, 1, 0}},
      {"\xE9", "a", {1 - 1, 1, 0, 0, 1, 1, 0xE9 - 'a'}},
  };
  for (const Case& c : cases) {
    const uint32_t l = FromText(c.left);
    const uint32_t r = FromText(c.right);
    for (int i = 0; i < 7; ++i) {
      EXPECT_EQ(CallAddress(ctx, base(), ref_ops[i], l, r).u32(), c.expected[i])
          << c.left << " " << c.right << " " << i;
      EXPECT_EQ(CallAddress(ctx, base(), text_ops[i], l, Str(r) + 8).u32(), c.expected[i])
          << c.left << " " << c.right << " text " << i;
    }
    const bool equal = c.left == c.right;
    EXPECT_EQ(Call(ctx, base(), sub_824261F0, l, r).u32(), equal ? 1u : 0u);
    EXPECT_EQ(Call(ctx, base(), sub_824261B8, l, Str(r) + 8).u32(), equal ? 1u : 0u);
  }
  // One record in both words: equal without reading the text (junk after a zero length).
  const uint32_t a = FromText("zz");
  const uint32_t b = Word();
  Call(ctx, base(), sub_82425C98, b, a);
  const uint32_t same[] = {1, 0, 0, 1, 0, 1, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(CallAddress(ctx, base(), ref_ops[i], a, b).u32(), same[i]);
  // Equal by hash: different stored hashes are unequal at once.
  const uint32_t c1 = FromText("same");
  const uint32_t c2 = FromText("same");
  PlaceU16(Str(c1) + 6, 5);
  EXPECT_EQ(Call(ctx, base(), sub_82426320, c1, c2).u32(), 0u);
  PlaceU16(Str(c2) + 6, 5);
  EXPECT_EQ(Call(ctx, base(), sub_82426320, c1, c2).u32(), 1u);
}

TEST_F(MovieStringTest, StringValueSetAndDestroy) {
  const uint32_t object = JunkBlock(16);
  const uint32_t w = FromText("v");
  Call(ctx, base(), sub_82433DA0, object, w);
  EXPECT_EQ(U32(object + 8), Str(w));
  EXPECT_EQ(Count(w), 2u);
  Call(ctx, base(), sub_82433DA0, object, w);
  EXPECT_EQ(Count(w), 2u) << "setting the string it holds";

  GuestDouble destructor(0x824316C0);
  for (uint32_t flags : {0u, 1u}) {
    EXPECT_EQ(Call(ctx, base(), sub_82433E30, object, flags).u32(), object);
    EXPECT_EQ(destructor.calls().back().u32(3), object);
    if (flags) {
      EXPECT_EQ(heap_release.calls().back().u32(4), object);
      EXPECT_EQ(heap_release.calls().back().u32(5), 16u);
    }
  }
  EXPECT_EQ(heap_release.count(), 1u);
}

}  // namespace
