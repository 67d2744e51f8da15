// Two network managers exchanging reliable messages over a simulated link that loses, repeats
// and reorders datagrams: each message is delivered at most once, never older after newer, and
// resent until its acknowledgement arrives. Also datagrams cut short or with a foreign tag.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kManagerSize = 2448;
constexpr uint32_t kPlayerSize = 1204;
constexpr uint32_t kSlotSize = 32;
constexpr uint8_t kType = 9;
constexpr uint32_t kLength = 8;
constexpr uint8_t kTag = 7;
constexpr uint32_t kAddressA = 0x0A000001;
constexpr uint32_t kAddressB = 0x0A000002;
constexpr uint32_t kPort = 3658;
constexpr uint32_t kIdA = 0x100;
constexpr uint32_t kIdB = 0x200;
constexpr uint32_t kSendFn = 0x82500500;
constexpr uint32_t kReceiveFn = 0x82500504;
constexpr uint32_t kHandler = 0x82500600;
constexpr uint32_t kHook = 0x82500604;

using Datagram = std::vector<uint8_t>;

// The checksum as the message format defines it.
void Checksum(uint8_t* b, uint32_t m, uint32_t n) {
  uint8_t x = 0;
  for (uint32_t i = 1; i < n; ++i) x ^= rex::LoadU8(b, m + i);
  rex::StoreU8(b, m, static_cast<uint8_t>((x & 0xFC) | (rex::LoadU8(b, m) & 0x03)));
}

class PeerExchangeTest : public GuestTest {
 protected:
  struct Side {
    uint32_t manager, player, link, send_buffer, copy_buffer, receive_buffer, address;
    std::deque<Datagram> inbox;
  };

  PeerExchangeTest()
      : nat_init_(0x82361890),
        find_player_(0x823656F8,
                     [this](PPCContext& c, uint8_t* b) {
                       uint32_t found = 0;
                       const uint32_t m = c.r3.u32;
                       for (uint32_t i = 0; i < rex::LoadU32(b, m + 32); ++i) {
                         const uint32_t p = rex::LoadU32(b, m + 8 + 4 * i);
                         if (p != 0 && rex::LoadU32(b, p + 8) == c.r4.u32) found = p;
                       }
                       SetResult(c, found);
                     }),
        checksum_(0x82364708, [](PPCContext& c, uint8_t* b) { Checksum(b, c.r3.u32, c.r4.u32); }),
        reject_match_(0x8236C500,
                      [](PPCContext& c, uint8_t* b) {
                        SetResult(c, (rex::LoadU8(b, c.r4.u32 + 2) & 0x04) ? 1 : 0);
                      }),
        reject_send_(0x82371710),
        each_player_(0x82371478,
                     [](PPCContext& c, uint8_t* b) {
                       const uint32_t m = c.r3.u32;
                       if (!rex::LoadU8(b, m + 4) || !rex::LoadU8(b, m + 5)) return;
                       for (uint32_t i = 0; i < rex::LoadU32(b, m + 32); ++i) {
                         const uint32_t p = rex::LoadU32(b, m + 8 + 4 * i);
                         if (p != 0) Call(c, b, sub_82370F60, p);
                       }
                     }),
        hook_(kHook),
        handler_(kHandler,
                 [this](PPCContext& c, uint8_t* b) {
                   delivered_.push_back(rex::LoadU16(b, c.r3.u32 + 4));
                   EXPECT_EQ(rex::LoadU16(b, c.r3.u32 + 6), 0xA000 + delivered_.back());
                   EXPECT_EQ(c.r4.u32, kIdA);
                   EXPECT_EQ(c.r5.u32, 0x77u);
                 }),
        send_(kSendFn, [this](PPCContext& c, uint8_t* b) { OnSend(c, b); }),
        receive_(kReceiveFn, [this](PPCContext& c, uint8_t* b) { OnReceive(c, b); }) {
    PlaceU32(0x82D2AE54, 0);
    PlaceU32(0x82D2AE50, kHook);
    a_ = MakeSide(kAddressA);
    b_ = MakeSide(kAddressB);
    Bind(a_, b_, kIdA, kIdB, 0);
    Bind(b_, a_, kIdB, kIdA, kHandler);
  }

