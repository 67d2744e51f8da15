// Number texts: integers with the language's prefix and suffix, the UTF-8 forms cut at a whole
// character, times, the text cache's spacing flag and figures in miles or kilometres.
#include <gtest/gtest.h>

#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kTextTable = 0x82825BD0;
constexpr uint32_t kUnitsWord = 0x82825BCC;
constexpr uint32_t kCache = 0x82A53220;
constexpr uint32_t kSpacing = 0x82A5321D;
constexpr uint32_t kTexts = 0x82110000;  // test texts, 0x100 bytes apart
constexpr uint32_t kOut = 0x82120000;

class FigureTextTest : public GuestTest {
 protected:
  FigureTextTest() {
    PlaceU16(0x82697958, ',');  // group separator
    PlaceU16(0x8269795C, '.');  // decimal separator
    PlaceU16(0x82697964, '-');  // minus sign
    PlaceU16(0x82697960, '+');
    const uint8_t marks[5] = {0, 0, 0xC0, 0xE0, 0xF0};
    PlaceBytes(0x82046838, marks, sizeof(marks));
    for (uint32_t d = 0; d < 4; ++d)
      PlaceF32(0x82046840 + 4 * d, d == 0 ? 1.0f : d == 1 ? 10.0f : 100.0f);
    PlaceF32(0x82000B30, 0.0f);
    PlaceU8(kSpacing, 0);
    SetPrefixSuffix(u"<", u">");
    SetSlot(1, u"%1:%2.%3");
    SetSlot(2, u"km");
    SetSlot(3, u"mi");
    SetSlot(4, u"KM");
    SetSlot(6, u"MI");
  }

  uint32_t Text(uint32_t k, std::u16string_view s) {
    const uint32_t a = kTexts + 0x100 * k;
    for (size_t i = 0; i < s.size(); ++i) PlaceU16(a + 2 * i, s[i]);
    PlaceU16(a + 2 * s.size(), 0);
    return a;
  }
  void SetPrefixSuffix(std::u16string_view p, std::u16string_view s) {
    PlaceU32(kTextTable + 40, Text(10, p));
    PlaceU32(kTextTable + 44, Text(11, s));
  }
  void SetSlot(uint32_t slot, std::u16string_view s) {
    PlaceU32(kCache + 4 * (slot - 1), Text(slot, s));
  }
  std::u16string Wide(uint32_t a) const {
    std::u16string s;
    for (uint16_t u; (u = U16(a)) != 0; a += 2) s.push_back(static_cast<char16_t>(u));
    return s;
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }
};

TEST_F(FigureTextTest, IntegersTakeThePrefixGroupedDigitsAndSuffix) {
  struct Case {
    int32_t value;
    std::u16string text;
  };
  const Case cases[] = {{-1234567, u"<-1,234,567>"},
                        {567, u"<567>"},
                        {0, u"<0>"},
                        {-2147483647 - 1, u"<-2,147,483,648>"}};
  for (const Case& c : cases) {
    const uint32_t end = Call(ctx, base(), sub_821F84E0, kOut, c.value).u32();
    EXPECT_EQ(Wide(kOut), c.text);
    EXPECT_EQ(end, kOut + 2 * c.text.size());
    Call(ctx, base(), sub_821F8538, kOut, c.value);
    EXPECT_EQ(Narrow(kOut), std::string(c.text.begin(), c.text.end()));
  }
}

TEST_F(FigureTextTest, Utf8FormsStopAtTheLastWholeCharacterWithin31Bytes) {
  // Prefix of eight two-byte characters, digits, suffix of three-byte characters.
  SetPrefixSuffix(u"éééééééé", u"€€€€€€€€€€€€€€€€€€€€€€€€");
  Call(ctx, base(), sub_821F8538, kOut, -1234567);
  // 16 bytes of prefix, 10 of digits and separators ("-1,234,567"), then one euro sign (3) fits
  // in 31 with 2 to spare; the second would need 32.
  EXPECT_EQ(Narrow(kOut), "éééééééé-1,234,567€");
  EXPECT_EQ(U8(kOut + 29), 0);

  SetSlot(1, u"%1 minutes %2 seconds and %3 hundredths");
  PlaceF32(0x8200FE34, 0.016666668f);
  PlaceF32(0x82036C5C, 60.0f);
  PlaceF32(0x82013430, 100.0f);
  const std::string full = "2 minutes 05 seconds and 50 hundredths";
  Call(ctx, base(), sub_821FE7D8, kOut, 125.5f);
  EXPECT_EQ(Narrow(kOut), full.substr(0, 31));
}

