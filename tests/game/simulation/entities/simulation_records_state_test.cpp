// The simulation's records in the race-state image: pointer fields against their array lists,
// the emitter's rebuilt view, the category mask and compare mode.
#include <gtest/gtest.h>

#include <vector>

#include "skarvel_pch.h"
#include "stream_test.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;

using simulation_test::kStream;
constexpr uint32_t kSlotTable = 0x82AA4020;
constexpr uint32_t kKind2Objects = 0x82B67690;
constexpr uint32_t kAux = 0x82AFE6E0 + 1809632;

class RecordsStateTest : public simulation_test::StreamTest {
 protected:
  void Run(PPCFunc* f, uint32_t r3) {
    ctx.r3.u64 = r3;
    f(ctx, base());
  }

  GuestDouble base_part_{0x8226E038};
  GuestDouble shape_{0x822D84E0};
  GuestDouble slot_{0x8227D248};
};

TEST_F(RecordsStateTest, EmitterReadsBackItsPointersAndRebuildsItsView) {
  GuestDouble entries(0x8228A460);
  const uint32_t s = Alloc(1280);
  Pattern(s, 1280, 0x31);
  PlaceU32(s, kKind2Objects + 14720 + 8);  // into the second array of its list
  for (uint32_t k = 0; k < 18; ++k) PlaceU32(s + 76 + 4 * k, k == 5 ? 0 : s + 176 + 48 * k);
  const std::vector<uint8_t> saved = Bytes(s, 1216);

  Open(1, 2);
  Run(sub_8228C298, s);
  ASSERT_EQ(entries.count(), 1u);
  EXPECT_EQ(entries.calls()[0].u32(6), s + 176);
  // The owner pointer: index 1 and the offset from the kind-2 array.
  const uint32_t own = 4 + 4 + 4 + 12 + 64 + 18 + 8 + 36;
  EXPECT_EQ(Position(), own + 8 + 18 * 8);
  EXPECT_EQ(U32(buffer_ + own), 1u);
  EXPECT_EQ(U32(buffer_ + own + 4), 14720u + 8);
  // A null entry pointer: index 0, offset -1.
  EXPECT_EQ(U32(buffer_ + own + 8 + 5 * 8), 0u);
  EXPECT_EQ(U32(buffer_ + own + 8 + 5 * 8 + 4), 0xFFFFFFFFu);

  Pattern(s, 1280, 0xA7);
  PlaceU32(s + 1216, 0xDEADBEEF);
  PlaceU16(s + 1220, 3);
  PlaceU32(s + 1224, 0xDEADBEEF);
  Open(0, 2);
  Run(sub_8228C298, s);
  // Every saved field comes back; the entry array belongs to its own walk, and +166..+175 and
  // +1204..+1207 are not saved.
  std::vector<uint8_t> now = Bytes(s, 1216), was = saved;
  for (uint32_t k = 166; k < 1200; ++k) now[k] = was[k] = 0;
  for (uint32_t k = 1204; k < 1208; ++k) now[k] = was[k] = 0;
  EXPECT_EQ(now, was);
  EXPECT_EQ(U32(s + 76 + 4 * 5), 0u);
  EXPECT_EQ(U32(s + 1216), s + 1228);
  EXPECT_EQ(U16(s + 1220), 18u);
  EXPECT_EQ(U32(s + 1224), s + 1208);
}

TEST_F(RecordsStateTest, MaskWithoutTheStateBitOnlyCountsTheAuxiliaryFields) {
  Pattern(kAux, 1264, 0x10);
  const std::vector<uint8_t> before = Bytes(kAux, 1264);
  Open(1, 1);
  Run(sub_8227E418, kAux);
  EXPECT_EQ(Position(), 0u);
  // 116 bytes of own fields, the 8-byte generator, the pointer's offset word and the two
  // counted blocks; the index word is not counted.
  EXPECT_EQ(Requested(), 116u + 8 + 4 + 64);
  EXPECT_EQ(shape_.count(), 0u);
  EXPECT_EQ(Bytes(kAux, 1264), before);

  Open(1, 1);
  ctx.r3.u64 = kStream;
  ctx.r6.u64 = kAux;
  ctx.r7.u64 = 2;
  sub_8228D378(ctx, base());
  EXPECT_EQ(base_part_.count(), 1u);  // only the direct call above
  EXPECT_EQ(Requested(), 0u);
}

