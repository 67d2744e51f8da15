// Array methods as natives: join into text, removal at either end, reversal, the text and field
// comparators, concatenation, append and prepend, slice, splice and the sorts, with the element
// reference counts checked.
#include <algorithm>

#include "builtins_fixture.h"

namespace {

using namespace pim;
using pim_test::BuiltinsTest;
using pim_test::GuestDouble;
using pim_test::kEmpty;
using pim_test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kJoinStart = 0x82054CBF;
constexpr uint32_t kDefaultSeparator = 0x82054CF8;
constexpr uint32_t kStackCapacity = 32;

class ArrayMethodTest : public BuiltinsTest {
 protected:
  void SetUp() override {
    BuiltinsTest::SetUp();
    PlaceBytes(kJoinStart, "", 1);
    PlaceBytes(kDefaultSeparator, ",", 2);
    stack = Alloc(4 * kStackCapacity, 4);
    PlaceU32(kValueStackDepth, 0);
    PlaceU32(kInterpreterContext + 4, kStackCapacity);
    PlaceU32(kValueStackEntries, stack);
  }
  // An integer value of the test's class (kind 7).
  uint32_t Int(int32_t n) { return Value(kIntegerKind, static_cast<uint32_t>(n)); }
  std::vector<int32_t> Ints(uint32_t array) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < Length(array); ++i) {
      const uint32_t e = Element(array, static_cast<uint32_t>(i));
      out.push_back(e == 0 ? -999 : static_cast<int32_t>(U32(e + 8)));
    }
    return out;
  }
  uint32_t IntArray(const std::vector<int32_t>& values) {
    std::vector<uint32_t> objects;
    for (int32_t v : values) objects.push_back(Int(v));
    return ArrayOf(objects);
  }
  // Calls a native with the arguments pushed, the first on top.
  uint32_t Native(PPCFunc* method, uint32_t self, const std::vector<uint32_t>& args) {
    const uint32_t depth = U32(kValueStackDepth);
    for (size_t k = args.size(); k-- > 0;) {
      PlaceU32(stack + 4 * U32(kValueStackDepth), args[k]);
      PlaceU32(kValueStackDepth, U32(kValueStackDepth) + 1);
    }
    const uint32_t result =
        Call(ctx, base(), method, self, static_cast<uint32_t>(args.size())).u32();
    EXPECT_EQ(U32(kValueStackDepth), depth + args.size()) << "natives pop nothing";
    PlaceU32(kValueStackDepth, depth);
    return result;
  }
  std::string JoinText(uint32_t array, const std::string& separator) {
    const uint32_t slot = FromText("old");
    Call(ctx, base(), sub_824507E0, array, slot, CText(separator));
    return Text(slot);
  }

  uint32_t stack = 0;
  // Value to text as the runtime core has it, for the test's values: integers in decimal, string
  // values their string, the undefined value "undefined"; the slot's old string is dropped.
  GuestDouble to_text{0x8242CC78, [this](PPCContext& c, uint8_t* b) {
                        const uint32_t v = c.r3.u32, slot = c.r4.u32;
                        const uint32_t old = U32(slot);
                        if (v == undefined) {
                          Call(c, b, sub_82434768, slot, CText("undefined"));
                        } else if ((U32(v + 4) & 0x7F) == kStringKind) {
                          PlaceU32(slot, U32(v + 8));
                          PlaceU16(U32(v + 8), U16(U32(v + 8)) + 1);
                        } else {
                          const std::string t = std::to_string(static_cast<int32_t>(U32(v + 8)));
                          Call(c, b, sub_82434768, slot, CText(t));
                        }
                        strings::Release(c, b, strings::Str(old));
                      }};
};

TEST_F(ArrayMethodTest, JoinConvertsEachElementAndSeparatesEveryPosition) {
  const uint32_t array = IntArray({1, 0, 3});
  Put(array, 1, Int(2));
  EXPECT_EQ(JoinText(array, ", "), "1, 2, 3");
  const uint32_t gap = Array();
  Put(gap, 0, Int(7));
  Put(gap, 2, Int(9));
  EXPECT_EQ(JoinText(gap, ","), "7,,9");
  PlaceBytes(kJoinStart, "<", 2);
  EXPECT_EQ(JoinText(Array(), ","), "<");
  EXPECT_EQ(JoinText(gap, "-"), "<7--9");

  const uint32_t buffer = Alloc(16);
  Call(ctx, base(), sub_82450FE8, gap, buffer, CText("+"));
  EXPECT_EQ(ReadText(buffer), "<7++9");
}

