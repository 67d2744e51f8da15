// The world module's state through the real state stream: pointer fields carried as offsets and
// rebuilt against tables that moved, null pointers, the category gate, and the element routines'
// field order.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kPosition = kStream + 4;
constexpr uint32_t kRead = 0, kWrite = 1;
constexpr uint32_t kModule = 0x82ABBF70, kModuleSize = 0x420A0;
constexpr uint32_t kGates = kModule + 0x11EE4, kRoutes = kModule + 0x32DD0;
constexpr uint32_t kObjects = kModule + 0x131D0;
constexpr uint32_t kBufferSize = 0x60000;

class WorldModuleStateTest : public GuestTest {
 protected:
  WorldModuleStateTest() {
    buffer = Alloc(kBufferSize);
    ranges = Alloc(128);
    PlaceU32(kModule, ranges);
    SetTables(0x40001000);
  }
  // Points the range table's words at tables starting at `first`, 0x1000 apart.
  void SetTables(uint32_t first) {
    for (uint32_t word : {44u, 52u, 68u, 76u}) PlaceU32(ranges + word, first + word * 0x100);
  }
  uint32_t Table(uint32_t word) const { return U32(ranges + word); }
  void Open(uint32_t mode, uint32_t mask = 2) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, kBufferSize, mode, mask);
  }
  uint32_t buffer = 0, ranges = 0;
  // Pieces serialised by other routines: counted, nothing moved.
  GuestDouble groups{0x8233F8A8}, timed{0x8233EBF0}, links{0x8233EC58}, objects{0x8233ECC0},
      streaming{0x82336828};
};

TEST_F(WorldModuleStateTest, RestoredPointersFollowMovedTablesAndNullStaysNull) {
  PlaceU32(kGates + 32 * 2, Table(44) + 0x40);
  PlaceU32(kGates + 32 * 2 + 8, 0x11223344);
  PlaceU32(kGates + 32 * 3, 0);
  PlaceU32(kRoutes + 80 * 5 + 52, Table(76) + 0x10);
  PlaceU32(kModule + 0x3EC64, 0);
  PlaceU32(kModule + 0x3EC6C, kRoutes + 80 * 3);
  PlaceU32(kModule + 0x3EC70, kObjects + 512 * 7);
  PlaceU32(kModule + 0x3EC78, 0x82AB20B8 + 9);
  PlaceU32(kModule + 0x20000, 0xCAFEF00D);
  Open(kWrite);
  Call(ctx, base(), sub_82341850, kModule);
  EXPECT_EQ(U32(kStream + 16), 0u) << "overflow";
  EXPECT_EQ(groups.calls().size(), 255u);
  EXPECT_EQ(streaming.calls().size(), 1u);
  EXPECT_EQ(streaming.calls()[0].u32(6), kModule + 0x37D30);

  // Scramble the live record (keeping its range table) and move the tables.
  for (uint32_t a = kModule + 4; a < kModule + kModuleSize; a += 4) PlaceU32(a, 0x5A5A5A5A);
  SetTables(0x40009000);
  Open(kRead);
  Call(ctx, base(), sub_82341850, kModule);

  EXPECT_EQ(U32(kGates + 32 * 2), Table(44) + 0x40);
  EXPECT_EQ(U32(kGates + 32 * 2 + 8), 0x11223344u);
  EXPECT_EQ(U32(kGates + 32 * 3), 0u);
  EXPECT_EQ(U32(kRoutes + 80 * 5 + 52), Table(76) + 0x10);
  EXPECT_EQ(U32(kModule + 0x3EC64), 0u);
  EXPECT_EQ(U32(kModule + 0x3EC6C), kRoutes + 80 * 3);
  EXPECT_EQ(U32(kModule + 0x3EC70), kObjects + 512 * 7);
  EXPECT_EQ(U32(kModule + 0x3EC78), 0x82AB20B8u + 9);
  EXPECT_EQ(U32(kModule + 0x20000), 0xCAFEF00Du);
}

TEST_F(WorldModuleStateTest, WithoutTheStateCategoryNothingMoves) {
  Open(kWrite, 4);
  Call(ctx, base(), sub_82341850, kModule);
  EXPECT_EQ(U32(kPosition), 0u);
  EXPECT_EQ(groups.calls().size(), 0u);
}

// Each element routine: its bytes, then its two pointer fields as offsets from their tables.
TEST_F(WorldModuleStateTest, ElementRoutinesWriteTheirPointersAfterTheirBytes) {
  struct Case {
    uint32_t routine, size, first_field, first_table, second_field, second_table;
  };
  const Case cases[] = {{0x823321B0, 24, 0, 52, 4, 76}, {0x82332A68, 12, 4, 68, 0, 76}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const uint32_t element = Alloc(32);
    PlaceU32(element + c.first_field, Table(c.first_table) + 0x24);
    PlaceU32(element + c.second_field, Table(c.second_table) + 0x38);
    Open(kWrite);
    Call(ctx, base(), c.routine == 0x823321B0 ? sub_823321B0 : sub_82332A68, element);
    EXPECT_EQ(U32(kPosition), c.size + 8);
    EXPECT_EQ(U32(buffer + c.size), 0x24u);
    EXPECT_EQ(U32(buffer + c.size + 4), 0x38u);
  }
}

}  // namespace
