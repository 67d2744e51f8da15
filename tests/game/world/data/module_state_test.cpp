// Module state transfers through the state stream: the order of a record's transfers, pointers
// into resource blocks by code, record collections, and the colour batch record's reset and
// set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kStream = 0x82CDFF8C;
constexpr uint32_t kRead = 0, kWrite = 1, kCompare = 2;

class ModuleStateTest : public GuestTest {
 protected:
  ModuleStateTest() { buffer = Alloc(0x8000); }
  void Open(uint32_t mode, uint32_t mask = 2) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, 0x8000u, mode, mask);
  }
  uint32_t Position() const { return U32(kStream + 4); }
  uint32_t buffer = 0;
  // Blocks of the resource codes: code c at 0x40000000 + 0x10000 c, counts of 0x100.
  GuestDouble block{0x8210D390, [](PPCContext& c, uint8_t*) {
                      SetResult(c, 0x40000000u + 0x10000u * (c.r4.u32 & 0xFF));
                    }};
  GuestDouble count{0x8210D3F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x100); }};
};

TEST_F(ModuleStateTest, RecordTransfersInTheirOrder) {
  const uint32_t x = Alloc(512);
  for (uint32_t i = 0; i < 512; ++i) PlaceU8(x + i, uint8_t(i * 7 + 3));
  Open(kWrite);
  Call(ctx, base(), sub_8232EAB8, x);
  ASSERT_EQ(Position(), 510u);
  std::vector<uint32_t> order;
  for (uint32_t i = 440; i < 492; ++i) order.push_back(i);
  order.push_back(508);
  order.push_back(509);
  for (uint32_t i = 0; i < 440; ++i) order.push_back(i);
  for (uint32_t i = 492; i < 508; ++i) order.push_back(i);
  for (uint32_t k = 0; k < order.size(); ++k) {
    ASSERT_EQ(U8(buffer + k), uint8_t(order[k] * 7 + 3)) << "stream byte " << k;
  }
  // Read back into a cleared record, then compare: every transfer matches.
  const uint32_t y = Alloc(512);
  Open(kRead);
  Call(ctx, base(), sub_8232EAB8, y);
  for (uint32_t i = 0; i < 510; ++i) ASSERT_EQ(U8(y + i), U8(x + i)) << i;
  Open(kCompare);
  Call(ctx, base(), sub_8232EAB8, y);
  EXPECT_EQ(U32(kStream + 44), 510u);
}

TEST_F(ModuleStateTest, PointerIntoACodesBlock) {
  const uint32_t field = Alloc(4);
  struct Case {
    uint32_t pointer;
    uint32_t code, stored;
  } cases[] = {
      {0, 1, 0xFFFFFFFF},                                // null
      {0x400A0040, 10, 0x40},                            // in code 10's block
      {0x40080000 + 18 * 0x100 - 1, 8, 18 * 0x100 - 1},  // end of code 8's 18 items
      {0x40080000 + 18 * 0x100, 0xCDCDCDCD, 0},          // just past: no code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.pointer);
    PlaceU32(field, c.pointer);
    Open(kWrite);
    // Codes 8 and 10 in registers, 2 on the stack, then the end word.
    Call(ctx, base(), sub_82336640, kStream, 0x82045280u, 0u, field, 2u, 8u, 10u, 0x99u, 2u,
         0xCDCDCDCDu);
    EXPECT_EQ(U32(buffer), c.code);
    const uint32_t origin = 0x40000000u + 0x10000u * (c.code & 0xFF);
    EXPECT_EQ(U32(buffer + 4), c.pointer == 0 ? 0xFFFFFFFFu : c.pointer - origin);
    EXPECT_EQ(U32(kStream + 20), 4u) << "the code word is not counted";
    PlaceU32(field, 0x12345678);
    Open(kRead);
    Call(ctx, base(), sub_82336640, kStream, 0x82045280u, 0u, field, 2u, 8u, 10u, 0xCDCDCDCDu);
    EXPECT_EQ(U32(field), c.pointer);
    Open(kCompare);
    PlaceU32(field, c.pointer);
    Call(ctx, base(), sub_82336640, kStream, 0x82045280u, 0u, field, 2u, 8u, 10u, 0x99u, 2u,
         0xCDCDCDCDu);
    EXPECT_EQ(U32(kStream + 44), 4u) << "only the offset is compared";
  }
}

