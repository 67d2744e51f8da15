// The C runtime's conversions against the host C library in the C locale: strtol over bases,
// signs, prefixes and overflow with its end pointer, atoi and atof with leading blanks, _itoa,
// the character tests and case conversions, and sscanf.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "rex/runtime/function_dispatcher.h"
#include "sdk/crt/crt_test.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::CrtTest;
using rex::ppc::Call;
using rex::runtime::GuestFault;

using ConversionsTest = CrtTest;

constexpr uint32_t kJunkWord = 0xDBDBDBDB;

// The host's strtol (whose long has 64 bits) held to the guest's 32-bit range.
int32_t HostStrtol32(const std::string& text, int radix, size_t* end_at) {
  char* end;
  const long value = std::strtol(text.c_str(), &end, radix);
  if (end_at != nullptr) *end_at = static_cast<size_t>(end - text.c_str());
  return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int32_t>(value);
}

TEST_F(ConversionsTest, StrtolAgreesWithTheHostOverBasesSignsAndOverflow) {
  struct Case {
    std::string text;
    int radix;
  };
  const Case cases[] = {{"0", 10},
                        {"42", 10},
                        {"  -17xyz", 10},
                        {"+0", 10},
                        {"-0", 10},
                        {"", 10},
                        {"   ", 10},
                        {"abc", 10},
                        {"- 5", 10},
                        {"+-5", 10},
                        {"1 2", 10},
                        {"\t\n\v\f\r 5", 10},
                        {"2147483647", 10},
                        {"2147483648", 10},
                        {"-2147483648", 10},
                        {"-2147483649", 10},
                        {"99999999999999999999999", 10},
                        {"-99999999999999999999999", 10},
                        {"0x1A", 16},
                        {"0X1a", 16},
                        {"1A", 16},
                        {"0x", 16},
                        {"0xg", 16},
                        {"0x1G", 16},
                        {"-0x80000000", 16},
                        {"0x80000000", 16},
                        {"ffffffff", 16},
                        {"  -0x7fffffff", 16},
                        {"777", 8},
                        {"789", 8},
                        {"0777", 0},
                        {"08", 0},
                        {"0x1f", 0},
                        {"19", 0},
                        {"-0X10", 0},
                        {"0", 0},
                        {"z", 36},
                        {"ZZ", 36},
                        {"Skarvel", 36},
                        {"10", 2},
                        {"102", 2},
                        {"zik0zj", 36},
                        {"zik0zk", 36},
                        {"1y2p0ij32e8e8", 36}};
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" base " + std::to_string(c.radix));
    const uint32_t text = Text(c.text);
    const uint32_t end = Buffer(4);
    PlaceU32(end, kJunkWord);
    size_t want_end;
    const int32_t want = HostStrtol32(c.text, c.radix, &want_end);
    EXPECT_EQ(Call(ctx, base(), sub_825A0FC8, text, end, c.radix).s32(), want);
    EXPECT_EQ(U32(end), text + want_end);
    // Without an end pointer nothing else is written.
    EXPECT_EQ(Call(ctx, base(), sub_825A0FC8, text, 0u, c.radix).s32(), want);
  }
  EXPECT_EQ(U32(0), 0u);
}

// A base outside 0 and 2..36 converts nothing: 0, the end pointer at the text.
TEST_F(ConversionsTest, StrtolWithAnImpossibleBaseConvertsNothing) {
  for (int radix : {1, 37, -1, 100}) {
    SCOPED_TRACE(radix);
    const uint32_t text = Text("123");
    const uint32_t end = Buffer(4);
    PlaceU32(end, kJunkWord);
    EXPECT_EQ(Call(ctx, base(), sub_825A0FC8, text, end, radix).s32(), 0);
    EXPECT_EQ(U32(end), text);
  }
}

// atoi is strtol in base 10 without an end pointer, overflow held to the 32-bit range.
TEST_F(ConversionsTest, AtoiSkipsBlanksAndStopsAtTheFirstNonDigit) {
  const std::string cases[] = {"42",          "  \t-17",    "+8",          "12abc",
                               "abc",         "",           "0x10",        "  0012",
                               "1e5",         "2147483647", "-2147483648", "2147483648",
                               "-2147483649", "\n\r\v\f 9", "- 1",         "99999999999999999999"};
  for (const std::string& text : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(Call(ctx, base(), sub_8259DBD0, Text(text)).s32(), HostStrtol32(text, 10, nullptr));
  }
}

