#include "temp_install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morvane::launcher::testing {

namespace fs = std::filesystem;

namespace {

std::vector<std::string> SplitNul(const std::string& text) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\0', pos);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + " failed");
}

}  // namespace

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::map<std::string, std::string> LaunchResult::Morvane() const {
  std::map<std::string, std::string> vars;
  for (const auto& [name, value] : env) {
    if (name.starts_with("MORVANE_")) vars[name] = value;
  }
  return vars;
}

std::optional<std::string> LaunchResult::Env(const std::string& name) const {
  auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

TempInstall::TempInstall() {
  std::string pattern = (fs::path(::testing::TempDir()) / "launcher_XXXXXX").string();
  Check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  root = fs::canonical(pattern);
  install = root / "install";
  home = root / "home";
  start = root / "start";
  record = root / "record";
  fs::create_directories(install / "bin");
  fs::create_directories(home);
  fs::create_directories(start);
  fs::copy_file(MORVANE_TEST_LAUNCHER, install / "skarvel_kalbrun");

  std::ofstream script(install / "bin" / "skarvel");
  script << "#!/bin/sh\n"
         << "rec='" << record.string() << "'\n"
         << "mkdir -p \"$rec\"\n"
         << "printf '%s\\0' \"$0\" \"$@\" > \"$rec/args\"\n"
         << "env -0 > \"$rec/env\"\n"
         << "pwd -P > \"$rec/cwd\"\n"
         << "if [ -t 2 ]; then echo yes > \"$rec/tty\"; else echo no > \"$rec/tty\"; fi\n"
         << "printf '" << kGameStdout.substr(0, kGameStdout.size() - 1) << "\\n'\n"
         << "printf '" << kGameStderr.substr(0, kGameStderr.size() - 1) << "\\n' >&2\n"
         << "exit " << kGameExitCode << "\n";
  script.close();
  fs::permissions(install / "bin" / "skarvel",
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TempInstall::~TempInstall() {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

fs::path TempInstall::HomeLogs() const { return home / "Library" / "Logs" / "morvane-skarvel"; }

void TempInstall::WriteConf(std::string_view text) const {
  std::ofstream(install / "morvane.conf", std::ios::binary) << text;
}

void TempInstall::RemoveGame() const { fs::remove(install / "bin" / "skarvel"); }

std::string TempInstall::LauncherStderr() const { return ReadFile(root / "stderr"); }
std::string TempInstall::LauncherStdout() const { return ReadFile(root / "stdout"); }

LaunchResult TempInstall::Launch(const LaunchOptions& options) const {
  fs::remove_all(record);

  const fs::path program = options.program.empty() ? install / "skarvel_kalbrun" : options.program;
  const fs::path folder = options.start_folder.empty() ? start : options.start_folder;
  std::vector<std::string> args = {program.string()};
  args.insert(args.end(), options.args.begin(), options.args.end());

  std::map<std::string, std::string> env_map = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.string()}};
  for (const auto& [name, value] : options.env) {
    if (value) {
      env_map[name] = *value;
    } else {
      env_map.erase(name);
    }
  }
  std::vector<std::string> env;
  for (const auto& [name, value] : env_map) env.push_back(name + "=" + value);

  std::vector<char*> argv = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  int out = open((root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Check(out >= 0, "open stdout");
  int master = -1;
  int err = -1;
  if (options.terminal) {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    Check(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0, "posix_openpt");
    err = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  } else {
    err = open((root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  Check(err >= 0, "open stderr");

  pid_t pid = fork();
  Check(pid >= 0, "fork");
  if (pid == 0) {
    int null = open("/dev/null", O_RDONLY);
    if (chdir(folder.c_str()) != 0 || null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 ||
        dup2(err, 2) < 0) {
      _exit(125);
    }
    if (options.closed_output) {
      close(1);
      close(2);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(126);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(out);
  close(err);
  if (master >= 0) close(master);

  LaunchResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.game_ran = fs::exists(record / "args");
  if (result.game_ran) {
    result.args = SplitNul(ReadFile(record / "args"));
    for (const std::string& entry : SplitNul(ReadFile(record / "env"))) {
      size_t eq = entry.find('=');
      if (eq != std::string::npos) result.env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    result.cwd = Trimmed(ReadFile(record / "cwd"));
    result.game_stderr_is_terminal = Trimmed(ReadFile(record / "tty")) == "yes";
  }
  return result;
}

}  // namespace morvane::launcher::testing
