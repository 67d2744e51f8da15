// Lobby messages: arbitrary messages queued as numbers (also one announcing too many bytes),
// chat delivery by room, the kick-message flag, the kick check, the room watch and the leave
// request.
#include <gtest/gtest.h>

#include <cctype>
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

constexpr uint32_t kInterfaceSize = 4700;
constexpr uint32_t kChat = 0x82500C00;
constexpr uint32_t kNotify = 0x82500C04;
constexpr uint32_t kKickNotify = 0x82500C08;
constexpr uint32_t kLeave = 0x82500C0C;
constexpr uint32_t kQueue = 0x82D2A9E8;
constexpr uint32_t kQueueCount = 0x82D2AE28;

class LobbyMessagesTest : public GuestTest {
 protected:
  LobbyMessagesTest()
      : find_(0x82403840,
              [](PPCContext& c, uint8_t* b) {
                const std::string text(reinterpret_cast<const char*>(b + c.r3.u32));
                const std::string key(reinterpret_cast<const char*>(b + c.r4.u32));
                const size_t at = (";" + text).find(";" + key + "=");
                SetResult(c, at == std::string::npos ? 0 : c.r3.u32 + at + key.size() + 1);
              }),
        text_(0x82404528,
              [](PPCContext& c, uint8_t* b) {
                const uint32_t from = c.r3.u32 != 0 ? c.r3.u32 : c.r6.u32;
                uint32_t i = 0;
                for (; i + 1 < c.r5.u32; ++i) {
                  const uint8_t ch = rex::LoadU8(b, from + i);
                  if (ch == 0 || ch == ';') break;
                  rex::StoreU8(b, c.r4.u32 + i, ch);
                }
                rex::StoreU8(b, c.r4.u32 + i, 0);
              }),
        chat_(kChat, [this](PPCContext& c, uint8_t* b) {
          chats_.push_back(std::string(reinterpret_cast<const char*>(b + c.r3.u32)) + ":" +
                           reinterpret_cast<const char*>(b + c.r4.u32));
          EXPECT_EQ(c.r5.u32, 0x77u);
        }) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    tags_ = Alloc(4096);
    PlaceU32(0x82D2A9E0, tags_);
    PlaceText(0x82037B84, "from");
    PlaceText(0x82046AA4, "body");
    PlaceText(0x8203AEEC, " ,");
    PlaceText(0x82010E58, "");
    PlaceU32(m_ + 4552, kChat);
    PlaceU32(m_ + 4556, 0x77);
    PlaceU8(m_ + 3337, 0);
    PlaceU8(m_ + 4672, 0);
    PlaceU32(kQueueCount, 0);
  }
  void PlaceText(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  void Receive(uint32_t attributes, const std::string& text) {
    const uint32_t message = Alloc(24);
    const uint32_t t = Alloc(static_cast<uint32_t>(text.size()) + 1);
    PlaceText(t, text);
    PlaceU32(message + 12, attributes);
    PlaceU32(message + 16, t);
    Call(ctx, base(), sub_823667E0, 0x82B00000u, message, m_);
  }
  GuestDouble find_, text_, chat_;
  std::vector<std::string> chats_;
  uint32_t m_ = 0, tags_ = 0;
};

