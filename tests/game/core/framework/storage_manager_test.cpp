// The storage record's request setters, its question and answer routines, the readers of the
// front end, the player name, the device check and the newest save slot.
#include <gtest/gtest.h>

#include <string>

#include "game/core/framework/framework_fixture.h"
#include "game/core/storage_system.h"

namespace {

using namespace framework_test;

constexpr uint32_t S = storage::kStorageSystem.address();
constexpr uint32_t kController = S + storage::kManager;
constexpr uint32_t kEmpty = 0x82010E58;
constexpr uint32_t kStorageOff = 0x828B9F5E;
constexpr uint32_t kProgressWord = 0x82824E40;

class StorageRecordTest : public FrameworkTest {
 protected:
  StorageRecordTest() {
    PlaceU8(kEmpty, 0);
    ConvertTexts();
  }
  std::string Option(uint32_t i) { return Read8(S + 1080 + 64 * i); }
  void SetOptions(const char* a, const char* b, const char* c, const char* d) {
    const char* texts[4] = {a, b, c, d};
    for (uint32_t i = 0; i < 4; ++i) PlaceText(S + 1080 + 64 * i, texts[i]);
  }
};

TEST_F(StorageRecordTest, SettersRequestTheirKindFromStepZero) {
  struct Case {
    PPCFunc* setter;
    uint32_t kind, step_word;
  };
  const Case cases[] = {{sub_82105848, 1, 4},  {sub_82105860, 2, 8},  {sub_821057B0, 3, 16},
                        {sub_82105890, 5, 20}, {sub_821058A8, 6, 24}, {sub_82105878, 7, 28},
                        {sub_821058C0, 8, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    for (uint32_t k = 4; k <= 48; k += 4) PlaceU32(S + k, 7);
    PlaceU32(S, 0);
    PlaceU8(S + 1416, 1);
    for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 1);
    Run(c.setter, S);
    EXPECT_EQ(U32(S), c.kind);
    EXPECT_EQ(U8(S + 1416), 0);
    for (uint32_t k = 4; k <= 48; k += 4) EXPECT_EQ(U32(S + k), k == c.step_word ? 0u : 7u) << k;
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U8(S + 2264 + i), c.kind == 3 ? 0 : 1) << i;
  }
}

TEST_F(StorageRecordTest, ProfileLoadSetterEmptiesTheSlotTextsAndFlags) {
  PlaceU32(S + 12, 9);
  uint32_t names[3];
  for (uint32_t i = 0; i < 3; ++i) {
    names[i] = Text8("NAME");
    PlaceU32(S + 1612 + 4 * i, names[i]);
    PlaceText(S + 1624 + 64 * i, "SLOT");
    PlaceU8(S + 2264 + i, 1);
    PlaceU8(S + 2267 + i, 1);
  }
  Run(sub_821057E8, S);
  EXPECT_EQ(U32(S), 4u);
  EXPECT_EQ(U32(S + 12), 0u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(U8(names[i]), 0);
    EXPECT_EQ(U8(S + 1624 + 64 * i), 0);
    EXPECT_EQ(U8(S + 2264 + i), 0);
    EXPECT_EQ(U8(S + 2267 + i), 0);
  }
}

TEST_F(StorageRecordTest, ImageSaveSetterTakesTheBufferAndHandsOnTheThumbnail) {
  const uint32_t image = Alloc(0x4000);
  const uint32_t receiver = Alloc(64);
  PlaceU32(S + 1468, receiver);
  On(0x820FA120, [image](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r4.u32, 0x400000);
    SetResult(c, image);
  });
  // The thumbnail object: slot 3 answers its data, slot 4 its size.
  const uint32_t object = Alloc(16), table = Alloc(32);
  PlaceU32(object, table);
  PlaceU32(table + 12, 0x82500100);
  PlaceU32(table + 16, 0x82500104);
  Returns(0x82500100, 0x40001000);
  Returns(0x82500104, 0x1234);
  Returns(0x82105480, object);
  PlaceU32(S + 36, 5);
  ctx.r4.u64 = 1;
  Run(sub_821055E8, S, 0x101u);
  ASSERT_EQ(Calls(0x82105480).size(), 1u);
  EXPECT_EQ(Calls(0x82105480)[0].u32(4), image + 0x3008);
  EXPECT_EQ(U32(S + 2356), image);
  EXPECT_EQ(U32(S + 2364), object);
  EXPECT_EQ(U32(receiver + 52), 0x40001000u);
  EXPECT_EQ(U32(receiver + 56), 0x1234u);
  EXPECT_EQ(U8(S + 2270), 1) << "the low byte of r4";
  EXPECT_EQ(U32(S + 36), 0u);
  EXPECT_EQ(U32(S), 9u);

  // Without a thumbnail the receiving record is left alone.
  PlaceU32(receiver + 52, 0xAAAA);
  Returns(0x82105480, 0);
  Run(sub_821055E8, S, 0u);
  EXPECT_EQ(U32(S + 2364), 0u);
  EXPECT_EQ(U32(receiver + 52), 0xAAAAu);
}

