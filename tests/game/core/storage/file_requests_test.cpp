// Save and file requests over the console's content and file stand-ins: a save created, a file
// opened, written, moved in and read back through requests; short and empty transfers; the
// whole-save name of the delete; attributes; and requests that wait for their step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using morvane::test::StorageWorkerTest;
using rex::ppc::Call;

constexpr uint32_t kQueue = 0x826B0884, kQueueTable = 0x82300400;
constexpr uint32_t kResult = 0x82D40F34;

class FileRequestsTest : public StorageWorkerTest {
 protected:
  FileRequestsTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    PlaceU32(kQueue + 4, 0);
    PlaceU32(kQueue + 0x48, 0);
    PlaceU32(kQueue + 0x4C, 0);
    PlaceText(0x8207BE0C, "*SAVE*");
  }
  uint32_t Request(uint32_t address, uint32_t kind) {
    PlaceU32(address + 4, kQueue);
    PlaceU32(address + 8, kind);
    PlaceU32(address + 12, 0);
    PlaceU8(address + 32, 1);
    PlaceU32(address + 36, 4);
    PlaceU32(address + 40, 0xFFFFFFFF);
    Call(ctx, base(), sub_820950D0, kQueue, address);
    return address;
  }
  void PlaceWide(uint32_t a, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) PlaceU16(a + 2 * uint32_t(i), i < s.size() ? s[i] : 0);
  }
  void PlaceTriple(uint32_t r, uint32_t id, uint32_t kind) {
    PlaceU32(r + 20, id);
    PlaceU32(r + 24, kind);
    PlaceU32(r + 28, 0);
  }
  // Kind 20: open a file of the save (flags 0x200 create, 1 read, 2 write); the slot field.
  uint32_t OpenFile(const std::string& file, const std::u16string& display, uint32_t flags) {
    const uint32_t r = Request(0x826B0F88, 20);
    PlaceTriple(r, kDevice, 0);
    const uint32_t cell = Alloc(12);
    PlaceU32(cell, Wide(display));
    PlaceU32(r + 44, Text(file));
    PlaceU32(r + 48, 0);
    PlaceU32(r + 52, cell);
    PlaceU32(r + 56, 0);
    PlaceU32(r + 60, 0);
    PlaceU32(r + 64, flags);
    Call(ctx, base(), sub_82099FE8);
    EXPECT_EQ(U32(kResult + 4), 15u);
    EXPECT_EQ(U32(kResult + 136), U32(r + 44));
    return U32(kResult + 132);
  }
  // Kind 24 or 25: the error code and the bytes moved.
  std::pair<int32_t, uint32_t> Transfer(bool write, uint32_t slot, uint32_t buffer,
                                        uint32_t count) {
    const uint32_t r = Request(write ? 0x826B0D10 : 0x826B0D84, write ? 25 : 24);
    PlaceU32(r + 44, slot);
    PlaceU32(r + 48, buffer);
    PlaceU32(r + 52, count);
    PlaceU32(r + 56, 0xDDDD);
    Call(ctx, base(), write ? sub_82098FC0 : sub_82099158);
    EXPECT_EQ(U32(kResult + 4), write ? 21u : 20u);
    EXPECT_EQ(U32(kResult + (write ? 144 : 140)), U32(r + 56));
    EXPECT_EQ(U32(kQueue + 4), 0u);
    return {int32_t(U32(r + 40)), U32(r + 56)};
  }
  void CloseFile(uint32_t slot) { EXPECT_EQ(Close(slot), 0u); }
};

