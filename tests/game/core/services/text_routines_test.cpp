// UTF-16 length, copy, bounded append and comparison; UTF-8 to UTF-16 with its statuses at the
// buffer limits; the sorted id lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kTrailingByteCounts = 0x82046720;
constexpr uint32_t kDecodeOffsets = 0x82046820;
constexpr uint8_t kGuard = 0xEE;

class TextRoutinesTest : public GuestTest {
 protected:
  TextRoutinesTest() {
    for (uint32_t b = 0; b < 256; ++b) {
      const uint8_t n = b < 0xC0   ? 0
                        : b < 0xE0 ? 1
                        : b < 0xF0 ? 2
                        : b < 0xF8 ? 3
                        : b < 0xFC ? 4
                                   : 5;
      PlaceU8(kTrailingByteCounts + b, n);
    }
    const uint32_t offsets[] = {0, 0x3080, 0xE2080, 0x3C82080, 0xFA082080, 0x82082080};
    for (uint32_t n = 0; n < 6; ++n) PlaceU32(kDecodeOffsets + 4 * n, offsets[n]);
    a_ = Alloc(128);
    b_ = Alloc(128);
  }
  void PlaceText(uint32_t at, const std::u16string& text) {
    for (size_t i = 0; i < text.size(); ++i) PlaceU16(at + 2 * i, text[i]);
    PlaceU16(at + 2 * text.size(), 0);
  }
  std::u16string Text(uint32_t at) const {
    std::u16string s;
    while (U16(at + 2 * s.size()) != 0) s.push_back(U16(at + 2 * s.size()));
    return s;
  }
  void Guard(uint32_t at, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) PlaceU8(at + i, kGuard);
  }
  uint32_t a_ = 0;
  uint32_t b_ = 0;
};

TEST_F(TextRoutinesTest, LengthAndCopy) {
  PlaceText(a_, u"");
  EXPECT_EQ(Call(ctx, base(), sub_82361F20, a_).u32(), 0u);
  PlaceText(a_, u"Lap 3");
  EXPECT_EQ(Call(ctx, base(), sub_82361F20, a_).u32(), 5u);

  Guard(b_, 32);
  EXPECT_EQ(Call(ctx, base(), sub_82361F50, b_, a_).u32(), b_ + 10);
  EXPECT_EQ(Text(b_), u"Lap 3");
  EXPECT_EQ(U8(b_ + 12), kGuard);

  PlaceText(a_, u"");
  Guard(b_, 32);
  EXPECT_EQ(Call(ctx, base(), sub_82361F50, b_, a_).u32(), b_);
  EXPECT_EQ(U16(b_), 0);
  EXPECT_EQ(U8(b_ + 2), kGuard);
}

TEST_F(TextRoutinesTest, BoundedAppendKeepsCapacityMinusOne) {
  struct Case {
    std::u16string target, source;
    uint32_t capacity;
    std::u16string result;
    uint32_t end;  // unit index of the answered terminator
  };
  const Case cases[] = {
      {u"ABC", u"DEF", 5, u"ABCD", 4},
      {u"ABC", u"DEF", 4, u"ABC", 3},
      {u"ABC", u"DEF", 8, u"ABCDEF", 6},
      {u"ABC", u"DEF", 7, u"ABCDEF", 6},
      {u"ABCDEF", u"XY", 4, u"ABC", 3},
      {u"", u"", 1, u"", 0},
      {u"", u"Q", 1, u"", 0},
      {u"AB", u"", 8, u"AB", 2},
      {u"A", u"BC", 0x80000004u, u"ABC", 3},  // only the low 31 bits count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.result.begin(), c.result.end()));
    Guard(a_, 64);
    PlaceText(a_, c.target);
    PlaceText(b_, c.source);
    const uint32_t end = Call(ctx, base(), sub_82361FD8, a_, c.capacity, b_).u32();
    EXPECT_EQ(Text(a_), c.result);
    EXPECT_EQ(end, a_ + 2 * c.end);
    const uint32_t limit = std::max<uint32_t>(c.capacity & 0x7FFFFFFF, c.target.size() + 1);
    for (uint32_t i = 2 * limit; i < 64; ++i) ASSERT_EQ(U8(a_ + i), kGuard) << i;
  }
  // No room at all: nothing is written, not even in front of the target.
  Guard(a_ - 2, 8);
  EXPECT_EQ(Call(ctx, base(), sub_82361FD8, a_, 0u, b_).u32(), a_);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U8(a_ - 2 + i), kGuard);
}

