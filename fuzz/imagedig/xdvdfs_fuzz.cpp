// Fuzzes the volume search, the descriptor and the directory walk: the input is a disc volume
// from the root-table fields of its descriptor on (byte 20 of sector 32); what comes before is
// zeros and the magic. The walk lists the entries, then extracts small trees into a scratch
// folder (once through the descriptor reader, once through the path reader); every path it
// reports must stay a chain of plain names below the destination.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "xdvdfs.h"

namespace {

using morvane::imagedig::kMagic;
using morvane::imagedig::XdvdfsExtract;
using morvane::imagedig::XdvdfsImage;

constexpr off_t kMagicAt = 0x10000;
constexpr size_t kMagicSize = sizeof(kMagic) - 1;

int ImageFd() {
  static const int fd = memfd_create("image", 0);
  if (fd < 0) std::abort();
  return fd;
}

// A scratch folder in the working folder, removed when the run ends.
// (Never freed: the exit handler needs it after static objects are gone.)
const std::string& Scratch() {
  static const std::string* const dir = [] {
    std::string pattern = (std::filesystem::current_path() / "imagedig-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] { std::filesystem::remove_all(Scratch()); });
    return new std::string(pattern);
  }();
  return *dir;
}

// Every component after the destination is a plain name.
void CheckPath(const std::string& destination, const std::string& path) {
  if (path.compare(0, destination.size() + 1, destination + "/") != 0) std::abort();
  std::string_view rest(path);
  rest.remove_prefix(destination.size() + 1);
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  while (true) {
    const size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    if (name.empty() || name == "." || name == ".." || name.find('\0') != name.npos) std::abort();
    if (slash == rest.npos) break;
    rest.remove_prefix(slash + 1);
  }
}

int Walk(XdvdfsImage& image, const std::string& destination, bool list) {
  uint32_t sector = 0, size = 0;
  image.Root(&sector, &size);
  int entries = 0;
  XdvdfsExtract(image, sector, size, destination, list, [&](const std::string& path, uint64_t) {
    CheckPath(destination, path);
    ++entries;
  });
  return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = ImageFd();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, kMagic, kMagicSize, kMagicAt) != ssize_t(kMagicSize) ||
      (size > 0 && pwrite(fd, data, size, kMagicAt + kMagicSize) != ssize_t(size))) {
    std::abort();
  }
  int entries = -1;
  try {
    XdvdfsImage image(fd);
    entries = Walk(image, "d", true);
  } catch (const std::runtime_error&) {
  }
  if (entries >= 0 && entries <= 64) {
    const std::string destination = Scratch() + "/x";
    try {
      // This time through the path reader.
      XdvdfsImage image("/proc/self/fd/" + std::to_string(fd));
      Walk(image, destination, false);
    } catch (const std::runtime_error&) {
    }
    std::filesystem::remove_all(destination);
  }
  return 0;
}