  Side MakeSide(uint32_t address) {
    Side s{};
    s.manager = Alloc(kManagerSize);
    s.player = Alloc(kPlayerSize);
    for (uint32_t i = 0; i < kPlayerSize; ++i) PlaceU8(s.player + i, 0xDB);
    const uint32_t copies = Alloc(50 * kSlotSize);
    for (uint32_t i = 0; i < 50 * kSlotSize; ++i) PlaceU8(copies + i, 0);
    Call(ctx, base(), sub_82364E48, s.manager, 0u, 0, copies, 8000, kSlotSize);
    s.link = Alloc(64);
    const uint32_t table = Alloc(32);
    PlaceU32(s.link, table);
    PlaceU32(table + 12, kSendFn);
    PlaceU32(table + 16, kReceiveFn);
    s.send_buffer = Alloc(16);
    s.copy_buffer = Alloc(16);
    s.receive_buffer = Alloc(64);
    s.address = address;
    return s;
  }

  // Manager of `self` lists the local player and the peer's record; the record sends and
  // receives one reliable type.
  void Bind(Side& self, const Side& peer, uint32_t own_id, uint32_t peer_id, uint32_t handler) {
    const uint32_t m = self.manager;
    PlaceU32(m, 28);
    PlaceU8(m + 4, 1);
    PlaceU32(m + 8, 0);
    PlaceU32(m + 12, self.player);
    PlaceU32(m + 32, 2);
    PlaceU32(m + 104, own_id);
    PlaceU32(m + 108, self.link);
    PlaceU8(m + 124, kTag);
    PlaceU32(m + 128, 0);
    PlaceU32(m + 2444, self.address);
    const uint32_t p = self.player;
    PlaceU32(p + 4, self.link);
    PlaceU32(p + 8, peer_id);
    PlaceU32(p + 12, m);
    PlaceU32(p + 36, peer.address);
    PlaceU32(p + 40, kPort);
    PlaceU32(p + 1196, 1);
    PlaceU8(p + 1201, 0);
    PlaceU32(p + 44, kType);
    PlaceU32(p + 48, kLength);
    PlaceU32(p + 52, self.send_buffer);
    PlaceU32(p + 620, kType);
    PlaceU32(p + 624, kLength);
    PlaceU32(p + 628, self.copy_buffer);
    PlaceU32(p + 632, handler);
    PlaceU32(p + 636, 0);
    PlaceU32(p + 640, 0x77);
    for (uint32_t buffer : {self.send_buffer, self.copy_buffer}) {
      PlaceU32(buffer, 0x00FF00FF);
      PlaceU32(buffer + 4, 0xFFFFDBDB);
    }
  }

  // The session layer's stamp of a reliable message with its payload.
  void Stamp(const Side& s, uint16_t sequence) {
    const uint32_t m = s.send_buffer;
    PlaceU8(m, static_cast<uint8_t>((U8(m) & ~0x02) | 0x01));
    PlaceU8(m + 2, 1);
    PlaceU8(m + 3, kType);
    PlaceU16(m + 4, sequence);
    PlaceU16(m + 6, static_cast<uint16_t>(0xA000 + sequence));
  }

  void OnSend(PPCContext& c, uint8_t* b) {
    const bool from_a = c.r3.u32 == a_.link;
    const uint32_t buffer = c.r4.u32;
    const uint32_t length = c.r5.u32;
    EXPECT_EQ(c.r6.u32, from_a ? kAddressB : kAddressA);
    EXPECT_EQ(c.r7.u32, kPort);
    Datagram d(b + buffer, b + buffer + length);
    const bool is_ack = (d[2] & 0x02) != 0;
    // The link is done with the buffer at once.
    rex::StoreU8(b, buffer, rex::LoadU8(b, buffer) & ~0x01);
    SetResult(c, 1);
    if (from_a && !is_ack) {
      const int index = data_sent_++;
      if (lose_data_.count(index)) return;
      if (hold_data_.count(index)) {
        held_.push_back(d);
        return;
      }
      b_.inbox.push_back(d);
      if (repeat_data_.count(index)) b_.inbox.push_back(d);
      for (const Datagram& h : held_) b_.inbox.push_back(h);
      held_.clear();
    } else if (!from_a && is_ack) {
      const int index = acks_sent_++;
      if (!lose_acks_.count(index)) a_.inbox.push_back(d);
    } else {
      ADD_FAILURE() << "unexpected datagram";
    }
  }

