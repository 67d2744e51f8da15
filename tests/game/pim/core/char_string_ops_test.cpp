// Character-wise string operations over the text A, é, € (three characters, six bytes): positions,
// code points, counts, substrings, search, case mapping and one-character strings.
#include "string_fixture.h"

namespace {

using namespace pim;
using pim_test::kEmpty;
using pim_test::MovieStringTest;
using rex::ppc::Call;

const char kAEuro[] = "A\xC3\xA9\xE2\x82\xAC";

class CharStringOpsTest : public MovieStringTest {
 protected:
  uint32_t CText(const std::string& text) {
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size() + 1));
    PlaceBytes(t, text.c_str(), text.size() + 1);
    return t;
  }
};

TEST_F(CharStringOpsTest, PositionsCodePointsAndCount) {
  const uint32_t w = FromText(kAEuro);
  const uint32_t text = Str(w) + 8;
  EXPECT_EQ(Call(ctx, base(), sub_82435E08, w).u32(), 3u);
  struct Case {
    int32_t n;
    uint32_t address;
    int32_t code;
  };
  const Case cases[] = {{-1, text, -1},        {0, text, 0x41},  {1, text + 1, 0xE9},
                        {2, text + 3, 0x20AC}, {3, text + 6, 0}, {4, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82435C18, w, c.n).u32(), c.address) << c.n;
    EXPECT_EQ(Call(ctx, base(), sub_82435CD0, w, c.n).s32(), c.code) << c.n;
  }
}

TEST_F(CharStringOpsTest, SubstringsOverATable) {
  struct Case {
    const char* text;
    bool range;
    int32_t n, c;
    std::string expected;
    bool shares_source;
  };
  const Case cases[] = {
      {kAEuro, false, 1, 0, "\xC3\xA9\xE2\x82\xAC", false},
      {kAEuro, false, 0, 0, kAEuro, true},
      {kAEuro, false, -4, 0, kAEuro, true},
      {kAEuro, false, 3, 0, "", false},
      {kAEuro, false, 5, 0, "", false},
      {kAEuro, true, 1, 1, "\xC3\xA9", false},
      {kAEuro, true, 1, 9, "\xC3\xA9\xE2\x82\xAC", false},
      {kAEuro, true, 0, 3, kAEuro, false},
      {kAEuro, true, 4, 1, "", false},
      {"abcd", true, -1, 2, "abc", false},  // the count grows by the negative position
      {"abcd", true, -3, 2, "abcd", true},  // past the end: from position 0
      {"abcd", true, 1, 0, "", false},
  };
  for (const Case& c : cases) {
    const uint32_t source = FromText(c.text);
    const uint32_t result = Word();
    if (c.range) {
      Call(ctx, base(), sub_82435FD0, result, source, c.n, c.c);
    } else {
      Call(ctx, base(), sub_82435EB0, result, source, c.n);
    }
    EXPECT_EQ(Text(result), c.expected) << c.text << " " << c.n << " " << c.c;
    EXPECT_EQ(Str(result) == Str(source), c.shares_source) << c.n << " " << c.c;
    if (c.expected.empty()) {
      EXPECT_EQ(Str(result), kEmpty);
    }
  }
  // The byte range shrinks the count instead.
  const uint32_t abcd = FromText("abcd");
  const uint32_t bytes = Word();
  Call(ctx, base(), sub_82435438, bytes, abcd, -1, 2);
  EXPECT_EQ(Text(bytes), "a");
}

TEST_F(CharStringOpsTest, FindAppendAndCase) {
  const uint32_t w = FromText(kAEuro);
  const uint32_t euro = CText("\xE2\x82\xAC");
  EXPECT_EQ(Call(ctx, base(), sub_824362C0, w, euro, 0).s32(), 2);
  EXPECT_EQ(Call(ctx, base(), sub_824362C0, w, euro, 2).s32(), 2);
  EXPECT_EQ(Call(ctx, base(), sub_824362C0, w, euro, 3).s32(), -1);
  EXPECT_EQ(Call(ctx, base(), sub_824362C0, w, euro, 4).s32(), -1);
  EXPECT_EQ(Call(ctx, base(), sub_824362C0, w, CText("A"), 1).s32(), -1);

  const uint32_t out = FromText("x");
  Call(ctx, base(), sub_824361E8, out, CText(kAEuro), 2);
  EXPECT_EQ(Text(out), "xA\xC3\xA9");
  Call(ctx, base(), sub_824361E8, out, CText("\xE2\x82"), 5);
  EXPECT_EQ(Text(out), "xA\xC3\xA9") << "a sequence cut by the end is not appended";
  Call(ctx, base(), sub_824361E8, out, CText("yz"), 0);
  EXPECT_EQ(Length(out), 4u);

  const uint32_t mixed = FromText(
      "a\xC3\xA9"
      "b");
  const uint32_t holder = Word();
  Call(ctx, base(), sub_82425C98, holder, mixed);
  Call(ctx, base(), sub_82436598, mixed);
  EXPECT_EQ(Text(mixed),
            "A\xC3\xA9"
            "B");
  EXPECT_EQ(Text(holder),
            "a\xC3\xA9"
            "b");
  Call(ctx, base(), sub_82436418, mixed);
  EXPECT_EQ(Text(mixed),
            "a\xC3\xA9"
            "b");
  // An overlong sequence that decodes to a letter is rewritten as one byte.
  const uint32_t overlong = FromText("\xC1\x81z");
  Call(ctx, base(), sub_82436418, overlong);
  EXPECT_EQ(Text(overlong), "a\x81z");
  // A lead byte whose sequence runs past the text ends the walk: nothing beyond is touched.
  const uint32_t cut = FromText("a\xE0");
  const uint32_t record = Str(cut);
  PlaceBytes(record + 11, "A", 1);  // past the closing NUL, inside the block
  Call(ctx, base(), sub_82436598, cut);
  EXPECT_EQ(U8(record + 11), 'A');
  EXPECT_EQ(Call(ctx, base(), sub_82435E08, cut).u32(), 1u);
}

TEST_F(CharStringOpsTest, SetToOneCharacter) {
  struct Case {
    uint32_t code;
    std::string bytes;
    uint32_t block;
  };
  const Case cases[] = {{0x20AC, "\xE2\x82\xAC", 12},
                        {0x41, "A", 12},
                        {0x1F600, "\xF0\x9F\x98\x80", 16},
                        {0, std::string(1, '\0'), 12}};
  for (const Case& c : cases) {
    const uint32_t w = FromText("old");
    const uint32_t old = Str(w);
    const size_t released = heap_release.count();
    Call(ctx, base(), sub_82436718, w, c.code);
    EXPECT_EQ(heap_release.count(), released + 1);
    EXPECT_EQ(heap_release.calls().back().u32(4), old);
    EXPECT_EQ(sizes.at(Str(w)), c.block) << c.code;
    EXPECT_EQ(Length(w), c.bytes.size());
    EXPECT_EQ(Hash(w), 0u);
    for (size_t i = 0; i <= c.bytes.size(); ++i) {
      EXPECT_EQ(U8(Str(w) + 8 + static_cast<uint32_t>(i)),
                i < c.bytes.size() ? static_cast<uint8_t>(c.bytes[i]) : 0u)
          << c.code;
    }
  }
}

}  // namespace
