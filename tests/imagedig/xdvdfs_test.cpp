#include "xdvdfs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image_file.h"
#include "imagedig/temp_dir.h"
#include "imagedig/xdvdfs_writer.h"
#include "sha256.h"

namespace morvane::imagedig {
namespace {

namespace fs = std::filesystem;
using test::XdvdfsEntry;
using test::XdvdfsImageWriter;
using test::XdvdfsNode;
using Listing = std::vector<std::pair<std::string, uint64_t>>;

std::string ErrorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

Listing Walk(XdvdfsImage& image, const std::string& destination, bool list) {
  uint32_t sector = 0;
  uint32_t size = 0;
  image.Root(&sector, &size);
  Listing seen;
  XdvdfsExtract(image, sector, size, destination, list,
                [&](const std::string& path, uint64_t n) { seen.emplace_back(path, n); });
  return seen;
}

// Every file and folder below `root`, as paths relative to it ("a/", "a/b.bin").
std::vector<std::string> Tree(const fs::path& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<XdvdfsNode> SampleTree() {
  return {
      XdvdfsNode::File("default.xex", std::string(5000, 'x')),
      XdvdfsNode::Folder("Language",
                         {XdvdfsNode::Folder("Fonts", {XdvdfsNode::File("Big.bin", "big font")}),
                          XdvdfsNode::File("mainuk.bin", "texts")}),
      XdvdfsNode::Folder("empty", {}),
      XdvdfsNode::File("zero.bin", ""),
  };
}

class XdvdfsTest : public testing::Test {
 protected:
  std::string WriteImage(const XdvdfsImageWriter& writer, std::optional<uint64_t> length = {}) {
    const std::string path = dir_ / "image.iso";
    writer.WriteTo(path, length);
    return path;
  }

  // The image padded to whole sectors, as a mastered disc is: tables declared a sector long
  // are there in full.
  std::string WriteWholeSectors(const XdvdfsImageWriter& writer) {
    return WriteImage(writer, writer.SectorOffset(writer.NextFreeSector()));
  }

  // An image whose root table holds `entries` at the given entry indices.
  std::string RawRootImage(const std::vector<std::pair<uint16_t, std::string>>& entries,
                           uint32_t table_size = 0) {
    std::string table;
    for (const auto& [index, bytes] : entries) {
      const size_t at = size_t(index) * 4;
      if (table.size() < at + bytes.size()) table.resize(at + bytes.size(), '\0');
      table.replace(at, bytes.size(), bytes);
    }
    XdvdfsImageWriter writer;
    writer.PutSector(33, table);
    writer.SetRoot(33, table_size ? table_size : uint32_t(table.size()));
    return WriteWholeSectors(writer);
  }

  test::TempDir dir_;
};

class VolumeBaseTest : public XdvdfsTest, public testing::WithParamInterface<uint64_t> {};

TEST_P(VolumeBaseTest, FindsTheVolumeAndReadsItsTree) {
  XdvdfsImageWriter writer(GetParam());
  writer.AddTree({XdvdfsNode::File("a.bin", "alpha"), XdvdfsNode::File("b.bin", "beta")});
  XdvdfsImage image(WriteImage(writer));
  EXPECT_EQ(image.VolumeBase(), GetParam());
  Listing listing = Walk(image, dir_ / "out", false);
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(listing, (Listing{{dir_ / "out/a.bin", 5}, {dir_ / "out/b.bin", 4}}));
  EXPECT_EQ(test::ReadFile(dir_ / "out/a.bin"), "alpha");
  EXPECT_EQ(test::ReadFile(dir_ / "out/b.bin"), "beta");
}

INSTANTIATE_TEST_SUITE_P(SixBases, VolumeBaseTest,
                         testing::Values(0, 0xFD90, 0x2080, 0xFD90000, 0x18300000, 0x1FB20000));

TEST_F(XdvdfsTest, ImagesWithoutAVolumeAreRefused) {
  EXPECT_EQ(ErrorOf([&] { XdvdfsImage image(dir_ / "missing.iso"); }),
            "cannot open " + (dir_ / "missing.iso"));

  // The magic cut one byte short: the file is 0x10013 bytes long.
  test::WriteFile(dir_ / "short.iso", std::string(0x10000, '\0') + "MICROSOFT*XBOX*MEDI");
  EXPECT_EQ(ErrorOf([&] { XdvdfsImage image(dir_ / "short.iso"); }),
            "not an Xbox game disc image: no volume found");

  test::WriteFile(dir_ / "empty.iso", "");
  EXPECT_EQ(ErrorOf([&] { XdvdfsImage image(dir_ / "empty.iso"); }),
            "not an Xbox game disc image: no volume found");
}

TEST_F(XdvdfsTest, OnlyRegularFilesAndBlockDevicesAreImages) {
  XdvdfsImageWriter writer;
  writer.AddTree(SampleTree());
  const std::string image = WriteImage(writer);
  const std::string folder = dir_ / "folder.iso";
  fs::create_directories(folder);
  const std::string fifo = dir_ / "image.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string tail = "; an image must be a regular file or a block device";

  EXPECT_EQ(ImageKindProblem(image), "");
  EXPECT_EQ(ImageKindProblem(dir_ / "missing.iso"), "");  // opening it tells what is wrong
  EXPECT_EQ(ImageKindProblem(fifo), fifo + " is a FIFO" + tail);
  EXPECT_EQ(ImageKindProblem("/dev/zero"), "/dev/zero is a character device" + tail);
  // Kinds that end at once even when read (hashing /dev/zero would not: the program's tests run
  // it under a deadline): each is refused by the readers as well.
  const std::pair<std::string, std::string> refused[] = {{"/dev/null", "a character device"},
                                                         {folder, "a folder"}};
  for (const auto& entry : refused) {
    const std::string& path = entry.first;
    const std::string& kind = entry.second;
    EXPECT_EQ(ImageKindProblem(path), path + " is " + kind + tail);
    EXPECT_EQ(ErrorOf([&] { XdvdfsImage reader(path); }), path + " is " + kind + tail);
    std::string hex = "untouched";
    EXPECT_FALSE(Sha256FileHex(path, &hex, nullptr, nullptr)) << path;
    EXPECT_EQ(hex, "untouched");
  }
}

TEST_F(XdvdfsTest, DescriptorMustHoldTheRootTableSize) {
  XdvdfsImageWriter writer;
  writer.SetRoot(33, 0x1234);
  const std::string path = dir_ / "image.iso";
  uint32_t sector = 0, size = 0;
  for (const uint64_t kept : {20, 24, 27}) {
    writer.WriteTo(path, writer.SectorOffset(32) + kept);
    XdvdfsImage image(path);
    EXPECT_EQ(ErrorOf([&] { image.Root(&sector, &size); }), "volume descriptor too short") << kept;
  }
  writer.WriteTo(path, writer.SectorOffset(32) + 28);
  XdvdfsImage image(path);
  image.Root(&sector, &size);
  EXPECT_EQ(sector, 33u);
  EXPECT_EQ(size, 0x1234u);
}

TEST_F(XdvdfsTest, SectorReadStopsAtTheEndOfTheImage) {
  XdvdfsImageWriter writer;
  writer.SetRoot(0, 0);
  writer.PutSector(40, std::string(3000, 'q'));
  XdvdfsImage image(WriteImage(writer));
  EXPECT_EQ(image.Sector(40, 1), std::vector<uint8_t>(2048, 'q'));
  EXPECT_EQ(image.Sector(40, 1000).size(), 3000u);
  EXPECT_TRUE(image.Sector(41, 0xFFFFFFFF).size() == 3000 - 2048);
  EXPECT_TRUE(image.Sector(0xFFFFFFFF, 2).empty());
}

TEST_F(XdvdfsTest, ExtractsNestedFoldersAndEmptyEntries) {
  XdvdfsImageWriter writer;
  writer.AddTree(SampleTree());
  XdvdfsImage image(WriteImage(writer));
  const std::string out = dir_ / "game";
  const Listing listing = Walk(image, out, false);

  Listing sorted = listing;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (Listing{{out + "/Language/", 0},
                             {out + "/Language/Fonts/", 0},
                             {out + "/Language/Fonts/Big.bin", 8},
                             {out + "/Language/mainuk.bin", 5},
                             {out + "/default.xex", 5000},
                             {out + "/empty/", 0},
                             {out + "/zero.bin", 0}}));
  // A folder comes before everything in it.
  auto position = [&](const std::string& path) {
    return std::find_if(listing.begin(), listing.end(),
                        [&](const auto& e) { return e.first == out + "/" + path; }) -
           listing.begin();
  };
  EXPECT_LT(position("Language/"), position("Language/mainuk.bin"));
  EXPECT_LT(position("Language/"), position("Language/Fonts/"));
  EXPECT_LT(position("Language/Fonts/"), position("Language/Fonts/Big.bin"));

  EXPECT_EQ(Tree(out),
            (std::vector<std::string>{"Language/", "Language/Fonts/", "Language/Fonts/Big.bin",
                                      "Language/mainuk.bin", "default.xex", "empty/", "zero.bin"}));
  EXPECT_EQ(test::ReadFile(out + "/default.xex"), std::string(5000, 'x'));
  EXPECT_EQ(test::ReadFile(out + "/Language/Fonts/Big.bin"), "big font");
  EXPECT_EQ(fs::file_size(out + "/zero.bin"), 0u);
}

// File data at even and odd sectors (on a memory page of the image, or half a page off) and of
// sizes around the copy's pieces comes out byte for byte.
TEST_F(XdvdfsTest, ExtractsDataAtAnySectorAndOfAnySize) {
  const size_t sizes[] = {1, 2047, 2048, 4096, 4097, (256 << 10) - 1, (256 << 10) + 1, 600001};
  XdvdfsImageWriter writer;
  std::string table;
  std::vector<std::pair<std::string, std::string>> files;
  uint32_t sector = 40;
  for (const size_t size : sizes) {
    for (const bool odd : {false, true}) {
      if ((sector % 2 == 1) != odd) ++sector;
      std::string data(size, '\0');
      for (size_t i = 0; i < size; ++i) data[i] = char((i * 131 + size + odd) >> 3);
      const std::string name = std::to_string(size) + (odd ? "-odd" : "-even");
      // A chain of entries, each one the right child of the one before.
      const uint16_t next = uint16_t((table.size() + ((14 + name.size() + 3) & ~size_t(3))) / 4);
      const bool last = size == sizes[std::size(sizes) - 1] && odd;
      table += XdvdfsEntry(0, last ? 0 : next, sector, uint32_t(size), false, name);
      table.resize((table.size() + 3) & ~size_t(3), '\xFF');
      writer.PutSector(sector, data);
      files.emplace_back(name, data);
      sector += uint32_t((size + 2047) / 2048);
    }
  }
  writer.PutSector(33, table);
  writer.SetRoot(33, uint32_t(table.size()));
  XdvdfsImage image(WriteImage(writer));
  Walk(image, dir_ / "out", false);
  for (const auto& [name, data] : files) {
    EXPECT_TRUE(test::ReadFile(dir_ / ("out/" + name)) == data) << name;
  }
}

TEST_F(XdvdfsTest, ListModeTouchesNothing) {
  XdvdfsImageWriter writer;
  writer.AddTree(SampleTree());
  XdvdfsImage image(WriteImage(writer));
  EXPECT_EQ(Walk(image, dir_ / "out", true).size(), 7u);
  EXPECT_FALSE(fs::exists(dir_ / "out"));
}

// Damaged and hostile root tables: which entries are reported, in walk order.
TEST_F(XdvdfsTest, WalkOfOddTables) {
  const struct {
    const char* what;
    std::vector<std::pair<uint16_t, std::string>> entries;
    std::vector<std::string> reported;
  } cases[] = {
      // Entries sit 10 indices (40 bytes) apart.
      {"right subtree before left",
       {{0, XdvdfsEntry(10, 20, 0, 0, false, "m")},
        {10, XdvdfsEntry(0, 0, 0, 0, false, "a")},
        {20, XdvdfsEntry(0, 0, 0, 0, false, "z")}},
       {"m", "z", "a"}},
      {"two entries pointing at each other",
       {{0, XdvdfsEntry(0, 10, 0, 0, false, "root")},
        {10, XdvdfsEntry(20, 0, 0, 0, false, "one")},
        {20, XdvdfsEntry(10, 10, 0, 0, false, "two")}},
       {"root", "one", "two"}},
      {"unused slot is neither reported nor followed",
       {{0, XdvdfsEntry(10, 0, 0, 0, false, "root")},
        {10, XdvdfsEntry(0xFFFF, 20, 0, 0, false, "unused")},
        {20, XdvdfsEntry(0, 0, 0, 0, false, "behind")}},
       {"root"}},
      {"entry without a name is skipped, its children are not",
       {{0, XdvdfsEntry(10, 20, 0, 0, false, "")},
        {10, XdvdfsEntry(0, 0, 0, 0, false, "left")},
        {20, XdvdfsEntry(0, 0, 0, 0, false, "right")}},
       {"right", "left"}},
      {"names that are not one path component are skipped, their children are not",
       {{0, XdvdfsEntry(10, 30, 0, 0, true, "..")},
        {10, XdvdfsEntry(20, 0, 0, 0, false, ".")},
        {20, XdvdfsEntry(0, 40, 0, 0, false, "../../escape")},
        {30, XdvdfsEntry(50, 0, 0, 0, false, std::string("nul\0byte", 8))},
        {40, XdvdfsEntry(0, 0, 0, 0, false, "/abs")},
        {50, XdvdfsEntry(0, 60, 0, 0, false, "kept")},
        {60, XdvdfsEntry(0, 0, 0, 0, false, "a\\b")}},
       {"kept", "a\\b"}},
      {"links past the table are skipped",
       {{0, XdvdfsEntry(600, 0, 0, 0, false, "root")}},
       {"root"}},
      {"an entry whose name runs past the table is skipped",
       {{0, XdvdfsEntry(507, 0, 0, 0, false, "root")},
        {507, XdvdfsEntry(0, 0, 0, 0, false, "0123456789")}},
       {"root"}},
  };
  for (const auto& c : cases) {
    // One sector of table: the last entry's name reaches 4 bytes into the next sector.
    XdvdfsImage image(RawRootImage(c.entries, 2048));
    std::vector<std::string> reported;
    for (const auto& [path, size] : Walk(image, "d", true)) reported.push_back(path.substr(2));
    EXPECT_EQ(reported, c.reported) << c.what;
  }
}

TEST_F(XdvdfsTest, HostileNamesWriteNothingOutsideTheDestination) {
  XdvdfsImage image(RawRootImage({
      {0, XdvdfsEntry(4, 8, 0, 0, false, "..")},
      {4, XdvdfsEntry(0, 12, 0, 0, false, "../outside")},
      {8, XdvdfsEntry(0, 0, 0, 0, true, "/tmp")},
      {12, XdvdfsEntry(0, 0, 0, 0, false, "inside")},
  }));
  Walk(image, dir_ / "sub/out", false);
  EXPECT_EQ(Tree(dir_.path()),
            (std::vector<std::string>{"image.iso", "sub/", "sub/out/", "sub/out/inside"}));
}

TEST_F(XdvdfsTest, FolderLoopsAndSharedTablesEndTheRun) {
  const uint32_t root = 33, sub = 34, other = 35;
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, std::string>> tables;
    std::string error;
  } cases[] = {
      {"a folder pointing back at the root",
       {{root, XdvdfsEntry(0, 0, root, 100, true, "sub")}},
       "folder loop in the image: d/sub leads back to a folder it is in"},
      {"a folder pointing at itself",
       {{root, XdvdfsEntry(0, 0, sub, 20, true, "sub")},
        {sub, XdvdfsEntry(0, 0, sub, 20, true, "self")}},
       "folder loop in the image: d/sub/self leads back to a folder it is in"},
      {"two folders sharing one table",
       {{root, XdvdfsEntry(0, 5, sub, 20, true, "one") + "\xFF\xFF\xFF" +
                   XdvdfsEntry(0, 0, sub, 20, true, "two")},
        {sub, XdvdfsEntry(0, 0, other, 0, false, "f")}},
       "damaged image: the folder d/two shares its table with another folder"},
  };
  for (const auto& c : cases) {
    XdvdfsImageWriter writer;
    for (const auto& [sector, table] : c.tables) writer.PutSector(sector, table);
    writer.SetRoot(root, uint32_t(c.tables[0].second.size()));
    XdvdfsImage image(WriteWholeSectors(writer));
    EXPECT_EQ(ErrorOf([&] { Walk(image, "d", true); }), c.error) << c.what;
  }
}

TEST_F(XdvdfsTest, FolderDepthIsBounded) {
  for (const int levels : {kMaxFolderDepth, kMaxFolderDepth + 1}) {
    // Each folder "d" holds the next one; the innermost holds a file.
    XdvdfsImageWriter writer;
    const uint32_t first = 33;
    for (int level = 0; level < levels; ++level) {
      writer.PutSector(first + level, XdvdfsEntry(0, 0, first + level + 1, 20, true, "d"));
    }
    writer.PutSector(first + levels, XdvdfsEntry(0, 0, 0, 0, false, "f"));
    writer.SetRoot(first, 20);
    XdvdfsImage image(WriteWholeSectors(writer));
    const std::string error = ErrorOf([&] { Walk(image, "r", true); });
    if (levels <= kMaxFolderDepth) {
      EXPECT_EQ(error, "") << levels;
    } else {
      EXPECT_EQ(error.rfind("folders nested too deeply (more than 128 levels) at r/d/d/", 0), 0u)
          << error;
    }
  }
}

TEST_F(XdvdfsTest, ImageCutInsideAFileLeavesNoPartialFile) {
  XdvdfsImageWriter writer;
  std::string data(5000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7);
  writer.AddTree({XdvdfsNode::File("big.bin", data)});
  const uint32_t data_sector = writer.NextFreeSector() - 3;  // 5000 bytes take three sectors
  const std::string path = WriteImage(writer, writer.SectorOffset(data_sector) + 3000);

  std::vector<std::pair<std::string, std::function<std::unique_ptr<XdvdfsImage>()>>> readers = {
      {"path", [&] { return std::make_unique<XdvdfsImage>(path); }}};
#if defined(__linux__)
  // An image in memory cannot be copied by the kernel into a file on disk: the buffered copy.
  const int memory = memfd_create("image", 0);
  ASSERT_GE(memory, 0);
  const std::string bytes = test::ReadFile(path);
  ASSERT_EQ(::write(memory, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  readers.emplace_back("memory", [&] { return std::make_unique<XdvdfsImage>(memory); });
#endif
  for (const auto& [what, open] : readers) {
    const std::string out = dir_ / ("out-" + what);
    const std::unique_ptr<XdvdfsImage> image = open();
    EXPECT_EQ(ErrorOf([&] { Walk(*image, out, false); }),
              "the image ends partway through " + out + "/big.bin");
    // The 3000 bytes that were there are not left behind as if they were the file.
    EXPECT_FALSE(fs::exists(out + "/big.bin")) << what;
    EXPECT_TRUE(fs::is_directory(out)) << what;
  }
#if defined(__linux__)
  ::close(memory);
#endif
}

// Images cut short before or inside a folder table, listed or extracted: an error naming the
// table, never a walk that reports fewer entries as if that were the whole disc.
TEST_F(XdvdfsTest, ImageCutAtAFolderTableEndsTheRun) {
  XdvdfsImageWriter writer;
  // The root table, then the folder's table, then the file's data.
  writer.AddTree({XdvdfsNode::Folder("sub", {XdvdfsNode::File("f.bin", "data")})});
  uint32_t root = 0, root_size = 0, sub = 0, sub_size = 0;
  {
    XdvdfsImage image(WriteImage(writer));
    image.Root(&root, &root_size);
    const std::vector<uint8_t> table = image.Sector(root, 1);
    sub = uint32_t(table[4] | table[5] << 8 | table[6] << 16 | table[7] << 24);
    sub_size = uint32_t(table[8] | table[9] << 8 | table[10] << 16 | table[11] << 24);
  }
  ASSERT_EQ(sub, root + 1);
  const struct {
    const char* what;
    uint64_t length;
    std::string error;  // "@" stands for the destination; empty: the tables are whole
  } cases[] = {
      {"at the end of the descriptor's sector", writer.SectorOffset(root),
       "the image ends before the root folder table"},
      {"one byte into the root table", writer.SectorOffset(root) + 1,
       "the image ends partway through the root folder table"},
      {"one byte short of the root table", writer.SectorOffset(root) + root_size - 1,
       "the image ends partway through the root folder table"},
      {"before the folder's table", writer.SectorOffset(sub),
       "the image ends before the folder table of @/sub"},
      {"one byte short of the folder's table", writer.SectorOffset(sub) + sub_size - 1,
       "the image ends partway through the folder table of @/sub"},
      {"at the end of the folder's table", writer.SectorOffset(sub) + sub_size, ""},
  };
  for (const auto& c : cases) {
    const std::string path = WriteImage(writer, c.length);
    for (const bool list : {true, false}) {
      XdvdfsImage image(path);
      const std::string out = dir_ / "d";
      std::string expected = c.error;
      if (expected.empty() && !list) expected = "the image ends partway through @/sub/f.bin";
      if (const size_t at = expected.find('@'); at != std::string::npos) {
        expected.replace(at, 1, out);
      }
      EXPECT_EQ(ErrorOf([&] { Walk(image, out, list); }), expected)
          << c.what << (list ? ", listed" : ", extracted");
      fs::remove_all(out);
    }
  }
}

TEST_F(XdvdfsTest, WriteFailuresNameTheFile) {
  XdvdfsImageWriter writer;
  writer.AddTree({XdvdfsNode::File("small.bin", "tiny"),
                  XdvdfsNode::File("large.bin", std::string(2 << 20, 'L'))});
  XdvdfsImage image(WriteImage(writer));
  const std::string out = dir_ / "out";

  // A full disk, for a large and a small file.
  for (const char* name : {"large.bin", "small.bin"}) {
    fs::remove_all(out);
    fs::create_directories(out);
    fs::create_symlink("/dev/full", out + "/" + name);
    const std::string error = ErrorOf([&] { Walk(image, out, false); });
    EXPECT_EQ(error, "cannot write " + out + "/" + name + " (is the disk full?)");
  }

  // A folder where a file should go.
  fs::remove_all(out);
  fs::create_directories(out + "/small.bin");
  EXPECT_EQ(ErrorOf([&] { Walk(image, out, false); }), "cannot write " + out + "/small.bin");

  // A destination that cannot be a folder: the platform's own message, on one line.
  test::WriteFile(dir_ / "plain", "x");
  const std::string platform = ErrorOf([&] { Walk(image, dir_ / "plain/out", false); });
  EXPECT_FALSE(platform.empty());
  EXPECT_EQ(platform.find('\n'), std::string::npos);
}

TEST_F(XdvdfsTest, ReadsThroughADescriptorWithoutMovingIt) {
  XdvdfsImageWriter writer(0x2080);
  writer.AddTree(SampleTree());
  const std::string path = WriteImage(writer);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 123, SEEK_SET), 123);
  {
    XdvdfsImage image(fd);
    EXPECT_EQ(image.VolumeBase(), 0x2080u);
    std::istream& in = image.Stream();
    in.seekg(0, std::ios::end);
    EXPECT_EQ(uint64_t(in.tellg()), fs::file_size(path));
    in.seekg(100);
    in.seekg(10, std::ios::cur);
    EXPECT_EQ(in.tellg(), 110);

    Walk(image, dir_ / "out", false);
    EXPECT_EQ(test::ReadFile(dir_ / "out/default.xex"), std::string(5000, 'x'));
    EXPECT_EQ(test::ReadFile(dir_ / "out/Language/mainuk.bin"), "texts");
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 123);
  ::close(fd);
}

}  // namespace
}  // namespace morvane::imagedig
