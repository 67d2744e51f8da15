// A viewport's world view: the order of the nearby entry search and the entry gate.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;

constexpr uint32_t kView = 0x82CDED20 + 704;  // the second viewport's record

class ViewportWorldViewTest : public GuestTest {
 protected:
  ViewportWorldViewTest() {
    PlaceU8(kView + 92, 1);
    point = Alloc(16);
    for (uint32_t i = 0; i < 18; ++i) PlaceU32(kView + 608 + 4 * i, Entry(i));
  }
  static uint32_t Entry(uint32_t i) { return 0x40000000 + 0x1000 * i; }
  int32_t Search() {
    ctx.r3.u64 = kView;
    ctx.r4.u64 = point;
    sub_820C0170(ctx, base());
    return static_cast<int32_t>(ctx.r3.u32);
  }
  uint32_t point = 0;
};

TEST_F(ViewportWorldViewTest, SearchTriesTheNineEntriesAroundTheCurrentOne) {
  std::vector<uint32_t> tried;
  int32_t accepting = -1;
  GuestDouble area(0x823272F0, [&](PPCContext& c, uint8_t*) {
    EXPECT_EQ(c.r4.u32, point);
    const uint32_t entry = (c.r3.u32 - 128 - 0x40000000) / 0x1000;
    tried.push_back(entry);
    SetResult(c, static_cast<int32_t>(entry) == accepting ? 1 : 0);
  });
  struct Case {
    int32_t count, current, accepting, result;
    std::vector<uint32_t> tried;
  } cases[] = {
      {18, 0, -1, -1, {14, 15, 16, 17, 0, 1, 2, 3, 4}},
      {18, 10, -1, -1, {6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {5, 2, -1, -1, {3, 4, 0, 1, 2, 3, 4, 0, 1}},
      {18, 10, 10, 10, {6, 7, 8, 9, 10}},  // only the current entry accepts
      {5, 2, 1, 1, {3, 4, 0, 1}},
      {3, 0, -1, -1, {2, 0, 1, 2, 0, 1, 2, 0, 1}},  // a short list wraps every candidate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.current);
    PlaceU32(kView + 12, static_cast<uint32_t>(c.count));
    PlaceU32(kView + 104, static_cast<uint32_t>(c.current));
    accepting = c.accepting;
    tried.clear();
    EXPECT_EQ(Search(), c.result);
    EXPECT_EQ(tried, c.tried);
  }
  // Inactive, or without entries: -1 without a test.
  tried.clear();
  PlaceU32(kView + 12, 0);
  EXPECT_EQ(Search(), -1);
  PlaceU32(kView + 12, 18);
  PlaceU8(kView + 92, 0);
  EXPECT_EQ(Search(), -1);
  EXPECT_TRUE(tried.empty());
}

TEST_F(ViewportWorldViewTest, GateOpensAllButClosedSpecialEntries) {
  PlaceU32(kView + 424 + 4 * 3, Entry(5));
  PlaceU8(kView + 128 + 8 * 3, 0);
  PlaceU32(kView + 424 + 4 * 4, Entry(6));
  PlaceU8(kView + 128 + 8 * 4, 1);
  PlaceU32(kView + 424 + 4 * 9, Entry(6));  // a second word with the same entry: k = 4 decides
  PlaceU8(kView + 128 + 8 * 9, 0);
  struct Case {
    uint8_t active;
    int32_t index;
    uint64_t open;
  } cases[] = {{1, 5, 0}, {1, 6, 1}, {1, 7, 1}, {1, -1, 0}, {0, -1, 1}, {0, 5, 1}};
  for (const Case& c : cases) {
    PlaceU8(kView + 92, c.active);
    ctx.r3.u64 = kView;
    ctx.r4.u64 = static_cast<uint64_t>(static_cast<int64_t>(c.index));
    sub_820C0220(ctx, base());
    EXPECT_EQ(ctx.r3.u64, c.open) << +c.active << " " << c.index;
  }
}

}  // namespace