TEST_F(LobbyMessagesTest, ArbitraryMessagesAreQueuedAsNumbers) {
  PlaceU32(kQueueCount, 2);
  Receive(0x08000000, "from=ann;body=7, 3,1 2,3");
  EXPECT_EQ(U32(kQueueCount), 3u);
  const uint32_t entry = kQueue + 2 * 136;
  EXPECT_EQ(U32(entry), 7u);
  EXPECT_EQ(U32(entry + 4), 3u);
  EXPECT_EQ(U8(entry + 8), 1);
  EXPECT_EQ(U8(entry + 9), 2);
  EXPECT_EQ(U8(entry + 10), 3);
  EXPECT_TRUE(chats_.empty());

  // A count beyond the 128 bytes of an entry, or beyond the numbers given, keeps what fits.
  std::string many = "from=x;body=9 400";
  for (int i = 0; i < 200; ++i) many += " " + std::to_string(i);
  for (uint32_t i = 0; i < 136; ++i) PlaceU8(kQueue + 3 * 136 + i, 0xDB);
  PlaceU8(kQueue + 4 * 136, 0xEE);
  Receive(0x08000000, many);
  EXPECT_EQ(U32(kQueue + 3 * 136 + 4), 128u);
  EXPECT_EQ(U8(kQueue + 3 * 136 + 8 + 127), 127);
  EXPECT_EQ(U8(kQueue + 4 * 136), 0xEE) << "the next entry is untouched";
  Receive(0x08000000, "from=x;body=5 6 1 2");
  EXPECT_EQ(U32(kQueue + 4 * 136 + 4), 2u);
  Receive(0x08000000, "from=x;body=");
  EXPECT_EQ(U32(kQueue + 5 * 136), 0u);
  EXPECT_EQ(U32(kQueue + 5 * 136 + 4), 0u);
  EXPECT_EQ(U32(kQueueCount), 6u);

  // A full queue drops the message, which is not chat either.
  PlaceU32(kQueueCount, 8);
  Receive(0x08000000, "from=x;body=1 1 1");
  EXPECT_EQ(U32(kQueueCount), 8u);
  EXPECT_TRUE(chats_.empty());
}

TEST_F(LobbyMessagesTest, ChatIsDeliveredWhereThePlayerIs) {
  struct Case {
    uint32_t attributes;
    uint8_t in_room;
    bool delivered;
  };
  const Case cases[] = {
      {0x00, 0, true},        {0x80, 0, false},      {0x00, 1, false},       {0x80, 1, true},
      {0x08200000, 0, false}, {0x48200000, 0, true}, {0x20000000, 0, false},
  };
  for (const Case& c : cases) {
    chats_.clear();
    PlaceU8(m_ + 3337, c.in_room);
    PlaceU8(m_ + 4672, 0);
    Receive(c.attributes, "from=bo;body=hello");
    EXPECT_EQ(chats_,
              c.delivered ? std::vector<std::string>{"bo:hello"} : std::vector<std::string>{})
        << std::hex << c.attributes;
    EXPECT_EQ(U8(m_ + 4672), c.attributes == 0x20000000 ? 1 : 0);
  }
  PlaceU32(m_ + 4552, 0);
  chats_.clear();
  PlaceU8(m_ + 3337, 0);
  Receive(0, "from=bo;body=hello");
  EXPECT_TRUE(chats_.empty());
}