TEST_F(FileRequestsTest, AFileWrittenThroughRequestsReadsBackWhole) {
  std::vector<uint8_t> data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 7);
  const uint32_t slot = OpenFile("GAME.SAV", u"Career", 0x200);
  ASSERT_NE(slot, 0u);
  EXPECT_EQ(U32(0x826B0F88 + 40), 0u);
  const uint32_t buffer = Alloc(5000);
  PlaceBytes(buffer, data.data(), data.size());
  EXPECT_EQ(Transfer(true, slot, buffer, 5000), std::make_pair(0, 5000u));
  EXPECT_EQ(Transfer(true, slot, buffer, 0), std::make_pair(0, 0u));  // an empty write succeeds
  CloseFile(slot);

  const uint32_t again = OpenFile("GAME.SAV", u"Career", 1);
  ASSERT_NE(again, 0u);
  // Move to 1000 and read the rest in two pieces.
  uint32_t r = Request(0x826B0D4C, 23);
  PlaceU32(r + 44, again);
  PlaceU32(r + 48, 1000);
  PlaceU32(r + 52, 7);  // anything but 1 and 2: from the start
  Call(ctx, base(), sub_82099308);
  EXPECT_EQ(U32(r + 36), 0u);
  EXPECT_EQ(U32(kResult + 148), 1000u);
  const uint32_t in = Alloc(5000);
  EXPECT_EQ(Transfer(false, again, in, 3000), std::make_pair(0, 3000u));
  EXPECT_EQ(Transfer(false, again, in + 3000, 2000), std::make_pair(19, 1000u));  // short
  EXPECT_EQ(Transfer(false, again, in, 10), std::make_pair(19, 0u));              // at the end
  for (uint32_t i = 0; i < 4000; ++i) ASSERT_EQ(U8(in + i), data[1000 + i]) << i;
  // Back to 0: a success.
  r = Request(0x826B0D4C, 23);
  PlaceU32(r + 44, again);
  PlaceU32(r + 48, 0);
  PlaceU32(r + 52, 0);
  Call(ctx, base(), sub_82099308);
  EXPECT_EQ(U32(r + 36), 0u);
  EXPECT_EQ(U32(kResult + 148), 0u);
  EXPECT_EQ(Transfer(false, again, in, 0), std::make_pair(19, 0u));  // an empty read
  CloseFile(again);
}

