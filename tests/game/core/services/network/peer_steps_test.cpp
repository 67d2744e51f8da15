// The steps of the message exchange one at a time: reply building and the acknowledgement
// sender, the duplicate filter's order across the wrap, the acknowledgement matcher, start and
// release, the resend interval, give-up and cancellation, state-message sending, the link probe
// answer step, and the link probe entries with the sample check.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::CallOrder;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kManagerSize = 2448;
constexpr uint32_t kLinkSend = 0x82500700;
constexpr uint32_t kHook = 0x82500704;

uint8_t Xor(const std::vector<uint8_t>& bytes) {
  uint8_t x = 0;
  for (size_t i = 1; i < bytes.size(); ++i) x ^= bytes[i];
  return x;
}

class PeerStepsTest : public GuestTest {
 protected:
  PeerStepsTest() {
    manager_ = Alloc(kManagerSize);
    for (uint32_t i = 0; i < kManagerSize; ++i) PlaceU8(manager_ + i, 0xDB);
    link_ = Alloc(64);
    const uint32_t table = Alloc(32);
    PlaceU32(link_, table);
    PlaceU32(table + 12, kLinkSend);
    PlaceU32(manager_ + 108, link_);
    PlaceU32(manager_ + 104, 0x100);
    PlaceU8(manager_ + 124, 7);
    PlaceU32(0x82D2AE54, 0);
    PlaceU32(0x82D2AE50, kHook);
  }
  uint32_t Message(std::vector<uint8_t> bytes) {
    const uint32_t m = Alloc(static_cast<uint32_t>(bytes.size()) + 16);
    PlaceBytes(m, bytes.data(), bytes.size());
    return m;
  }
  uint32_t Entry(uint32_t q) const { return manager_ + 140 + 28 * q; }
  uint32_t manager_ = 0;
  uint32_t link_ = 0;
};

TEST_F(PeerStepsTest, ReplyBuildersAndAcknowledgementSender) {
  GuestDouble hook(kHook);
  std::vector<std::vector<uint8_t>> sent;
  GuestDouble send(kLinkSend, [&](PPCContext& c, uint8_t* b) {
    sent.emplace_back(b + c.r4.u32, b + c.r4.u32 + c.r5.u32);
    EXPECT_EQ(c.r3.u32, link_);
    EXPECT_EQ(c.r6.u32, 0x0A000002u);
    EXPECT_EQ(c.r7.u32, 3658u);
  });
  for (uint32_t b = 0; b < 10; ++b) {
    PlaceU8(manager_ + 1668 + 16 * b, 0);
    PlaceU16(manager_ + 1668 + 16 * b + 6, 0x6677);
  }
  // Short header, reliable, type 9: A = the sender found by address, B = the local id.
  const uint32_t shorty = Message({0x9D, 7, 0x01, 9, 0x12, 0x34, 0xAA, 0xBB});
  Call(ctx, base(), sub_82371558, manager_, shorty, 0x200, 0x0A000002, 3658);
  ASSERT_EQ(sent.size(), 1u);
  std::vector<uint8_t> want{0, 7, 0x02, 9, 0x12, 0x34, 0x66, 0x77, 0, 0, 2, 0, 0, 0, 1, 0};
  want[0] = static_cast<uint8_t>((Xor(want) & 0xFC) | 0x03);
  EXPECT_EQ(sent[0], want);
  EXPECT_EQ(hook.count(), 0u) << "an acknowledgement has no payload";

  // Long header (type 4): its ids and half-words +6..+7 are copied.
  const uint32_t longer =
      Message({0x01, 7, 0x01, 4, 0, 8, 0x11, 0x22, 0, 0, 3, 0, 0, 0, 4, 0, 0xEE});
  Call(ctx, base(), sub_82371558, manager_, longer, 0x999, 0x0A000002, 3658);
  ASSERT_EQ(sent.size(), 2u);
  want = {0, 7, 0x02, 4, 0, 8, 0x11, 0x22, 0, 0, 3, 0, 0, 0, 4, 0};
  want[0] = static_cast<uint8_t>((Xor(want) & 0xFC) | 0x03);
  EXPECT_EQ(sent[1], want);

  // Unreliable: no answer. All ten buffers in use: no answer.
  Call(ctx, base(), sub_82371558, manager_, Message({0, 7, 0, 9, 0, 1}), 0x200, 0x0A000002, 3658);
  for (uint32_t b = 0; b < 10; ++b) PlaceU8(manager_ + 1668 + 16 * b, 0x01);
  Call(ctx, base(), sub_82371558, manager_, shorty, 0x200, 0x0A000002, 3658);
  EXPECT_EQ(sent.size(), 2u);

  // A rejection differs only in its kind.
  const uint32_t reply = Alloc(16);
  Call(ctx, base(), sub_82370830, reply, longer, 0x55, 0x66);
  EXPECT_EQ(U8(reply), 0x01);
  EXPECT_EQ(U8(reply + 2), 0x04);
  EXPECT_EQ(U32(reply + 8), 0x55u);
  EXPECT_EQ(U32(reply + 12), 0x66u);
}

