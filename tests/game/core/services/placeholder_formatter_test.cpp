// The placeholder formatter over a table of templates and texts: markers, escapes, null texts
// and "%5".."%9" ending the output, with nothing written past the result's terminator.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint8_t kGuard = 0xEE;
constexpr uint32_t kOutputBytes = 256;

class PlaceholderFormatterTest : public GuestTest {
 protected:
  PlaceholderFormatterTest() {
    out_ = Alloc(kOutputBytes);
    template_ = Alloc(256);
    for (uint32_t& t : texts_) t = Alloc(64);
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
  uint32_t out_ = 0;
  uint32_t template_ = 0;
  uint32_t texts_[4] = {};
};

TEST_F(PlaceholderFormatterTest, FillsMarkersOverATableOfTemplates) {
  constexpr const char16_t* kNull = nullptr;
  struct Case {
    std::u16string format;
    const char16_t* texts[4];  // nullptr: the argument is 0
    std::u16string result;
  };
  const Case cases[] = {
      {u"", {}, u""},
      {u"plain text", {}, u"plain text"},
      {u"%%", {}, u"%"},
      {u"%%1", {u"A"}, u"%1"},
      {u"100%", {}, u"100"},
      {u"%x", {}, u"x"},
      {u"%0", {}, u"0"},
      {u"%1 and %1", {u"A"}, u"A and A"},
      {u"%2 %1", {u"one", u"two"}, u"two one"},
      {u"%1%2%3%4", {u"a", u"bb", u"ccc", u"dddd"}, u"abbcccdddd"},
      {u"[%1]", {u"%2"}, u"[%2]"},  // inserted texts are not scanned
      {u"x%1y", {u""}, u"xy"},
      {u"Hello %1!", {kNull}, u"Hello "},
      {u"%1 then %2 rest", {u"A", kNull}, u"A then "},
      {u"ab%5cd", {}, u"ab"},
      {u"ab%9cd", {}, u"ab"},
      {u"\u00E9%1\uFF05", {u"\u20AC"}, u"\u00E9\u20AC\uFF05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format.begin(), c.format.end()));
    for (uint32_t i = 0; i < kOutputBytes; ++i) PlaceU8(out_ + i, kGuard);
    PlaceText(template_, c.format);
    uint32_t args[4];
    for (int i = 0; i < 4; ++i) {
      if (c.texts[i] == nullptr) {
        args[i] = 0;
      } else {
        PlaceText(texts_[i], c.texts[i]);
        args[i] = texts_[i];
      }
    }
    const uint32_t end =
        Call(ctx, base(), sub_8236B2F8, out_, template_, args[0], args[1], args[2], args[3]).u32();
    EXPECT_EQ(Text(out_), c.result);
    EXPECT_EQ(end, out_ + 2 * c.result.size());
    for (uint32_t i = 2 * c.result.size() + 2; i < kOutputBytes; ++i) {
      ASSERT_EQ(U8(out_ + i), kGuard) << i;
    }
  }
}

TEST_F(PlaceholderFormatterTest, UnusedNullMarkersAreNeverRead) {
  // Texts the template does not name may be 0, and a marker past an end is never reached.
  PlaceText(template_, u"%3:%5%1");
  PlaceText(texts_[2], u"C");
  const uint32_t end =
      Call(ctx, base(), sub_8236B2F8, out_, template_, 0u, 0u, texts_[2], 0u).u32();
  EXPECT_EQ(Text(out_), u"C:");
  EXPECT_EQ(end, out_ + 4);
}

}  // namespace
