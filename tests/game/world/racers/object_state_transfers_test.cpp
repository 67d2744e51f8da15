// Object state transfers through the real state stream: pointers into per-code state areas, the
// handle's uncounted last byte, and a relation record's round trip and compare pass.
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
constexpr uint32_t kPosition = kStream + 4;
constexpr uint32_t kRequested = kStream + 20;
constexpr uint32_t kEqual = kStream + 44;
constexpr uint32_t kRead = 0, kWrite = 1, kCompare = 2;
constexpr uint32_t kMarker = 0xCDCDCDCD;
constexpr uint32_t kBufferSize = 0x1000;

// Code 1: 6 items of 0x10 bytes from 0x50000000; code 2: 12 items of 0x20 bytes from
// 0x50001000; other codes have no area (base 0).
class ObjectStateTransfersTest : public GuestTest {
 protected:
  ObjectStateTransfersTest()
      : area_base(0x8210D390,
                  [](PPCContext& c, uint8_t*) {
                    EXPECT_EQ(c.r3.u32, 0x825EACE8u);
                    EXPECT_EQ(c.r5.u32, 0u);
                    const uint32_t code = c.r4.u32;
                    SetResult(c, code == 1 ? 0x50000000 : code == 2 ? 0x50001000 : 0);
                  }),
        area_size(0x8210D3F0, [](PPCContext& c, uint8_t*) {
          const uint32_t code = c.r4.u32;
          SetResult(c, code == 1 ? 0x10 : code == 2 ? 0x20 : 0);
        }) {
    buffer = Alloc(kBufferSize);
    field = Alloc(16);
  }
  void Open(uint32_t mode, uint32_t mask = 2) {
    Call(ctx, base(), sub_820BF278, kStream, buffer, kBufferSize, mode, mask);
  }
  void AreaPointer() {
    Call(ctx, base(), sub_820D64E0, kStream, 0x82010F9Cu, 0x40000000u, field, 2u, 1u, 2u, kMarker);
  }
  std::vector<uint8_t> Bytes(uint32_t at, uint32_t n) const {
    std::vector<uint8_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = U8(at + i);
    return v;
  }

  GuestDouble area_base, area_size;
  uint32_t buffer = 0, field = 0;
};

TEST_F(ObjectStateTransfersTest, AnAreaPointerIsStoredAsItsCodeAndOffset) {
  struct Case {
    const char* name;
    uint32_t pointer, code, offset;
  };
  const Case cases[] = {
      {"24 bytes into the second code's area", 0x50001000 + 24, 2, 24},
      {"the last byte of the first code's area", 0x50000000 + 0x5F, 1, 0x5F},
      {"just past the first code's area", 0x50000060, kMarker, 0x50000060},
      {"null", 0, 1, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceU32(field, c.pointer);
    Open(kWrite);
    AreaPointer();
    EXPECT_EQ(U32(kPosition), 8u);
    EXPECT_EQ(U32(buffer), c.code);
    EXPECT_EQ(U32(buffer + 4), c.offset);

    PlaceU32(field, 0x12345678);
    Open(kRead);
    AreaPointer();
    EXPECT_EQ(U32(field), c.pointer);
  }
}

TEST_F(ObjectStateTransfersTest, TheCodeWordIsNeitherComparedNorCounted) {
  PlaceU32(field, 0x50001000 + 24);
  Open(kWrite);
  AreaPointer();
  EXPECT_EQ(U32(kRequested), 4u);
  PlaceU32(buffer, 0x77777777);  // a different code word does not spoil the comparison
  Open(kCompare);
  AreaPointer();
  EXPECT_EQ(U32(kRequested), 4u);
  EXPECT_EQ(U32(kEqual), 4u);
}

TEST_F(ObjectStateTransfersTest, AHandlesLastByteIsCountedButNeverMoved) {
  const uint32_t handle = Alloc(8);
  PlaceU32(handle, 0x82AB6FB4 + 8 * 3);
  PlaceU16(handle + 4, 0x0102);
  PlaceU8(handle + 6, 0x81);
  PlaceU8(handle + 7, 0x3C);
  Open(kWrite);
  Call(ctx, base(), sub_820D84B8, handle);
  EXPECT_EQ(U32(kPosition), 8u + 2 + 1);
  EXPECT_EQ(U32(buffer), 0u);
  EXPECT_EQ(U32(buffer + 4), 24u);
  EXPECT_EQ(U16(buffer + 8), 0x0102);
  EXPECT_EQ(U8(buffer + 10), 0x81);

  for (uint32_t i = 0; i < 8; ++i) PlaceU8(handle + i, 0xA5);
  Open(kRead);
  Call(ctx, base(), sub_820D84B8, handle);
  EXPECT_EQ(U32(handle), 0x82AB6FB4u + 24);
  EXPECT_EQ(U16(handle + 4), 0x0102);
  EXPECT_EQ(U8(handle + 6), 0x81);
  EXPECT_EQ(U8(handle + 7), 0xA5);
}

TEST_F(ObjectStateTransfersTest, ARelationRecordRoundTripsItsListedFieldsOnly) {
  const uint32_t record = Alloc(196);
  for (uint32_t i = 0; i < 196; ++i) PlaceU8(record + i, static_cast<uint8_t>(3 * i + 1));
  PlaceU32(record, 0x82CE9630 + 18288 + 100);
  PlaceU32(record + 0x40, 0x82CC8DE8 + 32);
  PlaceU32(record + 0x64, 0);
  PlaceU32(record + 0x68, 0x82CC8DA8 + 8);
  const auto written = Bytes(record, 196);

  Open(kWrite);
  Call(ctx, base(), sub_820E1CA8, record);
  const uint32_t size = U32(kPosition);
  // 4 pointers of 8 bytes and 2 + 14 * 4 + 32 + 32 + 3 + 16 + 4 + 24 + 4 plain bytes.
  EXPECT_EQ(size, 32u + 173u);

  Open(kCompare);
  Call(ctx, base(), sub_820E1CA8, record);
  EXPECT_EQ(U32(kEqual), 173u + 4 * 4);

  for (uint32_t i = 0; i < 196; ++i) PlaceU8(record + i, 0xEE);
  Open(kRead);
  Call(ctx, base(), sub_820E1CA8, record);
  auto expected = written;
  for (uint32_t at : {6u, 7u, 0x6Cu, 0x6Du, 0x6Eu, 0x6Fu, 0x93u}) expected[at] = 0xEE;
  const auto read = Bytes(record, 196);
  for (uint32_t i = 0; i < 196; ++i) EXPECT_EQ(read[i], expected[i]) << "byte " << i;
}

TEST_F(ObjectStateTransfersTest, RoutePointHandlesMoveOnlyWithTheRaceState) {
  const uint32_t point = Alloc(32);
  for (uint32_t mask : {1u, 2u}) {
    SCOPED_TRACE(mask);
    std::vector<uint32_t> handles;
    GuestDouble handle(0x820D84B8, [&](PPCContext& c, uint8_t*) { handles.push_back(c.r3.u32); });
    Open(kWrite, mask);
    Call(ctx, base(), sub_820E8168, point);
    EXPECT_EQ(handles, mask == 2 ? std::vector<uint32_t>{point + 16} : std::vector<uint32_t>{});
    EXPECT_EQ(U32(kRequested), 16u);
  }
}

}  // namespace
