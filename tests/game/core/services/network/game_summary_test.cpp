// The current game's summary, the own player's entry in it, and the own user record's
// structure, persona text and word, logged in and out.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/guest_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::GuestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kInterfaceSize = 4700;
constexpr uint32_t kStatus = 0x82500D00;
constexpr uint32_t kGameId = 0x82500D04;
constexpr uint32_t kSize = 0x82500D08;
constexpr uint32_t kData = 0x82500D0C;
constexpr uint32_t kFormat = 0x82500D10;

class GameSummaryTest : public GuestTest {
 protected:
  GameSummaryTest()
      : status_(kStatus, [](PPCContext& c, uint8_t*) { SetResult(c, 0x51); }),
        game_id_(kGameId, [](PPCContext& c, uint8_t*) { SetResult(c, 0x6A); }),
        size_(kSize, [](PPCContext& c, uint8_t*) { SetResult(c, 0x120); }),
        data_(kData, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82B80000); }),
        format_(kFormat, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82B80100); }),
        reader_(0x82404EF8),
        self_(0x8240E778, [this](PPCContext& c, uint8_t*) {
          EXPECT_EQ(c.r3.u32, 0x82B00000u);
          EXPECT_EQ(c.r4.u32, 0x73656C66u);
          SetResult(c, self_block_);
        }) {
    m_ = Alloc(kInterfaceSize);
    for (uint32_t i = 0; i < kInterfaceSize; ++i) PlaceU8(m_ + i, 0xDB);
    const uint32_t table = Alloc(4 * 40);
    PlaceU32(m_, table);
    PlaceU32(table + 12, kStatus);
    PlaceU32(table + 120, kGameId);
    PlaceU32(m_ + 4, 0x82B00000);
    descriptor_ = Alloc(8);
    const uint32_t dtable = Alloc(12);
    PlaceU32(descriptor_, dtable);
    PlaceU32(dtable, kSize);
    PlaceU32(dtable + 4, kData);
    PlaceU32(dtable + 8, kFormat);
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(m_ + 4416 + 4 * i, 0x100 + i);
    self_block_ = Alloc(512);
  }
  GuestDouble status_, game_id_, size_, data_, format_, reader_, self_;
  uint32_t m_ = 0, descriptor_ = 0, self_block_ = 0;
};

TEST_F(GameSummaryTest, SummaryOfTheCurrentGame) {
  GuestDouble parse(0x82366438, [](PPCContext& c, uint8_t* b) {
    for (uint32_t i = 0; i < 9; ++i) rex::StoreU32(b, c.r3.u32 + 4 * i, 10 + i);
  });
  PlaceU32(m_ + 104, 0xB);
  PlaceU32(m_ + 384, 0xC);
  PlaceU32(m_ + 396, 0xA);
  const uint32_t out = Alloc(88);
  for (uint32_t i = 0; i < 88; ++i) PlaceU8(out + i, 0xDB);
  for (const auto& [flags, ranked] :
       {std::pair<uint32_t, uint8_t>{0x00040000, 1}, std::pair<uint32_t, uint8_t>{0x00020000, 0}}) {
    PlaceU32(m_ + 388, flags);
    EXPECT_EQ(Call(ctx, base(), sub_823682A0, m_, out).u32(), 0x51u);
    EXPECT_EQ(U8(out + 69), ranked);
  }
  EXPECT_EQ(parse.calls()[0].u32(4), m_ + 236);
  const uint32_t want[] = {0xA, m_ + 36, m_ + 4184, 0, m_ + 88, 0xB, 0xDBDBDBDB, 0xC, 0xDBDBDBDB};
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(U32(out + 4 * i), want[i]) << i;
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(U32(out + 36 + 4 * i), 10 + i);
  EXPECT_EQ(U8(out + 68), 0xDB);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(out + 72 + 4 * i), 0x100 + i);
}