TEST_F(ArrayMethodTest, RemovalAtEitherEndPassesTheReferenceOn) {
  const uint32_t array = IntArray({1, 2, 3});
  const uint32_t first = Element(array, 0), last = Element(array, 2);
  const int32_t capacity = Capacity(array);
  EXPECT_EQ(Native(sub_82450AD0, array, {}), first);
  EXPECT_EQ(Ints(array), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Element(array, 2), 0u);
  EXPECT_EQ(Capacity(array), capacity);
  EXPECT_EQ(Refs(first), 1u) << "the array's reference went to the caller";
  EXPECT_EQ(Native(sub_82450A20, array, {}), last);
  EXPECT_EQ(Element(array, 1), 0u);
  EXPECT_EQ(Refs(last), 1u);
  Native(sub_82450A20, array, {});
  EXPECT_EQ(Native(sub_82450A20, array, {}), undefined);
  EXPECT_EQ(Native(sub_82450AD0, array, {}), undefined);
  EXPECT_EQ(Length(array), 0);

  const uint32_t gap = Array();
  Put(gap, 1, Int(5));
  EXPECT_EQ(Native(sub_82450AD0, gap, {}), undefined) << "an empty position";
  EXPECT_EQ(Length(gap), 1);

  const uint32_t not_array = Int(4);
  for (PPCFunc* method : {sub_82450A20, sub_82450AD0, sub_82450EC8}) {
    EXPECT_EQ(Native(method, not_array, {}), undefined);
  }
}

TEST_F(ArrayMethodTest, ReverseSwapsPositionsAroundTheMiddle) {
  struct Case {
    std::vector<int32_t> before, after;
  };
  for (const Case& c : {Case{{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}}, {{1, 2}, {2, 1}}, {{}, {}}}) {
    const uint32_t array = IntArray(c.before);
    EXPECT_EQ(Native(sub_82450EC8, array, {}), array);
    EXPECT_EQ(Ints(array), c.after);
  }
}

TEST_F(ArrayMethodTest, ComparatorsOrderByTextAndByField) {
  auto compare = [&](PPCFunc* f, uint32_t a, uint32_t b) {
    const uint32_t pa = Alloc(8, 4);
    PlaceU32(pa, a);
    PlaceU32(pa + 4, b);
    return Call(ctx, base(), f, pa, pa + 4).s32();
  };
  EXPECT_LT(compare(sub_82450BB0, Int(10), Int(9)), 0) << "first characters decide";
  EXPECT_LT(compare(sub_82450BB0, Int(12), Int(123)), 0) << "a prefix comes first";
  EXPECT_EQ(compare(sub_82450BB0, Int(7), Int(7)), 0);
  EXPECT_EQ(compare(sub_82450BB0, Int(2), Int(1)), '2' - '1');
  EXPECT_EQ(compare(sub_82450BB0, Int(1), 0), '1' - 'u') << "an empty position reads as undefined";

  // Plain objects (kind 27) by a member; arrays by the element at the name's decimal value.
  auto object_with = [&](const char* name, uint32_t value) {
    const uint32_t o = Alloc(32, 4);
    Call(ctx, base(), sub_8244F670, o);
    PlaceU32(o + 4, (U32(o + 4) & ~0x7Fu) | kPlainObjectKind);
    if (name) Set(o + 8, FromText(name), value);
    return o;
  };
  const uint32_t field = FromText("score");
  PlaceU32(kSortFieldName, Str(field));
  EXPECT_LT(compare(sub_82450CA0, object_with("score", Int(1)), object_with("score", Int(2))), 0);
  EXPECT_EQ(compare(sub_82450CA0, object_with("score", Int(1)), object_with(nullptr, 0)), 0);
  EXPECT_EQ(compare(sub_82450CA0, object_with("score", Int(1)), IntArray({1})), 0) << "mixed kinds";
  PlaceU32(kSortFieldName, Str(FromText("1")));
  EXPECT_GT(compare(sub_82450CA0, IntArray({1, 9}), IntArray({2, 3})), 0) << "second elements";
  PlaceU32(kSortFieldName, Str(FromText("name")));
  EXPECT_LT(compare(sub_82450CA0, IntArray({1, 9}), IntArray({2, 3})), 0) << "atoi gives 0: first";
  PlaceU32(kSortFieldName, Str(FromText("5")));
  EXPECT_EQ(compare(sub_82450CA0, IntArray({1}), IntArray({2})), 0) << "both undefined";
}

