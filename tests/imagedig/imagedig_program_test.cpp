// The imagedig program as the installer runs it: arguments, output lines and exit status.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "imagedig.h"
#include "imagedig/temp_dir.h"
#include "imagedig/xdvdfs_writer.h"
#include "sha256.h"
#include "xdvdfs.h"

namespace morvane::imagedig {
namespace {

namespace fs = std::filesystem;
using test::XdvdfsImageWriter;
using test::XdvdfsNode;

struct Result {
  bool hung = false;  // killed after kHangLimitMs
  int status = -1;
  std::string out;
  std::string err;
};

// How long a run may take before it counts as hung: it is killed and the test fails, so that a
// program that waits forever cannot stall the whole suite.
constexpr int kHangLimitMs = 60000;

// Runs the program in `folder` with its standard output and error kept apart. `limit_file_size`
// caps the size of any file the program writes (writes past it fail as on a full disk).
Result RunImagedig(const std::vector<std::string>& args, const fs::path& folder,
                   rlim_t limit_file_size = RLIM_INFINITY) {
  const fs::path out_file = folder / ".stdout";
  const fs::path err_file = folder / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0 || !freopen(out_file.c_str(), "w", stdout) ||
        !freopen(err_file.c_str(), "w", stderr)) {
      _exit(127);
    }
    if (limit_file_size != RLIM_INFINITY) {
      const rlimit limit{limit_file_size, limit_file_size};
      signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    std::vector<char*> argv{const_cast<char*>(IMAGEDIG_PROGRAM)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(IMAGEDIG_PROGRAM, argv.data());
    _exit(127);
  }
  Result result;
  // Waits on a descriptor of the child, so the wait has a deadline without any sleeping.
  const int child = int(syscall(SYS_pidfd_open, pid, 0));
  pollfd ready{child, POLLIN, 0};
  if (child < 0 || poll(&ready, 1, kHangLimitMs) != 1) {
    kill(pid, SIGKILL);
    result.hung = true;
  }
  if (child >= 0) close(child);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.out = test::ReadFile(out_file);
  result.err = test::ReadFile(err_file);
  fs::remove(out_file);
  fs::remove(err_file);
  return result;
}

// The last non-empty line of the output, split at carriage returns and line feeds.
std::string LastLine(const std::string& text) {
  std::string last, piece;
  for (const char c : text + "\n") {
    if (c == '\r' || c == '\n') {
      if (!piece.empty()) last = piece;
      piece.clear();
    } else {
      piece += c;
    }
  }
  return last;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::toupper);
  return text;
}

const std::string kOtherDigest(64, 'a');
constexpr char kCheckLine[] = "\rchecking the image: 100%\r\x1b[K";

class ImagedigProgramTest : public testing::Test {
 protected:
  // A small image: one folder holding one file.
  std::string SmallImage() {
    XdvdfsImageWriter writer;
    writer.AddTree({XdvdfsNode::Folder("Language", {XdvdfsNode::File("mainuk.bin", "texts")})});
    const std::string path = dir_ / "image.iso";
    writer.WriteTo(path);
    digest_ = Sha256Hex(test::ReadFile(path));
    return path;
  }

