// Lobby command requests: the fields each command writes, in order, the completion it names,
// when the request starts, the user-set commands with their presence mask and nested text,
// kicks with and without a notice, and the game search with its name look-up and criteria.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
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

constexpr uint32_t kGeneric = 0x8236E188;
constexpr uint32_t kUserRoom = 0x82369770;
constexpr uint32_t kOwnName = 0x82C00040;  // what slot 100 answers

class LobbyCommandsTest : public LobbyRequestTest {
 protected:
  LobbyCommandsTest()
      : forget_(0x82414C28, [this](PPCContext& c, uint8_t*) {
          forget_busy_.push_back(U8(m_ + 16));
          (void)c;
        }) {
    Slot(100, [](PPCContext& c, uint8_t*) { SetResult(c, kOwnName); });
  }

  // A structure descriptor whose slots answer a size, a data block and a format.
  uint32_t Descriptor(uint32_t size, uint32_t data, uint32_t format) {
    const uint32_t object = Alloc(16);
    const uint32_t table = Alloc(4 * 8);
    PlaceU32(object, table);
    for (uint32_t k = 0; k < 3; ++k) PlaceU32(table + 4 * k, 0x82520000 + 16 * k);
    const uint32_t answers[] = {size, data, format};
    for (uint32_t k = 0; k < 3; ++k) {
      const uint32_t v = answers[k];
      descriptor_slots_.push_back(std::make_unique<GuestDouble>(
          0x82520000 + 16 * k, [v](PPCContext& c, uint8_t*) { SetResult(c, v); }));
    }
    return object;
  }

  GuestDouble forget_;
  std::vector<uint8_t> forget_busy_;
  std::vector<std::unique_ptr<GuestDouble>> descriptor_slots_;
};

TEST_F(LobbyCommandsTest, EachCommandWritesItsFieldsSendsAndStarts) {
  const uint32_t text = PlaceText("Ann");
  PlaceU32(m_ + 388, 0x104);
  struct Case {
    const char* name;
    std::function<uint32_t()> call;
    uint32_t command, completion;
    std::vector<Written> fields;
    bool started_before_send;
  };
  const std::vector<Case> cases = {
      {"move",
       [&] { return Call(ctx, base(), sub_8236F0B0, m_).u32(); },
       FourCC("move"),
       kGeneric,
       {},
       false},
      {"select",
       [&] { return Call(ctx, base(), sub_82370010, m_, text).u32(); },
       FourCC("sele"),
       kGeneric,
       {{'T', 0x82046CB0, text}},
       false},
      {"game flags with the host flag",
       [&] { return Call(ctx, base(), sub_8236F540, m_).u32(); },
       FourCC("gset"),
       kGeneric,
       {{'T', 0x8201AD70, m_ + 36}, {'N', 0x82046BD8, 0x1104}},
       false},
      {"leave the user set",
       [&] { return Call(ctx, base(), sub_8236FC08, m_).u32(); },
       FourCC("ulea"),
       kUserRoom,
       {{'T', 0x8201AD70, kOwnName}, {'N', 0x82046CA0, 0}},
       false},
      {"online state",
       [&] { return Call(ctx, base(), sub_823721F8, m_, text, 0x82500100, 77).u32(); },
       FourCC("onln"),
       0x8236E1F0,
       {{'T', 0x82046B40, text}},
       false},
      {"news",
       [&] { return Call(ctx, base(), sub_823723C8, m_, 4, 0x82500200, 88).u32(); },
       FourCC("news"),
       0x8236E4E8,
       {{'N', 0x8201AD70, 4}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    fields_.clear();
    status_busy_.clear();
    PlaceU8(tags_, 0xDB);
    for (uint32_t b : {16u, 17u, 18u, 3342u}) PlaceU8(m_ + b, 0xDB);
    PlaceU32(m_ + 20, 0xDBDBDBDB);
    EXPECT_EQ(c.call(), kStatus);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].lobby, kLobby);
    EXPECT_EQ(sent_[0].command, c.command);
    EXPECT_EQ(sent_[0].text, tags_);
    EXPECT_EQ(sent_[0].completion, c.completion);
    EXPECT_EQ(sent_[0].context, m_);
    EXPECT_EQ(FieldsOf(sent_[0].fields, tags_), c.fields);
    EXPECT_EQ(U8(tags_), 0) << "the buffer was emptied first";
    EXPECT_EQ(sent_[0].busy, c.started_before_send ? 1 : 0xDB);
    ExpectStarted();
    EXPECT_EQ(status_busy_, std::vector<uint8_t>{1}) << "the status is asked last";
  }
  EXPECT_EQ(U32(m_ + 4516), 0x82500100u);
  EXPECT_EQ(U32(m_ + 4520), 77u);
  EXPECT_EQ(U32(m_ + 4524), 4u);
  EXPECT_EQ(U32(m_ + 4528), 0x82500200u);
  EXPECT_EQ(U32(m_ + 4532), 88u);
  EXPECT_EQ(U32(m_ + 4676), 0xFFFFFFFFu) << "leaving the user set forgets its number";
  EXPECT_EQ(forget_busy_, std::vector<uint8_t>{1}) << "the user-set list goes after the start";
}