TEST_F(FileRequestsTest, TransferFailuresMapTheirLastError) {
  struct Case {
    uint32_t error;
    int32_t code;
  } cases[] = {{1110, 1}, {1617, 1}, {5, 23}};
  for (const Case& c : cases) {
    GuestDouble read(0x825AF500, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
    GuestDouble write(0x825AF1C8, [](PPCContext& x, uint8_t*) { SetResult(x, 0); });
    GuestDouble last(0x825AF6C0, [&](PPCContext& x, uint8_t*) { SetResult(x, c.error); });
    const uint32_t slot = Alloc(52) + 4;
    EXPECT_EQ(Transfer(false, slot, Alloc(8), 8).first, c.code) << c.error;
    EXPECT_EQ(Transfer(true, slot, Alloc(8), 8).first, c.code) << c.error;
  }
  // A short write.
  GuestDouble write(0x825AF1C8, [](PPCContext& x, uint8_t* b) {
    rex::StoreU32(b, x.r6.u32, 3);
    SetResult(x, 1);
  });
  EXPECT_EQ(Transfer(true, Alloc(52) + 4, Alloc(8), 8), std::make_pair(23, 3u));
}

TEST_F(FileRequestsTest, RequestsWaitingForTheirStepAreNotRun) {
  GuestDouble read(0x825AF500);
  GuestDouble seek(0x825AFBB8);
  struct Case {
    uint32_t address, kind;
    PPCFunc* handler;
  } cases[] = {{0x826B0D84u, 24u, sub_82099158},
               {0x826B0D10u, 25u, sub_82098FC0},
               {0x826B0D4Cu, 23u, sub_82099308}};
  for (const auto& [address, kind, handler] : cases) {
    const uint32_t r = Request(address, kind);
    PlaceU32(r + 12, 2);
    Call(ctx, base(), handler);
    EXPECT_EQ(U32(kQueue + 4), r);
    EXPECT_EQ(U32(r + 36), 4u);
    Call(ctx, base(), sub_82095150, kQueue, r);
  }
  EXPECT_EQ(read.count(), 0u);
  EXPECT_EQ(seek.count(), 0u);
}

TEST_F(FileRequestsTest, SavesCreatedAndDeletedWholeOrByFile) {
  // Kind 18: the container alone.
  uint32_t r = Request(0x826B0EA0, 18);
  PlaceTriple(r, kDevice, 0);
  PlaceWide(r + 44, u"Box");
  PlaceText(context + 752, "BOXPKG");
  PlaceU32(context + 492, 1);
  Call(ctx, base(), sub_82099E08);
  // The create flag copies the (empty) file name into the content data: refused.
  EXPECT_EQ(U32(kResult + 4), 12u);
  EXPECT_EQ(U32(r + 36), 1u);
  EXPECT_EQ(U32(r + 40), 23u);

  // A save with two files, then kind 22 with a file name and with the whole-save name.
  uint32_t slot = OpenFile("ONE", u"Pair", 0x200);
  ASSERT_NE(slot, 0u);
  CloseFile(slot);
  r = Request(0x826B102C, 22);
  PlaceTriple(r, kDevice, 0);
  PlaceWide(r + 44, u"Pair");
  PlaceText(r + 116, "ONE");
  Call(ctx, base(), sub_8209A260);
  EXPECT_EQ(U32(kResult + 4), 17u);
  EXPECT_EQ(U32(r + 36), 0u);
  EXPECT_EQ(U32(r + 40), 0u);
  r = Request(0x826B102C, 22);
  Call(ctx, base(), sub_8209A260);
  EXPECT_EQ(U32(r + 40), 10u);  // gone already
  r = Request(0x826B102C, 22);
  PlaceText(r + 116, "*SAVE*");
  Call(ctx, base(), sub_8209A260);
  EXPECT_EQ(U32(r + 40), 0u);
  // Kind 19 on the deleted save: not found.
  r = Request(0x826B0F14, 19);
  PlaceTriple(r, kDevice, 0);
  PlaceWide(r + 44, u"Pair");
  Call(ctx, base(), sub_82099F18);
  EXPECT_EQ(U32(kResult + 4), 13u);
  EXPECT_EQ(U32(r + 40), 10u);
  // No signed-in user when opening: 24.
  PlaceU32(context + 8, 0xFFFFFFFF);
  EXPECT_EQ(OpenFile("ONE", u"Pair", 1), 0u);
  EXPECT_EQ(U32(0x826B0F88 + 40), 24u);
}

TEST_F(FileRequestsTest, AttributesByBits) {
  GuestDouble attributes(0x825B3FA8, [](PPCContext& x, uint8_t*) { SetResult(x, 1); });
  struct Case {
    uint32_t bits, attributes;
  } cases[] = {{0, 0x80}, {1, 0xA0}, {2, 0x82}, {8, 0x81}, {16, 0x84}, {1 | 2 | 8 | 16, 0xA7}};
  for (const Case& c : cases) {
    const uint32_t r = Request(0x826B10C4, 27);
    PlaceTriple(r, kDevice, 0);
    PlaceText(r + 116, "save:\\F");
    PlaceU32(r + 152, c.bits);
    Call(ctx, base(), sub_8209A0E8);
    EXPECT_EQ(attributes.calls().back().u32(3), r + 116);
    EXPECT_EQ(attributes.calls().back().u32(4), c.attributes) << c.bits;
    EXPECT_EQ(U32(kResult + 4), 18u);
    EXPECT_EQ(U32(r + 40), 0u);
  }
  const uint32_t r = Request(0x826B10C4, 27);
  PlaceTriple(r, 0, 1);  // a directory root: nothing to do
  Call(ctx, base(), sub_8209A0E8);
  EXPECT_EQ(attributes.count(), 6u);
  EXPECT_EQ(U32(r + 36), 0u);
  EXPECT_EQ(U32(r + 40), 0u);
}

}  // namespace
