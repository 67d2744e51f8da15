// The system library's file and directory routines over real host folders: overlapped reads
// that complete through the polled record and its event, the end-of-file status, paths refused
// as not found, names found without regard to case, the read-only game device, the save task's
// overlapped write to a save device, seeks, file sizes, directory searches and the directory
// routines with the last errors their callers map.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rex/filesystem/vfs.h"
#include "rex/kernel/last_error.h"
#include "rex/ppc/call.h"
#include "rex/system/xobject.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = rex::filesystem;
using morvane::test::KernelTest;
using morvane::test::TempFolder;
using rex::ppc::Call;

constexpr uint32_t kFailed = 0xFFFFFFFF;
constexpr uint32_t kJunkWord = 0xDBDBDBDB;
// Errors.
constexpr uint32_t kFileNotFound = 2;
constexpr uint32_t kPathNotFound = 3;
constexpr uint32_t kAccessDenied = 5;
constexpr uint32_t kInvalidHandle = 6;
constexpr uint32_t kNoMoreFiles = 18;
constexpr uint32_t kHandleEof = 38;
constexpr uint32_t kInvalidParameter = 87;
constexpr uint32_t kNegativeSeek = 131;
constexpr uint32_t kAlreadyExists = 183;
constexpr uint32_t kFilenameTooLong = 206;
constexpr uint32_t kIoIncomplete = 996;
constexpr uint32_t kIoPending = 997;
// File overlapped record.
constexpr uint32_t kRecordSize = 20;
constexpr uint32_t kStatusPending = 0x103;
constexpr uint32_t kStatusEndOfFile = 0xC0000011;
// Find-data record.
constexpr uint32_t kFindDataSize = 320;

