// UTF-8 codec: lengths, round trips of one- to four-byte characters, sequences that are not
// valid UTF-8, the range test and the one-character string.
#include <vector>

#include "game/pim/movie_string.h"
#include "game/pim/runtime_globals.h"
#include "pim_fixture.h"

namespace {

using namespace pim;
using pim_test::GuestDouble;
using pim_test::PimTest;
using pim_test::SetResult;
using rex::ppc::Call;

class Utf8CodecTest : public PimTest {
 protected:
  // Bytes placed at the very end of a guest block, so nothing past them is read unnoticed.
  uint32_t PlaceAtEnd(const std::vector<uint8_t>& bytes) {
    const uint32_t block = JunkBlock(16);
    const uint32_t at = block + 16 - static_cast<uint32_t>(bytes.size());
    PlaceBytes(at, bytes.data(), bytes.size());
    return at;
  }
};

TEST_F(Utf8CodecTest, CharactersRoundTripOverATable) {
  struct Case {
    uint32_t code;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {0x41, {0x41}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0xE9, {0xC3, 0xA9}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0x20AC, {0xE2, 0x82, 0xAC}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
  };
  for (const Case& c : cases) {
    const uint32_t n = static_cast<uint32_t>(c.bytes.size());
    EXPECT_EQ(Call(ctx, base(), sub_82426600, c.code).u32(), n) << c.code;
    const uint32_t buffer = JunkBlock(8);
    Call(ctx, base(), sub_824266B0, buffer, c.code);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(U8(buffer + i), c.bytes[i]) << c.code << " " << i;
    EXPECT_EQ(U8(buffer + n), 0xA5u) << "no terminator";

    const uint32_t at = PlaceAtEnd(c.bytes);
    EXPECT_EQ(Call(ctx, base(), sub_824265C0, at).u32(), n);
    EXPECT_EQ(Call(ctx, base(), sub_82426638, at).u32(), c.code);
    const uint32_t out = JunkBlock(4);
    EXPECT_EQ(Call(ctx, base(), sub_824268A0, at, out).u32(), at + n);
    EXPECT_EQ(U32(out), c.code);
  }
}

TEST_F(Utf8CodecTest, InvalidSequencesDecodeByTheLeadByteAlone) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t length, code;
  };
  const Case cases[] = {
      {{0x80, 0x41, 0x42, 0x43}, 4, 0x1083},    // a stray continuation byte leads 4 bytes
      {{0xFF, 0x80, 0x80, 0x81}, 4, 0x1C0001},  // (0xFF << 6) & 0x1FF keeps bits of the lead
      {{0xF8, 0x80, 0x80, 0x80}, 4, 0x0},
      {{0xC3, 0x41}, 2, 0xC1},  // the second byte is not checked
      {{0xE2, 0x28, 0xA1}, 3, 0x2A21},
  };
  for (const Case& c : cases) {
    const uint32_t at = PlaceAtEnd(c.bytes);
    EXPECT_EQ(Call(ctx, base(), sub_824265C0, at).u32(), c.length);
    EXPECT_EQ(Call(ctx, base(), sub_82426638, at).u32(), c.code) << int(c.bytes[0]);
    const uint32_t out = JunkBlock(4);
    EXPECT_EQ(Call(ctx, base(), sub_824268A0, at, out).u32(), at + c.length);
    EXPECT_EQ(U32(out), c.code);
  }
}

TEST_F(Utf8CodecTest, LengthsOfOddValuesAndTheRangeTest) {
  struct Case {
    uint32_t code, encoded, in_range;
  };
  const Case cases[] = {
      {0xFFFFFFFFu, 1, 1}, {0x80000000u, 1, 1}, {0x110000, 4, 0},
      {0x7FFFFFFF, 4, 0},  {0x10FFFF, 4, 1},    {0, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx, base(), sub_82426600, c.code).u32(), c.encoded) << c.code;
    EXPECT_EQ(Call(ctx, base(), sub_82426938, c.code).u32(), c.in_range) << c.code;
  }
  const uint32_t buffer = JunkBlock(4);
  Call(ctx, base(), sub_824266B0, buffer, 0xFFFFFF9Cu);
  EXPECT_EQ(U8(buffer), 0x9Cu) << "a negative value is written as its low byte";
  EXPECT_EQ(U8(buffer + 1), 0xA5u);
}

TEST_F(Utf8CodecTest, OneCharacterString) {
  const uint32_t record = JunkBlock(16);
  PlaceU16(record + 4, 7);
  PlaceU16(record + 6, 0x1111);
  const uint32_t word = JunkBlock(4);
  PlaceU32(word, record);
  EXPECT_EQ(Call(ctx, base(), sub_82426768, word, 0x20ACu).u32(), record);
  EXPECT_EQ(U16(record + 2), 3u);
  EXPECT_EQ(U16(record + 6), 0u);
  EXPECT_EQ(U32(record + 8), 0xE282AC00u);
}

TEST_F(Utf8CodecTest, OneCharacterStringTooSmallGetsAFreshRecord) {
  constexpr uint32_t kHeap = 0x40FF0000;
  PlaceU32(kGeneralHeapWord, kHeap);
  GuestDouble heap_allocate(0x8242BB48,
                            [this](PPCContext& c, uint8_t*) { SetResult(c, JunkBlock(c.r4.u32)); });
  GuestDouble heap_release(0x8242BCD0, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  const uint32_t record = JunkBlock(12);
  PlaceU16(record, 1);
  PlaceU16(record + 4, 3);
  const uint32_t word = JunkBlock(4);
  PlaceU32(word, record);
  const uint32_t fresh = Call(ctx, base(), sub_82426768, word, 0x1F600u).u32();
  EXPECT_NE(fresh, record);
  EXPECT_EQ(U32(word), fresh);
  EXPECT_EQ(U16(fresh + 2), 4u);
  EXPECT_EQ(U32(fresh + 8), 0xF09F9880u);
  EXPECT_EQ(U8(fresh + 12), 0u);
  ASSERT_EQ(heap_release.count(), 1u);
  EXPECT_EQ(heap_release.calls()[0].u32(4), record);
  EXPECT_EQ(heap_release.calls()[0].u32(5), 12u);
}

}  // namespace
