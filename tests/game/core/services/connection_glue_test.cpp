// Online connection glue: player ids by name (case ignored, empty entries skipped, first match),
// the id reply and its one-shot callback, the player value for the connection manager, the
// log-in take-over, pair lists as tag fields, and the forwards.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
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

std::string ReadText(const uint8_t* b, uint32_t at) {
  std::string s;
  while (rex::LoadU8(b, at + s.size()) != 0) s.push_back(char(rex::LoadU8(b, at + s.size())));
  return s;
}

class ConnectionGlueTest : public GuestTest {
 protected:
  ConnectionGlueTest() {
    q_ = Alloc(5600);
    for (uint32_t i = 0; i < 5600; i += 4) PlaceU32(q_ + i, 0xDBDBDBDB);
    for (uint32_t i = 0; i < 8; ++i) PlaceU32(Entry(i), 0);
  }
  uint32_t Entry(uint32_t i) const { return q_ + 564 + 140 * i; }
  void PlacePlayer(uint32_t i, uint32_t id, const std::string& name, const std::string& hex) {
    PlaceU32(Entry(i), id);
    PlaceBytes(Entry(i) + 4, name.c_str(), name.size() + 1);
    PlaceBytes(Entry(i) + 28, hex.c_str(), hex.size() + 1);
  }
  uint32_t q_ = 0;
  // Case-folding compare and hexadecimal parse as their descriptions say.
  GuestDouble compare_{0x824065F0, [](PPCContext& c, uint8_t* b) {
                         std::string x = ReadText(b, c.r3.u32), y = ReadText(b, c.r4.u32);
                         for (auto& ch : x) ch = char(std::tolower(ch));
                         for (auto& ch : y) ch = char(std::tolower(ch));
                         SetResult(c, x == y ? 0 : 1);
                       }};
  GuestDouble parse_{0x824085B0, [](PPCContext& c, uint8_t* b) {
                       rex::StoreU64(b, c.r3.u32, std::stoull(ReadText(b, c.r5.u32), nullptr, 16));
                       SetResult(c, 1);
                     }};
};

TEST_F(ConnectionGlueTest, PlayerIdByName) {
  PlacePlayer(0, 0, "Ada", "1");  // empty entry, same name
  PlacePlayer(2, 7, "ADA", "0123456789ABCDEF");
  PlacePlayer(5, 9, "ada", "42");
  const uint32_t name = Alloc(8);
  PlaceBytes(name, "aDa", 4);
  const uint32_t target = Alloc(8);
  EXPECT_EQ(Call(ctx, base(), sub_82361470, q_, name, target).u32(), 1u);
  EXPECT_EQ(rex::LoadU64(base(), target), 0x0123456789ABCDEFull);
  PlaceBytes(name, "Bob", 4);
  EXPECT_EQ(Call(ctx, base(), sub_82361470, q_, name, target).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82361330, q_).u32(), q_ + 4248);
}

TEST_F(ConnectionGlueTest, IdReplyCallsTheOneShotCallbackOnce) {
  const uint32_t reply = Alloc(32);
  PlaceU32(reply + 16, 0x40002000);
  GuestDouble find(0x82403840, [](PPCContext& c, uint8_t*) { SetResult(c, 0x40002010); });
  GuestDouble get(0x82404528, [](PPCContext& c, uint8_t* b) {
    const std::string v = "00000001000000FF";
    for (size_t i = 0; i <= v.size(); ++i) rex::StoreU8(b, c.r4.u32 + i, i < v.size() ? v[i] : 0);
  });
  GuestDouble callback(0x82600000);
  PlaceU32(q_ + 5516, 0x82600000);
  PlaceU32(q_ + 5520, 0x77);
  PlaceU8(q_ + 17, 0);
  Call(ctx, base(), sub_823614F0, 0u, reply, q_);
  EXPECT_EQ(find.calls()[0].u32(3), 0x40002000u);
  EXPECT_EQ(find.calls()[0].u32(4), 0x820469A8u);
  EXPECT_EQ(get.calls()[0].u32(5), 32u);
  EXPECT_EQ(U8(q_ + 17), 1);
  ASSERT_EQ(callback.count(), 1u);
  EXPECT_EQ(callback.calls()[0].arg(3), 0x00000001000000FFull);
  EXPECT_EQ(callback.calls()[0].u32(4), 0x77u);
  EXPECT_EQ(U32(q_ + 5516), 0u);
  EXPECT_EQ(U32(q_ + 5520), 0u);
  PlaceU8(q_ + 17, 0);
  Call(ctx, base(), sub_823614F0, 0u, reply, q_);
  EXPECT_EQ(callback.count(), 1u);
  EXPECT_EQ(U8(q_ + 17), 1);
}

