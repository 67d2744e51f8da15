// Game records offered to the front end from the lobby lists, the parameter-text numbers, the
// data-block time comparison, the status forward and the interface reset.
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
constexpr uint32_t kStatus = 0x82500E00;
constexpr uint32_t kReset = 0x82500E04;
constexpr uint32_t kCallback = 0x82500E08;

class GameRecordsTest : public GuestTest {
 protected:
  GameRecordsTest()
      : status_(kStatus, [](PPCContext& c, uint8_t*) { SetResult(c, 0x51); }),
        callback_(kCallback,
                  [this](PPCContext& c, uint8_t* b) {
                    const uint32_t e = c.r3.u32;
                    offered_.push_back(rex::LoadU32(b, e + 88));
                    entries_.push_back(std::vector<uint32_t>());
                    for (uint32_t w = 0; w < 96; w += 4)
                      entries_.back().push_back(rex::LoadU32(b, e + w));
                    EXPECT_EQ(c.r4.u32, 0xAB);
                    SetResult(c, offered_.size() == stop_after_ ? 0 : 1);
                  }),
        view_(0x82411058),
        item_(0x82410F98,
              [this](PPCContext& c, uint8_t*) {
                SetResult(c, c.r4.s32 >= 0 && c.r4.u32 < records_.size() ? records_[c.r4.u32] : 0);
              }),
        count_(0x82410F88, [this](PPCContext& c, uint8_t*) { SetResult(c, records_.size()); }),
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
    PlaceU32(table + 4 * 106, kReset);
    PlaceBytes(m_ + 4248, "Ana", 4);
    PlaceU32(m_ + 4460, 0x82B90000);
    PlaceU32(m_ + 4464, 0x82B90100);
    PlaceBytes(0x8203AEEC, " ,", 3);
  }
  uint32_t Record(uint32_t id, const std::string& params, uint32_t flags,
                  const std::vector<std::string>& players) {
    const uint32_t r = Alloc(1200);
    PlaceU32(r, id);
    PlaceBytes(r + 4, "game", 5);
    PlaceBytes(r + 56, "host", 5);
    PlaceU32(r + 72, 0x72);
    PlaceBytes(r + 204, params.c_str(), params.size() + 1);
    PlaceU32(r + 352, 0x352);
    PlaceU32(r + 356, flags);
    PlaceU32(r + 364, 0x364);
    PlaceU32(r + 524, static_cast<uint32_t>(players.size()));
    for (size_t j = 0; j < players.size(); ++j) {
      PlaceBytes(r + 536 + 140 * j, players[j].c_str(), players[j].size() + 1);
    }
    return r;
  }
  GuestDouble status_, callback_, view_, item_, count_, fold_;
  std::vector<uint32_t> records_, offered_;
  std::vector<std::vector<uint32_t>> entries_;
  size_t stop_after_ = 0;
  uint32_t m_ = 0;
};

TEST_F(GameRecordsTest, ParameterTextNumbers) {
  const uint32_t out = Alloc(36);
  struct Case {
    const char* text;
    std::vector<uint32_t> numbers;
  };
  const Case cases[] = {
      {"7,3 12", {7, 3, 12, 0, 0, 0, 0, 0, 0}},
      {"1 2 3 4 5 6 7 8 9 10", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"-4,,5", {static_cast<uint32_t>(-4), 0, 0, 0, 0, 0, 0, 0, 0}},  // ",5" reads as 0
  };
  for (const Case& c : cases) {
    for (uint32_t k = 0; k < 9; ++k) PlaceU32(out + 4 * k, 0);
    const uint32_t text = Alloc(64);
    PlaceBytes(text, c.text, std::string(c.text).size() + 1);
    Call(ctx, base(), sub_82366438, out, text);
    for (uint32_t k = 0; k < 9; ++k)
      EXPECT_EQ(U32(out + 4 * k), c.numbers[k]) << c.text << " " << k;
  }
  // A text longer than the record's field is read only as far as the field goes.
  const uint32_t text = Alloc(400);
  const std::string long_text(300, '9');
  PlaceBytes(text, long_text.c_str(), long_text.size() + 1);
  Call(ctx, base(), sub_82366438, out, text);
}

