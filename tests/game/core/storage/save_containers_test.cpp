// Save containers and files over the console's content and file stand-ins: a save created with
// a file, written, closed and opened again reads back whole; the slot rules; read-only devices;
// missing saves; directory-root saves; deletes; and the escaping of display names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/core/storage/save_names.h"
#include "storage_fixture.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::SetResult;
using morvane::test::StorageWorkerTest;
using rex::ppc::Call;
namespace fs = std::filesystem;

constexpr uint32_t kCreate = 0x200, kRead = 1, kWrite = 2;

class SaveContainersTest : public StorageWorkerTest {};

TEST_F(SaveContainersTest, ASaveCreatedWrittenAndClosedOpensAgainWithTheSameBytes) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 13 + 5);
  const uint32_t device = Triple(kDevice, 0);
  const uint32_t name = NameRecord("SAVE.DAT", u"Career \u00E9t\u00E9");

  const auto [created, slot] = Open(device, name, kCreate);
  ASSERT_EQ(created, 0u);
  EXPECT_EQ(slot, context + 12 + 4);
  EXPECT_EQ(U8(context + 12 + 44), 1);    // in use
  EXPECT_EQ(U32(context + 12 + 12), 0u);  // device kind from the prepare step
  EXPECT_EQ(U32(context + 492), 1u);      // saved-game content
  EXPECT_EQ(U32(context + 488), kDevice);
  EXPECT_EQ(Narrow(context + 752), "SAVE.DAT");
  EXPECT_EQ(U32(context + 864), kDevice);  // the selected device follows the open
  Write(slot, data);
  EXPECT_EQ(Close(slot), 0u);
  EXPECT_EQ(U8(context + 12 + 44), 0);

  // A second slot is free again: the reopen takes the first one.
  const auto [opened, again] = Open(device, name, kRead);
  ASSERT_EQ(opened, 0u);
  EXPECT_EQ(again, slot);
  EXPECT_EQ(Read(again, uint32_t(data.size())), data);
  EXPECT_EQ(Close(again), 0u);
}

TEST_F(SaveContainersTest, SlotsAreTakenInOrderAndAFourthOpenFindsNone) {
  const uint32_t device = Triple(kDevice, 0);
  for (uint32_t i = 0; i < 3; ++i) PlaceU8(context + storage_service::kFileSlots[i] + 44, 1);
  const auto [outcome, out] = Open(device, NameRecord("A", u"a"), kCreate);
  EXPECT_EQ(outcome, 1u);
  EXPECT_EQ(out, 0xDDDDDDDDu);  // not written
  PlaceU8(context + 64 + 44, 0);
  // The content data still describes the save the refused open was for: "A".
  PlaceText(context + 752, "A");
  PlaceU32(context + 492, 1);
  EXPECT_EQ(Open(device, NameRecord("A", u"a"), kCreate), std::make_pair(0u, context + 64 + 4));
  EXPECT_EQ(U8(context + 64 + 44), 1);
  EXPECT_EQ(Close(context + 64 + 4), 0u);
  EXPECT_EQ(Open(device, NameRecord("", u"a"), kRead), std::make_pair(0u, context + 64 + 4));
  EXPECT_EQ(U8(context + 64 + 44), 0);  // a container without a file leaves the slot free
}

TEST_F(SaveContainersTest, WithoutASignedInUserNothingIsOpened) {
  GuestDouble create(0x825AF168);
  for (uint32_t user : {0xFFFFFFFFu, 3u}) {
    PlaceU32(context + 8, user);
    const auto [outcome, out] = Open(Triple(kDevice, 0), NameRecord("A", u"a"), kCreate);
    EXPECT_EQ(outcome, 13u) << user;
    EXPECT_EQ(out, 0xDDDDDDDDu);
  }
  EXPECT_EQ(create.count(), 0u);
}

