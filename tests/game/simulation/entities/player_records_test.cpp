// Set-up and reset of single simulation records and the per-viewport dispatch of the local
// player records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;

constexpr uint32_t kWorld = 0x82AFE6E0;
constexpr uint32_t kIdTable = kWorld + 100144;
constexpr uint32_t kRegistrations = kIdTable + 255028;
constexpr uint32_t kLocalRecords = kWorld + 1870304;
constexpr uint32_t kDefaultTable = 0x82AAB030;
constexpr uint32_t kViewMachines = 0x82873940;

constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kStartClock = 0x8200D098;
constexpr uint32_t kMassConstant = 0x82013430;
constexpr uint32_t kRaceClock = 0x82AB6FA4;
constexpr uint32_t kRows[] = {0x825F90B0, 0x825F90C0, 0x825F90D0, 0x82AA54A0};

uint32_t LocalRecord(uint32_t i) { return kLocalRecords + 1904 * i; }

class PlayerRecordsTest : public GuestTest {
 protected:
  PlayerRecordsTest() {
    PlaceF32(kZero, 0.0f);
    PlaceF32(kOne, 1.0f);
    PlaceF32(kStartClock, -3.25f);
    PlaceF32(kMassConstant, 1.75f);
    PlaceF32(kRaceClock, 42.5f);
    for (uint32_t row = 0; row < 4; ++row) {
      for (uint32_t k = 0; k < 4; ++k) PlaceU32(kRows[row] + 4 * k, 0x40000000 + 16 * row + k);
    }
    // Junk in the default table, so the set-ups must empty it.
    PlaceU32(kDefaultTable, 77);
    PlaceU32(kDefaultTable + 4, 0x12345678);
    PlaceU32(kDefaultTable + 8, 0x12345678);
  }

  void FillJunk(uint32_t address, uint32_t size) {
    for (uint32_t k = 0; k < size; ++k) PlaceU8(address + k, 0xDB);
  }
  bool AllZero(uint32_t address, uint32_t size) const {
    for (uint32_t k = 0; k < size; ++k) {
      if (U8(address + k) != 0) return false;
    }
    return true;
  }
  void ExpectMatrixRows(uint32_t matrix) const {
    for (uint32_t row = 0; row < 4; ++row) {
      for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(U32(matrix + 16 * row + 4 * k), 0x40000000 + 16 * row + k) << row << "," << k;
      }
    }
  }
  void ExpectDefaultTableEmpty() const {
    EXPECT_EQ(U32(kDefaultTable), 0u);
    EXPECT_EQ(U32(kDefaultTable + 4), 0x82AAB040u);
    EXPECT_EQ(U32(kDefaultTable + 8), 0x82AAC840u);
  }

  GuestDouble common_setup_{0x82254420};
  // The shape sub-record's five internal addresses, as that set-up stores them.
  GuestDouble shape_pointers_{0x822D58A0, [](PPCContext& c, uint8_t* b) {
                                const uint32_t shape = c.r3.u32;
                                const uint32_t offsets[] = {28, 64, 160, 288, 312};
                                for (uint32_t k = 0; k < 5; ++k) {
                                  rex::StoreU32(b, shape + 4 * k, shape + offsets[k]);
                                }
                              }};
};

