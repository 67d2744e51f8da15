// Storage start-up: the whole sequence in one call when the manager is ready, waiting without
// repeating earlier steps, the finished states, the text slots and the worker thread.
#include <gtest/gtest.h>

#include "game/core/main_loop/storage_fixture.h"

namespace {

using namespace core_test;

constexpr uint32_t kWorkerHandle = 0x00ABC000;

class StorageStartupTest : public StorageTest {
 protected:
  StorageStartupTest() {
    Quiet({0x8236BB20, 0x82361BD8, 0x82361F50, 0x820905D8, 0x82363348, 0x82363B18, 0x825AF010,
           0x82362F48, 0x82362F58, 0x82362F68, 0x82360600, 0x82360610, 0x82362F78, 0x82362F88});
    Returns(0x8236BB20, 1);
    Returns(0x82363B18, Alloc(64));
    Returns(0x825AF158, kWorkerHandle);
    // Each lookup answers with its id string's address + 1, so the slot shows which key it got.
    On(0x8210FCF8, [](PPCContext& c, uint8_t*) { c.r3.u64 = c.r4.u32 + 1; });
    PlaceU32(S + 1428, 1);
  }
  uint32_t Step() {
    ctx.r3.u64 = S;
    sub_82116440(ctx, base());
    return ctx.r3.u32;
  }
  uint32_t Slot(uint32_t s) const { return U32(S + 74932 + 4 * s); }
};

TEST_F(StorageStartupTest, ReadyManagerFinishesEverythingInOneCall) {
  PlaceU32(S + 74932 + 4 * 36, 0x5EED);
  PlaceU32(0x82000B30, 0x3F800000);
  PlaceU8(S + 1420, 1);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(S + 1428), 28u);
  EXPECT_EQ(Slot(0), 0x82016AB0u + 1);
  EXPECT_EQ(Slot(17), 0x8201696Cu + 1);
  EXPECT_EQ(Slot(47), 0x82016950u + 1) << "key 18 goes to slot 47";
  EXPECT_EQ(Slot(18), 0x8201693Cu + 1) << "key 19 goes to slot 18";
  EXPECT_EQ(Slot(35), 0x820167BCu + 1) << "key 36";
  EXPECT_EQ(Slot(36), 0x5EEDu) << "slot 36 is not written";
  EXPECT_EQ(Slot(37), 0x820167A4u + 1);
  EXPECT_EQ(Slot(46), 0x820166E8u + 1);
  EXPECT_EQ(Slot(48), 0x820166D0u + 1) << "key 47";
  EXPECT_EQ(Slot(77), 0x82016470u + 1);
  EXPECT_EQ(U32(0x828217A4), 0x3F800000u);
  EXPECT_EQ(U32(0x828217A8), 0x3F800000u);
  EXPECT_EQ(U8(0x828217A0), 1);
  EXPECT_EQ(U32(S + 2336), 0xFFFFFFFFu);
  EXPECT_EQ(U32(S + 1404), 0xFFFFFFFFu);
  // The first device operation ran and cleared its request.
  ASSERT_EQ(Calls(0x82363348).size(), 1u);
  EXPECT_EQ(Calls(0x82363348)[0].u32(4), 1u);
  EXPECT_EQ(U8(S + 1420), 0);
  // The content records.
  const uint32_t m = MGR;
  EXPECT_EQ(U32(m + 35568 + 88), 0xC0u);
  EXPECT_EQ(U32(m + 35568 + 92), 21096u);
  EXPECT_EQ(U32(m + 35568 + 96), Slot(1));
  EXPECT_EQ(U32(m + 35676 + 4), m + 35568);
  EXPECT_EQ(U32(m + 35552 + 8), S + 1472);
  EXPECT_EQ(U32(m + 35552 + 12), 0x10000u);
  EXPECT_EQ(U32(m + 35692), S + 75244);
  // The worker: lock initialised, thread created suspended on the storage record, bound to 5.
  EXPECT_EQ(U32(S + 22488 + 16), 0xFFFFFFFFu);
  ASSERT_EQ(Calls(0x825AF158).size(), 1u);
  EXPECT_EQ(Calls(0x825AF158)[0].u32(5), 0x82110A80u);
  EXPECT_EQ(Calls(0x825AF158)[0].u32(6), S);
  EXPECT_EQ(Calls(0x825AF158)[0].u32(7), 4u);
  EXPECT_EQ(U32(S + 22516), kWorkerHandle);
  ASSERT_EQ(Calls(0x825AF010).size(), 1u);
  EXPECT_EQ(Calls(0x825AF010)[0].u32(4), 5u);
}

