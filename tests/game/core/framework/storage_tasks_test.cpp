// The framework's storage tasks step by step: the marker package and its writer, the device
// choice, the settings reset, the menu of four tasks, the image load, the delete and the main
// side of the background load.
#include <gtest/gtest.h>

#include <string>

#include "game/core/framework/framework_fixture.h"
#include "game/core/storage_system.h"
#include "rex/kernel/critical_section.h"

namespace {

using namespace framework_test;

constexpr uint32_t S = storage::kStorageSystem.address();
constexpr uint32_t kController = S + storage::kManager;
constexpr uint32_t G = 0x828465E0;
constexpr uint32_t kActiveUser = 0x828B9F5B;
constexpr uint32_t kStorageOff = 0x828B9F5E;
constexpr uint32_t kEmpty = 0x82010E58;
constexpr uint32_t kSaveRoot = 0x820134FC;
constexpr uint32_t kTextBase = 0x83000000;  // message-table entry i at kTextBase + 0x100 * i
constexpr uint32_t kWorker = 0x4321;
constexpr uint32_t kMarkerThread = 0x4444;
constexpr uint32_t kEvent = 0xE100;
constexpr uint32_t kFile = 0xF100;

class StorageTasksTest : public FrameworkTest {
 protected:
  StorageTasksTest() {
    ConvertTexts();
    PlaceU8(kEmpty, 0);
    for (uint32_t i = 0; i < 77; ++i) {
      PlaceU32(S + 74932 + 4 * i, kTextBase + 0x100 * i);
      PlaceText16(kTextBase + 0x100 * i, "E" + std::to_string(i));
    }
    Run(__imp__RtlInitializeCriticalSection, S + 22488);
    PlaceU32(S + 22516, kWorker);
    PlaceU8(kActiveUser, 1);
    PlaceU8(kStorageOff, 0);
    PlaceU32(S + 1432, 0xFFFFFFFF);
    Returns(0x82362F20, 1);  // the controller is idle
    Quiet({0x82362FC0, 0x825AEE00, 0x825AED30, 0x823630A0, 0x82363348, 0x825AF010});
  }
  uint32_t Entry(uint32_t i) const { return kTextBase + 0x100 * i; }
  uint32_t Step(PPCFunc* task, uint32_t word) {
    Run(task, S);
    return U32(S + word);
  }
  uint32_t Step(PPCFunc* task, uint32_t word, uint32_t from) {
    PlaceU32(S + word, from);
    return Step(task, word);
  }
  void Answer(int32_t a) {
    PlaceU8(S + 1414, 0);
    PlaceU32(S + 1432, static_cast<uint32_t>(a));
  }
  std::string Question() { return Read8(S + 52); }
  std::string Option(uint32_t i) { return Read8(S + 1080 + 64 * i); }
};

// --- Kind 1
// ---------------------------------------------------------------------------------------

TEST_F(StorageTasksTest, MarkerTaskStartsTheWriterOnceTheControllerIsIdle) {
  constexpr uint32_t w = 4;
  EXPECT_EQ(Step(sub_8210FFD0, w, 0), 1u);
  EXPECT_EQ(Step(sub_8210FFD0, w), 2u);
  EXPECT_EQ(U32(S + 1076), 1u);
  ASSERT_EQ(Calls(0x823630A0).size(), 1u);
  EXPECT_EQ(Calls(0x823630A0)[0].u32(3), kController);

  Returns(0x82362F20, 0);
  PlaceU8(kStorageOff, 1);
  EXPECT_EQ(Step(sub_8210FFD0, w), 2u) << "busy controller";
  EXPECT_EQ(U32(S + 1076), 0u) << "storage off drops the activity word";

  Returns(0x82362F20, 1);
  Returns(0x825AF158, kMarkerThread);
  PlaceU8(S + 1412, 1);
  EXPECT_EQ(Step(sub_8210FFD0, w), 3u);
  EXPECT_EQ(U8(S + 1412), 0);
  EXPECT_EQ(U32(S + 1076), 1u);
  const GuestCall& create = Calls(0x825AF158)[0];
  EXPECT_EQ(create.u32(5), 0x8210FFA8u);
  EXPECT_EQ(create.u32(6), S);
  EXPECT_EQ(create.u32(7), 4u);
  EXPECT_EQ(U32(S + 22520), kMarkerThread);
  EXPECT_EQ(Calls(0x825AF010)[0].u32(3), kMarkerThread);
  EXPECT_EQ(Calls(0x825AF010)[0].u32(4), 5u);
  EXPECT_EQ(Calls(0x825AEE00)[0].u32(3), kMarkerThread);

  EXPECT_EQ(Step(sub_8210FFD0, w), 3u) << "the writer ends step 3";
  EXPECT_EQ(Step(sub_8210FFD0, w, 4), 8u);
  EXPECT_EQ(Calls(0x825AED30).back().u32(3), kMarkerThread);
  EXPECT_EQ(U32(S + 22520), 0u);
  EXPECT_EQ(U32(S + 1076), 0u);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_8210FFD0, w), 8u);
  EXPECT_EQ(U8(S + 1416), 1);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_8210FFD0, w, 9), 9u);
  EXPECT_EQ(U8(S + 1416), 0) << "beyond step 8 nothing runs";
}