  test::TempDir dir_;
  std::string digest_;
};

TEST_F(ImagedigProgramTest, BadCommandLinesGiveTheUsageText) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--list"},
      {"--sha256"},
      {"image.iso", "out", "--sha256"},
      {"-x", "image.iso", "out"},
      {"image.iso", "--help"},
      {"image.iso"},
      {"image.iso", "out", "third"},
  };
  for (const auto& args : cases) {
    const Result r = RunImagedig(args, dir_.path());
    EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(r.err, kUsage) << testing::PrintToString(args);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(ImagedigProgramTest, AcceptsAMatchingDigestInAnyCaseAndExtracts) {
  const std::string image = SmallImage();
  const std::string out = dir_ / "game";
  const Result r =
      RunImagedig({"--sha256", kOtherDigest, "--sha256", Upper(digest_), image, out}, dir_.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(kCheckLine) + "checksum matches " + digest_ +
                       "\nvolume found at offset 0x0\n"
                       "\rfiles written: 0\r1 files, 0.0 GiB in total\n");
  EXPECT_EQ(test::ReadFile(out + "/Language/mainuk.bin"), "texts");
}

TEST_F(ImagedigProgramTest, MismatchListsEveryDigestAndTouchesNothing) {
  const std::string image = SmallImage();
  const std::string second(64, 'b');
  for (const bool list : {false, true}) {
    std::vector<std::string> args{"--sha256", kOtherDigest, "--sha256", second, image, "game"};
    if (list) args.insert(args.begin(), "--list");
    const Result r = RunImagedig(args, dir_.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(kCheckLine) + "checksum mismatch:\n  got      " + digest_ +
                         "\n  expected " + kOtherDigest + "\n  expected " + second +
                         "\nnot a disc image this build knows (the checksum does not match)\n");
    EXPECT_FALSE(fs::exists(dir_ / "game"));
  }
}

TEST_F(ImagedigProgramTest, WithoutADigestNothingIsHashed) {
  const std::string image = SmallImage();
  const Result r = RunImagedig({image, "game"}, dir_.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "volume found at offset 0x0\n\rfiles written: 0\r1 files, 0.0 GiB in total\n");
}

TEST_F(ImagedigProgramTest, UnreadableOrEmptyImagesFail) {
  const std::string missing = dir_ / "missing.iso";
  Result r = RunImagedig({"--sha256", kOtherDigest, missing, "game"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot hash " + missing + "\n");

  r = RunImagedig({missing, "game"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "cannot open " + missing + "\n");

  const std::string empty = dir_ / "empty.iso";
  test::WriteFile(empty, "");
  r = RunImagedig({"--sha256", Sha256Hex(""), empty, "game"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "checksum matches " + Sha256Hex("") +
                       "\nnot an Xbox game disc image: no volume found\n");
}

TEST_F(ImagedigProgramTest, ListModeWritesTheListingOnly) {
  // The volume far into the file, and a file of 1.5 GiB (a hole in the image file).
  XdvdfsImageWriter writer(0xFD90000);
  writer.AddTree({XdvdfsNode::Folder("Language", {XdvdfsNode::File("mainuk.bin", "texts")}),
                  XdvdfsNode::Folder("More", {XdvdfsNode::Zeros("huge.bin", 0x60000000)}),
                  XdvdfsNode::Folder("empty", {})});
  const std::string image = dir_ / "image.iso";
  writer.WriteTo(image);
  const auto before = fs::directory_iterator(dir_.path());
  const size_t entries_before = size_t(std::distance(before, fs::directory_iterator()));

  const Result r = RunImagedig({"--list", image}, dir_.path());
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines;
  std::string line;
  for (const char c : r.out) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"./Language/", "./Language/mainuk.bin\t5", "./More/",
                                             "./More/huge.bin\t1610612736", "./empty/"}));
  EXPECT_EQ(r.err, "volume found at offset 0xFD90000\n2 files, 1.5 GiB in total\n");
  const auto after = fs::directory_iterator(dir_.path());
  EXPECT_EQ(size_t(std::distance(after, fs::directory_iterator())), entries_before);
}

TEST_F(ImagedigProgramTest, DiscOf832FilesShowsProgressEvery200Files) {
  XdvdfsImageWriter writer;
  writer.AddTree(test::XdvdfsSampleDisc(832));
  const std::string image = dir_ / "image.iso";
  writer.WriteTo(image);
  const Result r = RunImagedig({image, "game"}, dir_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* progress : {"\rfiles written: 200\r", "\rfiles written: 400\r",
                               "\rfiles written: 600\r", "\rfiles written: 800\r"}) {
    EXPECT_NE(r.err.find(progress), std::string::npos) << progress;
  }
  EXPECT_TRUE(r.err.size() > 0 &&
              r.err.rfind("\r832 files, 0.0 GiB in total\n") ==
                  r.err.size() - std::string("\r832 files, 0.0 GiB in total\n").size());
  size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "game")) {
    files += entry.is_regular_file();
  }
  EXPECT_EQ(files, 832u);
}

