// The sweep endpoints' quicksort by key and their comparison function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::FillVolatileRegisters;
using morvane::test::GuestTest;

struct Item {
  float key;
  int16_t index;
  uint16_t end;
};

class EndpointSortTest : public GuestTest {
 protected:
  uint32_t Place(const std::vector<Item>& items) {
    const uint32_t at = Alloc(8 * static_cast<uint32_t>(items.size()) + 8);
    for (size_t i = 0; i < items.size(); ++i) {
      PlaceF32(at + 8 * i, items[i].key);
      PlaceU16(at + 8 * i + 4, static_cast<uint16_t>(items[i].index));
      PlaceU16(at + 8 * i + 6, items[i].end);
    }
    return at;
  }
  std::vector<Item> Read(uint32_t at, size_t n) const {
    std::vector<Item> items;
    for (size_t i = 0; i < n; ++i) {
      items.push_back(
          {F32(at + 8 * i), static_cast<int16_t>(U16(at + 8 * i + 4)), U16(at + 8 * i + 6)});
    }
    return items;
  }
  void Sort(uint32_t at, int32_t lo, int32_t hi) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = at;
    ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(lo));
    ctx.r5.u64 = static_cast<uint64_t>(static_cast<int64_t>(hi));
    sub_8223A450(ctx, base());
  }
  int32_t Compare(uint32_t a, uint32_t b) {
    FillVolatileRegisters(ctx);
    ctx.r3.u64 = a;
    ctx.r4.u64 = b;
    sub_8223A3B8(ctx, base());
    return ctx.r3.s32;
  }
};

TEST_F(EndpointSortTest, SortsByKeyKeepingItemsWhole) {
  std::vector<Item> items;
  for (int16_t i = 0; i < 37; ++i) {
    items.push_back({static_cast<float>((i * 17) % 23) - 5.5f, i, static_cast<uint16_t>(i & 1)});
  }
  const uint32_t at = Place(items);
  Sort(at, 0, 36);
  const std::vector<Item> sorted = Read(at, 37);
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_LE(sorted[i - 1].key, sorted[i].key) << i;
  // Every item is still there with its own index and end.
  std::vector<bool> seen(37, false);
  for (const Item& item : sorted) {
    ASSERT_GE(item.index, 0);
    ASSERT_LT(item.index, 37);
    EXPECT_EQ(item.key, static_cast<float>((item.index * 17) % 23) - 5.5f);
    EXPECT_EQ(item.end, static_cast<uint16_t>(item.index & 1));
    seen[item.index] = true;
  }
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
}

TEST_F(EndpointSortTest, SortsOnlyTheGivenRange) {
  const uint32_t at = Place({{9, 0, 0}, {5, 1, 0}, {3, 2, 0}, {1, 3, 0}, {0, 4, 0}});
  Sort(at, 1, 3);
  const std::vector<Item> after = Read(at, 5);
  EXPECT_EQ(after[0].index, 0);
  EXPECT_EQ(after[1].index, 3);
  EXPECT_EQ(after[2].index, 2);
  EXPECT_EQ(after[3].index, 1);
  EXPECT_EQ(after[4].index, 4);
  for (auto [lo, hi] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {3, 1}}) {
    Sort(at, lo, hi);
    EXPECT_EQ(Read(at, 5)[1].index, 3);
    EXPECT_EQ(Read(at, 5)[3].index, 1);
  }
}

TEST_F(EndpointSortTest, EqualKeysEndAdjacent) {
  const uint32_t at = Place({{2.0f, 1, 0}, {1.0f, 2, 0}, {2.0f, 3, 0}});
  Sort(at, 0, 2);
  const std::vector<Item> after = Read(at, 3);
  EXPECT_EQ(after[0].index, 2);
  EXPECT_EQ(after[1].key, 2.0f);
  EXPECT_EQ(after[2].key, 2.0f);
}

TEST_F(EndpointSortTest, NanKeysAreNeverLessThanThePivot) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The middle item (the first pivot) is NaN: nothing moves before it.
  const uint32_t at = Place({{3, 0, 0}, {1, 1, 0}, {nan, 2, 0}, {2, 3, 0}, {0, 4, 0}});
  Sort(at, 0, 4);
  const std::vector<Item> after = Read(at, 5);
  EXPECT_TRUE(std::isnan(after[0].key));
  EXPECT_EQ(after[0].index, 2);
  // The rest, partitioned round later pivots, ends sorted.
  EXPECT_EQ(after[1].key, 0.0f);
  EXPECT_EQ(after[2].key, 1.0f);
  EXPECT_EQ(after[3].key, 2.0f);
  EXPECT_EQ(after[4].key, 3.0f);
}

TEST_F(EndpointSortTest, ComparisonOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    Item a, b;
    int32_t order;
  };
  const Case cases[] = {
      {"smaller key", {1, 9, 1}, {2, 0, 0}, -1},
      {"larger key", {2, 0, 0}, {1, 9, 1}, 1},
      {"equal key and end, lower index", {4, 3, 1}, {4, 5, 1}, -1},
      {"equal key and end, higher index", {4, 5, 1}, {4, 3, 1}, 1},
      {"equal key and end, equal index", {4, 5, 0}, {4, 5, 0}, 1},
      {"low end before high end", {4, 9, 0}, {4, 1, 2}, -1},
      {"high end after low end", {4, 1, 2}, {4, 9, 0}, 1},
      {"negative index is lower", {4, -2, 0}, {4, 1, 0}, -1},
      {"NaN key: low end first", {nan, 7, 0}, {1, 1, 1}, -1},
      {"NaN key: by index", {1, 7, 1}, {nan, 1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t at = Place({c.a, c.b});
    EXPECT_EQ(Compare(at, at + 8), c.order);
  }
  const uint32_t one = Place({{4, 5, 1}});
  EXPECT_EQ(Compare(one, one), 1);
}

}  // namespace