TEST_F(ConnectionGlueTest, PlayerValueToTheMatchingPeer) {
  PlacePlayer(3, 0x55, "Zed", "5");
  PlaceU32(q_ + 4688, 0x40005000);
  const uint32_t peers = Alloc(8 + 3 * 176);
  PlaceU32(peers, 3);
  const char* names[3] = {"amy", "zed", "ZED"};
  for (uint32_t k = 0; k < 3; ++k) PlaceBytes(peers + 80 + 176 * k, names[k], 4);
  uint32_t answer = peers;
  GuestDouble list(0x82587570, [&](PPCContext& c, uint8_t*) { SetResult(c, answer); });
  GuestDouble operation(0x82587790);
  Call(ctx, base(), sub_82361580, q_, 0x55u, 0x99u);
  ASSERT_EQ(operation.count(), 1u);
  const uint32_t args[5] = {0x40005000, 0x736B696C, 1, 0x99, 0};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(operation.calls()[0].u32(3 + r), args[r]) << r;
  Call(ctx, base(), sub_82361580, q_, 0x56u, 0x99u);  // no such player
  answer = 0;
  Call(ctx, base(), sub_82361580, q_, 0x55u, 0x99u);  // no peer block
  EXPECT_EQ(operation.count(), 1u);

  GuestDouble session(0x82587578, [&](PPCContext& c, uint8_t*) { SetResult(c, c.r5.u32); });
  EXPECT_EQ(Call(ctx, base(), sub_82361650, q_, 0u, 4u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_82361650, q_, 3u, 4u).u32(), 0u);
  EXPECT_EQ(session.calls()[0].u32(4), 0x73657373u);
  GuestDouble forward(0x82587468, [](PPCContext& c, uint8_t*) { SetResult(c, 0x21); });
  EXPECT_EQ(Call(ctx, base(), sub_82361648, q_).u32(), 0x21u);
  EXPECT_EQ(forward.calls()[0].u32(3), 0x40005000u);
}

TEST_F(ConnectionGlueTest, LoginTakeOver) {
  PlaceU32(q_ + 4, 0x40004000);
  PlaceU32(q_ + 8, 0x40008000);
  PlaceU32(q_ + 4640, 0);
  PlaceU32(q_ + 4688, 0x40005000);
  PlaceU32(q_ + 4692, 0x40006000);
  CallOrder order;
  GuestDouble copy(0x82408DC0, order.Recorder("copy", [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r4.u32 + 16, 0x40002000);
  }));
  GuestDouble find(0x82403840, order.Recorder("find", [](PPCContext& c, uint8_t*) {
    SetResult(c, 0x40002010);
  }));
  GuestDouble get(0x82404528, order.Recorder("get"));
  GuestDouble create(0x82410620, order.Recorder("create", [](PPCContext& c, uint8_t*) {
    SetResult(c, 0x40003000);
  }));
  GuestDouble state(0x82410A70,
                    order.Recorder("state", [](PPCContext& c, uint8_t*) { SetResult(c, 0); }));
  GuestDouble reset(0x824106C8, order.Recorder("reset"));
  GuestDouble self(0x8240E778, order.Recorder("self", [](PPCContext& c, uint8_t*) {
    SetResult(c, 0x40007000);
  }));
  GuestDouble own(0x82587D00, order.Recorder("own"));
  GuestDouble hand(0x825885E8,
                   order.Recorder("hand", [](PPCContext& c, uint8_t*) { SetResult(c, 0x3C); }));
  EXPECT_EQ(Call(ctx, base(), sub_82361368, q_).u32(), 0x3Cu);
  EXPECT_EQ(order.names, (std::vector<std::string>{"copy", "find", "get", "create", "state",
                                                   "reset", "self", "own", "hand"}));
  EXPECT_EQ(U8(q_ + 3340), 1);
  EXPECT_EQ(U32(q_ + 12), 1u);
  EXPECT_EQ(copy.calls()[0].u32(3), 0x40008000u);
  EXPECT_EQ(find.calls()[0].u32(3), 0x40002000u);
  EXPECT_EQ(find.calls()[0].u32(4), 0x820469A0u);
  EXPECT_EQ(get.calls()[0].u32(3), 0x40002010u);
  EXPECT_EQ(get.calls()[0].u32(4), q_ + 4020);
  EXPECT_EQ(get.calls()[0].u32(5), 128u);
  EXPECT_EQ(create.calls()[0].u32(3), 0x40004000u);
  EXPECT_EQ(create.calls()[0].u32(4), 10u);
  EXPECT_EQ(U32(q_ + 4640), 0x40003000u);
  EXPECT_EQ(reset.calls()[0].u32(3), 0x40003000u);
  EXPECT_EQ(self.calls()[0].u32(4), 0x73656C66u);
  EXPECT_EQ(own.calls()[0].u32(3), 0x40005000u);
  EXPECT_EQ(own.calls()[0].u32(4), 0x40007008u);
  EXPECT_EQ(own.calls()[0].u32(5), 480u);
  EXPECT_EQ(hand.calls()[0].u32(3), 0x40006000u);
  EXPECT_EQ(hand.calls()[0].u32(4), 0x40007008u);
}

