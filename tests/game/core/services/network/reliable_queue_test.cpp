// The reliable queue's insertion over a table of repeated, changed and full cases, its reset,
// the duplicate table's expiry window across the wrap, the session tag with the reply buffers
// and the checksum check of a received message.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using rex::ppc::Call;

constexpr uint32_t kManagerSize = 2448;
constexpr uint32_t kSlotSize = 24;

uint32_t Entry(uint32_t manager, uint32_t q) { return manager + 140 + 28 * q; }

class ReliableQueueTest : public GuestTest {
 protected:
  ReliableQueueTest() {
    manager_ = Alloc(kManagerSize);
    for (uint32_t i = 0; i < kManagerSize; ++i) PlaceU8(manager_ + i, 0xDB);
    copies_ = Alloc(50 * kSlotSize);
    for (uint32_t i = 0; i < 50 * kSlotSize; ++i) PlaceU8(copies_ + i, 0xDB);
    PlaceU32(manager_ + 116, kSlotSize);
    PlaceU32(manager_ + 132, copies_);
    Call(ctx, base(), sub_823658E0, manager_);
    // Copies whose pending bit is clear: every slot is free.
    for (uint32_t q = 0; q < 50; ++q) PlaceU8(copies_ + q * kSlotSize, 0);
  }
  // A message of the given type and sequence, with a payload byte.
  uint32_t Message(uint8_t type, uint16_t sequence, uint8_t payload) {
    const uint32_t m = Alloc(kSlotSize);
    PlaceU8(m, 0x5C);
    PlaceU8(m + 1, 3);
    PlaceU8(m + 2, 1);
    PlaceU8(m + 3, type);
    PlaceU16(m + 4, sequence);
    PlaceU8(m + 6, payload);
    PlaceU8(m + 7, 0xEE);
    return m;
  }
  uint32_t InUse() const {
    uint32_t n = 0;
    for (uint32_t q = 0; q < 50; ++q) n += U8(Entry(manager_, q) + 23) == 0;
    return n;
  }
  uint32_t manager_ = 0;
  uint32_t copies_ = 0;
};

TEST_F(ReliableQueueTest, ResetGivesEveryEntryItsEmptyValuesAndOwnSlot) {
  PlaceU32(manager_ + 1540, 33);
  Call(ctx, base(), sub_823658E0, manager_);
  EXPECT_EQ(U32(manager_ + 1540), 0u);
  for (uint32_t q = 0; q < 50; ++q) {
    const uint32_t e = Entry(manager_, q);
    EXPECT_EQ(U32(e), 0xFFFFFFFFu);
    EXPECT_EQ(U32(e + 4), 0u);
    EXPECT_EQ(U32(e + 8), 0xFFFFFFFFu);
    EXPECT_EQ(U32(e + 12), 0xFFFFFFFFu);
    EXPECT_EQ(U32(e + 16), copies_ + q * kSlotSize);
    EXPECT_EQ(U16(e + 20), 0xFFFF);
    EXPECT_EQ(U8(e + 22), 0xFF);
    EXPECT_EQ(U8(e + 23), 1);
    EXPECT_EQ(U8(e + 24), 0);
  }
}

TEST_F(ReliableQueueTest, InsertionQueuesEachMessageOncePerReceiverAndType) {
  const uint32_t a = Message(9, 40, 0x11);
  const uint32_t a_again = Message(9, 40, 0x11);
  const uint32_t a_changed = Message(9, 41, 0x11);
  const uint32_t other_type = Message(10, 40, 0x11);
  struct Case {
    const char* what;
    uint32_t receiver, message;
    int32_t length;
    uint32_t queued_after;
  };
  const Case cases[] = {
      {"first", 0x222, a, 8, 1},
      {"the same bytes again", 0x222, a_again, 8, 1},
      {"another receiver", 0x333, a, 8, 2},
      {"another sequence", 0x222, a_changed, 8, 3},
      {"another type", 0x222, other_type, 8, 4},
      {"empty message of a queued type", 0x222, a, 0, 4},
      {"longer than a copy slot", 0x444, a, kSlotSize + 1, 4},
      {"negative length", 0x444, a, -4, 4},
  };
  for (const Case& c : cases) {
    Call(ctx, base(), sub_82365768, manager_, c.receiver, c.message, c.length);
    EXPECT_EQ(InUse(), c.queued_after) << c.what;
  }
  const uint32_t e = Entry(manager_, 0);
  EXPECT_EQ(U32(e), 0x222u);
  EXPECT_EQ(U32(e + 4), 8u);
  EXPECT_EQ(U16(e + 20), 40);
  EXPECT_EQ(U8(e + 22), 9);
  EXPECT_EQ(U8(e + 24), 0);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U8(copies_ + i), U8(a + i)) << i;
  EXPECT_EQ(U8(copies_ + 8), 0xDB) << "only the message's bytes are copied";
  EXPECT_EQ(U16(Entry(manager_, 2) + 20), 41);
}

