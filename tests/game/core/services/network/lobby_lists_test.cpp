// Lobby list walks: users by index and window with own-entry and last-entry flags, the user
// look-up by name, listed games until the callback stops, the players of one game with empty
// slots, and the kind-10 items.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestCall;
using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kInterfaceSize = 4700;
constexpr uint32_t kStatus = 0x82500F00;
constexpr uint32_t kGameId = 0x82500F04;
constexpr uint32_t kCount10 = 0x82500F08;
constexpr uint32_t kCallback = 0x82500F0C;
constexpr uint32_t kDescSlot = 0x82500F10;

class LobbyListsTest : public GuestTest {
 protected:
  LobbyListsTest()
      : status_(kStatus, [](PPCContext& c, uint8_t*) { SetResult(c, 0x51); }),
        game_id_(kGameId, [](PPCContext& c, uint8_t*) { SetResult(c, 0x99); }),
        count10_(kCount10, [this](PPCContext& c, uint8_t*) { SetResult(c, items_.size()); }),
        callback_(kCallback,
                  [this](PPCContext& c, uint8_t*) {
                    SetResult(c, callback_.count() == stop_after_ ? 0 : 1);
                  }),
        desc_(kDescSlot, [](PPCContext& c, uint8_t*) { SetResult(c, 0x124); }),
        view_(0x82411058),
        visible_(0x82410F90, [this](PPCContext& c, uint8_t*) { SetResult(c, items_.size()); }),
        item_(0x82410F98,
              [this](PPCContext& c, uint8_t*) {
                SetResult(c, c.r4.s32 >= 0 && c.r4.u32 < items_.size() ? items_[c.r4.u32] : 0);
              }),
        filter_(0x82410FD0),
        reader_(0x82404EF8),
        address_(0x82411600, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82BA0000 + c.r3.u32); }),
        find_(0x82403840, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 2); }),
        fold_(0x824065F0, [](PPCContext& c, uint8_t* b) {
          std::string x(reinterpret_cast<const char*>(b + c.r3.u32));
          std::string y(reinterpret_cast<const char*>(b + c.r4.u32));
          for (auto* s : {&x, &y}) {
            for (char& ch : *s) ch = static_cast<char>(std::tolower(ch));
          }
          SetResult(c, x == y ? 0 : 1);
        }) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    const uint32_t table = Alloc(4 * 110);
    PlaceU32(m_, table);
    PlaceU32(table + 12, kStatus);
    PlaceU32(table + 120, kGameId);
    PlaceU32(table + 4 * 98, kCount10);
    PlaceBytes(m_ + 4248, "Ana", 4);
    PlaceU8(m_ + 3337, 0);
    for (uint32_t w : {4456u, 4460u, 4468u, 4472u}) PlaceU32(m_ + w, 0x82BB0000 + w);
    descriptor_ = Alloc(8);
    const uint32_t dtable = Alloc(12);
    PlaceU32(descriptor_, dtable);
    for (uint32_t s = 0; s < 3; ++s) PlaceU32(dtable + 4 * s, kDescSlot);
  }
  uint32_t User(uint32_t id, const std::string& name, uint32_t word) {
    const uint32_t u = Alloc(48);
    PlaceU32(u, id);
    PlaceBytes(u + 8, name.c_str(), name.size() + 1);
    PlaceU32(u + 36, word);
    return u;
  }
  std::vector<uint32_t> Args(const GuestCall& call, int n) const {
    std::vector<uint32_t> v;
    for (int r = 3; r < 3 + n; ++r) v.push_back(call.u32(r));
    return v;
  }
  GuestDouble status_, game_id_, count10_, callback_, desc_, view_, visible_, item_, filter_,
      reader_, address_, find_, fold_;
  std::vector<uint32_t> items_;
  size_t stop_after_ = 0;
  uint32_t m_ = 0, descriptor_ = 0;
};

TEST_F(LobbyListsTest, UsersByIndexWindowAndName) {
  items_ = {User(1, "bo", 11), User(2, "ANA", 22), User(3, "cy", 33), User(4, "di", 44)};
  EXPECT_EQ(Call(ctx, base(), sub_82367600, m_, 1, kCallback, 0xAB).u32(), 0x51u);
  ASSERT_EQ(callback_.count(), 1u);
  EXPECT_EQ(Args(callback_.calls()[0], 7),
            (std::vector<uint32_t>{2, items_[1] + 8, 0, 1, 0x82010E58, 1, 0xAB}));
  Call(ctx, base(), sub_82367600, m_, 9, kCallback, 0xAB);
  PlaceU8(m_ + 3337, 1);
  Call(ctx, base(), sub_82367600, m_, 0, kCallback, 0xAB);
  EXPECT_EQ(callback_.count(), 1u) << "out of range, or in a game room";
  PlaceU8(m_ + 3337, 0);

  Call(ctx, base(), sub_82367770, m_, 2, 3, kCallback, 0xAB);
  ASSERT_EQ(callback_.count(), 3u);
  EXPECT_EQ(Args(callback_.calls()[1], 7),
            (std::vector<uint32_t>{3, items_[2] + 8, 0, 0, 0x82010E58, 0, 0xAB}));
  EXPECT_EQ(callback_.calls()[2].u32(3), 4u);
  EXPECT_EQ(callback_.calls()[2].u32(8), 1u) << "user 3 is the last";

  const uint32_t word = Alloc(4);
  const uint32_t name = Alloc(8);
  PlaceBytes(name, "Cy", 3);
  EXPECT_EQ(Call(ctx, base(), sub_823676D8, m_, name, word).u32(), 1u);
  EXPECT_EQ(U32(word), 33u);
  PlaceBytes(name, "zz", 3);
  EXPECT_EQ(Call(ctx, base(), sub_823676D8, m_, name, word).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82367850, m_).u32(), 4u);
}