TEST_F(RecordsStateTest, AuxiliaryRecordRoundTripKeepsItsCountedBlocks) {
  Pattern(kAux, 1264, 0x10);
  PlaceU32(kAux + 800, 0x82B16E10 + 16 * 9);
  const std::vector<uint8_t> saved = Bytes(kAux + 640, 624);
  Open(1, 2);
  Run(sub_8227E418, kAux);
  EXPECT_EQ(Position(), 116u + 8 + 8);
  ASSERT_EQ(shape_.count(), 1u);
  EXPECT_EQ(shape_.calls()[0].u32(3), kAux + 816);

  Pattern(kAux + 640, 624, 0x99);
  const std::vector<uint8_t> blocks = Bytes(kAux + 736, 64);
  Open(0, 2);
  Run(sub_8227E418, kAux);
  EXPECT_EQ(Bytes(kAux + 640, 96), std::vector<uint8_t>(saved.begin(), saved.begin() + 96));
  EXPECT_EQ(U32(kAux + 800), 0x82B16E10u + 16 * 9);
  EXPECT_EQ(Bytes(kAux + 804, 8), std::vector<uint8_t>(saved.begin() + 164, saved.begin() + 172));
  EXPECT_EQ(Bytes(kAux + 1232, 12), std::vector<uint8_t>(saved.begin() + 592, saved.begin() + 604));
  EXPECT_EQ(Bytes(kAux + 736, 64), blocks);
}

TEST_F(RecordsStateTest, DamageModelPointersAndCompareCounts) {
  GuestDouble sub_record(0x822D58D0);
  GuestDouble coded(0x82336640);
  const uint32_t x = Alloc(608);
  Pattern(x, 608, 0x44);
  PlaceU32(x + 576, kKind2Objects + 100);  // list entry 1
  PlaceU32(x + 580, 0x82CE9630 + 40);      // list entry 7
  PlaceU32(x + 588, 0);                    // null
  PlaceU32(x + 592, 0x82AA5288);           // list entry 1 of its own list
  Open(1, 2);
  Run(sub_8227ACA8, x);
  const uint32_t p = 512 + 4;
  const uint32_t expected[][2] = {{1, 100}, {7, 40}, {0, 0xFFFFFFFF}, {1, 0}};
  for (uint32_t k = 0; k < 4; ++k) {
    EXPECT_EQ(U32(buffer_ + p + 8 * k), expected[k][0]) << k;
    EXPECT_EQ(U32(buffer_ + p + 8 * k + 4), expected[k][1]) << k;
  }
  const uint32_t moved = Position();
  EXPECT_EQ(moved, 512u + 4 + 4 * 8 + 4 + 8 + 1);
  ASSERT_EQ(coded.count(), 1u);
  EXPECT_EQ(coded.calls()[0].u32(6), x + 584);

  Open(2, 2);
  Run(sub_8227ACA8, x);
  EXPECT_EQ(Equal(), moved - 4 * 4);  // the four index words are not compared

  Pattern(x + 576, 20, 0x01);
  Open(0, 2);
  Run(sub_8227ACA8, x);
  EXPECT_EQ(U32(x + 576), kKind2Objects + 100);
  EXPECT_EQ(U32(x + 580), 0x82CE9630u + 40);
  EXPECT_EQ(U32(x + 588), 0u);
  EXPECT_EQ(U32(x + 592), 0x82AA5288u);
}

TEST_F(RecordsStateTest, SlotTableSavesItsWordsRecordsAndPointers) {
  for (uint32_t k = 0; k < 6; ++k)
    PlaceU32(kSlotTable + 4368 + 4 * k, k % 2 ? 0 : kSlotTable + 728 * k);
  Pattern(kSlotTable + 4392, 24, 0x70);
  Open(1, 2);
  Run(sub_8228D2D0, kSlotTable);
  EXPECT_EQ(Position(), 24u + 6 * 8);
  ASSERT_EQ(slot_.count(), 6u);
  EXPECT_EQ(slot_.calls()[5].u32(3), kSlotTable + 728 * 5);

  const std::vector<uint8_t> words = Bytes(kSlotTable + 4368, 48);
  Pattern(kSlotTable + 4368, 48, 0x05);
  Open(0, 2);
  Run(sub_8228D2D0, kSlotTable);
  EXPECT_EQ(Bytes(kSlotTable + 4368, 48), words);
}

}  // namespace
