// The player list's message layer: frame step in and out of its running state, the send pass,
// receipts with their check value and full slots, acknowledgement matching, the flush of a
// departing peer, player activation, the type-5 binding and the connection record's reset.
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

constexpr uint32_t L = 0x82A66898;

class PlayerMessagesTest : public GuestTest {
 protected:
  PlayerMessagesTest() {
    for (uint32_t o = 0; o < 2444; o += 4) PlaceU32(L + o, 0);
    transport_ = Alloc(16);
    const uint32_t table = Alloc(16);
    PlaceU32(transport_, table);
    PlaceU32(table + 12, 0x82500C00);
    PlaceU32(L + 108, transport_);
    PlaceU32(L + 104, 0x51);
  }
  uint32_t transport_ = 0;
};

TEST_F(PlayerMessagesTest, FrameStepAndSendPass) {
  GuestDouble receive(0x823729E8);
  GuestDouble update(0x82372638);
  PlaceU32(L, 27);
  Call(ctx, base(), sub_823733E0, L, 0x1234u, 0.25, 0.75);
  EXPECT_EQ(U32(L + 120), 0x1234u);
  EXPECT_EQ(receive.count() + update.count(), 0u);
  PlaceU32(L, 28);
  Call(ctx, base(), sub_823733E0, L, 0x55u, 0.25, 0.75);
  EXPECT_EQ(receive.calls()[0].u32(3), L);
  EXPECT_EQ(update.calls()[0].u32(3), L + 1988);
  EXPECT_EQ(update.calls()[0].u32(4), 0x55u);
  EXPECT_EQ(update.calls()[0].f[1], 0.25);
  EXPECT_EQ(update.calls()[0].f[2], 0.75);

  GuestDouble send(0x82370F60);
  PlaceU32(L + 8, 0x40001000);
  PlaceU32(L + 16, 0x40003000);
  PlaceU32(L + 32, 3);
  PlaceU8(L + 4, 1);
  Call(ctx, base(), sub_82371478, L);
  EXPECT_EQ(send.count(), 0u);
  PlaceU8(L + 5, 1);
  Call(ctx, base(), sub_82371478, L);
  ASSERT_EQ(send.count(), 2u);
  EXPECT_EQ(send.calls()[1].u32(3), 0x40003000u);
}

TEST_F(PlayerMessagesTest, ReceiptsCarryTheirCheckValue) {
  GuestDouble fill(0x82370830, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 16; ++i) rex::StoreU8(b, c.r3.u32 + i, uint8_t(0x30 + 7 * i));
    rex::StoreU8(b, c.r3.u32, 0x03);
  });
  GuestDouble finish(0x82370CF8);
  bool known = false;
  GuestDouble slot_known(0x823647D0, [&](PPCContext& c, uint8_t*) { SetResult(c, known); });
  GuestDouble send(0x82500C00);
  const uint32_t message = Alloc(16);
  PlaceU8(message + 2, 0);
  Call(ctx, base(), sub_82371710, L, message, 0x77u, 1u, 2u);
  EXPECT_EQ(send.count(), 0u) << "no receipt wanted";

  PlaceU8(message + 2, 1);
  PlaceU32(message + 8, 0x88);
  PlaceU32(message + 12, 0x99);
  Call(ctx, base(), sub_82371710, L, message, 0x77u, 1u, 2u);
  ASSERT_EQ(send.count(), 1u);
  const uint32_t slot = send.calls()[0].u32(4);
  EXPECT_EQ(slot, L + 1828);
  EXPECT_EQ(send.calls()[0].u32(5), 16u);
  EXPECT_EQ(send.calls()[0].u32(6), 1u);
  EXPECT_EQ(send.calls()[0].u32(7), 2u);
  EXPECT_EQ(fill.calls()[0].u32(5), 0x77u) << "a new sender";
  EXPECT_EQ(fill.calls()[0].u32(6), 0x51u);
  EXPECT_EQ(finish.calls()[0].u32(4), 16u);
  uint8_t x = 0;
  for (uint32_t i = 0; i < 16; ++i) x ^= U8(slot + i);
  EXPECT_EQ(x & 0xFC, 0);
  EXPECT_EQ(U8(slot) & 3, 3);

  known = true;
  Call(ctx, base(), sub_82371710, L, message, 0x77u, 1u, 2u);
  EXPECT_EQ(fill.calls()[1].u32(5), 0x88u);
  EXPECT_EQ(fill.calls()[1].u32(6), 0x99u);
  EXPECT_EQ(send.calls()[1].u32(4), L + 1828 + 16) << "the first slot is taken";
  for (uint32_t i = 0; i < 10; ++i) PlaceU8(L + 1828 + 16 * i, 1);
  Call(ctx, base(), sub_82371710, L, message, 0x77u, 1u, 2u);
  EXPECT_EQ(send.count(), 2u) << "all slots taken";
}

