// The system library's content calls over host folders: a save created, written through the
// file calls, closed, listed and read back by a fresh kernel state; each item listed once and
// then the end of the list; the creation dispositions; deletes, thumbnails and the creator;
// refused requests; items whose display name cannot be read; the storage device's answers; and
// the overlapped record seen through its status word, its event and the result queries.
#include "rex/kernel/content.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "rex/filesystem/vfs.h"
#include "rex/kernel/last_error.h"
#include "rex/kernel/overlapped.h"
#include "rex/kernel/user.h"
#include "rex/ppc/call.h"
#include "rex/system/kernel_state.h"
#include "rex/system/xobject.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

using morvane::test::KernelTest;
using morvane::test::TempFolder;
using rex::kernel::ContentManager;
using rex::ppc::Call;
namespace fs = std::filesystem;

constexpr uint32_t kTitleId = 0x4B530001;
constexpr uint32_t kDevice = 1;
constexpr uint32_t kSavedGame = 1;
constexpr uint32_t kPending = 997;
constexpr uint32_t kIncomplete = 996;
constexpr uint32_t kNoMoreFiles = 18;
constexpr uint32_t kRecordSize = 308;

constexpr uint32_t kCreateNew = 1, kCreateAlways = 2, kOpenExisting = 3, kOpenAlways = 4,
                   kTruncateExisting = 5;
// File calls: access, disposition and attributes.
constexpr uint32_t kRead = 0x80000000, kWrite = 0x40000000, kNormal = 0x80;

