// The downloadable-content scan with its item numbers, and the framework's small glue routines.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/core/framework/framework_fixture.h"

namespace {

using namespace framework_test;

constexpr uint32_t S = 0x828CC5A0;
constexpr uint32_t kController = S + 22532;
constexpr uint32_t kPosition = 0x825EBCE0;
constexpr uint32_t kPackages = 0x82824E48;
constexpr uint32_t kCount = 0x828E3E28;
constexpr uint32_t kItems = 0x8281FA78;
constexpr uint32_t kTextBase = 0x83000000;

class DlcScanTest : public FrameworkTest {
 protected:
  DlcScanTest() {
    ConvertTexts();
    PlaceU8(0x82010E58, 0);
    for (uint32_t i = 0; i < 77; ++i) {
      PlaceU32(S + 74932 + 4 * i, kTextBase + 0x100 * i);
      PlaceText16(kTextBase + 0x100 * i, "E" + std::to_string(i));
    }
    PlaceU8(0x828B9F5B, 0);
    Returns(0x82362F20, 1);
    Quiet({0x82362FC0, 0x825AED30, 0x820FB130, 0x821004B0});
    // Known items 5, 7 and 12.
    PlaceU32(0x8201173C, 3);
    const uint32_t known[3] = {5, 7, 12};
    for (uint32_t i = 0; i < 3; ++i) PlaceU32(0x825E70B0 + 24 * i, known[i]);
    On(0x820F7920,
       [this](PPCContext& c, uint8_t*) { SetResult(c, registered_.count(c.r4.u32) ? 1 : 0); });
    On(0x821017C0, [](PPCContext& c, uint8_t*) { SetResult(c, 0xABCDEF0000000000ull + c.r4.u32); });
    On(0x82347480, [](PPCContext& c, uint8_t* b) {
      const char name[13] = "CAR_PACK_07 ";
      for (uint32_t i = 0; i < 13; ++i) rex::StoreU8(b, c.r4.u32 + i, name[i]);
    });
    On(0x8210FCF8, [this](PPCContext& c, uint8_t*) {
      looked_up_ = Read8(c.r4.u32);
      SetResult(c, name_);
    });
    name_ = Text16("Fast Car");
  }
  void PlacePackage(uint32_t i, uint32_t type, const std::string& file) {
    PlaceU32(kPackages + 308 * i + 4, type);
    PlaceText(kPackages + 308 * i + 264, file);
  }
  std::set<uint32_t> registered_;
  std::string looked_up_;
  uint32_t name_ = 0;
};

TEST_F(DlcScanTest, ItemNumberIsTheTrailingNumber) {
  struct Case {
    const char* text;
    int32_t number;
  };
  const Case cases[] = {{"ab12", 12}, {"ab0042", 42}, {"a123", -1}, {"1234", -1},
                        {"ab", 0},    {"5", -1},      {"x", -1},    {"dlc_pack_7", 7}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(Run(sub_82104DE0, 0u, Text8(c.text))), c.number) << c.text;
  }
}

TEST_F(DlcScanTest, StartEnumeratesTheActiveUsersPackages) {
  PlaceU32(kPosition, 0xFFFFFFFF);
  Returns(0x82362F20, 0);
  EXPECT_EQ(Run(sub_821114D0, S), 2u) << "busy controller";
  Returns(0x82362F20, 1);
  PlaceU8(0x828B9F5B, 255);
  EXPECT_EQ(Run(sub_821114D0, S), 0u) << "no user";
  PlaceU8(0x828B9F5B, 1);
  On(0x825AF1A8, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r9.u32, 0xE0);
    SetResult(c, 0);
  });
  uint32_t found = 0;
  On(0x825AE950, [&found](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r6.u32, found);
    SetResult(c, found ? 0 : 18);
  });
  EXPECT_EQ(Run(sub_821114D0, S), 0u) << "nothing found";
  EXPECT_EQ(static_cast<int32_t>(U32(kPosition)), -1);
  found = 3;
  EXPECT_EQ(Run(sub_821114D0, S), 2u);
  EXPECT_EQ(U32(kPosition), 0u);
  const GuestCall& create = Calls(0x825AF1A8).back();
  EXPECT_EQ(create.u32(3), 1u);
  EXPECT_EQ(create.u32(4), 0u);
  EXPECT_EQ(create.u32(5), 2u);
  EXPECT_EQ(create.u32(6), 11u);
  EXPECT_EQ(create.u32(7), 11u);
  const GuestCall& list = Calls(0x825AE950).back();
  EXPECT_EQ(list.u32(3), 0xE0u);
  EXPECT_EQ(list.u32(4), kPackages);
  EXPECT_EQ(list.u32(5), 3388u);
  EXPECT_EQ(list.u32(6), kCount);
  EXPECT_EQ(Calls(0x825AED30).back().u32(3), 0xE0u);
}