TEST_F(PlayerRecordsTest, LocalPlayerResetLeavesTheRecordUnregisteredWithoutViewport) {
  const uint32_t record = LocalRecord(1);
  FillJunk(record, 1904);
  ctx.r3.u64 = record;
  sub_8227E630(ctx, base());

  ASSERT_EQ(common_setup_.count(), 1u);
  EXPECT_EQ(common_setup_.calls()[0].u32(3), record);
  EXPECT_EQ(U32(record + 516), 0u);
  EXPECT_EQ(U32(record + 520), 0u);
  EXPECT_EQ(U32(record + 632), 0u);
  EXPECT_EQ(U8(record + 624), 0u);
  EXPECT_EQ(U8(record + 636), 96u);
  EXPECT_EQ(U32(record + 1896), 0xFFFFFFFFu);
  EXPECT_EQ(U32(record + 1888), 0u);
  EXPECT_FLOAT_EQ(F32(record + 1892), -3.25f);
  EXPECT_EQ(U8(record + 1900), 0u);
  EXPECT_EQ(U8(record + 1901), 0u);
  EXPECT_EQ(U8(record + 1902), 0u);
  // Its own triangle table, not valid until the first dispatch.
  EXPECT_EQ(U32(record + 512), record + 1056);
  EXPECT_EQ(U32(record + 1056), 0xFFFFFFFFu);
  EXPECT_EQ(U32(record + 1060), record + 1072);
  EXPECT_EQ(U32(record + 1064), record + 1840);
  EXPECT_TRUE(AllZero(record + 1068, 1888 - 1068));
  // The shape sub-record cleared, then given its internal addresses.
  ASSERT_EQ(shape_pointers_.count(), 1u);
  EXPECT_EQ(shape_pointers_.calls()[0].u32(3), record + 640);
  EXPECT_EQ(U32(record + 640 + 16), record + 640 + 312);
  EXPECT_TRUE(AllZero(record + 640 + 20, 416 - 20));
  ExpectDefaultTableEmpty();
}

TEST_F(PlayerRecordsTest, AuxiliaryRecordsSetUpInARowEmptyTheDefaultTableAndReseedTheGenerator) {
  constexpr uint32_t kAux = kWorld + 1809632;
  for (uint32_t i = 0; i < 48; ++i) {
    const uint32_t record = kAux + 1264 * i;
    FillJunk(record, 1264);
    PlaceU32(kDefaultTable, 5);
    ctx.r3.u64 = record;
    sub_8227DC50(ctx, base());

    ExpectDefaultTableEmpty();
    EXPECT_EQ(U32(0x82AA5390), 0xFD462907u) << i;
    EXPECT_EQ(U32(0x82AA5394), 0x02B9D6F8u) << i;
    EXPECT_EQ(U32(record + 512), kDefaultTable);
    EXPECT_EQ(U8(record + 624), 8u);
    EXPECT_EQ(U32(record + 632), 0u);
    EXPECT_EQ(U32(record + 800), 0u);
    EXPECT_EQ(U8(record + 810), 2u);
  }
  const uint32_t last = kAux + 1264 * 47;
  EXPECT_EQ(common_setup_.count(), 48u);
  ExpectMatrixRows(last + 640);
  EXPECT_TRUE(AllZero(last + 736, 64));
  EXPECT_EQ(U32(last + 816), last + 816 + 28);
  EXPECT_TRUE(AllZero(last + 816 + 20, 416 - 20));
  EXPECT_EQ(U8(last + 1235), 0u);
  EXPECT_EQ(U16(last + 808), 0u);
  for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(F32(last + 1240 + 4 * k), 0.0f);
}

TEST_F(PlayerRecordsTest, OwnedBodyResetPointsAtItsOwnBlocks) {
  const uint32_t object = kWorld + 1523136 + 20368;
  FillJunk(object + 2656, 20368 - 2656);
  bool cleared_before_reset = false;
  GuestDouble kind_reset(0x8228ACA0, [&](PPCContext& c, uint8_t*) {
    cleared_before_reset = AllZero(c.r3.u32 + 6912, 240 + 13024);
  });
  ctx.r3.u64 = object;
  sub_8228D600(ctx, base());

  EXPECT_EQ(U32(object + 2660), object + 6912);
  EXPECT_EQ(U32(object + 2664), object + 7152);
  ASSERT_EQ(kind_reset.count(), 1u);
  EXPECT_EQ(kind_reset.calls()[0].u32(3), object);
  EXPECT_TRUE(cleared_before_reset);
  EXPECT_EQ(U32(object + 20176), 0u);
  ExpectMatrixRows(object + 20192);
  EXPECT_EQ(U32(object + 20320), 0u);
  EXPECT_FLOAT_EQ(F32(object + 20328), -3.25f);
  EXPECT_EQ(U8(object + 20360), 0u);
  EXPECT_EQ(U8(object + 20362), 0u);
  EXPECT_EQ(U8(object + 20364), 0u);
}

