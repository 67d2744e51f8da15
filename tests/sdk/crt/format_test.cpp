// The C runtime's formatted output against the host's snprintf: the argument-list forms read
// 8-byte slots (the value in the slot's low word), the variadic forms read registers and then
// the caller's outgoing area, the bounded forms cut and terminate as _snprintf does, and
// unsupported conversions fault.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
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

class FormatTest : public CrtTest {
 protected:
  // An argument list of 8-byte slots: each value in its slot's low word under a junk high word,
  // which a 32-bit conversion must not read.
  uint32_t List(const std::vector<uint32_t>& values) {
    const uint32_t list = Buffer(8 * static_cast<uint32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
      PlaceU32(list + 8 * static_cast<uint32_t>(i), 0xDEADBEEF);
      PlaceU32(list + 8 * static_cast<uint32_t>(i) + 4, values[i]);
    }
    return list;
  }
};

template <typename... T>
std::string HostFormat(const char* format, T... values) {
  char text[512];
  const int n = std::snprintf(text, sizeof text, format, values...);
  return std::string(text, static_cast<size_t>(n));
}

// Each list-taking entry formats from the list; the text and the length agree with the host.
TEST_F(FormatTest, ListFormattersReadTheLowWordOfEachSlot) {
  const uint32_t name = Text("Kalbrun");
  struct Case {
    const char* format;
    std::vector<uint32_t> args;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"%d|%5s|%-4x|%c|%%|%u",
       {uint32_t(-42), name, 0xBEEF, 'Q', 4000000000u},
       HostFormat("%d|%5s|%-4x|%c|%%|%u", -42, "Kalbrun", 0xBEEF, 'Q', 4000000000u)},
      {"%08X %o %+d % d", {0xABCu, 8u, 5u, 7u}, HostFormat("%08X %o %+d % d", 0xABC, 8, 5, 7)},
      {"%*d|%-*d|%.*s",
       {6u, 42u, 4u, 7u, 3u, name},
       HostFormat("%*d|%-*d|%.*s", 6, 42, 4, 7, 3, "Kalbrun")},
      {"%*d|%.*d",
       {uint32_t(-5), 3u, uint32_t(-1), 9u},  // negative width: left; precision: none
       HostFormat("%*d|%.*d", -5, 3, -1, 9)},
      {"%hd %hhu %hx",
       {0x12345u, 0x1FFu, 0xABCDEFu},
       HostFormat("%hd %hhu %hx", 0x2345, 0xFF, 0xCDEF)},
      {"%#x %#o %.3d %5.2s|",
       {255u, 8u, 7u, name},
       HostFormat("%#x %#o %.3d %5.2s|", 255, 8, 7, "Ka")},
      {"%s and %s", {0u, name}, "(null) and Kalbrun"},
      {"%p", {0x82001234u}, "82001234"},
      {"", {}, ""},
      {"no conversions", {}, "no conversions"}};
  for (PPCFunc* formatter : {sub_8259D9A8, sub_825A1308}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.format);
      const uint32_t buffer = Buffer(128);
      EXPECT_EQ(Call(ctx, base(), formatter, buffer, Text(c.format), List(c.args)).u32(),
                c.want.size());
      EXPECT_EQ(Bytes(buffer, static_cast<uint32_t>(c.want.size()) + 2),
                c.want + '\0' + char(CrtTest::kJunk));
    }
  }
}

// %lld takes the whole 8-byte slot.
TEST_F(FormatTest, LongLongTakesTheWholeSlot) {
  const uint32_t list = Buffer(16);
  PlaceU32(list, 0xFFFFFFFF);
  PlaceU32(list + 4, 0xFFFFFFFE);
  PlaceU32(list + 8, 0x00000001);
  PlaceU32(list + 12, 0x00000000);
  const uint32_t buffer = Buffer(64);
  Call(ctx, base(), sub_8259D9A8, buffer, Text("%lld %llx"), list);
  EXPECT_EQ(Read(buffer), "-2 100000000");
}