// `n` bytes that differ from their neighbours.
std::string Pattern(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class FilesTest : public KernelTest {
 protected:
  FilesTest() : track_(Pattern(8192)) {
    game_.Write("Data/Track.bin", track_);
    game_.Write("Data/Short.bin", "0123456789");
    outside_.Write("secret.bin", "not for the guest");
    std::filesystem::create_directory_symlink(outside_.path(), game_.path() / "link_out");
    save_.Write("Save00", "old save content");
    EXPECT_TRUE(fs::MountDevice("game", game_.path(), {.read_only = true}));
    EXPECT_TRUE(fs::MountDevice("savedev", save_.path(), {.atomic_writes = true}));
  }
  ~FilesTest() override {
    fs::UnmountDevice("game");
    fs::UnmountDevice("savedev");
  }

  uint32_t Text(std::string_view text) {
    const uint32_t a = Alloc(uint32_t(text.size()) + 1);
    PlaceBytes(a, text.data(), text.size());
    PlaceU8(a + uint32_t(text.size()), 0);
    return a;
  }
  std::string Bytes(uint32_t a, uint32_t n) const {
    std::string out(n, '\0');
    for (uint32_t i = 0; i < n; ++i) out[i] = char(U8(a + i));
    return out;
  }
  uint32_t Junk(uint32_t size) {
    const uint32_t a = Alloc(size);
    for (uint32_t i = 0; i < size; ++i) PlaceU8(a + i, 0xDB);
    return a;
  }
  uint32_t CreateFile(std::string_view path, uint32_t access, uint32_t share, uint32_t disposition,
                      uint32_t flags) {
    return Call(ctx, base(), sub_825AF2F0, Text(path), access, share, 0u, disposition, flags, 0u)
        .u32();
  }
  uint32_t Read(uint32_t file, uint32_t buffer, uint32_t count, uint32_t done, uint32_t record) {
    return Call(ctx, base(), sub_825AF500, file, buffer, count, done, record).u32();
  }
  uint32_t Write(uint32_t file, uint32_t buffer, uint32_t count, uint32_t done, uint32_t record) {
    return Call(ctx, base(), sub_825AF1C8, file, buffer, count, done, record).u32();
  }
  uint32_t Result(uint32_t file, uint32_t record, uint32_t done, uint32_t wait) {
    return Call(ctx, base(), sub_825AF7E0, file, record, done, wait).u32();
  }
  uint32_t LastError() const { return rex::kernel::GetLastError(); }
  // An auto-reset event, not signalled, as the callers create for their transfers.
  uint32_t Event() {
    auto* event = new rex::system::XEvent(false, false);
    const uint32_t handle = objects().Add(event);
    event->Release();
    return handle;
  }
  bool Signalled(uint32_t event) {
    return objects().Lookup<rex::system::XEvent>(event)->Wait(0) == rex::system::X_STATUS_WAIT_0;
  }
  // A file overlapped record for a transfer at `offset`, its status words junk.
  uint32_t Record(uint64_t offset, uint32_t event) {
    const uint32_t record = Junk(kRecordSize);
    PlaceU32(record + 8, uint32_t(offset));
    PlaceU32(record + 12, uint32_t(offset >> 32));
    PlaceU32(record + 16, event);
    return record;
  }
  // Polls the record's result as the callers do: non-zero when done, 996 and 997 to poll
  // again; answers the last call's result (bounded, as a failure guard).
  uint32_t Poll(uint32_t file, uint32_t record, uint32_t done) {
    for (int i = 0; i < 1000; ++i) {
      const uint32_t result = Result(file, record, done, 0);
      if (result != 0 || (LastError() != kIoIncomplete && LastError() != kIoPending)) {
        return result;
      }
    }
    ADD_FAILURE() << "the transfer never ended";
    return 0;
  }

  std::string track_;
  TempFolder game_;
  TempFolder save_;
  TempFolder outside_;
};

TEST_F(FilesTest, AnOverlappedReadCompletesThroughItsRecordItsEventAndTheResultRoutine) {
  // Found without regard to case: the host names are "Data" and "Track.bin".
  const uint32_t file = CreateFile("game:\\DATA\\track.BIN", 0x80000000, 1, 3, 0x40000080);
  ASSERT_NE(file, kFailed);
  ASSERT_NE(file, 0u);
  const uint32_t event = Event();
  // Two transfers at odd offsets with the same record: each starts at the record's offset.
  for (const uint32_t offset : {4099u, 17u}) {
    SCOPED_TRACE(offset);
    const uint32_t record = Record(offset, event);
    const uint32_t buffer = Junk(100);
    const uint32_t done = Junk(4);
    const uint32_t started = Read(file, buffer, 100, 0, record);
    ASSERT_TRUE(started != 0 || LastError() == kIoPending);
    ASSERT_NE(Poll(file, record, done), 0u);
    EXPECT_EQ(U32(done), 100u);
    EXPECT_EQ(U32(record + 0), 0u);
    EXPECT_EQ(U32(record + 4), 100u);
    EXPECT_TRUE(Signalled(event));
    EXPECT_EQ(Bytes(buffer, 100), track_.substr(offset, 100));
  }
  // A synchronous read with a count output, from the start.
  const uint32_t buffer = Junk(16);
  const uint32_t done = Junk(4);
  EXPECT_NE(Read(file, buffer, 16, done, 0), 0u);
  EXPECT_EQ(U32(done), 16u);
  EXPECT_EQ(Bytes(buffer, 16), track_.substr(0, 16));
  EXPECT_TRUE(objects().Close(file));
}

TEST_F(FilesTest, AReadAtTheEndOfAShortFileEndsWithTheEndOfFileStatus) {
  struct Case {
    const char* name;
    bool overlapped;
    uint32_t offset, count;
    uint32_t result, error, status, done;
  };
  const Case cases[] = {
      {"OverlappedAtTheEnd", true, 10, 4, 0, kHandleEof, kStatusEndOfFile, 0},
      {"OverlappedPastTheEnd", true, 25, 4, 0, kHandleEof, kStatusEndOfFile, 0},
      {"OverlappedAcrossTheEnd", true, 6, 10, 1, 0, 0, 4},
      // Without a record a read at the end succeeds with nothing read.
      {"SynchronousAtTheEnd", false, 10, 4, 1, 0, 0, 0},
      {"SynchronousAcrossTheEnd", false, 6, 10, 1, 0, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t file =
        CreateFile("game:\\data\\short.bin", 0x80000000, 1, 3, c.overlapped ? 0x40000080 : 0x80);
    ASSERT_NE(file, kFailed);
    const uint32_t buffer = Junk(16);
    const uint32_t done = Junk(4);
    rex::kernel::SetLastError(0);
    if (c.overlapped) {
      const uint32_t event = Event();
      const uint32_t record = Record(c.offset, event);
      EXPECT_EQ(Read(file, buffer, c.count, done, record), c.result);
      EXPECT_EQ(U32(record + 0), c.status);
      EXPECT_EQ(U32(record + 4), c.done);
      EXPECT_TRUE(Signalled(event));
      const uint32_t polled = Junk(4);
      EXPECT_EQ(Result(file, record, polled, 0), c.result);
      EXPECT_EQ(U32(polled), c.done);
    } else {
      EXPECT_EQ(Call(ctx, base(), sub_825AFBB8, file, c.offset, 0u, 0u).u32(), c.offset);
      EXPECT_EQ(Read(file, buffer, c.count, done, 0), c.result);
    }
    EXPECT_EQ(LastError(), c.error);
    EXPECT_EQ(U32(done), c.done);
    EXPECT_EQ(Bytes(buffer, c.done), std::string("6789").substr(0, c.done));
    objects().Close(file);
  }
}

TEST_F(FilesTest, ARecordStillRunningAnswersIncompleteWithoutWaiting) {
  const uint32_t file = CreateFile("game:\\data\\short.bin", 0x80000000, 1, 3, 0x40000080);
  ASSERT_NE(file, kFailed);
  const uint32_t record = Record(0, 0);
  PlaceU32(record + 0, kStatusPending);
  const uint32_t done = Junk(4);
  EXPECT_EQ(Result(file, record, done, 0), 0u);
  EXPECT_EQ(LastError(), kIoIncomplete);
  EXPECT_EQ(U32(done), kJunkWord);
  // Waiting ends with the record's event, or with the file when it has none; a record that
  // still runs then was never started by a transfer, and is not waited for again.
  auto* set = new rex::system::XEvent(true, true);
  PlaceU32(record + 16, objects().Add(set));
  set->Release();
  for (const uint32_t event : {U32(record + 16), 0u}) {
    PlaceU32(record + 16, event);
    EXPECT_EQ(Result(file, record, done, 1), 0u);
    EXPECT_EQ(LastError(), kIoIncomplete);
  }
  PlaceU32(record + 16, 0x1234);
  EXPECT_EQ(Result(file, record, done, 1), 0u);
  EXPECT_EQ(LastError(), kInvalidHandle);
}

TEST_F(FilesTest, PathsOutsideTheirDeviceAreRefusedAsNotFound) {
  const std::string absolute = (outside_.path() / "secret.bin").string();
  struct Case {
    std::string path;
    uint32_t error;
  };
  const Case cases[] = {
      {"game:\\..\\secret.bin", kFileNotFound},
      {"game:\\data\\..\\..\\secret.bin", kFileNotFound},
      {absolute, kFileNotFound},
      {"game:\\link_out\\secret.bin", kFileNotFound},
      {"secret.bin", kFileNotFound},
      {"cache:\\secret.bin", kFileNotFound},
      {"game:\\data\\missing.bin", kFileNotFound},
      {"game:\\nodir\\missing.bin", kPathNotFound},
      {"game:\\" + std::string(300, 'a'), kFilenameTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    rex::kernel::SetLastError(0);
    EXPECT_EQ(CreateFile(c.path, 0x80000000, 1, 3, 0x80), kFailed);
    EXPECT_EQ(LastError(), c.error);
  }
  EXPECT_EQ(Call(ctx, base(), sub_825AF2F0, 0u, 0x80000000u, 1u, 0u, 3u, 0x80u, 0u).u32(), kFailed);
  EXPECT_EQ(LastError(), kInvalidParameter);
  EXPECT_EQ(objects().size(), 0u);
}

TEST_F(FilesTest, TheReadOnlyGameDeviceRefusesWrites) {
  struct Case {
    uint32_t access, share, disposition, flags;
  };
  const Case cases[] = {
      {0xC0000000, 3, 2, 0x08000080},  // the game's own write mode
      {0x40000000, 0, 3, 0x80},
      {0x10000000, 7, 2, 0x40000080},
      {0x80000000, 1, 2, 0x80},  // creation even without write access
  };
  for (const Case& c : cases) {
    rex::kernel::SetLastError(0);
    EXPECT_EQ(CreateFile("game:\\data\\short.bin", c.access, c.share, c.disposition, c.flags),
              kFailed);
    EXPECT_EQ(LastError(), kAccessDenied);
  }
  const uint32_t path = Text("game:\\data\\short.bin");
  EXPECT_EQ(Call(ctx, base(), sub_825B40E0, path).u32(), 0u);
  EXPECT_EQ(LastError(), kAccessDenied);
  EXPECT_EQ(Call(ctx, base(), sub_825B3E30, Text("game:\\newdir"), 0u).u32(), 0u);
  EXPECT_EQ(LastError(), kAccessDenied);
  EXPECT_EQ(Call(ctx, base(), sub_825B3F50, Text("game:\\data")).u32(), 0u);
  EXPECT_EQ(LastError(), kAccessDenied);
  // A file opened for reading takes no write.
  const uint32_t file = CreateFile("game:\\data\\short.bin", 0x80000000, 1, 3, 0x80);
  ASSERT_NE(file, kFailed);
  const uint32_t buffer = Text("xx");
  EXPECT_EQ(Write(file, buffer, 2, 0, 0), 0u);
  EXPECT_EQ(LastError(), kAccessDenied);
  EXPECT_EQ(game_.Read("Data/Short.bin"), "0123456789");
  EXPECT_EQ(game_.Names(), (std::vector<std::string>{"Data", "link_out"}));
}

TEST_F(FilesTest, TheSaveTasksOverlappedWriteReplacesTheSaveWholeWhenItsHandleCloses) {
  const std::string image = Pattern(64 * 1024);
  const uint32_t buffer = Alloc(uint32_t(image.size()));
  PlaceBytes(buffer, image.data(), image.size());
  // All access, shared read, write and delete, created always, overlapped.
  const uint32_t file = CreateFile("savedev:\\Save00", 0x10000000, 7, 2, 0x40000080);
  ASSERT_NE(file, kFailed);
  EXPECT_EQ(LastError(), kAlreadyExists);
  const uint32_t record = Alloc(kRecordSize);
  const uint32_t event = Event();
  PlaceU32(record + 16, event);
  const uint32_t started = Write(file, buffer, uint32_t(image.size()), 0, record);
  ASSERT_TRUE(started != 0 || LastError() == kIoPending || LastError() == kIoIncomplete);
  const uint32_t done = Junk(4);
  EXPECT_NE(Poll(file, record, done), 0u);
  EXPECT_EQ(U32(done), image.size());
  EXPECT_TRUE(Signalled(event));
  // Until the handle goes the save on the device is the old one.
  EXPECT_EQ(save_.Read("Save00"), "old save content");
  // Closed as the task closes it, through the handle routine.
  EXPECT_NE(Call(ctx, base(), sub_825AED30, file).u32(), 0u);
  EXPECT_EQ(save_.Read("Save00"), image);
  EXPECT_EQ(save_.Names(), std::vector<std::string>{"Save00"});
}

TEST_F(FilesTest, SeeksAndTheFileSize) {
  const uint32_t file = CreateFile("game:\\data\\track.bin", 0x80000000, 1, 3, 0x80);
  ASSERT_NE(file, kFailed);
  const uint32_t high = Alloc(4);
  auto seek = [&](int32_t low, uint32_t high_address, uint32_t origin) {
    rex::kernel::SetLastError(0);
    return Call(ctx, base(), sub_825AFBB8, file, low, high_address, origin).u32();
  };
  EXPECT_EQ(seek(100, 0, 0), 100u);
  EXPECT_EQ(seek(-50, 0, 1), 50u);
  EXPECT_EQ(seek(-1, 0, 0), kFailed);
  EXPECT_EQ(LastError(), kNegativeSeek);
  EXPECT_EQ(seek(0, 0, 1), 50u);  // unchanged by the failure
  EXPECT_EQ(seek(0, 0, 3), kFailed);
  EXPECT_EQ(LastError(), kInvalidParameter);
  // With a high word the low word is unsigned.
  PlaceU32(high, 0);
  EXPECT_EQ(seek(int32_t(0x80000000u), high, 0), 0x80000000u);
  EXPECT_EQ(U32(high), 0u);
  PlaceU32(high, 1);
  EXPECT_EQ(seek(0x10, high, 0), 0x10u);
  EXPECT_EQ(U32(high), 1u);
  // The high word is the distance's too: -8 from the end, and the new one goes back.
  PlaceU32(high, 0xFFFFFFFF);
  EXPECT_EQ(seek(-8, high, 2), 8184u);
  EXPECT_EQ(U32(high), 0u);
  PlaceU32(high, 1);
  EXPECT_EQ(seek(0, high, 0), 0u);
  EXPECT_EQ(U32(high), 1u);
  // Without a high word a position past 32 bits cannot be answered.
  EXPECT_EQ(seek(1, 0, 1), kFailed);
  EXPECT_EQ(LastError(), kInvalidParameter);

  const uint32_t position = Junk(8);
  EXPECT_NE(Call(ctx, base(), sub_825AFDB0, file, int64_t{-8}, position, 2u).u32(), 0u);
  EXPECT_EQ(rex::LoadU64(base(), position), 8184u);
  const uint32_t buffer = Junk(8);
  EXPECT_NE(Read(file, buffer, 8, 0, 0), 0u);
  EXPECT_EQ(Bytes(buffer, 8), track_.substr(8184));
  EXPECT_NE(Call(ctx, base(), sub_825AFDB0, file, int64_t{0x100000004}, 0u, 0u).u32(), 0u);
  EXPECT_EQ(seek(0, 0, 1), kFailed);  // past 32 bits
  EXPECT_EQ(Call(ctx, base(), sub_825AFDB0, file, int64_t{-1}, position, 0u).u32(), 0u);
  EXPECT_EQ(LastError(), kNegativeSeek);

  PlaceU32(high, kJunkWord);
  EXPECT_EQ(Call(ctx, base(), sub_825AFD08, file, high).u32(), 8192u);
  EXPECT_EQ(U32(high), 0u);
  EXPECT_EQ(Call(ctx, base(), sub_825AFD08, file, 0u).u32(), 8192u);
}

TEST_F(FilesTest, HandlesOfAnotherKindAreInvalid) {
  const uint32_t event = Event();
  const uint32_t buffer = Junk(16);
  EXPECT_EQ(Read(event, buffer, 4, 0, 0), 0u);
  EXPECT_EQ(LastError(), kInvalidHandle);
  EXPECT_EQ(Write(0x1234, buffer, 4, 0, 0), 0u);
  EXPECT_EQ(LastError(), kInvalidHandle);
  EXPECT_EQ(Call(ctx, base(), sub_825AFBB8, event, 0u, 0u, 0u).u32(), kFailed);
  EXPECT_EQ(LastError(), kInvalidHandle);
  EXPECT_EQ(Call(ctx, base(), sub_825AFDB0, event, int64_t{0}, 0u, 0u).u32(), 0u);
  EXPECT_EQ(LastError(), kInvalidHandle);
  EXPECT_EQ(Call(ctx, base(), sub_825AFD08, event, 0u).u32(), kFailed);
  EXPECT_EQ(LastError(), kInvalidHandle);
  const uint32_t file = CreateFile("game:\\data\\short.bin", 0x80000000, 1, 3, 0x80);
  EXPECT_EQ(Call(ctx, base(), sub_825B4088, file, Junk(kFindDataSize)).u32(), 0u);
  EXPECT_EQ(LastError(), kInvalidHandle);
}

TEST_F(FilesTest, ADirectorySearchListsWhatIsThere) {
  save_.Write("Slot/b.sav", "bbbbb");
  save_.Write("Slot/A.sav", "aaa");
  save_.Write("Slot/note.txt", "n");
  const uint32_t record = Junk(kFindDataSize);
  const uint32_t search =
      Call(ctx, base(), sub_825B3EC0, Text("savedev:\\SLOT\\*.sav"), record).u32();
  ASSERT_NE(search, kFailed);
  struct Seen {
    std::string name;
    uint32_t attributes, size_high, size_low;
  };
  std::vector<Seen> seen;
  auto take = [&] {
    seen.push_back(
        {Bytes(record + 44, 6).c_str(), U32(record + 0), U32(record + 28), U32(record + 32)});
    // The times are 100 ns counts since 1601, high word first: after the year 2000.
    EXPECT_GT(rex::LoadU64(base(), record + 20), 125911584000000000ull);
  };
  take();
  PlaceU32(record + 32, kJunkWord);
  while (Call(ctx, base(), sub_825B4088, search, record).u32() != 0) take();
  EXPECT_EQ(LastError(), kNoMoreFiles);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "A.sav");
  EXPECT_EQ(seen[1].name, "b.sav");
  EXPECT_EQ(seen[0].size_low, 3u);
  EXPECT_EQ(seen[1].size_low, 5u);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.attributes, 0x80u);
    EXPECT_EQ(s.size_high, 0u);
  }
  EXPECT_TRUE(objects().Close(search));

  EXPECT_EQ(Call(ctx, base(), sub_825B3EC0, Text("savedev:\\slot\\*.dat"), record).u32(), kFailed);
  EXPECT_EQ(LastError(), kFileNotFound);
  EXPECT_EQ(Call(ctx, base(), sub_825B3EC0, Text("savedev:\\none\\*"), record).u32(), kFailed);
  EXPECT_EQ(LastError(), kPathNotFound);
  EXPECT_EQ(objects().size(), 0u);
}