TEST_F(LobbyMessagesTest, KickCheckRoomWatchAndLeave) {
  GuestDouble kick(kKickNotify);
  GuestDouble notify(kNotify);
  GuestDouble fold(0x824065F0, [](PPCContext& c, uint8_t* b) {
    std::string x(reinterpret_cast<const char*>(b + c.r3.u32));
    std::string y(reinterpret_cast<const char*>(b + c.r4.u32));
    for (auto* s : {&x, &y}) {
      for (char& ch : *s) ch = static_cast<char>(std::tolower(ch));
    }
    SetResult(c, x == y ? 0 : 1);
  });
  PlaceU32(m_ + 4424, kKickNotify);
  PlaceU32(m_ + 4428, 0x44);
  PlaceU32(m_ + 4416, kNotify);
  PlaceU32(m_ + 4420, 0x42);
  PlaceText(m_ + 4248, "Ana");
  auto players = [&](const std::vector<std::string>& names) {
    PlaceU32(m_ + 556, static_cast<uint32_t>(names.size()));
    for (uint32_t j = 0; j < 8; ++j) {
      PlaceU32(m_ + 564 + 140 * j, j < names.size() ? 0x100 + j : 0);
      if (j < names.size()) PlaceText(m_ + 568 + 140 * j, names[j]);
    }
  };
  auto in_room = [&] {
    PlaceU8(m_ + 3337, 1);
    PlaceU8(m_ + 3338, 1);
    PlaceU8(m_ + 3339, 0);
  };
  players({"bo", "ANA"});
  in_room();
  EXPECT_EQ(Call(ctx, base(), sub_82366CF8, m_).u32(), 0u);
  players({"bo"});
  PlaceU8(m_ + 3339, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82366CF8, m_).u32(), 0u) << "leaving";
  for (const uint8_t kicked : {uint8_t{1}, uint8_t{0}}) {
    in_room();
    PlaceU8(m_ + 4672, kicked);
    PlaceU32(m_ + 3356, 12);
    PlaceText(m_ + 4152, "game");
    EXPECT_EQ(Call(ctx, base(), sub_82366CF8, m_).u32(), 1u);
    EXPECT_EQ(kick.calls().back().u32(3), kicked ? 3u : 0u);
    EXPECT_EQ(kick.calls().back().u32(4), 0x44u);
    for (uint32_t f : {3336u, 3337u, 3338u, 3339u, 4152u, 4672u}) EXPECT_EQ(U8(m_ + f), 0) << f;
    EXPECT_EQ(int32_t(U32(m_ + 3356)), -1);
    EXPECT_EQ(Call(ctx, base(), sub_82366CF8, m_).u32(), 0u) << "no longer in a room";
  }

  // Room watch: first after set-up (count copy -1) notifies 3; a rename 2; nothing new 0.
  PlaceU32(m_ + 3364, 0xFFFFFFFF);
  for (uint32_t j = 0; j < 8; ++j) PlaceU8(m_ + 3368 + 36 * j, 0);
  PlaceU8(m_ + 4674, 0);
  players({"bo", "ana"});
  struct Step {
    std::vector<std::string> names;
    uint8_t pending;
    uint32_t result, what;
  };
  const Step steps[] = {{{"bo", "ana"}, 0, 1, 3},
                        {{"bo", "ana"}, 0, 0, 0},
                        {{"cy", "ana"}, 0, 1, 2},
                        {{"cy", "ana", "di"}, 0, 1, 3},
                        {{"cy", "ana", "di"}, 1, 1, 3}};
  for (const Step& s : steps) {
    players(s.names);
    PlaceU8(m_ + 4674, s.pending);
    const size_t before = notify.count();
    EXPECT_EQ(Call(ctx, base(), sub_82366AC0, m_).u32(), s.result);
    ASSERT_EQ(notify.count(), before + s.result);
    if (s.result == 0) continue;
    const auto& call = notify.calls().back();
    EXPECT_EQ(call.u32(3), 1u);
    EXPECT_EQ(call.u32(4), 0x42u);
    EXPECT_EQ(call.u32(5), s.what);
    EXPECT_EQ(call.u32(6), 0xFFFFFFFFu);
    EXPECT_EQ(U8(m_ + 4674), 0);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + m_ + 3368)), "cy");
  players({});
  EXPECT_EQ(Call(ctx, base(), sub_82366AC0, m_).u32(), 0u);
  EXPECT_EQ(U32(m_ + 3364), 0u);

  // Leave request.
  GuestDouble setter(0x82405FE0);
  GuestDouble leave(kLeave, [](PPCContext& c, uint8_t*) { SetResult(c, 9); });
  const uint32_t table = Alloc(4 * 120);
  PlaceU32(m_, table);
  PlaceU32(table + 4 * 114, kLeave);
  PlaceU8(tags_, 'x');
  EXPECT_EQ(Call(ctx, base(), sub_82366BF8, m_).u32(), 2u);
  EXPECT_EQ(U8(m_ + 3339), 1);
  EXPECT_EQ(U8(tags_), 0);
  ASSERT_EQ(setter.count(), 2u);
  EXPECT_EQ(setter.calls()[0].u32(3), tags_);
  EXPECT_EQ(setter.calls()[0].u32(4), 4096u);
  EXPECT_EQ(setter.calls()[0].u32(5), 0x8201AD70u);
  EXPECT_EQ(setter.calls()[0].u32(6), m_ + 36);
  EXPECT_EQ(setter.calls()[1].u32(5), 0x8202A4D8u);
  EXPECT_EQ(setter.calls()[1].u32(6), 0x820299C4u);
  ASSERT_EQ(leave.count(), 1u);
  EXPECT_EQ(leave.calls()[0].u32(3), m_);
  EXPECT_EQ(leave.calls()[0].u32(4), tags_);
}

}  // namespace