TEST_F(ConversionsTest, AtofAgreesWithTheHostStrtod) {
  const std::string cases[] = {"3.25",      "  -1e3",
                               ".5x",       "1e400",
                               "-1e-400",   "",
                               "abc",       "0x1p4",
                               "  +7.",     "-inf",
                               "1.5e",      "0.1",
                               "\t 2.5e-3", "123456789012345678901234567890",
                               "4.9e-324"};
  for (const std::string& text : cases) {
    SCOPED_TRACE("\"" + text + "\"");
    const double want = std::strtod(text.c_str(), nullptr);
    const double got = Call(ctx, base(), sub_8259E150, Text(text)).f64();
    EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << got;
  }
  EXPECT_TRUE(std::isnan(Call(ctx, base(), sub_8259E150, Text(" nan")).f64()));
}

TEST_F(ConversionsTest, ItoaWritesDigitsInTheRadix) {
  struct Case {
    int32_t value;
    int32_t radix;
    std::string text;
  };
  const Case cases[] = {{0, 10, "0"},
                        {7, 10, "7"},
                        {-123, 10, "-123"},
                        {INT_MAX, 10, "2147483647"},
                        {INT_MIN, 10, "-2147483648"},
                        {-1, 16, "ffffffff"},  // other radixes take the bits unsigned
                        {255, 16, "ff"},
                        {255, 2, "11111111"},
                        {-8, 8, "37777777770"},
                        {35, 36, "z"},
                        {36 * 36 - 1, 36, "zz"},
                        {INT_MIN, 2, "1" + std::string(31, '0')},
                        {5, 1, ""},  // no such radix: an empty text
                        {5, 37, ""},
                        {5, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " radix " + std::to_string(c.radix));
    const uint32_t buffer = Buffer(40);
    EXPECT_EQ(Call(ctx, base(), sub_825A1478, c.value, buffer, c.radix).u32(), buffer);
    EXPECT_EQ(Bytes(buffer, static_cast<uint32_t>(c.text.size()) + 2),
              c.text + '\0' + char(CrtTest::kJunk));
  }
}

// Round trips: _itoa's text read back by strtol in the same radix, and sprintf's dotted address
// read back by sscanf.
TEST_F(ConversionsTest, IntegerTextsReadBackToTheirValues) {
  const int32_t values[] = {0, 1, 35, 36, 1295, 1296, 65535, INT_MAX};
  for (int32_t radix = 2; radix <= 36; ++radix) {
    for (int32_t value : values) {
      SCOPED_TRACE(std::to_string(value) + " radix " + std::to_string(radix));
      const uint32_t text = Buffer(40);
      Call(ctx, base(), sub_825A1478, value, text, radix);
      EXPECT_EQ(Call(ctx, base(), sub_825A0FC8, text, 0u, radix).s32(), value);
    }
  }
  const uint32_t negative = Buffer(16);
  Call(ctx, base(), sub_825A1478, INT_MIN, negative, 10);
  EXPECT_EQ(Call(ctx, base(), sub_8259DBD0, negative).s32(), INT_MIN);

  const uint32_t address = Buffer(32);
  Call(ctx, base(), sub_8259D1B0, address, Text("%d.%d.%d.%d"), 10, 0, 254, 7);
  const uint32_t parts = Buffer(16);
  EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, address, Text("%d.%d.%d.%d"), parts, parts + 4,
                 parts + 8, parts + 12)
                .s32(),
            4);
  EXPECT_EQ(U32(parts), 10u);
  EXPECT_EQ(U32(parts + 4), 0u);
  EXPECT_EQ(U32(parts + 8), 254u);
  EXPECT_EQ(U32(parts + 12), 7u);
}

// The character routines over every byte agree with the host in the C locale; other values (EOF,
// codes above 255) are no digits and keep their value.
TEST_F(ConversionsTest, CharacterTestsAndCaseConversionsOverEveryByte) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Call(ctx, base(), sub_8259F430, c).u32() != 0, std::isdigit(c) != 0);
    EXPECT_EQ(Call(ctx, base(), sub_825A1070, c).s32(), std::tolower(c));
    EXPECT_EQ(Call(ctx, base(), sub_825A1318, c).s32(), std::toupper(c));
  }
  for (int c : {-1, -128, 0x130, 0x141, 0x161, 0x10030}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Call(ctx, base(), sub_8259F430, c).u32(), 0u);
    EXPECT_EQ(Call(ctx, base(), sub_825A1070, c).s32(), c);
    EXPECT_EQ(Call(ctx, base(), sub_825A1318, c).s32(), c);
  }
}

