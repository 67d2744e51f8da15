// Pointer fields stored as array index and offset through the real state stream, the record
// serialisers' transfer lists, and the size peek of the next snapshot record.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kPosition = kStream + 4;
constexpr uint32_t kRequested = kStream + 20;
constexpr uint32_t kEqual = kStream + 44;
constexpr uint32_t kRead = 0, kWrite = 1, kCompare = 2;
constexpr uint32_t kMarker = 0xCDCDCDCD;
constexpr uint32_t kBufferSize = 0x4000;

class StreamTest : public GuestTest {
 protected:
  StreamTest() {
    buffer = Alloc(kBufferSize);
    for (uint32_t i = 0; i < kBufferSize; i += 4) PlaceU32(buffer + i, 0xEEEEEEEE);
  }
  void Open(uint32_t mode, uint32_t capacity = kBufferSize) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, capacity, mode, 2u);
  }
  uint32_t Position() const { return U32(kPosition); }
  uint32_t Requested() const { return U32(kRequested); }
  uint32_t buffer = 0;
};

// The caller's list of (base, size) pairs ended by the marker, passed as the guest passes a
// variable list: r8 to r10, then the caller's stack argument slots.
class PointerFieldTest : public StreamTest {
 protected:
  void Transfer(uint32_t field, const std::vector<uint32_t>& pairs) {
    std::vector<uint32_t> list;
    for (uint32_t v : pairs) list.push_back(v);
    list.push_back(kMarker);
    rex::ppc::GuestStackFrame frame(ctx, base(), 0, static_cast<uint32_t>(list.size()));
    // Junk in the parameter save slots and argument slots, so a value taken from the wrong
    // slot shows.
    for (uint32_t a = ctx.r1.u32 + 56; a < ctx.r1.u32 + 0x50 + 8 * list.size(); a += 4)
      PlaceU32(a, 0x5A5A5A5A);
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = 0x82010E20;
    ctx.r5.u64 = 0x40001234;
    ctx.r6.u64 = field;
    ctx.r7.u64 = 2;
    for (size_t k = 0; k < list.size(); ++k) {
      const uint64_t slot_value = 0xF00D000000000000ull | list[k];  // junk in the high half
      if (k < 3)
        ctx.gpr(8 + static_cast<int>(k)).u64 = slot_value;
      else
        rex::StoreU64(base(), frame.outgoing_arg(static_cast<uint32_t>(k + 6)), slot_value);
    }
    sub_820D5A38(ctx, base());
  }
  // Nineteen pairs; the arrays that matter sit in the register part and in the stack slots,
  // the others are small arrays far away.
  std::vector<uint32_t> NineteenPairs() const {
    std::vector<uint32_t> pairs;
    for (uint32_t k = 0; k < 19; ++k) {
      pairs.push_back(0x70000000 + 0x1000 * k);
      pairs.push_back(0x10);
    }
    pairs[0] = 0x40000000, pairs[1] = 0x100;   // A
    pairs[2] = 0x40000080, pairs[3] = 0x100;   // B overlaps A's upper half
    pairs[10] = 0x40001000, pairs[11] = 0x40;  // C, pair 5
    pairs[36] = 0x40002000, pairs[37] = 0x20;  // D, the last pair
    return pairs;
  }
};

TEST_F(PointerFieldTest, StoredFormAndRoundTripOverNineteenPairs) {
  struct Case {
    const char* what;
    uint32_t pointer, index, offset, read_back;
  } cases[] = {
      {"null", 0, 0, 0xFFFFFFFF, 0},
      {"the base of A", 0x40000000, 0, 0, 0x40000000},
      {"A and B overlap: the first listed wins", 0x400000A0, 0, 0xA0, 0x400000A0},
      {"A's end falls to B", 0x40000100, 1, 0x80, 0x40000100},
      {"C, a pair from the stack slots", 0x4000103C, 5, 0x3C, 0x4000103C},
      {"D, the last pair", 0x4000201F, 18, 0x1F, 0x4000201F},
      {"D's end is in no array", 0x40002020, 19, 0x40002020 - kMarker, 0x40002020},
      {"outside every array", 0x12345678, 19, 0x12345678 - kMarker, 0x12345678},
      {"one below the marker reads back null", kMarker - 1, 19, 0xFFFFFFFF, 0},
  };
  const uint32_t field = Alloc(4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(field, c.pointer);
    Open(kWrite);
    Transfer(field, NineteenPairs());
    EXPECT_EQ(Position(), 8u);
    EXPECT_EQ(Requested(), 4u) << "the index is not counted";
    EXPECT_EQ(U32(buffer), c.index);
    EXPECT_EQ(U32(buffer + 4), c.offset);
    EXPECT_EQ(U32(field), c.pointer);

    PlaceU32(field, 0x0BADBAD0);
    Open(kRead);
    Transfer(field, NineteenPairs());
    EXPECT_EQ(U32(field), c.read_back);
    EXPECT_EQ(Position(), 8u);
  }
}

