// Placement of an object into the 96-entry object table: the entry taken, its record and matrix
// filled from the transform and the world data's definition, the registrations and the stamp.
#include <gtest/gtest.h>

#include <cstdint>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

class ObjectTablePlacementTest : public GuestTest {
 protected:
  ObjectTablePlacementTest() {
    table = Alloc(15776);
    source = Alloc(64);
    for (uint32_t i = 0; i < 16; ++i) PlaceF32(source + 4 * i, float(i + 1));
    const uint32_t data = Alloc(128), definitions = Alloc(64), shapes = Alloc(400);
    PlaceU32(0x82CDED04, data);
    PlaceU32(data + 88, definitions);
    PlaceU32(data + 60, shapes);
    PlaceU32(definitions + 16 * 2 + 8, 0x0103);  // shape 259's low byte is the kind
    PlaceU32(definitions + 16 * 3 + 8, 3);
    PlaceVec3(shapes + 80 * 3 + 16, 1.0f, 2.0f, 2.0f);
    PlaceVec3(shapes + 80 * 3 + 32, 4.0f, 6.0f, 14.0f);  // 13 apart
    PlaceF32(0x820063D4, 1.5f);
    PlaceU32(0x82AB6FA4, 0x7FA00005);
  }
  uint32_t Place(uint32_t k) {
    return Call(ctx, base(), sub_820EDCA8, table, source, k, -3, 0x77u).u32();
  }
  uint32_t table = 0, source = 0;
  int32_t taken = 33;
  GuestDouble take{0x820E3498, [this](PPCContext& c, uint8_t*) { SetResult(c, uint32_t(taken)); }};
  GuestDouble list{0x8234DD70};
  GuestDouble add{0x82276280, [](PPCContext& c, uint8_t*) { SetResult(c, 0x1D); }};
  GuestDouble value{0x82280E98};
};

TEST_F(ObjectTablePlacementTest, EntryFilledRegisteredAndStamped) {
  PlaceU32(table + 15764 + 4, 0x1);
  const uint32_t entry = Place(3);
  const uint32_t record = table + 16 + 80 * 33, matrix = table + 7696 + 64 * 33;
  EXPECT_EQ(entry, table + 13840 + 20 * 33);
  EXPECT_EQ(U32(table + 15764 + 4), 0x3u) << "bit 1 of the second word";
  EXPECT_EQ(U16(record + 64), 33);
  EXPECT_EQ(U8(record + 66), 3);
  EXPECT_EQ(U8(record + 67), 0);
  for (uint32_t row = 0; row < 4; ++row) {
    for (uint32_t c = 0; c < 3; ++c)
      EXPECT_EQ(F32(matrix + 16 * row + 4 * c), float(4 * row + c + 1));
    EXPECT_EQ(F32(matrix + 16 * row + 12), 1.5f);
  }
  ASSERT_EQ(list.count(), 1u);
  EXPECT_EQ(list.calls()[0].u32(3), 0x82CCB430u);
  EXPECT_EQ(list.calls()[0].u32(4), record);
  EXPECT_EQ(list.calls()[0].u32(5), source + 48);
  EXPECT_EQ(list.calls()[0].f[1], 19.5);
  EXPECT_EQ(add.calls()[0].u32(3), 0x82AFE6E0u);
  EXPECT_EQ(add.calls()[0].u32(5), matrix);
  EXPECT_EQ(value.calls()[0].u32(4), 0x1Du);
  EXPECT_EQ(int32_t(value.calls()[0].u32(5)), -3);
  EXPECT_EQ(U32(entry), 0x77u);
  EXPECT_EQ(U32(entry + 4), record);
  EXPECT_EQ(U32(entry + 8), matrix);
  EXPECT_EQ(U32(entry + 12), 0x7FA00005u);
  EXPECT_EQ(U32(entry + 16), 0u);

  // The kind byte is the definition word's low byte.
  Place(2);
  EXPECT_EQ(U8(record + 66), 3);
}

TEST_F(ObjectTablePlacementTest, NoEntryChangesNothing) {
  taken = -1;
  EXPECT_EQ(Place(3), 0u);
  EXPECT_EQ(U32(table + 15764), 0u);
  EXPECT_EQ(list.count() + add.count() + value.count(), 0u);
}

}  // namespace
