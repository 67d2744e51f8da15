// The movie runtime's callbacks: the table the front-end set-up fills, text fields with screen
// texts, localised texts and converted plain texts, the value update of placed objects and the
// definition lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kData = 0x82A538C0;
constexpr uint32_t kFields = 0x82A556E0;
constexpr uint32_t kDef = 0x82600000;
constexpr uint32_t kTexts = 0x82610000;

class RuntimeCallbackTest : public GuestTest {
 protected:
  RuntimeCallbackTest() {
    Call(ctx, base(), sub_82203630, kData);
    PlaceU32(0x825F7A30, 0x40000000);  // margins 2 and 3
    PlaceU32(0x825F7A34, 0x40400000);
    PlaceU32(kDef + 4, 0x41200000);  // box 10, 20 .. 110, 70
    PlaceU32(kDef + 8, 0x41A00000);
    PlaceU32(kDef + 12, 0x42DC0000);
    PlaceU32(kDef + 16, 0x428C0000);
    PlaceU32(kDef + 76, 4);
    PlaceF32(kDef + 72, 12.0f);
    PlaceU32(kDef + 88, 0x400);
    PlaceBytes(0x82037C8C, "title", 6);
    PlaceBytes(0x82037C84, "large", 6);
    PlaceBytes(0x82037C7C, "bold", 5);
    PlaceBytes(0x82037C74, "wrap", 5);
    PlaceBytes(0x82037C68, "drawn", 6);
  }

  void Text(const std::string& t) {
    PlaceBytes(kTexts, t.c_str(), t.size() + 1);
    PlaceU32(kDef + 84, kTexts);
  }
  std::string Shown(uint32_t record) const {
    std::string s;
    for (uint32_t a = U32(record + 40); U16(a) != 0; a += 2) s.push_back(static_cast<char>(U16(a)));
    return s;
  }

  GuestDouble init{0x821F5498};
  GuestDouble release_layout{0x821F6310};
  GuestDouble colour{0x821F5168, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r3.u32 ^ 0xFF; }};
  uint32_t heap_next = 0x82700000;
  GuestDouble heap{0x823478D8, [this](PPCContext& c, uint8_t*) {
                     c.r3.u64 = heap_next;
                     if (heap_next) heap_next += c.r4.u32;
                   }};
  GuestDouble localised{0x8210FCF8, [](PPCContext& c, uint8_t* b) {
                          rex::StoreU16(b, 0x82720000, 'L');
                          rex::StoreU16(b, 0x82720002, 0);
                          c.r3.u64 = 0x82720000;
                        }};
  // UTF-8 to UTF-16 for the test's ASCII texts: r3 source, r4 destination, r5 size in units.
  GuestDouble widen{0x82361D08, [](PPCContext& c, uint8_t* b) {
                      uint32_t n = 0;
                      for (; n + 1 < c.r5.u32 && rex::LoadU8(b, c.r3.u32 + n) != 0; ++n)
                        rex::StoreU16(b, c.r4.u32 + 2 * n, rex::LoadU8(b, c.r3.u32 + n));
                      rex::StoreU16(b, c.r4.u32 + 2 * n, 0);
                    }};
  int32_t lines = 3;
  GuestDouble layout{0x82359570, [this](PPCContext& c, uint8_t*) { c.r3.u64 = lines; }};
  GuestDouble finish{0x823594D8};
};

TEST_F(RuntimeCallbackTest, SetUpFillsTheCallbackTableAndResetsTheData) {
  const std::pair<uint32_t, uint32_t> words[] = {
      {0, 0x821F5FF0},  {2, 0x821F6008},  {3, 0x8212BB98},  {8, 0x821FF408},  {11, 0x821FF4C0},
      {13, 0x82103ED8}, {18, 0x821FCD30}, {23, 0x821FCDE0}, {24, 0x821FF500}, {29, 0x822031F8},
      {30, 0x820FC018}, {31, 0x82103ED8}, {37, 0x821F66B0}};
  for (const auto& [k, f] : words) EXPECT_EQ(U32(0x82D39838 + 4 * k), f) << k;
  EXPECT_EQ(init.calls()[0].u32(3), kData);
  EXPECT_EQ(U32(kData + 22344), kData + 5608);
  EXPECT_EQ(U32(kData + 22340), kData + 5608);
  EXPECT_EQ(U32(kData + 22348), 1u);
  EXPECT_EQ(U8(kData + 22400), 1);
  EXPECT_EQ(U8(kData + 22401), 1);
}