class ContentTest : public KernelTest {
 protected:
  ContentTest() : manager_(std::make_unique<ContentManager>(folder_.path() / "content")) {
    rex::kernel::set_content_manager(manager_.get());
    kernel().set_title_id(kTitleId);
  }
  ~ContentTest() override {
    rex::filesystem::UnmountDevice("save");
    rex::kernel::set_content_manager(nullptr);
  }

  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(static_cast<uint32_t>(text.size()) + 1);
    PlaceBytes(a, text.c_str(), text.size() + 1);
    return a;
  }
  // A content description (junk in its padding, as the guest leaves it).
  uint32_t Record(const std::string& file_name, const std::u16string& display_name,
                  uint32_t device = kDevice, uint32_t type = kSavedGame) {
    const uint32_t a = Alloc(kRecordSize);
    PlaceU32(a, device);
    PlaceU32(a + 4, type);
    for (size_t i = 0; i < display_name.size(); ++i)
      PlaceU16(a + 8 + 2 * uint32_t(i), display_name[i]);
    PlaceBytes(a + 264, file_name.data(), std::min<size_t>(file_name.size(), 42));
    PlaceU16(a + 306, 0xDBDB);
    return a;
  }
  uint32_t Overlapped(uint32_t event = 0) {
    const uint32_t a = Alloc(28);
    PlaceU32(a + 12, event);
    return a;
  }
  uint32_t Create(uint32_t record, uint32_t disposition, uint32_t overlapped = 0,
                  uint32_t what_out = 0, uint32_t user = 0, const std::string& root = "save") {
    return Call(ctx, base(), sub_825AF168, user, Text(root), record, disposition, what_out, 0u,
                overlapped)
        .u32();
  }
  uint32_t Close(const std::string& root = "save", uint32_t overlapped = 0) {
    return Call(ctx, base(), sub_825AF190, Text(root), overlapped).u32();
  }
  uint32_t Delete(uint32_t record, uint32_t user = 0) {
    return Call(ctx, base(), sub_825AF188, user, record, 0u).u32();
  }
  // An enumerator of saved games on the device, `per_call` records a call.
  uint32_t Enumerator(uint32_t per_call, uint32_t device = kDevice) {
    const uint32_t size_out = Alloc(4), handle_out = Alloc(4);
    EXPECT_EQ(
        Call(ctx, base(), sub_825AF1A8, 0u, device, kSavedGame, 0u, per_call, size_out, handle_out)
            .u32(),
        0u);
    EXPECT_EQ(U32(size_out), per_call * kRecordSize);
    return U32(handle_out);
  }
  // XamEnumerate's answer and the count it wrote.
  std::pair<uint32_t, uint32_t> Enumerate(uint32_t handle, uint32_t buffer, uint32_t size) {
    const uint32_t count_out = Alloc(4);
    PlaceU32(count_out, 0xDDDDDDDD);
    const uint32_t r = Call(ctx, base(), sub_825AE950, handle, buffer, size, count_out, 0u).u32();
    return {r, U32(count_out)};
  }
  std::string FileName(uint32_t record) {
    return std::string(reinterpret_cast<const char*>(rex::GuestToHost(base(), record + 264)));
  }
  std::u16string DisplayName(uint32_t record) {
    std::u16string name;
    for (uint32_t i = 0; i < 128 && U16(record + 8 + 2 * i); ++i)
      name += char16_t(U16(record + 8 + 2 * i));
    return name;
  }

  // A whole file written and read through the system library's file calls.
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const uint32_t file =
        Call(ctx, base(), sub_825AF2F0, Text(path), kWrite, 0u, 0u, kCreateAlways, kNormal, 0u)
            .u32();
    ASSERT_NE(file, 0xFFFFFFFFu);
    const uint32_t buffer = Alloc(uint32_t(bytes.size()));
    PlaceBytes(buffer, bytes.data(), bytes.size());
    const uint32_t done = Alloc(4);
    EXPECT_NE(Call(ctx, base(), sub_825AF1C8, file, buffer, uint32_t(bytes.size()), done, 0u).u32(),
              0u);
    EXPECT_EQ(U32(done), bytes.size());
    EXPECT_NE(Call(ctx, base(), sub_825AED30, file).u32(), 0u);
  }
  std::vector<uint8_t> ReadFile(const std::string& path, uint32_t size) {
    const uint32_t file =
        Call(ctx, base(), sub_825AF2F0, Text(path), kRead, 0u, 0u, kOpenExisting, kNormal, 0u)
            .u32();
    if (file == 0xFFFFFFFFu) return {};
    const uint32_t buffer = Alloc(size + 16), done = Alloc(4);
    Call(ctx, base(), sub_825AF500, file, buffer, size + 16, done, 0u);
    Call(ctx, base(), sub_825AED30, file);
    const uint8_t* p = rex::GuestToHost(base(), buffer);
    return std::vector<uint8_t>(p, p + U32(done));
  }

  fs::path ItemFolder(const std::string& name, uint32_t type = kSavedGame) {
    return manager_->ItemFolder(type, name);
  }

  TempFolder folder_;
  std::unique_ptr<ContentManager> manager_;
};