TEST_F(StorageRecordTest, PackageSettersCopyTheNameWithinTheFileNameField) {
  Returns(0x820FA120, 0x40000000);
  struct Case {
    PPCFunc* setter;
    uint32_t kind;
    std::string name, stored;
  };
  const std::string longest(41, 'N');
  const Case cases[] = {
      {sub_821056E0, 10, "SAVE0007", "SAVE0007"},
      {sub_82105748, 11, longest, longest},
      {sub_82105748, 11, longest + "TOO LONG", longest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t i = 0; i < 48; ++i) PlaceU8(S + 22344 + i, 0xEE);
    Run(c.setter, S, Text8(c.name));
    EXPECT_EQ(Read8(S + 22344), c.stored);
    EXPECT_EQ(U8(S + 22344 + 42), 0xEE) << "nothing past the field";
    EXPECT_EQ(U32(S), c.kind);
  }
  EXPECT_EQ(U32(S + 2356), 0x40000000u) << "kind 10 takes the image buffer";
}

TEST_F(StorageRecordTest, BackgroundLoadSetterKeepsItsParameters) {
  PlaceU32(S + 48, 14);
  Run(sub_82105780, S, 0x40010000u, 0xDEADu, 0x201u, 3u, 0x82500200u, 0x77u);
  EXPECT_EQ(U32(S + 2360), 0x40010000u);
  EXPECT_EQ(U32(S + 2344), 3u);
  EXPECT_EQ(U8(S + 2270), 1);
  EXPECT_EQ(U32(S + 22524), 0x82500200u);
  EXPECT_EQ(U32(S + 22528), 0x77u);
  EXPECT_EQ(U32(S + 48), 0u);
  EXPECT_EQ(U32(S), 12u);
}

TEST_F(StorageRecordTest, EightBitOptionsSetTheWaitOnlyForANonEmptyFirstOption) {
  struct Case {
    const char* first;
    uint8_t waiting_before, waiting_after;
    uint32_t count;
  };
  const Case cases[] = {{"", 0, 0, 2}, {"", 1, 1, 2}, {"YES", 0, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    PlaceU8(S + 1414, c.waiting_before);
    PlaceU32(S + 1432, 2);
    Run(sub_82105A18, S, Text8(c.first), Text8("NO"), Text8(""), Text8("BACK"));
    EXPECT_EQ(U8(S + 1414), c.waiting_after);
    EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1);
    EXPECT_EQ(U32(S + 1400), c.count);
    EXPECT_EQ(Option(0), c.first);
    EXPECT_EQ(Option(3), "BACK");
  }
}

TEST_F(StorageRecordTest, WideOptionsAreConvertedCountedAndWaitedFor) {
  SetOptions("OLD", "OLD", "OLD", "OLD");
  PlaceU8(S + 1414, 0);
  Run(sub_82105B30, S, Text16("YES"), 0u, Text16("NO"), 0u);
  EXPECT_EQ(Option(0), "YES");
  EXPECT_EQ(Option(1), "");
  EXPECT_EQ(Option(2), "NO");
  EXPECT_EQ(Option(3), "");
  EXPECT_EQ(U32(S + 1400), 2u);
  EXPECT_EQ(U8(S + 1414), 1);
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1);

  // One option replaced: the count is taken again over all four.
  Run(sub_82105C68, S, 0xFC000001u, Text16("MAYBE"));
  EXPECT_EQ(Option(1), "MAYBE") << "the low 26 bits of the index";
  EXPECT_EQ(U32(S + 1400), 3u);
  Run(sub_82105C68, S, 0u, 0u);
  EXPECT_EQ(Option(0), "");
  EXPECT_EQ(U32(S + 1400), 2u);
}