// _snprintf writes at most the capacity: a text that fits is terminated; one of exactly the
// capacity is not (its length comes back); a longer one is cut, unterminated, and answers -1.
// The list-taking bounded form is the standard one: at most capacity - 1 bytes, always
// terminated, answering the whole length. Both are checked against the same text.
TEST_F(FormatTest, BoundedFormattersCutAtTheCapacity) {
  struct Case {
    uint32_t capacity;
    int32_t result;
    std::string written;  // the bytes from the buffer's start, then one more
  };
  const std::string junk(1, char(CrtTest::kJunk));
  const std::string nul(1, '\0');
  const std::string text = HostFormat("lap %d / %d", 7, 12);
  const Case snprintf_cases[] = {{20, 10, text + nul + junk},
                                 {11, 10, text + nul + junk},
                                 {10, 10, text + junk},
                                 {6, -1, "lap 7 " + junk},
                                 {0, -1, junk}};
  for (const Case& c : snprintf_cases) {
    SCOPED_TRACE(c.capacity);
    const uint32_t buffer = Buffer(32);
    EXPECT_EQ(Call(ctx, base(), sub_8259DA78, buffer, c.capacity, Text("lap %d / %d"), 7, 12).s32(),
              c.result);
    EXPECT_EQ(Bytes(buffer, static_cast<uint32_t>(c.written.size())), c.written);
  }
  for (uint32_t capacity : {20u, 11u, 10u, 6u, 1u, 0u}) {
    SCOPED_TRACE(capacity);
    char host[32];
    std::memset(host, CrtTest::kJunk, sizeof host);
    const int want = std::snprintf(host, capacity, "lap %d / %d", 7, 12);
    const uint32_t buffer = Buffer(32);
    EXPECT_EQ(
        Call(ctx, base(), sub_8259F9E8, buffer, capacity, Text("lap %d / %d"), List({7, 12})).s32(),
        want);
    EXPECT_EQ(Bytes(buffer, 16), std::string(host, 16));
  }
}

// The variadic forms take their arguments from the registers and, past the eighth position, from
// the caller's outgoing area.
TEST_F(FormatTest, VariadicFormattersReadPastTheEighthArgument) {
  const uint32_t buffer = Buffer(128);
  const uint32_t format = Text("%d %d %d %d %d %d %d %d %s");
  EXPECT_EQ(
      Call(ctx, base(), sub_8259D1B0, buffer, format, 1, 2, 3, 4, 5, 6, -7, 8, Text("nine")).u32(),
      21u);
  EXPECT_EQ(Read(buffer), "1 2 3 4 5 6 -7 8 nine");
  const uint32_t bounded = Buffer(128);
  EXPECT_EQ(Call(ctx, base(), sub_8259DA78, bounded, 64u, Text("%d %d %d %d %d %d %x"), 1, 2, 3, 4,
                 5, -6, 0xABCu)
                .s32(),
            16);
  EXPECT_EQ(Read(bounded), "1 2 3 4 5 -6 abc");
}

// A %s with a precision reads no more than the precision: the text need not be terminated.
TEST_F(FormatTest, PrecisionBoundsTheTextRead) {
  const uint32_t top = AtTop("ABCD");
  const uint32_t buffer = Buffer(16);
  Call(ctx, base(), sub_8259D9A8, buffer, Text("[%.4s]"), List({top}));
  EXPECT_EQ(Read(buffer), "[ABCD]");
  EXPECT_THROW(Call(ctx, base(), sub_8259D9A8, buffer, Text("[%s]"), List({top})), GuestFault);
}

// A double travels as its 64 bits in its register or slot.
TEST_F(FormatTest, FloatingConversionsOfDoubles) {
  const uint32_t buffer = Buffer(64);
  Call(ctx, base(), sub_8259D1B0, buffer, Text("%g|%.2f|%e"), std::bit_cast<uint64_t>(2.5),
       std::bit_cast<uint64_t>(-1.005), std::bit_cast<uint64_t>(1e10));
  EXPECT_EQ(Read(buffer), "2.5|-1.00|1.000000e+10");
}

TEST_F(FormatTest, WhatTheFormatterCannotDoFaults) {
  const uint32_t buffer = Buffer(64);
  const char* formats[] = {"%a", "x %A", "%ls", "%n", "trailing %", "%999999999d"};
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    EXPECT_THROW(Call(ctx, base(), sub_8259D9A8, buffer, Text(format), List({1, 2})), GuestFault);
  }
  // A format without a terminator, a list at the end of guest memory and a buffer past it.
  EXPECT_THROW(Call(ctx, base(), sub_8259D9A8, buffer, AtTop("%d"), List({1})), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259D9A8, buffer, Text("%d"), 0xFFFFFFFCu), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259D1B0, 0xFFFFFFFCu, Text("%d"), 12345), GuestFault);
  EXPECT_THROW(Call(ctx, base(), sub_8259DA78, 0xFFFFFFFCu, 8u, Text("%d"), 12345), GuestFault);
}

}  // namespace