TEST_F(ModuleStateTest, WorldObjectSubRecordsOnlyInCategoryTwo) {
  GuestDouble arrays{0x820D5A38};
  GuestDouble body{0x82279638};
  const uint32_t x = Alloc(512);
  for (uint32_t mask : {2u, 0x10u}) {
    SCOPED_TRACE(mask);
    const size_t sub = body.count(), pointers = arrays.count();
    Open(kWrite, mask | 0x10);
    PlaceU32(0x82CDFFC4, mask);  // the mask word the category test reads
    Call(ctx, base(), sub_82333900, x);
    const bool on = mask & 2;
    EXPECT_EQ(body.count() - sub, on ? 1u : 0u);
    // Two path points (each one array call) when on, and the draw instance pointer always.
    EXPECT_EQ(arrays.count() - pointers, on ? 3u : 1u);
    const auto& last = arrays.calls().back();
    EXPECT_EQ(last.u32(6), x + 496);
    EXPECT_EQ(last.u32(8), 0x82B16E10u);
    EXPECT_EQ(last.u32(9), 32128u);
    EXPECT_EQ(last.u32(10), 0xCDCDCDCDu);
  }
}

TEST_F(ModuleStateTest, CollectionsHonourTheMask) {
  const uint32_t records = Alloc(80 * 254);
  for (uint32_t mask : {2u, 4u}) {
    Open(kWrite, 2);
    PlaceU32(kStream + 56, mask);
    Call(ctx, base(), sub_82336828, kStream, 0u, 0u, records, 2u);
    EXPECT_EQ(Position(), mask == 2 ? 80u * 254 : 0u);
  }
  GuestDouble record{0x820F7050};
  Open(kWrite, 2);
  Call(ctx, base(), sub_823365D8, kStream, 0u, 0u, 0x50000000u, 2u);
  ASSERT_EQ(record.count(), 5u);
  EXPECT_EQ(record.calls()[4].u32(3), 0x50000000u + 4 * 18288);
}

TEST_F(ModuleStateTest, ColourBatchResetAndSetUp) {
  const uint32_t z = Alloc(9476);
  for (uint32_t i = 0; i < 9476; ++i) PlaceU8(z + i, 0xAB);
  EXPECT_EQ(Call(ctx, base(), sub_8232DE18, z).u32(), 1u);
  EXPECT_EQ(U32(z + 9460), 0u);
  EXPECT_EQ(U32(z + 9468), 0xFFFFFFFFu);
  EXPECT_EQ(U8(z + 9472), 0u);
  EXPECT_EQ(U8(z + 48), 0u);
  EXPECT_EQ(U8(z + 2736 + 2687), 0u);
  EXPECT_EQ(U8(z + 5424), 0xABu) << "third table untouched";
  EXPECT_EQ(U8(z + 39), 0xABu);
  EXPECT_EQ(U8(z + 40), 0u);

  const uint32_t w = Alloc(15200), p = Alloc(16), q = Alloc(16), r = Alloc(64);
  PlaceU32(w + 15124, p);
  for (uint32_t i = 1; i < 11; ++i) PlaceU32(w + 15124 + 4 * i, 0x1000 + i);
  PlaceU16(w + 15128, 3);
  PlaceU32(p, q);
  PlaceU32(q + 8, r);
  PlaceU16(r + 30, 0xFFFE);
  Call(ctx, base(), sub_82336580, z, w);
  EXPECT_EQ(U32(z), p);
  EXPECT_EQ(U32(z + 40), 0x100Au);
  EXPECT_EQ(int32_t(U32(z + 9468)), -2);
}

TEST_F(ModuleStateTest, SeventyFourByteRecordAndColourBatchInTheirOrder) {
  const uint32_t v = Alloc(80);
  for (uint32_t i = 0; i < 74; ++i) PlaceU8(v + i, uint8_t(i));
  PlaceU32(v, 0);  // null pointer at +0
  Open(kWrite);
  Call(ctx, base(), sub_82337988, v);
  std::vector<uint32_t> order = {4, 5, 70, 71, 72, 73};
  for (uint32_t i = 6; i < 70; ++i) order.push_back(i);
  for (uint32_t k = 0; k < order.size(); ++k) ASSERT_EQ(U8(buffer + k), order[k]) << k;
  EXPECT_EQ(U32(buffer + 70), 1u) << "code word of a null pointer";
  EXPECT_EQ(U32(buffer + 74), 0xFFFFFFFFu);
  EXPECT_EQ(Position(), 78u);

  const uint32_t z = Alloc(9476);
  PlaceU32(z + 9456, 0xA1);
  PlaceU32(z + 9460, 0xA2);
  PlaceU8(z + 9473, 0xB2);
  PlaceU8(z + 5424, 0xC3);
  GuestDouble head{0x820F0F50};
  Open(kWrite);
  Call(ctx, base(), sub_82336468, z);
  ASSERT_EQ(head.count(), 1u);
  EXPECT_EQ(head.calls()[0].u32(3), z);
  EXPECT_EQ(U32(buffer), 0xA1u);
  EXPECT_EQ(U32(buffer + 4), 0xA2u);
  EXPECT_EQ(U8(buffer + 17), 0xB2u);
  EXPECT_EQ(U8(buffer + 18 + 2688 * 2), 0xC3u) << "the third table last";
  EXPECT_EQ(Position(), 18u + 2688 * 2 + 4032);
}

}  // namespace