TEST_F(ContentTest, ASaveWrittenAndClosedIsListedAndReadBackWholeByAFreshKernelState) {
  std::vector<uint8_t> image(70000);
  for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7 + (i >> 9));

  auto event = rex::system::ObjectRef<rex::system::XEvent>(new rex::system::XEvent(false, false));
  const uint32_t event_handle = objects().Add(event.get());
  const uint32_t overlapped = Overlapped(event_handle);
  const uint32_t what = Alloc(4);
  EXPECT_EQ(Create(Record("SAVE03", u"Monday's race"), kCreateAlways, overlapped, what), kPending);
  EXPECT_EQ(U32(overlapped), 0u);
  EXPECT_EQ(U32(overlapped + 24), 0u);
  EXPECT_TRUE(event->is_signalled());
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, overlapped, 0u, 1u).u32(), 0u);
  EXPECT_EQ(U32(what), rex::kernel::kContentCreated);

  WriteFile("save:\\race.dat", image);
  EXPECT_EQ(Close(), 0u);
  EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));

  // A new run: another kernel state and content manager over the same folder.
  rex::system::KernelState fresh(nullptr, &memory(), &dispatcher());
  fresh.set_title_id(kTitleId);
  rex::system::set_kernel_state(&fresh);
  ContentManager fresh_manager(folder_.path() / "content");
  rex::kernel::set_content_manager(&fresh_manager);

  const uint32_t handle = Enumerator(64);
  const uint32_t buffer = Alloc(64 * kRecordSize);
  ASSERT_EQ(Enumerate(handle, buffer, 64 * kRecordSize), std::make_pair(0u, 1u));
  EXPECT_EQ(U32(buffer), kDevice);
  EXPECT_EQ(U32(buffer + 4), kSavedGame);
  EXPECT_EQ(DisplayName(buffer), u"Monday's race");
  EXPECT_EQ(FileName(buffer), "SAVE03");

  EXPECT_EQ(Create(buffer, kOpenExisting, 0, what), 0u);
  EXPECT_EQ(U32(what), rex::kernel::kContentOpened);
  EXPECT_EQ(ReadFile("save:\\race.dat", uint32_t(image.size())), image);
  EXPECT_EQ(Close(), 0u);
  rex::system::set_kernel_state(&kernel());
}

TEST_F(ContentTest, AnEnumerationHandsOutEachItemOnceThenReportsNoMore) {
  for (const char* name : {"b", "c", "a"}) {
    ASSERT_EQ(Create(Record(name, u"x"), kCreateNew), 0u);
    ASSERT_EQ(Close(), 0u);
  }
  ASSERT_EQ(Create(Record("other", u"x", kDevice, 2), kCreateNew), 0u);  // another type
  ASSERT_EQ(Close(), 0u);

  const uint32_t handle = Enumerator(2);
  const uint32_t buffer = Alloc(3 * kRecordSize);
  EXPECT_EQ(Enumerate(handle, buffer, kRecordSize - 1), std::make_pair(122u, 0u));
  ASSERT_EQ(Enumerate(handle, buffer, 3 * kRecordSize), std::make_pair(0u, 2u));
  EXPECT_EQ(FileName(buffer), "a");
  EXPECT_EQ(FileName(buffer + kRecordSize), "b");

  // The last one through an overlapped record: its length is the count.
  const uint32_t overlapped = Overlapped();
  EXPECT_EQ(Call(ctx, base(), sub_825AE950, handle, buffer, 3 * kRecordSize, 0u, overlapped).u32(),
            kPending);
  EXPECT_EQ(U32(overlapped), 0u);
  EXPECT_EQ(U32(overlapped + 4), 1u);
  EXPECT_EQ(FileName(buffer), "c");

  EXPECT_EQ(Enumerate(handle, buffer, 3 * kRecordSize), std::make_pair(kNoMoreFiles, 0u));
  EXPECT_EQ(rex::kernel::GetLastError(), kNoMoreFiles);
  EXPECT_EQ(Enumerate(handle, buffer, 3 * kRecordSize), std::make_pair(kNoMoreFiles, 0u));

  EXPECT_NE(Call(ctx, base(), sub_825AED30, handle).u32(), 0u);
  EXPECT_EQ(Enumerate(handle, buffer, 3 * kRecordSize).first, 6u);  // closed: invalid handle
}

