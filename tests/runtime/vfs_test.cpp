// The guest's devices and files: mounting, case-insensitive resolution that never leaves a
// device's folder, read-only devices, write-beside files that replace their target only when
// closed (and never after a crash or a failed write), creation dispositions, seeks, directory
// searches and the directory routines.
#include "rex/filesystem/vfs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rex/filesystem/file.h"
#include "support/temp_folder.h"

namespace {

namespace fs = rex::filesystem;
using morvane::test::TempFolder;

// Releases a kernel object's reference when it goes.
struct Held {
  explicit Held(rex::system::XObject* object) : object(object) {}
  ~Held() {
    if (object) object->Release();
  }
  rex::system::XObject* object;
};

class VfsTest : public ::testing::Test {
 protected:
  VfsTest() {
    inside_.Write("Data/Track01.BIN", "track one");
    inside_.Write("Data/sub/deep.txt", "deep");
    outside_.Write("secret.txt", "not for the guest");
    std::filesystem::create_directory_symlink(outside_.path(), inside_.path() / "link_out");
    std::filesystem::create_symlink(outside_.path() / "gone.txt", inside_.path() / "dangling");
    std::filesystem::create_directory_symlink(inside_.path() / "Data", inside_.path() / "link_in");
    EXPECT_TRUE(fs::MountDevice("tst", inside_.path(), {}));
  }
  ~VfsTest() override {
    fs::UnmountDevice("tst");
    fs::UnmountDevice("ro");
    fs::UnmountDevice("sv");
  }

  // Opens a guest path; null with the error in *error.
  fs::XFile* Open(std::string_view path, uint32_t access, uint32_t disposition, uint32_t* error) {
    return fs::XFile::Open(path, access, disposition, 0x80, error);
  }
  std::string ReadAll(fs::XFile* file) {
    std::string content(64, '\0');
    const fs::IoResult r = file->Read(content.data(), uint32_t(content.size()), 0);
    EXPECT_EQ(r.error, 0u);
    content.resize(r.done);
    return content;
  }