// The dispatch with id-table doubles that do what their descriptions say.
class LocalDispatchTest : public PlayerRecordsTest {
 protected:
  LocalDispatchTest() {
    matrix_ = Alloc(64);
    for (uint32_t k = 0; k < 16; ++k) PlaceF32(matrix_ + 4 * k, 0.5f * k);
    corner_a_ = Alloc(16);
    corner_b_ = Alloc(16);
    PlaceVec3(corner_a_, -1.0f, -2.0f, -3.0f);
    PlaceU32(corner_a_ + 12, 0xA4A4A4A4);
    PlaceVec3(corner_b_, 3.0f, 4.0f, 12.0f);
    PlaceU32(corner_b_ + 12, 0xB4B4B4B4);
  }
  uint32_t Dispatch(uint32_t viewport) {
    ctx.r3.u64 = kWorld;
    ctx.r4.u64 = viewport;
    ctx.r5.u64 = matrix_;
    ctx.r6.u64 = corner_a_;
    ctx.r7.u64 = corner_b_;
    sub_82280BE8(ctx, base());
    return ctx.r3.u32;
  }

  uint32_t matrix_, corner_a_, corner_b_;
  GuestDouble shape_build_{0x822D53E8};
  GuestDouble diagonal_terms_{0x8226E7D8};
  // Registration: the next free entry, filled with kind bytes 9, counted.
  GuestDouble register_{0x8226B1B8, [this](PPCContext& c, uint8_t* b) {
                          const uint32_t table = c.r3.u32, record = c.r4.u32;
                          const uint32_t entry = table + 16 * next_id_++;
                          rex::StoreU32(b, entry, rex::LoadU32(b, record + 516));
                          rex::StoreU32(b, entry + 4, record + 464);
                          rex::StoreU32(b, entry + 8, record);
                          rex::StoreU8(b, entry + 12, 9);
                          rex::StoreU8(b, entry + 13, rex::LoadU8(b, record + 1899));
                          rex::StoreU8(b, entry + 14, 0);
                          rex::StoreU8(b, entry + 15, 9);
                          rex::StoreU32(b, record + 632, entry);
                          rex::StoreU32(b, table + 255028, rex::LoadU32(b, table + 255028) + 1);
                          morvane::test::SetResult(c, 0);
                        }};
  GuestDouble refresh_{0x8224EF00, [](PPCContext& c, uint8_t* b) {
                         const uint32_t record = c.r3.u32, entry = c.r4.u32;
                         rex::StoreU32(b, entry + 8, record);
                         rex::StoreU32(b, entry, rex::LoadU32(b, record + 516));
                         rex::StoreU32(b, record + 632, entry);
                         rex::StoreU8(b, record + 1902, 1);
                       }};
  uint32_t next_id_ = 3;
};