TEST_F(StorageTasksTest, MarkerTaskWithoutAThreadStillWaitsInStepThree) {
  Returns(0x825AF158, 0);
  EXPECT_EQ(Step(sub_8210FFD0, 4, 2), 3u);
  EXPECT_EQ(Calls(0x825AEE00).size(), 0u);
}

TEST_F(StorageTasksTest, MarkerTaskNoticeStepsWaitForTheirAnswer) {
  constexpr uint32_t w = 4;
  PlaceU8(G + 58, 1);
  Answer(0);
  PlaceText(S + 52, "OLD");
  EXPECT_EQ(Step(sub_8210FFD0, w, 5), 5u);
  EXPECT_EQ(Question(), "") << "answer 0 clears and stays";
  Answer(1);
  EXPECT_EQ(Step(sub_8210FFD0, w), 8u);
  EXPECT_EQ(U8(G + 58), 0);

  EXPECT_EQ(Step(sub_8210FFD0, w, 6), 7u);
  EXPECT_EQ(Question(), "E19\n\nE20 E21");
  EXPECT_EQ(U8(S + 1418), 1);
  EXPECT_EQ(Option(0), "E12");
  EXPECT_EQ(U32(S + 1400), 1u);
  EXPECT_EQ(U8(S + 1414), 1);
  EXPECT_EQ(Step(sub_8210FFD0, w), 7u) << "waiting";
  Answer(3);
  EXPECT_EQ(Step(sub_8210FFD0, w), 7u);
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1) << "the unknown answer is consumed";
  Answer(0);
  EXPECT_EQ(Step(sub_8210FFD0, w), 8u);
  EXPECT_EQ(U8(S + 1418), 0);
}

TEST_F(StorageTasksTest, MarkerWriterWritesOnTheControllersDevice) {
  const uint32_t table = Alloc(128);
  PlaceU32(kController, table);
  PlaceU32(table + 80, 0x82500300);
  Returns(0x82500300, 0x77);
  Returns(0x82104B80, 1);
  On(0x825AEF80, [](PPCContext& c, uint8_t* b) {
    rex::StoreU32(b, c.r4.u32, 259);
    SetResult(c, 1);
  });
  Quiet({0x825AF4D8});
  PlaceU32(S + 22520, kMarkerThread);
  PlaceU32(S + 4, 3);
  Run(sub_8210FFA8, S);
  ASSERT_EQ(Calls(0x82104B80).size(), 1u);
  EXPECT_EQ(Calls(0x82104B80)[0].u32(3), S);
  EXPECT_EQ(Calls(0x82104B80)[0].u32(4), 0x77u);
  EXPECT_EQ(Calls(0x825AEF80)[0].u32(3), kMarkerThread);
  EXPECT_EQ(Calls(0x825AF4D8)[0].u32(3), 259u);
  EXPECT_EQ(U32(S + 4), 4u);

  Returns(0x82500300, 0);
  Run(sub_82104D60, S);
  EXPECT_EQ(Calls(0x82104B80).size(), 1u) << "no device: nothing is written";
  EXPECT_EQ(Calls(0x825AF4D8).size(), 2u);
}

