// qsort over guest memory with a guest comparison routine.
#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kCompareAddress = 0x82161000;

// A comparison routine as guest code: orders by the signed word at +0 of each element and answers
// -1, 0 or 1 with junk in the upper half of r3 (only the low 32 bits are the result).
void CompareKeys(PPCContext& ctx, uint8_t* base) {
  const int32_t a = static_cast<int32_t>(rex::LoadU32(base, ctx.r3.u32));
  const int32_t b = static_cast<int32_t>(rex::LoadU32(base, ctx.r4.u32));
  const int32_t result = a < b ? -1 : a > b ? 1 : 0;
  SetResult(ctx, 0xBAADF00D00000000ull | static_cast<uint32_t>(result));
}

class SortTest : public GuestTest {
 protected:
  struct Record {
    int32_t key;
    uint32_t tag;
  };

  // Records of `width` bytes at `at` (a fresh block when 0): key at +0, tag at +4, every further
  // byte a function of the tag so that a torn or half-swapped record shows.
  uint32_t PlaceRecords(const std::vector<Record>& records, uint32_t width, uint32_t at = 0) {
    const uint32_t array = at ? at : Alloc(static_cast<uint32_t>(records.size()) * width + 16);
    for (size_t i = 0; i < records.size(); ++i) {
      const uint32_t record = array + static_cast<uint32_t>(i) * width;
      for (uint32_t k = 0; k < width; ++k) PlaceU8(record + k, Filler(records[i].tag, k));
      if (width >= 4) PlaceU32(record, static_cast<uint32_t>(records[i].key));
      if (width >= 8) PlaceU32(record + 4, records[i].tag);
    }
    PlaceU32(array + static_cast<uint32_t>(records.size()) * width, 0xC0FFEE11);  // just past
    return array;
  }

  std::vector<Record> ReadRecords(uint32_t array, size_t count, uint32_t width) {
    std::vector<Record> out;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t at = array + static_cast<uint32_t>(i) * width;
      const Record r{static_cast<int32_t>(U32(at)), U32(at + 4)};
      for (uint32_t k = 8; k < width; ++k) {
        EXPECT_EQ(U8(at + k), Filler(r.tag, k)) << "record " << i << " byte " << k;
      }
      out.push_back(r);
    }
    EXPECT_EQ(U32(array + static_cast<uint32_t>(count) * width), 0xC0FFEE11u);
    return out;
  }

  static uint8_t Filler(uint32_t tag, uint32_t k) { return static_cast<uint8_t>(tag * 31 + k); }

  void Sort(uint32_t array, uint32_t count, uint32_t width) {
    rex::ppc::Call(ctx, base(), sub_8259CD88, array, count, width, kCompareAddress);
  }
};

TEST_F(SortTest, FewerThanTwoElementsOrWidthZeroCallNothingAndChangeNothing) {
  GuestDouble compare(kCompareAddress, CompareKeys);
  const std::vector<Record> records = {{9, 1}, {3, 2}, {5, 3}};
  const uint32_t array = PlaceRecords(records, 12);
  for (const auto& [count, width] : {std::pair{0u, 12u}, {1u, 12u}, {3u, 0u}}) {
    Sort(array, count, width);
    EXPECT_EQ(compare.count(), 0u) << count << " of width " << width;
  }
  const auto after = ReadRecords(array, 3, 12);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(after[i].tag, records[i].tag);
}

// Short tables are sorted by selection from the back: the first unsorted entry is the greatest
// until a later one compares above it (the later one passed first), then the greatest goes to
// the last unsorted place. Keys A:5 B:3 C:5 D:1 end as D B C A: the tie keeps C before A.
TEST_F(SortTest, ShortTableIsSortedBySelectionWithTheseCallsAndThisTieOrder) {
  GuestDouble compare(kCompareAddress, CompareKeys);
  const uint32_t array = PlaceRecords({{5, 'A'}, {3, 'B'}, {5, 'C'}, {1, 'D'}}, 8);
  Sort(array, 4, 8);

  const auto after = ReadRecords(array, 4, 8);
  std::vector<uint32_t> tags;
  for (const Record& r : after) tags.push_back(r.tag);
  EXPECT_EQ(tags, (std::vector<uint32_t>{'D', 'B', 'C', 'A'}));

  const std::vector<std::pair<uint32_t, uint32_t>> expected = {{1, 0}, {2, 0}, {3, 0},
                                                               {1, 0}, {2, 1}, {1, 0}};
  ASSERT_EQ(compare.count(), expected.size());
  for (size_t c = 0; c < expected.size(); ++c) {
    EXPECT_EQ(compare.calls()[c].arg(3), array + 8 * expected[c].first) << "call " << c;
    EXPECT_EQ(compare.calls()[c].arg(4), array + 8 * expected[c].second) << "call " << c;
  }
}