TEST_F(LocalDispatchTest, FirstDispatchRegistersTheRecordAndLaterOnesOnlyRefreshIt) {
  ctx.r3.u64 = LocalRecord(1);
  sub_8227E630(ctx, base());
  PlaceU32(kRegistrations, 10);

  const uint32_t record = Dispatch(1);
  EXPECT_EQ(record, LocalRecord(1));
  ASSERT_EQ(register_.count(), 1u);
  EXPECT_EQ(register_.calls()[0].u32(3), kIdTable);
  EXPECT_EQ(register_.calls()[0].u32(4), record);
  EXPECT_EQ(refresh_.count(), 0u);
  const uint32_t entry = U32(record + 632);
  EXPECT_EQ(entry, kIdTable + 48);
  EXPECT_EQ(U8(entry + 12), 9u);
  EXPECT_EQ(U8(entry + 13), 1u);
  EXPECT_EQ(U8(entry + 15), 9u);
  EXPECT_EQ(U32(entry), matrix_);
  EXPECT_EQ(U32(kRegistrations), 11u);
  EXPECT_EQ(U8(record + 1902), 0u);
  EXPECT_EQ(U32(record + 1056), 0u);  // the own table now holds no triangles

  EXPECT_EQ(Dispatch(1), record);
  EXPECT_EQ(register_.count(), 1u);
  ASSERT_EQ(refresh_.count(), 1u);
  EXPECT_EQ(refresh_.calls()[0].u32(3), record);
  EXPECT_EQ(refresh_.calls()[0].u32(4), entry);
  EXPECT_EQ(U32(record + 632), entry);
  EXPECT_EQ(U8(record + 1902), 1u);
  EXPECT_EQ(U32(kRegistrations), 11u);
}

TEST_F(LocalDispatchTest, RebuildTakesTheCameraMatrixAndBoxCorners) {
  const uint32_t record = Dispatch(0);
  EXPECT_EQ(record, LocalRecord(0));
  EXPECT_EQ(U32(record + 1888), kViewMachines);
  EXPECT_EQ(U32(record + 1896), 0u);
  EXPECT_EQ(U32(record + 516), matrix_);
  EXPECT_EQ(U32(record + 592), record + 640);
  EXPECT_EQ(U8(record + 596), 1u);
  EXPECT_EQ(U8(record + 1900), 1u);
  // Both corners with their fourth words.
  EXPECT_EQ(std::memcmp(base() + record + 480, base() + corner_a_, 16), 0);
  EXPECT_EQ(std::memcmp(base() + record + 464, base() + corner_b_, 16), 0);
  EXPECT_FLOAT_EQ(F32(record + 460), 13.0f);
  EXPECT_FLOAT_EQ(F32(record + 1884), 14.0f);
  EXPECT_FLOAT_EQ(F32(record + 496), 1.75f);
  EXPECT_EQ(F32(record + 500), 0.0f);
  EXPECT_FLOAT_EQ(F32(record + 1892), 42.5f);
  EXPECT_FLOAT_EQ(F32(record + 1872), 6.0f);
  EXPECT_FLOAT_EQ(F32(record + 1876), 6.5f);
  EXPECT_FLOAT_EQ(F32(record + 1880), 7.0f);
  EXPECT_EQ(U32(record + 512), record + 1056);
  EXPECT_EQ(U32(record + 1060), record + 1072);
  EXPECT_EQ(U32(record + 1064), record + 1840);
  // The shape is built from A and B after its internal addresses are set.
  ASSERT_EQ(shape_build_.count(), 1u);
  EXPECT_EQ(shape_build_.calls()[0].u32(3), record + 640);
  EXPECT_EQ(shape_build_.calls()[0].u32(4), record + 480);
  EXPECT_EQ(shape_build_.calls()[0].u32(5), record + 464);
  EXPECT_EQ(shape_build_.calls()[0].u32(6), 0u);
  ASSERT_EQ(diagonal_terms_.count(), 1u);
  EXPECT_EQ(diagonal_terms_.calls()[0].u32(3), record);
}

TEST_F(LocalDispatchTest, ZeroLengthCornerGivesZeroLengthAndReachOfOne) {
  PlaceVec3(corner_b_, 0.0f, -0.0f, 0.0f);
  const uint32_t record = Dispatch(1);
  EXPECT_EQ(F32(record + 460), 0.0f);
  EXPECT_EQ(F32(record + 1884), 1.0f);
  EXPECT_EQ(U32(record + 1888), kViewMachines + 11920);
}

}  // namespace
