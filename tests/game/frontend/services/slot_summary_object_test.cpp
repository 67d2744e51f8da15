// The slot summary object: thirteen members of the record, the slot tables and the player
// queries, with two inner objects sharing their member names.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kContextWord = 0x82A523A4;
constexpr uint32_t kContext = 0x40C00000;
constexpr uint32_t kEntryIndex = 0x8288CAE8;
constexpr int32_t kSlot = 2;
constexpr uint32_t kSlotRecord = 0x8288F400 + 5956 * kSlot;
constexpr uint32_t kK1 = 0x8200F9F4;
constexpr uint32_t kK2 = 0x8200D098;
constexpr float kLimit = 2.75f;
constexpr float kFallback = 0.625f;

struct Query {
  uint32_t address;
  char kind;  // i: integer, f: float, b: byte
  uint64_t answer;
};
// The twelve queries, each with a distinct answer (junk above the low byte for byte queries).
constexpr Query kQueries[] = {
    {0x821E8A48, 'i', 2},          {0x821EFE20, 'i', 4},     {0x821E80B8, 'f', 0},
    {0x821E8210, 'f', 0},          {0x821E8A40, 'b', 0x301}, {0x821E8FB0, 'i', 23100},
    {0x821F0050, 'i', 6},          {0x821E83B8, 'f', 0},     {0x821E8508, 'f', 0},
    {0x821E8F68, 'i', 0xFFFFFFF9}, {0x821E8FF8, 'i', 23120}, {0x821E9040, 'b', 0x2202},
};

class SlotSummaryTest : public MenuNativeTest {
 protected:
  SlotSummaryTest() {
    PlaceU32(kContextWord, kContext);
    PlaceF32(kK1, kLimit);
    PlaceF32(kK2, kFallback);
    Names(0x825F63F4, 19, "n");
    record = Junk(64);
    PlaceBytes(record + 4, "Mira", 5);
    PlaceF32(record + 0x20, 1.1f);
    PlaceF32(record + 0x24, -2.2f);
    PlaceF32(record + 0x28, 3.3f);
    PlaceU8(record + 0x38, 0);
    PlaceU32(kSlotRecord + 0x28, 5);
    Entry(3, 7, 1.5f);
    for (size_t i = 0; i < std::size(kQueries); ++i) {
      const Query q = kQueries[i];
      doubles.push_back(
          std::make_unique<GuestDouble>(q.address, [this, q, i](PPCContext& c, uint8_t*) {
            EXPECT_EQ(c.r3.u32, kContext);
            EXPECT_EQ(c.r4.s32, kSlot);
            order.push_back(q.address);
            if (q.kind == 'f') {
              morvane::test::SetFloatResult(c, 0.1 * static_cast<double>(i + 1));
            } else {
              SetResult(c, q.address == 0x821E8A40 ? a40 : q.answer);
            }
          }));
    }
  }
  // Entry W of the slot record with Y and x.
  void Entry(uint32_t w, int32_t y, float x) {
    PlaceU32(kEntryIndex, w);
    PlaceU32(kSlotRecord + 328 * w + 0x84, static_cast<uint32_t>(y));
    PlaceF32(kSlotRecord + 328 * w + 0x40, x);
  }
  uint32_t Build() {
    members.clear();
    order.clear();
    return Call(ctx, base(), sub_821B72F8, static_cast<uint32_t>(kSlot), record).u32();
  }
  uint32_t Member(const std::string& name, size_t nth = 0) const {
    for (const auto& m : members)
      if (m.name == name && nth-- == 0) return m.value;
    ADD_FAILURE() << "no member " << name;
    return 0;
  }

  uint32_t record = 0;
  uint64_t a40 = 0x301;
  std::vector<uint32_t> order;
  std::vector<std::unique_ptr<GuestDouble>> doubles;
};