// sscanf with up to four integer conversions, against the host's: the count and each stored
// word.
TEST_F(ConversionsTest, ScanfIntegerConversionsAgreeWithTheHost) {
  struct Case {
    std::string text, format;
  };
  const Case cases[] = {{"192.168.1.20", "%d.%d.%d.%d"},
                        {"10.0.0", "%d.%d.%d.%d"},
                        {"", "%d"},
                        {"   ", "%d"},
                        {"abc", "%d"},
                        {"12 abc", "%d %d"},
                        {"0x1F 017 42", "%i %i %i"},
                        {"ff 77 -5 +9", "%x %o %u %d"},
                        {"12345", "%2d%3d"},
                        {"a=5, b=-7", "a=%d, b=%d"},
                        {"5,6", "%d;%d"},
                        {"  7", " %d"},
                        {"7 8", "%*d %d"},
                        {"100%", "%d%%"},
                        {"1", "%d %d"},
                        {"-2147483648 4294967295", "%d %u"},
                        {"  \t12\n34", "%d%d"},
                        {"0xZ", "%x"},
                        {"FFz", "%X%d"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\" with \"" + c.format + "\"");
    unsigned host[4] = {kJunkWord, kJunkWord, kJunkWord, kJunkWord};
    const int want =
        std::sscanf(c.text.c_str(), c.format.c_str(), &host[0], &host[1], &host[2], &host[3]);
    const uint32_t out = Buffer(16);
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(out + 4 * i, kJunkWord);
    EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, Text(c.text), Text(c.format), out, out + 4, out + 8,
                   out + 12)
                  .s32(),
              want);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(out + 4 * i), host[i]) << "value " << i;
  }
}

TEST_F(ConversionsTest, ScanfTextsCharactersSetsSizesAndFloats) {
  const uint32_t word = Buffer(4), text = Buffer(32), more = Buffer(32), count = Buffer(4);
  PlaceU32(word, kJunkWord);
  EXPECT_EQ(
      Call(ctx, base(), sub_8259EAD8, Text("name: Skarvel 12"), Text("name: %s %d"), text, word)
          .s32(),
      2);
  EXPECT_EQ(Read(text), "Skarvel");
  EXPECT_EQ(U32(word), 12u);

  // %c takes the width's bytes, blanks included, and writes no terminator.
  EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, Text(" abc"), Text("%2c"), more).s32(), 1);
  EXPECT_EQ(Bytes(more, 3), std::string(" a") + char(CrtTest::kJunk));

  EXPECT_EQ(
      Call(ctx, base(), sub_8259EAD8, Text("key=val;rest"), Text("%[^=]=%[^;]"), text, more).s32(),
      2);
  EXPECT_EQ(Read(text), "key");
  EXPECT_EQ(Read(more), "val");
  EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, Text("]]a-b"), Text("%[]a-]"), text).s32(), 1);
  EXPECT_EQ(Read(text), "]]a-");
  EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, Text("abcdef"), Text("%3s"), text).s32(), 1);
  EXPECT_EQ(Read(text), "abc");

  // %n stores the bytes read so far and is not counted; hh and h store a byte and a half-word.
  const uint32_t small = Buffer(8);
  PlaceU32(count, kJunkWord);
  EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, Text("300 70000 rest"), Text("%hhd %hd %n"), small,
                 small + 2, count)
                .s32(),
            2);
  EXPECT_EQ(U8(small), 300 & 0xFF);
  EXPECT_EQ(U8(small + 1), CrtTest::kJunk);
  EXPECT_EQ(U16(small + 2), 70000 & 0xFFFF);
  EXPECT_EQ(U8(small + 4), CrtTest::kJunk);
  EXPECT_EQ(U32(count), 10u);

  const uint32_t f = Buffer(4), d = Buffer(8);
  EXPECT_EQ(Call(ctx, base(), sub_8259EAD8, Text("1.5 -2.25e2"), Text("%f %lf"), f, d).s32(), 2);
  EXPECT_EQ(F32(f), 1.5f);
  EXPECT_EQ(F64(d), -225.0);
}

TEST_F(ConversionsTest, ScanfFaultsOnWhatItCannotDo) {
  const uint32_t out = Buffer(16);
  EXPECT_THROW(Call(ctx, base(), sub_8259EAD8, Text("12"), Text("%Q"), out), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259EAD8, Text("12"), Text("%"), out), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259EAD8, Text("12"), Text("%[0-9"), out), GuestFault);
  // A store address at the very end of guest memory.
  EXPECT_THROW(Call(ctx, base(), sub_8259EAD8, Text("12"), Text("%d"), 0xFFFFFFFEu), GuestFault);
}

TEST_F(ConversionsTest, UnterminatedTextsAtTheTopOfMemoryFault) {
  const uint32_t top = AtTop("12345");
  EXPECT_THROW(Call(ctx, base(), sub_8259DBD0, top), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259E150, top), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_825A0FC8, top, 0u, 10), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259EAD8, top, Text("%d"), Buffer(4)), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_825A1478, 123456, 0xFFFFFFFCu, 10), GuestFault);
}

}  // namespace
