// Lobby events: "play" and "game" events over the current game record (own listing with the
// host, the player-set change, the game's end with or without its callback, leaving), "uset"
// answers and the own user text.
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

constexpr uint32_t M = 0x82A673D0;

struct Player {
  uint32_t id;
  std::string name;
};

class LobbyEventsTest : public GuestTest {
 protected:
  LobbyEventsTest() {
    for (uint32_t o = 0; o < 4700; o += 4) PlaceU32(M + o, 0);
    PlaceU32(M + 4676, 0xFFFFFFFF);
    Text(M + 4248, "Rider");
    event_ = Alloc(32);
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  std::string ReadText(uint32_t a) {
    std::string s;
    while (U8(a + s.size()) != 0) s.push_back(char(U8(a + s.size())));
    return s;
  }
  // A game's text: here an image of the record that the parser double copies.
  uint32_t Game(int32_t ident, const std::string& name, const std::string& host,
                const std::vector<Player>& players) {
    const uint32_t image = Alloc(1652);
    PlaceU32(image, ident);
    Text(image + 4, name);
    Text(image + 56, host);
    PlaceU32(image + 524, static_cast<uint32_t>(players.size()));
    for (size_t i = 0; i < players.size(); ++i) {
      PlaceU32(image + 532 + 140 * i, players[i].id);
      Text(image + 536 + 140 * i, players[i].name);
    }
    return image;
  }
  void Send(const char* code, uint32_t text) {
    PlaceU32(event_ + 8, (uint32_t(code[0]) << 24) | (uint32_t(code[1]) << 16) |
                             (uint32_t(code[2]) << 8) | uint32_t(code[3]));
    PlaceU32(event_ + 16, text);
    Call(ctx, base(), sub_8236C700, 0x40020000u, event_, M);
  }

  // The parser: clears the record and fills it from the text.
  GuestDouble parse{0x82411A58, [this](PPCContext& c, uint8_t* b) {
                      for (uint32_t o = 0; o < 1652; ++o)
                        rex::StoreU8(b, c.r3.u32 + o, rex::LoadU8(b, c.r4.u32 + o));
                    }};
  // Texts compared through the case-folding table.
  GuestDouble fold{0x824065F0, [this](PPCContext& c, uint8_t*) {
                     std::string a = ReadText(c.r3.u32), bb = ReadText(c.r4.u32);
                     for (auto& ch : a) ch = char(std::tolower(uint8_t(ch)));
                     for (auto& ch : bb) ch = char(std::tolower(uint8_t(ch)));
                     SetResult(c, a == bb ? 0 : 1);
                   }};
  GuestDouble vanished{0x82500810};
  GuestDouble list_counter{0x82410FF8};
  uint32_t event_ = 0;
};

TEST_F(LobbyEventsTest, GameEventsListTheOwnNameAndTheHost) {
  PlaceU32(M + 4424, 0x82500810);
  PlaceU32(M + 4428, 0xAB);
  PlaceU32(M + 4472, 0x40060000);
  // Not yet listed.
  Send("game", Game(5, "Cup", "Ann", {{1, "Ann"}, {2, "Bob"}}));
  EXPECT_EQ(U8(M + 3336), 1);
  EXPECT_EQ(U8(M + 3337), 0);
  EXPECT_EQ(U8(M + 4674), 1) << "another player set than the empty one";
  EXPECT_EQ(U32(M + 32), 5u);

  // Listed: the host comes before the own entry.
  PlaceU8(M + 4674, 0);
  PlaceU8(M + 3368 + 36 * 7, 9);
  Send("game", Game(5, "Cup", "Ann", {{1, "Ann"}, {2, "Bob"}, {3, "RIDER"}}));
  EXPECT_EQ(U8(M + 3337), 1);
  EXPECT_EQ(ReadText(M + 4152), "Cup");
  EXPECT_EQ(U32(M + 3356), 5u);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3656)), 1);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3364)), -1);
  EXPECT_EQ(U8(M + 3368 + 36 * 7), 0);
  EXPECT_EQ(U8(M + 4674), 1);

  // The same players in another order: no change; one other name: a change.
  PlaceU8(M + 4674, 0);
  Send("game", Game(5, "Cup", "Ann", {{3, "Rider"}, {1, "Ann"}, {2, "Bob"}}));
  EXPECT_EQ(U8(M + 4674), 0);
  Send("game", Game(5, "Cup", "Ann", {{3, "Rider"}, {1, "Ann"}, {2, "Bo"}}));
  EXPECT_EQ(U8(M + 4674), 1);

  // The game's name empties: it has vanished, once.
  Send("game", Game(5, "", "Ann", {{3, "Rider"}}));
  ASSERT_EQ(vanished.count(), 1u);
  EXPECT_EQ(vanished.calls()[0].u32(3), 1u);
  EXPECT_EQ(vanished.calls()[0].u32(4), 0xABu);
  EXPECT_EQ(list_counter.calls()[0].u32(3), 0x40060000u);
  EXPECT_EQ(list_counter.calls()[0].u32(4), 1u);
  EXPECT_EQ(U8(M + 3337), 0);
  EXPECT_EQ(U8(M + 3336), 0);
  EXPECT_EQ(U8(M + 4152), 0);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3356)), -1);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3656)), -1);
  Send("game", Game(5, "", "Ann", {{3, "Rider"}}));
  EXPECT_EQ(vanished.count(), 1u);
}