TEST_F(ImagedigProgramTest, AFailureAfterProgressStandsOnItsOwnLine) {
  XdvdfsImageWriter writer;
  writer.AddTree(test::XdvdfsSampleDisc(300));
  const std::string image = dir_ / "image.iso";
  writer.WriteTo(image);
  // The 250th file the walk reaches cannot be written: a folder already has its name.
  std::vector<std::string> files;
  {
    XdvdfsImage reader(image);
    uint32_t root = 0, size = 0;
    reader.Root(&root, &size);
    XdvdfsExtract(reader, root, size, dir_ / "game", true, [&](const std::string& path, uint64_t) {
      if (path.back() != '/') files.push_back(path);
    });
  }
  ASSERT_EQ(files.size(), 300u);
  fs::create_directories(files[249]);

  const Result r = RunImagedig({image, dir_ / "game"}, dir_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("\rfiles written: 200\ncannot write " + files[249] + "\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(LastLine(r.err), "cannot write " + files[249]);
}

// Files that are not disc image files: a FIFO would hash as nothing (or wait for a writer) and
// /dev/zero never ends. Each is refused at once, whatever the mode, with nothing extracted.
TEST_F(ImagedigProgramTest, RefusesAnImageThatIsNotARegularFileOrBlockDevice) {
  const std::string fifo = dir_ / "image.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir_ / "folder.iso";
  fs::create_directories(folder);
  const struct {
    std::string path;
    const char* kind;
  } cases[] = {
      {fifo, "a FIFO"},
      {"/dev/zero", "a character device"},
      {folder, "a folder"},
  };
  const std::vector<std::vector<std::string>> modes = {
      {"--sha256", kOtherDigest}, {}, {"--list"}, {"--list", "--sha256", kOtherDigest}};
  for (const auto& c : cases) {
    for (const auto& mode : modes) {
      std::vector<std::string> args = mode;
      args.push_back(c.path);
      args.push_back(dir_ / "game");
      const Result r = RunImagedig(args, dir_.path());
      const std::string what = testing::PrintToString(args);
      EXPECT_FALSE(r.hung) << what;
      EXPECT_EQ(r.status, 1) << what;
      EXPECT_EQ(r.out, "") << what;
      EXPECT_EQ(r.err,
                c.path + " is " + c.kind + "; an image must be a regular file or a block device\n")
          << what;
      EXPECT_FALSE(fs::exists(dir_ / "game")) << what;
    }
  }
}

TEST_F(ImagedigProgramTest, ImageCutBeforeItsRootTableFails) {
  XdvdfsImageWriter writer;
  writer.AddTree({XdvdfsNode::Folder("Language", {XdvdfsNode::File("mainuk.bin", "texts")})});
  const std::string image = dir_ / "image.iso";
  // Only the descriptor's sector is left; the root table came after it.
  writer.WriteTo(image, writer.SectorOffset(XdvdfsImageWriter::kDescriptorSector + 1));
  for (const bool list : {false, true}) {
    std::vector<std::string> args{image, "game"};
    if (list) args.insert(args.begin(), "--list");
    const Result r = RunImagedig(args, dir_.path());
    EXPECT_EQ(r.status, 1) << list;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(LastLine(r.err), "the image ends before the root folder table") << r.err;
  }
}

TEST_F(ImagedigProgramTest, AFileThatCannotBeWrittenWholeIsRemoved) {
  XdvdfsImageWriter writer;
  writer.AddTree({XdvdfsNode::File("big.bin", std::string(3 << 20, 'B'))});
  const std::string image = dir_ / "image.iso";
  writer.WriteTo(image);
  const std::string out = dir_ / "game";
  // Writes stop at 1 MiB, as on a disk that fills up partway through the file.
  const Result r = RunImagedig({image, out}, dir_.path(), 1 << 20);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(LastLine(r.err), "cannot write " + out + "/big.bin (is the disk full?)");
  EXPECT_FALSE(fs::exists(out + "/big.bin"));
}

}  // namespace
}  // namespace morvane::imagedig
