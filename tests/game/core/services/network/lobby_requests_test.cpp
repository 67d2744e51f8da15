// Game actions as lobby requests: the room message's attribute, both leaves for host and
// guest, the game settings' fields and what the interface keeps of them, the auxiliary data
// while logged out, the ranked report in the caller's buffer, and the start of a user-set
// operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lobby_request_fixture.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"

namespace {

using morvane::test::FourCC;
using morvane::test::GuestDouble;
using morvane::test::LobbyRequestTest;
using morvane::test::SetResult;
using rex::ppc::Call;

constexpr uint32_t kLeaveText = 0x820299C4;

class LobbyRequestsTest : public LobbyRequestTest {};

TEST_F(LobbyRequestsTest, RoomMessageMarksAGameMessage) {
  const uint32_t text = PlaceText("hello");
  for (uint8_t listed : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(listed));
    sent_.clear();
    fields_.clear();
    PlaceU8(m_ + 3337, listed);
    EXPECT_EQ(Call(ctx, base(), sub_82368418, m_, text).u32(), kStatus);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, FourCC("mesg"));
    EXPECT_EQ(sent_[0].completion, 0u);
    EXPECT_EQ(FieldsOf(sent_[0].fields, tags_),
              (std::vector<Written>{{'T', 0x82046AE0, text},
                                    {'F', 0x82046AD8, listed ? 0x40000088u : 0x40000008u}}));
    ExpectStatusUntouched();
  }
}

TEST_F(LobbyRequestsTest, LeavesByRole) {
  uint32_t hosts = 0;
  Slot(67, [&hosts](PPCContext& c, uint8_t*) { SetResult(c, hosts); });
  GuestDouble& leave = Slot(114);
  GuestDouble& host_leave = Slot(115);
  struct Case {
    const char* name;
    PPCFunc* request;
    uint32_t hosts;
    std::vector<Written> fields;
    uint32_t command;  // 0: handed to a slot
  };
  const std::vector<Case> cases = {
      {"leave, guest",
       sub_8236DE80,
       0,
       {{'T', 0x8201AD70, m_ + 36}, {'T', 0x82046AF0, kLeaveText}},
       0},
      {"leave, host",
       sub_8236DE80,
       0x100 | 1,
       {{'T', 0x8201AD70, m_ + 36}, {'T', 0x82046AF0, kLeaveText}, {'T', 0x8202A4D8, kLeaveText}},
       0},
      {"leave or delete, guest",
       sub_8236EFA0,
       0,
       {{'T', 0x8201AD70, m_ + 36}, {'T', 0x8202A4D8, kLeaveText}, {'T', 0x82046AF0, kLeaveText}},
       0},
      {"leave or delete, host",
       sub_8236EFA0,
       1,
       {{'T', 0x8201AD70, m_ + 36}, {'T', 0x8202A4D8, kLeaveText}},
       FourCC("gdel")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    fields_.clear();
    hosts = c.hosts;
    PlaceU8(m_ + 3339, 0);
    PlaceU8(tags_, 0xDB);
    const size_t guest_before = leave.count();
    const size_t host_before = host_leave.count();
    EXPECT_EQ(Call(ctx, base(), c.request, m_).u32(), kStatus);
    EXPECT_EQ(U8(m_ + 3339), 1);
    EXPECT_EQ(U8(tags_), 0);
    EXPECT_EQ(FieldsOf(fields_, tags_), c.fields);
    if (c.command != 0) {
      ASSERT_EQ(sent_.size(), 1u);
      EXPECT_EQ(sent_[0].command, c.command);
      EXPECT_EQ(sent_[0].completion, 0x8236DDF0u);
      EXPECT_EQ(sent_[0].context, m_);
      EXPECT_EQ(leave.count() + host_leave.count(), guest_before + host_before);
    } else {
      EXPECT_TRUE(sent_.empty());
      GuestDouble& used = (c.hosts & 0xFF) != 0 ? host_leave : leave;
      ASSERT_EQ(leave.count() + host_leave.count(), guest_before + host_before + 1);
      EXPECT_EQ(used.calls().back().u32(3), m_);
      EXPECT_EQ(used.calls().back().u32(4), tags_);
    }
    ExpectStarted();
  }
}

class GameSettingsTest : public LobbyRequestsTest {
 protected:
  GameSettingsTest()
      : encode_(0x823663B0, [this](PPCContext& c, uint8_t* b) {
          for (uint32_t i = 0; i < 10; ++i) words_.push_back(rex::LoadU32(b, c.r3.u32 + 4 * i));
          encoded_ = c.r4.u32;
        }) {
    settings_ = Alloc(88);
    PlaceU32(settings_ + 0, 0xA);
    PlaceU32(settings_ + 4, PlaceText("Sunday league"));
    PlaceU32(settings_ + 20, 0xB);
    PlaceU32(settings_ + 28, 0xC);
    for (uint32_t i = 0; i < 8; ++i) PlaceU32(settings_ + 36 + 4 * i, 100 + i);
    for (uint32_t i = 0; i < 4; ++i) PlaceU32(settings_ + 72 + 4 * i, 0x82500900 + i);
  }
  GuestDouble encode_;
  std::vector<uint32_t> words_;
  uint32_t encoded_ = 0, settings_ = 0;
};

TEST_F(GameSettingsTest, SendsTheSettingsAndKeepsNameTextsAndWords) {
  const uint32_t second = PlaceText("west");
  PlaceU32(settings_ + 8, second);
  EXPECT_EQ(Call(ctx, base(), sub_8236E668, m_, settings_).u32(), kStatus);
  EXPECT_EQ(words_, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 107, 0, 0}));
  const uint32_t name = U32(settings_ + 4);
  EXPECT_EQ(FieldsOf(fields_, tags_), (std::vector<Written>{{'T', 0x8201AD70, name},
                                                            {'T', 0x82046C14, second},
                                                            {'N', 0x82046BBC, 0xB},
                                                            {'N', 0x82046BF0, 0xA},
                                                            {'N', 0x82046BF8, 2},
                                                            {'T', 0x82046C0C, encoded_},
                                                            {'N', 0x82046BE4, 0xC},
                                                            {'T', 0x82046C14, second}}));
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("gset"));
  EXPECT_EQ(sent_[0].completion, 0x8236E188u);
  EXPECT_EQ(sent_[0].busy, 1) << "started before it is sent";
  EXPECT_EQ(Text(m_ + 4152), "Sunday league");
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(U32(m_ + 4416 + 4 * i), 0x82500900 + i);
  EXPECT_EQ(U8(m_ + 4184), 0xDB) << "a given second text leaves the kept one";
  ExpectStarted();
}