TEST_F(PeerStepsTest, PayloadHookSeesMessagesLongerThanTheirHeader) {
  GuestDouble hook(kHook);
  struct Case {
    uint8_t kind, type;
    uint32_t length;
    bool hooked;
  };
  const Case cases[] = {
      {0x00, 9, 6, false}, {0x00, 9, 7, true},   {0x00, 4, 16, false},
      {0x00, 4, 17, true}, {0x02, 9, 16, false}, {0x00, 0xF0, 7, true},
  };
  for (const Case& c : cases) {
    const uint32_t m = Message({0xFC, 1, c.kind, c.type, 0, 1, 0, 0});
    const size_t before = hook.count();
    Call(ctx, base(), sub_82370CF8, m, c.length);
    EXPECT_EQ(hook.count(), before + (c.hooked ? 1 : 0)) << int(c.type) << " " << c.length;
    EXPECT_EQ(U8(m), 0xFE) << "prepared, checksum bits kept";
    if (c.hooked) {
      EXPECT_EQ(hook.calls().back().r[3], static_cast<uint64_t>(static_cast<int8_t>(c.type)));
      EXPECT_EQ(hook.calls().back().u32(5), c.type);
    }
    Call(ctx, base(), sub_82370DF8, m, c.length);
    EXPECT_EQ(hook.count(), before + (c.hooked ? 2 : 0));
    Call(ctx, base(), sub_82370DB8, m);
    EXPECT_EQ(U8(m), 0xFC);
  }
}

TEST_F(PeerStepsTest, DuplicateFilterOrdersSequencesAcrossTheWrap) {
  GuestDouble expiry(0x82365A40);
  struct Case {
    uint16_t stored;
    uint32_t stored_type;
    uint16_t arriving;
    uint32_t dropped;
  };
  const Case cases[] = {
      {65530, 9, 3, 0}, {5, 9, 65000, 1}, {100, 9, 100, 1},
      {100, 8, 100, 0}, {90, 9, 100, 0},  {100, 9, 90, 1},
  };
  for (const Case& c : cases) {
    for (uint32_t w = 0; w < 30; ++w) PlaceU32(manager_ + 1544 + 4 * w, 0xFFFFFFFF);
    PlaceU32(manager_ + 1664, 0);
    PlaceU32(manager_ + 1544 + 12 * 4, 0x200);
    PlaceU32(manager_ + 1544 + 12 * 4 + 4, c.stored);
    PlaceU32(manager_ + 1544 + 12 * 4 + 8, c.stored_type);
    const uint32_t m = Message(
        {0, 7, 0x01, 9, static_cast<uint8_t>(c.arriving >> 8), static_cast<uint8_t>(c.arriving)});
    EXPECT_EQ(Call(ctx, base(), sub_8236C278, manager_, m, 0x200).u32(), c.dropped)
        << c.stored << " " << c.arriving;
    const auto& call = expiry.calls().back();
    EXPECT_EQ(call.u32(3), manager_);
    EXPECT_EQ(call.u32(4), 0x200u);
    EXPECT_EQ(call.u32(5) & 0xFFFF, c.arriving);
    if (c.dropped) continue;
    // A newer one updates the sender's entry of the type; another type takes the reuse entry.
    const uint32_t at = c.stored_type == 9 ? 4 : 0;
    EXPECT_EQ(U32(manager_ + 1544 + 12 * at), 0x200u);
    EXPECT_EQ(U32(manager_ + 1544 + 12 * at + 4), c.arriving);
    EXPECT_EQ(U32(manager_ + 1544 + 12 * at + 8), 9u);
    EXPECT_EQ(U32(manager_ + 1664), c.stored_type == 9 ? 0u : 1u);
  }
  // Unreliable messages are never filtered or recorded; the reuse index wraps after 9.
  EXPECT_EQ(Call(ctx, base(), sub_8236C278, manager_, Message({0, 7, 0, 9, 0, 100}), 0x200).u32(),
            0u);
  PlaceU32(manager_ + 1664, 9);
  EXPECT_EQ(Call(ctx, base(), sub_8236C278, manager_, Message({0, 7, 1, 3, 0, 1}), 0x777).u32(),
            0u);
  EXPECT_EQ(U32(manager_ + 1544 + 12 * 9), 0x777u);
  EXPECT_EQ(U32(manager_ + 1664), 0u);

  // Filter gate: replies and long-header types.
  for (const auto& [kind, type, want] : std::vector<std::tuple<uint8_t, uint8_t, uint32_t>>{
           {0x02, 9, 1}, {0x04, 9, 1}, {0x01, 9, 0}, {0x01, 5, 1}}) {
    EXPECT_EQ(Call(ctx, base(), sub_8236C008, Message({0, 7, kind, type, 0, 1})).u32(), want);
  }
}

