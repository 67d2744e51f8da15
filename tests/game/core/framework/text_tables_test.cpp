// Text tables: a language file loaded into a slot, relocated and searched by the hash of its ids;
// the language setting and its choice from the console.
#include <gtest/gtest.h>

#include <algorithm>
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

constexpr uint32_t L = 0x82825BD0;
constexpr uint32_t kPool = 0x825EACE8;
constexpr uint32_t kMissing = 0x82012FD8;
constexpr uint32_t kHashTable = 0x82697398;

struct Text {
  std::string id;
  std::u16string text;
};

class TextTableTest : public GuestTest {
 protected:
  TextTableTest() {
    // The name hash's table: CRC-32 entries.
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
      PlaceU32(kHashTable + 4 * i, v);
    }
    PlaceU32(L + 8, 0);
    PlaceU32(L + 12, 0);
    PlaceU32(L + 64, 0);
    PlaceU32(L + 48, 0);
    // Slot 0: region code 12 with a 0x100-byte tail; slot 1: region code 1.
    PlaceU32(0x82012F68, 12);
    PlaceU32(0x82012F6C, 1);
    PlaceU32(0x82012F70, 0x100);
    PlaceU32(0x82012F74, 0);
    PlaceU32(kPool + 3892, 0xFFFFFFFF);
    region = Alloc(0x2000);
    PlaceU32(kPool + 52, 0);
    PlaceU32(kPool + 56, 0xFFFFFFFF);
    PlaceU32(kPool + 60, 0x2000);
    PlaceU32(kPool + 64, region);
    format = Alloc(64);
    PlaceString(format, "Language\\Strings\\Main%s.bin");
    PlaceU32(0x82012F60, format);
    for (uint32_t c = 0; c < 14; ++c) {
      const uint32_t s = Alloc(8);
      PlaceString(s, c == 5 ? "Sp" : "UK");
      PlaceU32(0x82012FA0 + 4 * c, s);
    }
  }
  void PlaceString(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  uint32_t Key(const std::string& id) {
    const uint32_t text = Alloc(static_cast<uint32_t>(id.size() + 1));
    PlaceString(text, id);
    return Call(ctx, base(), sub_82351298, text).u32();
  }
  // A language file: count at +8, array offset at +12, offsets sorted by signed key.
  std::vector<uint8_t> File(const std::vector<Text>& texts) {
    std::vector<std::pair<int32_t, const Text*>> keyed;
    for (const Text& t : texts) keyed.push_back({static_cast<int32_t>(Key(t.id)), &t});
    std::sort(keyed.begin(), keyed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint8_t> f(16 + 4 * texts.size());
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    put32(8, static_cast<uint32_t>(texts.size()));
    put32(12, 16);
    for (size_t k = 0; k < keyed.size(); ++k) {
      put32(16 + 4 * k, static_cast<uint32_t>(f.size()));
      const size_t entry = f.size();
      f.resize(entry + 4 + 2 * (keyed[k].second->text.size() + 1));
      put32(entry, static_cast<uint32_t>(keyed[k].first));
      for (size_t u = 0; u < keyed[k].second->text.size(); ++u) {
        f[entry + 4 + 2 * u] = static_cast<uint8_t>(keyed[k].second->text[u] >> 8);
        f[entry + 5 + 2 * u] = static_cast<uint8_t>(keyed[k].second->text[u]);
      }
    }
    return f;
  }
  uint32_t Step(uint32_t slot) { return Call(ctx, base(), sub_8210FD88, L, slot).u32(); }
  uint32_t Lookup(const std::string& id) {
    const uint32_t text = Alloc(static_cast<uint32_t>(id.size() + 1));
    PlaceString(text, id);
    return Call(ctx, base(), sub_8210FCF8, L, text).u32();
  }
  std::u16string TextAt(uint32_t a) const {
    std::u16string s;
    while (U16(a) != 0) {
      s += static_cast<char16_t>(U16(a));
      a += 2;
    }
    return s;
  }

  uint32_t region = 0, format = 0;
  std::vector<uint8_t> file;
  uint32_t ticket = 1;
  // The file reader: the file lands in the destination (up to its size); the completion byte is
  // cleared and set by the test as the pump would.
  GuestDouble queue{0x8210E1F0, [this](PPCContext& c, uint8_t* b) {
                      if (ticket == 0) return SetResult(c, 0);
                      const size_t n = std::min<size_t>(file.size(), c.r7.u32);
                      std::copy_n(file.begin(), n, b + c.r6.u32);
                      rex::StoreU8(b, c.r5.u32, 0);
                      SetResult(c, ticket);
                    }};
  GuestDouble choose{0x8210FA70, [](PPCContext& c, uint8_t*) { SetResult(c, 5); }};
};

TEST_F(TextTableTest, LoadedTableFindsEveryTextByItsId) {
  const std::vector<Text> texts = {
      {"FE_START", u"Start"}, {"FE_QUIT", u"Quit"},    {"HUD_LAP", u"Lap"},
      {"HUD_POS", u"Pos"},    {"NET_LOBBY", u"Lobby"}, {"NET_HOST", u"Host game"},
      {"FE_EMPTY", u""},      {"OPT_SOUND", u"Sound"},
  };
  file = File(texts);
  bool negative = false, positive = false;
  for (const Text& t : texts) (static_cast<int32_t>(Key(t.id)) < 0 ? negative : positive) = true;
  ASSERT_TRUE(negative && positive) << "keys on both sides of the sign";

  PlaceU32(L + 48, 14);
  EXPECT_EQ(Step(0), 0u) << "claims the region first";
  EXPECT_EQ(U32(L + 8), region);
  EXPECT_EQ(queue.count(), 0u);
  EXPECT_EQ(Step(0), 0u);
  ASSERT_EQ(queue.count(), 1u);
  const auto& q = queue.calls()[0];
  EXPECT_EQ(q.u32(3), 0x82847090u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + q.u32(4))),
            "Language\\Strings\\MainSp.bin");
  EXPECT_EQ(q.u32(5), L + 53);
  EXPECT_EQ(q.u32(6), region);
  EXPECT_EQ(q.u32(7), 0x2000u - 0x100);
  EXPECT_EQ(q.u32(8), 0u);
  EXPECT_EQ(U32(L + 16), region + 0x2000 - 0x100) << "tail kept at the region's end";
  EXPECT_EQ(U32(0x82825BCC), 5u);
  EXPECT_EQ(static_cast<int32_t>(U32(L + 48)), 14) << "the setting stays 'from the console'";
  EXPECT_EQ(Step(0), 0u) << "waits for the completion byte";
  PlaceU8(L + 53, 1);
  EXPECT_EQ(Step(0), 1u);
  EXPECT_EQ(U32(L + 64), 0u);

  for (const Text& t : texts) {
    const uint32_t a = Lookup(t.id);
    if (t.text.empty()) {
      EXPECT_EQ(a, kMissing) << "an empty text answers as an unknown id";
    } else {
      EXPECT_EQ(TextAt(a), t.text) << t.id;
    }
  }
  EXPECT_EQ(Lookup("NO_SUCH_ID"), kMissing);
}