TEST_F(StorageTasksTest, MarkerPackageIsCreatedWrittenAndClosed) {
  PlaceBytes(0x820134B8, "mark\0\0", 6);
  PlaceText(0x820134C0, "marker00000000");
  PlaceText16(0x820134D0, "Marker");
  PlaceText(0x820134B0, "%s:\\%s");
  const uint8_t data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  PlaceBytes(0x8201349C, data, 20);
  uint32_t record_type = 0, record_device = 0;
  std::string record_name, record_file, written;
  On(0x825AF168, [&](PPCContext& c, uint8_t*) {
    record_device = U32(c.r5.u32);
    record_type = U32(c.r5.u32 + 4);
    record_name = Read16(c.r5.u32 + 8);
    record_file = Read8(c.r5.u32 + 264);
    SetResult(c, 0);
  });
  Returns(0x825AF1B0, 0);
  Returns(0x825AF2F0, kFile);
  On(0x825AF1C8, [&](PPCContext& c, uint8_t* b) {
    written.assign(reinterpret_cast<const char*>(b + c.r4.u32), c.r5.u32);
    SetResult(c, 1);
  });
  Returns(0x825AF190, 0);
  EXPECT_EQ(Run(sub_82104B80, S, 0x66u) & 0xFFFFFFFF, 1u);
  EXPECT_EQ(Calls(0x825AF1B0)[0].u32(3), 0x66u);
  EXPECT_EQ(record_device, 0x66u);
  EXPECT_EQ(record_type, 3u);
  EXPECT_EQ(record_name, "Marker");
  EXPECT_EQ(record_file, "marker00000000");
  const GuestCall& create = Calls(0x825AF168)[0];
  EXPECT_EQ(create.u32(3), 1u);
  EXPECT_EQ(Read8(create.u32(4)), "mark");
  EXPECT_EQ(create.u32(6), 2u);
  EXPECT_EQ(create.u32(9), 0u);
  const GuestCall& file = Calls(0x825AF2F0)[0];
  EXPECT_EQ(Read8(file.u32(3)), "mark:\\marker00000000");
  EXPECT_EQ(file.u32(4), 0x10000000u);
  EXPECT_EQ(file.u32(5), 7u);
  EXPECT_EQ(file.u32(7), 2u);
  EXPECT_EQ(file.u32(8), 0x80u);
  ASSERT_EQ(written.size(), 32u);
  EXPECT_EQ(std::string(written.data(), 20), std::string(reinterpret_cast<const char*>(data), 20));
  EXPECT_EQ(written.substr(20), std::string(12, '\0'));
  EXPECT_EQ(Calls(0x825AED30)[0].u32(3), kFile);
  EXPECT_EQ(Read8(Calls(0x825AF190)[0].u32(3)), "mark");

  struct Failure {
    uint32_t state, create, file, close;
    size_t closes;
  };
  const Failure failures[] = {
      {1, 0, kFile, 0, 0}, {0, 5, kFile, 0, 0}, {0, 0, 0xFFFFFFFF, 0, 1}, {0, 0, kFile, 5, 2}};
  for (const Failure& f : failures) {
    Returns(0x825AF1B0, f.state);
    Returns(0x825AF168, f.create);
    Returns(0x825AF2F0, f.file);
    Returns(0x825AF190, f.close);
    const size_t closes_before = Calls(0x825AF190).size();
    EXPECT_EQ(Run(sub_82104B80, S, 0x66u) & 0xFFFFFFFF, 0u);
    EXPECT_EQ(Calls(0x825AF190).size() - closes_before, f.closes == 2 ? 1u : 0u)
        << "the package stays open when the file fails";
  }
}

// --- Kind 5
// ---------------------------------------------------------------------------------------

