// Storage routines: narrow names back to UTF-16 with their escapes, path splits, the save CRC
// against a bitwise reference over a placed table, the block estimate; and the wildcard matcher
// over a table of patterns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class StorageRoutinesTest : public GuestTest {
 protected:
  uint32_t Text(const std::string& s) {
    const uint32_t a = Alloc(uint32_t(s.size()) + 1);
    PlaceBytes(a, s.c_str(), s.size() + 1);
    return a;
  }
  std::vector<uint16_t> Units(uint32_t a, uint32_t max = 64) const {
    std::vector<uint16_t> u;
    for (uint32_t i = 0; i < max; ++i) {
      u.push_back(U16(a + 2 * i));
      if (!u.back()) break;
    }
    return u;
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }
};

TEST_F(StorageRoutinesTest, NarrowNamesBecomeUtf16WithCompleteLowerCaseEscapes) {
  struct Case {
    std::string name;
    std::vector<uint16_t> units;
  } cases[] = {
      {"ab", {0x61, 0x62, 0}},
      {"a\\x00e9b", {0x61, 0xE9, 0x62, 0}},
      {"a\\x00E9b", {0x61, 0x5C, 0x78, 0x30, 0x30, 0x45, 0x39, 0x62, 0}},
      {"\\x004", {0x5C, 0x78, 0x30, 0x30, 0x34, 0}},
      {"\\\\x0041", {0x5C, 0x41, 0}},
      {"", {0}},
      {"\xff", {0xFF, 0}},
  };
  for (const Case& c : cases) {
    const uint32_t dest = Alloc(64);
    for (uint32_t o = 0; o < 64; o += 2) PlaceU16(dest + o, 0xDBDB);
    Call(ctx, base(), sub_820908E8, dest, Text(c.name));
    EXPECT_EQ(Units(dest), c.units) << c.name;
  }
  // A name longer than the 32-unit field ends at its last unit.
  const uint32_t dest = Alloc(80);
  for (uint32_t o = 64; o < 80; ++o) PlaceU8(dest + o, 0xEE);
  Call(ctx, base(), sub_820908E8, dest, Text(std::string(50, 'n')));
  EXPECT_EQ(Units(dest).size(), 32u);
  EXPECT_EQ(U16(dest + 62), 0);
  for (uint32_t o = 64; o < 80; ++o) EXPECT_EQ(U8(dest + o), 0xEE);
}

TEST_F(StorageRoutinesTest, PathsSplitAtTheirLastSeparator) {
  GuestDouble copy(0x8259D2A0, [this](PPCContext& c, uint8_t* b) {
    // strncpy: up to n bytes, the rest of the n filled with zeros.
    bool ended = false;
    for (uint32_t i = 0; i < c.r5.u32; ++i) {
      const uint8_t ch = ended ? 0 : rex::LoadU8(b, c.r4.u32 + i);
      ended = ended || ch == 0;
      rex::StoreU8(b, c.r3.u32 + i, ch);
    }
  });
  struct Case {
    std::string path, folder, file;
  } cases[] = {{"dir\\file.bin", "dir", "file.bin"},
               {"a/b\\c/d", "a/b\\c", "d"},
               {"game:\\", "game:", ""},
               {"plain", "plain", ""},
               {"x\\x00e9\\f", "x\xE9", "f"}};
  for (const Case& c : cases) {
    const uint32_t wide = Alloc(64), narrow = Alloc(32);
    for (uint32_t o = 0; o < 32; ++o) PlaceU8(narrow + o, 0xDB);
    Call(ctx, base(), sub_82091270, Text(c.path), wide, narrow);
    std::vector<uint16_t> folder;
    for (unsigned char ch : c.folder) folder.push_back(ch);
    folder.push_back(0);
    EXPECT_EQ(Units(wide), folder) << c.path;
    EXPECT_EQ(Narrow(narrow), c.file) << c.path;
    EXPECT_EQ(copy.calls().back().u32(5), 31u);
  }
}

TEST_F(StorageRoutinesTest, SaveCrcFollowsTheTableDrivenRegister) {
  // A table of arbitrary words (not a real polynomial table): any difference in the indexing or
  // the order of the steps shows.
  std::vector<uint32_t> table(256);
  for (uint32_t i = 0; i < 256; ++i) {
    table[i] = i * 0x9E3779B9u ^ (i << 7);
    PlaceU32(0x826B02C0 + 4 * i, table[i]);
  }
  const std::vector<uint8_t> data = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0x00, 0xFF, 0x42};
  const uint32_t buffer = Alloc(16);
  PlaceBytes(buffer, data.data(), data.size());
  // Reference: shift the bytes in one at a time.
  auto reference = [&](size_t n) {
    uint32_t r = ~(uint32_t(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3]);
    for (size_t i = 4; i < n; ++i) {
      const uint32_t top = r >> 24;
      r = (r << 8 | data[i]) ^ table[top];
    }
    return ~r;
  };
  EXPECT_EQ(Call(ctx, base(), sub_82094760, 0u, buffer, 9u).u32(), reference(9));
  EXPECT_EQ(Call(ctx, base(), sub_82094760, 0u, buffer, 5u).u32(), reference(5));
  EXPECT_EQ(Call(ctx, base(), sub_82094760, 0u, buffer, 4u).u32(), 0x12345678u);
  EXPECT_EQ(Call(ctx, base(), sub_82094760, 0u, buffer, 3u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82094760, 0u, buffer, 0u).u32(), 0u);
}

