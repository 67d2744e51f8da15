#include "imagedig.h"

#include <cinttypes>
#include <exception>

#include "image_file.h"
#include "sha256.h"
#include "xdvdfs.h"

namespace morvane::imagedig {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return text;
}

bool EndsWithSlash(const std::string& path) { return !path.empty() && path.back() == '/'; }

}  // namespace

std::optional<Options> ParseArgs(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--list") {
      options.list = true;
    } else if (arg == "--sha256" && i + 1 < args.size()) {
      options.digests.push_back(Lower(args[++i]));
    } else if (!arg.empty() && arg[0] == '-') {
      return std::nullopt;
    } else if (positional.size() < 2) {
      positional.push_back(arg);
    } else {
      return std::nullopt;
    }
  }
  if (positional.empty()) return std::nullopt;
  options.image = positional[0];
  if (positional.size() > 1) {
    options.destination = positional[1];
  } else if (options.list) {
    options.destination = std::string(1, '.');
  } else {
    return std::nullopt;
  }
  return options;
}

int Run(const Options& options, std::FILE* out, std::FILE* err) {
  // A FIFO would hash as nothing and /dev/zero never end: refused before anything is read.
  if (const std::string problem = ImageKindProblem(options.image); !problem.empty()) {
    std::fprintf(err, "%s\n", problem.c_str());
    return 1;
  }
  if (!options.digests.empty()) {
    std::string digest;
    if (!Sha256FileHex(options.image, &digest, nullptr, err)) {
      std::fprintf(err, "cannot hash %s\n", options.image.c_str());
      return 1;
    }
    digest = Lower(digest);
    bool matched = false;
    for (const std::string& accepted : options.digests) {
      if (accepted == digest) {
        matched = true;
        break;
      }
    }
    if (!matched) {
      std::fprintf(err, "checksum mismatch:\n  got      %s\n", digest.c_str());
      for (const std::string& accepted : options.digests) {
        std::fprintf(err, "  expected %s\n", accepted.c_str());
      }
      std::fputs("not a disc image this build knows (the checksum does not match)\n", err);
      return 1;
    }
    std::fprintf(err, "checksum matches %s\n", digest.c_str());
  }

  int32_t files = 0;
  uint64_t bytes = 0;
  bool progress_shown = false;  // a progress line is on screen without its line end
  try {
    XdvdfsImage image(options.image);
    std::fprintf(err, "volume found at offset 0x%" PRIX64 "\n", image.VolumeBase());
    uint32_t sector = 0;
    uint32_t size = 0;
    image.Root(&sector, &size);
    XdvdfsExtract(image, sector, size, options.destination, options.list,
                  [&](const std::string& path, uint64_t entry_size) {
                    const bool file = !path.empty() && !EndsWithSlash(path);
                    if (file) {
                      ++files;
                      bytes += entry_size;
                    }
                    if (options.list) {
                      if (file) {
                        std::fprintf(out, "%s\t%" PRIu64 "\n", path.c_str(), entry_size);
                      } else {
                        std::fprintf(out, "%s\n", path.c_str());
                      }
                    } else if (files % 200 == 0) {
                      std::fprintf(err, "\rfiles written: %d", files);
                      progress_shown = true;
                    }
                  });
  } catch (const std::exception& e) {
    std::fflush(out);
    // The message gets a line of its own: the installer reports the last line as the reason.
    std::fprintf(err, "%s%s\n", progress_shown ? "\n" : "", e.what());
    return 1;
  }
  std::fflush(out);
  if (!options.list) std::fputs("\r", err);
  std::fprintf(err, "%d files, %.1f GiB in total\n", files, double(bytes) / double(1ull << 30));
  return 0;
}

int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  const std::optional<Options> options = ParseArgs(args);
  if (!options) {
    std::fputs(kUsage, err);
    return 1;
  }
  return Run(*options, out, err);
}

}  // namespace morvane::imagedig