TEST_F(StorageTasksTest, DeviceChoiceAsksAndHandsOverToTheProfileSave) {
  constexpr uint32_t w = 20;
  struct Case {
    uint8_t flag;
    uint32_t step, first, second, mode;
  };
  for (const Case& c : {Case{0, 2, 22, 23, 1}, Case{1, 3, 25, 26, 0}}) {
    SCOPED_TRACE(c.flag);
    PlaceU8(G + 58, c.flag);
    EXPECT_EQ(Step(sub_82110E48, w, 0), 1u);
    EXPECT_EQ(Step(sub_82110E48, w), c.step);
    EXPECT_EQ(Question(), "E" + std::to_string(c.first) + "\n\nE" + std::to_string(c.second));
    EXPECT_EQ(Option(0), "E10");
    EXPECT_EQ(Option(1), "E11");
    EXPECT_EQ(Step(sub_82110E48, w), c.step) << "no answer yet";
    Answer(0);
    EXPECT_EQ(Step(sub_82110E48, w), 4u);
    const GuestCall& choice = Calls(0x82363348).back();
    EXPECT_EQ(choice.u32(3), kController);
    EXPECT_EQ(choice.u32(4), c.mode);
    EXPECT_EQ(choice.u32(5), 0u);
    EXPECT_EQ(choice.u32(6), c.mode);
    Answer(1);
    EXPECT_EQ(Step(sub_82110E48, w, c.step), 6u);
  }

  // The controller's outcome.
  struct Outcome {
    uint32_t failed, kept;
    uint32_t step;
    uint8_t flag;
  };
  for (const Outcome& o : {Outcome{3, 0, 6, 0xEE}, Outcome{0, 1, 5, 1}, Outcome{0, 0, 5, 0}}) {
    SCOPED_TRACE(o.failed * 10 + o.kept);
    PlaceU8(G + 58, 0xEE);
    PlaceU32(kController + 20, o.failed);
    PlaceU32(kController + 24, o.kept);
    PlaceU32(S + 1452, 9);
    PlaceU32(S + 1456, 9);
    for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 1);
    PlaceU32(S, 5);
    PlaceU32(S + 16, 9);
    PlaceU8(S + 1416, 1);
    EXPECT_EQ(Step(sub_82110E48, w, 4), o.step);
    EXPECT_EQ(U8(G + 58), o.flag);
    if (o.step == 5) {
      EXPECT_EQ(U8(S + 1419), o.kept);
      EXPECT_EQ(U32(S + 1452), o.kept ? 9u : 0u);
      for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(U8(S + 2264 + i), 0);
      EXPECT_EQ(U32(S), 3u);
      EXPECT_EQ(U32(S + 16), 0u);
      EXPECT_EQ(U8(S + 1416), 0);
    } else {
      EXPECT_EQ(U32(S), 5u);
    }
  }
  Returns(0x82362F20, 0);
  EXPECT_EQ(Step(sub_82110E48, w, 4), 4u) << "busy controller";
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_82110E48, w, 5), 5u);
  EXPECT_EQ(Step(sub_82110E48, w, 6), 6u);
  EXPECT_EQ(U8(S + 1416), 1);
}

// --- Kinds 7 and 8
// --------------------------------------------------------------------------------

TEST_F(StorageTasksTest, SettingsResetAsksAndHandsOverToTheProfileStart) {
  constexpr uint32_t w = 28;
  EXPECT_EQ(Step(sub_821110F0, w, 0), 1u);
  EXPECT_EQ(Question(), "E33");
  EXPECT_EQ(Option(1), "E11");
  EXPECT_EQ(U32(S + 1448), 1u);
  EXPECT_EQ(U8(S + 1413), 1);
  Answer(2);
  EXPECT_EQ(Step(sub_821110F0, w), 1u);
  Answer(0);
  EXPECT_EQ(Step(sub_821110F0, w), 2u);
  PlaceU32(S, 7);
  EXPECT_EQ(Step(sub_821110F0, w), 2u);
  EXPECT_EQ(U8(G + 54), 1);
  EXPECT_EQ(U8(G + 55), 1);
  EXPECT_EQ(U8(G + 47), 90);
  EXPECT_EQ(U8(G + 48), 90);
  EXPECT_EQ(U32(S + 8), 4u);
  EXPECT_EQ(U32(S), 2u);
  Answer(1);
  EXPECT_EQ(Step(sub_821110F0, w, 1), 3u);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_821110F0, w, 40), 3u);
  EXPECT_EQ(U8(S + 1416), 1);
}