TEST_F(PlayerMessagesTest, AcknowledgementsAndFlush) {
  auto entry = [](uint32_t i) { return L + 140 + 28 * i; };
  for (uint32_t i : {3u, 5u}) {
    PlaceU32(entry(i), 0x61);
    PlaceU16(entry(i) + 20, 0x0102);
    PlaceU8(entry(i) + 22, 9);
    PlaceU8(entry(i) + 23, 0);
  }
  PlaceU8(L + 124, 4);
  const uint32_t ack = Alloc(16);
  PlaceU8(ack + 1, 4);
  PlaceU8(ack + 2, 0);
  PlaceU8(ack + 3, 9);
  PlaceU16(ack + 4, 0x0102);
  PlaceU32(ack + 12, 0x61);
  EXPECT_EQ(Call(ctx, base(), sub_8236C500, L, ack).u32(), 0u);
  PlaceU8(ack + 2, 4);
  PlaceU8(ack + 1, 5);
  EXPECT_EQ(Call(ctx, base(), sub_8236C500, L, ack).u32(), 1u);
  EXPECT_EQ(U8(entry(3) + 23), 0) << "another session";
  PlaceU8(ack + 1, 4);
  EXPECT_EQ(Call(ctx, base(), sub_8236C500, L, ack).u32(), 1u);
  EXPECT_EQ(U8(entry(3) + 23), 1);
  EXPECT_EQ(U8(entry(5) + 23), 0);
  EXPECT_EQ(Call(ctx, base(), sub_8236C500, L, ack).u32(), 1u);
  EXPECT_EQ(U8(entry(5) + 23), 1);

  // Flush: peer 0x70 has a message with flag bit 0 and one with flag bit 1.
  const uint32_t m1 = Alloc(16), m2 = Alloc(16);
  PlaceU8(m1, 1);
  PlaceU8(m2, 2 | 0x40);
  PlaceU32(entry(7), 0x70);
  PlaceU32(entry(7) + 16, m1);
  PlaceU32(entry(8), 0x70);
  PlaceU32(entry(8) + 16, m2);
  PlaceU32(L + 1540, 9);
  GuestDouble fill(0x82370830);
  GuestDouble find(0x823656F8, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40009000); });
  GuestDouble hand(0x82364A18);
  Call(ctx, base(), sub_82372D08, L, 0x70u);
  EXPECT_EQ(U32(L + 1540), 0u);
  EXPECT_EQ(U8(entry(7) + 24), 1);
  EXPECT_EQ(U8(m2), 0x40);
  EXPECT_EQ(U8(entry(7) + 23), 1);
  EXPECT_EQ(U8(entry(8) + 23), 1);
  ASSERT_EQ(hand.count(), 1u);
  EXPECT_EQ(hand.calls()[0].u32(3), 0x40009000u);
  EXPECT_EQ(hand.calls()[0].u32(5), 1u);
  EXPECT_EQ(fill.calls()[0].u32(5), 0x51u);
  EXPECT_EQ(fill.calls()[0].u32(6), 0x70u);
}

