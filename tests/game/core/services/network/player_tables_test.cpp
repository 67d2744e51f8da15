// A remote player's address binding, its message-type tables, the delivery outcome reported to a
// type's result handler, and the long-header type list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kPlayerSize = 1204;
constexpr uint32_t kFormat = 0x8203A6F8;
constexpr uint32_t kListCount = 0x82D2AE54;
constexpr uint32_t kList = 0x82697AA0;

class PlayerTablesTest : public GuestTest {
 protected:
  PlayerTablesTest() {
    player_ = Alloc(kPlayerSize);
    for (uint32_t i = 0; i < kPlayerSize; ++i) PlaceU8(player_ + i, 0xDB);
    PlaceBytes(kFormat, "%d.%d.%d.%d", 12);
    PlaceU32(kListCount, 0);
  }
  uint32_t Send(uint32_t k) const { return player_ + 44 + 24 * k; }
  uint32_t Receive(uint32_t k) const { return player_ + 620 + 24 * k; }
  void Register(uint32_t k, uint32_t type, uint32_t buffer, uint32_t result_handler) {
    PlaceU32(Send(k), type);
    PlaceU32(Send(k) + 4, 40);
    PlaceU32(Send(k) + 8, 0x82A10000 + k);
    PlaceU32(Receive(k), type);
    PlaceU32(Receive(k) + 4, 40);
    PlaceU32(Receive(k) + 8, buffer);
    PlaceU32(Receive(k) + 16, result_handler);
    PlaceU32(Receive(k) + 20, 0xC0DE0000 + k);
  }
  uint32_t player_ = 0;
};

TEST_F(PlayerTablesTest, AddressTextBecomesTheAddressWord) {
  struct Case {
    const char* text;
    uint32_t word;
  };
  const Case cases[] = {
      {"10.0.0.7", 0x0A000007},
      {"192.168.100.254", 0xC0A864FE},
      {"300.1.2.3", 0x2C010203},  // a number above 255 carries into the byte above, mod 2^32
      {"nonsense", 0},
  };
  for (const Case& c : cases) {
    const uint32_t text = Alloc(32);
    PlaceBytes(text, c.text, std::strlen(c.text) + 1);
    PlaceU8(player_ + 1200, 1);
    PlaceU8(player_ + 1201, 1);
    Call(ctx, base(), sub_82364978, player_, text, 3658, 0x82B00000, 0x4242);
    EXPECT_EQ(U32(player_ + 36), c.word) << c.text;
    EXPECT_EQ(U32(player_ + 40), 3658u);
    EXPECT_EQ(U32(player_ + 4), 0x82B00000u);
    EXPECT_EQ(U32(player_ + 8), 0x4242u);
    EXPECT_EQ(U8(player_ + 1200), 0);
    EXPECT_EQ(U8(player_ + 1201), 0);
    for (uint32_t i = 0; i < 16; ++i) {
      const uint8_t want = i < std::strlen(c.text) ? static_cast<uint8_t>(c.text[i]) : 0;
      EXPECT_EQ(U8(player_ + 20 + i), want) << c.text << " " << i;
    }
  }
  // Sixteen characters fill the field without a terminator.
  const uint32_t text = Alloc(32);
  PlaceBytes(text, "123.123.123.1234", 17);
  Call(ctx, base(), sub_82364978, player_, text, 1, 2, 3);
  EXPECT_EQ(U8(player_ + 35), '4');
  EXPECT_EQ(U32(player_ + 36), (123u << 24) + (123u << 16) + (123u << 8) + 1234u);
}