TEST_F(ArrayMethodTest, ConcatenateCopiesElementsAndOpensOnlyArrayArguments) {
  const uint32_t a = IntArray({1, 2});
  const uint32_t copy = Native(sub_82451AD8, a, {});
  EXPECT_NE(copy, a);
  EXPECT_EQ(Ints(copy), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Refs(Element(a, 0)), 2u);

  const uint32_t inner1 = IntArray({7}), inner2 = IntArray({8});
  const uint32_t nested = ArrayOf({inner1, inner2});
  const uint32_t single = Int(5);
  const uint32_t result = Native(sub_82451AD8, a, {nested, single});
  ASSERT_EQ(Length(result), 5);
  EXPECT_EQ(Element(result, 2), inner1) << "arrays inside an argument stay whole";
  EXPECT_EQ(Element(result, 3), inner2);
  EXPECT_EQ(Element(result, 4), single);
  EXPECT_EQ(Refs(inner1), 2u);

  const uint32_t gap = Array();
  Put(gap, 1, Int(3));
  const uint32_t filled = Native(sub_82451AD8, gap, {});
  EXPECT_EQ(Element(filled, 0), undefined) << "an empty position is copied as undefined";
}

TEST_F(ArrayMethodTest, JoinMethodMakesAStringValue) {
  const uint32_t string_class = Alloc(64, 4);
  GuestDouble construct(0x82431878, [&](PPCContext& c, uint8_t* b) {
    const uint32_t v = c.r3.u32;
    ConstructHeader(b, v, kStringKind, string_class);
    PlaceU32(v + 8, kEmpty);
    PlaceU16(kEmpty, U16(kEmpty) + 1);
    SetResult(c, v);
  });
  const uint32_t array = IntArray({1, 2, 3});
  const uint16_t empty_before = U16(kEmpty);
  const uint32_t joined = Native(sub_82451088, array, {});
  EXPECT_EQ(Text(joined + 8), "1,2,3");
  EXPECT_EQ(Count(joined + 8), 1u);
  EXPECT_EQ(U16(kEmpty), empty_before) << "both temporary slots were dropped";
  const uint32_t separated = Native(sub_82451088, array, {Int(0)});
  EXPECT_EQ(Text(separated + 8), "10203");
  // A pooled string value is reused.
  const uint32_t pooled = Value(kStringKind);
  PlaceU32(pooled + 8, kEmpty);
  PlaceU16(kEmpty, U16(kEmpty) + 1);
  PlaceU32(pooled + 12, 0);
  PlaceU32(kStringValuePool, pooled);
  EXPECT_EQ(Native(sub_82451088, IntArray({4}), {}), pooled);
  EXPECT_EQ(Text(pooled + 8), "4");
  EXPECT_EQ(construct.count(), 2u);
}

