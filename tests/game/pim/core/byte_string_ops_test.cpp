// Byte-wise string operations: joins that share an empty operand's partner, slices over a table,
// removal, replacement, trimming, search, appending to itself, case and reversal.
#include "string_fixture.h"

namespace {

using namespace pim;
using pim_test::kEmpty;
using pim_test::MovieStringTest;
using rex::ppc::Call;
using rex::ppc::CallAddress;

class ByteStringOpsTest : public MovieStringTest {
 protected:
  uint32_t CText(const std::string& text) {
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size() + 1));
    PlaceBytes(t, text.c_str(), text.size() + 1);
    return t;
  }
};

TEST_F(ByteStringOpsTest, JoinsShareAnEmptyOperandsPartnerAndAllocateExactly) {
  const uint32_t empty = FromText("");
  const uint32_t abc = FromText("abc");
  const uint32_t def = FromText("def");
  const uint32_t r1 = Word();
  Call(ctx, base(), sub_82434008, r1, empty, abc);
  EXPECT_EQ(Str(r1), Str(abc));
  EXPECT_EQ(Count(abc), 2u);
  const uint32_t r2 = Word();
  Call(ctx, base(), sub_82434008, r2, abc, def);
  EXPECT_EQ(Text(r2), "abcdef");
  EXPECT_EQ(sizes.at(Str(r2)), 16u);
  EXPECT_EQ(Capacity(r2), 7u);
  EXPECT_EQ(Count(r2), 1u);
  const uint32_t r3 = Word();
  Call(ctx, base(), sub_82434970, r3, empty, CText("xy"));
  EXPECT_EQ(Text(r3), "xy");
  EXPECT_EQ(Count(r3), 1u) << "built from the text, not shared";
  const uint32_t r4 = Word();
  Call(ctx, base(), sub_82434BC8, r4, CText("<"), def);
  EXPECT_EQ(Text(r4), "<def");
  const uint32_t r5 = Word();
  Call(ctx, base(), sub_82434BC8, r5, CText(""), def);
  EXPECT_EQ(Str(r5), Str(def));
}

TEST_F(ByteStringOpsTest, SlicesOverATable) {
  enum Kind { kFirst, kLast, kFrom, kRange };
  struct Case {
    Kind kind;
    int32_t a, b;
    std::string expected;
    bool shares_source;
  };
  const Case cases[] = {
      {kFirst, 0, 0, "", false},           {kFirst, 3, 0, "012", false},
      {kFirst, 10, 0, "0123456789", true}, {kFirst, 14, 0, "0123456789", true},
      {kLast, 4, 0, "6789", false},        {kLast, 10, 0, "0123456789", true},
      {kLast, -1, 0, "", false},           {kFrom, 0, 0, "0123456789", true},
      {kFrom, 7, 0, "789", false},         {kFrom, 10, 0, "", false},
      {kRange, -2, 5, "012", false},       {kRange, 0, 100, "0123456789", false},
      {kRange, 8, 5, "89", false},         {kRange, -5, 5, "", false},
      {kRange, 10, 1, "", false},
  };
  const uint32_t functions[] = {0x82435188, 0x82435270, 0x82435358, 0x82435438};
  for (const Case& c : cases) {
    const uint32_t source = FromText("0123456789");
    const uint32_t result = Word();
    CallAddress(ctx, base(), functions[c.kind], result, source, static_cast<uint32_t>(c.a),
                static_cast<uint32_t>(c.b));
    EXPECT_EQ(Text(result), c.expected) << c.kind << " " << c.a << " " << c.b;
    EXPECT_EQ(Str(result) == Str(source), c.shares_source) << c.kind << " " << c.a;
    if (c.expected.empty()) {
      EXPECT_EQ(Str(result), kEmpty);
    }
    EXPECT_EQ(Count(source), c.shares_source ? 2u : 1u) << "no count left behind";
    EXPECT_EQ(Text(source), "0123456789");
  }
}

TEST_F(ByteStringOpsTest, RemoveARangeOverATable) {
  struct Case {
    int32_t position, count;
    std::string expected;
    bool shared;
  };
  const Case cases[] = {
      {6, 4, "012345", false},      {0, 3, "3456789", false},   {2, 3, "0156789", false},
      {2, 3, "0156789", true},      {-2, 4, "23456789", false}, {4, 0, "", false},
      {12, 2, "0123456789", false},
  };
  for (const Case& c : cases) {
    const uint32_t w = FromText("0123456789");
    const uint32_t holder = Word();
    if (c.shared) Call(ctx, base(), sub_82425C98, holder, w);
    EXPECT_EQ(Call(ctx, base(), sub_82434FB0, w, c.position, c.count).u32(), c.expected.size());
    EXPECT_EQ(Text(w), c.expected) << c.position << " " << c.count;
    EXPECT_EQ(Length(w), c.expected.size());
    if (c.shared) {
      EXPECT_EQ(Text(holder), "0123456789");
    }
  }
}

