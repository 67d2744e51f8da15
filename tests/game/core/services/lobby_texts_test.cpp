// Lobby texts: the number-list codecs and the status-text parser over the C runtime's own
// formatting and token routines, the arbitrary-message pop, the chat request and the
// configuration values.
#include <gtest/gtest.h>

#include <cstdint>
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

constexpr uint32_t M = 0x82A673D0;

class LobbyTextsTest : public GuestTest {
 protected:
  LobbyTextsTest() {
    Text(0x8203AEEC, ",");
    Text(0x82046B14, " =");
    Text(0x82046A80, "%08X");
    Text(0x82010E58, "");
    buffer_ = Alloc(4096);
    PlaceU32(0x82D2A9E0, buffer_);
    PlaceU32(M + 4, 0x40020000);
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string ReadText(uint32_t a) {
    std::string s;
    while (U8(a + s.size()) != 0) s.push_back(char(U8(a + s.size())));
    return s;
  }
  uint32_t buffer_ = 0;
};

TEST_F(LobbyTextsTest, NumberListCodecs) {
  struct Case {
    std::string text;
    uint32_t result;
    int32_t a, b, c;
  };
  const Case cases[] = {
      {"", 0, -1, -1, -1},    {"10,20,30", 1, 10, 20, 30},
      {"7,-8", 1, 7, -8, -1},  // a missing piece is -1
      {"5", 1, 5, -1, -1},    {"1,2,3,4", 1, 1, 2, 3},
  };
  const uint32_t text = Alloc(64), out = Alloc(16);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text(text, c.text);
    for (uint32_t i = 0; i < 16; i += 4) PlaceU32(out + i, 0xDBDBDBDB);
    EXPECT_EQ(Call(ctx, base(), sub_823664D8, out, text).u32(), c.result);
    EXPECT_EQ(static_cast<int32_t>(U32(out)), c.a);
    EXPECT_EQ(static_cast<int32_t>(U32(out + 4)), c.b);
    EXPECT_EQ(static_cast<int32_t>(U32(out + 8)), c.c);
    EXPECT_EQ(U32(out + 12), 0xDBDBDBDBu);
  }

  const uint32_t words = Alloc(36), encoded = Alloc(80);
  for (uint32_t i = 0; i < 9; ++i) PlaceU32(words + 4 * i, 0x11111111u * i + 0xA);
  Call(ctx, base(), sub_823663B0, words, encoded);
  std::string want;
  for (uint32_t i = 0; i < 9; ++i) {
    char piece[16];
    std::snprintf(piece, sizeof(piece), "%08X", 0x11111111u * i + 0xA);
    want += piece;
  }
  EXPECT_EQ(ReadText(encoded), want);
}

TEST_F(LobbyTextsTest, StatusTextParser) {
  const uint32_t receiver = Alloc(16), table = Alloc(32), text = Alloc(96);
  PlaceU32(receiver, table);
  PlaceU32(table + 20, 0x82500900);
  std::vector<std::string> seen;
  GuestDouble value(0x82500900, [&](PPCContext& c, uint8_t*) {
    seen.push_back(ReadText(c.r5.u32) + "=" + (c.r4.u32 ? ReadText(c.r4.u32) : "(none)") + "/" +
                   std::to_string(c.r6.u32));
  });
  GuestDouble forward(0x82500910);

  Text(text, "+sta NAME=Cup HOST=Ann LONE");
  EXPECT_EQ(Call(ctx, base(), sub_8236A118, 0x100u, text, receiver).u32(), 0u) << "disabled";
  EXPECT_EQ(Call(ctx, base(), sub_8236A118, 1u, text, receiver).u32(), 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"NAME=Cup/4", "HOST=Ann/4", "LONE=(none)/4"}));

  seen.clear();
  Text(text, "+sta");
  EXPECT_EQ(Call(ctx, base(), sub_8236A118, 1u, text, receiver).u32(), 1u);
  EXPECT_TRUE(seen.empty());
  Text(text, "");
  EXPECT_EQ(Call(ctx, base(), sub_8236A118, 1u, text, receiver).u32(), 0u);

  PlaceU32(receiver + 8, 0x82500910);
  PlaceU32(receiver + 12, 0x99);
  Text(text, "+sta A=1");
  EXPECT_EQ(Call(ctx, base(), sub_8236A118, 1u, text, receiver).u32(), 1u);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(forward.calls()[0].u32(3), text);
  EXPECT_EQ(forward.calls()[0].u32(4), 0x99u);
  EXPECT_EQ(ReadText(text), "+sta A=1") << "not split";
}