TEST_F(LobbyCommandsTest, ClipAnswersWhatTheSendAnswered) {
  const uint32_t text = PlaceText("clip01");
  send_answer_ = -4;
  EXPECT_EQ(Call(ctx, base(), sub_823703D0, m_, text, 9).s32(), -4);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("clip"));
  EXPECT_EQ(
      FieldsOf(sent_[0].fields, tags_),
      (std::vector<Written>{{'T', 0x82046CCC, text}, {'N', 0x82046CC4, 9}, {'N', 0x82046CD4, 1}}));
  EXPECT_TRUE(status_busy_.empty()) << "no status asked";
  ExpectStarted();
}

// `UserSetSettings` with every field present.
class UserSetTest : public LobbyCommandsTest {
 protected:
  UserSetTest() {
    settings_ = Alloc(48);
    for (uint32_t i = 0; i < 5; ++i) PlaceU32(settings_ + 4 * i, 0x82C10000 + 0x100 * i);
    PlaceU32(settings_ + 20, static_cast<uint32_t>(-7));
    PlaceU32(settings_ + 24, 12);
    PlaceU32(settings_ + 28, 0x1F);
    PlaceU32(settings_ + 32, 0x00A0);
    PlaceU32(settings_ + 36, 0x1FF);
    PlaceU32(settings_ + 40, 0x82500300);
    PlaceU32(settings_ + 44, 55);
  }
  uint32_t settings_ = 0;
};

TEST_F(UserSetTest, CreateNeedsBothCreateBits) {
  for (uint32_t mask : {0x10u, 0x20u, 0x1CFu}) {
    SCOPED_TRACE(mask);
    PlaceU32(settings_ + 36, mask);
    EXPECT_EQ(Call(ctx, base(), sub_8236F5F8, m_, settings_, 0).u32(), kStatus);
    EXPECT_TRUE(sent_.empty());
    ExpectStatusUntouched();
    EXPECT_EQ(U32(m_ + 4676), 0xFFFFFFFFu);
    EXPECT_EQ(U8(m_ + 4680), 0);
    EXPECT_EQ(U32(m_ + 4432), 0x82500300u);
    EXPECT_EQ(U32(m_ + 4436), 55u);
  }
}

