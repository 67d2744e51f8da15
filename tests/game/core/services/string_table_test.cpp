// The system string table: conversion of a little-endian table's texts in place (and never
// outside its buffer), lookup by id through the id index or by string number in the current
// language, and the load into the storage manager's buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kTableHolder = 0x82D2AE44;

// Builds a table image: two languages of three strings, an id index {10 -> 2, 300 -> 0,
// 65535 -> 1}.
std::vector<uint8_t> TableImage(bool indexed) {
  std::vector<uint8_t> t(1024, 0);
  auto le16 = [&](uint32_t at, uint32_t v) {
    t[at] = v & 0xFF;
    t[at + 1] = (v >> 8) & 0xFF;
  };
  auto le32 = [&](uint32_t at, uint32_t v) {
    le16(at, v & 0xFFFF);
    le16(at + 2, v >> 16);
  };
  le32(4, 0x200);
  t[8] = indexed ? 1 : 0;
  le16(12, 2);
  le16(14, 1);
  le32(16, 0x40);
  le32(20, 0x100);
  const char* texts[2][3] = {{"AB", "CDE", ""}, {"xy", "z", "wv"}};
  for (uint32_t l = 0; l < 2; ++l) {
    const uint32_t block = l == 0 ? 0x40 : 0x100;
    le32(block + 12, 3);
    uint32_t at = 0x40;
    for (uint32_t s = 0; s < 3; ++s) {
      le32(block + 16 + 4 * s, at);
      for (const char* c = texts[l][s]; *c; ++c, at += 2) le16(block + at, *c);
      le16(block + at, 0);
      at += 2;
    }
  }
  le32(0x200 + 8, 3);
  const uint32_t pairs[3][2] = {{10, 2}, {300, 0}, {65535, 1}};
  for (uint32_t i = 0; i < 3; ++i) {
    le16(0x200 + 16 + 4 * i, pairs[i][0]);
    le16(0x200 + 18 + 4 * i, pairs[i][1]);
  }
  return t;
}

class StringTableTest : public GuestTest {
 protected:
  StringTableTest() { table_ = Alloc(32768); }
  void Place(const std::vector<uint8_t>& image) { PlaceBytes(table_, image.data(), image.size()); }
  std::string Text(uint32_t at) const {
    std::string s;
    while (U16(at + 2 * s.size()) != 0) s.push_back(static_cast<char>(U16(at + 2 * s.size())));
    return s;
  }
  uint32_t table_ = 0;
};

TEST_F(StringTableTest, ConversionSwapsEveryText) {
  Place(TableImage(true));
  // 'AB' as 41 00 42 00 00 00 becomes 00 41 00 42 00 00.
  const uint32_t ab = table_ + 0x40 + 0x40;
  Call(ctx, base(), sub_82423878, table_, 0u);
  EXPECT_EQ(U8(ab), 0x41);
  EXPECT_EQ(U8(ab + 1), 0x00);
  Call(ctx, base(), sub_82423878, table_, 1u);
  const uint8_t expected[6] = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U8(ab + i), expected[i]) << i;
  EXPECT_EQ(Text(table_ + 0x100 + 0x40), "xy");
  EXPECT_EQ(U8(table_ + 0x200 + 16), 10) << "the id index stays little-endian";
}

TEST_F(StringTableTest, ConversionStaysWithinTheBuffer) {
  std::vector<uint8_t> image = TableImage(false);
  // The second language's third string points past the 32 KB buffer.
  const uint32_t offset = 32768 - 0x100 + 4;
  image[0x100 + 16 + 8] = offset & 0xFF;
  image[0x100 + 16 + 9] = (offset >> 8) & 0xFF;
  Place(image);
  const uint32_t after = table_ + 32768;
  PlaceU32(after, 0x41004200);
  PlaceU32(after + 4, 0x43004400);
  Call(ctx, base(), sub_82423878, table_, 1u);
  EXPECT_EQ(U32(after), 0x41004200u);
  EXPECT_EQ(U32(after + 4), 0x43004400u);
  EXPECT_EQ(Text(table_ + 0x100 + 0x40), "xy");
}

