// The launcher skarvel_kalbrun: turns morvane.conf into MORVANE_ environment variables and a
// command line, then replaces itself with the game program bin/skarvel.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "settings_file.h"

namespace morvane::launcher {

// The settings as the launcher reads them: every line in file order, and lookups that see the
// last line of a key.
class Config {
 public:
  Config() = default;
  explicit Config(conf::SettingsFile file) : file_(std::move(file)) {}
  // A missing or unreadable file gives an empty Config.
  static Config Load(const std::filesystem::path& path);

  // Whether the key is present and its value, lower-cased, equals `word` (a lower-case word).
  bool Is(std::string_view key, std::string_view word) const;
  // The value of a key, or the empty string when it is absent.
  std::string Get(std::string_view key) const;
  // Present with a non-empty value.
  bool NonEmpty(std::string_view key) const;

  const std::vector<conf::Entry>& entries() const { return file_.entries(); }

 private:
  conf::SettingsFile file_;
};

// The running executable's path as the system reports it; empty when it cannot be had.
std::filesystem::path ExecutablePath();

// The folder that holds the launcher: the parent of the executable's canonical path (empty when
// that path cannot be made canonical), or the current folder when the executable's path is
// unavailable.
std::filesystem::path BaseFolder();

// Sets the MORVANE_ variables for the settings and returns the game program's argument list
// (element 0 is the program). Every MORVANE_ variable it could set but the settings do not call
// for is removed, so that a start from the game's own environment (a restart) sees only the
// current file. Creates the log folder when it can.
std::vector<std::string> Prepare(const std::filesystem::path& base, const Config& config);

// Where the launcher's own output goes: launcher.log in the folder of the value that follows the
// last "--log_file" element that has a value, else the bare name launcher.log.
std::filesystem::path LauncherLogPath(const std::vector<std::string>& args);

// The whole launcher; returns only when the game program cannot be started (exit code 127).
int Run(int argc, char** argv);

}  // namespace morvane::launcher