// Sizes from the selection range to long arrays, widths of 3 (odd), 12, and 304 (more than the
// sort's swap buffer), keys with many repeats and runs of one key.
TEST_F(SortTest, SortsEveryCountAndWidthIntoKeyOrderKeepingRecordsWhole) {
  struct Case {
    uint32_t count, width;
    int32_t distinct_keys;
  };
  const Case cases[] = {{2, 12, 3},   {7, 12, 3},   {8, 12, 100},   {9, 12, 100},
                        {50, 304, 6}, {200, 12, 1}, {1000, 12, 10}, {600, 16, 1000}};
  GuestDouble compare(kCompareAddress, CompareKeys);
  std::mt19937 random(7);
  for (const Case& c : cases) {
    std::vector<Record> records;
    for (uint32_t i = 0; i < c.count; ++i) {
      records.push_back(
          {static_cast<int32_t>(random() % c.distinct_keys) - c.distinct_keys / 2, 0x1000 + i});
    }
    const uint32_t array = PlaceRecords(records, c.width);
    const size_t calls_before = compare.count();
    Sort(array, c.count, c.width);

    const auto after = ReadRecords(array, c.count, c.width);
    for (size_t i = 1; i < after.size(); ++i) {
      ASSERT_LE(after[i - 1].key, after[i].key) << c.count << "x" << c.width << " at " << i;
    }
    // The same records, each key still with its own tag.
    auto by_tag = [](const Record& a, const Record& b) { return a.tag < b.tag; };
    auto sorted_after = after;
    std::sort(sorted_after.begin(), sorted_after.end(), by_tag);
    for (size_t i = 0; i < records.size(); ++i) {
      ASSERT_EQ(sorted_after[i].tag, records[i].tag);
      ASSERT_EQ(sorted_after[i].key, records[i].key);
    }
    // Every comparison got the addresses of two different elements of the array.
    for (size_t k = calls_before; k < compare.count(); ++k) {
      const uint32_t a = compare.calls()[k].u32(3), b = compare.calls()[k].u32(4);
      for (uint32_t address : {a, b}) {
        ASSERT_GE(address, array);
        ASSERT_LT(address, array + c.count * c.width);
        ASSERT_EQ((address - array) % c.width, 0u);
      }
      ASSERT_NE(a, b);
    }
  }
}

// Guest addresses from 0xE0000000 lie one page further in host memory: records that straddle
// that address, one of them wider than the swap buffer, are swapped byte for byte correctly.
TEST_F(SortTest, RecordsAcrossThe0xE0000000SeamStayWhole) {
  GuestDouble compare(kCompareAddress, CompareKeys);
  for (const uint32_t width : {12u, 304u}) {
    SCOPED_TRACE(width);
    std::vector<Record> records;
    for (uint32_t i = 0; i < 20; ++i) {
      records.push_back({static_cast<int32_t>((i * 7) % 20), 0x2000 + i});
    }
    // Record 9 moves, and its filler bytes (from +8) straddle the seam; key and tag do not, as
    // the word helpers that place them do not split at the seam.
    const uint32_t array = 0xE0000000u - 9 * width - 10;
    PlaceRecords(records, width, array);
    Sort(array, 20, width);
    const auto after = ReadRecords(array, 20, width);
    for (int32_t i = 0; i < 20; ++i) {
      EXPECT_EQ(after[i].key, i);
      EXPECT_EQ(after[i].tag, 0x2000u + static_cast<uint32_t>(i * 3 % 20)) << i;
    }
  }
}