TEST_F(DlcScanTest, EachNewKnownItemIsRegisteredAndAnnouncedOnce) {
  PlacePackage(0, 1, "SAVE07");
  PlacePackage(1, 2, "DLC05");
  PlacePackage(2, 2, "DLC07");
  PlacePackage(3, 2, "DLCX07");
  PlacePackage(4, 2, "DLC99");
  PlaceU32(kCount, 5);
  registered_ = {5};
  PlaceU32(kPosition, 0);
  EXPECT_EQ(Run(sub_821114D0, S), 3u);
  EXPECT_EQ(U32(kPosition), 3u);
  EXPECT_EQ(Calls(0x820FB130)[0].u32(3), kItems);
  EXPECT_EQ(Calls(0x820FB130)[0].u32(4), 7u);
  EXPECT_EQ(Calls(0x82347480)[0].arg(3), 0xABCDEF0000000007ull);
  EXPECT_EQ(looked_up_, "CAR_PACK_07") << "the twelfth blank is dropped";
  EXPECT_EQ(Calls(0x8210FCF8)[0].u32(3), 0x82825BD0u);
  EXPECT_EQ(U32(S + 74932 + 4 * 36), name_);
  EXPECT_EQ(Read8(S + 52), "E34\n\nE35 Fast Car");
  EXPECT_EQ(Read8(S + 1080), "E12");
  EXPECT_EQ(U32(S + 1400), 1u);
  EXPECT_EQ(U8(S + 1414), 1);
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1);

  registered_.insert(7);
  EXPECT_EQ(Run(sub_821114D0, S), 1u) << "the second package of item 7 is passed over";
  EXPECT_EQ(static_cast<int32_t>(U32(kPosition)), -1);
  EXPECT_EQ(Calls(0x820FB130).size(), 1u);
  EXPECT_EQ(Calls(0x821004B0)[0].u32(3), kItems);
}

TEST_F(DlcScanTest, ScanReadsNoMoreThanElevenPackages) {
  for (uint32_t i = 0; i < 12; ++i) PlacePackage(i, 2, "NONE");
  PlacePackage(11, 2, "DLC12");
  PlaceU32(kCount, 40);
  PlaceU32(kPosition, 0);
  EXPECT_EQ(Run(sub_821114D0, S), 1u);
  EXPECT_EQ(Calls(0x820FB130).size(), 0u);
}

class FrameworkGlueTest : public FrameworkTest {};

TEST_F(FrameworkGlueTest, RecordSettersAndTheCountdownStamp) {
  const uint32_t r = Alloc(64);
  for (uint32_t i = 0; i < 64; i += 4) PlaceU32(r + i, 0xEEEEEEEE);
  Run(sub_82108A90, r);
  EXPECT_EQ(U32(r + 4), 0u);
  EXPECT_EQ(U32(r + 8), 0u);
  EXPECT_EQ(U8(r + 12), 1);
  EXPECT_EQ(U32(r + 16), 1u);
  Run(sub_82108AC0, r);
  EXPECT_EQ(U32(r + 16), 57u);
  PlaceU8(0x82825C4F, 0);
  Run(sub_82108AD0, r);
  EXPECT_EQ(U8(0x82825C4F), 1);
  EXPECT_EQ(U8(r + 40), 0);
  EXPECT_EQ(U32(r + 24), 0u);
  EXPECT_EQ(U32(r + 44), 1u);
  Run(sub_82108B10, r);
  EXPECT_EQ(U32(r + 44), 57u);
  ctx.f1.f64 = 12.75;
  Run(sub_82108AB0);
  EXPECT_EQ(F32(0x825E7E40), 12.75f);
}