TEST_F(GameRecordsTest, WindowSkipsOwnGamesAndAllOffersEvery) {
  records_ = {Record(1, "5,6", 0x00090000, {"bo"}), Record(2, "", 0, {"x", "ANA"}),
              Record(3, "1", 0x00001000, {})};
  EXPECT_EQ(Call(ctx, base(), sub_82367278, m_, 0, 0, kCallback, 0xAB).u32(), 0x51u);
  EXPECT_TRUE(offered_.empty());
  EXPECT_EQ(view_.calls()[0].u32(3), 0x82B90000u);
  Call(ctx, base(), sub_82367278, m_, 0, 5, kCallback, 0xAB);
  EXPECT_EQ(offered_, (std::vector<uint32_t>{1, 3}));
  const std::vector<uint32_t>& e = entries_[0];
  EXPECT_EQ(e[0], 1u);
  EXPECT_EQ(e[1], records_[0] + 4);
  EXPECT_EQ(e[2], 0u);
  EXPECT_EQ(e[3], 0u);
  EXPECT_EQ(e[4], records_[0] + 56);
  EXPECT_EQ(e[5], 0x72u);
  EXPECT_EQ(e[7], 0x352u);
  EXPECT_EQ(e[8], 0x364u);
  EXPECT_EQ(e[9], 5u);
  EXPECT_EQ(e[10], 6u);
  EXPECT_EQ(e[11], 0u);
  for (uint32_t w = 18; w <= 21; ++w) EXPECT_EQ(e[w], 0u);
  EXPECT_EQ(e[23], 3u);
  EXPECT_EQ(entries_[1][23], 4u);

  offered_.clear();
  Call(ctx, base(), sub_82367468, m_, kCallback, 0xAB);
  EXPECT_EQ(offered_, (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(view_.calls().back().u32(3), 0x82B90100u);
  offered_.clear();
  stop_after_ = 1;
  EXPECT_EQ(Call(ctx, base(), sub_82367468, m_, kCallback, 0xAB).u32(), 0x51u);
  EXPECT_EQ(offered_, (std::vector<uint32_t>{1}));
}

TEST_F(GameRecordsTest, TimesForwardAndReset) {
  PlaceU32(m_ + 4, 0x82B00000);
  uint32_t conf_time = 100, personal_time = 100;
  GuestDouble block(0x8240E778, [](PPCContext& c, uint8_t*) { SetResult(c, c.r4.u32); });
  GuestDouble find(0x82403840, [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 + 1); });
  GuestDouble time(0x824052B0, [&](PPCContext& c, uint8_t*) {
    SetResult(c, c.r3.u32 == 0x636F6E66u + 1 ? conf_time : personal_time);
  });
  for (const auto& [a, b, want] : std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>{
           {100, 100, 1}, {101, 100, 1}, {99, 100, 0}, {0x80000000, 5, 1}}) {
    conf_time = a;
    personal_time = b;
    EXPECT_EQ(Call(ctx, base(), sub_82367028, m_).u32(), want) << a << " " << b;
  }
  EXPECT_EQ(find.calls()[0].u32(4), 0x82046AB0u);
  EXPECT_EQ(find.calls()[1].u32(4), 0x82046AA8u);
  EXPECT_EQ(time.calls()[0].u32(4), 1u);

  EXPECT_EQ(Call(ctx, base(), sub_82367260, m_, 7, 8).u32(), 0x51u);
  EXPECT_EQ(status_.calls().back().u32(3), m_);
  EXPECT_EQ(status_.calls().back().u32(4), 7u);
  EXPECT_EQ(status_.calls().back().u32(5), 8u);

  GuestDouble reset(kReset, [](PPCContext& c, uint8_t*) { SetResult(c, 0x66); });
  PlaceU8(0x82D2A9D8, 1);
  PlaceU8(0x82D2A9D9, 1);
  PlaceU32(0x82D2A9E0, 0x40000000);
  EXPECT_EQ(Call(ctx, base(), sub_82366690, m_).u32(), 0x66u);
  EXPECT_EQ(reset.calls()[0].u32(4), 0u);
  EXPECT_EQ(reset.calls()[0].u32(5), 0u);
  for (uint32_t w : {4560u, 4564u, 4568u, 4572u}) EXPECT_EQ(U32(m_ + w), 0xFFFFFFFFu);
  EXPECT_EQ(U32(m_ + 4644), 0x820366A8u);
  for (uint32_t w : {4u, 8u, 20u, 4456u, 4460u, 4464u, 4468u, 4648u, 4440u, 4444u, 4576u, 4640u}) {
    EXPECT_EQ(U32(m_ + w), 0u) << w;
  }
  for (uint32_t b : {3660u, 4601u, 4681u}) EXPECT_EQ(U8(m_ + b), 0) << b;
  EXPECT_EQ(U8(0x82D2A9D8), 0);
  EXPECT_EQ(U8(0x82D2A9D9), 0);
  EXPECT_EQ(U32(0x82D2A9E0), 0u);
  EXPECT_EQ(U32(m_ + 4472), 0xDBDBDBDBu) << "list kind 10 is not the reset's";
}

}  // namespace