TEST_F(TextTableTest, SlotOneAnswersOnlyWhileSlotZeroIsEmpty) {
  const uint32_t one = Alloc(0x400);
  file = File({{"ID_A", u"from one"}});
  std::copy(file.begin(), file.end(), base() + one);
  Call(ctx, base(), sub_82347920, one);
  PlaceU32(L + 12, one);
  EXPECT_EQ(Lookup("NOTHING"), kMissing);
  EXPECT_EQ(TextAt(Lookup("ID_A")), u"from one");
  const uint32_t zero = Alloc(0x400);
  file = File({{"ID_B", u"from zero"}});
  std::copy(file.begin(), file.end(), base() + zero);
  Call(ctx, base(), sub_82347920, zero);
  PlaceU32(L + 8, zero);
  EXPECT_EQ(Lookup("ID_A"), kMissing) << "a miss in slot 0 is final";
  EXPECT_EQ(TextAt(Lookup("ID_B")), u"from zero");
  PlaceU32(L + 8, 0);
  PlaceU32(L + 12, 0);
  EXPECT_EQ(Lookup("ID_A"), 0u) << "no table";
}

TEST_F(TextTableTest, DamagedFileLeavesTheSlotEmptyAndARefusedQueueIsRetried) {
  file = File({{"ID_A", u"a"}});
  file[8] = 0x10;  // a count far beyond the file
  PlaceU32(L + 8, region);
  ticket = 0;
  EXPECT_EQ(Step(0), 0u);
  EXPECT_EQ(U32(L + 64), 0u) << "not queued: still idle";
  ticket = 7;
  EXPECT_EQ(Step(0), 0u);
  EXPECT_EQ(queue.count(), 2u);
  PlaceU8(L + 53, 1);
  EXPECT_EQ(Step(0), 1u);
  EXPECT_EQ(U32(L + 8), 0u);
  EXPECT_EQ(U32(region + 12), 16u) << "not relocated";
  // Any other state answers 0; state 2 answers 1 at once.
  PlaceU32(L + 64, 9);
  EXPECT_EQ(Step(0), 0u);
  PlaceU32(L + 64, 2);
  EXPECT_EQ(Step(0), 1u);
  EXPECT_EQ(U32(L + 64), 0u);
}