  void OnReceive(PPCContext& c, uint8_t* b) {
    Side& s = c.r3.u32 == a_.link ? a_ : b_;
    if (s.inbox.empty()) {
      SetResult(c, 0);
      return;
    }
    const Datagram d = s.inbox.front();
    s.inbox.pop_front();
    for (size_t i = 0; i < d.size(); ++i) rex::StoreU8(b, s.receive_buffer + i, d[i]);
    rex::StoreU32(b, c.r4.u32, s.receive_buffer);
    rex::StoreU32(b, c.r5.u32, source_ ? source_ : &s == &a_ ? kAddressB : kAddressA);
    rex::StoreU32(b, c.r6.u32, kPort);
    SetResult(c, announced_ ? announced_ : d.size());
  }

  // One frame: A's session stamps, A sends, B receives (and acknowledges), A receives.
  void Frame(uint16_t tick, const std::map<uint16_t, uint16_t>& stamps) {
    if (auto it = stamps.find(tick); it != stamps.end()) Stamp(a_, it->second);
    PlaceU32(a_.player + 16, tick);
    Call(ctx, base(), sub_82373448, a_.manager, tick);
    Call(ctx, base(), sub_823729E8, b_.manager);
    Call(ctx, base(), sub_823729E8, a_.manager);
  }

  uint32_t Waiting(const Side& s) const {
    uint32_t n = 0;
    for (uint32_t q = 0; q < 50; ++q) n += U8(s.manager + 140 + 28 * q + 23) == 0;
    return n;
  }

  GuestDouble nat_init_, find_player_, checksum_, reject_match_, reject_send_, each_player_, hook_,
      handler_, send_, receive_;
  Side a_{}, b_{};
  std::set<int> lose_data_, repeat_data_, hold_data_, lose_acks_;
  std::vector<Datagram> held_;
  int data_sent_ = 0;
  int acks_sent_ = 0;
  std::vector<uint16_t> delivered_;
  uint32_t announced_ = 0;  // a length the link reports instead of the datagram's
  uint32_t source_ = 0;     // a source address the link reports instead of the peer's
};