TEST_F(StringTableTest, LookupInTheCurrentLanguage) {
  struct Case {
    bool indexed;
    uint32_t id;
    const char* text;  // nullptr: 0
  };
  const Case cases[] = {
      {true, 10, "wv"},    {true, 300, "xy"},   {true, 65535, "z"},
      {true, 11, nullptr}, {true, 2, nullptr},  {false, 0, "xy"},
      {false, 2, "wv"},    {false, 3, nullptr}, {false, 0xFFFFFFFF, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.indexed << " " << c.id);
    Place(TableImage(c.indexed));
    Call(ctx, base(), sub_82423878, table_, 1u);
    PlaceU32(kTableHolder, table_);
    const uint32_t found = Call(ctx, base(), sub_82362E50, c.id).u32();
    EXPECT_EQ(Call(ctx, base(), sub_82423730, table_, c.id).u32(), found);
    if (c.text == nullptr) {
      EXPECT_EQ(found, 0u);
    } else {
      ASSERT_NE(found, 0u);
      EXPECT_EQ(Text(found), c.text);
    }
  }
  // Language 0 after selecting it.
  Place(TableImage(false));
  Call(ctx, base(), sub_82423878, table_, 1u);
  Call(ctx, base(), sub_82423518, table_, 0u, 0u);
  EXPECT_EQ(Text(Call(ctx, base(), sub_82423730, table_, 1u).u32()), "CDE");

  const uint32_t key = Alloc(4);
  const uint32_t entry = Alloc(4);
  PlaceU16(key, 300);
  PlaceU8(entry, 0x2C);  // 300 little-endian
  PlaceU8(entry + 1, 0x01);
  EXPECT_EQ(Call(ctx, base(), sub_82423538, key, entry).s32(), 0);
  PlaceU16(key, 10);
  EXPECT_EQ(Call(ctx, base(), sub_82423538, key, entry).s32(), -290);
}

TEST_F(StringTableTest, LoadIntoTheStorageManager) {
  constexpr uint32_t kSlotTable = 0x82500000;
  const uint32_t manager = Alloc(208 + 32768 + 16);
  const uint32_t buffer = manager + 208;
  for (uint32_t i = 0; i < 32768; i += 4) PlaceU32(buffer + i, 0xDBDBDBDB);
  const uint32_t slot = Alloc(352);
  const uint32_t ops = Alloc(16);
  PlaceU32(slot, ops);
  PlaceU32(ops + 4, kSlotTable + 4);
  PlaceU32(ops + 8, kSlotTable + 8);
  PlaceU32(0x82847050, 0x40009000);
  PlaceU32(kTableHolder, 0);
  const std::vector<uint8_t> image = TableImage(false);
  uint32_t open_answer = slot;
  GuestDouble open(0x82362500, [&](PPCContext& c, uint8_t*) { SetResult(c, open_answer); });
  GuestDouble read(kSlotTable + 8, [&](PPCContext& c, uint8_t* b) {
    for (size_t i = 0; i < image.size(); ++i) rex::StoreU8(b, c.r4.u32 + i, image[i]);
    SetResult(c, image.size());
  });
  GuestDouble release(kSlotTable + 4);
  const uint32_t name = Alloc(4);
  Call(ctx, base(), sub_82362E60, manager, name);
  EXPECT_EQ(open.calls()[0].u32(3), 0x40009000u);
  EXPECT_EQ(open.calls()[0].u32(4), name);
  EXPECT_EQ(open.calls()[0].u32(5), 1u);
  EXPECT_EQ(read.calls()[0].u32(3), slot);
  EXPECT_EQ(read.calls()[0].u32(4), buffer);
  EXPECT_EQ(read.calls()[0].u32(5), 32768u);
  EXPECT_EQ(release.calls()[0].u32(3), slot);
  EXPECT_EQ(U32(kTableHolder), buffer);
  EXPECT_EQ(U16(buffer + 14), 0) << "language 0";
  EXPECT_EQ(U32(buffer + 1024), 0u) << "the rest of the buffer is cleared";
  EXPECT_EQ(Text(Call(ctx, base(), sub_82362E50, 1u).u32()), "CDE");

  // No slot: the table stays unloaded.
  PlaceU32(kTableHolder, 0);
  open_answer = 0;
  Call(ctx, base(), sub_82362E60, manager, name);
  EXPECT_EQ(U32(kTableHolder), 0u);
  EXPECT_EQ(read.count(), 1u);
}

}  // namespace