TEST_F(ReliableQueueTest, InsertionProbesAroundTheEndAndStopsWhenFull) {
  // Entry 49 in use, entry 0 free: the next index wraps to 0 and stays there.
  PlaceU32(manager_ + 1540, 49);
  PlaceU8(Entry(manager_, 49) + 23, 0);
  Call(ctx, base(), sub_82365768, manager_, 0x222, Message(9, 1, 1), 8);
  EXPECT_EQ(U32(manager_ + 1540), 0u);
  EXPECT_EQ(U32(Entry(manager_, 0)), 0x222u);

  // A done entry whose copy is still pending is not reused.
  PlaceU8(Entry(manager_, 0) + 23, 1);
  PlaceU8(copies_, 0x01);
  Call(ctx, base(), sub_82365768, manager_, 0x333, Message(9, 2, 2), 8);
  EXPECT_EQ(U32(manager_ + 1540), 1u);
  EXPECT_EQ(U32(Entry(manager_, 1)), 0x333u);

  for (uint32_t q = 0; q < 50; ++q) PlaceU8(Entry(manager_, q) + 23, 0);
  std::vector<uint8_t> before(50 * kSlotSize);
  for (uint32_t i = 0; i < before.size(); ++i) before[i] = U8(copies_ + i);
  Call(ctx, base(), sub_82365768, manager_, 0x444, Message(11, 3, 3), 8);
  for (uint32_t i = 0; i < before.size(); ++i) ASSERT_EQ(U8(copies_ + i), before[i]) << i;
  EXPECT_EQ(U32(manager_ + 1540), 1u) << "fifty probes bring it back to where it started";
}

TEST_F(ReliableQueueTest, DuplicateExpiryKeepsTheWindowAroundTheSequence) {
  struct Case {
    uint16_t sequence;
    uint16_t stamp;
    bool kept;
  };
  const Case cases[] = {
      {100, 5, true},       {100, 60000, true},    {100, 20000, false},
      {100, 50000, false},  {30000, 19200, false}, {30000, 19201, true},
      {30000, 40799, true}, {30000, 40800, false}, {30000, 30000, true},
  };
  for (const Case& c : cases) {
    Call(ctx, base(), sub_82365D68, manager_);
    // Entry 3 holds the stamp; entry 5 another sender's.
    PlaceU32(manager_ + 1544 + 12 * 3, 0x222);
    PlaceU32(manager_ + 1544 + 12 * 3 + 4, c.stamp);
    PlaceU32(manager_ + 1544 + 12 * 3 + 8, 9);
    PlaceU32(manager_ + 1544 + 12 * 5, 0x333);
    PlaceU32(manager_ + 1544 + 12 * 5 + 4, 20000);
    Call(ctx, base(), sub_82365A40, manager_, 0x222, c.sequence);
    EXPECT_EQ(U32(manager_ + 1544 + 12 * 3) == 0x222u, c.kept) << c.sequence << " " << c.stamp;
    if (!c.kept) {
      EXPECT_EQ(U32(manager_ + 1544 + 12 * 3 + 4), 0xFFFFFFFFu);
      EXPECT_EQ(U32(manager_ + 1544 + 12 * 3 + 8), 0xFFFFFFFFu);
    }
    EXPECT_EQ(U32(manager_ + 1544 + 12 * 5), 0x333u);
  }
  PlaceU32(manager_ + 1664, 7);
  Call(ctx, base(), sub_82365D68, manager_);
  for (uint32_t w = 0; w < 30; ++w) EXPECT_EQ(U32(manager_ + 1544 + 4 * w), 0xFFFFFFFFu);
  EXPECT_EQ(U32(manager_ + 1664), 0u);
}

