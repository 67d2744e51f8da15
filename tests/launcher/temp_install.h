// A throw-away install folder for running the real launcher: install/skarvel_kalbrun (a copy of
// the built launcher), install/morvane.conf, and install/bin/skarvel, a shell script that
// records its arguments, environment, working folder and whether its standard error is a
// terminal, writes one line to each output stream and exits with kGameExitCode.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::launcher::testing {

inline constexpr int kGameExitCode = 7;
inline constexpr std::string_view kGameStdout = "game: standard output\n";
inline constexpr std::string_view kGameStderr = "game: standard error\n";

struct LaunchOptions {
  // The launcher's own arguments (after its name).
  std::vector<std::string> args;
  // Changes to the launcher's environment; nullopt removes a variable. The environment starts
  // as PATH and HOME (HOME is TempInstall::home).
  std::map<std::string, std::optional<std::string>> env;
  // Standard error on a pseudo-terminal instead of a file.
  bool terminal = false;
  // Standard output and standard error closed.
  bool closed_output = false;
  // The folder the launcher is started from (default TempInstall::start) and the path it is
  // started by (default the launcher in the install folder).
  std::filesystem::path start_folder;
  std::filesystem::path program;
};

struct LaunchResult {
  int exit_code = -1;
  bool game_ran = false;
  // What the game program received; args[0] is the path it was started by.
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::filesystem::path cwd;
  bool game_stderr_is_terminal = false;

  // The MORVANE_ variables only.
  std::map<std::string, std::string> Morvane() const;
  // The value of a variable, nullopt when unset.
  std::optional<std::string> Env(const std::string& name) const;
};

class TempInstall {
 public:
  TempInstall();
  ~TempInstall();
  TempInstall(const TempInstall&) = delete;
  TempInstall& operator=(const TempInstall&) = delete;

  void WriteConf(std::string_view text) const;
  void RemoveGame() const;
  LaunchResult Launch(const LaunchOptions& options = {}) const;

  // The launcher's standard error and output when they are files (not a terminal).
  std::string LauncherStderr() const;
  std::string LauncherStdout() const;

  std::filesystem::path root;     // everything lives below this folder
  std::filesystem::path install;  // the base folder, canonical
  std::filesystem::path home;     // HOME of the launcher
  std::filesystem::path start;    // the folder the launcher starts from
  std::filesystem::path record;   // where the game script writes what it saw
  // The default log folder under HOME.
  std::filesystem::path HomeLogs() const;
};

std::string ReadFile(const std::filesystem::path& path);

}  // namespace morvane::launcher::testing