TEST_F(PeerStepsTest, AcknowledgementMarksTheFirstWaitingEntryItAnswers) {
  for (uint32_t q = 0; q < 50; ++q) PlaceU8(Entry(q) + 23, 1);
  auto waiting = [&](uint32_t q, uint32_t peer, uint16_t seq, uint8_t type) {
    PlaceU32(Entry(q), peer);
    PlaceU16(Entry(q) + 20, seq);
    PlaceU8(Entry(q) + 22, type);
    PlaceU8(Entry(q) + 23, 0);
  };
  waiting(3, 0x300, 12, 9);
  waiting(5, 0x200, 12, 9);
  waiting(8, 0x200, 12, 9);
  const uint32_t ack = Message({0, 7, 0x02, 9, 0, 12, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0});
  EXPECT_EQ(Call(ctx, base(), sub_8236C450, manager_, ack).u32(), 1u);
  EXPECT_EQ(U8(Entry(5) + 23), 1);
  EXPECT_EQ(U8(Entry(8) + 23), 0);
  EXPECT_EQ(U8(Entry(3) + 23), 0);
  PlaceU8(ack + 1, 6);  // another session's
  EXPECT_EQ(Call(ctx, base(), sub_8236C450, manager_, ack).u32(), 1u);
  EXPECT_EQ(U8(Entry(8) + 23), 0);
  PlaceU8(ack + 2, 0x01);
  EXPECT_EQ(Call(ctx, base(), sub_8236C450, manager_, ack).u32(), 0u);
}

