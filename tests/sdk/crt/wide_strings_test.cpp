// The C runtime's UTF-16 routines: comparisons (units unsigned, the bounded one within its
// count), length and copies, and texts that run into the end of guest memory.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "sdk/crt/crt_test.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CrtTest;
using morvane::test::Sign;
using rex::ppc::Call;
using rex::runtime::GuestFault;

using WideStringsTest = CrtTest;

struct WidePair {
  std::u16string a, b;
};

// Units above 0x7FFF sort after ASCII (unsigned), case matters, and a prefix sorts first.
const WidePair kPairs[] = {{u"", u""},
                           {u"a", u""},
                           {u"", u"a"},
                           {u"Save 1", u"Save 1"},
                           {u"Save 1", u"Save 2"},
                           {u"save", u"Save"},
                           {u"ab", u"abc"},
                           {u"abc", u"ab"},
                           {u"\u00E9", u"e"},
                           {u"\uFF21", u"A"},
                           {u"A", u"\u8000"},
                           {u"x\uFFFF", u"x\u0001"}};

// The reference: the zero-terminated texts compared as char16_t strings, first n units.
int Reference(const std::u16string& a, const std::u16string& b, size_t n) {
  return Sign(std::u16string_view(a).substr(0, n).compare(std::u16string_view(b).substr(0, n)));
}

TEST_F(WideStringsTest, ComparisonsOrderUnitsUnsigned) {
  for (const auto& [a, b] : kPairs) {
    SCOPED_TRACE(std::string(a.begin(), a.end()) + " | " + std::string(b.begin(), b.end()));
    const uint32_t ta = Wide(a), tb = Wide(b);
    EXPECT_EQ(Sign(Call(ctx, base(), sub_825A11B0, ta, tb).s32()), Reference(a, b, 1000));
    for (uint32_t n : {0u, 1u, 2u, 5u, 42u}) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Sign(Call(ctx, base(), sub_825A11F8, ta, tb, n).s32()), Reference(a, b, n));
    }
  }
}

// The display names compared at most 42 characters: a difference after the 42nd is not seen, and
// nothing past the count is read.
TEST_F(WideStringsTest, BoundedCompareStopsAtItsCount) {
  const std::u16string name(42, u'N');
  EXPECT_EQ(Call(ctx, base(), sub_825A11F8, Wide(name + u"A"), Wide(name + u"B"), 42u).s32(), 0);
  EXPECT_NE(Call(ctx, base(), sub_825A11F8, Wide(name + u"A"), Wide(name + u"B"), 43u).s32(), 0);
  const uint32_t top = WideAtTop(u"Name");
  EXPECT_EQ(Call(ctx, base(), sub_825A11F8, top, Wide(u"Name"), 4u).s32(), 0);
  EXPECT_THROW(Call(ctx, base(), sub_825A11F8, top, Wide(u"Name"), 5u), GuestFault);
}

TEST_F(WideStringsTest, LengthAndCopies) {
  const std::u16string text = u"Sk\u00E4rvel";
  const uint32_t t = Wide(text);
  EXPECT_EQ(Call(ctx, base(), sub_8259DE20, t).u32(), 7u);
  EXPECT_EQ(Call(ctx, base(), sub_8259DE20, Wide(u"")).u32(), 0u);

  const uint32_t copy = Buffer(32);
  EXPECT_EQ(Call(ctx, base(), sub_8259DBB0, copy, t).u32(), copy);
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(U16(copy + 2 * i), text[i]);
  EXPECT_EQ(U16(copy + 14), 0u);
  EXPECT_EQ(U8(copy + 16), CrtTest::kJunk);

  // wcsncpy pads to the count with zero units, or stops unterminated at it.
  const uint32_t padded = Buffer(32);
  EXPECT_EQ(Call(ctx, base(), sub_8259DDC0, padded, Wide(u"ab"), 5u).u32(), padded);
  EXPECT_EQ(Bytes(padded, 11), std::string("\0a\0b\0\0\0\0\0\0", 10) + char(CrtTest::kJunk));
  const uint32_t cut = Buffer(32);
  Call(ctx, base(), sub_8259DDC0, cut, t, 3u);
  EXPECT_EQ(Bytes(cut, 7), std::string("\0S\0k\0\xE4", 6) + char(CrtTest::kJunk));
}

TEST_F(WideStringsTest, UnterminatedTextsAtTheTopOfMemoryFault) {
  const uint32_t top = WideAtTop(u"runaway");
  const uint32_t ok = Wide(u"runaway");
  EXPECT_THROW(Call(ctx, base(), sub_8259DE20, top), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_825A11B0, ok, top), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259DBB0, Buffer(32), top), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259DDC0, Buffer(32), top, 8u), GuestFault);
  // An odd address whose last unit would need a byte past the end of memory.
  PlaceU8(0xFFFFFFFF, 0);
  EXPECT_THROW(Call(ctx, base(), sub_8259DE20, 0xFFFFFFFDu), GuestFault);
}

}  // namespace