TEST_F(ConnectionGlueTest, PairListsAndUserServices) {
  PlaceBytes(0x820469B0, "A%d", 4);
  PlaceBytes(0x820469C0, "B%d", 4);
  std::vector<std::string> keys;
  std::vector<uint32_t> values;
  GuestDouble format(0x8259D1B0, [](PPCContext& c, uint8_t* b) {
    std::string s = ReadText(b, c.r4.u32);
    s = s.substr(0, 1) + std::to_string(c.r5.u32);
    for (size_t i = 0; i <= s.size(); ++i) rex::StoreU8(b, c.r3.u32 + i, i < s.size() ? s[i] : 0);
  });
  GuestDouble number(0x82403A90, [&](PPCContext& c, uint8_t* b) {
    EXPECT_EQ(c.r4.u32, 4096u);
    keys.push_back(c.r5.u32 == 0x820469D0 ? "count" : ReadText(b, c.r5.u32));
    values.push_back(c.r6.u32);
  });
  const uint32_t list = Alloc(176);
  PlaceU32(list + 148, 2);
  PlaceU32(list + 68, 10);
  PlaceU32(list + 72, 11);
  PlaceU32(list + 76, 20);
  PlaceU32(list + 80, 21);
  Call(ctx, base(), sub_823616D0, 0u, 0x40001000u, list);
  EXPECT_EQ(keys, (std::vector<std::string>{"count", "A0", "B0", "A1", "B1"}));
  EXPECT_EQ(values, (std::vector<uint32_t>{2, 10, 11, 20, 21}));
  keys.clear();
  values.clear();
  PlaceU32(list + 84, 0);
  Call(ctx, base(), sub_82361788, 0u, 0x40001000u, list);
  EXPECT_EQ(keys, (std::vector<std::string>{"count"}));

  GuestDouble context(0x825AEA88);
  PlaceU32(list + 168, 2);
  PlaceU32(list + 172, 0xC1);
  PlaceU32(list + 88, 1);
  PlaceU32(list + 92, 2);
  PlaceU32(list + 96, 3);
  PlaceU32(list + 100, 4);
  Call(ctx, base(), sub_82361840, 0u, 0u, list);
  ASSERT_EQ(context.count(), 2u);
  EXPECT_EQ(context.calls()[1].u32(3), 0xC1u);
  EXPECT_EQ(context.calls()[1].u32(4), 3u);
  EXPECT_EQ(context.calls()[1].u32(5), 4u);
  GuestDouble property(0x825AEAE0, [](PPCContext& c, uint8_t*) { SetResult(c, 0); });
  EXPECT_EQ(Call(ctx, base(), sub_82361450, 0u, 1u, 0x10000005u, 0x40001000u, 0x104u).u32(), 0u);
  const uint32_t args[4] = {1, 0x10000005, 4, 0x40001000};
  for (int r = 0; r < 4; ++r) EXPECT_EQ(property.calls()[0].u32(3 + r), args[r]) << r;

  GuestDouble status(0x8240A8F0, [](PPCContext& c, uint8_t*) { SetResult(c, 0x2D6E6F63); });
  const uint32_t event = Alloc(16);
  PlaceU32(event + 12, 0x73657276);
  EXPECT_EQ(Call(ctx, base(), sub_82361338, 0u, event).u32(), 0x2D6E6F63u);
  EXPECT_EQ(status.calls()[0].u32(3), 0x636F6E6Eu);
  PlaceU32(event + 12, 0x6B69636B);
  Call(ctx, base(), sub_82361338, 0u, event);
  EXPECT_EQ(status.count(), 1u);
}

}  // namespace