TEST_F(TextRoutinesTest, ComparisonOrdersByUnsignedUnits) {
  struct Case {
    std::u16string a, b;
    int32_t result;
  };
  const Case cases[] = {
      {u"AB", u"AB", 0},      {u"A", u"AB", -1},     {u"AB", u"A", 1},          {u"", u"", 0},
      {u"\u00E9", u"A", 1},   {u"A", u"\uFF21", -1}, {u"\uFF21", u"\u00E9", 1}, {u"ABD", u"ABC", 1},
      {u"ABC", u"ABZZZ", -1},
  };
  for (const Case& c : cases) {
    PlaceText(a_, c.a);
    PlaceText(b_, c.b);
    EXPECT_EQ(Call(ctx, base(), sub_82362308, a_, b_).s32(), c.result);
  }
}

TEST_F(TextRoutinesTest, Utf8ConversionReportsItsStatusAndStaysWithinTheTarget) {
  struct Case {
    const char* what;
    std::vector<uint8_t> source;
    int32_t capacity;
    std::u16string result;
    uint32_t status;
  };
  const Case cases[] = {
      {"Zurich", {0x5A, 0xC3, 0xBC, 0x72, 0x69, 0x63, 0x68}, 16, u"Z\u00FCrich", 0},
      {"Zurich cut", {0x5A, 0xC3, 0xBC, 0x72, 0x69, 0x63, 0x68}, 3, u"Z\u00FC", 2},
      {"exact fit", {'a', 'b'}, 3, u"ab", 0},
      {"one short", {'a', 'b'}, 2, u"a", 2},
      {"capacity 1", {'a'}, 1, u"", 2},
      {"lone first byte", {0x41, 0xC3}, 8, u"A", 1},
      {"three-byte cut", {0xE2, 0x82}, 8, u"", 1},
      {"euro", {0xE2, 0x82, 0xAC}, 8, u"\u20AC", 0},
      {"surrogate value", {0xED, 0xA0, 0x80}, 8, u"", 3},
      {"four-byte", {'x', 0xF0, 0x9F, 0x98, 0x80}, 8, u"x", 3},
      {"five-byte form", {0xF8, 0x88, 0x80, 0x80, 0x80}, 8, u"", 3},
      {"letter as following byte", {0x41, 0xC3, 0x41}, 8, u"A\u0081", 0},
      {"stray following byte", {0x80, 'a'}, 8, u"\u0080a", 0},
      {"largest unit", {0xEF, 0xBF, 0xBF}, 8, u"\uFFFF", 0},
      {"empty", {}, 4, u"", 0},
      // Capacity is checked before the character: a full target wins over an illegal one.
      {"full before illegal", {'a', 0xED, 0xA0, 0x80}, 2, u"a", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.source.empty()) PlaceBytes(a_, c.source.data(), c.source.size());
    PlaceU8(a_ + c.source.size(), 0);
    Guard(b_, 64);
    EXPECT_EQ(Call(ctx, base(), sub_82361DD0, a_, b_, c.capacity).u32(), c.status);
    EXPECT_EQ(Text(b_), c.result);
    for (uint32_t i = 2 * (c.result.size() + 1); i < 64; ++i) ASSERT_EQ(U8(b_ + i), kGuard) << i;
    EXPECT_LE(c.result.size() + 1, static_cast<size_t>(c.capacity));
  }
  // No room for the terminator: nothing is written.
  PlaceU8(a_, 'a');
  PlaceU8(a_ + 1, 0);
  Guard(b_, 4);
  EXPECT_EQ(Call(ctx, base(), sub_82361DD0, a_, b_, 0).u32(), 2u);
  EXPECT_EQ(U8(b_), kGuard);
}

TEST_F(TextRoutinesTest, SortedIdLookup) {
  const int32_t ids[] = {static_cast<int32_t>(0x90000000), -7, 0, 12, 40000, 0x7FFFFFFF};
  const uint32_t count = 6;
  const uint32_t table = Alloc(16);
  const uint32_t array = Alloc(4 * count);
  const uint32_t entries = Alloc(8 * count);
  for (uint32_t i = 0; i < count; ++i) {
    PlaceU32(array + 4 * i, entries + 8 * i);
    PlaceU32(entries + 8 * i, static_cast<uint32_t>(ids[i]));
  }
  PlaceU32(table + 12, array);
  for (uint32_t n = 1; n <= count; ++n) {
    PlaceU32(table + 8, n);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t expected = i < n ? entries + 8 * i + 4 : 0;
      EXPECT_EQ(Call(ctx, base(), sub_82361B70, table, ids[i]).u32(), expected) << n << " " << i;
    }
    EXPECT_EQ(Call(ctx, base(), sub_82361B70, table, 5).u32(), 0u);
    EXPECT_EQ(Call(ctx, base(), sub_82361B70, table, static_cast<int32_t>(0x80000000)).u32(), 0u);
  }
  for (uint32_t n : {0u, 0xFFFFFFFFu}) {
    PlaceU32(table + 8, n);
    EXPECT_EQ(Call(ctx, base(), sub_82361B70, table, ids[0]).u32(), 0u);
  }
}

}  // namespace