TEST_F(SlotSummaryTest, TheMembersAreSetInOrderOnTheOuterAndInnerObjects) {
  const uint32_t outer = Build();
  ASSERT_NE(outer, 0u);
  const std::vector<std::string> names = {"n0",  "n1",  "n2",  "n3",  "n4",  "n5",  "n6",  "n7",
                                          "n13", "n14", "n15", "n16", "n17", "n8",  "n13", "n14",
                                          "n15", "n16", "n17", "n18", "n9",  "n10", "n11", "n12"};
  ASSERT_EQ(MemberNames(), names);
  const uint32_t first = members[13].value, second = members[20].value;
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  for (size_t k = 0; k < members.size(); ++k) {
    const uint32_t target = k >= 8 && k < 13 ? first : k >= 14 && k < 20 ? second : outer;
    EXPECT_EQ(members[k].object, target) << names[k];
  }
  EXPECT_EQ(TextOf(members[0].value), "Mira");
  EXPECT_EQ(IntegerOf(members[1].value), kSlot);
  EXPECT_EQ(IntegerOf(members[2].value), 0);
  EXPECT_EQ(BooleanOf(members[3].value), 1u);
  EXPECT_EQ(IntegerOf(members[4].value), 2);
  EXPECT_EQ(FloatOf(members[5].value), 1.1f);
  EXPECT_EQ(FloatOf(members[6].value), -2.2f);
  EXPECT_EQ(FloatOf(members[7].value), 3.3f);
  EXPECT_EQ(IntegerOf(members[8].value), 4);
  EXPECT_EQ(FloatOf(members[9].value), 0.3f);
  EXPECT_EQ(FloatOf(members[10].value), 0.4f);
  EXPECT_EQ(IntegerOf(members[11].value), 5 - 7);
  EXPECT_EQ(IntegerOf(members[12].value), 23100);
  EXPECT_EQ(IntegerOf(members[14].value), 6);
  EXPECT_EQ(FloatOf(members[15].value), 0.8f);
  EXPECT_EQ(FloatOf(members[16].value), 0.9f);
  EXPECT_EQ(IntegerOf(members[17].value), 5);
  EXPECT_EQ(IntegerOf(members[18].value), -7);
  EXPECT_EQ(FloatOf(members[19].value), 1.5f);
  EXPECT_EQ(BooleanOf(members[21].value), 1u);
  EXPECT_EQ(IntegerOf(members[22].value), 23120);
  EXPECT_EQ(BooleanOf(members[23].value), 2u) << "the low byte as it is";
  EXPECT_EQ(order,
            (std::vector<uint32_t>{0x821E8A48, 0x821EFE20, 0x821E80B8, 0x821E8210, 0x821E8A40,
                                   0x821E8FB0, 0x821F0050, 0x821E83B8, 0x821E8508, 0x821E8F68,
                                   0x821E8A40, 0x821E8FF8, 0x821E9040}));
  // Every call makes a new object.
  EXPECT_NE(Build(), outer);
}

TEST_F(SlotSummaryTest, TheStandingIsZeroWithoutAnEntryAndSubtractsOnlyWhenTheFlagByteIsSet) {
  struct Case {
    const char* name;
    uint32_t w;
    uint32_t total, amount;
    uint64_t answer;
    int32_t standing;
    uint8_t member22;
    size_t flag_calls;
  };
  for (const Case& c : {Case{"first entry", 0, 5, 7, 1, 0, 1, 1},
                        {"flag byte clear", 3, 5, 7, 0x100, 5, 0, 2},
                        {"flag byte set", 3, 5, 7, 1, -2, 1, 2},
                        {"wrapping difference", 4, 0x80000000u, 1, 1, 0x7FFFFFFF, 1, 2}}) {
    PlaceU32(kSlotRecord + 0x28, c.total);
    Entry(c.w, static_cast<int32_t>(c.amount), 1.0f);
    a40 = c.answer;
    Build();
    EXPECT_EQ(IntegerOf(Member("n16")), c.standing) << c.name;
    EXPECT_EQ(IntegerOf(Member("n16", 1)), static_cast<int32_t>(c.total)) << c.name;
    EXPECT_EQ(BooleanOf(Member("n10")), c.member22) << c.name;
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x821E8A40u), c.flag_calls) << c.name;
    EXPECT_EQ(FloatOf(Member("n18")), 1.0f) << c.name << ": x from entry W";
  }
}

TEST_F(SlotSummaryTest, OnlyAFigureBelowTheLimitIsShownAndTheRecordFlagReadsAsItsOpposite) {
  struct Case {
    float x;
    float shown;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{kLimit, kFallback},
                        {std::nextafter(kLimit, 0.0f), std::nextafter(kLimit, 0.0f)},
                        {nan, kFallback},
                        {9.0f, kFallback},
                        {-9.0f, -9.0f}}) {
    Entry(3, 7, c.x);
    Build();
    EXPECT_EQ(FloatOf(Member("n18")), c.shown) << c.x;
  }
  for (const auto& [flag, shown] : {std::pair<uint8_t, uint8_t>{0, 1}, {1, 0}, {0xFF, 0}}) {
    PlaceU8(record + 0x38, flag);
    Build();
    EXPECT_EQ(BooleanOf(members[3].value), shown) << int(flag);
  }
}

TEST_F(SlotSummaryTest, WithEveryAllocationFailingTheAnswerIsZeroAndEveryQueryIsStillMade) {
  object_exhausted = true;
  general_exhausted = true;
  EXPECT_EQ(Build(), 0u);
  EXPECT_EQ(order.size(), 13u);
  ASSERT_EQ(members.size(), 24u);
  for (const auto& m : members) {
    EXPECT_EQ(m.object, 0u) << m.name;
    EXPECT_EQ(m.value, 0u) << m.name;
  }
}

}  // namespace