TEST_F(PlayerMessagesTest, ActivationBindingAndReset) {
  const uint32_t waiting = Alloc(1208), fresh = Alloc(1208);
  PlaceU32(waiting + 8, 0x62);
  const uint32_t vt = Alloc(8);
  PlaceU32(vt, 0x82500D00);
  PlaceU32(fresh, vt);
  PlaceU32(L + 64, waiting);
  PlaceU32(L + 88, 1);
  PlaceU32(L + 36, fresh);
  PlaceU32(L + 60, 1);
  GuestDouble setup(0x82500D00);
  GuestDouble reg(0x823725A0);
  Call(ctx, base(), sub_823728F0, L, 1u, 2u, 0x62u, 5u);
  EXPECT_EQ(U32(L + 8), waiting);
  EXPECT_EQ(U32(L + 32), 1u);
  EXPECT_EQ(U32(L + 64), 0u);
  EXPECT_EQ(U32(L + 60), 1u);
  EXPECT_EQ(reg.count(), 0u);
  Call(ctx, base(), sub_823728F0, L, 1u, 2u, 0x63u, 5u);
  EXPECT_EQ(U32(L + 12), fresh);
  EXPECT_EQ(U32(L + 32), 2u);
  EXPECT_EQ(U32(L + 60), 0u);
  const uint32_t want[] = {fresh, 1, 2, transport_, 0x63, 5};
  for (uint32_t a = 0; a < 6; ++a) EXPECT_EQ(setup.calls()[0].u32(3 + a), want[a]);
  EXPECT_EQ(reg.calls()[0].u32(3), L + 1988);
  EXPECT_EQ(reg.calls()[0].u32(4), 0x63u);
  Call(ctx, base(), sub_823728F0, L, 1u, 2u, 0x64u, 5u);
  EXPECT_EQ(U32(L + 32), 2u) << "no free object left";

  // Type-5 binding, once.
  const uint32_t owner = Alloc(16), ovt = Alloc(8);
  PlaceU32(owner, ovt);
  PlaceU32(ovt, 0x82500E00);
  PlaceU32(owner + 4, L);
  GuestDouble block(0x82500E00, [](PPCContext& c, uint8_t*) { SetResult(c, 0x4000A000); });
  GuestDouble find(0x823656F8, [&](PPCContext& c, uint8_t*) { SetResult(c, fresh); });
  GuestDouble add(0x82364AC0, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r3.u32 + 44, c.r4.u32);
    rex::StoreU32(b, c.r3.u32 + 1196, 1);
  });
  PlaceU32(fresh + 1196, 0);
  Call(ctx, base(), sub_82370EA0, owner, 0x63u);
  Call(ctx, base(), sub_82370EA0, owner, 0x63u);
  ASSERT_EQ(add.count(), 1u);
  const uint32_t args[] = {fresh, 5, 16, 0x4000A010, 0, 0x823648A8, 0x8236C060, owner};
  for (uint32_t a = 0; a < 8; ++a) EXPECT_EQ(add.calls()[0].u32(3 + a), args[a]) << a;

  // Reset of the connection record.
  const uint32_t rec = L + 1988;
  PlaceU32(rec + 444, 0x4000B000);
  PlaceU8(rec + 436, 1);
  for (uint32_t s = 0; s < 6; ++s) PlaceU32(rec + 44 + 56 * s + 12, s == 2 ? 0x62 : 0xFFFFFFFF);
  GuestDouble close(0x8240D320);
  Call(ctx, base(), sub_8236C270, L);
  EXPECT_EQ(close.calls()[0].u32(3), 0x4000B000u);
  EXPECT_EQ(U32(rec + 444), 0u);
  EXPECT_EQ(U8(rec + 436), 0);
  EXPECT_EQ(U32(rec + 440), 0xFFFFFFFFu);
  EXPECT_EQ(U32(rec + 452), 0xFFFFFFFFu);
  for (uint32_t s = 0; s < 6; ++s) {
    const uint32_t slot = rec + 44 + 56 * s;
    EXPECT_EQ(U32(slot), 4u);
    EXPECT_EQ(U32(slot + 8), s == 2 ? 1u : 0u);
    EXPECT_EQ(U32(slot + 12), s == 2 ? 0x62u : 0xFFFFFFFFu);
    EXPECT_EQ(U8(slot + 17), 255);
    EXPECT_EQ(U16(slot + 20), 0xFFFF);
    EXPECT_EQ(U32(slot + 28), 0xFFFFFFFFu);
    EXPECT_EQ(U32(slot + 40), 0u);
  }
  Call(ctx, base(), sub_8236B190, rec);
  EXPECT_EQ(close.count(), 1u);
}

}  // namespace
