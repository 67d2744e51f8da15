// Device requests and save enumeration over the console's content and file stand-ins: several
// saves listed one at a time, the files of a save found by pattern with their creator, presence
// checks, free space with its caps, and the device selection with and without the selector.
#include <gtest/gtest.h>

#include <set>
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

class DeviceRequestsTest : public StorageWorkerTest {
 protected:
  DeviceRequestsTest() {
    PlaceText(0x8207BE7C, "save:\\");
    PlaceText(0x8207BE88, "save");
    PlaceText(0x8207BE90, "save");
    PlaceText(0x8207BEA0, "save");
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    PlaceU32(kQueue + 4, 0);
    PlaceU32(kQueue + 0x48, 0);
    PlaceU32(kQueue + 0x4C, 0);
    PlaceU32(context + 864, kDevice);
  }
  // A save whose package is named after its first file, with the given files in it.
  void MakeSave(const std::u16string& display, const std::vector<std::string>& files) {
    const auto [outcome, slot] = Open(Triple(kDevice, 0), NameRecord(files[0], display), 0x200);
    ASSERT_EQ(outcome, 0u);
    Close(slot);
    ASSERT_EQ(
        Call(ctx, base(), sub_825AF168, 0u, Text("save"), context + 488, 3u, 0u, 0u, 0u).u32(), 0u);
    for (size_t i = 1; i < files.size(); ++i) {
      Call(ctx, base(), sub_825AED30,
           Call(ctx, base(), sub_825AF2F0, Text("save:\\" + files[i]), 0x40000000u, 0u, 0u, 2u,
                0x80u, 0u)
               .u32());
    }
    Call(ctx, base(), sub_825AF190, Text("save"), 0u);
  }
  uint32_t Request(uint32_t address, uint32_t kind) {
    PlaceU32(address + 4, kQueue);
    PlaceU32(address + 8, kind);
    PlaceU8(address + 32, 1);
    PlaceU32(address + 36, 4);
    PlaceU32(address + 40, 0xFFFFFFFF);
    Call(ctx, base(), sub_820950D0, kQueue, address);
    return address;
  }
};

TEST_F(DeviceRequestsTest, SavesAreListedOneAtATimeThenTheEnumerationCloses) {
  MakeSave(u"First", {"A"});
  MakeSave(u"Second", {"B"});
  MakeSave(u"Third", {"C"});
  const uint32_t cell = Alloc(4);
  std::set<std::u16string> names;
  auto name = [&] {
    std::u16string s;
    for (uint32_t a = U32(cell); U16(a); a += 2) s += char16_t(U16(a));
    return s;
  };
  ASSERT_EQ(Call(ctx, base(), sub_82096F50, context, cell).u32(), 11u);
  EXPECT_EQ(U32(cell), context + 496);
  names.insert(name());
  uint32_t r;
  while ((r = Call(ctx, base(), sub_82097048, context).u32()) == 11u) names.insert(name());
  EXPECT_EQ(r, 12u);
  EXPECT_EQ(names, (std::set<std::u16string>{u"First", u"Second", u"Third"}));
  EXPECT_EQ(U32(context + 812), 0xFFFFFFFFu);
  EXPECT_EQ(Call(ctx, base(), sub_820970D8, context).u32(), 1u);  // nothing running
}

TEST_F(DeviceRequestsTest, AnEmptyDeviceListsNothingAndAnEndedListCloses) {
  const uint32_t cell = Alloc(4);
  EXPECT_EQ(Call(ctx, base(), sub_82096F50, context, cell).u32(), 12u);
  EXPECT_EQ(U32(context + 812), 0xFFFFFFFFu);
  MakeSave(u"Only", {"A"});
  ASSERT_EQ(Call(ctx, base(), sub_82096F50, context, cell).u32(), 11u);
  EXPECT_EQ(Call(ctx, base(), sub_820970D8, context).u32(), 0u);
  EXPECT_EQ(U32(context + 812), 0xFFFFFFFFu);
  PlaceU32(context + 8, 0xFFFFFFFF);
  EXPECT_EQ(Call(ctx, base(), sub_82096F50, context, cell).u32(), 13u);
}