TEST_F(PeerStepsTest, StartRestartReleaseAndPeerReset) {
  GuestDouble reset_peers(0x82365460);
  GuestDouble cleanup(0x8240D320);
  const uint32_t session = Alloc(64);
  auto start = [&](uint32_t first) {
    return Call(ctx, base(), sub_8236C170, manager_, session, first, 2, 0x82501000, 4, 5, 6, 7)
        .u32();
  };
  struct Case {
    uint32_t state_before;
    bool full;
    uint32_t state_after;
  };
  for (const Case c : {Case{1, true, 28}, Case{56, true, 28}, Case{2, false, 28},
                       Case{28, false, 28}, Case{57, false, 57}}) {
    PlaceU32(manager_, c.state_before);
    PlaceU8(manager_ + 6, 0);
    PlaceU8(manager_ + 124, 3);
    PlaceU32(manager_ + 1988 + 8, 0xDB);
    const size_t resets = reset_peers.count();
    EXPECT_EQ(start(c.state_before), 1u);
    EXPECT_EQ(U32(manager_), c.state_after) << c.state_before;
    EXPECT_EQ(U8(manager_ + 6), 1);
    EXPECT_EQ(reset_peers.count(), resets + (c.full ? 1 : 0));
    EXPECT_EQ(U8(manager_ + 124), c.full ? 255 : 3);
    const bool parameters = c.state_before == 1 || c.state_before == 2 || c.state_before == 56;
    EXPECT_EQ(U32(manager_ + 1996), parameters ? c.state_before : 0xDBu);
    if (c.full) {
      EXPECT_EQ(U32(manager_ + 108), session);
      EXPECT_EQ(U32(manager_ + 128), 0x82501000u);
      EXPECT_EQ(U8(manager_ + 4), 1);
      EXPECT_EQ(U32(session + 60), 0x8236C158u);
    }
    if (parameters) {
      EXPECT_EQ(U32(manager_ + 1992), manager_);
      for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(manager_ + 2000 + 4 * i), 4 + i);
      EXPECT_EQ(U32(manager_ + 2432), 0u);
      EXPECT_EQ(U32(manager_ + 2436), 0u);
    }
  }
  PlaceU32(manager_ + 2432, 0x82B00000);
  EXPECT_EQ(Call(ctx, base(), sub_8236C228, manager_).u32(), 1u);
  EXPECT_EQ(U32(manager_), 56u);
  EXPECT_EQ(U32(manager_ + 108), 0u);
  ASSERT_EQ(cleanup.count(), 1u);
  EXPECT_EQ(cleanup.calls()[0].u32(3), 0x82B00000u);
  EXPECT_EQ(U32(manager_ + 2432), 0u);
  Call(ctx, base(), sub_8236C228, manager_);
  EXPECT_EQ(cleanup.count(), 1u);

  const uint32_t player = Alloc(1204);
  PlaceBytes(0x82046A74, "0.0.0.0", 8);
  PlaceU32(player + 1196, 0);
  Call(ctx, base(), sub_8236C0F0, player);
  EXPECT_EQ(U32(player + 4), 0u);
  EXPECT_EQ(U32(player + 8), 0xFFFFFFFFu);
  EXPECT_EQ(U8(player + 20), '0');
  EXPECT_EQ(U8(player + 27), 0);
  EXPECT_EQ(U32(player + 36), 0xFFFFFFFFu);
  EXPECT_EQ(U32(player + 40), 0xFFFFFFFFu);
}

class SendStepTest : public PeerStepsTest {
 protected:
  SendStepTest() {
    player_ = Alloc(1204);
    PlaceU32(player_ + 4, link_);
    PlaceU32(player_ + 8, 0x200);
    PlaceU32(player_ + 12, manager_);
    PlaceU32(player_ + 36, 0x0A000002);
    PlaceU32(player_ + 40, 3658);
    PlaceU32(player_ + 1196, 0);
    PlaceU8(player_ + 1201, 0);
    copies_ = Alloc(50 * 16);
    for (uint32_t q = 0; q < 50; ++q) {
      PlaceU32(Entry(q), 0xFFFFFFFF);
      PlaceU32(Entry(q) + 16, copies_ + 16 * q);
      PlaceU8(Entry(q) + 23, 1);
      PlaceU8(Entry(q) + 24, 0);
    }
  }
  // Queue entry q waiting for the player: sent first at `first`, latest at `last`.
  void Waiting(uint32_t q, uint32_t first, uint32_t last, uint8_t copy_flags = 0) {
    PlaceU32(Entry(q), 0x200);
    PlaceU32(Entry(q) + 4, 6);
    PlaceU32(Entry(q) + 8, first);
    PlaceU32(Entry(q) + 12, last);
    PlaceU16(Entry(q) + 20, 40 + q);
    PlaceU8(Entry(q) + 22, 9);
    PlaceU8(Entry(q) + 23, 0);
    PlaceBytes(copies_ + 16 * q, std::vector<uint8_t>{copy_flags, 7, 1, 9, 0, 40}.data(), 6);
  }
  uint32_t player_ = 0;
  uint32_t copies_ = 0;
};

