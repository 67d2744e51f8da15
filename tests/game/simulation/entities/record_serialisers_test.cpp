// Save, load and compare of the local player records and of the group and incident record
// through the state stream, with the array serialisers' category test.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "skarvel_pch.h"
#include "stream_test.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;

using simulation_test::kStream;
constexpr uint32_t kLocalRecords = 0x82AFE6E0 + 1870304;
constexpr uint32_t kViewMachines = 0x82873940;
constexpr uint32_t kGroupRecord = 0x82AFE018;

// Sizes the doubles of the common object part and the shape sub-record transfer.
constexpr uint32_t kBaseBytes = 16;
constexpr uint32_t kShapeBytes = 416;

using SerialiserTest = simulation_test::StreamTest;
using simulation_test::Transfers;

class LocalRecordStreamTest : public SerialiserTest {
 protected:
  LocalRecordStreamTest() {
    matrix_ = Alloc(64);
    Pattern(matrix_, 64, 0x11);
    for (uint32_t i = 0; i < 2; ++i) {
      const uint32_t r = Record(i);
      Pattern(r, 1904, static_cast<uint8_t>(0x40 + i));
    }
    PlaceU32(Record(0) + 516, matrix_);
    PlaceU32(Record(0) + 1888, kViewMachines + 11920 + 8);
    PlaceU32(Record(1) + 516, 0);
    PlaceU32(Record(1) + 1888, 0);
  }
  static uint32_t Record(uint32_t i) { return kLocalRecords + 1904 * i; }
  void Walk(uint32_t flags = 2) {
    ctx.r3.u64 = kStream;
    ctx.r4.u64 = 0x82000100;
    ctx.r5.u64 = 0x82AFE6E0;
    ctx.r6.u64 = kLocalRecords;
    ctx.r7.u64 = flags;
    sub_8228D3E0(ctx, base());
  }
  // The fields of record i that the walk saves (the base part as far as its double saves it).
  std::vector<uint8_t> Saved(uint32_t i) const {
    const uint32_t r = Record(i);
    std::vector<uint8_t> out;
    for (const auto& part : {Bytes(r, kBaseBytes), Bytes(r + 640, kShapeBytes), Bytes(r + 1872, 16),
                             Bytes(r + 1888, 15)}) {
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }

  uint32_t matrix_;
  GuestDouble base_part_{0x8226E038, Transfers(0, kBaseBytes)};
  GuestDouble shape_{0x822D84E0, Transfers(0, kShapeBytes)};
};

TEST_F(LocalRecordStreamTest, WriteMovesExactlyTheSavedBytesAndCountsTheTriangleTable) {
  Open(1, 2);
  Walk();
  // Base part, matrix only where there is one, 27 bytes of own fields, the shape, the machine
  // pointer as index and offset.
  const uint32_t first = kBaseBytes + 64 + 27 + kShapeBytes + 8;
  const uint32_t second = kBaseBytes + 27 + kShapeBytes + 8;
  EXPECT_EQ(Position(), first + second);
  EXPECT_EQ(U32(kStream + 16), 0u);
  // The index words are not counted; the 816 bytes of each triangle table are.
  EXPECT_EQ(Requested(), first - 4 + 816 + second - 4 + 816);
  ASSERT_EQ(base_part_.count(), 2u);
  EXPECT_EQ(base_part_.calls()[1].u32(3), Record(1));
  EXPECT_EQ(shape_.calls()[1].u32(3), Record(1) + 640);

  // The matrix follows the base part; the own fields follow in the walk's order.
  EXPECT_EQ(Bytes(buffer_ + kBaseBytes, 64), Bytes(matrix_, 64));
  const uint32_t own = buffer_ + kBaseBytes + 64;
  EXPECT_EQ(Bytes(own, 4), Bytes(Record(0) + 1892, 4));
  EXPECT_EQ(Bytes(own + 4, 3), Bytes(Record(0) + 1900, 3));
  EXPECT_EQ(Bytes(own + 7, 4), Bytes(Record(0) + 1896, 4));
  EXPECT_EQ(Bytes(own + 11, 16), Bytes(Record(0) + 1872, 16));
  // The machine pointer: range 0, offset into the two machines; a null one is 0 and -1.
  EXPECT_EQ(U32(buffer_ + first - 8), 0u);
  EXPECT_EQ(U32(buffer_ + first - 4), 11920u + 8);
  EXPECT_EQ(U32(buffer_ + first + second - 8), 0u);
  EXPECT_EQ(U32(buffer_ + first + second - 4), 0xFFFFFFFFu);
}

TEST_F(LocalRecordStreamTest, ReadRestoresSavedFieldsAndLeavesTheCountedOnesAlone) {
  const std::vector<uint8_t> saved0 = Saved(0), saved1 = Saved(1);
  const std::vector<uint8_t> matrix = Bytes(matrix_, 64);
  Open(1, 2);
  Walk();

  // Scramble everything the walk touches, keeping the matrix pointer (the base part's
  // double saves only its first 16 bytes).
  for (uint32_t i = 0; i < 2; ++i) {
    Pattern(Record(i) + 640, 1904 - 640, static_cast<uint8_t>(0x90 + i));
    Pattern(Record(i), kBaseBytes, 0x77);
  }
  Pattern(matrix_, 64, 0xE0);
  const std::vector<uint8_t> table = Bytes(Record(0) + 1056, 816);

  Open(0, 2);
  Walk();
  EXPECT_EQ(Saved(0), saved0);
  EXPECT_EQ(Saved(1), saved1);
  EXPECT_EQ(Bytes(matrix_, 64), matrix);
  EXPECT_EQ(U32(Record(1) + 1888), 0u);  // a null pointer reads back as null
  EXPECT_EQ(Bytes(Record(0) + 1056, 816), table);
}

TEST_F(LocalRecordStreamTest, CompareCountsEverySavedByteButTheIndexWords) {
  Open(1, 2);
  Walk();
  const uint32_t moved = Position();
  Open(2, 2);
  Walk();
  EXPECT_EQ(Position(), moved);
  EXPECT_EQ(Equal(), moved - 2 * 4);
}

TEST_F(LocalRecordStreamTest, ArraysOutsideTheMaskCallNothingAndCountNothing) {
  struct Case {
    const char* what;
    uint32_t mask, flags;
  } cases[] = {{"mask without the state bit", 1, 2}, {"caller's flags outside the mask", 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(1, c.mask);
    Walk(c.flags);
    EXPECT_EQ(base_part_.count(), 0u);
    EXPECT_EQ(Position(), 0u);
    EXPECT_EQ(Requested(), 0u);
  }
}

TEST_F(LocalRecordStreamTest, ShapeIsSavedOnlyUnderTheStateCategory) {
  // A mask and flags that share another bit still walk the records, but the shape is only
  // saved when the mask holds the state bit.
  Open(1, 1);
  Walk(1);
  EXPECT_EQ(shape_.count(), 0u);
  EXPECT_EQ(base_part_.count(), 2u);
}

class GroupRecordStreamTest : public SerialiserTest {
 protected:
  GroupRecordStreamTest() { Pattern(kGroupRecord, 1056, 0x21); }
  void Walk() {
    ctx.r3.u64 = kGroupRecord;
    sub_8227F948(ctx, base());
  }
  GuestDouble leading_{0x82257D38, Transfers(0, 8)};
  GuestDouble incident_{0x822576D0, Transfers(0, 72)};
};

TEST_F(GroupRecordStreamTest, OwnFieldsLieBetweenTheLeadingPartAndTheSixIncidents) {
  Open(1, 2);
  Walk();
  EXPECT_EQ(Position(), 8 + 55 + 6 * 72u);
  EXPECT_EQ(Requested(), 8 + 55 + 6 * 72 + 256u);
  ASSERT_EQ(incident_.count(), 6u);
  for (uint32_t i = 0; i < 6; ++i)
    EXPECT_EQ(incident_.calls()[i].u32(3), kGroupRecord + 576 + 72 * i);

  // The stored order: +312, +316, +317, +1008, the ten words from +1012, then the generator.
  std::vector<uint8_t> expected = Bytes(kGroupRecord + 312, 6);
  expected.push_back(U8(kGroupRecord + 1008));
  for (const auto& part : {Bytes(kGroupRecord + 1012, 40), Bytes(kGroupRecord + 304, 8)}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(Bytes(buffer_ + 8, 55), expected);

  // Read back after scrambling: the saved fields return, the counted block does not move.
  const std::vector<uint8_t> own = Bytes(kGroupRecord + 304, 14);
  const std::vector<uint8_t> words = Bytes(kGroupRecord + 1008, 44);
  Pattern(kGroupRecord + 300, 800, 0x99);
  const std::vector<uint8_t> counted = Bytes(kGroupRecord + 318, 256);
  Open(0, 2);
  Walk();
  EXPECT_EQ(Bytes(kGroupRecord + 304, 14), own);
  EXPECT_EQ(U8(kGroupRecord + 1008), words[0]);
  EXPECT_EQ(Bytes(kGroupRecord + 1012, 40), std::vector<uint8_t>(words.begin() + 4, words.end()));
  EXPECT_EQ(Bytes(kGroupRecord + 318, 256), counted);
}

}  // namespace
