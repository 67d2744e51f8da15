// The storage worker and the marker writer over the real content and file services: saves
// written through the content calls are listed, opened, read and handed to the load's callback;
// the marker package is written and read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "rex/filesystem/vfs.h"
#include "rex/kernel/content.h"
#include "rex/kernel/critical_section.h"
#include "rex/ppc/call.h"
#include "rex/system/kernel_state.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

using morvane::test::GuestDouble;
using morvane::test::KernelTest;
using morvane::test::TempFolder;
using rex::ppc::Call;

constexpr uint32_t S = 0x828CC5A0;
constexpr uint32_t kCallback = 0x82500A00;
constexpr uint32_t kReadSize = 16384;

class StorageRoundTripTest : public KernelTest {
 protected:
  StorageRoundTripTest()
      : manager_(std::make_unique<rex::kernel::ContentManager>(folder_.path() / "content")) {
    rex::kernel::set_content_manager(manager_.get());
    kernel().set_title_id(0x4B530001);
    Call(ctx, base(), __imp__RtlInitializeCriticalSection, S + 22488);
    PlaceU8(0x828B9F5B, 0);  // active user
    PlaceU8(0x828B9F5E, 0);
    Text(0x820134FC, "save");
    Text(0x820134F0, "save:\\%s");
  }
  ~StorageRoundTripTest() override {
    rex::filesystem::UnmountDevice("save");
    rex::filesystem::UnmountDevice("mark");
    rex::kernel::set_content_manager(nullptr);
  }
  void Text(uint32_t a, const std::string& s) { PlaceBytes(a, s.c_str(), s.size() + 1); }
  uint32_t NewText(const std::string& s) {
    const uint32_t a = Alloc(static_cast<uint32_t>(s.size()) + 1);
    Text(a, s);
    return a;
  }
  uint32_t Record(const std::string& file_name, uint32_t type = 1) {
    const uint32_t a = Alloc(308);
    PlaceU32(a, 1);
    PlaceU32(a + 4, type);
    PlaceU16(a + 8, 'S');
    Text(a + 264, file_name);
    return a;
  }
  // A save package holding one file of its own name with the given first word.
  void WriteSave(const std::string& name, uint32_t first_word) {
    ASSERT_EQ(
        Call(ctx, base(), sub_825AF168, 0u, NewText("save"), Record(name), 2u, 0u, 0u, 0u).u32(),
        0u);
    const uint32_t file = Call(ctx, base(), sub_825AF2F0, NewText("save:\\" + name), 0x40000000u,
                               0u, 0u, 2u, 0x80u, 0u)
                              .u32();
    ASSERT_NE(file, 0xFFFFFFFFu);
    const uint32_t data = Alloc(64);
    PlaceU32(data, first_word);
    Call(ctx, base(), sub_825AF1C8, file, data, 64u, 0u, 0u);
    Call(ctx, base(), sub_825AED30, file);
    ASSERT_EQ(Call(ctx, base(), sub_825AF190, NewText("save"), 0u).u32(), 0u);
  }

  TempFolder folder_;
  std::unique_ptr<rex::kernel::ContentManager> manager_;
};

TEST_F(StorageRoundTripTest, WorkerReadsEveryMatchingSaveAndHandsItOver) {
  WriteSave("SKVL0001", 0x11111111);
  WriteSave("OTHER001", 0x22222222);
  WriteSave("SKVL0002", 0x33333333);
  Text(S + 2271, "SKVL");
  Text(S + 2303, "NONE");
  PlaceU8(S + 2270, 0);
  PlaceU32(S + 22388, 1);
  PlaceU32(S + 2344, 5);
  PlaceU32(S + 2336, 0);
  PlaceU32(S + 2352, 0);
  const uint32_t buffers[2] = {Alloc(kReadSize), Alloc(kReadSize)};
  PlaceU32(S + 2360, buffers[0]);
  PlaceU32(S + 22524, kCallback);
  PlaceU32(S + 22528, 0x5A);
  std::vector<std::pair<std::string, uint32_t>> handed;
  GuestDouble callback(kCallback, [&](PPCContext& c, uint8_t* b) {
    const uint32_t buffer = rex::LoadU32(b, S + 2360);
    handed.emplace_back(reinterpret_cast<const char*>(b + c.r3.u32), rex::LoadU32(b, buffer));
    morvane::test::SetResult(c, buffer == buffers[0] ? buffers[1] : buffers[0]);
  });
  PlaceU32(S + 48, 5);
  for (int i = 0; i < 40 && U32(S + 48) != 12 && U32(S + 48) != 13; ++i) {
    Call(ctx, base(), sub_82104E58, S);
  }
  EXPECT_EQ(U32(S + 48), 12u);
  EXPECT_EQ(U32(S + 2348), 3u);
  ASSERT_EQ(handed.size(), 2u);
  std::vector<std::pair<std::string, uint32_t>> expected = {{"SKVL0001", 0x11111111},
                                                            {"SKVL0002", 0x33333333}};
  if (handed[0].first != expected[0].first) std::swap(expected[0], expected[1]);
  EXPECT_EQ(handed, expected);
  EXPECT_EQ(U32(S + 22480), 0u);
  EXPECT_EQ(U32(S + 22468), 0u);
}

TEST_F(StorageRoundTripTest, MarkerPackageIsWrittenAndReadsBack) {
  PlaceBytes(0x820134B8, "mark\0\0", 6);
  Text(0x820134C0, "marker00000000");
  PlaceU16(0x820134D0, 'M');
  PlaceU16(0x820134D2, 0);
  Text(0x820134B0, "%s:\\%s");
  const uint8_t data[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  PlaceBytes(0x8201349C, data, 20);
  EXPECT_EQ(Call(ctx, base(), sub_82104B80, S, 1u).u32(), 1u);

  // Opened again as a marker package, its file holds the data and twelve zero bytes.
  ASSERT_EQ(Call(ctx, base(), sub_825AF168, 0u, NewText("mark"), Record("marker00000000", 3), 3u,
                 0u, 0u, 0u)
                .u32(),
            0u);
  const uint32_t file = Call(ctx, base(), sub_825AF2F0, NewText("mark:\\marker00000000"),
                             0x80000000u, 0u, 0u, 3u, 0x80u, 0u)
                            .u32();
  ASSERT_NE(file, 0xFFFFFFFFu);
  const uint32_t buffer = Alloc(64), done = Alloc(4);
  Call(ctx, base(), sub_825AF500, file, buffer, 64u, done, 0u);
  Call(ctx, base(), sub_825AED30, file);
  Call(ctx, base(), sub_825AF190, NewText("mark"), 0u);
  ASSERT_EQ(U32(done), 32u);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(U8(buffer + i), i < 20 ? data[i] : 0) << i;

  // Without a usable device nothing is written.
  EXPECT_EQ(Call(ctx, base(), sub_82104B80, S, 7u).u32(), 0u);
}

}  // namespace
