// The imagedig command line: accepts a disc image when its SHA-256 digest is one of those given,
// then lists or extracts its XDVDFS file system with progress lines.
//
// Standard output carries only the listing of list mode; every message and progress line goes
// to standard error. Exit status 0 on success, 1 on any failure.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace morvane::imagedig {

inline constexpr char kUsage[] =
    "usage: imagedig [--list] [--sha256 HEX]... image.iso [destination]\n"
    "  --sha256 may be given more than once: the image is accepted when it\n"
    "  matches any of them, and the one it matched is printed.\n";

struct Options {
  bool list = false;
  std::vector<std::string> digests;  // lower-cased
  std::string image;
  std::string destination;
};

// Reads the arguments after the program name; nullopt when the usage text is due.
std::optional<Options> ParseArgs(const std::vector<std::string>& args);

// Runs with parsed options; returns the exit status.
int Run(const Options& options, std::FILE* out, std::FILE* err);

// ParseArgs and Run together, as the program's main does.
int Main(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace morvane::imagedig