TEST_F(ContentTest, DispositionsCreateOpenOrEmptyAsAsked) {
  struct Case {
    bool exists;
    uint32_t disposition;
    uint32_t result;
    uint32_t what;          // when 0
    bool old_file;          // the old item's file is still there afterwards
    std::u16string listed;  // the display name listed afterwards ("" when there is no item)
  };
  const Case cases[] = {
      {false, kCreateNew, 0, rex::kernel::kContentCreated, false, u"new"},
      {true, kCreateNew, 183, 0, true, u"old"},
      {false, kCreateAlways, 0, rex::kernel::kContentCreated, false, u"new"},
      {true, kCreateAlways, 0, rex::kernel::kContentOpened, false, u"new"},
      {false, kOpenExisting, 3, 0, false, u""},
      {true, kOpenExisting, 0, rex::kernel::kContentOpened, true, u"old"},
      {false, kOpenAlways, 0, rex::kernel::kContentCreated, false, u"new"},
      {true, kOpenAlways, 0, rex::kernel::kContentOpened, true, u"old"},
      {false, kTruncateExisting, 3, 0, false, u""},
      {true, kTruncateExisting, 0, rex::kernel::kContentOpened, false, u"old"},
      {true, 0, 87, 0, true, u"old"},
      {true, 6, 87, 0, true, u"old"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << " exists " << c.exists);
    const std::string name = "item" + std::to_string(n++);
    if (c.exists) {
      ASSERT_EQ(Create(Record(name, u"old"), kCreateNew), 0u);
      WriteFile("save:\\old.dat", {1, 2, 3});
      ASSERT_EQ(Close(), 0u);
    }
    const uint32_t what = Alloc(4);
    PlaceU32(what, 0xDDDDDDDD);
    EXPECT_EQ(Create(Record(name, u"new"), c.disposition, 0, what), c.result);
    EXPECT_EQ(rex::filesystem::IsDeviceMounted("save"), c.result == 0);
    EXPECT_EQ(U32(what), c.result == 0 ? c.what : 0xDDDDDDDDu);
    if (c.result != 0) {
      EXPECT_EQ(rex::kernel::GetLastError(), c.result);
    }
    EXPECT_EQ(fs::exists(ItemFolder(name) / "old.dat"), c.old_file);
    EXPECT_EQ(fs::is_directory(ItemFolder(name)), c.exists || c.result == 0);
    if (c.result == 0) {
      EXPECT_EQ(Close(), 0u);
    }
    // The only item listed is this one, under the expected display name.
    const uint32_t buffer = Alloc(2 * kRecordSize);
    const uint32_t count = Enumerate(Enumerator(2), buffer, 2 * kRecordSize).second;
    EXPECT_EQ(count, c.listed.empty() ? 0u : 1u);
    if (count == 1) {
      EXPECT_EQ(DisplayName(buffer), c.listed);
    }
    if (count > 0) {
      EXPECT_EQ(Delete(buffer), 0u);
    }
  }
}

TEST_F(ContentTest, RefusedRequestsChangeNothingOnTheHost) {
  struct Case {
    const char* what;
    uint32_t user;
    uint32_t device;
    std::string file_name;
    std::string root;
    uint32_t result;
  };
  const Case cases[] = {
      {"a user nobody is signed in as", 1, kDevice, "SAVE", "save", 1317},
      {"no user", 0xFF, kDevice, "SAVE", "save", 1317},
      {"another device", 0, 2, "SAVE", "save", 1167},
      {"an empty file name", 0, kDevice, "", "save", 123},
      {"the folder itself", 0, kDevice, ".", "save", 123},
      {"the parent folder", 0, kDevice, "..", "save", 123},
      {"a name with a slash", 0, kDevice, "../x", "save", 123},
      {"a name with a backslash", 0, kDevice, "a\\b", "save", 123},
      {"a control character", 0, kDevice, "a\nb", "save", 123},
      {"an empty root name", 0, kDevice, "SAVE", "", 87},
      {"a root name with a colon", 0, kDevice, "SAVE", "sa:ve", 87},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rex::kernel::SetLastError(0);
    EXPECT_EQ(Create(Record(c.file_name, u"x", c.device), kCreateAlways, 0, 0, c.user, c.root),
              c.result);
    EXPECT_EQ(rex::kernel::GetLastError(), c.result);
    EXPECT_FALSE(fs::exists(folder_.path() / "content"));
    EXPECT_FALSE(rex::filesystem::IsDeviceMounted("save"));
  }

  // A root name in use is not taken twice.
  ASSERT_EQ(Create(Record("A", u"x"), kCreateNew), 0u);
  EXPECT_EQ(Create(Record("B", u"x"), kCreateNew), 183u);
  EXPECT_FALSE(fs::exists(ItemFolder("B")));
  EXPECT_EQ(Close(), 0u);
  EXPECT_EQ(Close(), 1168u);  // not open

  // Without a user data folder there is no storage device.
  rex::kernel::set_content_manager(nullptr);
  EXPECT_EQ(Create(Record("A", u"x"), kOpenExisting), 1167u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF1B0, kDevice, 0u).u32(), 1167u);
}