TEST_F(DeviceRequestsTest, TheFilesOfASaveAreFoundByPattern) {
  MakeSave(u"Files", {"PKG", "DATA1.BIN", "DATA2.BIN", "OTHER.TXT"});
  const uint32_t info = Alloc(48);
  // The content data describes the save (as the enumeration leaves it).
  PlaceText(context + 752, "PKG");
  ASSERT_EQ(Call(ctx, base(), sub_82096B70, context, Text("DATA*.BIN"), info).u32(), 11u);
  std::set<std::string> found{Narrow(U32(info))};
  EXPECT_EQ(U32(info), context + 168 + 44);
  EXPECT_EQ(U32(info + 32), kDevice);
  EXPECT_EQ(U8(info + 44), 1);  // the signed-in user made it
  uint32_t r;
  while ((r = Call(ctx, base(), sub_82096E70, context).u32()) == 11u)
    found.insert(Narrow(U32(info)));
  EXPECT_EQ(r, 12u);
  EXPECT_EQ(found, (std::set<std::string>{"DATA1.BIN", "DATA2.BIN"}));
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  // Nothing matches: 12 and the save is closed again.
  EXPECT_EQ(Call(ctx, base(), sub_82096B70, context, Text("*.DAT"), info).u32(), 12u);
  EXPECT_EQ(U32(context + 816), 0xFFFFFFFFu);
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  // A save that is not there.
  PlaceText(context + 752, "GONE");
  EXPECT_EQ(Call(ctx, base(), sub_82096B70, context, Text("*"), info).u32(), 1u);
}

TEST_F(DeviceRequestsTest, PresenceChecks) {
  GuestDouble state(0x825AF1B0,
                    [](PPCContext& c, uint8_t*) { SetResult(c, c.r3.u32 == 7 ? 1167 : 0); });
  struct Case {
    uint32_t device, missing;
  } cases[] = {{0, 1}, {7, 1}, {1, 0}};
  for (const Case& c : cases) {
    const uint32_t r = Request(0x826B0CAC, 14);
    PlaceU32(r + 20, c.device);
    PlaceU32(r + 24, 0x55);
    Call(ctx, base(), sub_820988A0);
    EXPECT_EQ(U32(r + 36), 0u);
    EXPECT_EQ(U32(r + 40), c.missing) << c.device;
    EXPECT_EQ(U32(kResult + 4), 10u);
    EXPECT_EQ(U32(kResult + 12), c.missing);
    EXPECT_EQ(U32(kResult + 60), c.device);
    EXPECT_EQ(U32(kResult + 64), 0x55u);
    EXPECT_EQ(U32(kQueue + 4), 0u);
  }
  EXPECT_EQ(state.count(), 2u);  // never asked for device 0
  // Kind 2 reports whatever the report flag holds.
  const uint32_t r = Request(0x826B0938, 2);
  PlaceU8(r + 32, 0);
  PlaceU32(r + 20, 1);
  PlaceU32(kResult + 4, 0);
  Call(ctx, base(), sub_8209A9E0);
  EXPECT_EQ(U32(kResult + 4), 2u);
  EXPECT_EQ(U32(kResult + 12), 0u);
}