TEST_F(SaveContainersTest, AMissingSaveOrFileIsNotFound) {
  const uint32_t device = Triple(kDevice, 0);
  // Without the create flag the content data describes the save (as an enumeration left it).
  PlaceText(context + 752, "NOPE");
  PlaceU32(context + 492, 1);
  EXPECT_EQ(Open(device, NameRecord("A", u"nothing"), kRead), std::make_pair(9u, 0u));
  const auto [created, slot] = Open(device, NameRecord("THERE", u"there"), kCreate);
  ASSERT_EQ(created, 0u);
  ASSERT_EQ(Close(slot), 0u);
  // The save is there, its file is not: the container is closed again.
  EXPECT_EQ(Open(device, NameRecord("MISSING", u"there"), kRead), std::make_pair(9u, 0u));
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  for (uint32_t slot : storage_service::kFileSlots) EXPECT_EQ(U8(context + slot + 44), 0);
}

TEST_F(SaveContainersTest, ReadOnlyDevicesOpenExistingFilesForReadingWhateverTheFlags) {
  GuestDouble create_file(0x825AF2F0, [](PPCContext& c, uint8_t*) { c.r3.u64 = 0x1234; });
  GuestDouble create_content(0x825AF168);
  for (uint32_t kind : {2u, 3u}) {
    const auto [outcome, out] =
        Open(Triple(0, kind), NameRecord("game:\\x.bin", u"n"), kCreate | kWrite);
    EXPECT_EQ(outcome, 0u);
    EXPECT_EQ(U32(out - 4 + 48), 0x1234u);
    const auto& call = create_file.calls().back();
    EXPECT_EQ(Narrow(call.u32(3)), "game:\\x.bin");
    EXPECT_EQ(call.u32(4), 0x80000000u);  // read
    EXPECT_EQ(call.u32(5), 0u);           // share
    EXPECT_EQ(call.u32(7), 3u);           // open existing
    EXPECT_EQ(call.u32(8), 1u);           // read-only attributes
    PlaceU8(out - 4 + 44, 0);
  }
  EXPECT_EQ(create_content.count(), 0u);
}

TEST_F(SaveContainersTest, ContainerErrorsMapToOutcomes) {
  struct Case {
    uint32_t error, outcome;
  } cases[] = {{1167, 2}, {1110, 2}, {1617, 2}, {1627, 2}, {1392, 8}, {3, 9}, {5, 1}, {87, 1}};
  for (const Case& c : cases) {
    GuestDouble create(0x825AF168, [&](PPCContext& x, uint8_t*) { SetResult(x, c.error); });
    EXPECT_EQ(Open(Triple(kDevice, 0), NameRecord("A", u"a"), kRead), std::make_pair(c.outcome, 0u))
        << c.error;
  }
}

TEST_F(SaveContainersTest, DirectoryRootSavesLiveInFoldersUnderTheRootPath) {
  PlaceFileFormats();
  const uint32_t device = Triple(0, 1);
  const uint32_t name = NameRecord("DATA", u"Run\u0101");
  const auto [created, slot] = Open(device, name, kCreate);
  ASSERT_EQ(created, 0u);
  Write(slot, {1, 2, 3});
  EXPECT_EQ(Close(slot), 0u);
  const fs::path folder = folder_.path() / "hdd" / "saves" / "Run~00101";
  EXPECT_TRUE(fs::exists(folder / "DATA"));
  // The folder already exists: the open succeeds.
  const auto [opened, again] = Open(device, name, kRead);
  ASSERT_EQ(opened, 0u);
  EXPECT_EQ(Read(again, 3), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(Close(again), 0u);

  const uint32_t wide = Wide(u"Run\u0101");
  EXPECT_EQ(Call(ctx, base(), sub_82096880, context, device, wide, Text("DATA")).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_82096880, context, device, wide, Text("DATA")).u32(), 9u);
  EXPECT_EQ(Call(ctx, base(), sub_82096A88, context, device, wide).u32(), 0u);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Call(ctx, base(), sub_82096A88, context, device, wide).u32(), 9u);
}