TEST_F(StorageRoutinesTest, BlockEstimateAsksTheEstimatorUnlessTheObjectKnowsIt) {
  const uint32_t client = Alloc(512), service = Alloc(16), object = Alloc(128);
  const uint32_t service_table = 0x82300000, estimator = 0x826B0860, estimator_table = 0x82300100;
  PlaceU32(client + 0x18, service);
  PlaceU32(service, service_table);
  PlaceU32(service_table + 25 * 4, 0x82300200);
  PlaceU32(estimator, estimator_table);
  for (uint32_t s = 0; s < 4; ++s) PlaceU32(estimator_table + 4 * s, 0x82300300 + 4 * s);
  CallOrder order;
  GuestDouble get(0x82300200, order.Recorder("estimator", [](PPCContext& c, uint8_t*) {
    SetResult(c, 0x826B0860);
  }));
  GuestDouble reset(0x82300300, order.Recorder("reset"));
  GuestDouble value(
      0x82300304, order.Recorder("value", [](PPCContext& c, uint8_t*) { SetResult(c, 0xABCDE); }));
  uint32_t record[3] = {};
  GuestDouble device(0x82300308, order.Recorder("device", [&](PPCContext& c, uint8_t* b) {
    for (int i = 0; i < 3; ++i) record[i] = rex::LoadU32(b, c.r5.u32 + 4 * i);
  }));
  GuestDouble account(0x8230030C, order.Recorder("account"));
  PlaceU32(object + 0x3C, 0);
  PlaceU32(object + 0x34, 0x111);
  PlaceU32(object + 0x38, 0x222);
  PlaceU32(object + 0x58, 1000);
  PlaceU32(object + 0x5C, 24);
  EXPECT_EQ(Call(ctx, base(), sub_820947F0, client, object, 0u).u32(), 0xABCDEu);
  EXPECT_EQ(order.names,
            (std::vector<std::string>{"estimator", "reset", "device", "account", "value"}));
  EXPECT_EQ(device.calls()[0].u32(4), client + 0x6C);
  EXPECT_EQ(record[0], 0u);
  EXPECT_EQ(record[1], 0x111u);
  EXPECT_EQ(record[2], 0x222u);
  EXPECT_EQ(account.calls()[0].u32(4), 1052u);
  PlaceU32(object + 0x3C, 7);
  EXPECT_EQ(Call(ctx, base(), sub_820947F0, client, object, 0u).u32(), 7u);
  EXPECT_EQ(get.count(), 1u);
}

class WildcardTest : public StorageRoutinesTest {
 protected:
  bool Matches(const std::string& text, const std::string& pattern) {
    const uint32_t p = Text(pattern);
    const bool m = Call(ctx, base(), sub_820909E0, Text(text), p).u32() != 0;
    EXPECT_EQ(Narrow(p), pattern) << "the pattern is put back";
    return m;
  }
};

TEST_F(WildcardTest, PatternsWithTheTildeAsAnOperator) {
  PlaceBytes(0x8207BEC8, "&|!~^", 6);
  struct Case {
    std::string pattern, text;
    bool match;
  } cases[] = {
      {"", "", true},
      {"", "a", false},
      {"h*O", "hello", true},
      {"a#c", "a1c", true},
      {"a#c", "abc", false},
      {"abc*", "ab", false},
      {"ab*", "ab", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"ab?", "ab", false},
      {"*", "", true},
      {"SAVE*.DAT", "save12.dat", true},
      {"SAVE*.DAT", "save12.da", false},
      {"a*|b*", "bob", true},
      {"a*|b*", "cob", false},
      {"a*^*a", "aba", false},
      {"a*^*a", "abc", true},
      {"a*&*c", "abc", true},
      {"a*&*c", "abd", false},
      {"a|b&c", "c", false},  // (a or b) and c
      {"x|b*&*c", "bc", true},
      {"a*~*z", "zz", true},  // '~' is an or here
      {"a!b", "b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(c.text, c.pattern), c.match) << c.pattern << " / " << c.text;
  }
}

TEST_F(WildcardTest, TildeNegatesTheRestWhenItIsNoOperator) {
  PlaceBytes(0x8207BEC8, "&|", 3);
  struct Case {
    std::string pattern, text;
    bool match;
  } cases[] = {
      {"~a*", "abc", false},
      {"~a*", "xbc", true},
      {"s~*.tmp", "sfile.dat", true},
      {"s~*.tmp", "sfile.tmp", false},
      {"~a*&*z", "bz", true},
      {"a^b", "a^b", true},  // '^' is not in the string: an ordinary character
      {"a!b", "a!b", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Matches(c.text, c.pattern), c.match) << c.pattern << " / " << c.text;
  }
}

}  // namespace