TEST_F(StorageTasksTest, MenuAnswersStartTheFirstFourKinds) {
  constexpr uint32_t w = 32;
  PlaceText(0x82014578, "MENU");
  const char* options[4] = {"ONE", "TWO", "THREE", "FOUR"};
  const uint32_t addresses[4] = {0x8201452C, 0x8201453C, 0x82014550, 0x82014564};
  for (uint32_t i = 0; i < 4; ++i) PlaceText(addresses[i], options[i]);
  EXPECT_EQ(Step(sub_82110C28, w, 0), 1u);
  EXPECT_EQ(Step(sub_82110C28, w), 2u);
  EXPECT_EQ(Question(), "MENU");
  EXPECT_EQ(Option(3), "FOUR");
  EXPECT_EQ(U32(S + 1400), 4u);
  EXPECT_EQ(Step(sub_82110C28, w), 2u) << "waiting";

  struct Case {
    int32_t answer;
    uint32_t kind, word;
  };
  for (const Case& c : {Case{0, 1, 4}, Case{1, 2, 8}, Case{2, 3, 16}, Case{3, 4, 12}}) {
    SCOPED_TRACE(c.answer);
    PlaceU32(S, 8);
    PlaceU32(S + c.word, 9);
    PlaceU8(S + 1416, 1);
    for (uint32_t i = 0; i < 6; ++i) PlaceU8(S + 2264 + i, 1);
    if (c.answer == 3) {
      for (uint32_t i = 0; i < 3; ++i) PlaceU32(S + 1612 + 4 * i, Alloc(16));
    }
    Answer(c.answer);
    EXPECT_EQ(Step(sub_82110C28, w, 2), 3u);
    EXPECT_EQ(U32(S), c.kind);
    EXPECT_EQ(U32(S + c.word), 0u);
    EXPECT_EQ(U8(S + 1416), 0);
    EXPECT_EQ(U8(S + 2264), c.answer >= 2 ? 0 : 1);
  }
  Answer(7);
  EXPECT_EQ(Step(sub_82110C28, w, 2), 2u);
  EXPECT_EQ(static_cast<int32_t>(U32(S + 1432)), -1) << "consumed";
  EXPECT_EQ(Step(sub_82110C28, w, 9), 3u);
  EXPECT_EQ(U8(S + 1416), 1);
}

// --- Kind 10
// --------------------------------------------------------------------------------------

class ImageLoadTest : public StorageTasksTest {
 protected:
  ImageLoadTest() {
    PlaceText(0x82014518, "save:\\");
    PlaceText(S + 22344, "SAVE0003");
    PlaceU32(S + 22388, 0x55);
    PlaceU32(S + 2356, 0x40000000);
    Returns(0x8210FCF8, Entry(5));
    Returns(0x825AE968, kEvent);
    Returns(0x825AED68, 0);
    Returns(0x825AF2F0, kFile);
    Returns(0x825AF500, 1);
    Returns(0x825AF7E0, 1);
    Returns(0x825AF6C0, 0);
    Quiet({0x825AF168, 0x825AF190});
  }
};

