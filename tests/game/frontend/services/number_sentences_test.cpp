// Number sentences: two numbers in the game's number format and up to two texts put into a
// UTF-16 pattern, in the three orders of the three formatters.
#include "menu_native_fixture.h"

namespace {

using namespace menu_native_test;

constexpr uint32_t kFormat = 0x82046710;

class NumberSentenceTest : public MenuNativeTest {
 protected:
  NumberSentenceTest() {
    PlaceTextTables();
    Format("%d");
    output = Junk(512);
  }
  void Format(const std::string& f) { PlaceBytes(kFormat, f.c_str(), f.size() + 1); }
  uint32_t Wide(const std::u16string& text) {
    const uint32_t a = Alloc(2 * static_cast<uint32_t>(text.size() + 1), 2);
    for (size_t i = 0; i <= text.size(); ++i)
      PlaceU16(a + 2 * static_cast<uint32_t>(i), i < text.size() ? text[i] : 0);
    return a;
  }
  std::u16string WideAt(uint32_t a) const {
    std::u16string s;
    for (; U16(a) != 0; a += 2) s.push_back(static_cast<char16_t>(U16(a)));
    return s;
  }
  uint32_t Word(uint32_t v) {
    const uint32_t a = Alloc(4, 4);
    PlaceU32(a, v);
    return a;
  }
  uint32_t output = 0;
};

TEST_F(NumberSentenceTest, EachFormatterFillsItsPlaceholdersInItsOrder) {
  const uint32_t pattern = Wide(u"[%1|%2|%3|%4]");
  const uint32_t pattern3 = Wide(u"[%1|%2|%3]");
  const uint32_t wide = Wide(u"Kai");
  const uint32_t bytes = CText(
      "R\xc3\xad"
      "a");
  struct Case {
    const char* name;
    PPCFunc* formatter;
    uint32_t pattern;
    uint32_t a3, a4, a5, a6;
    std::u16string expected;
  };
  for (const Case& c : {
           Case{"numbers then text", sub_821AAF18, pattern3, Word(12),
                Word(static_cast<uint32_t>(-7)), Word(wide), 0, u"[12|-7|Kai]"},
           {"numbers then no text", sub_821AAF18, pattern3, Word(0), Word(99), Word(0), 0,
            u"[0|99|]"},
           {"text, numbers, text", sub_821AAFE0, pattern, wide, Word(1), Word(2), Word(wide),
            u"[Kai|1|2|Kai]"},
           {"no text first", sub_821AAFE0, pattern, 0, Word(1), Word(2), Word(0), u"[|1|2|]"},
           {"UTF-8 text, numbers, text", sub_821AB0C8, pattern, Word(bytes), Word(3), Word(4),
            Word(wide), u"[R\u00eda|3|4|Kai]"},
           {"pattern without %3", sub_821AB0C8, Wide(u"%2-%1"), Word(bytes), Word(3), Word(4),
            Word(0), u"3-R\u00eda"},
       }) {
    Call(ctx, base(), c.formatter, output, c.pattern, c.a3, c.a4, c.a5, c.a6);
    EXPECT_EQ(WideAt(output), c.expected) << c.name;
  }
}

TEST_F(NumberSentenceTest, ANumberTextIsCutToThirtyCharacters) {
  Format("%-33d");
  Call(ctx, base(), sub_821AAF18, output, Wide(u"<%1><%2>"), Word(5), Word(6), Word(0));
  const std::u16string pad(29, u' ');
  EXPECT_EQ(WideAt(output), u"<5" + pad + u"><6" + pad + u">");
}

}  // namespace