TEST_F(ReliableQueueTest, SessionTagReleasesTheReplyBuffers) {
  const uint32_t link = Alloc(80);
  const uint32_t table = Alloc(80);
  PlaceU32(link, table);
  PlaceU32(table + 64, 0x82500300);
  GuestDouble set_tag(0x82500300);
  PlaceU32(manager_ + 108, link);
  PlaceU8(manager_ + 124, 4);
  // Buffer 0: prepared and pending; buffer 1: pending only; the rest idle.
  for (uint32_t pool : {1668u, 1828u}) {
    for (uint32_t b = 0; b < 10; ++b) {
      const uint32_t m = manager_ + pool + 16 * b;
      PlaceU8(m, b == 0 ? 0x27 : b == 1 ? 0x25 : 0x24);
      PlaceU8(m + 1, 4);
      PlaceU8(m + 2, 2);
      PlaceU8(m + 3, 9);
      PlaceU32(m + 8, 0x111);
    }
  }
  Call(ctx, base(), sub_823652C8, manager_, 4);
  EXPECT_EQ(set_tag.count(), 0u);
  EXPECT_EQ(U8(manager_ + 1668), 0x27) << "the current tag changes nothing";

  Call(ctx, base(), sub_823652C8, manager_, 255);
  EXPECT_EQ(U8(manager_ + 124), 0);
  ASSERT_EQ(set_tag.count(), 1u);
  EXPECT_EQ(set_tag.calls()[0].u32(3), link);
  EXPECT_EQ(set_tag.calls()[0].u32(4) & 0xFF, 255u);
  for (uint32_t pool : {1668u, 1828u}) {
    const uint32_t prepared = manager_ + pool;
    EXPECT_EQ(U8(prepared), 0);
    EXPECT_EQ(U8(prepared + 1), 0);
    EXPECT_EQ(U8(prepared + 2), 0);
    EXPECT_EQ(U8(prepared + 3), 0xFF);
    EXPECT_EQ(U32(prepared + 8), 0xFFFFFFFFu);
    const uint32_t pending = prepared + 16;
    EXPECT_EQ(U8(pending), 0x24);
    EXPECT_EQ(U8(pending + 1), 0);
    EXPECT_EQ(U8(pending + 2), 2);
    EXPECT_EQ(U32(pending + 8), 0x111u);
  }
  Call(ctx, base(), sub_823652C8, manager_, 6);
  EXPECT_EQ(U8(manager_ + 124), 6);
}

TEST_F(ReliableQueueTest, EmptyHeadersAndChecksumCheck) {
  const uint32_t h = Alloc(16);
  for (uint32_t i = 0; i < 16; ++i) PlaceU8(h + i, 0xDB);
  Call(ctx, base(), sub_823646E0, h);
  EXPECT_EQ(U32(h), 0x00FF00FFu);
  EXPECT_EQ(U16(h + 4), 0xFFFF);
  EXPECT_EQ(U32(h + 8), 0xDBDBDBDBu);
  Call(ctx, base(), sub_82364878, h);
  EXPECT_EQ(U16(h + 6), 0xDBDB);
  EXPECT_EQ(U32(h + 8), 0xFFFFFFFFu);
  EXPECT_EQ(U32(h + 12), 0xFFFFFFFFu);

  // The checksum: XOR of every byte with byte 0 taken as 0, into bits 2..7 of byte 0.
  GuestDouble store(0x82364708, [](PPCContext& c, uint8_t* b) {
    const uint32_t m = c.r3.u32;
    uint8_t x = 0;
    for (uint32_t i = 1; i < c.r4.u32; ++i) x ^= rex::LoadU8(b, m + i);
    rex::StoreU8(b, m, static_cast<uint8_t>((x & 0xFC) | (rex::LoadU8(b, m) & 0x03)));
  });
  const uint8_t body[] = {0, 3, 1, 9, 0x12, 0x34, 0x56, 0x78};
  const uint8_t x = 3 ^ 1 ^ 9 ^ 0x12 ^ 0x34 ^ 0x56 ^ 0x78;
  struct Case {
    uint8_t byte0;
    bool valid;
  };
  for (const Case c : {Case{static_cast<uint8_t>((x & 0xFC) | 1), true},
                       Case{static_cast<uint8_t>(((x ^ 0x10) & 0xFC) | 1), false}}) {
    const uint32_t m = Alloc(8);
    PlaceBytes(m, body, sizeof(body));
    PlaceU8(m, c.byte0);
    EXPECT_EQ(Call(ctx, base(), sub_82364768, m, 8).u32(), c.valid ? 1u : 0u);
    EXPECT_EQ(U8(m), c.byte0) << "the message is left as received";
  }
}

}  // namespace