TEST_F(RuntimeCallbackTest, FieldTextsByKindOfText) {
  // The shown screen's texts hold "name".
  PlaceBytes(0x82630000, "name", 5);
  PlaceU16(0x82630100, 'S');
  PlaceU16(0x82630102, 0);
  PlaceU32(kData + 5608, 0x82630000);
  PlaceU32(kData + 5612, 0x82630100);
  PlaceU8(kData + 5608 + 256, 1);
  struct Case {
    std::string text, shown;
    bool converted;
  };
  const Case cases[] = {
      {"$name", "S", false},   // a screen text wins
      {"$other", "L", false},  // not a screen text: the localised text of that id
      {"$123", "$123", true},  // no letter: plain text
      {"_Hello", "Hello", true}, {"_", "_", true}, {"Plain", "Plain", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text(c.text);
    const uint32_t record = Call(ctx, base(), sub_821FCD30, kDef).u32();
    ASSERT_NE(record, 0u);
    EXPECT_EQ(Shown(record), c.shown);
    EXPECT_EQ(U32(record + 64), c.converted ? U32(record + 40) : 0u);
  }
  EXPECT_EQ(localised.calls()[0].u32(4), kTexts + 1);
  // A failed allocation leaves the field without text.
  heap_next = 0;
  Text("Plain");
  const uint32_t record = Call(ctx, base(), sub_821FCD30, kDef).u32();
  EXPECT_EQ(U32(record + 40), 0u);
  EXPECT_EQ(U32(record + 64), 0u);
}

TEST_F(RuntimeCallbackTest, FieldSetUpPlacesStylesAndLaysOut) {
  Text("Plain");
  PlaceBytes(0x82640000, "font large drawn", 17);
  PlaceU32(kDef, 0x82640000);
  PlaceU32(kDef + 44, 0x1234);
  PlaceU32(kDef + 96, 0x10);
  PlaceU32(0x82825BD0 + 24, 0xA);
  PlaceU32(0x82825BD0 + 32, 0xB);
  PlaceU32(0x82825BD0 + 36, 0xC);
  PlaceU32(0x82036DA8, 0x3F000000);
  const uint32_t record = Call(ctx, base(), sub_821FCD30, kDef).u32();
  EXPECT_EQ(record, kFields);
  EXPECT_EQ(U32(record), record + 8);
  EXPECT_EQ(U32(record + 8), 0x1234u ^ 0xFF);
  EXPECT_EQ(F32(record + 24), 12.0f);
  EXPECT_EQ(F32(record + 28), 23.0f);
  EXPECT_EQ(F32(record + 32), 96.0f);  // 110 - 12 - 2
  EXPECT_EQ(F32(record + 36), 44.0f);  // 70 - 23 - 3
  EXPECT_EQ(U32(record + 44), 0xBu);
  EXPECT_EQ(U16(record + 60), 0x8 | 0x1 | 0x10);
  EXPECT_EQ(U32(record + 52), 0x8218FD58u);
  EXPECT_EQ(U8(record + 62), 0);
  // The line limit 4 is above the 3 lines laid out: laid out again with 2.
  ASSERT_EQ(layout.count(), 2u);
  EXPECT_EQ(layout.calls()[0].u32(4), 3u);
  EXPECT_EQ(layout.calls()[1].u32(4), 2u);
  EXPECT_EQ(U32(kDef + 28), 3u);
  // Kind 0 without fixed sides grows with its text.
  EXPECT_EQ(F32(kDef + 12), 108.0f);
  EXPECT_EQ(F32(kDef + 16), 23.0f + 12.0f * 3);
  EXPECT_EQ(U32(kDef + 32), 0x3F000000u);
  EXPECT_EQ(F32(kDef + 64), 96.0f);
  EXPECT_EQ(release_layout.count(), 0u);  // the layout state has bit 0x400

  // The 200 records run out.
  for (uint32_t i = 1; i < 200; ++i) ASSERT_NE(Call(ctx, base(), sub_821FCD30, kDef).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_821FCD30, kDef).u32(), 0u);
}

TEST_F(RuntimeCallbackTest, ValueUpdateAndDefinitionLookups) {
  const uint32_t object = 0x82650000, dict = 0x82650100, entries = 0x82650200;
  PlaceU32(object + 20, dict);
  PlaceU32(dict + 8, 2);
  PlaceU32(dict + 12, entries);
  const uint32_t defs[2] = {0x82651000, 0x82652000};
  for (uint32_t i = 0; i < 2; ++i) {
    rex::StoreU64(base(), entries + 16 * i, 0x100 + i);
    PlaceU32(entries + 16 * i + 8, defs[i]);
    const uint32_t items = defs[i] + 0x100;
    PlaceU32(defs[i], items);
    PlaceU16(defs[i] + 4, 2);
    for (uint32_t k = 0; k < 2; ++k) {
      const uint32_t placed = defs[i] + 0x200 + 0x40 * k;
      PlaceU32(items + 12 * k + 4, k == 0 || i == 1 ? 1 : 2);
      PlaceU32(items + 12 * k + 8, placed);
      PlaceU32(placed + 36, 7);
      PlaceU32(placed + 32, 0);
    }
  }
  Call(ctx, base(), sub_821FCDE0, object, 7u, 99u);
  EXPECT_EQ(U32(defs[0] + 0x200 + 32), 99u);
  EXPECT_EQ(U32(defs[0] + 0x240 + 32), 0u);  // not a placed object
  EXPECT_EQ(U32(defs[1] + 0x200 + 32), 99u);
  EXPECT_EQ(U32(defs[1] + 0x240 + 32), 99u);

  GuestDouble packed(0x823471D8, [](PPCContext& c, uint8_t* b) {
    c.r3.u64 = 0x100 + std::stoul(reinterpret_cast<const char*>(rex::GuestToHost(b, c.r3.u32)));
  });
  PlaceBytes(0x82013424, "%d", 3);
  EXPECT_EQ(Call(ctx, base(), sub_821FF500, object, 1).u32(), defs[1]);
  EXPECT_EQ(Call(ctx, base(), sub_821FF500, object, 5).u32(), 0u);
  PlaceU32(dict + 8, 0);
  EXPECT_EQ(Call(ctx, base(), sub_821FF500, object, 0).u32(), 0u);
}

}  // namespace