TEST_F(SendStepTest, ResendAfterTenTicksAcrossTheWrap) {
  uint32_t result = 1;
  GuestDouble send(kLinkSend, [&](PPCContext& c, uint8_t*) { SetResult(c, result); });
  struct Case {
    uint32_t last, now;
    bool resent;
  };
  for (const Case c : {Case{65530, 5, false}, Case{65530, 6, true}, Case{100, 110, false},
                       Case{100, 111, true}, Case{0xFFFFFFFF, 7, true}}) {
    Waiting(0, c.last == 0xFFFFFFFF ? c.last : 90, c.last);
    PlaceU32(manager_ + 120, c.now);
    PlaceU32(player_ + 16, 4321);
    const size_t before = send.count();
    Call(ctx, base(), sub_82370F60, player_);
    ASSERT_EQ(send.count(), before + (c.resent ? 1 : 0)) << c.last << " " << c.now;
    if (!c.resent) continue;
    EXPECT_EQ(send.calls().back().u32(4), copies_);
    EXPECT_EQ(send.calls().back().u32(5), 6u);
    const std::vector<uint8_t> body{0, 7, 1, 9, 0, 40};
    EXPECT_EQ(U8(copies_), static_cast<uint8_t>((Xor(body) & 0xFC) | 0x03));
    EXPECT_EQ(U32(Entry(0) + 12), 4321u);
    EXPECT_EQ(U32(Entry(0) + 8), c.last == 0xFFFFFFFF ? 4321u : 90u);
  }
  // An entry for another player is not sent; a refused send stops the player's sending.
  Waiting(0, 0xFFFFFFFF, 0xFFFFFFFF);
  PlaceU32(Entry(0), 0x300);
  Waiting(1, 0xFFFFFFFF, 0xFFFFFFFF);
  result = 0;
  const size_t before = send.count();
  Call(ctx, base(), sub_82370F60, player_);
  EXPECT_EQ(send.count(), before + 1);
  EXPECT_EQ(U8(player_ + 1201), 1);
  Call(ctx, base(), sub_82370F60, player_);
  EXPECT_EQ(send.count(), before + 1);
}