TEST_F(PointerFieldTest, CompareCountsOnlyTheOffset) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x40001010);
  Open(kWrite);
  Transfer(field, NineteenPairs());
  PlaceU32(buffer, 7);  // another index: not compared
  Open(kCompare);
  Transfer(field, NineteenPairs());
  EXPECT_EQ(U32(kEqual), 4u);
  EXPECT_EQ(Position(), 8u);
  PlaceU32(field, 0x40001014);
  Open(kCompare);
  Transfer(field, NineteenPairs());
  EXPECT_EQ(U32(kEqual), 0u);
}

TEST_F(PointerFieldTest, ModesPastCompareMoveNothing) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x40000010);
  for (uint32_t mode : {3u, 4u, 0xFFFFFFFFu}) {
    Open(mode);
    Transfer(field, NineteenPairs());
    EXPECT_EQ(Position(), 0u) << mode;
    EXPECT_EQ(Requested(), 0u) << mode;
    EXPECT_EQ(U32(field), 0x40000010u);
    EXPECT_EQ(U32(buffer), 0xEEEEEEEEu);
  }
}

TEST_F(PointerFieldTest, EmptyListMeasuresFromTheMarker) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x40000010);
  Open(kWrite);
  Transfer(field, {});
  EXPECT_EQ(U32(buffer), 0u);
  EXPECT_EQ(U32(buffer + 4), 0x40000010u - kMarker);
  PlaceU32(field, 0);
  Open(kRead);
  Transfer(field, {});
  EXPECT_EQ(U32(field), 0x40000010u);
}

TEST_F(PointerFieldTest, StoredIndexBeyondTheReadersListGivesNull) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x4000201F);  // the last of nineteen pairs
  Open(kWrite);
  Transfer(field, NineteenPairs());
  PlaceU32(field, 0x40000010);
  Open(kRead);
  Transfer(field, {0x40000000, 0x100, 0x40002000, 0x20});
  EXPECT_EQ(U32(field), 0u);
  EXPECT_EQ(Position(), 8u) << "both words consumed";
}

TEST_F(PointerFieldTest, ReadThatMovesNothingKeepsTheLivePointer) {
  const uint32_t field = Alloc(4);
  PlaceU32(field, 0x40000010);
  Open(kWrite);
  Transfer(field, NineteenPairs());
  PlaceU32(field, 0x40002004);
  Open(kRead, 4);  // the offset no longer fits
  Transfer(field, NineteenPairs());
  EXPECT_EQ(U32(field), 0x40002004u);
}

// A record filled with its byte offsets (byte i holds i + 1).
class RecordSerialiserTest : public StreamTest {
 protected:
  uint32_t PatternRecord(uint32_t size) {
    const uint32_t r = Alloc(size);
    for (uint32_t i = 0; i < size; ++i) PlaceU8(r + i, static_cast<uint8_t>(i + 1));
    return r;
  }
  void Run(PPCFunc* f, uint32_t record) { Call(ctx, base(), f, record); }
  // The record's bytes in the order they should appear in the stream.
  std::vector<uint8_t> Expected(uint32_t record,
                                const std::vector<std::pair<uint32_t, uint32_t>>& fields) {
    std::vector<uint8_t> bytes;
    for (auto [offset, size] : fields)
      for (uint32_t i = 0; i < size; ++i) bytes.push_back(U8(record + offset + i));
    return bytes;
  }
  std::vector<uint8_t> Written(uint32_t size) {
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < size; ++i) bytes.push_back(U8(buffer + i));
    return bytes;
  }
};

TEST_F(RecordSerialiserTest, WriteModeMovesAndRequestsTheListedBytes) {
  struct Case {
    const char* what;
    PPCFunc* f;
    uint32_t size, moved, requested;
  } cases[] = {
      {"tally record", sub_820D5548, 200, 189, 197},
      {"simulation record", sub_820C6EA8, 64, 51, 51},
      {"element head", sub_820D5468, 24, 22, 22},
      {"one saved word and two counted", sub_820D3408, 16, 4, 12},
      {"race round record", sub_820D4420, 8532, 8521, 8529},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t record = PatternRecord(c.size);
    Open(kWrite);
    Run(c.f, record);
    EXPECT_EQ(Position(), c.moved);
    EXPECT_EQ(Requested(), c.requested);
  }
}