TEST_F(UserSetTest, CreateWritesThePresentFieldsAndANestedText) {
  PlaceU8(m_ + 3340, 1);
  const uint32_t self = Alloc(512);
  GuestDouble block(0x8240E778, [self](PPCContext& c, uint8_t*) { SetResult(c, self); });
  const uint32_t source = Descriptor(0x1230, 0x82C20000, 0x82C20100);
  EXPECT_EQ(Call(ctx, base(), sub_8236F5F8, m_, settings_, source).u32(), kStatus);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("ucre"));
  EXPECT_EQ(sent_[0].completion, kUserRoom);
  const std::vector<Written> outer = FieldsOf(sent_[0].fields, tags_);
  ASSERT_EQ(outer.size(), 10u);
  const uint32_t nested = outer.back().value;
  EXPECT_EQ(outer, (std::vector<Written>{{'T', 0x8201AD70, 0x82C10000},
                                         {'N', 0x82019034, static_cast<uint32_t>(-7)},
                                         {'N', 0x8201A9A4, 12},
                                         {'N', 0x82046CA0, 0},
                                         {'F', 0x82046BD8, 0x489800},
                                         {'F', 0x82046BE4, 0x00A0},
                                         {'T', 0x82046C98, 0x82C10200},
                                         {'T', 0x82046C0C, 0x82C10300},
                                         {'T', 0x82046C14, 0x82C10100},
                                         {'T', 0x82046C94, nested}}));
  EXPECT_EQ(FieldsOf(sent_[0].fields, nested),
            (std::vector<Written>{{'S', 0x82037B80, 0x82C20000}, {'T', 0x820469A8, self + 480}}));
  for (const auto& f : sent_[0].fields) {
    if (f.text != nested) continue;
    EXPECT_EQ(f.size, 128u);
    if (f.kind == 'S') {
      EXPECT_EQ(f.data_size, 0x30u) << "a byte size";
      EXPECT_EQ(f.format, 0x82C20100u);
    }
  }
  EXPECT_EQ(block.calls()[0].u32(4), FourCC("self"));
  EXPECT_EQ(forget_busy_, std::vector<uint8_t>{0xDB}) << "the user-set list goes before the start";
  ExpectStarted();
}

TEST_F(UserSetTest, JoinLoggedOutPublishesAnEmptyPersonaText) {
  PlaceU8(m_ + 3340, 0);
  const uint32_t name = PlaceText("Room");
  EXPECT_EQ(Call(ctx, base(), sub_8236FA40, m_, name, 0, 0, 0x82500400, 66).u32(), kStatus);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("ujoi"));
  EXPECT_EQ(sent_[0].completion, kUserRoom);
  const std::vector<Written> outer = FieldsOf(sent_[0].fields, tags_);
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(outer[0], (Written{'T', 0x8201AD70, name}));
  EXPECT_EQ(outer[2], (Written{'N', 0x82046CA0, 0}));
  EXPECT_EQ(FieldsOf(sent_[0].fields, outer[1].value),
            (std::vector<Written>{{'T', 0x820469A8, 0x82010E58}}));
  EXPECT_EQ(U32(m_ + 4432), 0x82500400u);
  EXPECT_EQ(U32(m_ + 4436), 66u);
  EXPECT_EQ(U32(m_ + 4676), 0xFFFFFFFFu);
  EXPECT_EQ(forget_busy_, std::vector<uint8_t>{1});
  ExpectStarted();
}