TEST_F(TextTableTest, SecondSlotLoadsAndIsGivenBack) {
  const uint32_t one = Alloc(0x1000);
  PlaceU32(kPool + 388, 0xFFFFFFFF);
  PlaceU32(kPool + 392, 0xFFFFFFFF);
  PlaceU32(kPool + 396, 0x1000);
  PlaceU32(kPool + 400, one);
  file = File({{"ID_A", u"a"}});
  EXPECT_EQ(Call(ctx, base(), sub_8210FF28, L).u32(), 0u);
  EXPECT_EQ(U32(L + 12), 0u) << "region 1 is claimed";
  PlaceU32(kPool + 388, 0);
  EXPECT_EQ(Call(ctx, base(), sub_8210FF28, L).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_8210FF28, L).u32(), 0u);
  EXPECT_EQ(U32(L + 20), 0u) << "no tail";
  EXPECT_EQ(queue.calls().back().u32(7), 0x1000u);
  PlaceU8(L + 53, 1);
  EXPECT_EQ(Call(ctx, base(), sub_8210FF28, L).u32(), 1u);
  Call(ctx, base(), sub_8210FF60, L);
  EXPECT_EQ(U32(L + 12), 0u);
  EXPECT_EQ(U32(L + 20), 0u);
  EXPECT_EQ(static_cast<int32_t>(U32(kPool + 388)), 2) << "released";
}

class LanguageChoiceTest : public GuestTest {};

TEST_F(LanguageChoiceTest, SettingStoresTheCodeAndUpdatesTheLanguageTexts) {
  CallOrder order;
  GuestDouble separators(0x82104868, order.Recorder("separators"));
  GuestDouble amounts(0x821048F0, order.Recorder("amounts"));
  GuestDouble storage(0x82105F28, order.Recorder("storage"));
  Call(ctx, base(), sub_8210FA20, L, 11u);
  EXPECT_EQ(U32(L + 48), 11u);
  EXPECT_EQ(U32(0x82825BCC), 11u);
  EXPECT_EQ(order.names, (std::vector<std::string>{"separators", "amounts", "storage"}));
  EXPECT_EQ(separators.calls()[0].u32(3), L);
  EXPECT_EQ(amounts.calls()[0].u32(3), L);
  EXPECT_EQ(storage.calls()[0].u32(3), 0x828CC5A0u);
}

TEST_F(LanguageChoiceTest, ConsoleChoiceKeepsOnlyTheVariantsLanguages) {
  for (uint32_t code = 0; code <= 14; ++code) {
    GuestDouble console(0x82360DE0, [code](PPCContext& c, uint8_t*) { SetResult(c, code); });
    const bool kept = code == 0 || code == 5 || code == 10 || code == 11 || code == 12;
    EXPECT_EQ(Call(ctx, base(), sub_8210FA70, L).u32(), kept ? code : 0u) << code;
  }
}

TEST_F(LanguageChoiceTest, VariantTestsAnswerVariantTwoWhateverTheBaseWord) {
  for (uint32_t word : {0u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x12345678u}) {
    PlaceU32(0x82825DB4, word);
    EXPECT_EQ(Call(ctx, base(), sub_8210B0B0).u32(), 0x82013E8Cu);
    EXPECT_EQ(Call(ctx, base(), sub_8210B298).u32(), 1u);
    EXPECT_EQ(Call(ctx, base(), sub_8210B358).u32(), 1u);
    const uint32_t w = Alloc(4);
    Call(ctx, base(), sub_8210B050, w);
    EXPECT_EQ(U32(w), word + 2);
    for (uint32_t k = 1; k <= 5; ++k) {
      EXPECT_EQ(Call(ctx, base(), sub_8210B068, w, word + k).u32(), k == 2 ? 1u : 0u);
    }
  }
  const uint32_t five = Alloc(4);
  PlaceU32(five, 5);
  EXPECT_EQ(Call(ctx, base(), sub_8210B068, five, 5u).u32(), 1u);
  EXPECT_EQ(Call(ctx, base(), sub_8210B068, five, 6u).u32(), 0u);
}

}  // namespace
