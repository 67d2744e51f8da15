// UTF-16 and UTF-8 conversion over tables of texts with multi-byte, surrogate and invalid
// sequences and tight buffers (never a write past the size), the bounded copy, the separators
// and the stream write adapters.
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

constexpr uint32_t kLeadByteMarks = 0x82046838;
constexpr uint32_t kTrailingByteCounts = 0x82046720;
constexpr uint32_t kDecodeOffsets = 0x82046820;
constexpr uint8_t kGuard = 0xEE;

class TextConversionTest : public GuestTest {
 protected:
  TextConversionTest() {
    // The standard UTF-8 tables.
    const uint8_t marks[] = {0x00, 0x00, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
    PlaceBytes(kLeadByteMarks, marks, sizeof(marks));
    for (uint32_t b = 0; b < 256; ++b) {
      const uint8_t t = b < 0xC0   ? 0
                        : b < 0xE0 ? 1
                        : b < 0xF0 ? 2
                        : b < 0xF8 ? 3
                        : b < 0xFC ? 4
                                   : 5;
      PlaceU8(kTrailingByteCounts + b, t);
    }
    const uint32_t offsets[] = {0x00000000, 0x00003080, 0x000E2080,
                                0x03C82080, 0xFA082080, 0x82082080};
    for (uint32_t t = 0; t < 6; ++t) PlaceU32(kDecodeOffsets + 4 * t, offsets[t]);
    src_ = Alloc(256);
    dst_ = Alloc(256);
  }
  void PlaceUtf16(uint32_t a, const std::vector<uint16_t>& units) {
    for (size_t i = 0; i < units.size(); ++i) PlaceU16(a + 2 * i, units[i]);
    PlaceU16(a + 2 * units.size(), 0);
  }
  void Guard(uint32_t a, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) PlaceU8(a + i, kGuard);
  }
  uint32_t src_ = 0;
  uint32_t dst_ = 0;
};

