// The game program as a whole, run under SDL's offscreen video driver: start-up failures,
// launching a guest image, and closing after MORVANE_RUN_SECONDS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/xex_builder.h"

extern char** environ;

namespace {

using morvane::test::BuildXex2;
using morvane::test::WriteFile;
using morvane::test::XexSpec;

struct Result {
  int exit_code = -1;
  std::string output;
  bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
  size_t At(const std::string& text) const { return output.find(text); }
};

// Runs the program with extra environment variables; stdout and stderr together.
Result RunProgram(const std::vector<std::string>& args,
                  const std::map<std::string, std::string>& env, const std::filesystem::path& cwd) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  all.erase("MORVANE_RUN_SECONDS");
  all["SDL_VIDEODRIVER"] = "offscreen";
  all["SDL_AUDIODRIVER"] = "dummy";
  for (auto& [k, v] : env) all[k] = v;
  std::vector<std::string> env_strings;
  for (auto& [k, v] : all) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings{SKARVEL_UNDER_TEST};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    close(fds[0]);
    close(fds[1]);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  Result r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      r.output += "\n[test: program killed after 60 s]\n";
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    ssize_t n = read(fds[0], buf, sizeof(buf));
    if (n <= 0) break;
    r.output.append(buf, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("skarvel_program_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "game");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  Result RunWith(std::vector<std::string> args, std::map<std::string, std::string> env = {}) {
    env.emplace("XDG_DATA_HOME", (dir_ / "share").string());
    return RunProgram(args, env, dir_);
  }
  std::string game() const { return (dir_ / "game").string(); }
  void WriteImage(uint32_t entry) {
    XexSpec spec;
    spec.entry_point = entry;
    spec.has_security_info = true;
    spec.security_load_address = 0x82000000;
    spec.security_image_size = 0x200000;
    WriteFile(dir_ / "game" / "default.xex", BuildXex2(spec));
  }

  std::filesystem::path dir_;
};

// Each start-up failure: its own error text, and exit code 1 after the version line.
TEST_F(Program, StartUpFailuresGiveTheirTextAndExitCode1) {
  std::filesystem::create_directories(dir_ / "empty");
  XexSpec compressed;
  compressed.compression = 2;
  WriteFile(dir_ / "packed" / "default.xex", BuildXex2(compressed));
  struct Case {
    std::vector<std::string> args;
    std::string text;
  };
  std::vector<Case> cases = {
      {{}, "[error] --game_data_root was not provided."},
      {{"--game_data_root=" + (dir_ / "missing").string()},
       "[error] --game_data_root does not exist: " + (dir_ / "missing").string()},
      {{"--game_data_root=" + (dir_ / "empty").string()},
       "[error] Entrypoint XEX not found: " + (dir_ / "empty" / "default.xex").string()},
      {{"--game_data_root=" + (dir_ / "packed").string()},
       "[error] Failed to load XEX (game:\\default.xex): C00000BB"},
      {{"--game_data_root=" + game(), "--gpu_plugin=nope"},
       "[error] Failed to load GPU plugin 'nope'. See log for details."},
  };
  for (const Case& c : cases) {
    Result r = RunWith(c.args);
    SCOPED_TRACE(r.output);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.Has("[core] [info] Morvane 0.4.10 (3692927)"));
    EXPECT_TRUE(r.Has(c.text));
    EXPECT_FALSE(r.Has("Execution complete"));
  }
}

// Game data extracted in another case still starts: the entry image is found like any guest
// file, without regard to case.
TEST_F(Program, TheEntryImageIsFoundWhateverItsCase) {
  WriteImage(0x82100000);
  std::filesystem::rename(dir_ / "game" / "default.xex", dir_ / "game" / "Default.XEX");
  Result r = RunWith({"--game_data_root=" + game()});
  SCOPED_TRACE(r.output);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.Has("[core] [info] Execution complete"));
}

TEST_F(Program, FoldersDefaultUnderTheUserFolderUnlessGiven) {
  Result r = RunWith({"--log_level=debug"});
  SCOPED_TRACE(r.output);
  std::string user = (dir_ / "share" / "skarvel").string();
  EXPECT_TRUE(r.Has("skarvel starting"));
  EXPECT_TRUE(r.Has("  User data:      " + user + "\n"));
  EXPECT_TRUE(r.Has("  Cache root:     " + user + "/cache\n"));
  EXPECT_FALSE(r.Has("Game directory:"));

  r = RunWith({"--log_level=debug", "--cache_root=/var/tmp/c", "--game_data_root=" + game()});
  EXPECT_TRUE(r.Has("  Game directory: " + game() + "\n"));
  EXPECT_TRUE(r.Has("  Cache root:     /var/tmp/c\n"));
}

TEST_F(Program, LaunchesTheEntryPointAndEndsWithTheLoopWhenTheTitleReturns) {
  WriteImage(0x82100000);
  Result r = RunWith({"--game_data_root=" + game()});
  SCOPED_TRACE(r.output);
  EXPECT_EQ(r.exit_code, 0);
  size_t ran = r.At("test title: main ran on a guest stack at 0x");
  size_t complete = r.At("[core] [info] Execution complete");
  ASSERT_NE(ran, std::string::npos);
  ASSERT_NE(complete, std::string::npos);
  EXPECT_LT(ran, complete);
  EXPECT_FALSE(r.Has("Window closing"));
}

TEST_F(Program, RunSecondsClosesATitleThatNeverEndsAsIfTheWindowClosed) {
  WriteImage(0x82100010);
  Result r = RunWith({"--game_data_root=" + game()}, {{"MORVANE_RUN_SECONDS", "1s"}});
  SCOPED_TRACE(r.output);
  EXPECT_EQ(r.exit_code, 0);
  size_t running = r.At("test title: running until closed");
  size_t elapsed =
      r.At("[info] MORVANE_RUN_SECONDS=1 elapsed; closing as if the window were closed");
  size_t closing = r.At("[info] Window closing, shutting down...");
  size_t terminated = r.At("[info] Title terminated; hard-exiting process.");
  ASSERT_NE(running, std::string::npos);
  ASSERT_NE(elapsed, std::string::npos);
  ASSERT_NE(closing, std::string::npos);
  ASSERT_NE(terminated, std::string::npos);
  EXPECT_LT(running, elapsed);
  EXPECT_LT(elapsed, closing);
  EXPECT_LT(closing, terminated);
}

TEST_F(Program, AnEntryPointWithoutAFunctionEndsTheRunInsteadOfHanging) {
  WriteImage(0x82000200);
  Result r = RunWith({"--game_data_root=" + game()}, {{"MORVANE_RUN_SECONDS", "0"}});
  SCOPED_TRACE(r.output);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.Has("no function at guest address 0x82000200"));
  EXPECT_TRUE(r.Has("Execution complete"));
  EXPECT_FALSE(r.Has("MORVANE_RUN_SECONDS="));
}

}  // namespace