TEST_F(SendStepTest, StateMessagesAreSentOnceAndReliableOnesQueued) {
  GuestDouble hook(kHook);
  GuestDouble checksum(0x82364708, [](PPCContext& c, uint8_t* b) {
    uint8_t x = 0;
    for (uint32_t i = 1; i < c.r4.u32; ++i) x ^= rex::LoadU8(b, c.r3.u32 + i);
    rex::StoreU8(b, c.r3.u32, static_cast<uint8_t>((x & 0xFC) | (rex::LoadU8(b, c.r3.u32) & 3)));
  });
  GuestDouble send(kLinkSend, [](PPCContext& c, uint8_t*) { SetResult(c, 1); });
  GuestDouble queue(0x82365768);
  const uint32_t state = Message({0x01, 0, 0, 9, 0, 3, 0x55, 0x66});
  const uint32_t reliable = Message({0x01, 0, 1, 4, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  PlaceU32(player_ + 1196, 2);
  PlaceU32(player_ + 44, 9);
  PlaceU32(player_ + 48, 8);
  PlaceU32(player_ + 52, state);
  PlaceU32(player_ + 68, 4);
  PlaceU32(player_ + 72, 16);
  PlaceU32(player_ + 76, reliable);
  PlaceU32(manager_ + 120, 0);
  Call(ctx, base(), sub_82370F60, player_);
  ASSERT_EQ(send.count(), 1u);
  EXPECT_EQ(send.calls()[0].u32(4), state);
  EXPECT_EQ(send.calls()[0].u32(5), 8u);
  EXPECT_EQ(U8(state + 1), 7);
  EXPECT_EQ(U8(state) & 0x03, 0x03);
  ASSERT_EQ(queue.count(), 1u);
  EXPECT_EQ(queue.calls()[0].u32(3), manager_);
  EXPECT_EQ(queue.calls()[0].u32(4), 0x200u);
  EXPECT_EQ(queue.calls()[0].u32(5), reliable);
  EXPECT_EQ(queue.calls()[0].u32(6), 16u);
  EXPECT_EQ(U8(reliable) & 0x01, 0);
  EXPECT_EQ(U32(reliable + 8), 0x100u);
  EXPECT_EQ(U32(reliable + 12), 0x200u);
  Call(ctx, base(), sub_82370F60, player_);
  EXPECT_EQ(send.count(), 1u) << "sent once per stamp";
}

TEST_F(SendStepTest, GiveUpAndCancellationTellTheResultHandler) {
  GuestDouble notice(0x823714E0);
  GuestDouble find(0x823656F8, [this](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 == 0x200 ? player_ : 0);
  });
  GuestDouble outcome(0x82364A18);
  Waiting(0, 100, 3701);
  Waiting(1, 100, 3700);
  Waiting(2, 100, 3701, 0x01);
  Waiting(3, 65000, 3100);  // across the wrap: 3635 ticks
  PlaceU8(copies_ + 16 * 3, 0x02);
  Call(ctx, base(), sub_82372E30, manager_);
  ASSERT_EQ(notice.count(), 2u);
  EXPECT_EQ(notice.calls()[0].u32(4), copies_);
  EXPECT_EQ(notice.calls()[0].u32(5), 0x100u);
  EXPECT_EQ(notice.calls()[0].u32(6), 0x200u);
  EXPECT_EQ(notice.calls()[0].u32(7), 0u);
  EXPECT_EQ(notice.calls()[1].u32(4), copies_ + 48);
  EXPECT_EQ(U8(copies_ + 48), 0) << "prepared bit cleared";
  for (const auto& [q, done] :
       std::vector<std::pair<uint32_t, uint8_t>>{{0, 1}, {1, 0}, {2, 0}, {3, 1}}) {
    EXPECT_EQ(U8(Entry(q) + 23), done) << q;
  }

  // Cancellation: a notice with kind 0x04 and the ids reaches the player's outcome report.
  PlaceU8(Entry(1) + 24, 1);
  PlaceU8(Entry(2) + 24, 1);  // copy still held by the link
  PlaceU8(copies_ + 16, 0x02);
  PlaceBytes(copies_ + 16, std::vector<uint8_t>{0x02, 7, 1, 4, 0, 41}.data(), 6);
  Call(ctx, base(), sub_82372F58, manager_);
  ASSERT_EQ(outcome.count(), 1u);
  EXPECT_EQ(outcome.calls()[0].u32(3), player_);
  EXPECT_EQ(outcome.calls()[0].u32(5), 0u);
  EXPECT_EQ(U8(Entry(1) + 23), 1);
  EXPECT_EQ(U8(Entry(2) + 23), 0);
  EXPECT_EQ(U8(copies_ + 16) & 0x02, 0);
}

TEST_F(SendStepTest, FailureNoticeReachesTheTypesResultHandler) {
  GuestDouble find(0x823656F8, [this](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 == 0x200 ? player_ : 0);
  });
  constexpr uint32_t kResult = 0x82500710;
  std::vector<uint8_t> seen;
  GuestDouble result_handler(kResult, [&](PPCContext& c, uint8_t* b) {
    seen.assign(b + c.r5.u32, b + c.r5.u32 + 16);
    SetResult(c, 3);
  });
  PlaceU32(player_ + 1196, 1);
  PlaceU32(player_ + 620, 4);
  PlaceU32(player_ + 636, kResult);
  PlaceU32(player_ + 640, 0xC0);
  const uint32_t queued = Message({0x03, 7, 1, 4, 0, 41, 0x12, 0x34, 0, 0, 0, 9, 0, 0, 0, 8});
  Call(ctx, base(), sub_823714E0, manager_, queued, 0x100, 0x200, 1);
  ASSERT_EQ(result_handler.count(), 1u);
  const auto& call = result_handler.calls()[0];
  EXPECT_EQ(call.u32(3), 0u) << "not delivered";
  EXPECT_EQ(call.u32(4), 1u);
  EXPECT_EQ(call.u32(6), 0x200u);
  EXPECT_EQ(call.u32(7), 0xC0u);
  EXPECT_EQ(seen,
            (std::vector<uint8_t>{0x01, 7, 0x04, 4, 0, 41, 0x12, 0x34, 0, 0, 1, 0, 0, 0, 2, 0}));
  Call(ctx, base(), sub_823714E0, manager_, queued, 0x100, 0x300, 1);
  EXPECT_EQ(result_handler.count(), 1u);
}