TEST_F(LobbyListsTest, ListedGamesUntilTheCallbackStops) {
  auto game = [&](uint32_t id) {
    const uint32_t g = Alloc(64);
    PlaceU32(g, id);
    PlaceU32(g + 8, 8);
    PlaceU32(g + 12, 0x12);
    PlaceU32(g + 16, 0x16);
    return g;
  };
  items_ = {game(5), game(6), game(7)};
  EXPECT_EQ(Call(ctx, base(), sub_82368030, m_, kCallback, 0xAB).u32(), 0x51u);
  ASSERT_EQ(filter_.count(), 1u);
  EXPECT_EQ(Args(filter_.calls()[0], 4),
            (std::vector<uint32_t>{0x82BB0000 + 4456, 0, 1, 0x82367D68}));
  ASSERT_EQ(callback_.count(), 3u);
  EXPECT_EQ(Args(callback_.calls()[0], 6),
            (std::vector<uint32_t>{5, items_[0] + 32, 0x16, 0x12, 0, 0xAB}));
  EXPECT_EQ(callback_.calls()[2].u32(7), 1u);
  stop_after_ = 4;
  Call(ctx, base(), sub_82368030, m_, kCallback, 0xAB);
  EXPECT_EQ(callback_.count(), 4u) << "stopped by the first answer 0";
  Call(ctx, base(), sub_82368030, m_, 0, 0xAB);
  EXPECT_EQ(callback_.count(), 4u);
  PlaceU32(items_[0] + 8, 0x17);
  EXPECT_EQ(Call(ctx, base(), sub_82367D68, 0, 1, items_[0]).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82367D68, 0, 1, items_[1]).u32(), 8u);
}

TEST_F(LobbyListsTest, PlayersOfAGameAndKind10Items) {
  const uint32_t g = Alloc(1700);
  PlaceU32(g, 0x42);
  for (uint32_t i = 0; i < 8; ++i) PlaceU32(g + 532 + 140 * i, 0);
  for (uint32_t i : {0u, 1u, 2u, 4u}) {
    PlaceU32(g + 532 + 140 * i, 0x100 + i);
    const std::string name = i == 4 ? "ana" : "xx";
    PlaceBytes(g + 532 + 140 * i + 4, name.c_str(), name.size() + 1);
    PlaceU32(g + 532 + 140 * i + 20, i);
  }
  items_ = {Alloc(8), g};
  PlaceU32(items_[0], 0x41);
  EXPECT_EQ(Call(ctx, base(), sub_82367888, m_, 0, 0x77, kCallback, 0xAB, descriptor_).u32(), 1u);
  EXPECT_EQ(callback_.count(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82367888, m_, 0, 0x42, kCallback, 0xAB, descriptor_).u32(), 2u);
  ASSERT_EQ(callback_.count(), 4u);
  std::vector<uint32_t> lasts, owns;
  for (const auto& call : callback_.calls()) {
    EXPECT_EQ(call.u32(5), descriptor_);
    owns.push_back(call.u32(6));
    lasts.push_back(call.u32(8));
    EXPECT_EQ(call.u32(9), 0xABu);
  }
  EXPECT_EQ(lasts, (std::vector<uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(owns, (std::vector<uint32_t>{0, 0, 0, 1}));
  EXPECT_EQ(callback_.calls()[3].u32(7), 0x82BA0004u);
  EXPECT_EQ(reader_.calls()[0].u32(3), g + 532 + 104);
  EXPECT_EQ(reader_.calls()[0].u32(6), 0x24u);

  // The current game is found through the interface's own id.
  PlaceU32(m_ + 32 + 532, 0);
  for (uint32_t i = 1; i < 8; ++i) PlaceU32(m_ + 32 + 532 + 140 * i, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82367888, m_, 0, 0x99, kCallback, 0xAB, descriptor_).u32(), 2u);
  EXPECT_EQ(callback_.count(), 4u);

  // Kind 10.
  const uint32_t a = Alloc(64);
  PlaceU32(a, 7);
  PlaceBytes(a + 4, "Ana", 4);
  PlaceU32(a + 24, 0x24);
  items_ = {a};
  EXPECT_EQ(Call(ctx, base(), sub_82369CA8, m_, kCallback, 0xAB, descriptor_).u32(), 2u);
  ASSERT_EQ(callback_.count(), 5u);
  EXPECT_EQ(Args(callback_.calls()[4], 8),
            (std::vector<uint32_t>{7, a + 4, descriptor_, 0x24, 1, 0x82BA0000, 1, 0xAB}));
  EXPECT_EQ(find_.calls().back().u32(3), a + 28);
  EXPECT_EQ(find_.calls().back().u32(4), 0x82037B80u);
  EXPECT_EQ(reader_.calls().back().u32(3), a + 30);
  PlaceU32(m_ + 4472, 0);
  const size_t counted = count10_.count();
  EXPECT_EQ(Call(ctx, base(), sub_82369CA8, m_, kCallback, 0xAB, descriptor_).u32(), 2u);
  EXPECT_EQ(count10_.count(), counted);
}

}  // namespace
