// Start-up message boxes: a dialog whenever a display is there, the log line only without one;
// and, under a real X server, the program's start-up failure as a dialog a user can close.
#include "rex/ui/message_box.h"

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spdlog/sinks/ostream_sink.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "rex/logging.h"

extern char** environ;

namespace {

using rex::SimpleMessageBoxType;

struct Request {
  SimpleMessageBoxType type;
  std::string title;
  std::string text;
};

// Sets or removes an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sink_ = std::make_shared<spdlog::sinks::ostream_sink_mt>(log_);
    sink_->set_pattern("%v");
    rex::AddSink(sink_);
  }
  void TearDown() override { rex::RemoveSink(sink_); }

  // Shows a box with the real display decision and a recorded dialog request.
  void Show(SimpleMessageBoxType type, const std::string& text) {
    rex::ui::ScopedMessageBoxSeam seam(
        {nullptr, [this](SimpleMessageBoxType t, const std::string& title, const std::string& body,
                         std::string*) {
           requests_.push_back({t, title, body});
           return true;
         }});
    rex::ShowSimpleMessageBox(type, text);
  }

  std::ostringstream log_;
  std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
  std::vector<Request> requests_;
};

TEST_F(MessageBoxTest, HeadlessDriversLogTheTextAndAskForNoDialog) {
  for (const char* driver : {"offscreen", "dummy"}) {
    SCOPED_TRACE(driver);
    ScopedEnv env("SDL_VIDEODRIVER", driver);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_FALSE(rex::ui::MessageBoxHasDisplay());
    Show(SimpleMessageBoxType::kError, "--game_data_root was not provided.");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_TRUE(requests_.empty());
    EXPECT_NE(log_.str().find("message box (no display): --game_data_root was not provided.\n"),
              std::string::npos)
        << log_.str();
    log_.str({});
  }
}

TEST_F(MessageBoxTest, WithADisplayTheDialogIsRequestedWithItsTitleAndText) {
  ScopedEnv env("SDL_VIDEODRIVER", "offscreen");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  const struct {
    SimpleMessageBoxType type;
    const char* title;
  } cases[] = {{SimpleMessageBoxType::kError, "Error"},
               {SimpleMessageBoxType::kWarning, "Warning"},
               {SimpleMessageBoxType::kHelp, "Information"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    requests_.clear();
    rex::ui::ScopedMessageBoxSeam seam({[] { return true; },
                                        [this](SimpleMessageBoxType t, const std::string& title,
                                               const std::string& body, std::string*) {
                                          requests_.push_back({t, title, body});
                                          return true;
                                        }});
    rex::ShowSimpleMessageBox(c.type, "Entrypoint XEX not found: /games/x/default.xex");
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_[0].type, c.type);
    EXPECT_EQ(requests_[0].title, c.title);
    EXPECT_EQ(requests_[0].text, "Entrypoint XEX not found: /games/x/default.xex");
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  EXPECT_EQ(log_.str().find("message box"), std::string::npos) << log_.str();

  // A dialog that cannot open says why, and the text still reaches the log.
  rex::ui::ScopedMessageBoxSeam failing(
      {[] { return true; },
       [](SimpleMessageBoxType, const std::string&, const std::string&, std::string* reason) {
         *reason = "no fonts";
         return false;
       }});
  rex::ShowSimpleMessageBox(SimpleMessageBoxType::kError, "Failed to load XEX");
  EXPECT_NE(log_.str().find("message box could not be shown (no fonts): Failed to load XEX"),
            std::string::npos)
      << log_.str();
}

// Before SDL's video is up, the environment tells whether there is a display to connect to.
TEST_F(MessageBoxTest, WithoutSDLVideoTheEnvironmentNamesTheDisplay) {
  ASSERT_FALSE(SDL_WasInit(SDL_INIT_VIDEO));
  const struct {
    const char* display;
    const char* wayland;
    const char* driver;
    bool expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},  {"", "", nullptr, false},
      {":0", nullptr, nullptr, true},      {nullptr, "wayland-0", nullptr, true},
      {":0", nullptr, "offscreen", false}, {":0", nullptr, "dummy", false},
      {":0", nullptr, "x11", true},
  };
  for (const auto& c : cases) {
    ScopedEnv display("DISPLAY", c.display);
    ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
    EXPECT_EQ(rex::ui::MessageBoxHasDisplay(), c.expected)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << (c.driver ? c.driver : "-");
  }
}