TEST_F(FigureTextTest, TimesFillTheFormatAndNegativeTimesUseTheReplacement) {
  PlaceF32(0x8200FE34, 0.016666668f);
  PlaceF32(0x82036C5C, 60.0f);
  PlaceF32(0x82013430, 100.0f);
  PlaceF64(0x8200F9C0, 3599.99);
  struct Case {
    float time;
    std::u16string text;
  };
  const Case cases[] = {{125.5f, u"2:05.50"}, {9.25f, u"0:09.25"}, {-3.0f, u"59:59.99"}};
  for (const Case& c : cases) {
    Call(ctx, base(), sub_821FE690, kOut, c.time);
    EXPECT_EQ(Wide(kOut), c.text);
    Call(ctx, base(), sub_821FE7D8, kOut, c.time);
    EXPECT_EQ(Narrow(kOut), std::string(c.text.begin(), c.text.end()));
  }
}

TEST_F(FigureTextTest, CacheFillLooksUpSixTextsAndSetsSpacingByLanguage) {
  GuestDouble lookup(0x8210FCF8, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 1; });
  const std::pair<uint32_t, uint8_t> languages[] = {{2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 0}, {0, 0}};
  for (const auto& [language, flag] : languages) {
    PlaceU32(kTextTable + 48, language);
    Call(ctx, base(), sub_821F8400);
    EXPECT_EQ(U8(kSpacing), flag) << language;
  }
  const uint32_t ids[6] = {0x8202B114, 0x82037C04, 0x82037BF8, 0x82037BE4, 0x82037BD4, 0x82037BBC};
  for (uint32_t k = 0; k < 6; ++k) {
    EXPECT_EQ(lookup.calls()[k].u32(3), kTextTable);
    EXPECT_EQ(U32(kCache + 4 * k), ids[k] + 1);
  }
}

TEST_F(FigureTextTest, UnitFiguresFollowTheUnitsWord) {
  PlaceF32(0x82036714, 0.5f);  // to whole miles
  struct Case {
    uint32_t units;
    std::u16string text;
  };
  const Case cases[] = {
      {0, u"617mi"}, {1, u"617mi"}, {2, u"1,234km"}, {3, u"1,234km"}, {0xFFFFFFFF, u"1,234km"}};
  for (const Case& c : cases) {
    PlaceU32(kUnitsWord, c.units);
    const uint32_t end = Call(ctx, base(), sub_821F8590, kOut, 1234.9f).u32();
    EXPECT_EQ(Wide(kOut), c.text) << c.units;
    EXPECT_EQ(end, kOut + 2 * c.text.size());
  }
  PlaceU8(kSpacing, 1);
  Call(ctx, base(), sub_821F8590, kOut, 1234.9f);
  EXPECT_EQ(Wide(kOut), u"1,234\u00A0km");
}

TEST_F(FigureTextTest, ScaledFiguresAndWholeFiguresRoundedInSteps) {
  PlaceF32(0x82036714, 0.5f);      // whole miles
  PlaceF32(0x82036718, 0.25f);     // scaled miles
  PlaceF32(0x8200FDBC, 0.001f);    // scaled kilometres
  PlaceF32(0x825F7A38, 1000.0f);   // mile threshold, one sign
  PlaceF32(0x825F7A3C, 1000.0f);   // mile threshold, both signs
  PlaceF32(0x82036DA8, 5000.0f);   // kilometre upper threshold
  PlaceF32(0x8200FE38, -5000.0f);  // kilometre lower threshold
  PlaceF32(0x8200F984, 100.0f);    // rounding bound and mile step
  PlaceF32(0x8202C7A8, -100.0f);   // lower rounding bound
  PlaceF32(0x82000B30, 0.0f);      // the band's value
  struct Case {
    PPCFunc* routine;
    uint32_t units;
    float v;
    std::u16string text;
  };
  const Case cases[] = {
      {sub_821F8748, 2, 149.9f, u"100km"},
      {sub_821F8748, 2, 150.0f, u"150km"},
      {sub_821F8748, 2, -149.9f, u"-100km"},
      {sub_821F8748, 2, 99.0f, u"0km"},  // inside the band
      {sub_821F8748, 2, 6000.0f, u"6.0KM"},
      {sub_821F8748, 2, -6000.0f, u"-6.0KM"},
      {sub_821F8650, 2, -6000.0f, u"-6,000km"},  // one sign only: stays whole
      {sub_821F8650, 2, 6000.0f, u"6.0KM"},
      {sub_821F8650, 0, 1200.0f, u"300.0MI"},
      {sub_821F8650, 0, -1200.0f, u"-600mi"},
      {sub_821F8748, 0, -1200.0f, u"-300.0MI"},
      {sub_821F8748, 1, 700.0f, u"700mi"},  // 350 whole miles, q = 7, step 100 x 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    PlaceU32(kUnitsWord, c.units);
    Call(ctx, base(), c.routine, kOut, c.v);
    EXPECT_EQ(Wide(kOut), c.text);
  }
}

}  // namespace