TEST_F(ByteStringOpsTest, ReplaceEveryOccurrence) {
  struct Case {
    std::string text, needle, replacement, expected;
    uint32_t count;
  };
  const Case cases[] = {
      {"a--b--c--", "--", "+", "a+b+c+", 3},
      {"xxx", "xx", "y", "yx", 1},
      {"abc", "", "z", "abc", 0},
      {"abc", "q", "z", "abc", 0},
      {"aa", "a", "", "", 2},
  };
  for (const Case& c : cases) {
    const uint32_t w = FromText(c.text);
    const uint32_t holder = Word();
    Call(ctx, base(), sub_82425C98, holder, w);
    EXPECT_EQ(Call(ctx, base(), sub_82434278, w, CText(c.needle), CText(c.replacement)).u32(),
              c.count);
    EXPECT_EQ(Text(w), c.expected) << c.text;
    EXPECT_EQ(Text(holder), c.text);
  }
  PlaceBytes(0x82054810, "?\0%7C\0", 6);
  const uint32_t w = FromText("a|b|");
  EXPECT_EQ(Call(ctx, base(), sub_82435148, w, 0x17Cu).u32(), 2u);
  EXPECT_EQ(Text(w), "a%7Cb%7C");
  const uint32_t dots = FromText("a.b.");
  Call(ctx, base(), sub_82434490, dots, uint32_t{'.'}, uint32_t{'_'});
  EXPECT_EQ(Text(dots), "a_b_");
}

TEST_F(ByteStringOpsTest, TrimsAndAffixes) {
  const uint32_t set = CText(" \t");
  const uint32_t spaces = FromText(" \t  ");
  Call(ctx, base(), sub_82435970, spaces, set);
  EXPECT_EQ(Str(spaces), kEmpty);
  const uint32_t padded = FromText("  ab c\t");
  Call(ctx, base(), sub_82435970, padded, set);
  EXPECT_EQ(Text(padded), "ab c");
  const uint32_t clean = FromText("ab");
  const uint32_t record = Str(clean);
  Call(ctx, base(), sub_82435698, clean, set);
  EXPECT_EQ(Str(clean), record) << "nothing dropped: the same record";
  EXPECT_EQ(Count(clean), 1u);

  const uint32_t name = FromText("file.txt");
  EXPECT_EQ(Call(ctx, base(), sub_824359B8, name, CText("fil")).u32(), 1u);
  EXPECT_EQ(Text(name), "e.txt");
  EXPECT_EQ(Call(ctx, base(), sub_82435AE0, name, CText(".txt")).u32(), 1u);
  EXPECT_EQ(Text(name), "e");
  EXPECT_EQ(Call(ctx, base(), sub_82435AE0, name, CText("xe")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82435AE0, name, CText("e")).u32(), 1u);
  EXPECT_EQ(Str(name), kEmpty);
  EXPECT_EQ(Call(ctx, base(), sub_82434500, name, CText("")).u32(), 1u);
}

TEST_F(ByteStringOpsTest, FindFromAStart) {
  const uint32_t w = FromText("abcabc");
  struct Case {
    std::string needle;
    int32_t start;
    int32_t text_at;
  };
  const Case cases[] = {{"bc", 0, 1}, {"bc", 2, 4}, {"bc", -9, 1},
                        {"", 6, -1},  {"", 5, 5},   {"x", 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82434150, w, CText(c.needle), c.start).s32(), c.text_at)
        << c.needle << " " << c.start;
  }
  EXPECT_EQ(Call(ctx, base(), sub_824341D0, w, 0x163u, 3).s32(), 5);
  EXPECT_EQ(Call(ctx, base(), sub_824341D0, w, 0u, 0).s32(), 6) << "the closing NUL";
  EXPECT_EQ(Call(ctx, base(), sub_824341D0, w, uint32_t{'a'}, 6).s32(), -1);
}

TEST_F(ByteStringOpsTest, AppendCaseAndReverse) {
  const uint32_t w = FromText("ab");
  Call(ctx, base(), sub_824348A0, w, w);
  EXPECT_EQ(Text(w), "abab");
  Call(ctx, base(), sub_82434AA8, w, CText("!"));
  EXPECT_EQ(Text(w), "abab!");
  EXPECT_EQ(Call(ctx, base(), sub_82434D20, w, CText("xyz"), 2u).u32(), w);
  EXPECT_EQ(Text(w), "abab!xy");
  EXPECT_EQ(Length(w), 7u);

  const uint32_t e = FromText("");
  Call(ctx, base(), sub_82434AA8, e, CText("new"));
  EXPECT_EQ(Text(e), "new");

  const uint32_t mixed = FromText("Ab\xC3\xA9z");
  const uint32_t holder = Word();
  Call(ctx, base(), sub_82425C98, holder, mixed);
  Call(ctx, base(), sub_824355A0, mixed);
  EXPECT_EQ(Text(mixed), "AB\xC3\xA9Z");
  EXPECT_EQ(Text(holder), "Ab\xC3\xA9z");
  Call(ctx, base(), sub_82435548, mixed);
  EXPECT_EQ(Text(mixed), "ab\xC3\xA9z");
  PlaceU16(Str(mixed) + 6, 0x3333);
  Call(ctx, base(), sub_824355F8, mixed);
  EXPECT_EQ(Text(mixed),
            "z\xA9\xC3"
            "ba");
  EXPECT_EQ(Hash(mixed), 0u);
}

}  // namespace
