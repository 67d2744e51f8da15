#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace morvane::imagedig {
namespace {

std::string KindProblem(const std::string& path, mode_t mode) {
  if (S_ISREG(mode) || S_ISBLK(mode)) return "";
  const char* kind = S_ISDIR(mode)    ? "a folder"
                     : S_ISFIFO(mode) ? "a FIFO"
                     : S_ISCHR(mode)  ? "a character device"
                     : S_ISSOCK(mode) ? "a socket"
                                      : "not a regular file";
  return path + " is " + kind + "; an image must be a regular file or a block device";
}

}  // namespace

std::string ImageKindProblem(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "";
  return KindProblem(path, st.st_mode);
}

int OpenImageFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  struct stat st;
  std::string problem =
      ::fstat(fd, &st) != 0 ? "cannot open " + path : KindProblem(path, st.st_mode);
  if (problem.empty()) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
      problem = "cannot open " + path;
  }
  if (!problem.empty()) {
    ::close(fd);
    throw std::runtime_error(problem);
  }
  return fd;
}

}  // namespace morvane::imagedig