TEST_F(SendStepTest, SendStepRunsOnlyWhileRunning) {
  CallOrder order;
  GuestDouble give_up(0x82372E30, order.Recorder("give up"));
  GuestDouble cancel(0x82372F58, order.Recorder("cancel"));
  GuestDouble players(0x82371478, order.Recorder("players"));
  PlaceU32(manager_, 2);
  PlaceU32(manager_ + 120, 17);
  Call(ctx, base(), sub_82373448, manager_, 99);
  EXPECT_TRUE(order.names.empty());
  EXPECT_EQ(U32(manager_ + 120), 17u);
  PlaceU32(manager_, 28);
  Call(ctx, base(), sub_82373448, manager_, 99);
  EXPECT_EQ(order.names, (std::vector<std::string>{"give up", "cancel", "players"}));
  EXPECT_EQ(U32(manager_ + 120), 99u);
  for (const GuestDouble* d : {&give_up, &cancel, &players}) {
    EXPECT_EQ(d->calls()[0].u32(3), manager_);
  }
}

TEST_F(SendStepTest, LinkProbeAnswers) {
  GuestDouble stamp(0x82219930);
  const uint32_t entries = Alloc(3 * 48);
  const uint32_t table = Alloc(8);
  PlaceU32(table, entries);
  PlaceU32(table + 4, manager_);
  PlaceU32(manager_ + 8, player_);
  PlaceU32(manager_ + 12, 0);
  PlaceU32(manager_ + 16, player_);
  PlaceU32(manager_ + 32, 3);
  // Entry 0: a new copy, outgoing free. Entry 1: a new copy, outgoing still pending.
  PlaceU8(entries + 16, 0x01);
  PlaceF32(entries + 24, 1.75f);
  PlaceU8(entries + 48, 0x01);
  PlaceU8(entries + 48 + 16, 0x03);
  PlaceF32(entries + 48 + 12, 9.0f);
  Call(ctx, base(), sub_823732C8, table, 0x4455, 0, 0);
  EXPECT_EQ(stamp.count(), 0u) << "disabled";
  EXPECT_EQ(U8(entries + 16), 0x01);
  Call(ctx, base(), sub_823732C8, table, 0x4455, 0, 1, 2.5f);
  ASSERT_EQ(stamp.count(), 1u);
  EXPECT_EQ(stamp.calls()[0].u32(3), entries);
  EXPECT_EQ(stamp.calls()[0].u32(4), 1u);
  EXPECT_EQ(stamp.calls()[0].u32(5), 0x4455u);
  EXPECT_EQ(stamp.calls()[0].u32(6), 0u);
  EXPECT_EQ(F32(entries + 8), 1.75f);
  EXPECT_EQ(F32(entries + 12), 2.5f);
  EXPECT_EQ(U8(entries + 16), 0x00);
  EXPECT_EQ(U8(entries + 48 + 16), 0x02);
  EXPECT_EQ(F32(entries + 48 + 12), 9.0f);
}

class LinkProbeTest : public PeerStepsTest {};