TEST_F(GameSettingsTest, NoSecondTextClearsTheKeptOneAndALongNameIsCut) {
  PlaceU32(settings_ + 8, 0);
  PlaceU32(settings_ + 4, PlaceText(std::string(40, 'n')));
  PlaceU32(m_ + 4184, 0x41424300);
  Call(ctx, base(), sub_8236E668, m_, settings_);
  for (const auto& f : FieldsOf(fields_, tags_)) EXPECT_NE(f.key, 0x82046C14u);
  EXPECT_EQ(U8(m_ + 4184), 0);
  EXPECT_EQ(Text(m_ + 4152), std::string(31, 'n'));
  EXPECT_EQ(U8(m_ + 4188), 0xDB) << "nothing written past the 32-byte name";
}

TEST_F(LobbyRequestsTest, AuxiliaryDataWhileLoggedOut) {
  const uint32_t object = Alloc(8);
  const uint32_t table = Alloc(16);
  PlaceU32(object, table);
  for (uint32_t k = 0; k < 3; ++k) PlaceU32(table + 4 * k, 0x82520000 + 16 * k);
  GuestDouble size(0x82520000, [](PPCContext& c, uint8_t*) { SetResult(c, 0x20); });
  GuestDouble data(0x82520010, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82C50000); });
  GuestDouble format(0x82520020, [](PPCContext& c, uint8_t*) { SetResult(c, 0x82C50100); });
  PlaceU8(m_ + 3340, 0);
  EXPECT_EQ(Call(ctx, base(), sub_823697F8, m_, object).u32(), kStatus);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("auxi"));
  EXPECT_EQ(sent_[0].completion, 0u);
  const std::vector<Written> outer = FieldsOf(fields_, tags_);
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0].key, 0x82046AE0u);
  EXPECT_EQ(FieldsOf(fields_, outer[0].value),
            (std::vector<Written>{{'S', 0x82037B80, 0x82C50000}, {'T', 0x820469A8, 0x82010E58}}));
  for (const auto& f : fields_) {
    if (f.text == outer[0].value) {
      EXPECT_EQ(f.size, 128u);
    }
  }
  ExpectStatusUntouched();
}