TEST_F(SaveContainersTest, DeletingAContentSaveAndOneOfItsFiles) {
  const uint32_t device = Triple(kDevice, 0);
  const auto [created, slot] = Open(device, NameRecord("ONE", u"One file"), kCreate);
  ASSERT_EQ(created, 0u);
  Write(slot, {9});
  ASSERT_EQ(Close(slot), 0u);

  // The content data describes the save the last open was for.
  const uint32_t wide = Wide(u"One file");
  EXPECT_EQ(Call(ctx, base(), sub_82096880, context, device, wide, Text("ONE")).u32(), 0u);
  EXPECT_EQ(Open(device, NameRecord("ONE", u"One file"), kRead), std::make_pair(9u, 0u));
  EXPECT_EQ(Call(ctx, base(), sub_82096880, context, device, wide, Text("ONE")).u32(), 9u);
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  EXPECT_EQ(Call(ctx, base(), sub_82096A88, context, device, wide).u32(), 0u);
  EXPECT_EQ(Open(device, NameRecord("", u"One file"), kRead).first, 9u);
  PlaceU32(context + 8, 0xFFFFFFFF);
  EXPECT_EQ(Call(ctx, base(), sub_82096A88, context, device, wide).u32(), 13u);
  EXPECT_EQ(Call(ctx, base(), sub_82096880, context, device, wide, Text("ONE")).u32(), 13u);
}

TEST_F(SaveContainersTest, CloseReportsThumbnailFailuresAndReleasesTheSlot) {
  struct Case {
    uint32_t thumbnail_result, outcome;
  } cases[] = {{0, 0}, {1617, 2}, {5, 1}};
  for (const Case& c : cases) {
    GuestDouble thumbnail(0x825AF198,
                          [&](PPCContext& x, uint8_t*) { SetResult(x, c.thumbnail_result); });
    const uint32_t image = Alloc(16);
    const auto [created, slot] =
        Open(Triple(kDevice, 0), NameRecord("F", u"Pictured", image, 16), kCreate);
    ASSERT_EQ(created, 0u);
    EXPECT_EQ(Close(slot), c.outcome);
    ASSERT_EQ(thumbnail.count(), 1u);
    EXPECT_EQ(thumbnail.calls()[0].u32(3), 0u);
    EXPECT_EQ(thumbnail.calls()[0].u32(4), context + 488);
    EXPECT_EQ(thumbnail.calls()[0].u32(5), image);
    EXPECT_EQ(thumbnail.calls()[0].u32(6), 16u);
    EXPECT_EQ(U8(slot - 4 + 44), 0);
  }
  EXPECT_EQ(Close(0), 1u);  // no slot
}

TEST_F(SaveContainersTest, DisplayNamesAreEscapedWhereNeeded) {
  struct Case {
    std::u16string name;
    std::string escaped;
  } cases[] = {
      {u"Plain name", "Plain name"},
      {u"a\\xb", "a~0005Cxb"},            // backslash before x: the backslash only
      {u"a\\yb\\", "a\\yb\\"},            // other backslashes stay
      {u"\u00E9\u0100z", "\xE9~00100z"},  // 255 stays as its byte, 256 is escaped
      {u"", ""},
  };
  for (const Case& c : cases) {
    const uint32_t dest = Alloc(256);
    Call(ctx, base(), sub_82090850, dest, Wide(c.name));
    EXPECT_EQ(Narrow(dest), c.escaped);
  }
  // A long name of wide characters stops at the destination's 256 bytes.
  const uint32_t dest = Alloc(300);
  for (uint32_t i = 256; i < 300; ++i) PlaceU8(dest + i, 0xEE);
  Call(ctx, base(), sub_82090850, dest, Wide(std::u16string(100, u'\u4E00')));
  EXPECT_EQ(Narrow(dest).size(), 42u * 6);
  for (uint32_t i = 256; i < 300; ++i) EXPECT_EQ(U8(dest + i), 0xEE);
}

}  // namespace