TEST_F(DeviceRequestsTest, FreeSpaceIsCountedInCappedBlocks) {
  struct Case {
    uint64_t free_bytes;
    uint32_t error, code, a, b;
    uint8_t b_capped, a_capped;
  } cases[] = {
      {300ull << 20, 0, 0, 50000, 50000, 1, 1},
      {4095, 0, 6, 0, 0, 0, 0},
      {50000ull * 4096 + 4095, 0, 0, 50000, 50000, 0, 0},
      {50001ull * 4096, 0, 0, 50000, 50000, 1, 1},
      {123 * 4096, 0, 0, 123, 123, 0, 0},
      {0, 1167, 21, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GuestDouble data(0x825AF1B8, [&](PPCContext& x, uint8_t* b) {
      rex::StoreU64(b, x.r4.u32 + 16, c.free_bytes);
      SetResult(x, c.error);
    });
    const uint32_t r = Request(0x826B0CD8, 15);
    PlaceU32(r + 20, kDevice);
    Call(ctx, base(), sub_82098988);
    EXPECT_EQ(U32(r + 40), c.code) << c.free_bytes;
    EXPECT_EQ(U32(kResult + 4), 11u);
    EXPECT_EQ(U32(kResult + 12), c.code);
    EXPECT_EQ(U32(kResult + 72), c.a) << c.free_bytes;
    EXPECT_EQ(U32(kResult + 76), c.b) << c.free_bytes;
    EXPECT_EQ(U8(kResult + 80), c.b_capped) << c.free_bytes;
    EXPECT_EQ(U8(kResult + 81), c.a_capped) << c.free_bytes;
    EXPECT_EQ(U32(kResult + 60), kDevice);
  }
}

TEST_F(DeviceRequestsTest, DeviceSelectionWithoutAndWithTheSelector) {
  // Without the selector: the given device becomes the selected one.
  uint32_t r = Request(0x826B0E60, 30);
  PlaceU32(r + 20, kDevice);
  PlaceU32(r + 24, 0);
  PlaceU32(r + 28, 0x77);
  rex::StoreU64(base(), r + 48, ~uint64_t{0});
  for (uint32_t o = 864; o < 876; o += 4) PlaceU32(context + o, 0);
  Call(ctx, base(), sub_82098B08);
  EXPECT_EQ(U32(r + 12), 126u);
  EXPECT_EQ(U32(context + 864), kDevice);
  EXPECT_EQ(U32(context + 872), 0x77u);
  Call(ctx, base(), sub_82098B08);
  EXPECT_EQ(U32(kResult + 4), 34u);
  EXPECT_EQ(U32(kResult + 8), 0u);
  EXPECT_EQ(U32(kResult + 12), 0u);
  EXPECT_EQ(U32(kQueue + 4), 0u);

  // With the selector: shown, polled until it closes, cancelled by the player.
  uint32_t poll_answer = 15;
  GuestDouble selector(0x825AF690, [](PPCContext& c, uint8_t*) { SetResult(c, 997); });
  GuestDouble poll(0x82097140, [&](PPCContext& c, uint8_t*) { SetResult(c, poll_answer); });
  struct Case {
    uint32_t answer, status, code;
  } cases[] = {{0, 0, 0}, {14, 1, 8}, {1, 1, 23}};
  for (const Case& c : cases) {
    r = Request(0x826B0E60, 30);
    rex::StoreU64(base(), r + 48, 20);
    PlaceU8(r + 56, 1);
    PlaceU8(context + 4, 0);
    poll_answer = 15;
    Call(ctx, base(), sub_82098B08);
    EXPECT_EQ(U32(r + 12), 122u);
    Call(ctx, base(), sub_82098B08);
    EXPECT_EQ(U32(r + 12), 123u);
    const auto& shown = selector.calls().back();
    EXPECT_EQ(shown.u32(3), 0u);
    EXPECT_EQ(shown.u32(4), 1u);
    EXPECT_EQ(shown.u32(5), 0x100u);
    EXPECT_EQ(shown.arg(6), 20u * 4096);
    EXPECT_EQ(shown.u32(7), context + 796);
    EXPECT_EQ(shown.u32(8), context + 828);
    Call(ctx, base(), sub_82098B08);  // still open
    EXPECT_EQ(U32(r + 12), 123u);
    poll_answer = c.answer;
    for (int pass = 0; pass < 3 && U32(kQueue + 4) != 0; ++pass) Call(ctx, base(), sub_82098B08);
    EXPECT_EQ(U32(kQueue + 4), 0u);
    EXPECT_EQ(U32(kResult + 8), c.status) << c.answer;
    EXPECT_EQ(U32(kResult + 12), c.code) << c.answer;
  }
  // No signed-in user: 24 without the selector.
  PlaceU32(context + 8, 0xFFFFFFFF);
  r = Request(0x826B0E60, 30);
  rex::StoreU64(base(), r + 48, 20);
  const size_t shown = selector.count();
  for (int pass = 0; pass < 4; ++pass) Call(ctx, base(), sub_82098B08);
  EXPECT_EQ(selector.count(), shown);
  EXPECT_EQ(U32(kResult + 12), 24u);
}

}  // namespace
