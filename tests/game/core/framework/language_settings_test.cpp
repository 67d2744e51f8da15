// Language-dependent separators, amount texts and the storage controller's language text; the
// slot lookups and the packed-name texts.
#include <gtest/gtest.h>

#include <string>

#include "game/core/framework/framework_fixture.h"

namespace {

using namespace framework_test;

constexpr uint32_t L = 0x82825BD0;  // `StartupLoader`
constexpr uint32_t kFallback = 0x82012FD8;

class LanguageSettingsTest : public FrameworkTest {};

TEST_F(LanguageSettingsTest, SeparatorsAmountTextsAndControllerTextFollowTheCode) {
  const uint32_t controller_text = Alloc(32);
  Returns(0x82362FA0, controller_text);
  Quiet({0x823622F0});
  const uint32_t texts[14] = {0x820135F8, 0x820135F8, 0x820135E0, 0x820135CC, 0x820135B8,
                              0x820135A0, 0x82013588, 0x82013574, 0,          0x8201355C,
                              0x82013548, 0x82013530, 0x82013518, 0x82013504};
  for (uint32_t i = 0; i < 14; ++i) {
    if (texts[i] && i != 1) PlaceText(texts[i], "LANG" + std::to_string(i));
  }
  struct Case {
    int32_t code;
    uint32_t group, decimal, prefix, suffix;
    uint8_t style;
    const char* language;  // nullptr: nothing is copied
  };
  const Case cases[] = {
      {0, 44, 46, 0x82012F88, 0x82012F9C, 1, "LANG0"},
      {1, 44, 46, 0x82012F88, 0x82012F9C, 1, "LANG0"},
      {2, 0, 46, 0x82012F88, 0x82012F9C, 1, "LANG2"},
      {3, 46, 44, 0x82012F9C, 0x82012F94, 0, "LANG3"},
      {4, 160, 44, 0x82012F9C, 0x82012F94, 0, "LANG4"},
      {6, 46, 44, 0x82012F8C, 0x82012F9C, 1, "LANG6"},
      {8, 44, 46, 0x82012F88, 0x82012F9C, 1, nullptr},
      {10, 46, 44, 0x82012F8C, 0x82012F9C, 1, "LANG10"},
      {12, 160, 44, 0x82012F9C, 0x82012F94, 0, "LANG12"},
      {13, 46, 44, 0x82012F9C, 0x82012F94, 0, "LANG13"},
      {14, 44, 46, 0x82012F88, 0x82012F9C, 1, nullptr},
      {-1, 44, 46, 0x82012F88, 0x82012F9C, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    PlaceU32(L + 48, static_cast<uint32_t>(c.code));
    Run(sub_82104868, L);
    EXPECT_EQ(Calls(0x823622F0).back().u32(3), c.group);
    EXPECT_EQ(Calls(0x823622F0).back().u32(4), c.decimal);
    Run(sub_821048F0, L);
    EXPECT_EQ(U32(L + 40), c.prefix);
    EXPECT_EQ(U32(L + 44), c.suffix);
    EXPECT_EQ(U8(L + 52), c.style);
    PlaceText(controller_text, "UNCHANGED");
    Run(sub_82105F28, 0x828CC5A0u);
    EXPECT_EQ(Read8(controller_text), c.language ? c.language : "UNCHANGED");
  }
}

TEST_F(LanguageSettingsTest, SlotLookupFallsBackForMissingOrEmptyTexts) {
  const uint32_t tables[2] = {0x40000100, 0x40000200};
  PlaceU32(L + 8, tables[0]);
  PlaceU32(L + 12, tables[1]);
  const uint32_t found = Text16("FOUND"), empty = Text16("");
  Returns(0x82351298, 0xC0FFEE);
  struct Case {
    uint32_t slot, entry, text, present;
  };
  for (const Case& c :
       {Case{1, found, found, 1}, Case{0, empty, kFallback, 1}, Case{1, 0, kFallback, 0}}) {
    Returns(0x82361B70, c.entry);
    const uint32_t id = Text8("ID_TEXT");
    EXPECT_EQ(Run(sub_821049B0, L, c.slot, id) & 0xFFFFFFFF, c.text);
    EXPECT_EQ(Calls(0x82351298).back().u32(3), id);
    EXPECT_EQ(Calls(0x82361B70).back().u32(3), tables[c.slot]);
    EXPECT_EQ(Calls(0x82361B70).back().u32(4), 0xC0FFEEu);
    EXPECT_EQ(Run(sub_82104A20, L, c.slot, id) & 0xFFFFFFFF, c.present);
  }
  PlaceU32(L + 20, 0x1234);
  EXPECT_EQ(Run(sub_82104B40, L, 1u) & 0xFFFFFFFF, 0x1234u);
  PlaceU32(0x82012F74, 0x5678);
  EXPECT_EQ(Run(sub_82104B50, 0u, 1u) & 0xFFFFFFFF, 0x5678u);
  EXPECT_EQ(Run(sub_82104858) & 0xFFFFFFFF, kFallback);
}

TEST_F(LanguageSettingsTest, PackedNamesAreFormattedFromTheirDecodedCharacters) {
  // The decoder writes "ABCDEFGHIJ" and removes the two trailing blanks.
  On(0x82347540, [](PPCContext& c, uint8_t* b) {
    const char text[13] = "ABCDEFGHIJ\0\0";
    for (uint32_t i = 0; i < 13; ++i) rex::StoreU8(b, c.r4.u32 + i, text[i]);
  });
  PlaceText(0x82013488, "%c%c%c%c-%d-%d");
  PlaceText(0x82013410, "<%s>");
  const uint32_t out = Alloc(64);
  Run(sub_82104A80, 0u, 0x123456789ABCDEF0ull, out);
  EXPECT_EQ(Calls(0x82347540)[0].arg(3), 0x123456789ABCDEF0ull);
  EXPECT_EQ(Read8(out), "CDEF-0-0");
  Run(sub_82104AF8, 0u, 0x1ull, out);
  EXPECT_EQ(Read8(out), "<ABCDEFGHIJ>");
}

}  // namespace