TEST_F(FilesTest, DirectoryRoutinesLeaveTheErrorsTheirCallersMap) {
  auto call = [&](PPCFunc* routine, std::string_view path, uint32_t second = 0) {
    rex::kernel::SetLastError(0);
    return Call(ctx, base(), routine, Text(path), second).u32();
  };
  EXPECT_NE(call(sub_825B3E30, "savedev:\\Folder"), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(save_.path() / "Folder"));
  EXPECT_EQ(call(sub_825B3E30, "savedev:\\FOLDER"), 0u);
  EXPECT_EQ(LastError(), kAlreadyExists);
  EXPECT_EQ(call(sub_825B40E0, "savedev:\\folder\\none.bin"), 0u);
  EXPECT_EQ(LastError(), kFileNotFound);
  EXPECT_EQ(call(sub_825B3F50, "savedev:\\Missing"), 0u);
  EXPECT_EQ(LastError(), kPathNotFound);
  EXPECT_EQ(call(sub_825B3FA8, "savedev:\\folder\\none.bin", 0x80), 0u);
  EXPECT_EQ(LastError(), kFileNotFound);

  save_.Write("Folder/File.bin", "x");
  EXPECT_NE(call(sub_825B3FA8, "savedev:\\folder\\file.bin", 0x80), 0u);
  EXPECT_NE(call(sub_825B40E0, "savedev:\\folder\\file.bin"), 0u);
  EXPECT_NE(call(sub_825B3F50, "savedev:\\folder"), 0u);
  EXPECT_EQ(save_.Names(), std::vector<std::string>{"Save00"});
}

}  // namespace