TEST_F(ArrayMethodTest, AppendAndPrependAnswerTheNewLength) {
  const uint32_t array = IntArray({1});
  const uint32_t length = Native(sub_82451DC0, array, {Int(2), Int(3)});
  EXPECT_EQ(U32(length + 8), 3u);
  EXPECT_EQ(U32(length), 0x8202E214u);
  EXPECT_EQ(Ints(array), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(U32(Native(sub_82452008, array, {Int(8), Int(9)}) + 8), 5u);
  EXPECT_EQ(Ints(array), (std::vector<int32_t>{8, 9, 1, 2, 3}));
  EXPECT_EQ(Refs(Element(array, 0)), 1u);
  EXPECT_EQ(Refs(Element(array, 2)), 1u) << "moved elements keep their one reference";
  EXPECT_EQ(U32(Native(sub_82451DC0, array, {}) + 8), 5u);
  EXPECT_EQ(U32(Native(sub_82452008, array, {}) + 8), 5u);
  EXPECT_EQ(Ints(array), (std::vector<int32_t>{8, 9, 1, 2, 3}));
  const uint32_t grown = IntArray({1, 2, 3, 4, 5, 6, 7});
  Native(sub_82452008, grown, {Int(0), Int(0)});
  EXPECT_EQ(Capacity(grown), 16);
  EXPECT_EQ(Ints(grown), (std::vector<int32_t>{0, 0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ArrayMethodTest, SliceCopiesARange) {
  struct Case {
    const char* name;
    std::vector<int32_t> args;  // integers passed as arguments
    std::vector<int32_t> copied;
    bool undefined_result;
  };
  const Case cases[] = {
      {"no arguments", {}, {0, 1, 2, 3, 4}, false},
      {"from the end", {-2}, {3, 4}, false},
      {"range", {1, 3}, {1, 2}, false},
      {"negative end", {1, -1}, {1, 2, 3}, false},
      {"end past the length", {3, 99}, {3, 4}, false},
      {"empty range", {2, 2}, {}, false},
      {"reversed", {3, 1}, {}, true},
      {"start before the first", {-9}, {}, true},
  };
  for (const Case& c : cases) {
    const uint32_t array = IntArray({0, 1, 2, 3, 4});
    std::vector<uint32_t> args;
    for (int32_t a : c.args) args.push_back(Int(a));
    const uint32_t result = Native(sub_82452238, array, args);
    if (c.undefined_result) {
      EXPECT_EQ(result, undefined) << c.name;
      continue;
    }
    EXPECT_EQ(Ints(result), c.copied) << c.name;
    if (!c.copied.empty()) {
      EXPECT_EQ(Element(result, 0), Element(array, static_cast<uint32_t>(c.copied[0]))) << c.name;
      EXPECT_EQ(Refs(Element(result, 0)), 2u) << c.name;
    }
  }
}

TEST_F(ArrayMethodTest, SpliceRemovesAndInserts) {
  struct Case {
    const char* name;
    std::vector<int32_t> args;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"remove the rest", {2}, {0, 1}},
      {"remove two", {1, 2}, {0, 3, 4}},
      {"replace one", {1, 1, 7, 8}, {0, 7, 8, 2, 3, 4}},
      {"insert only", {2, 0, 9}, {0, 1, 9, 2, 3, 4}},
      {"at the length inserts at the end", {5, 3, 9}, {0, 1, 2, 3, 4, 9}},
      {"count above the rest", {3, 10}, {0, 1, 2}},
      {"from the end", {-2, 1}, {0, 1, 2, 4}},
      {"start before the first counts from 0", {-9, 1}, {1, 2, 3, 4}},
      {"start past the length inserts at the end", {9, 1, 6}, {0, 1, 2, 3, 4, 6}},
      {"negative count removes nothing", {1, -3, 5}, {0, 5, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    const uint32_t array = IntArray({0, 1, 2, 3, 4});
    std::vector<uint32_t> elements;
    for (uint32_t i = 0; i < 5; ++i) elements.push_back(Element(array, i));
    std::vector<uint32_t> args;
    for (int32_t a : c.args) args.push_back(Int(a));
    EXPECT_EQ(Native(sub_824515F8, array, args), array) << c.name;
    EXPECT_EQ(Ints(array), c.after) << c.name;
    for (int32_t i = Length(array); i < Capacity(array); ++i) {
      EXPECT_EQ(Element(array, static_cast<uint32_t>(i)), 0u) << c.name << " " << i;
    }
    for (uint32_t e : elements) {
      const bool kept = std::find(c.after.begin(), c.after.end(),
                                  static_cast<int32_t>(U32(e + 8))) != c.after.end();
      EXPECT_EQ(Refs(e), kept ? 1u : 0u) << c.name << ": element " << U32(e + 8);
    }
  }
  EXPECT_EQ(Native(sub_824515F8, IntArray({1}), {}), undefined);
}

class ArraySortTest : public ArrayMethodTest {
 protected:
  void SetUp() override {
    ArrayMethodTest::SetUp();
    this_word = Int(0);
  }
  // The function value keeps its this at +32.
  uint32_t FunctionValue() {
    const uint32_t f = Alloc(36, 4);
    PlaceU32(f, value_class);
    PlaceU32(f + 4, kConstructedBit | 43);
    PlaceU32(f + 32, this_word);
    return f;
  }
  uint32_t this_word = 0;
  std::vector<std::pair<int32_t, int32_t>> compared;
  uint32_t frames_open = 0;
  GuestDouble open{0x82437618, [this](PPCContext& c, uint8_t*) {
                     ++frames_open;
                     SetResult(c, 0x4000 + frames_open);
                   }};
  GuestDouble close{0x824376F0, [this](PPCContext& c, uint8_t*) {
                      EXPECT_EQ(c.r3.u32, kInterpreterContext);
                      EXPECT_EQ(c.r4.u32, 0x4000 + frames_open);
                      --frames_open;
                    }};
  // The script call: pops its two arguments (releasing them) and pushes its result, a string
  // value holding a - b as text.
  GuestDouble call{0x8243F6D8, [this](PPCContext& c, uint8_t* b) {
                     EXPECT_EQ(c.r3.u32, kInterpreterContext);
                     EXPECT_EQ(c.r6.u32, 2u);
                     const uint32_t depth = U32(kValueStackDepth);
                     const uint32_t first = U32(stack + 4 * (depth - 1));
                     const uint32_t second = U32(stack + 4 * (depth - 2));
                     const int32_t x = static_cast<int32_t>(U32(first + 8));
                     const int32_t y = static_cast<int32_t>(U32(second + 8));
                     compared.emplace_back(x, y);
                     rex::ppc::CallVirtualSlot(c, b, first, kSlotDropReference);
                     rex::ppc::CallVirtualSlot(c, b, second, kSlotDropReference);
                     const uint32_t result = Value(kStringKind);
                     PlaceU32(result + 8, Str(FromText(std::to_string(x - y))));
                     PlaceU32(stack + 4 * (depth - 2), result);
                     rex::ppc::CallVirtualSlot(c, b, result, kSlotTakeReference);
                     PlaceU32(kValueStackDepth, depth - 1);
                   }};
};

TEST_F(ArraySortTest, AScriptCompareFunctionOrdersTheElements) {
  const uint32_t f = FunctionValue();
  const uint32_t array = IntArray({30, 10, 20, 50, 40});
  std::vector<uint32_t> elements;
  for (uint32_t i = 0; i < 5; ++i) elements.push_back(Element(array, i));
  EXPECT_EQ(Native(sub_82451408, array, {f}), undefined);
  EXPECT_EQ(Ints(array), (std::vector<int32_t>{10, 20, 30, 40, 50}));
  EXPECT_EQ(U32(kSortCompareFunction), f);
  EXPECT_EQ(U32(kSortCompareThis), this_word);
  ASSERT_FALSE(call.calls().empty());
  EXPECT_EQ(call.calls()[0].u32(4), this_word);
  EXPECT_EQ(call.calls()[0].u32(5), f);
  EXPECT_EQ(open.count(), call.count());
  EXPECT_EQ(close.count(), call.count());
  EXPECT_EQ(frames_open, 0u);
  EXPECT_EQ(U32(kValueStackDepth), 0u);
  for (uint32_t e : elements) EXPECT_EQ(Refs(e), 1u) << "pushes and pops balance";
}

TEST_F(ArraySortTest, ShortArraysMakeNoComparisonAndNoFunctionSortsAsText) {
  const uint32_t f = FunctionValue();
  for (const std::vector<int32_t>& values : {std::vector<int32_t>{}, {4}}) {
    Native(sub_82451408, IntArray(values), {f});
  }
  EXPECT_EQ(call.count(), 0u);
  const uint32_t array = IntArray({9, 10, 1});
  Native(sub_82451408, array, {});
  EXPECT_EQ(Ints(array), (std::vector<int32_t>{1, 10, 9}));
  EXPECT_EQ(call.count(), 0u);
  EXPECT_EQ(U32(kSortCompareFunction), f) << "a sort without argument keeps the last function";
  PlaceU32(kSortCompareFunction, 0);
  const uint32_t pair = Alloc(8, 4);
  PlaceU32(pair, Int(1));
  PlaceU32(pair + 4, Int(2));
  EXPECT_EQ(Call(ctx, base(), sub_824512D0, pair, pair + 4).s32(), 0);
}

TEST_F(ArraySortTest, SortByFieldRestoresTheFieldNameSlot) {
  PlaceU32(kSortFieldName, kEmpty);
  PlaceU16(kEmpty, U16(kEmpty) + 1);
  const uint16_t empty_before = U16(kEmpty);
  auto row = [&](int32_t a, int32_t b) { return IntArray({a, b}); };
  const uint32_t r1 = row(1, 30), r2 = row(2, 10), r3 = row(3, 20);
  const uint32_t table = ArrayOf({r1, r2, r3});
  const uint32_t name = Value(kStringKind);
  const uint32_t name_text = FromText("1");
  PlaceU32(name + 8, Str(name_text));
  EXPECT_EQ(Native(sub_824514D8, table, {name}), undefined);
  EXPECT_EQ(Element(table, 0), r2);
  EXPECT_EQ(Element(table, 1), r3);
  EXPECT_EQ(Element(table, 2), r1);
  EXPECT_EQ(U32(kSortFieldName), kEmpty);
  EXPECT_EQ(U16(kEmpty), empty_before);
  EXPECT_EQ(Count(name_text), 1u) << "the slot's reference on the field name is gone";

  const size_t conversions = to_text.count();
  EXPECT_EQ(Native(sub_824514D8, table, {}), undefined);
  EXPECT_EQ(to_text.count(), conversions) << "without an argument nothing is converted or sorted";
  EXPECT_EQ(U32(kSortFieldName), kEmpty);
}

}  // namespace