TEST_F(RecordSerialiserTest, StoredLayouts) {
  {
    SCOPED_TRACE("element head");
    const uint32_t r = PatternRecord(24);
    Open(kWrite);
    Run(sub_820D5468, r);
    EXPECT_EQ(Written(22),
              Expected(r, {{4, 4}, {12, 4}, {16, 4}, {20, 1}, {21, 1}, {0, 4}, {8, 4}}));
  }
  {
    SCOPED_TRACE("simulation record: the three bytes before the word +48");
    const uint32_t r = PatternRecord(64);
    Open(kWrite);
    Run(sub_820C6EA8, r);
    EXPECT_EQ(
        Written(51),
        Expected(r,
                 {{0, 4}, {4, 4}, {8, 4}, {16, 16}, {32, 16}, {52, 1}, {53, 1}, {54, 1}, {48, 4}}));
  }
  {
    SCOPED_TRACE("race round record");
    const uint32_t r = PatternRecord(8532);
    Open(kWrite);
    Run(sub_820D4420, r);
    EXPECT_EQ(Written(8521), Expected(r, {{32, 16},
                                          {48, 8},
                                          {8516, 1},
                                          {8520, 4},
                                          {8524, 4},
                                          {8528, 4},
                                          {60, 8448},
                                          {24, 4},
                                          {28, 4},
                                          {56, 4},
                                          {0, 24}}));
  }
  {
    SCOPED_TRACE("tally record");
    const uint32_t r = PatternRecord(200);
    Open(kWrite);
    Run(sub_820D5548, r);
    std::vector<std::pair<uint32_t, uint32_t>> fields = {{4, 4},  {12, 4}, {16, 4}, {20, 1},
                                                         {21, 1}, {0, 4},  {8, 4}};
    for (uint32_t i = 0; i < 25; ++i) fields.push_back({28 + 4 * i, 4});
    for (auto f : std::vector<std::pair<uint32_t, uint32_t>>{{128, 4},
                                                             {132, 4},
                                                             {180, 1},
                                                             {181, 1},
                                                             {182, 1},
                                                             {183, 1},
                                                             {184, 1},
                                                             {185, 1},
                                                             {186, 1},
                                                             {136, 36},
                                                             {188, 4},
                                                             {192, 4},
                                                             {196, 4},
                                                             {24, 4}})
      fields.push_back(f);
    EXPECT_EQ(Written(189), Expected(r, fields));
  }
}

// Restoring puts back every saved byte and leaves the others, including the counted-only words,
// at their newer values.
TEST_F(RecordSerialiserTest, ReadBackRestoresOnlySavedBytes) {
  struct Range {
    uint32_t from, to;  // [from, to)
  };
  struct Case {
    const char* what;
    PPCFunc* f;
    uint32_t size;
    std::vector<Range> unsaved;
  } cases[] = {
      {"tally record", sub_820D5548, 200, {{22, 24}, {172, 180}, {187, 188}}},
      {"simulation record", sub_820C6EA8, 64, {{12, 16}, {55, 64}}},
      {"one saved word", sub_820D3408, 16, {{0, 12}}},
      {"race round record", sub_820D4420, 8532, {{8508, 8516}, {8517, 8520}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint32_t r = PatternRecord(c.size);
    Open(kWrite);
    Run(c.f, r);
    for (uint32_t i = 0; i < c.size; ++i) PlaceU8(r + i, 0xA0);
    Open(kRead);
    Run(c.f, r);
    for (uint32_t i = 0; i < c.size; ++i) {
      bool unsaved = false;
      for (const Range& u : c.unsaved) unsaved |= i >= u.from && i < u.to;
      EXPECT_EQ(U8(r + i), unsaved ? 0xA0 : static_cast<uint8_t>(i + 1)) << "byte " << i;
    }
  }
}

class RecordSizePeekTest : public GuestTest {
 protected:
  RecordSizePeekTest() {
    cursor = Alloc(64);
    data = Alloc(16);
    Call(ctx, base(), sub_82347590, cursor, data, 16u, 1u);
  }
  uint32_t cursor = 0, data = 0;
};

TEST_F(RecordSizePeekTest, SizeFromTheHeaderBitsAndPositionKept) {
  struct Case {
    uint8_t a, b;
    uint32_t size;
  } cases[] = {
      {0x00, 0x00, 12},
      {0x3E, 0x7F, 283},
      {0xC1, 0x80, 12},  // bits 0, 6, 7 of A and bit 7 of B take no part
      {0x02, 0x04, 3 + 32 + 12},
      {0x00, 0x03, 96 + 12},  // the two low bits of B as a number
      {0x20, 0x41, 3 + 32 + 32 + 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.a) << " " << int(c.b));
    PlaceU8(data + 5, c.a);
    PlaceU8(data + 6, c.b);
    Call(ctx, base(), sub_823475C8, cursor, 5u);
    ctx.r3.u64 = 0xDEAD;
    ctx.r4.u64 = cursor;
    sub_820D5960(ctx, base());
    EXPECT_EQ(ctx.r3.u32, c.size);
    EXPECT_EQ(Call(ctx, base(), sub_823475B0, cursor).u32(), 5u);
  }
}

TEST_F(RecordSizePeekTest, HeaderPastTheBufferEndCountsAsZero) {
  PlaceU8(data + 15, 0x3E);
  Call(ctx, base(), sub_823475C8, cursor, 15u);
  ctx.r4.u64 = cursor;
  sub_820D5960(ctx, base());
  EXPECT_EQ(ctx.r3.u32, 15u + 12u);
}

}  // namespace
