// Route sections: section times, pace tables, the bounded pace ratios and the racer's limit.
#include <gtest/gtest.h>

#include <cstdint>

#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetFloatResult;
using morvane::test::SetResult;

constexpr uint32_t kTableWord = 0x82CDFF64;
constexpr uint32_t kSlotRecordsWord = 0x82CDFF70;
constexpr uint32_t kTuning = 0x8276F8E8;
constexpr uint32_t kGameModeWord = 0x828BA538;
constexpr uint32_t kColumnCountRoutine = 0x82400000;  // the game mode's slot 7 in these tests
constexpr uint32_t kZero = 0x82000B30;
constexpr uint32_t kOne = 0x82000B34;
constexpr uint32_t kRatioB = 0x820A8188;
constexpr uint32_t kRatioA = 0x820A8300;
constexpr uint32_t kPlayerOfObject = 0x822337D0;

// A section table, a player record with its race block and simulation object, the slot
// records and the game mode whose slot 7 answers the column count.
class RouteSectionTest : public GuestTest {
 protected:
  RouteSectionTest() {
    table = Alloc(64 + 16 * 8);
    PlaceU32(kTableWord, table);
    player = Alloc(19200);
    block = player + 15552;
    PlaceU32(block + 2016, player);
    sim = Alloc(14672);
    PlaceU32(player + 18240, sim);
    slots = Alloc(152 * 3);
    PlaceU32(kSlotRecordsWord, slots);
    const uint32_t mode = Alloc(16), vtable = Alloc(64);
    PlaceU32(mode, vtable);
    PlaceU32(vtable + 4 * 7, kColumnCountRoutine);
    PlaceU32(kGameModeWord, mode);
  }
  void SetSection(uint32_t i, float length, float end, float start, uint16_t boundary) {
    PlaceF32(table + 52 + 16 * i, length);
    PlaceF32(table + 56 + 16 * i, end);
    PlaceF32(table + 60 + 16 * i, start);
    PlaceU16(table + 64 + 16 * i, boundary);
  }
  float CellA(uint32_t i, uint32_t j) { return F32(block + 2048 + 32 * i + 4 * j); }
  float CellB(uint32_t i, uint32_t j) { return F32(block + 2304 + 32 * i + 4 * j); }
  // The column count routine answers `columns`.
  GuestDouble Columns(uint32_t columns) {
    return GuestDouble(kColumnCountRoutine,
                       [columns](PPCContext& c, uint8_t*) { SetResult(c, columns); });
  }

  uint32_t table = 0, player = 0, block = 0, sim = 0, slots = 0;
};

TEST_F(RouteSectionTest, SectionTimesAreRecordedAtBoundaries) {
  PlaceU32(table + 8, 100);  // route length
  PlaceU32(table + 20, 3);
  SetSection(0, 1, 1, 1, 10);
  SetSection(1, 1, 1, 1, 40);
  SetSection(2, 1, 1, 1, 70);
  struct Case {
    const char* what;
    int8_t next;
    uint16_t previous, node;
    int32_t recorded;  // section whose time is written, or -1
    int8_t next_after;
  } cases[] = {
      {"no boundary known: the search finds section 0", -1, 5, 12, 0, 1},
      {"one node onto the next boundary", 1, 39, 40, 1, 2},
      {"one node short of it", 1, 38, 39, -1, 1},
      {"the last section's boundary wraps the index", 2, 69, 70, 2, 0},
      {"from the route's last node to node 0: a step of one, no search", 0, 99, 0, -1, 0},
      {"one node back: a search, which records at once", 2, 41, 40, 0, 1},
      {"a jump: a search past the last boundary", 0, 3, 80, 2, 0},
      {"a search that finds nothing keeps -1", -1, 3, 5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t i = 0; i < 8; ++i) PlaceF32(player + 15520 + 4 * i, -1.0f);
    PlaceF32(player + 13500, 50.1f);
    PlaceF32(player + 18260, 20.3f);
    PlaceU8(player + 18268, static_cast<uint8_t>(c.next));
    PlaceU16(player + 18264, c.previous);
    PlaceU16(player + 15200, c.node);
    ctx.r3.u64 = player;
    sub_820A79C0(ctx, base());
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(F32(player + 15520 + 4 * i), i == c.recorded ? 50.1f - 20.3f : -1.0f) << i;
    }
    EXPECT_EQ(F32(player + 18260), c.recorded >= 0 ? 50.1f : 20.3f);
    EXPECT_EQ(static_cast<int8_t>(U8(player + 18268)), c.next_after);
    EXPECT_EQ(U16(player + 18264), c.node);
  }
}