TEST_F(UserSetTest, AttributesFollowThePresenceMask) {
  struct Case {
    uint32_t mask;
    std::vector<Written> fields;
  };
  const std::vector<Case> cases = {
      {0, {{'T', 0x8201AD70, kOwnName}}},
      {0x102,
       {{'T', 0x8201AD70, kOwnName}, {'T', 0x82046C14, 0x82C10100}, {'T', 0x82046CA8, 0x82C10400}}},
      {0xC0, {{'T', 0x8201AD70, kOwnName}, {'F', 0x82046BD8, 0x489800}, {'F', 0x82046BE4, 0xA0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    sent_.clear();
    fields_.clear();
    PlaceU32(settings_ + 36, c.mask);
    Call(ctx, base(), sub_8236FCE0, m_, settings_);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, FourCC("uadm"));
    EXPECT_EQ(FieldsOf(sent_[0].fields, tags_), c.fields);
  }
}

TEST_F(LobbyCommandsTest, KickSendsANoticeOnlyForReasonThree) {
  const uint32_t user = PlaceText("Bob");
  for (int32_t reason : {3, 0, 2}) {
    SCOPED_TRACE(reason);
    sent_.clear();
    fields_.clear();
    EXPECT_EQ(Call(ctx, base(), sub_8236FED0, m_, user, reason).u32(), kStatus);
    ASSERT_EQ(sent_.size(), reason == 3 ? 2u : 1u);
    if (reason == 3) {
      EXPECT_EQ(sent_[0].command, FourCC("mesg"));
      EXPECT_EQ(sent_[0].completion, 0u);
      EXPECT_EQ(
          FieldsOf(sent_[0].fields, tags_),
          (std::vector<Written>{
              {'T', 0x82046B08, user}, {'T', 0x82046AE0, user}, {'F', 0x82046AD8, 0x22014008}}));
      EXPECT_EQ(sent_[1].busy, sent_[0].busy) << "the notice starts no request";
    }
    const auto& kick = sent_.back();
    EXPECT_EQ(kick.command, FourCC("uadm"));
    EXPECT_EQ(kick.completion, kGeneric);
    std::vector<Written> fields = FieldsOf(kick.fields, tags_);
    fields.erase(fields.begin(), fields.end() - 2);
    EXPECT_EQ(fields, (std::vector<Written>{{'T', 0x8201AD70, kOwnName}, {'T', 0x82046B00, user}}));
    ExpectStarted();
  }
}

TEST_F(LobbyCommandsTest, HostFlagOfTheOwnUserSetRecord) {
  const uint32_t record = Alloc(80);
  uint32_t found = record;
  GuestDouble lookup(0x8240E9F8, [&found](PPCContext& c, uint8_t*) { SetResult(c, found); });
  PlaceU32(record + 8, 0x1101);
  Call(ctx, base(), sub_82370180, m_);
  PlaceU32(record + 8, 0x0101);
  Call(ctx, base(), sub_823700A8, m_);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(lookup.calls()[0].u32(3), kLobby);
  EXPECT_EQ(lookup.calls()[0].u32(4), kOwnName);
  EXPECT_EQ(FieldsOf(sent_[0].fields, tags_),
            (std::vector<Written>{{'T', 0x8201AD70, record + 40}, {'F', 0x82046BD8, 0x0101}}));
  std::vector<Written> set = FieldsOf(sent_[1].fields, tags_);
  EXPECT_EQ(set.back(), (Written{'F', 0x82046BD8, 0x1101}));
  EXPECT_EQ(sent_[1].command, FourCC("uadm"));
  ExpectStarted();

  // Without the lobby's record nothing is sent and the request is left as it was.
  sent_.clear();
  found = 0;
  for (uint32_t b : {16u, 17u, 18u, 3342u}) PlaceU8(m_ + b, 0xDB);
  PlaceU32(m_ + 20, 0xDBDBDBDB);
  EXPECT_EQ(Call(ctx, base(), sub_823700A8, m_).u32(), kStatus);
  EXPECT_TRUE(sent_.empty());
  ExpectStatusUntouched();
}

TEST_F(LobbyCommandsTest, DeleteOnlyWhenAllowed) {
  uint32_t allowed = 0;
  Slot(101, [&allowed](PPCContext& c, uint8_t*) { SetResult(c, allowed); });
  EXPECT_EQ(Call(ctx, base(), sub_8236F930, m_).u32(), kStatus);
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(forget_busy_.empty());
  ExpectStatusUntouched();
  EXPECT_EQ(U32(m_ + 4676), 0xDBDBDBDBu);

  allowed = 1;
  EXPECT_EQ(Call(ctx, base(), sub_8236F930, m_).u32(), kStatus);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].command, FourCC("udel"));
  EXPECT_EQ(sent_[0].completion, kUserRoom);
  EXPECT_EQ(FieldsOf(sent_[0].fields, tags_),
            (std::vector<Written>{{'T', 0x8201AD70, kOwnName}, {'N', 0x82046CA0, 0}}));
  EXPECT_EQ(forget_busy_, std::vector<uint8_t>{1});
  EXPECT_EQ(U32(m_ + 4676), 0xFFFFFFFFu);
  ExpectStarted();
}