TEST_F(FrameworkGlueTest, ForwardingTestAndTheProgressBlock) {
  const uint32_t object = Alloc(8), table = Alloc(32), r = Alloc(32);
  PlaceU32(object, table);
  PlaceU32(table + 28, 0x82500900);
  PlaceU32(r + 4, object);
  for (uint64_t answer : {0x100ull, 1ull}) {
    Returns(0x82500900, answer);
    PlaceU8(0x82D12F7A, 0);
    EXPECT_EQ(Run(sub_82108B20, r) & 0xFF, answer & 0xFF);
    EXPECT_EQ(U8(0x82D12F7A), answer & 0xFF);
    EXPECT_EQ(Calls(0x82500900)[0].u32(3), object);
  }
  Returns(0x820B75F0, 0x66);
  PlaceU32(r + 20, 9);
  EXPECT_EQ(Run(sub_82108B90, r) & 0xFFFFFFFF, 9u);
  EXPECT_EQ(Calls(0x820B75F0).size(), 0u);
  PlaceU32(r + 20, 0);
  EXPECT_EQ(Run(sub_82108B90, r) & 0xFFFFFFFF, 0x66u);
  EXPECT_EQ(Calls(0x820B75F0)[0].u32(3), 0x82CC8940u);

  Quiet({0x821016C8});
  EXPECT_EQ(Run(sub_82108BB8, 0x82823328u) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(Calls(0x821016C8)[0].u32(3), 0x82823328u);
  EXPECT_EQ(U32(0x82824E40), 0x82823328u);
  Returns(0x820FAD48, 0x11);
  Returns(0x820FAD68, 0x22);
  EXPECT_EQ(Run(sub_82108BF0) & 0xFF, 0x11u);
  EXPECT_EQ(Calls(0x820FAD48)[0].u32(3), 0x82823328u);
  EXPECT_EQ(Run(sub_82108C00) & 0xFF, 0x22u);
  EXPECT_EQ(Calls(0x820FAD68)[0].u32(3), 0x82823328u);
}

TEST_F(FrameworkGlueTest, NumberAfterTheSeparatorAndThePairText) {
  PlaceText(0x8201363C, ":");
  PlaceU8(0x82010E58, 0);
  struct Case {
    std::string text;
    uint32_t number;
  };
  const Case cases[] = {{"KEY:42", 42},
                        {"KEYONLY", 0},
                        {"KEY:abc", 0},
                        {std::string(34, 'k') + ":7", 0},
                        {std::string(33, 'k') + ":7", 7},
                        {"KEY:12:9", 12}};
  const uint32_t buffer = Alloc(36);
  for (const Case& c : cases) {
    EXPECT_EQ(Run(sub_82108DE0, buffer, Text8(c.text)) & 0xFFFFFFFF, c.number) << c.text;
  }
  PlaceText(0x82013640, "%s-%d");
  const uint32_t out = Alloc(16);
  EXPECT_EQ(Run(sub_82108E58, Text8("ABCDE"), out, 8u, 123u) & 0xFFFFFFFF, 0xFFFFFFFFu)
      << "cut: the runtime's _snprintf answers -1";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(base() + out), 8), "ABCDE-12");
  EXPECT_EQ(Run(sub_82108E58, Text8("AB"), out, 16u, 5u) & 0xFFFFFFFF, 4u);
  EXPECT_EQ(Read8(out), "AB-5");
}

}  // namespace