TEST_F(ContentTest, DeleteRemovesAnItemWithItsNameAndThumbnailButNotWhileItIsOpen) {
  const uint32_t record = Record("SAVE", u"To go");
  ASSERT_EQ(Create(record, kCreateNew), 0u);
  WriteFile("save:\\data", {9, 9});
  const std::vector<uint8_t> picture = {0x89, 'P', 'N', 'G', 0, 1, 2};
  const uint32_t image = Alloc(uint32_t(picture.size()));
  PlaceBytes(image, picture.data(), picture.size());
  EXPECT_EQ(Call(ctx, base(), sub_825AF198, 0u, record, image, uint32_t(picture.size()), 0u).u32(),
            0u);
  const fs::path meta = manager_->MetaFolder(kSavedGame);
  EXPECT_EQ(folder_.Read(fs::relative(meta / "SAVE.thumbnail", folder_.path())),
            std::string(picture.begin(), picture.end()));

  // The creator is the signed-in player.
  const uint32_t answer = Alloc(4), xuid = Alloc(8);
  EXPECT_EQ(Call(ctx, base(), sub_825AF1A0, 0u, record, answer, xuid, 0u).u32(), 0u);
  EXPECT_EQ(U32(answer), 1u);
  EXPECT_EQ(rex::LoadU64(base(), xuid), rex::kernel::SignedInUserXuid());

  EXPECT_EQ(Delete(record), 5u);  // still open
  EXPECT_TRUE(fs::exists(ItemFolder("SAVE") / "data"));
  ASSERT_EQ(Close(), 0u);

  EXPECT_EQ(Delete(record), 0u);
  EXPECT_FALSE(fs::exists(ItemFolder("SAVE")));
  EXPECT_FALSE(fs::exists(meta / "SAVE.header"));
  EXPECT_FALSE(fs::exists(meta / "SAVE.thumbnail"));
  const uint32_t buffer = Alloc(kRecordSize);
  EXPECT_EQ(Enumerate(Enumerator(1), buffer, kRecordSize).first, kNoMoreFiles);

  rex::kernel::SetLastError(0);
  EXPECT_EQ(Delete(record), 3u);
  EXPECT_EQ(rex::kernel::GetLastError(), 3u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF198, 0u, record, image, 7u, 0u).u32(), 3u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF1A0, 0u, record, answer, 0u, 0u).u32(), 3u);
}

TEST_F(ContentTest, AnItemWhoseDisplayNameCannotBeReadIsListedUnderItsFileName) {
  ASSERT_EQ(Create(Record("odd", u"x"), kCreateNew), 0u);
  ASSERT_EQ(Close(), 0u);
  ASSERT_EQ(Create(Record("gone", u"x"), kCreateNew), 0u);
  ASSERT_EQ(Close(), 0u);
  const fs::path meta = fs::relative(manager_->MetaFolder(kSavedGame), folder_.path());
  folder_.Write(meta / "odd.header", "abc");  // an odd number of bytes
  fs::remove(folder_.path() / meta / "gone.header");

  const uint32_t buffer = Alloc(2 * kRecordSize);
  ASSERT_EQ(Enumerate(Enumerator(2), buffer, 2 * kRecordSize), std::make_pair(0u, 2u));
  EXPECT_EQ(DisplayName(buffer), u"gone");
  EXPECT_EQ(DisplayName(buffer + kRecordSize), u"odd");
  EXPECT_TRUE(fs::exists(ItemFolder("odd")));
}