TEST_F(LobbyCommandsTest, GameSearchNamesTheGameAndAddsTheCriteria) {
  constexpr uint32_t kList = 0x82B40003;
  PlaceU32(m_ + 4464, kList);
  const uint32_t criteria = Descriptor(0x18, 0x82C30000, 0x82C30100);
  const uint32_t criteria_table = U32(criteria);
  for (uint32_t k = 3; k < 7; ++k) PlaceU32(criteria_table + 4 * k, 0x82520000 + 16 * k);
  std::vector<std::unique_ptr<GuestDouble>> numbers;
  for (uint32_t k = 3; k < 7; ++k) {
    numbers.push_back(std::make_unique<GuestDouble>(
        0x82520000 + 16 * k, [k](PPCContext& c, uint8_t*) { SetResult(c, 0x10 * k); }));
  }
  GuestDouble& extra = Slot(110);
  GuestDouble clear_list(0x82410CF8);
  GuestDouble list_mode(0x82410FF8);
  int32_t found = 5;
  GuestDouble lookup(0x82367F90, [&found](PPCContext& c, uint8_t*) { SetResult(c, found); });
  const uint32_t empty = PlaceText("");
  const uint32_t ann = PlaceText("Ann");

  struct Case {
    const char* name;
    int32_t a;
    uint32_t text;
    int32_t found;
    uint8_t exact;
    std::vector<Written> head;  // the fields before the criteria
  };
  const std::vector<Case> cases = {
      {"no name: A", 9, 0, 0, 0, {{'N', 0x82046BBC, 9}}},
      {"an empty name: A", 9, empty, 0, 1, {{'N', 0x82046BBC, 9}, {'N', 0x82046CFC, 1}}},
      {"a known name", 9, ann, 5, 2, {{'N', 0x82046BBC, 5}}},
      {"an unknown name leaves the game out", 9, ann, -1, 0, {}},
      {"no game", -1, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    fields_.clear();
    found = c.found;
    const uint32_t r = Call(ctx, base(), sub_82371F60, m_, 3, c.a, c.text, c.exact, criteria,
                            0xDEAD, 0x82500500, 0x99)
                           .u32();
    EXPECT_EQ(r, kStatus);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].command, FourCC("gsea"));
    EXPECT_EQ(sent_[0].completion, 0x8236E0A8u);
    std::vector<Written> expected = {{'N', 0x82046D04, 0}, {'N', 0x82046C34, 3}};
    expected.insert(expected.end(), c.head.begin(), c.head.end());
    const std::vector<Written> tail = {{'N', 0x82046CF4, 0x81030},
                                       {'N', 0x82046BD8, 0x40},
                                       {'S', 0x82046CEC, 0x82C30000},
                                       {'N', 0x82046CE0, 0x50},
                                       {'N', 0x82046BE4, 0x60}};
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(FieldsOf(sent_[0].fields, tags_), expected);
    EXPECT_EQ(U32(m_ + 4540), 0xFFFFFFFFu);
    EXPECT_EQ(U32(m_ + 4544), 0x82500500u);
    EXPECT_EQ(U32(m_ + 4548), 0x99u) << "the ninth argument";
    ExpectStarted();
  }
  EXPECT_EQ(lookup.count(), 2u) << "only non-empty names are looked up";
  EXPECT_EQ(lookup.calls()[0].u32(4), ann);
  EXPECT_EQ(extra.calls()[0].u32(4), tags_);
  EXPECT_EQ(extra.calls()[0].u32(5), criteria);
  EXPECT_EQ(clear_list.calls()[0].u32(3), kList);
  EXPECT_EQ(list_mode.calls()[0].u32(3), kList);
  EXPECT_EQ(list_mode.calls()[0].u32(4), 1u);
  EXPECT_EQ(forget_.calls()[0].u32(3), kLobby);
  EXPECT_EQ(forget_.calls()[0].u32(4), 3u);
}

}  // namespace