TEST_F(LobbyTextsTest, ArbitraryMessagesPopNewestFirst) {
  const uint32_t out = Alloc(12);
  PlaceU32(0x82D2AE28, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82367CF0, 0u, out).u32(), 0u);
  for (uint32_t k = 0; k < 3; ++k) {
    PlaceU32(0x82D2A9E8 + 136 * k, 10 + k);
    PlaceU32(0x82D2A9E8 + 136 * k + 4, 20 + k);
  }
  PlaceU32(0x82D2AE28, 3);
  for (uint32_t k = 3; k-- > 1;) {
    EXPECT_EQ(Call(ctx, base(), sub_82367CF0, 0u, out).u32(), 1u);
    EXPECT_EQ(U32(out), 0x82D2A9E8 + 136 * k + 8);
    EXPECT_EQ(U32(out + 4), 20 + k);
    EXPECT_EQ(U32(out + 8), 10 + k);
  }
  EXPECT_EQ(U32(0x82D2AE28), 1u);
}

TEST_F(LobbyTextsTest, ChatRequestAndConfigurationValues) {
  GuestDouble set_string(0x82405FE0);
  GuestDouble set_flags(0x82403C98);
  GuestDouble send(0x8240E350);
  const uint32_t table = Alloc(512);
  PlaceU32(M, table);
  PlaceU32(table + 12, 0x82500A00);
  PlaceU32(table + 452, 0x82500A10);
  GuestDouble changed(0x82500A00, [](PPCContext& c, uint8_t*) { SetResult(c, 42); });
  GuestDouble request(0x82500A10);
  PlaceU8(buffer_, 'X');
  EXPECT_EQ(Call(ctx, base(), sub_823684D0, M, 0x40001000u, 0x40002000u).u32(), 42u);
  EXPECT_EQ(U8(buffer_), 0);
  ASSERT_EQ(set_string.count(), 2u);
  EXPECT_EQ(set_string.calls()[0].u32(5), 0x82046AE0u);
  EXPECT_EQ(set_string.calls()[0].u32(6), 0x40002000u);
  EXPECT_EQ(set_string.calls()[1].u32(5), 0x82046AF0u);
  EXPECT_EQ(set_string.calls()[1].u32(6), 0x40001000u);
  EXPECT_EQ(set_flags.calls()[0].u32(6), 0x42000008u);
  EXPECT_EQ(send.calls()[0].u32(4), 0x6D657367u);

  PlaceU8(buffer_, 'X');
  Call(ctx, base(), sub_82367A60, M);
  EXPECT_EQ(U8(buffer_), 0);
  EXPECT_EQ(request.calls()[0].u32(4), buffer_);

  // "perd" and "conf" blocks.
  const uint32_t block = Alloc(16);
  uint32_t has_key = 0;
  int32_t number = 1;
  GuestDouble blocks(0x8240E778, [&](PPCContext& c, uint8_t*) { SetResult(c, block); });
  GuestDouble find(0x82403840, [&](PPCContext& c, uint8_t*) { SetResult(c, has_key); });
  GuestDouble get_number(0x82403C00, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r3.u32 ? static_cast<uint32_t>(number) : c.r4.u32);
  });
  EXPECT_EQ(Call(ctx, base(), sub_823670C8, M).u32(), 1u) << "missing key";
  has_key = 0x40003000;
  number = 2;
  EXPECT_EQ(Call(ctx, base(), sub_823670C8, M).u32(), 0u);
  EXPECT_EQ(blocks.calls()[0].u32(4), 0x70657264u);

  GuestDouble get_string(0x82404528,
                         [this](PPCContext& c, uint8_t*) { Text(c.r4.u32, "server-%d"); });
  PlaceU32(M + 4644, 17);
  const uint32_t out = Alloc(32);
  Call(ctx, base(), sub_82367120, M, out, 32u);
  EXPECT_EQ(ReadText(out), "server-17");
  for (uint32_t i = 0; i < 16; ++i) PlaceU8(out + i, 'Z');
  Call(ctx, base(), sub_82367120, M, out, 5u);
  EXPECT_EQ(U8(out + 4), 'e');
  EXPECT_EQ(U8(out + 5), 'Z') << "at most the size";

  const uint32_t n = Alloc(4);
  number = 31860;
  Call(ctx, base(), sub_82367188, M, out, 32u, n);
  EXPECT_EQ(U32(n), 31860u);
  EXPECT_EQ(get_string.calls().back().u32(4), out);
  EXPECT_EQ(get_string.calls().back().u32(5), 32u);
  EXPECT_EQ(get_string.calls().back().u32(6), 0x82010E58u);
}

}  // namespace