TEST_F(SortTest, WidthThreeSortsByTheWholeElement) {
  // Three-byte elements compared as big-endian 24-bit numbers.
  GuestDouble compare(kCompareAddress, [](PPCContext& ctx, uint8_t* base) {
    auto value = [&](uint32_t a) {
      return (rex::LoadU8(base, a) << 16) | (rex::LoadU8(base, a + 1) << 8) |
             rex::LoadU8(base, a + 2);
    };
    const int32_t a = value(ctx.r3.u32), b = value(ctx.r4.u32);
    SetResult(ctx, static_cast<uint32_t>(a - b));
  });
  std::mt19937 random(3);
  std::vector<uint32_t> values;
  const uint32_t array = Alloc(3 * 40 + 4);
  for (uint32_t i = 0; i < 40; ++i) {
    values.push_back(random() & 0xFFFF0F);
    PlaceU8(array + 3 * i, values.back() >> 16);
    PlaceU8(array + 3 * i + 1, values.back() >> 8);
    PlaceU8(array + 3 * i + 2, values.back());
  }
  PlaceU8(array + 120, 0x5A);
  Sort(array, 40, 3);
  std::sort(values.begin(), values.end());
  for (uint32_t i = 0; i < 40; ++i) {
    const uint32_t got =
        (U8(array + 3 * i) << 16) | (U8(array + 3 * i + 1) << 8) | U8(array + 3 * i + 2);
    EXPECT_EQ(got, values[i]) << i;
  }
  EXPECT_EQ(U8(array + 120), 0x5A);
}

// A comparison that contradicts itself (answers from a fixed random stream, never 0) leaves an
// unordered array but every element still in it once, and the sort ends.
TEST_F(SortTest, ContradictoryComparisonKeepsEveryElementAndEnds) {
  std::mt19937 random(11);
  GuestDouble compare(kCompareAddress, [&](PPCContext& ctx, uint8_t*) {
    SetResult(ctx, (random() & 1) ? 1u : 0xFFFFFFFFu);
  });
  std::vector<Record> records;
  for (uint32_t i = 0; i < 300; ++i) records.push_back({static_cast<int32_t>(i), i});
  const uint32_t array = PlaceRecords(records, 8);
  Sort(array, 300, 8);
  auto after = ReadRecords(array, 300, 8);
  std::sort(after.begin(), after.end(),
            [](const Record& a, const Record& b) { return a.tag < b.tag; });
  for (uint32_t i = 0; i < 300; ++i) EXPECT_EQ(after[i].tag, i);
}

// A comparison may sort another array meanwhile (script compare functions do).
TEST_F(SortTest, ComparisonThatSortsAnotherArrayLeavesBothSorted) {
  constexpr uint32_t kInnerCompare = 0x82162000;
  GuestDouble inner_compare(kInnerCompare, CompareKeys);
  const uint32_t inner = PlaceRecords(
      {{4, 1}, {-2, 2}, {9, 3}, {0, 4}, {7, 5}, {1, 6}, {3, 7}, {8, 8}, {2, 9}, {6, 10}, {5, 11}},
      8);
  bool nested = false;
  GuestDouble compare(kCompareAddress, [&](PPCContext& ctx, uint8_t* base) {
    const uint32_t a = ctx.r3.u32, b = ctx.r4.u32;
    if (!nested) {
      nested = true;
      rex::ppc::Call(ctx, base, sub_8259CD88, inner, 11u, 8u, kInnerCompare);
    }
    ctx.r3.u32 = a;
    ctx.r4.u32 = b;
    CompareKeys(ctx, base);
  });
  std::vector<Record> records;
  for (uint32_t i = 0; i < 30; ++i) records.push_back({static_cast<int32_t>((i * 17) % 30), i});
  const uint32_t outer = PlaceRecords(records, 8);
  Sort(outer, 30, 8);
  const auto outer_after = ReadRecords(outer, 30, 8);
  for (int32_t i = 0; i < 30; ++i) EXPECT_EQ(outer_after[i].key, i);
  const auto inner_after = ReadRecords(inner, 11, 8);
  const int32_t inner_keys[] = {-2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int32_t i = 0; i < 11; ++i) EXPECT_EQ(inner_after[i].key, inner_keys[i]);
}

}  // namespace