TEST_F(StorageStartupTest, WaitsInStateTwoAndFiveWithoutRepeatingEarlierSteps) {
  Returns(0x8236BB20, 0);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(S + 1428), 2u);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(Calls(0x8259D2A0).size(), 0u);  // no double: the strings came from the C runtime
  Returns(0x8236BB20, 1);
  Returns(0x82362F20, 0);
  EXPECT_EQ(Step(), 0u);
  EXPECT_EQ(U32(S + 1428), 5u);
  EXPECT_EQ(Calls(0x82363348).size(), 0u) << "no device operation requested";
  Returns(0x82362F20, 1);
  EXPECT_EQ(Step(), 1u);
}

TEST_F(StorageStartupTest, FinishedStatesReturnAtOnce) {
  for (uint32_t state : {0u, 7u, 28u, 55u, 57u, 0xFFFFFFFFu}) {
    PlaceU32(S + 1428, state);
    EXPECT_EQ(Step(), 1u) << state;
    EXPECT_EQ(U32(S + 1428), 28u);
  }
  EXPECT_EQ(Calls(0x825AF158).size(), 0u);
  EXPECT_EQ(Calls(0x8236BB20).size(), 0u);
}

TEST_F(StorageStartupTest, FailedThreadCreationStillFinishes) {
  Returns(0x825AF158, 0);  // the handle 0, equal to the first argument
  PlaceU32(S + 22516, 0x5EED);
  PlaceU32(S + 1428, 6);
  EXPECT_EQ(Step(), 1u);
  EXPECT_EQ(U32(S + 1428), 28u);
  EXPECT_EQ(U32(S + 22516), 0u);
  EXPECT_EQ(Calls(0x825AF010).size(), 0u);
}

TEST_F(StorageStartupTest, DisplayNameFollowsTheLanguage) {
  struct Case {
    uint32_t language, source, size;
  };
  const Case cases[] = {{3, 0x8201644C, 15}, {4, 0x82016438, 17}, {5, 0x82016428, 16},
                        {6, 0x8201645C, 19}, {7, 0x82016418, 13}, {0, 0x82016418, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(c.source + i, static_cast<uint8_t>(0x40 + i));
    for (uint32_t i = 0; i < 20; ++i) PlaceU8(S + 75244 + i, 0);
    PlaceU32(0x82825C00, c.language);
    PlaceU32(S + 1428, 3);
    Step();
    EXPECT_EQ(U8(S + 75244 + c.size - 1), 0x40 + c.size - 1);
    EXPECT_EQ(U8(S + 75244 + c.size), 0) << "no more than its size";
  }
}

TEST_F(StorageStartupTest, TextReloadRestartsTheLoaderOnlyWhenAsked) {
  Quiet({0x8210D230});
  const uint32_t table = Alloc(32);
  PlaceU32(table + 8, 5);
  Returns(0x8210B358, 0);
  ctx.r3.u64 = table;
  sub_82116348(ctx, base());
  EXPECT_EQ(U32(table), 0u);
  Returns(0x8210B358, 1);
  PlaceU32(0x82012F68, 11);
  PlaceU32(0x82012F6C, 22);
  ctx.r3.u64 = table;
  sub_82116348(ctx, base());
  EXPECT_EQ(U32(table), 10u);
  EXPECT_EQ(U32(table + 8), 0u);
  ASSERT_EQ(Calls(0x8210D230).size(), 2u);
  EXPECT_EQ(Calls(0x8210D230)[1].u32(4), 22u);
}

}  // namespace