TEST_F(ImageLoadTest, PackageIsOpenedReadAndClosed) {
  constexpr uint32_t w = 40;
  EXPECT_EQ(Step(sub_82110540, w, 0), 1u);
  EXPECT_EQ(U8(S + 1424), 1);
  EXPECT_EQ(Step(sub_82110540, w), 2u);
  EXPECT_EQ(Step(sub_82110540, w), 3u);
  EXPECT_EQ(Question(), "E5");
  EXPECT_EQ(Calls(0x8210FCF8)[0].u32(4), 0x82014524u);
  EXPECT_EQ(U32(S + 22080), 0x55u);
  EXPECT_EQ(U32(S + 22084), 1u);
  EXPECT_EQ(U32(S + 22412), kEvent);
  const GuestCall& open = Calls(0x825AF168)[0];
  EXPECT_EQ(open.u32(3), 1u);
  EXPECT_EQ(open.u32(4), kSaveRoot);
  EXPECT_EQ(open.u32(5), S + 22080);
  EXPECT_EQ(open.u32(6), 3u);
  EXPECT_EQ(open.u32(9), S + 22400);

  Returns(0x825AED68, 997);
  EXPECT_EQ(Step(sub_82110540, w), 3u);
  Returns(0x825AED68, 0);
  EXPECT_EQ(Step(sub_82110540, w), 4u);
  Returns(0x825AF500, 0);
  Returns(0x825AF6C0, 997);
  EXPECT_EQ(Step(sub_82110540, w), 5u) << "a pending read";
  const GuestCall& file = Calls(0x825AF2F0)[0];
  EXPECT_EQ(Read8(file.u32(3)), "save:\\SAVE0003");
  EXPECT_EQ(file.u32(8), 0x40000080u);
  const GuestCall& read = Calls(0x825AF500)[0];
  EXPECT_EQ(read.u32(3), kFile);
  EXPECT_EQ(read.u32(4), 0x40000000u);
  EXPECT_EQ(read.u32(5), 0x400000u);
  EXPECT_EQ(read.u32(7), S + 22428);
  EXPECT_EQ(U32(S + 22444), kEvent);

  Returns(0x825AF7E0, 0);
  Returns(0x825AF6C0, 996);
  EXPECT_EQ(Step(sub_82110540, w), 5u);
  Returns(0x825AF7E0, 1);
  EXPECT_EQ(Step(sub_82110540, w), 6u);
  EXPECT_EQ(Calls(0x825AF7E0).back().u32(6), 0u) << "polled without waiting";
  EXPECT_EQ(Step(sub_82110540, w), 7u);
  EXPECT_EQ(U32(S + 22480), 0u);
  EXPECT_EQ(Calls(0x825AF190)[0].u32(4), S + 22400);
  EXPECT_EQ(U32(S + 22412), 0u) << "the record's event is gone";
  Returns(0x825AED68, 997);
  EXPECT_EQ(Step(sub_82110540, w), 7u);
  Returns(0x825AED68, 0);
  EXPECT_EQ(Step(sub_82110540, w), 9u);
  EXPECT_EQ(U32(S + 22468), 0u);
  EXPECT_EQ(Step(sub_82110540, w), 11u);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_82110540, w), 11u);
  EXPECT_EQ(U8(S + 1416), 1);
  EXPECT_EQ(U8(S + 1424), 1);
}