TEST_F(PeerExchangeTest, ReliableMessagesOverALossyLink) {
  struct Case {
    const char* what;
    std::map<uint16_t, uint16_t> stamps;  // tick -> sequence
    std::set<int> lose_data, repeat_data, hold_data, lose_acks;
    std::vector<uint16_t> delivered;
    int data_sent, acks_sent;
  };
  const Case cases[] = {
      {"clean", {{1, 1}, {3, 2}, {5, 3}}, {}, {}, {}, {}, {1, 2, 3}, 3, 3},
      // Sent at 1, resent at 12: the age of 11 ticks is past the interval of 10.
      {"first copy lost", {{1, 1}, {20, 2}}, {0}, {}, {}, {}, {1, 2}, 3, 2},
      {"lost twice", {{1, 1}}, {0, 1}, {}, {}, {}, {1}, 3, 1},
      // The repeat is acknowledged again but not delivered again.
      {"acknowledgement lost", {{1, 1}}, {}, {}, {}, {0}, {1}, 2, 2},
      {"repeated by the link", {{1, 1}, {4, 2}}, {}, {0}, {}, {}, {1, 2}, 2, 3},
      // Sequence 1 arrives after 2: acknowledged, but older than what was delivered.
      {"reordered", {{1, 1}, {2, 2}}, {}, {}, {0}, {}, {2}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lose_data_ = c.lose_data;
    repeat_data_ = c.repeat_data;
    hold_data_ = c.hold_data;
    lose_acks_ = c.lose_acks;
    for (uint16_t tick = 1; tick <= 40; ++tick) Frame(tick, c.stamps);
    EXPECT_EQ(delivered_, c.delivered);
    EXPECT_EQ(data_sent_, c.data_sent);
    EXPECT_EQ(acks_sent_, c.acks_sent);
    EXPECT_EQ(Waiting(a_), 0u) << "every queued message was acknowledged";
    EXPECT_EQ(reject_send_.count(), 0u);
    // Fresh queue, duplicate table and counters for the next case.
    Call(ctx, base(), sub_823658E0, a_.manager);
    Call(ctx, base(), sub_82365D68, b_.manager);
    delivered_.clear();
    data_sent_ = acks_sent_ = 0;
    held_.clear();
  }
}

TEST_F(PeerExchangeTest, ShortForeignAndUnknownDatagramsAreNotDelivered) {
  // A waiting queue entry that a well-formed acknowledgement would answer.
  Stamp(a_, 5);
  lose_data_ = {0};
  PlaceU32(a_.player + 16, 1);
  Call(ctx, base(), sub_82373448, a_.manager, 1);
  ASSERT_EQ(Waiting(a_), 1u);

  // Acknowledgement of it, 16 bytes with a valid checksum over any prefix length we announce.
  auto ack = [&](uint32_t announced) {
    Datagram d{0x01, kTag, 0x02, kType, 0x00, 0x05, 0xDB, 0xDB, 0, 0, 0x02, 0, 0, 0, 0x02, 0};
    uint8_t x = 0;
    for (uint32_t i = 1; i < announced; ++i) x ^= d[i];
    d[0] = static_cast<uint8_t>((x & 0xFC) | 0x01);
    return d;
  };
  struct Case {
    const char* what;
    Datagram bytes;
    uint32_t announced;
    uint32_t source;
  };
  Datagram foreign{0x01, static_cast<uint8_t>(kTag + 1), 0x01, kType, 0, 9, 0xA0, 0x09};
  const Case cases[] = {
      {"header cut to 3 bytes", ack(3), 3, kAddressB},
      {"reply cut to 10 bytes", ack(10), 10, kAddressB},
      {"from our own address", ack(16), 16, kAddressA},
      {"from no address", ack(16), 16, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    a_.inbox.push_back(c.bytes);  // the bytes after the announced length are there, unread
    announced_ = c.announced;     // the link reports the announced length only
    source_ = c.source;
    Call(ctx, base(), sub_823729E8, a_.manager);
    EXPECT_EQ(Waiting(a_), 1u) << "nothing past the announced length was read as a reply";
    a_.inbox.clear();
  }
  announced_ = 0;
  source_ = 0;
  // The full acknowledgement does answer it.
  a_.inbox.push_back(ack(16));
  Call(ctx, base(), sub_823729E8, a_.manager);
  EXPECT_EQ(Waiting(a_), 0u);

  // A reliable message with a foreign session tag goes to the rejection sender, undelivered.
  uint8_t x = 0;
  for (size_t i = 1; i < foreign.size(); ++i) x ^= foreign[i];
  foreign[0] = static_cast<uint8_t>((x & 0xFC) | 0x01);
  b_.inbox.push_back(foreign);
  Call(ctx, base(), sub_823729E8, b_.manager);
  EXPECT_TRUE(delivered_.empty());
  ASSERT_EQ(reject_send_.count(), 1u);
  const auto& call = reject_send_.calls()[0];
  EXPECT_EQ(call.u32(3), b_.manager);
  EXPECT_EQ(call.u32(4), b_.receive_buffer);
  EXPECT_EQ(call.u32(5), kIdA) << "the sender found by its address";
  EXPECT_EQ(call.u32(6), kAddressA);
  EXPECT_EQ(call.u32(7), kPort);
  EXPECT_EQ(acks_sent_, 0);
}

}  // namespace