TEST_F(LobbyRequestsTest, RankedReportIsBuiltInTheCallersBuffer) {
  std::vector<std::pair<uint32_t, int32_t>> keys;  // (format, index)
  GuestDouble print(0x8259D1B0, [&keys](PPCContext& c, uint8_t* b) {
    keys.emplace_back(c.r4.u32, c.r5.s32);
    rex::StoreU32(b, c.r3.u32, 0x4B000000 | static_cast<uint32_t>(keys.size()));  // "K" + n
  });
  PlaceU32(m_ + 2056, 0x5F000000);
  PlaceU32(m_ + 2208, 2);
  constexpr uint32_t kSize = 64;
  const uint32_t report = Alloc(kSize + 16);
  for (uint32_t i = 0; i < kSize + 16; ++i) PlaceU8(report + i, 0xDB);
  const uint32_t tail = PlaceText("EXTRA=1");
  EXPECT_EQ(Call(ctx, base(), sub_8236EE00, m_, tail, report, kSize).u32(), kStatus);
  std::vector<Written> expected = {{'D', 0x82046C78, 0x5F000000},
                                   {'T', 0x82046C70, m_ + 4248},
                                   {'T', 0x82046C68, m_ + 2060},
                                   {'N', 0x82046C60, 0}};
  ASSERT_EQ(FieldsOf(fields_, report).size(), 4u + 6u);
  const std::vector<Written> written = FieldsOf(fields_, report);
  EXPECT_EQ(std::vector<Written>(written.begin(), written.begin() + 4), expected);
  EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, int32_t>>{{0x82046C44, 0},
                                                             {0x82046C4C, 0},
                                                             {0x82046C54, 0},
                                                             {0x82046C44, 1},
                                                             {0x82046C4C, 1},
                                                             {0x82046C54, 1}}));
  EXPECT_EQ(written[4].value, m_ + 2220);
  EXPECT_EQ(written[5].value, 0u);
  EXPECT_EQ(written[7].value, m_ + 2220 + 140);
  EXPECT_EQ(written[8].value, 1u);
  for (const auto& f : fields_) EXPECT_EQ(f.size, kSize);
  EXPECT_EQ(Text(report), "EXTRA=1") << "the text goes at the end";
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("rank"));
  EXPECT_EQ(sent_[0].text, report);
  EXPECT_EQ(sent_[0].completion, 0x8236E188u);
  EXPECT_EQ(sent_[0].busy, 1);
  ExpectStarted();
}

TEST_F(LobbyRequestsTest, RankedReportStaysInsideItsRecordAndBuffer) {
  GuestDouble print(0x8259D1B0);
  PlaceU32(m_ + 2208, 1000);  // more entries than the record holds
  constexpr uint32_t kSize = 16;
  const uint32_t report = Alloc(kSize + 16);
  for (uint32_t i = 0; i < kSize + 16; ++i) PlaceU8(report + i, 0xDB);
  PlaceU8(report, 0);
  const uint32_t tail = PlaceText(std::string(40, 'x'));
  Call(ctx, base(), sub_8236EE00, m_, tail, report, kSize);
  EXPECT_EQ(print.count(), 3u * 8u);
  EXPECT_EQ(Text(report), std::string(kSize - 1, 'x'));
  EXPECT_EQ(U8(report + kSize), 0xDB);
}

TEST_F(LobbyRequestsTest, UserSetOperationStart) {
  constexpr uint32_t kSet = 0x82B50000;
  PlaceU32(m_ + 4640, kSet);
  int32_t answer = -1;
  GuestDouble start(0x82410728, [&answer](PPCContext& c, uint8_t*) {
    SetResult(c, static_cast<uint32_t>(answer));
  });
  const uint32_t name = PlaceText(std::string(50, 'r'));
  EXPECT_EQ(Call(ctx, base(), sub_8236ED80, m_, name, 0x1234).u32(), 1u);
  EXPECT_EQ(start.calls()[0].u32(3), kSet);
  EXPECT_EQ(start.calls()[0].u32(4), 0x1234u);
  ExpectStatusUntouched();
  EXPECT_EQ(U8(m_ + 4603), 0xDB);

  answer = 0;
  EXPECT_EQ(Call(ctx, base(), sub_8236ED80, m_, name, 0x1234).u32(), 0u);
  ExpectStarted();
  EXPECT_EQ(U8(m_ + 4603), 1);
  EXPECT_EQ(Text(m_ + 4604), std::string(35, 'r')) << "kept with its end inside the field";
  EXPECT_EQ(U32(m_ + 4640), kSet);
}

}  // namespace