TEST_F(LinkProbeTest, EntriesRegistrationAndSampleCheck) {
  PlaceF32(0x82000B30, 0.0f);
  const uint32_t entries = Alloc(3 * 48);
  const uint32_t table = Alloc(8);
  Call(ctx, base(), sub_823660B8, table, entries, 3, manager_);
  EXPECT_EQ(U32(table), entries);
  EXPECT_EQ(U32(table + 4), manager_);
  for (uint32_t i = 0; i < 3; ++i) {
    const uint32_t e = entries + 48 * i;
    EXPECT_EQ(U32(e), 0x00FF00FFu);
    EXPECT_EQ(U16(e + 4), 0xFFFF);
    EXPECT_EQ(U32(e + 16), 0x00FF00FFu);
    EXPECT_EQ(U32(e + 32), manager_);
    EXPECT_EQ(F32(e + 28), 0.0f);
  }

  // Slots {P1, local, P2}: P1 gets entry 0, P2 entry 1; P2 already has type 1.
  GuestDouble add(0x82364AC0, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32); });
  GuestDouble remove(0x82364C08);
  const uint32_t p1 = Alloc(1204);
  const uint32_t p2 = Alloc(1204);
  PlaceU32(p1 + 1196, 1);
  PlaceU32(p1 + 44, 9);
  PlaceU32(p2 + 1196, 2);
  PlaceU32(p2 + 44, 9);
  PlaceU32(p2 + 68, 1);
  PlaceU32(manager_ + 8, p1);
  PlaceU32(manager_ + 12, 0);
  PlaceU32(manager_ + 16, p2);
  PlaceU32(manager_ + 32, 3);
  Call(ctx, base(), sub_823662A0, table);
  ASSERT_EQ(add.count(), 1u);
  const auto& call = add.calls()[0];
  EXPECT_EQ(call.u32(3), p1);
  EXPECT_EQ(call.u32(4), 1u);
  EXPECT_EQ(call.u32(5), 16u);
  EXPECT_EQ(call.u32(6), entries);
  EXPECT_EQ(call.u32(7), entries + 16);
  EXPECT_EQ(call.u32(8), 0u);
  EXPECT_EQ(call.u32(9), 0u);
  EXPECT_EQ(call.u32(10), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82365E18, entries + 48, p2).u32(), p2);
  Call(ctx, base(), sub_82366308, table);
  ASSERT_EQ(remove.count(), 1u);
  EXPECT_EQ(remove.calls()[0].u32(3), p2);
  EXPECT_EQ(remove.calls()[0].u32(4), 1u);
  Call(ctx, base(), sub_82365E88, entries, 0);
  Call(ctx, base(), sub_82365E88, entries, p1);
  EXPECT_EQ(remove.count(), 1u);

  // Sample record: reset, then the check over a table of samples.
  const uint32_t record = Alloc(96);
  for (uint32_t i = 0; i < 96; ++i) PlaceU8(record + i, 0xDB);
  PlaceU32(record + 32, manager_);
  PlaceU32(manager_ + 112, 0x200);
  GuestDouble find(0x823656F8,
                   [&](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32 == 0x200 ? p1 : 0); });
  Call(ctx, base(), sub_82365F48, record);
  EXPECT_EQ(add.count(), 2u);
  EXPECT_EQ(add.calls()[1].u32(6), record);
  EXPECT_EQ(U32(record + 48), 0u);
  EXPECT_EQ(U32(record + 76), 0x7F7FFFFFu);
  EXPECT_EQ(U32(record + 80), 0u);
  EXPECT_EQ(U16(record + 86), 0xFFFF);
  EXPECT_EQ(U8(record + 85), 0);
  PlaceU32(manager_ + 112, 0x300);
  Call(ctx, base(), sub_82365F48, record);
  EXPECT_EQ(add.count(), 2u) << "no designated remote player: nothing registered";

  struct Case {
    int32_t taken;
    std::vector<float> samples;
    float tolerance;
    uint32_t result;
    uint8_t too_few, outside;
  };
  const Case cases[] = {
      {8, {1.0f, 3.0f}, 2.5f, 1, 0, 0}, {8, {1.0f, 3.0f}, 1.5f, 0, 0, 1},
      {9, {-2.0f}, 2.0f, 1, 0, 0},      {9, {-2.5f}, 2.0f, 0, 0, 1},
      {7, {0.0f}, 9.0f, 0, 1, 0xEE},    {8, {}, 0.5f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    PlaceU8(0x82D2AE60, 0xEE);
    PlaceU32(record + 80, static_cast<uint32_t>(c.taken));
    PlaceU8(record + 85, static_cast<uint8_t>(c.samples.size()));
    for (size_t i = 0; i < c.samples.size(); ++i) PlaceF32(record + 64 + 4 * i, c.samples[i]);
    EXPECT_EQ(Call(ctx, base(), sub_82366008, record, 8, 0.0f, c.tolerance).u32(), c.result)
        << c.taken << " " << c.tolerance;
    EXPECT_EQ(U8(0x82D2AE61), c.too_few);
    EXPECT_EQ(U8(0x82D2AE60), c.outside);
  }
}

}  // namespace