  TempFolder inside_;
  TempFolder outside_;
};

TEST_F(VfsTest, DevicesMountOnceByNameWithoutRegardToCase) {
  EXPECT_TRUE(fs::IsDeviceMounted("TST"));
  EXPECT_FALSE(fs::MountDevice("Tst", outside_.path(), {}));
  EXPECT_FALSE(fs::MountDevice("ro", inside_.path() / "no such folder", {}));
  EXPECT_FALSE(fs::MountDevice("ro", inside_.path() / "Data" / "Track01.BIN", {}));
  EXPECT_FALSE(fs::MountDevice("a:b", inside_.path(), {}));
  EXPECT_FALSE(fs::UnmountDevice("ro"));
  EXPECT_TRUE(fs::UnmountDevice("tSt"));
  EXPECT_FALSE(fs::IsDeviceMounted("tst"));
  EXPECT_EQ(fs::ResolveGuestPath("tst:\\Data").state, fs::PathState::kRefused);
}

TEST_F(VfsTest, GuestPathsResolveWithoutRegardToCaseAndNeverLeaveTheDevice) {
  struct Case {
    const char* path;
    fs::PathState state;
    const char* host;  // relative to the device's folder; null when refused
  };
  const Case cases[] = {
      {"tst:\\Data\\Track01.BIN", fs::PathState::kExists, "Data/Track01.BIN"},
      {"TST:\\data\\track01.bin", fs::PathState::kExists, "Data/Track01.BIN"},
      {"tst:/DATA//.\\Sub\\DEEP.TXT", fs::PathState::kExists, "Data/sub/deep.txt"},
      {"tst:", fs::PathState::kExists, ""},
      {"tst:\\link_in\\track01.bin", fs::PathState::kExists, "link_in/Track01.BIN"},
      {"tst:\\data\\New.bin", fs::PathState::kMissing, "Data/New.bin"},
      {"tst:\\nodir\\New.bin", fs::PathState::kParentMissing, "nodir/New.bin"},
      {"tst:\\data\\track01.bin\\x", fs::PathState::kParentMissing, "Data/Track01.BIN/x"},
      {"tst:\\..\\secret.txt", fs::PathState::kRefused, nullptr},
      {"tst:\\Data\\..\\Data\\Track01.BIN", fs::PathState::kRefused, nullptr},
      {"tst:\\link_out\\secret.txt", fs::PathState::kRefused, nullptr},
      {"tst:\\link_out", fs::PathState::kRefused, nullptr},
      {"tst:\\dangling", fs::PathState::kRefused, nullptr},
      {"Data\\Track01.BIN", fs::PathState::kRefused, nullptr},
      {"\\Data\\Track01.BIN", fs::PathState::kRefused, nullptr},
      {"other:\\Data\\Track01.BIN", fs::PathState::kRefused, nullptr},
      {":\\Data", fs::PathState::kRefused, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const fs::ResolvedPath r = fs::ResolveGuestPath(c.path);
    EXPECT_EQ(r.state, c.state);
    if (c.host) {
      std::filesystem::path expected = std::filesystem::canonical(inside_.path());
      if (*c.host) expected /= c.host;
      EXPECT_EQ(r.host, expected);
    } else {
      EXPECT_TRUE(r.host.empty());
    }
  }
  // An absolute host path is no guest path, even when the host file exists.
  const std::string absolute = (outside_.path() / "secret.txt").string();
  EXPECT_EQ(fs::ResolveGuestPath(absolute).state, fs::PathState::kRefused);
}

TEST_F(VfsTest, CreationDispositionsActOnExistingAndMissingFiles) {
  struct Case {
    const char* name;
    bool exists;
    uint32_t access;
    uint32_t disposition;
    uint32_t error;     // of the open
    const char* after;  // the file's content afterwards
  };
  const uint32_t rw = fs::kGenericRead | fs::kGenericWrite;
  const Case cases[] = {
      {"CreateNewMissing", false, rw, fs::kCreateNew, 0, ""},
      {"CreateNewExisting", true, rw, fs::kCreateNew, fs::kErrorFileExists, "old"},
      {"CreateAlwaysExisting", true, rw, fs::kCreateAlways, fs::kErrorAlreadyExists, ""},
      {"CreateAlwaysMissing", false, rw, fs::kCreateAlways, 0, ""},
      {"OpenExistingMissing", false, rw, fs::kOpenExisting, fs::kErrorFileNotFound, "<missing>"},
      {"OpenExisting", true, rw, fs::kOpenExisting, 0, "old"},
      {"OpenAlwaysExisting", true, rw, fs::kOpenAlways, fs::kErrorAlreadyExists, "old"},
      {"OpenAlwaysMissing", false, rw, fs::kOpenAlways, 0, ""},
      {"TruncateExisting", true, rw, fs::kTruncateExisting, 0, ""},
      {"TruncateWithoutWrite", true, fs::kGenericRead, fs::kTruncateExisting,
       fs::kErrorInvalidParameter, "old"},
      {"TruncateMissing", false, rw, fs::kTruncateExisting, fs::kErrorFileNotFound, "<missing>"},
      {"BadDisposition", true, rw, 6, fs::kErrorInvalidParameter, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(inside_.path() / "f.bin");
    if (c.exists) inside_.Write("f.bin", "old");
    uint32_t error = 0xDEAD;
    Held file(Open("tst:\\f.bin", c.access, c.disposition, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(file.object != nullptr, c.error == 0 || c.error == fs::kErrorAlreadyExists);
    EXPECT_EQ(inside_.Read("f.bin"), c.after);
  }
  // A folder is not a file.
  uint32_t error = 0;
  EXPECT_EQ(Open("tst:\\data", fs::kGenericRead, fs::kOpenExisting, &error), nullptr);
  EXPECT_EQ(error, fs::kErrorAccessDenied);
  EXPECT_EQ(Open("tst:\\nodir\\f.bin", fs::kGenericWrite, fs::kCreateAlways, &error), nullptr);
  EXPECT_EQ(error, fs::kErrorPathNotFound);
}

TEST_F(VfsTest, ReadsWritesAndSeeksMoveThePosition) {
  uint32_t error = 0;
  auto* file = Open("tst:\\rw.bin", fs::kGenericRead | fs::kGenericWrite, fs::kCreateNew, &error);
  ASSERT_NE(file, nullptr);
  Held held(file);
  EXPECT_EQ(file->Write("abcdef", 6, std::nullopt).done, 6u);
  uint64_t position = 0;
  EXPECT_EQ(file->Seek(-4, 1, &position), 0u);
  EXPECT_EQ(position, 2u);
  char buffer[8] = {};
  fs::IoResult r = file->Read(buffer, 8, std::nullopt);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(std::string(buffer, r.done), "cdef");
  // At the end: nothing left, told apart from an error.
  r = file->Read(buffer, 8, std::nullopt);
  EXPECT_EQ(r.error, 0u);
  EXPECT_EQ(r.done, 0u);
  EXPECT_TRUE(r.end_of_file);
  // A transfer at an offset moves the position of a file opened without overlapped access.
  EXPECT_EQ(file->Read(buffer, 2, 1).done, 2u);
  EXPECT_EQ(file->Seek(0, 1, &position), 0u);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(file->Seek(-7, 2, &position), fs::kErrorNegativeSeek);
  EXPECT_EQ(file->Seek(0x100000000ll, 0, &position, 0xFFFFFFFF), fs::kErrorInvalidParameter);
  EXPECT_EQ(file->Seek(0, 3, &position), fs::kErrorInvalidParameter);
  EXPECT_EQ(file->Seek(-1, 2, &position), 0u);
  EXPECT_EQ(position, 5u);
  uint64_t size = 0;
  EXPECT_EQ(file->Size(&size), 0u);
  EXPECT_EQ(size, 6u);

  // Reading needs read access, writing write access.
  Held reader(Open("tst:\\rw.bin", fs::kGenericRead, fs::kOpenExisting, &error));
  ASSERT_NE(reader.object, nullptr);
  EXPECT_EQ(static_cast<fs::XFile*>(reader.object)->Write("x", 1, 0).error, fs::kErrorAccessDenied);
  Held writer(Open("tst:\\rw.bin", fs::kGenericWrite, fs::kOpenExisting, &error));
  ASSERT_NE(writer.object, nullptr);
  EXPECT_EQ(static_cast<fs::XFile*>(writer.object)->Read(buffer, 1, 0).error,
            fs::kErrorAccessDenied);
}

TEST_F(VfsTest, ReadOnlyDevicesRefuseEveryChange) {
  ASSERT_TRUE(fs::MountDevice("ro", inside_.path(), {.read_only = true}));
  const uint32_t write_dispositions[] = {fs::kCreateAlways, fs::kOpenExisting, fs::kOpenAlways,
                                         fs::kTruncateExisting};
  for (uint32_t disposition : write_dispositions) {
    SCOPED_TRACE(disposition);
    uint32_t error = 0;
    EXPECT_EQ(Open("ro:\\data\\track01.bin", fs::kGenericAll, disposition, &error), nullptr);
    EXPECT_EQ(error, fs::kErrorAccessDenied);
  }
  uint32_t error = 0;
  EXPECT_EQ(Open("ro:\\new.bin", fs::kGenericRead, fs::kOpenAlways, &error), nullptr);
  EXPECT_EQ(error, fs::kErrorAccessDenied);
  EXPECT_EQ(fs::CreateDirectory("ro:\\newdir"), fs::kErrorAccessDenied);
  EXPECT_EQ(fs::DeleteFile("ro:\\data\\track01.bin"), fs::kErrorAccessDenied);
  EXPECT_EQ(fs::RemoveDirectory("ro:\\data\\sub"), fs::kErrorAccessDenied);
  EXPECT_EQ(fs::SetFileAttributes("ro:\\data\\track01.bin", 0x80), fs::kErrorAccessDenied);
  EXPECT_EQ(inside_.Read("Data/Track01.BIN"), "track one");
  EXPECT_FALSE(std::filesystem::exists(inside_.path() / "new.bin"));
  EXPECT_FALSE(std::filesystem::exists(inside_.path() / "newdir"));

  Held reader(Open("ro:\\data\\track01.bin", fs::kGenericRead, fs::kOpenExisting, &error));
  ASSERT_NE(reader.object, nullptr);
  EXPECT_EQ(ReadAll(static_cast<fs::XFile*>(reader.object)), "track one");
}

class AtomicWrites : public VfsTest {
 protected:
  AtomicWrites() {
    saves_.Write("Save00", "old save content");
    EXPECT_TRUE(fs::MountDevice("sv", saves_.path(), {.atomic_writes = true}));
  }
  // Run in a child process. Ends the process in the middle of a write, its file never closed.
  void EndInTheMiddleOfAWrite() {
    uint32_t error = 0;
    auto* writer = Open("sv:\\save00", fs::kGenericAll, fs::kCreateAlways, &error);
    if (!writer || writer->Write("half a new sa", 13, 0).done != 13) std::_Exit(1);
    std::_Exit(0);
  }
  // Run in a child process. A file-size limit below the new content makes the write fail
  // part-way; the file is closed after it.
  void FailAWriteAndClose() {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{32, 32};
    setrlimit(RLIMIT_FSIZE, &limit);
    uint32_t error = 0;
    auto* writer = Open("sv:\\save00", fs::kGenericAll, fs::kCreateAlways, &error);
    if (!writer) std::_Exit(1);
    const std::string big(100, 'x');
    const fs::IoResult r = writer->Write(big.data(), uint32_t(big.size()), 0);
    writer->Release();
    std::_Exit(r.error == fs::kErrorDiskFull ? 0 : 2);
  }

  TempFolder saves_;
};

TEST_F(AtomicWrites, AWriteReplacesItsTargetWholeOnlyWhenTheLastReferenceGoes) {
  uint32_t error = 0;
  auto* writer = Open("sv:\\save00", fs::kGenericAll, fs::kCreateAlways, &error);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->Write("new ", 4, 0).done, 4u);
  // While it is written the target is whole and old, also for a reader opened now.
  EXPECT_EQ(saves_.Read("Save00"), "old save content");
  Held reader(Open("sv:\\save00", fs::kGenericRead, fs::kOpenExisting, &error));
  ASSERT_NE(reader.object, nullptr);
  EXPECT_EQ(saves_.Names().size(), 2u);  // the target and the file written beside it
  EXPECT_EQ(writer->Write("content", 7, 4).done, 7u);
  uint64_t size = 0;
  EXPECT_EQ(writer->Size(&size), 0u);
  EXPECT_EQ(size, 11u);

  writer->Retain();  // a second reference (a duplicated handle): the first going changes nothing
  writer->Release();
  EXPECT_EQ(saves_.Read("Save00"), "old save content");
  writer->Release();
  EXPECT_EQ(saves_.Read("Save00"), "new content");
  EXPECT_EQ(saves_.Names(), std::vector<std::string>{"Save00"});
  // The reader opened before keeps seeing what it opened.
  EXPECT_EQ(ReadAll(static_cast<fs::XFile*>(reader.object)), "old save content");
}

TEST_F(AtomicWrites, AnOpenForWritingStartsFromTheOldContentUnlessItTruncates) {
  uint32_t error = 0;
  auto* writer = Open("sv:\\Save00", fs::kGenericWrite, fs::kOpenExisting, &error);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->Write("NEW", 3, 0).done, 3u);
  writer->Release();
  EXPECT_EQ(saves_.Read("Save00"), "NEW save content");

  // A new file appears only when closed.
  writer = Open("sv:\\Save01", fs::kGenericWrite, fs::kCreateNew, &error);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(Open("sv:\\Save01", fs::kGenericRead, fs::kOpenExisting, &error), nullptr);
  EXPECT_EQ(error, fs::kErrorFileNotFound);
  writer->Release();
  EXPECT_EQ(saves_.Read("Save01"), "");
}

TEST_F(AtomicWrites, AWriteInterruptedBeforeItsRenameLeavesTheOldFileIntact) {
  EXPECT_EXIT(EndInTheMiddleOfAWrite(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(saves_.Read("Save00"), "old save content");
  // What is left beside it is not listed to the guest.
  EXPECT_EQ(saves_.Names().size(), 2u);
  uint32_t error = 0;
  Held search(fs::XFileSearch::Start("sv:\\*", &error));
  ASSERT_NE(search.object, nullptr);
  fs::FindEntry entry;
  ASSERT_TRUE(static_cast<fs::XFileSearch*>(search.object)->Next(&entry));
  EXPECT_EQ(entry.name, "Save00");
  EXPECT_FALSE(static_cast<fs::XFileSearch*>(search.object)->Next(&entry));

  // The next complete write replaces it whole.
  auto* writer = Open("sv:\\save00", fs::kGenericAll, fs::kCreateAlways, &error);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(writer->Write("a whole new save", 16, 0).done, 16u);
  writer->Release();
  EXPECT_EQ(saves_.Read("Save00"), "a whole new save");
}

TEST_F(AtomicWrites, AFailedWriteKeepsTheOldContentWhenClosed) {
  EXPECT_EXIT(FailAWriteAndClose(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(saves_.Read("Save00"), "old save content");
  EXPECT_EQ(saves_.Names(), std::vector<std::string>{"Save00"});
}

TEST_F(VfsTest, DirectorySearchesListMatchingNamesInOrder) {
  inside_.Write("Saves/b.dat", "bb");
  inside_.Write("Saves/A.DAT", "a");
  inside_.Write("Saves/c.txt", "c");
  inside_.Write("Saves/.A.DAT.abcdef.partial", "unfinished");
  std::filesystem::create_directory(inside_.path() / "Saves" / "Sub.dat");
  std::filesystem::create_symlink(outside_.path() / "secret.txt",
                                  inside_.path() / "Saves" / "out.dat");
  struct Case {
    const char* pattern;
    uint32_t error;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"tst:\\saves\\*.dat", 0, {"A.DAT", "Sub.dat", "b.dat"}},
      {"tst:\\saves\\*", 0, {"A.DAT", "Sub.dat", "b.dat", "c.txt"}},
      {"tst:\\saves\\*.*", 0, {"A.DAT", "Sub.dat", "b.dat", "c.txt"}},
      {"tst:\\saves\\?.DAT", 0, {"A.DAT", "b.dat"}},
      {"tst:\\saves\\C.TXT", 0, {"c.txt"}},
      {"tst:\\saves\\*.sav", fs::kErrorFileNotFound, {}},
      {"tst:\\nodir\\*", fs::kErrorPathNotFound, {}},
      {"tst:\\..\\*", fs::kErrorPathNotFound, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    uint32_t error = 0xDEAD;
    Held search(fs::XFileSearch::Start(c.pattern, &error));
    EXPECT_EQ(error, c.error);
    std::vector<std::string> names;
    fs::FindEntry entry;
    while (search.object && static_cast<fs::XFileSearch*>(search.object)->Next(&entry)) {
      names.push_back(entry.name);
      EXPECT_EQ(entry.attributes,
                entry.name == "Sub.dat" ? fs::kAttributeDirectory : fs::kAttributeNormal);
      if (entry.name == "b.dat") {
        EXPECT_EQ(entry.size, 2u);
      }
      EXPECT_GT(entry.write_time, 116444736000000000ull);
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(VfsTest, DirectoryRoutinesCreateAndRemoveInsideTheDevice) {
  EXPECT_EQ(fs::CreateDirectory("tst:\\NewDir"), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(inside_.path() / "NewDir"));
  EXPECT_EQ(fs::CreateDirectory("tst:\\newdir"), fs::kErrorAlreadyExists);
  EXPECT_EQ(fs::CreateDirectory("tst:\\nodir\\x"), fs::kErrorPathNotFound);
  EXPECT_EQ(fs::CreateDirectory("tst:\\..\\escaped"), fs::kErrorPathNotFound);
  EXPECT_FALSE(std::filesystem::exists(inside_.path().parent_path() / "escaped"));

  EXPECT_EQ(fs::RemoveDirectory("tst:\\data\\sub"), fs::kErrorDirNotEmpty);
  EXPECT_EQ(fs::RemoveDirectory("tst:\\missing"), fs::kErrorPathNotFound);
  EXPECT_EQ(fs::RemoveDirectory("tst:\\data\\track01.bin"), fs::kErrorDirectory);
  EXPECT_EQ(fs::RemoveDirectory("tst:\\"), fs::kErrorAccessDenied);
  EXPECT_EQ(fs::RemoveDirectory("tst:\\link_out"), fs::kErrorPathNotFound);
  EXPECT_EQ(fs::DeleteFile("tst:\\data\\missing.txt"), fs::kErrorFileNotFound);
  EXPECT_EQ(fs::DeleteFile("tst:\\nodir\\missing.txt"), fs::kErrorPathNotFound);
  EXPECT_EQ(fs::DeleteFile("tst:\\link_out\\secret.txt"), fs::kErrorFileNotFound);
  EXPECT_EQ(fs::DeleteFile("tst:\\data\\sub"), fs::kErrorAccessDenied);
  EXPECT_EQ(fs::SetFileAttributes("tst:\\data\\sub\\DEEP.txt", 0x80), 0u);
  EXPECT_EQ(fs::SetFileAttributes("tst:\\data\\sub\\none.txt", 0x80), fs::kErrorFileNotFound);
  EXPECT_EQ(fs::DeleteFile("tst:\\data\\sub\\DEEP.txt"), 0u);
  EXPECT_EQ(fs::RemoveDirectory("tst:\\DATA\\SUB"), 0u);
  // What an unfinished write left behind does not keep a folder from going.
  inside_.Write("Crashed/.Save00.a1b2c3.partial", "half");
  EXPECT_EQ(fs::RemoveDirectory("tst:\\crashed"), 0u);
  EXPECT_FALSE(std::filesystem::exists(inside_.path() / "Crashed"));
  EXPECT_FALSE(std::filesystem::exists(inside_.path() / "Data" / "sub"));
  EXPECT_EQ(outside_.Read("secret.txt"), "not for the guest");
}

}  // namespace