// ---- The program under an X server of the test's own ----

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int out = -1;  // standard output and error, read end
};

Child Spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) {
  std::vector<std::string> env_strings;
  for (auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_strings = args;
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
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(fds[1]);
  return {pid, fds[0]};
}

// Reads `fd` until it ends or the deadline passes; false on the deadline.
bool ReadUntilEnd(int fd, Clock::time_point deadline, std::string* text) {
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, int(left.count())) <= 0) continue;
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0) return true;
    text->append(buf, size_t(n));
  }
}

int Finish(Child child, Clock::time_point deadline, std::string* text) {
  if (!ReadUntilEnd(child.out, deadline, text)) kill(child.pid, SIGKILL);
  close(child.out);
  int status = 0;
  waitpid(child.pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::map<std::string, std::string> BaseEnv() {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    size_t eq = entry.find('=');
    if (eq != std::string::npos) all[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const char* name : {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", "MORVANE_RUN_SECONDS"}) {
    all.erase(name);
  }
  all["SDL_AUDIODRIVER"] = "dummy";
  return all;
}

// An X server on a display number it picks itself, for the life of the object.
class Xvfb {
 public:
  Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    ReadUntilLine(fds[0], Clock::now() + std::chrono::seconds(20), &number);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  static void ReadUntilLine(int fd, Clock::time_point deadline, std::string* line) {
    std::string text;
    char c;
    while (Clock::now() < deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(std::max<int64_t>(left.count(), 1))) <= 0) continue;
      if (read(fd, &c, 1) != 1) return;
      if (c == '\n') {
        *line = text;
        return;
      }
      text += c;
    }
  }
  pid_t pid_ = -1;
  std::string display_;
};

// Runs a command to its end; its output, or nothing when it failed.
std::optional<std::string> RunTool(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env) {
  Child child = Spawn(args, env);
  if (child.pid < 0) return std::nullopt;
  std::string text;
  int code = Finish(child, Clock::now() + std::chrono::seconds(30), &text);
  if (code != 0) return std::nullopt;
  return text;
}

TEST(MessageBoxOnAnXServer, AStartUpFailureIsADialogThatEndsTheProgramWhenClosed) {
  Xvfb server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb could not start, so no X server to test on";
  std::map<std::string, std::string> env = BaseEnv();
  if (!RunTool({"xdotool", "version"}, env)) GTEST_SKIP() << "xdotool is not installed";
  env["DISPLAY"] = server.display();
  env["XDG_DATA_HOME"] = ::testing::TempDir() + "skarvel_message_box_share";

  Child program = Spawn({SKARVEL_UNDER_TEST}, env);
  ASSERT_GT(program.pid, 0);
  // xdotool waits for the dialog's window to be mapped.
  std::optional<std::string> found = RunTool(
      {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Error$"}, env);
  std::string output;
  if (!found) {
    kill(program.pid, SIGKILL);
    Finish(program, Clock::now() + std::chrono::seconds(10), &output);
    FAIL() << "no dialog titled Error appeared\n" << output;
  }
  const std::string window = found->substr(0, found->find('\n'));
  EXPECT_EQ(RunTool({"xdotool", "getwindowname", window}, env), std::string("Error\n"));
  // The program waits for the dialog: still running until it is closed with Enter.
  EXPECT_EQ(waitpid(program.pid, nullptr, WNOHANG), 0);
  RunTool({"xdotool", "key", "--window", window, "Return"}, env);
  const int code = Finish(program, Clock::now() + std::chrono::seconds(20), &output);
  SCOPED_TRACE(output);
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find("[error] --game_data_root was not provided."), std::string::npos);
  EXPECT_EQ(output.find("message box"), std::string::npos);
}

}  // namespace