TEST_F(TextConversionTest, Utf16ToUtf8KeepsWholeCharactersWithinTheSize) {
  struct Case {
    const char* what;
    std::vector<uint16_t> text;
    int32_t size;
    std::vector<uint8_t> out;  // what is written, terminator included
    uint32_t consumed;         // units the source position moved
  };
  const Case cases[] = {
      {"ascii fits", {'a', 'b', 'c'}, 4, {'a', 'b', 'c', 0}, 3},
      {"ascii cut", {'a', 'b', 'c'}, 3, {'a', 'b', 0}, 2},
      {"two-byte into 2", {0x00E9}, 2, {0}, 1},
      {"two-byte into 3", {0x00E9}, 3, {0xC3, 0xA9, 0}, 1},
      {"three-byte", {0x20AC}, 4, {0xE2, 0x82, 0xAC, 0}, 1},
      {"three-byte into 3", {0x20AC}, 3, {0}, 1},
      {"surrogate alone", {0xD83D}, 8, {0xED, 0xA0, 0xBD, 0}, 1},
      {"largest two-byte", {0x07FF, 0x0800}, 16, {0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0}, 2},
      {"mixed stops before partial", {'x', 0x00E9, 0xFFFF}, 5, {'x', 0xC3, 0xA9, 0}, 3},
      {"empty", {}, 4, {0}, 0},
      {"size 1", {'a'}, 1, {0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceUtf16(src_, c.text);
    Guard(dst_, 32);
    const uint32_t end = Call(ctx, base(), sub_82361BD8, src_, dst_, c.size).u32();
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(U8(dst_ + i), c.out[i]) << i;
    EXPECT_LE(c.out.size(), static_cast<size_t>(c.size));
    for (uint32_t i = c.out.size(); i < 32; ++i) ASSERT_EQ(U8(dst_ + i), kGuard) << i;
    EXPECT_EQ(end, src_ + 2 * c.consumed);
  }
}

TEST_F(TextConversionTest, Utf16ToUtf8WithoutRoomWritesNothing) {
  PlaceUtf16(src_, {'a'});
  for (int32_t size : {0, -5}) {
    Guard(dst_, 4);
    EXPECT_EQ(Call(ctx, base(), sub_82361BD8, src_, dst_, size).u32(), src_);
    EXPECT_EQ(U8(dst_), kGuard);
  }
}

TEST_F(TextConversionTest, Utf8ToUtf16DecodesWithinTheSize) {
  struct Case {
    const char* what;
    std::vector<uint8_t> text;
    int32_t size;
    std::vector<uint16_t> out;  // terminator included
  };
  const Case cases[] = {
      {"ascii", {'a', 'b', 'c'}, 8, {'a', 'b', 'c', 0}},
      {"ascii cut", {'a', 'b', 'c'}, 3, {'a', 'b', 0}},
      {"two-byte", {0xC3, 0xA9, 'z'}, 8, {0x00E9, 'z', 0}},
      {"three-byte", {0xE2, 0x82, 0xAC}, 8, {0x20AC, 0}},
      {"four-byte keeps low 16 bits", {0xF0, 0x9F, 0x98, 0x80}, 8, {0xF600, 0}},
      // Continuation bytes are not checked: (0xC3 << 6) + 'A' - 0x3080 = 0x81.
      {"unchecked continuation", {0xC3, 'A'}, 8, {0x0081, 0}},
      {"stray continuation byte", {0x80, 'a'}, 8, {0x0080, 'a', 0}},
      {"sequence cut by the terminator", {'a', 0xE2, 0x82}, 8, {'a', 0}},
      {"empty", {}, 4, {0}},
      {"size 1", {'a'}, 1, {0}},
      // A lead byte past the table's four lengths consumes nothing and repeats until full.
      {"lead byte 0xFF", {0xFF}, 4, {0xDF80, 0xDF80, 0xDF80, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceBytes(src_, c.text.data(), c.text.size());
    PlaceU8(src_ + c.text.size(), 0);
    Guard(dst_, 32);
    Call(ctx, base(), sub_82361D08, src_, dst_, c.size);
    for (size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(U16(dst_ + 2 * i), c.out[i]) << i;
    for (uint32_t i = 2 * c.out.size(); i < 32; ++i) ASSERT_EQ(U8(dst_ + i), kGuard) << i;
  }
}

TEST_F(TextConversionTest, ConversionRoundTripsEveryUnitClass) {
  const std::vector<uint16_t> text = {'K', 0x00E5, 0x07FF, 0x0800, 0x20AC, 0xD800, 0xFFFD, 'z'};
  PlaceUtf16(src_, text);
  const uint32_t utf8 = Alloc(64);
  Call(ctx, base(), sub_82361BD8, src_, utf8, 64);
  Guard(dst_, 64);
  Call(ctx, base(), sub_82361D08, utf8, dst_, 32);
  for (size_t i = 0; i < text.size(); ++i) EXPECT_EQ(U16(dst_ + 2 * i), text[i]) << i;
  EXPECT_EQ(U16(dst_ + 2 * text.size()), 0);
}

TEST_F(TextConversionTest, BoundedCopyTerminatesWithinTheSize) {
  struct Case {
    uint32_t size;
    uint32_t copied;  // characters before the terminator
  };
  PlaceUtf16(src_, {'a', 'b', 'c', 'd'});
  for (const Case c : {Case{1, 0}, Case{3, 2}, Case{5, 4}, Case{20, 4}, Case{0x80000005u, 4}}) {
    SCOPED_TRACE(c.size);
    Guard(dst_, 64);
    const uint32_t end = Call(ctx, base(), sub_82361F88, dst_, c.size, src_).u32();
    for (uint32_t i = 0; i < c.copied; ++i) EXPECT_EQ(U16(dst_ + 2 * i), 'a' + i);
    EXPECT_EQ(U16(dst_ + 2 * c.copied), 0);
    EXPECT_EQ(end, dst_ + 2 * c.copied);
    for (uint32_t i = 2 * c.copied + 2; i < 64; ++i) ASSERT_EQ(U8(dst_ + i), kGuard) << i;
  }
  Guard(dst_, 4);
  EXPECT_EQ(Call(ctx, base(), sub_82361F88, dst_, 0u, src_).u32(), dst_);
  EXPECT_EQ(U8(dst_), kGuard);
}

TEST_F(TextConversionTest, SeparatorsAreStored) {
  Call(ctx, base(), sub_823622F0, 160u, static_cast<uint32_t>(','));
  EXPECT_EQ(U16(0x82697958), 160);
  EXPECT_EQ(U16(0x8269795C), ',');
}

TEST_F(TextConversionTest, StreamAdaptersWriteThroughTheFourthSlot) {
  constexpr uint32_t kWrite = 0x82500000;
  const uint32_t table = Alloc(16);
  const uint32_t stream = Alloc(16);
  PlaceU32(stream, table);
  for (uint32_t s = 0; s < 4; ++s) PlaceU32(table + 4 * s, s == 3 ? kWrite : 0x82500100 + s);
  uint32_t answer = 0;
  GuestDouble write(kWrite, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });

  struct Case {
    uint32_t element_size, count, written, elements;
  };
  for (const Case c : {Case{4, 3, 12, 3}, Case{4, 3, 11, 2}, Case{0, 9, 5, 0}}) {
    answer = c.written;
    EXPECT_EQ(Call(ctx, base(), sub_823627D0, src_, c.element_size, c.count, stream).u32(),
              c.elements);
    const auto& call = write.calls().back();
    EXPECT_EQ(call.u32(3), stream);
    EXPECT_EQ(call.u32(4), src_);
    EXPECT_EQ(call.u32(5), c.element_size * c.count);
  }

  const std::string text = "lap 3";
  PlaceBytes(src_, text.c_str(), text.size() + 1);
  answer = 5;
  EXPECT_EQ(Call(ctx, base(), sub_82362820, src_, stream).u32(), 5u);
  EXPECT_EQ(write.calls().back().u32(3), stream);
  EXPECT_EQ(write.calls().back().u32(4), src_);
  EXPECT_EQ(write.calls().back().u32(5), text.size());
}

}  // namespace