TEST_F(GameSummaryTest, OwnPlayerEntry) {
  GuestDouble fold(0x824065F0, [](PPCContext& c, uint8_t* b) {
    std::string x(reinterpret_cast<const char*>(b + c.r3.u32));
    std::string y(reinterpret_cast<const char*>(b + c.r4.u32));
    for (auto* s : {&x, &y}) {
      for (char& ch : *s) ch = static_cast<char>(std::tolower(ch));
    }
    SetResult(c, x == y ? 0 : 1);
  });
  GuestDouble three(0x823664D8, [](PPCContext& c, uint8_t* b) {
    SetResult(c, rex::LoadU8(b, c.r4.u32) != 0 ? 1 : 0);
  });
  PlaceBytes(m_ + 4248, "Ana", 4);
  PlaceU32(m_ + 556, 2);
  PlaceBytes(m_ + 564 + 4, "bo", 3);
  PlaceBytes(m_ + 564 + 140 + 4, "ANA", 4);
  PlaceBytes(m_ + 564 + 140 + 104, "1,2,3", 6);
  const uint32_t out = Alloc(32);
  for (uint32_t i = 0; i < 32; ++i) PlaceU8(out + i, 0xDB);

  PlaceU8(m_ + 3336, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82368150, m_, descriptor_, out).u32(), 0u);
  EXPECT_EQ(U32(out), 0xDBDBDBDBu);
  EXPECT_EQ(three.count(), 0u);

  PlaceU8(m_ + 3336, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82368150, m_, descriptor_, out).u32(), 1u);
  EXPECT_EQ(three.calls()[0].u32(4), m_ + 564 + 140 + 104);
  ASSERT_EQ(reader_.count(), 1u);
  EXPECT_EQ(reader_.calls()[0].u32(3), m_ + 564 + 140 + 104);
  EXPECT_EQ(reader_.calls()[0].u32(4), 0x82B80100u);
  EXPECT_EQ(reader_.calls()[0].u32(5), 0x82B80000u);
  EXPECT_EQ(reader_.calls()[0].u32(6), 0x20u) << "the size is a byte";
  EXPECT_EQ(U32(out), 0x6Au);
  EXPECT_EQ(U32(out + 4), m_ + 36);
  EXPECT_EQ(U32(out + 8), 0u);
  EXPECT_EQ(U32(out + 12), 0xDBDBDBDBu);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(out + 16 + 4 * i), 0x100 + i);

  PlaceBytes(m_ + 4248, "Cy", 3);
  EXPECT_EQ(Call(ctx, base(), sub_82368150, m_, 0, 0).u32(), 0u) << "not among the players";
  EXPECT_EQ(U8(three.calls().back().u32(4)), 0) << "an empty text";
}

TEST_F(GameSummaryTest, OwnUserRecordLoggedInAndOut) {
  PlaceBytes(self_block_ + 40, "S=1", 4);
  PlaceBytes(self_block_ + 324, "persona", 8);
  PlaceU32(self_block_ + 36, 0x7777);
  const uint32_t word = Alloc(4);
  PlaceU8(m_ + 3340, 1);
  EXPECT_EQ(Call(ctx, base(), sub_82369EC8, m_, descriptor_).u32(), 1u);
  EXPECT_EQ(reader_.calls().back().u32(3), self_block_ + 40);
  EXPECT_EQ(Call(ctx, base(), sub_823699B0, m_).u32(), self_block_ + 324);
  EXPECT_EQ(Call(ctx, base(), sub_8236E130, m_, word).u32(), 1u);
  EXPECT_EQ(U32(word), 0x7777u);

  PlaceU8(self_block_ + 40, 0);
  PlaceU8(self_block_ + 324, 0);
  EXPECT_EQ(Call(ctx, base(), sub_82369EC8, m_, descriptor_).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_823699B0, m_).u32(), 0u);

  PlaceU8(m_ + 3340, 0);
  const size_t asked = self_.count();
  EXPECT_EQ(Call(ctx, base(), sub_823699B0, m_).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8236E130, m_, word).u32(), 1u);
  EXPECT_EQ(U32(word), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82369EC8, m_, descriptor_).u32(), 0u);
  EXPECT_EQ(self_.count(), asked) << "the record is not fetched while logged out";
}

}  // namespace