TEST_F(RouteSectionTest, SectionTimesNeedATableWithSections) {
  for (bool with_table : {false, true}) {
    SCOPED_TRACE(with_table);
    PlaceU32(kTableWord, with_table ? table : 0);
    PlaceU32(table + 20, 0);
    PlaceU16(player + 18264, 7);
    PlaceU16(player + 15200, 30);
    PlaceU8(player + 18268, 0xFF);
    ctx.r3.u64 = player;
    sub_820A79C0(ctx, base());
    EXPECT_EQ(U16(player + 18264), 7);
    EXPECT_EQ(U8(player + 18268), 0xFF);
  }
}

TEST_F(RouteSectionTest, PaceTablesByMode) {
  PlaceU32(table + 20, 2);
  SetSection(0, 3, 6, 2, 0);  // E0 = 2, E1 = 6: a cell is 2 + 4 * curve
  SetSection(1, 3, 6, 2, 0);
  PlaceU8(player + 15480, 1);  // slot 1
  for (uint32_t q = 0; q < 16; ++q) {
    PlaceF32(slots + 152 + 80 + 4 * q, static_cast<float>(q));   // curve A
    PlaceF32(slots + 152 + 16 + 4 * q, -static_cast<float>(q));  // curve B
  }
  PlaceF32(kOne, 1.0f);
  PlaceF32(0x8200D098, 0.25f);  // other modes
  PlaceF32(0x8200D778, 0.5f);   // mode 3, table A
  PlaceF32(0x8200D82C, 2.0f);   // mode 3, table B
  PlaceF32(kZero, 0.0625f);
  PlaceF32(0x8200F9D4, 7.5f);
  PlaceF32(kTuning + 12, 1.5f);
  PlaceF32(kTuning + 16, 0.75f);
  // With two sections and two columns q = 16 (i + 2j) / 4: 0, 4 in column 0 and 8, 12 in 1.
  const uint32_t q[2][2] = {{0, 8}, {4, 12}};
  struct Case {
    uint32_t mode;
    float scale_a, scale_b;
  } cases[] = {{0, 1.0f, 1.0f}, {3, 0.5f, 2.0f}, {4, 0.25f, 0.25f}, {1, 0, 0}, {2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    for (uint32_t off = 2048; off < 2560; off += 4) PlaceF32(block + off, -99.0f);
    GuestDouble columns = Columns(2);
    ctx.r3.u64 = block;
    ctx.r4.u64 = c.mode;
    sub_820A7F88(ctx, base());
    for (uint32_t i = 0; i < 2; ++i) {
      for (uint32_t j = 0; j < 2; ++j) {
        SCOPED_TRACE(testing::Message() << i << " " << j);
        const float curve = static_cast<float>(q[i][j]);
        float a = (2 + 4 * curve) * c.scale_a, b = (2 - 4 * curve) * c.scale_b;
        if (c.mode == 1) a = 2.0f, b = 4.0f;
        if (c.mode == 2) a = 0.0625f, b = 7.5f;
        EXPECT_EQ(CellA(i, j), a);
        EXPECT_EQ(CellB(i, j), b);
      }
    }
    EXPECT_EQ(CellA(2, 0), -99.0f);
    EXPECT_EQ(CellA(0, 2), -99.0f);
  }
}

TEST_F(RouteSectionTest, PaceTablesWithoutAColumnCountFillOneColumn) {
  PlaceU32(table + 20, 3);
  for (uint32_t i = 0; i < 3; ++i) SetSection(i, 3, 6, 2, 0);
  PlaceU8(player + 15480, 0);
  for (uint32_t q = 0; q < 16; ++q) PlaceF32(slots + 80 + 4 * q, static_cast<float>(q));
  PlaceF32(kOne, 1.0f);
  for (uint32_t off = 2048; off < 2560; off += 4) PlaceF32(block + off, -99.0f);
  GuestDouble columns = Columns(0);
  ctx.r3.u64 = block;
  ctx.r4.u64 = 0;
  sub_820A7F88(ctx, base());
  // q = 16 i / 3: 0, 5, 10.
  EXPECT_EQ(CellA(0, 0), 2.0f);
  EXPECT_EQ(CellA(1, 0), 22.0f);
  EXPECT_EQ(CellA(2, 0), 42.0f);
  EXPECT_EQ(CellA(0, 1), -99.0f);
}

TEST_F(RouteSectionTest, BoundedRatiosOfTheCurrentSection) {
  PlaceU32(table + 20, 2);
  SetSection(0, 6, 0, 0, 0);
  SetSection(1, 12, 0, 0, 0);
  PlaceF32(kZero, 0.0625f);
  PlaceF32(kTuning + 12, 4.0f);  // high bound, table A's fallback
  PlaceF32(kTuning + 16, 0.5f);  // low bound, table B's fallback
  PlaceF32(0x8200F9A4, 10.0f);   // adjustment cap
  PlaceF32(0x8200F9DC, 0.25f);   // adjustment floor
  PlaceF32(0x8200F9D8, 1.5f);    // divisor floor
  PlaceF64(0x8200F9E8, 0.75);    // the capped adjustment
  PlaceF64(0x8200F9E0, 1.125);   // the adjustment below the floor
  struct Case {
    const char* what;
    int8_t row;
    float length0;
    uint32_t column_count;
    int32_t column;
    float adjustment;
    float cell;  // placed in the cell the ratio should read
    uint32_t cell_row, cell_column;
    bool fallback;
    float ratio;
  } cases[] = {
      {"section 0, column 2", 0, 6, 3, 2, 1.0f, 2.0f, 0, 2, false, 2.0f},
      {"a row past the last section reads the last", 5, 6, 3, 2, 1.0f, 3.0f, 1, 2, false, 3.0f},
      {"the high bound", 1, 6, 3, 2, 1.0f, 0.5f, 1, 2, false, 4.0f},
      {"the low bound", 0, 6, 3, 2, 1.0f, 14.0f, 0, 2, false, 0.5f},
      {"a column above 7 reads 7", 0, 6, 3, 9, 1.0f, 2.0f, 0, 7, false, 2.0f},
      {"a column below 1 reads 0", 0, 6, 3, -4, 1.0f, 2.0f, 0, 0, false, 2.0f},
      {"no column count: column 0", 0, 6, 0, 5, 1.0f, 2.0f, 0, 0, false, 2.0f},
      {"the adjustment capped", 0, 6, 3, 2, 10.0f, 2.25f, 0, 2, false, 2.0f},
      {"the adjustment below its floor", 0, 6, 3, 2, 0.125f, 0.875f, 0, 2, false, 3.0f},
      {"the divisor floor", 0, 6, 3, 2, 1.0f, -3.0f, 0, 2, false, 4.0f},
      {"a negative row", -1, 6, 3, 2, 1.0f, 2.0f, 0, 2, true, 0},
      {"a section of no length", 0, 0.0625f, 3, 2, 1.0f, 2.0f, 0, 2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(table + 52, c.length0);
    for (uint32_t off = 2048; off < 2560; off += 4) PlaceF32(block + off, 1000.0f);
    PlaceF32(block + 2048 + 32 * c.cell_row + 4 * c.cell_column, c.cell);
    PlaceF32(block + 2304 + 32 * c.cell_row + 4 * c.cell_column, c.cell);
    PlaceU8(block + 2636, static_cast<uint8_t>(c.row));
    PlaceU32(player + 13508, static_cast<uint32_t>(c.column));
    PlaceF32(block + 2624, c.adjustment);
    GuestDouble columns = Columns(c.column_count);
    ctx.r3.u64 = block;
    sub_820A8188(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.fallback ? 0.5 : c.ratio) << "table B";
    ctx.r3.u64 = block;
    sub_820A8300(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.fallback ? 4.0 : c.ratio) << "table A";
  }
}

TEST_F(RouteSectionTest, RatiosFallBackWithoutSections) {
  PlaceF32(kTuning + 12, 4.0f);
  PlaceF32(kTuning + 16, 0.5f);
  PlaceU8(block + 2636, 0);
  for (bool with_table : {false, true}) {
    PlaceU32(kTableWord, with_table ? table : 0);
    PlaceU32(table + 20, 0);
    ctx.r3.u64 = block;
    sub_820A8188(ctx, base());
    EXPECT_EQ(ctx.f1.f64, 0.5);
    ctx.r3.u64 = block;
    sub_820A8300(ctx, base());
    EXPECT_EQ(ctx.f1.f64, 4.0);
  }
}

TEST_F(RouteSectionTest, CurrentLimitPicksByTheSimulationState) {
  PlaceF32(kTuning + 12, 9.0f);
  PlaceF32(0x8200F9F0, 1.0f);  // margin below the followed racer's value
  GuestDouble ratio_b(kRatioB, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 1.5); });
  GuestDouble ratio_a(kRatioA, [](PPCContext& c, uint8_t*) { SetFloatResult(c, 2.5); });
  const uint32_t other = Alloc(19200), other_sim = Alloc(256);
  PlaceU32(other + 18240, other_sim);
  GuestDouble player_of(kPlayerOfObject, [other](PPCContext& c, uint8_t*) { SetResult(c, other); });
  struct Case {
    const char* what;
    bool has_sim;
    uint8_t follow;
    int32_t state;
    uint8_t follow_limit;
    float other_value;
    float limit;
  } cases[] = {
      {"no simulation object: table A", false, 0, 2, 0, 0, 2.5f},
      {"state 2: table B", true, 0, 2, 0, 0, 1.5f},
      {"another state: table A", true, 0, 3, 0, 0, 2.5f},
      {"following without the switch: the high bound", true, 1, 2, 0, 0, 9.0f},
      {"following: the other's value less the margin", true, 1, 2, 1, 5.0f, 4.0f},
      {"following: at least table B's ratio", true, 1, 2, 1, 2.0f, 1.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU32(player + 18240, c.has_sim ? sim : 0);
    PlaceU8(sim + 14657, c.follow);
    PlaceU32(sim + 14668, static_cast<uint32_t>(c.state));
    PlaceU8(block + 2669, c.follow_limit);
    PlaceF32(other_sim + 188, c.other_value);
    ctx.r3.u64 = block;
    sub_820A8528(ctx, base());
    EXPECT_EQ(F32(block + 2628), c.limit);
  }
  EXPECT_EQ(ratio_b.calls().back().u32(3), block);
  EXPECT_EQ(ratio_a.calls().back().u32(3), block);
  ASSERT_EQ(player_of.count(), 2u);
  EXPECT_EQ(player_of.calls()[0].u32(3), sim);
}

TEST_F(RouteSectionTest, LimitOfAValue) {
  PlaceF32(kOne, 1.0f);
  PlaceF32(kTuning + 8, 8.0f);   // input range
  PlaceF32(kTuning + 16, 0.5f);  // added after scaling
  PlaceF64(0x8200F9C0, 0.125);   // the factor once the input exceeds its range
  PlaceF32(0x8200D6D0, 2.0f);
  struct Case {
    const char* what;
    float input;
    int32_t drive_mode;
    uint8_t extra;
    float limit;
    float u;
    float result;
  } cases[] = {
      {"scaled by 1 - |v|/range, plus the bound", -2.0f, 0, 0, 100, 4.0f, 3.5f},
      {"modes 1 and 2 leave the value unscaled", -2.0f, 1, 0, 100, 2.0f, 2.0f},
      {"mode 2 the same, capped by the value itself", -2.0f, 2, 0, 100, 4.0f, 4.0f},
      {"past the range: the floor factor", 12.0f, 0, 0, 100, 4.0f, 1.0f},
      {"the extra scale", -2.0f, 0, 1, 100, 4.0f, 4.0f},
      {"the extra scale under the value", 6.0f, 0, 1, 100, 4.0f, 3.0f},
      {"the current limit caps it", -2.0f, 0, 0, 3.0f, 4.0f, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceF32(block + 2560, c.input);
    PlaceU32(sim + 6820, static_cast<uint32_t>(c.drive_mode));
    PlaceU8(block + 513, c.extra);
    PlaceF32(block + 2628, c.limit);
    ctx.r3.u64 = block;
    ctx.f1.f64 = c.u;
    sub_820A8478(ctx, base());
    EXPECT_EQ(ctx.f1.f64, c.result);
  }
}

}  // namespace