TEST_F(StorageRecordTest, QuestionTextJoinsItsPartsWithinTheField) {
  struct Case {
    std::string a;
    const char* b;
    const char* c;
    std::string expected;
  };
  const std::string full(1023, 'A');
  const std::string almost(1020, 'A');
  const Case cases[] = {
      {"TITLE", nullptr, nullptr, "TITLE"},
      {"TITLE", nullptr, "NAME", "TITLE NAME"},
      {"TITLE", "BODY", nullptr, "TITLE\n\nBODY"},
      {"TITLE", "BODY", "NAME", "TITLE\n\nBODY NAME"},
      {full, "BODY", "NAME", full},
      {almost, "BODY", "NAME", almost + "\n\nB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.size());
    PlaceU8(S + 1413, 0);
    for (uint32_t i = 0; i < 1040; ++i) PlaceU8(S + 52 + i, 0xEE);
    Run(sub_82105918, S, Text16(c.a), c.b ? Text16(c.b) : 0u, c.c ? Text16(c.c) : 0u);
    EXPECT_EQ(Read8(S + 52), c.expected);
    EXPECT_EQ(U8(S + 52 + 1024), 0xEE) << "nothing past the field";
    EXPECT_EQ(U8(S + 1413), 1);
  }
}

TEST_F(StorageRecordTest, ClearEmptiesTextAndOptions) {
  PlaceText(S + 52, "OLD QUESTION");
  SetOptions("A", "B", "C", "D");
  PlaceU8(S + 1414, 0);
  Run(sub_82105D30, S);
  EXPECT_EQ(Read8(S + 52), "");
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(Option(i), "");
  EXPECT_EQ(U32(S + 1400), 0u);
  EXPECT_EQ(U8(S + 1413), 1);
  EXPECT_EQ(U8(S + 1414), 0) << "an empty first option does not wait";
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1);
}

TEST_F(StorageRecordTest, ControllerMessageIsCopiedWithItsOptions) {
  const uint32_t message = Text16("INSERT DEVICE");
  const uint32_t options[4] = {Text16("RETRY"), Text16(""), Text16("CANCEL"), Text16("")};
  Returns(0x82363460, message);
  On(0x82363470, [options](PPCContext& c, uint8_t*) { SetResult(c, options[c.r4.u32 & 3]); });
  Run(sub_82105E78, S);
  EXPECT_EQ(Calls(0x82363460)[0].u32(3), kController);
  EXPECT_EQ(Read8(S + 52), "INSERT DEVICE");
  EXPECT_EQ(Option(0), "RETRY");
  EXPECT_EQ(Option(2), "CANCEL");
  EXPECT_EQ(U32(S + 1400), 2u);
  EXPECT_EQ(U8(S + 1414), 1);
  EXPECT_EQ(U8(S + 1413), 1);

  On(0x82363470, [options](PPCContext& c, uint8_t*) { SetResult(c, options[1]); });
  Run(sub_82105E78, S);
  EXPECT_EQ(U32(S + 1400), 0u);
  EXPECT_EQ(U8(S + 1414), 0);
}

TEST_F(StorageRecordTest, AnswerGoesToTheControllerWhileItAsks) {
  Quiet({0x82362FE8});
  PlaceU8(kController + 192, 0);
  PlaceU8(S + 1414, 1);
  Run(sub_82105D98, S, 2u);
  EXPECT_EQ(U32(S + 1432), 2u);
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1404)), -1);
  EXPECT_EQ(U8(S + 1414), 0);
  EXPECT_EQ(Calls(0x82362FE8).size(), 0u);

  PlaceU32(S + 1432, 0xFFFFFFFF);
  PlaceU8(kController + 192, 1);
  Run(sub_82105D98, S, 1u);
  ASSERT_EQ(Calls(0x82362FE8).size(), 1u);
  EXPECT_EQ(Calls(0x82362FE8)[0].u32(3), kController);
  EXPECT_EQ(Calls(0x82362FE8)[0].u32(4), 1u);
  EXPECT_EQ(U32(S + 1404), 1u);
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1) << "the manager's answer is untouched";
  EXPECT_EQ(U8(S + 1414), 1);
}

