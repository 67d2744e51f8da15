// The device and existing-save size check (kind 34) over the content and file stand-ins: the
// existing save found by its display name, its own files counted by name and their space
// compared with what the new save needs.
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
constexpr uint32_t kCheck = 0x826B0BBC;

class SizeCheckTest : public StorageWorkerTest {
 protected:
  SizeCheckTest() {
    PlaceU32(kQueueTable, 0x820950D0);
    PlaceU32(kQueueTable + 4, 0x82095150);
    PlaceU32(kQueue, kQueueTable);
    for (uint32_t o = 4; o < 0x50; o += 4) PlaceU32(kQueue + o, 0);
    PlaceText(0x8207BE7C, "save:\\");
    for (uint32_t a : {0x8207BE88u, 0x8207BE90u, 0x8207BEA0u}) PlaceText(a, "save");
    PlaceText(0x8207BDD8, "*");
    PlaceText(0x8207BDDC, "A");  // skipped names
    PlaceText(0x8207BDE0, "B");
    PlaceText(0x8207BDE4, "EXTRA");  // counted with the main file
    PlaceText(0x8207BDF4, "ICON");
    PlaceF64(0x8207C1D8, 0.5);  // inexact stand-in factor
    PlaceU32(context + 864, kDevice);
    // The device-changes listener: none pending.
    PlaceU32(context + 804, Call(ctx, base(), sub_825AF9F8, 1u).u32());
  }
  void MakeSave(const std::u16string& display, const std::string& package,
                const std::vector<std::pair<std::string, uint32_t>>& files) {
    const auto [outcome, slot] = Open(Triple(kDevice, 0), NameRecord(package, display), 0x200);
    ASSERT_EQ(outcome, 0u);
    Close(slot);
    ASSERT_EQ(
        Call(ctx, base(), sub_825AF168, 0u, Text("save"), context + 488, 3u, 0u, 0u, 0u).u32(), 0u);
    Call(ctx, base(), sub_825B40E0, Text("save:\\" + package));
    for (const auto& [name, size] : files) {
      const uint32_t handle = Call(ctx, base(), sub_825AF2F0, Text("save:\\" + name), 0x40000000u,
                                   0u, 0u, 2u, 0x80u, 0u)
                                  .u32();
      const uint32_t buffer = Alloc(size + 1), done = Alloc(4);
      Call(ctx, base(), sub_825AF1C8, handle, buffer, size, done, 0u);
      Call(ctx, base(), sub_825AED30, handle);
    }
    Call(ctx, base(), sub_825AF190, Text("save"), 0u);
  }
  // Runs the check for the wanted display name and needed space; answers (status, code).
  std::pair<uint32_t, int32_t> Check(const std::u16string& wanted, uint32_t needed) {
    for (uint32_t o = 0; o < 0xF0; o += 4) PlaceU32(kCheck + o, 0xDDDDDDDD);
    PlaceU32(kCheck + 4, kQueue);
    PlaceU32(kCheck + 8, 34);
    PlaceU8(kCheck + 32, 0);
    PlaceU32(kCheck + 20, kDevice);
    PlaceU32(kCheck + 24, 0);
    PlaceU32(kCheck + 28, 0);
    PlaceU32(kCheck + 0x34, Text("MAIN"));
    const uint32_t cell = Alloc(4);
    PlaceU32(cell, Wide(wanted));
    PlaceU32(kCheck + 0x3C, cell);
    PlaceU32(kCheck + 0x48, needed);
    PlaceU32(kCheck + 0x4C, 5);
    PlaceU32(kCheck + 0x98, 0);
    Call(ctx, base(), sub_820950D0, kQueue, kCheck);
    for (int pass = 0; pass < 100 && U32(kQueue + 4) == kCheck; ++pass) {
      Call(ctx, base(), sub_8209CF08);
    }
    EXPECT_EQ(U32(kQueue + 4), 0u);
    return {U32(kCheck + 36), int32_t(U32(kCheck + 40))};
  }
  // The space of a file of `size` bytes, worked out by hand for sizes up to 168 blocks:
  // (56 + 4b) x 1024 + 4095, times the factor.
  static uint32_t Space(uint32_t size) {
    const uint32_t b = (size + 4095) / 4096;
    return uint32_t(double((56 + 4 * b) * 1024 + 4095) * 0.5);
  }
};

TEST_F(SizeCheckTest, TheExistingSavesOwnFilesAreCountedAgainstTheNeededSpace) {
  MakeSave(u"Other save", "OTHERPKG", {{"MAIN", 50000}});
  MakeSave(u"Career", "CAREERPKG", {{"MAIN", 10000}, {"EXTRA", 100}, {"A", 9000}, {"NOTES", 5000}});
  const uint32_t counted = 1 + Space(10000) + Space(100);
  EXPECT_EQ(Check(u"Career", counted), std::make_pair(0u, 0));  // exactly enough
  EXPECT_EQ(U32(kCheck + 0x98), 2u);
  EXPECT_EQ(U32(kCheck + 0x94), counted);
  EXPECT_EQ(U8(kCheck + 0xED), 1);
  EXPECT_EQ(Check(u"Career", counted + 500), std::make_pair(0u, 8));
  EXPECT_EQ(U32(kCheck + 0x9C), 500u);
  EXPECT_EQ(U32(kCheck + 0xA0), 500u);
}

TEST_F(SizeCheckTest, NoSaveOrAnEmptySaveNeedsNoCheck) {
  EXPECT_EQ(Check(u"Nothing", 1000000), std::make_pair(0u, 0));
  MakeSave(u"Empty", "EMPTYPKG", {});
  EXPECT_EQ(Check(u"Empty", 1000000), std::make_pair(0u, 0));
  EXPECT_EQ(U32(kCheck + 0x98), 0u);
  // The device gone: code 1.
  GuestDouble state(0x825AF1B0, [](PPCContext& c, uint8_t*) { SetResult(c, 1167); });
  EXPECT_EQ(Check(u"Empty", 10), std::make_pair(1u, 1));
}

}  // namespace