TEST_F(ImageLoadTest, FailuresEndWithTheFailureQuestion) {
  constexpr uint32_t w = 40;
  struct Case {
    const char* what;
    uint32_t from, open, file, read, error, poll;
  };
  const Case cases[] = {
      {"package not opened", 3, 1617, kFile, 1, 0, 1},
      {"file missing", 4, 0, 0xFFFFFFFF, 1, 0, 1},
      {"read refused", 4, 0, kFile, 0, 38, 1},
      {"read failed", 5, 0, kFile, 1, 38, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlaceU8(S + 1424, 1);
    Returns(0x825AED68, c.open);
    Returns(0x825AF2F0, c.file);
    Returns(0x825AF500, c.read);
    Returns(0x825AF6C0, c.error);
    Returns(0x825AF7E0, c.poll);
    EXPECT_EQ(Step(sub_82110540, w, c.from), 6u);
    EXPECT_EQ(U8(S + 1424), 0);
    Returns(0x825AED68, 0);
    EXPECT_EQ(Step(sub_82110540, w), 7u);
    EXPECT_EQ(Step(sub_82110540, w), 8u);
    EXPECT_EQ(Question(), "E68");
    EXPECT_EQ(Option(0), "E8");
    EXPECT_EQ(U32(S + 1400), 1u);
    EXPECT_EQ(U8(S + 1414), 1);
    EXPECT_EQ(Step(sub_82110540, w), 8u);
    Answer(0);
    EXPECT_EQ(Step(sub_82110540, w), 10u);
    EXPECT_EQ(Step(sub_82110540, w), 11u);
    EXPECT_EQ(U8(S + 1424), 0);
  }
  EXPECT_EQ(Step(sub_82110540, w, 30), 11u);
}

// --- Kind 11
// --------------------------------------------------------------------------------------

TEST_F(StorageTasksTest, DeleteAsksDeletesAndAsksAgainAfterAFailure) {
  constexpr uint32_t w = 44;
  PlaceU32(S + 22388, 0x55);
  PlaceU32(S + 2336, 5);
  EXPECT_EQ(Step(sub_821102C0, w, 0), 1u);
  EXPECT_EQ(Question(), "E70");
  EXPECT_EQ(U32(S + 1448), 1u);
  EXPECT_EQ(U8(S + 1424), 1);
  EXPECT_EQ(U32(S + 2336), 0u);
  Answer(0);
  EXPECT_EQ(Step(sub_821102C0, w), 2u);
  Returns(0x825AF188, 0);
  EXPECT_EQ(Step(sub_821102C0, w), 6u);
  const GuestCall& del = Calls(0x825AF188)[0];
  EXPECT_EQ(del.u32(3), 1u);
  EXPECT_EQ(del.u32(4), S + 22080);
  EXPECT_EQ(del.u32(5), 0u);
  EXPECT_EQ(U32(S + 22080), 0x55u);
  EXPECT_EQ(U32(S + 22084), 1u);

  Returns(0x825AF188, 5);
  EXPECT_EQ(Step(sub_821102C0, w, 2), 4u);
  EXPECT_EQ(Step(sub_821102C0, w), 5u);
  EXPECT_EQ(Question(), "E47");
  Answer(1);
  EXPECT_EQ(Step(sub_821102C0, w), 0u) << "asks the first question again";
  Answer(1);
  EXPECT_EQ(Step(sub_821102C0, w, 1), 4u) << "answered no: the second question, no delete";
  EXPECT_EQ(Calls(0x825AF188).size(), 1u) << "the failed delete only";
  Answer(0);
  EXPECT_EQ(Step(sub_821102C0, w, 5), 6u);
  EXPECT_EQ(U8(S + 1424), 0);
  PlaceU8(S + 1424, 1);
  EXPECT_EQ(Step(sub_821102C0, w, 3), 6u);
  EXPECT_EQ(U8(S + 1424), 0);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_821102C0, w, 12), 6u);
  EXPECT_EQ(U8(S + 1416), 1);
}

// --- Kind 12
// --------------------------------------------------------------------------------------

TEST_F(StorageTasksTest, BackgroundLoadResumesTheWorkerTwiceAndEnds) {
  constexpr uint32_t w = 48;
  Returns(0x8210FCF8, Entry(5));
  PlaceU32(S + 2336, 7);
  PlaceU32(S + 2352, 7);
  EXPECT_EQ(Step(sub_82110AA0, w, 0), 1u);
  EXPECT_EQ(U8(S + 1424), 1);
  EXPECT_EQ(U32(S + 2336), 0u);
  EXPECT_EQ(U32(S + 2352), 0u);
  EXPECT_EQ(Step(sub_82110AA0, w), 2u);
  ASSERT_EQ(Calls(0x825AEE00).size(), 1u);
  EXPECT_EQ(Calls(0x825AEE00)[0].u32(3), kWorker);
  for (uint32_t state : {2u, 3u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 15u}) {
    EXPECT_EQ(Step(sub_82110AA0, w, state), state);
  }
  EXPECT_EQ(Calls(0x825AEE00).size(), 1u);

  PlaceU8(kStorageOff, 1);
  EXPECT_EQ(Step(sub_82110AA0, w, 4), 4u) << "storage off: stays";
  PlaceU8(kStorageOff, 0);
  EXPECT_EQ(Step(sub_82110AA0, w, 4), 5u);
  EXPECT_EQ(Question(), "E5");
  EXPECT_EQ(Calls(0x825AEE00).size(), 2u);

  PlaceU32(S + 1076, 1);
  EXPECT_EQ(Step(sub_82110AA0, w, 12), 14u);
  EXPECT_EQ(U32(S + 1076), 0u);
  EXPECT_EQ(U8(S + 1424), 1);
  PlaceU32(S + 1076, 1);
  EXPECT_EQ(Step(sub_82110AA0, w, 13), 14u);
  EXPECT_EQ(U8(S + 1424), 0);
  PlaceU8(S + 1416, 0);
  EXPECT_EQ(Step(sub_82110AA0, w), 14u);
  EXPECT_EQ(U8(S + 1416), 1);
}

}  // namespace