TEST_F(StorageRecordTest, ReadersHandOutAndTakeTheirFlags) {
  PlaceU8(S + 1413, 1);
  EXPECT_EQ(Run(sub_821058D8, S) & 0xFFFFFFFF, S + 52);
  EXPECT_EQ(Run(sub_821058D8, S) & 0xFFFFFFFF, 0u);
  PlaceU32(S + 1448, 1);
  EXPECT_EQ(Run(sub_82106050, S) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(Run(sub_82106050, S) & 0xFFFFFFFF, 0u);
  PlaceU32(S + 1076, 1);
  EXPECT_EQ(Run(sub_82105900, S) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(Run(sub_82105908, S, 0x04000002u) & 0xFFFFFFFF, S + 1080 + 128);
  PlaceU8(S + 1416, 1);
  EXPECT_EQ(Run(sub_82105DF8, S) & 0xFF, 1u);
  PlaceU8(S + 1418, 1);
  EXPECT_EQ(Run(sub_82105E70, S) & 0xFF, 1u);
  EXPECT_EQ(Run(sub_82106048, S) & 0xFFFFFFFF, S + 1336);
}

TEST_F(StorageRecordTest, PlayerNameIsKeptAndCopiedIntoTheProgressBlock) {
  WidenTexts();
  Quiet({0x820FB5A0});
  const uint32_t progress = Alloc(64);
  PlaceU32(kProgressWord, progress);
  Run(sub_82105E00, S, Text8("RACER"));
  EXPECT_EQ(Read8(S + 2008), "RACER");
  EXPECT_EQ(U8(S + 1417), 1);
  ASSERT_EQ(Calls(0x820FB5A0).size(), 1u);
  EXPECT_EQ(Calls(0x820FB5A0)[0].u32(3), progress);
  EXPECT_EQ(Read16(Calls(0x820FB5A0)[0].u32(4)), "RACER");
  ASSERT_EQ(Calls(0x82361D08).size(), 1u);
  EXPECT_EQ(Calls(0x82361D08)[0].u32(5), 9u);

  // From a UTF-16 name.
  PlaceU8(S + 1417, 0);
  Run(sub_82106160, Text16("DRIVER"), S);
  EXPECT_EQ(Read8(S + 2008), "DRIVER");
  EXPECT_EQ(U8(S + 1417), 1);
  EXPECT_EQ(Read16(Calls(0x820FB5A0)[1].u32(4)), "DRIVER");
}

TEST_F(StorageRecordTest, DeviceCheckAsksOnlyForASelectedDevice) {
  struct Case {
    uint8_t storage_off;
    uint32_t device, data_answer, expected;
    size_t asked;
  };
  const Case cases[] = {{0, 0, 0, 1, 0}, {1, 7, 1, 1, 0}, {0, 7, 0, 1, 1}, {0, 7, 1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device * 10 + c.data_answer);
    Returns(0x825AF1B8, c.data_answer);
    Returns(0x825AF6C0, 1617);
    PlaceU8(kStorageOff, c.storage_off);
    PlaceU32(S + 22388, c.device);
    EXPECT_EQ(Run(sub_82106280, S) & 0xFFFFFFFF, c.expected);
    ASSERT_EQ(Calls(0x825AF1B8).size(), c.asked);
    if (c.asked) {
      EXPECT_EQ(Calls(0x825AF1B8)[0].u32(3), 7u);
      EXPECT_EQ(Calls(0x825AF6C0).size(), c.data_answer != 0 ? 1u : 0u);
    }
  }
  Run(sub_82106270, S);
  EXPECT_EQ(U32(S + 22388), 0u);
}

TEST_F(StorageRecordTest, NewestSlotIsTheUsableOneWithTheGreatestOrdering) {
  struct Case {
    uint8_t present[3], damaged[3];
    uint32_t order[3];
    uint32_t expected;
  };
  const Case cases[] = {
      {{0, 1, 1}, {0, 0, 0}, {9, 5, 5}, 1},            // equal values keep the lower slot
      {{1, 1, 1}, {0, 1, 1}, {1, 9, 9}, 0},            // the others are damaged
      {{0, 0, 0}, {0, 0, 0}, {1, 2, 3}, 0},            // none usable
      {{1, 1, 1}, {0, 0, 0}, {0x80000000u, 2, 3}, 0},  // compared unsigned
      {{1, 0, 1}, {0, 0, 0}, {4, 9, 5}, 2},
  };
  for (const Case& c : cases) {
    for (uint32_t i = 0; i < 3; ++i) {
      PlaceU8(S + 2264 + i, c.present[i]);
      PlaceU8(S + 2267 + i, c.damaged[i]);
      PlaceU32(S + 75376 + 7032 * i, c.order[i]);
    }
    EXPECT_EQ(Run(sub_82106068, S) & 0xFFFFFFFF, c.expected);
  }
}

}  // namespace
