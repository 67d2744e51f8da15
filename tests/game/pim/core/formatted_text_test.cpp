// Formatted movie strings (growing the room until the text fits), URL escaping and unescaping
// over tables, and name=value pairs.
#include "string_fixture.h"

namespace {

using namespace pim;
using pim_test::kEmpty;
using pim_test::MovieStringTest;
using rex::ppc::Call;

class FormattedTextTest : public MovieStringTest {
 protected:
  void SetUp() override {
    MovieStringTest::SetUp();
    PlaceBytes(0x820549A4, "%%%02X", 7);
  }
  uint32_t CText(const std::string& text) {
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size() + 1));
    PlaceBytes(t, text.c_str(), text.size() + 1);
    return t;
  }
};

TEST_F(FormattedTextTest, FormatReplacesAndAppendsGrowingUntilItFits) {
  const uint32_t w = FromText("");
  Call(ctx, base(), sub_82436998, w, CText("%d"), 42u);
  EXPECT_EQ(Text(w), "42");
  EXPECT_EQ(Length(w), 2u);
  const std::string long_text(40, 'q');
  Call(ctx, base(), sub_82436998, w, CText("<%s>"), CText(long_text));
  EXPECT_EQ(Text(w), "<" + long_text + ">");
  EXPECT_EQ(Hash(w), 0u);

  const uint32_t shared = FromText("ab");
  const uint32_t holder = Word();
  Call(ctx, base(), sub_82425C98, holder, shared);
  Call(ctx, base(), sub_82434DB0, shared, CText("-%d-%s"), 7u, CText(long_text));
  EXPECT_EQ(Text(shared), "ab-7-" + long_text);
  EXPECT_EQ(Length(shared), 45u);
  EXPECT_EQ(Text(holder), "ab");
}

TEST_F(FormattedTextTest, EscapeAndUnescapeOverTables) {
  struct Case {
    std::string text, expected;
  };
  const Case escapes[] = {{"Abc019", "Abc019"}, {"a b", "a%20b"}, {"\xC3\xA9!", "%C3%A9%21"}};
  for (const Case& c : escapes) {
    const uint32_t w = FromText(c.text);
    Call(ctx, base(), sub_824377C0, w);
    EXPECT_EQ(Text(w), c.expected) << c.text;
  }
  const Case unescapes[] = {{"a+b%41", "a bA"}, {"%zz", "z"},  {"100%", "100%"},
                            {"x%4", "x\x04"},   {"%00y", "y"}, {"%4g", "\x04"}};
  for (const Case& c : unescapes) {
    const uint32_t w = FromText(c.text);
    Call(ctx, base(), sub_824379A0, w);
    EXPECT_EQ(Text(w), c.expected) << c.text;
    EXPECT_EQ(Length(w), c.expected.size()) << c.text;
  }
  EXPECT_EQ(Call(ctx, base(), sub_82437930, uint32_t{'4'}, uint32_t{'1'}).u32(), 0x41u);
  EXPECT_EQ(Call(ctx, base(), sub_82437930, uint32_t{'z'}, uint32_t{'q'}).u32(), uint32_t{'q'});
}

TEST_F(FormattedTextTest, NameValuePairs) {
  const uint32_t list = CText("a=1&b%20c=x+y&x=y=z&bare");
  const uint32_t name = FromText("old"), value = FromText("old");
  uint32_t p = Call(ctx, base(), sub_82437B18, 0u, list, name, value).u32();
  EXPECT_EQ(Text(name), "a");
  EXPECT_EQ(Text(value), "1");
  EXPECT_EQ(p, list + 4);
  p = Call(ctx, base(), sub_82437B18, 0u, p, name, value).u32();
  EXPECT_EQ(Text(name), "b c");
  EXPECT_EQ(Text(value), "x y");
  p = Call(ctx, base(), sub_82437B18, 0u, p, name, value).u32();
  EXPECT_EQ(Text(name), "x=y");
  EXPECT_EQ(Text(value), "z");
  p = Call(ctx, base(), sub_82437B18, 0u, p, name, value).u32();
  EXPECT_EQ(p, 0u) << "a pair without '='";
  EXPECT_EQ(Str(name), kEmpty);
  EXPECT_EQ(Str(value), kEmpty);
  const uint32_t last = CText("k=v");
  EXPECT_EQ(Call(ctx, base(), sub_82437B18, 0u, last, name, value).u32(), last + 3);
  EXPECT_EQ(Call(ctx, base(), sub_82437B18, 0u, 0u, name, value).u32(), 0u);
}

}  // namespace