TEST_F(PlayerTablesTest, ClearingTheTablesResetsOnlyRegisteredEntries) {
  const uint32_t buffers = Alloc(3 * 16);
  for (uint32_t i = 0; i < 48; ++i) PlaceU8(buffers + i, 0x11);
  Register(0, 7, buffers, 0);
  Register(1, 8, 0, 0);
  Register(2, 9, buffers + 32, 0);
  Register(3, 10, buffers + 16, 0);
  PlaceU32(player_ + 1196, 3);
  Call(ctx, base(), sub_82364D78, player_);
  for (uint32_t k = 0; k < 3; ++k) {
    for (uint32_t table : {Send(k), Receive(k)}) {
      EXPECT_EQ(U32(table), 0xFFFFFFFFu) << k;
      EXPECT_EQ(U32(table + 4), 0xFFFFFFFFu);
      EXPECT_EQ(U32(table + 8), 0u);
    }
    EXPECT_EQ(U32(Receive(k) + 16), 0u) << "handlers are not cleared";
  }
  for (uint32_t b : {buffers, buffers + 32}) {
    EXPECT_EQ(U32(b), 0x00FF00FFu);
    EXPECT_EQ(U16(b + 4), 0xFFFF);
    EXPECT_EQ(U16(b + 6), 0x1111);
  }
  EXPECT_EQ(U32(buffers + 16), 0x11111111u) << "entry 3 is beyond the count";
  EXPECT_EQ(U32(Send(3)), 10u);
  EXPECT_EQ(U32(player_ + 1196), 0u);
  PlaceU32(player_ + 1196, 0xFFFFFFFF);
  Call(ctx, base(), sub_82364D78, player_);
  EXPECT_EQ(U32(player_ + 1196), 0u);
}

TEST_F(PlayerTablesTest, LengthChangeAndOutcomeReportByType) {
  constexpr uint32_t kHandler = 0x82500400;
  Register(0, 7, 0, 0);
  Register(1, 0xFFFFFFF0, 0, kHandler);  // type 0xF0 taken as a signed byte
  Register(2, 9, 0, kHandler);
  PlaceU32(player_ + 1196, 3);
  Call(ctx, base(), sub_82364DF8, player_, 9, 77);
  EXPECT_EQ(U32(Send(2) + 4), 77u);
  EXPECT_EQ(U32(Send(0) + 4), 40u);
  Call(ctx, base(), sub_82364DF8, player_, 12, 5);  // not registered: nothing

  GuestDouble handler(kHandler, [](PPCContext& c, uint8_t*) { SetResult(c, 0x5A); });
  const uint32_t message = Alloc(16);
  struct Case {
    uint8_t kind, type;
    bool called;
    uint32_t acknowledged, context;
  };
  const Case cases[] = {
      {0x02, 9, true, 1, 0xC0DE0002},    {0x04, 9, true, 0, 0xC0DE0002},
      {0x00, 0xF0, true, 0, 0xC0DE0001}, {0x02, 7, false, 0, 0},
      {0x02, 11, false, 0, 0},
  };
  for (const Case& c : cases) {
    const size_t before = handler.count();
    PlaceU8(message + 2, c.kind);
    PlaceU8(message + 3, c.type);
    PlaceU32(message + 12, 0x333);
    const uint32_t result = Call(ctx, base(), sub_82364A18, player_, message, 6).u32();
    ASSERT_EQ(handler.count(), before + (c.called ? 1 : 0)) << int(c.type);
    if (!c.called) continue;
    EXPECT_EQ(result, 0x5Au);
    const auto& call = handler.calls().back();
    EXPECT_EQ(call.u32(3), c.acknowledged);
    EXPECT_EQ(call.u32(4), 6u);
    EXPECT_EQ(call.u32(5), message);
    EXPECT_EQ(call.u32(6), 0x333u);
    EXPECT_EQ(call.u32(7), c.context);
  }
}

TEST_F(PlayerTablesTest, LongHeaderTypesAndPayloadHook) {
  auto long_header = [&](uint32_t type) {
    return Call(ctx, base(), sub_823647D0, type).u32() & 0xFF;
  };
  for (uint32_t t : {3u, 4u, 5u}) EXPECT_EQ(long_header(t), 1u) << t;
  for (uint32_t t : {2u, 6u, 8u}) EXPECT_EQ(long_header(t), 0u) << t;
  Call(ctx, base(), sub_82364830, 8);
  Call(ctx, base(), sub_82364830, 8);
  Call(ctx, base(), sub_82364830, 200);
  EXPECT_EQ(U32(kListCount), 2u);
  EXPECT_EQ(U8(kList), 8);
  EXPECT_EQ(U8(kList + 1), 200);
  EXPECT_EQ(long_header(8), 1u);
  EXPECT_EQ(long_header(200), 0u) << "types from 128 are negative bytes and never match";
  Call(ctx, base(), sub_823647C0, 0x82501234u);
  EXPECT_EQ(U32(0x82D2AE50), 0x82501234u);
}

}  // namespace