TEST_F(LobbyEventsTest, HostAfterTheOwnEntryIsNotSeenAndLongNamesAreCut) {
  Send("game", Game(8, "A-very-long-game-name-over-32-chars", "Zed", {{4, "Rider"}, {9, "Zed"}}));
  EXPECT_EQ(U8(M + 3337), 1);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 3656)), -1);
  EXPECT_EQ(ReadText(M + 4152), "A-very-long-game-name-over-32-c");
  EXPECT_EQ(U8(M + 4184), 0) << "nothing past the field";

  // The game ends with no vanished callback set: nothing is called, the state still clears.
  PlaceU32(M + 4424, 0);
  Send("game", Game(8, "", "Zed", {{4, "Rider"}}));
  EXPECT_EQ(U8(M + 3337), 0);
  EXPECT_EQ(vanished.count(), 0u);
}

TEST_F(LobbyEventsTest, PlayAndLeaving) {
  Send("game", Game(5, "Cup", "Ann", {{1, "Ann"}, {3, "Rider"}}));
  const uint32_t game_image = Game(6, "Final", "Ann", {{1, "Ann"}});
  Send("play", game_image);
  EXPECT_EQ(U8(M + 3345), 1);
  EXPECT_EQ(U32(M + 1684), 6u);
  PlaceU8(M + 4674, 0);
  Send("game", Game(7, "Other", "Bob", {{2, "Bob"}}));
  EXPECT_EQ(U32(M + 32), 5u) << "ignored after play";
  EXPECT_EQ(U8(M + 4674), 0);

  PlaceU8(M + 3345, 0);
  PlaceU8(M + 3339, 1);
  Send("game", Game(5, "Cup", "Ann", {{3, "rider"}}));
  EXPECT_EQ(U8(M + 3337), 1);
  EXPECT_EQ(U32(M + 556), 2u) << "not replaced while leaving";
  Send("game", Game(5, "Cup", "Ann", {{1, "Ann"}}));
  EXPECT_EQ(U8(M + 3337), 0);
  EXPECT_EQ(vanished.count(), 0u);
}

TEST_F(LobbyEventsTest, UserSetAndOwnUserEvents) {
  int32_t id = 12;
  bool hit_key = false;
  GuestDouble find(0x82403840, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r4.u32 == 0x82046B10 ? 0x40070000u : (hit_key ? 0x40070010u : 0u));
  });
  GuestDouble number(0x82403C00, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r3.u32 ? static_cast<uint32_t>(id) : c.r4.u32);
  });
  GuestDouble hit(0x82500820);
  GuestDouble miss(0x82500830);
  PlaceU32(M + 4440, 0x82500820);
  PlaceU32(M + 4444, 0x44);
  PlaceU32(M + 4432, 0x82500830);
  PlaceU32(M + 4436, 0x33);
  const uint32_t text = Alloc(16);

  Send("uset", text);  // nothing awaited
  PlaceU32(M + 4676, 11);
  Send("uset", text);  // another id
  EXPECT_EQ(hit.count() + miss.count(), 0u);
  PlaceU32(M + 4676, 12);
  hit_key = true;
  Send("uset", text);
  ASSERT_EQ(hit.count(), 1u);
  EXPECT_EQ(hit.calls()[0].u32(3), 0x44u);
  EXPECT_EQ(U32(M + 4676), 12u);
  hit_key = false;
  Send("uset", text);
  ASSERT_EQ(miss.count(), 1u);
  EXPECT_EQ(miss.calls()[0].u32(3), 1u);
  EXPECT_EQ(miss.calls()[0].u32(4), 0x33u);
  EXPECT_EQ(static_cast<int32_t>(U32(M + 4676)), -1);

  const uint32_t self = Alloc(200);
  Text(self + 40, "status=ready");
  GuestDouble self_block(0x8240E778, [&](PPCContext& c, uint8_t*) { SetResult(c, self); });
  GuestDouble changed(0x82500840);
  PlaceU32(M + 4448, 0x82500840);
  PlaceU32(M + 4452, 0x55);
  Send("user", text);
  EXPECT_EQ(changed.count(), 0u) << "not logged in";
  PlaceU8(M + 3340, 1);
  Send("user", text);
  ASSERT_EQ(changed.count(), 1u);
  EXPECT_EQ(changed.calls()[0].u32(3), 0x55u);
  EXPECT_EQ(ReadText(M + 4280), "status=ready");
  Send("user", text);
  EXPECT_EQ(changed.count(), 1u) << "the same text";
}

}  // namespace