TEST_F(ContentTest, TheOneStorageDeviceAnswersItsStateDataAndName) {
  EXPECT_EQ(Call(ctx, base(), sub_825AF1B0, kDevice, 0u).u32(), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF1B0, 2u, 0u).u32(), 1167u);
  const uint32_t overlapped = Overlapped();
  EXPECT_EQ(Call(ctx, base(), sub_825AF1B0, 2u, overlapped).u32(), kPending);
  EXPECT_EQ(U32(overlapped), 1167u);

  const uint32_t data = Alloc(80);
  for (uint32_t i = 0; i < 80; i += 4) PlaceU32(data + i, 0xDBDBDBDB);
  ASSERT_EQ(Call(ctx, base(), sub_825AF1B8, kDevice, data).u32(), 0u);
  EXPECT_EQ(U32(data), kDevice);
  EXPECT_EQ(U32(data + 4), 1u);
  const uint64_t total = rex::LoadU64(base(), data + 8), free = rex::LoadU64(base(), data + 16);
  EXPECT_GT(total, 0u);
  EXPECT_LE(free, total);
  std::u16string name;
  for (uint32_t i = 0; U16(data + 24 + 2 * i); ++i) name += char16_t(U16(data + 24 + 2 * i));
  EXPECT_EQ(name, u"Hard Drive");
  EXPECT_EQ(U16(data + 78), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF1B8, 2u, data).u32(), 1167u);

  const uint32_t buffer = Alloc(56);
  PlaceU32(buffer, 0xDBDBDBDB);
  EXPECT_EQ(Call(ctx, base(), sub_825AF1C0, kDevice, buffer, 10u).u32(), 122u);  // no room
  EXPECT_EQ(U32(buffer), 0xDBDBDBDBu);
  ASSERT_EQ(Call(ctx, base(), sub_825AF1C0, kDevice, buffer, 28u).u32(), 0u);
  EXPECT_EQ(U16(buffer), u'H');
  EXPECT_EQ(U16(buffer + 20), 0u);
}

TEST_F(ContentTest, OverlappedQueriesReportARunningCallAndThenTheCallsResult) {
  auto event = rex::system::ObjectRef<rex::system::XEvent>(new rex::system::XEvent(true, false));
  const uint32_t with_event = Overlapped(objects().Add(event.get()));
  const uint32_t without_event = Overlapped();
  const uint32_t result_word = Alloc(4);
  for (uint32_t record : {with_event, without_event}) rex::kernel::BeginOverlapped(base(), record);

  // Running: no wait, or nothing to wait on, gives 996; the extended error query says the same.
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, with_event, result_word, 0u).u32(), kIncomplete);
  EXPECT_EQ(U32(result_word), kIncomplete);
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, without_event, 0u, 1u).u32(), kIncomplete);
  EXPECT_EQ(Call(ctx, base(), sub_825AF7B8, with_event).u32(), kIncomplete);

  // A wait on the event: an event set while the status word still says running gives 997;
  // once the call has ended, its result.
  event->Set();
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, with_event, result_word, 1u).u32(), kPending);
  rex::kernel::CompleteOverlapped(base(), with_event, 1617, 1223, 0);
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, with_event, result_word, 1u).u32(), 1617u);
  EXPECT_EQ(U32(result_word), 1617u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF7B8, with_event).u32(), 1223u);

  rex::kernel::CompleteOverlapped(base(), without_event, 0, 0, 4);
  EXPECT_EQ(Call(ctx, base(), sub_825AED68, without_event, result_word, 0u).u32(), 0u);
  EXPECT_EQ(U32(result_word), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AF7B8, without_event).u32(), 0u);
}

}  // namespace
