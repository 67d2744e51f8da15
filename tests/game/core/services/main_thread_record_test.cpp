// UTC date fields, the performance count, the main thread's registration and release, and the
// start-up state setters.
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

constexpr uint32_t kSlots = 0x82D2A978;
constexpr uint32_t kFlag = 0x82697954;
constexpr uint32_t kValue = 0x82D2AE2C;

class MainThreadRecordTest : public GuestTest {};

TEST_F(MainThreadRecordTest, UtcDateAndPerformanceCount) {
  GuestDouble system_time(0x825AFF50, [](PPCContext& c, uint8_t* b) {
    const uint16_t fields[8] = {2007, 3, 0, 4, 5, 6, 7, 890};
    for (uint32_t k = 0; k < 8; ++k) rex::StoreU16(b, c.r3.u32 + 2 * k, fields[k]);
  });
  const uint32_t out = Alloc(16);
  for (uint32_t i = 0; i < 16; ++i) PlaceU8(out + i, 0xEE);
  Call(ctx, base(), sub_82360F70, out);
  const uint16_t expected[6] = {2007, 3, 4, 5, 6, 7};
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(U16(out + 2 * k), expected[k]) << k;
  for (uint32_t i = 12; i < 16; ++i) EXPECT_EQ(U8(out + i), 0xEE);

  GuestDouble counter(0x825B01B8, [](PPCContext& c, uint8_t* b) {
    rex::StoreU64(b, c.r3.u32, 0x0102030405060708ull);
    SetResult(c, 1);
  });
  for (uint32_t i = 0; i < 16; ++i) PlaceU8(out + i, 0xEE);
  Call(ctx, base(), sub_823610A0, out);
  EXPECT_EQ(rex::LoadU64(base(), out), 0x0102030405060708ull);
  EXPECT_EQ(U8(out + 8), 0xEE);
}

TEST_F(MainThreadRecordTest, MainThreadRegistrationAndRelease) {
  for (uint32_t i = 0; i < 64; i += 4) PlaceU32(kSlots + i, 0xDBDBDBDB);
  GuestDouble id(0x825AF9E8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x4242); });
  GuestDouble duplicate(0x825B0170, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r6.u32, 0xF00D);
    SetResult(c, 1);
  });
  EXPECT_EQ(Call(ctx, base(), sub_82360FD0).u32(), 0u);
  EXPECT_EQ(U32(kSlots), 0xF00Du);
  EXPECT_EQ(U32(kSlots + 4), 0x4242u);
  for (uint32_t i = 1; i < 8; ++i) {
    EXPECT_EQ(U32(kSlots + 8 * i), 0u) << i;
    EXPECT_EQ(U32(kSlots + 8 * i + 4), 0xDBDBDBDBu) << "ids are left as they are";
  }
  const auto& d = duplicate.calls()[0];
  const uint32_t args[7] = {0, 0xFFFFFFFE, 0, kSlots, 0, 0, 0};
  for (int r = 0; r < 7; ++r) EXPECT_EQ(d.u32(3 + r), args[r]) << r;

  GuestDouble close(0x825AED30, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  Call(ctx, base(), sub_82361048);
  EXPECT_EQ(close.calls()[0].u32(3), 0xF00Du);
  EXPECT_EQ(U32(kSlots), 0xF00Du);
}

TEST_F(MainThreadRecordTest, StartupStateSetters) {
  PlaceU32(kValue, 0xDB);
  PlaceU8(kFlag, 0xDB);
  Call(ctx, base(), sub_82361058);
  EXPECT_EQ(U32(kValue), 0u);
  EXPECT_EQ(U8(kFlag), 1);
  PlaceU8(kFlag + 1, 0xEE);
  EXPECT_EQ(Call(ctx, base(), sub_82361078, 0x1200u, 0xABCDu).u32(), 1u);
  EXPECT_EQ(U8(kFlag), 0);
  EXPECT_EQ(U8(kFlag + 1), 0xEE);
  EXPECT_EQ(U32(kValue), 0xABCDu);
  Call(ctx, base(), sub_82361090, 0x77u);
  EXPECT_EQ(U32(kValue), 0x77u);
  EXPECT_EQ(U8(kFlag), 0);
}

}  // namespace
