#include "launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

namespace morvane::launcher {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Config

Config Config::Load(const fs::path& path) { return Config(conf::SettingsFile::Load(path)); }

bool Config::Is(std::string_view key, std::string_view word) const {
  const std::string* value = file_.Find(key);
  return value && conf::ValueIs(*value, word);
}

std::string Config::Get(std::string_view key) const {
  const std::string* value = file_.Find(key);
  return value ? *value : std::string();
}

bool Config::NonEmpty(std::string_view key) const { return file_.Value(key).has_value(); }

// ---------------------------------------------------------------------------------------------
// Base folder

fs::path ExecutablePath() {
  constexpr size_t kBufferSize = 4096;
  char buffer[kBufferSize];
#if defined(__APPLE__)
  uint32_t size = kBufferSize;
  if (_NSGetExecutablePath(buffer, &size) != 0) return {};
  return fs::path(buffer);
#else
  ssize_t length = readlink("/proc/self/exe", buffer, kBufferSize);
  // A full buffer may hold a cut-off path.
  if (length <= 0 || static_cast<size_t>(length) >= kBufferSize) return {};
  return fs::path(std::string(buffer, static_cast<size_t>(length)));
#endif
}

fs::path BaseFolder() {
  std::error_code ec;
  fs::path executable = ExecutablePath();
  if (executable.empty()) {
    fs::path current = fs::current_path(ec);
    return ec ? fs::path() : current;
  }
  fs::path canonical = fs::canonical(executable, ec);
  if (ec) return {};
  return canonical.parent_path();
}

// ---------------------------------------------------------------------------------------------
// Prepare

namespace {

enum class Test {
  kIs,        // the value tests as the word
  kIsNot,     // absent, or the value does not test as the word
  kNonEmpty,  // present with a non-empty value
};

// One environment variable set from one key. A null `value` copies the key's value as written.
struct Rule {
  const char* key;
  Test test;
  const char* word;
  const char* variable;
  const char* value;
};

constexpr Rule kBeforeRenderer[] = {
    {"bloom", Test::kIsNot, "true", "MORVANE_NO_BLOOM", "1"},
    {"motion_blur", Test::kIsNot, "true", "MORVANE_NO_MOTION_BLUR", "1"},
};

// Set, in this order, when the renderer is plume.
constexpr const char* kPlumeVariables[] = {
    "MORVANE_D3D_TARGETS",  "MORVANE_D3D_UI",    "MORVANE_SKIP_LOGOS",
    "MORVANE_REAL_SHADERS", "MORVANE_D3D_DRAWS", "MORVANE_SECONDARY_TICKS",
};

constexpr Rule kAfterRenderer[] = {
    {"language", Test::kNonEmpty, nullptr, "MORVANE_LANGUAGE", nullptr},
    {"async_present", Test::kIs, "true", "MORVANE_ASYNC_PRESENT", "1"},
    {"early_submit", Test::kIs, "false", "MORVANE_ACQUIRE_FIRST", "1"},
    {"packed_vertices", Test::kIs, "false", "MORVANE_FULL_VERTICES", "1"},
    {"culling", Test::kIs, "true", "MORVANE_CULL", "1"},
    {"reflection_split", Test::kIs, "true", "MORVANE_REFLECTION_SPLIT", "1"},
    {"render_resolution", Test::kNonEmpty, nullptr, "MORVANE_RENDER_RESOLUTION", nullptr},
    // "off" stands for 1; the second row overwrites the copy the first made.
    {"anisotropy", Test::kNonEmpty, nullptr, "MORVANE_MAX_ANISOTROPY", nullptr},
    {"anisotropy", Test::kIs, "off", "MORVANE_MAX_ANISOTROPY", "1"},
    {"colour_grade", Test::kNonEmpty, nullptr, "MORVANE_COLOUR_GRADE", nullptr},
    {"aa", Test::kNonEmpty, nullptr, "MORVANE_AA", nullptr},
    {"sharpen", Test::kNonEmpty, nullptr, "MORVANE_SHARPEN", nullptr},
    {"brightness", Test::kNonEmpty, nullptr, "MORVANE_BRIGHTNESS", nullptr},
    {"shadow_lift", Test::kNonEmpty, nullptr, "MORVANE_SHADOW_LIFT", nullptr},
    {"power_mode", Test::kNonEmpty, nullptr, "MORVANE_POWER_MODE", nullptr},
    {"spin_lead_ms", Test::kNonEmpty, nullptr, "MORVANE_SPIN_LEAD_MS", nullptr},
    {"fps_counter", Test::kIs, "true", "MORVANE_FPS_SHOW", "1"},
    {"prompts", Test::kNonEmpty, nullptr, "MORVANE_PROMPTS", nullptr},
    {"renderdoc", Test::kIs, "false", "MORVANE_NO_RENDERDOC", "1"},
    {"fps_30", Test::kIs, "true", "MORVANE_FPS_30", "1"},
    {"frame_generation", Test::kIs, "true", "MORVANE_FRAME_GENERATION", "120"},
    {"crash_interpolation", Test::kIs, "false", "MORVANE_CRASH_INTERPOLATION", "0"},
    {"aspect_16_9", Test::kIsNot, "false", "MORVANE_ASPECT_16_9", "1"},
    {"menu_video", Test::kNonEmpty, nullptr, "MORVANE_MENU_VIDEO", nullptr},
    {"debug", Test::kIs, "true", "MORVANE_DEBUG", "1"},
};

// Looked at only when debug is true.
constexpr Rule kDebug[] = {
    {"debug_gpu_trace", Test::kIs, "true", "MORVANE_GPU_TRACE", "1"},
    {"debug_movie_trace", Test::kIs, "true", "MORVANE_MOVIE_TRACE", "1"},
    {"debug_pipeline_log", Test::kIs, "true", "MORVANE_PIPELINE_LOG", "1"},
    {"debug_vertex_trace", Test::kIsNot, "false", "MORVANE_VERTEX_TRACE", "1"},
    {"debug_constant_trace", Test::kIs, "true", "MORVANE_CONSTANT_TRACE", "1"},
    {"debug_video_gpu", Test::kNonEmpty, nullptr, "MORVANE_VIDEO_GPU", nullptr},
};

bool Passes(const Config& config, const Rule& rule) {
  switch (rule.test) {
    case Test::kIs:
      return config.Is(rule.key, rule.word);
    case Test::kIsNot:
      return !config.Is(rule.key, rule.word);
    case Test::kNonEmpty:
      return config.NonEmpty(rule.key);
  }
  return false;
}

template <size_t N>
void Apply(const Config& config, const Rule (&rules)[N]) {
  for (const Rule& rule : rules) {
    if (!Passes(config, rule)) continue;
    std::string value = rule.value ? std::string(rule.value) : config.Get(rule.key);
    setenv(rule.variable, value.c_str(), 1);
  }
}

fs::path LogFolder(const fs::path& base, const Config& config) {
  fs::path folder;
  if (const char* home = std::getenv("HOME")) {
    folder = fs::path(home) / "Library" / "Logs" / "morvane-skarvel";
  }
  if (config.Is("portable", "true")) folder = base / "logs";
  if (config.NonEmpty("log_path")) folder = fs::path(config.Get("log_path"));
  return folder;
}

// Every variable Prepare may set.
std::vector<const char*> PreparedVariables() {
  std::vector<const char*> names;
  for (const Rule& rule : kBeforeRenderer) names.push_back(rule.variable);
  for (const char* name : kPlumeVariables) names.push_back(name);
  for (const Rule& rule : kAfterRenderer) names.push_back(rule.variable);
  for (const Rule& rule : kDebug) names.push_back(rule.variable);
  return names;
}

}  // namespace

std::vector<std::string> Prepare(const fs::path& base, const Config& config) {
  // The game restarts itself through the launcher with its own environment; without this a
  // setting switched back on in the menus would keep the variable of the last start.
  for (const char* name : PreparedVariables()) unsetenv(name);

  Apply(config, kBeforeRenderer);
  const std::string renderer = config.Is("renderer", "xenos") ? "xenos" : "plume";
  if (renderer == "plume") {
    for (const char* name : kPlumeVariables) setenv(name, "1", 1);
  }
  Apply(config, kAfterRenderer);

  const bool debug = config.Is("debug", "true");
  std::string log_level = "info";
  std::string noisy;
  if (debug) {
    Apply(config, kDebug);
    log_level = config.NonEmpty("debug_log_level") ? config.Get("debug_log_level") : "debug";
    if (config.Is("debug_noisy", "true")) noisy = "--log_noisy=true";
  }

  const fs::path log_folder = LogFolder(base, config);
  if (!log_folder.empty()) {
    std::error_code ignored;  // the game program reports its own log file problems
    fs::create_directories(log_folder, ignored);
  }

  std::vector<std::string> args;
  args.push_back((base / "bin" / "skarvel").string());
  args.insert(args.end(), {"--game_data_root", (base / "game").string()});
  args.insert(args.end(), {"--gpu_plugin", renderer, "--gpu_backend", renderer});
  args.push_back("--no-vulkan_async_skip_incomplete_frames");
  args.insert(args.end(), {"--log_level", log_level});
  args.insert(args.end(), {"--log_file", (log_folder / "skarvel.log").string()});
  args.insert(args.end(), {"--log_max_file_size_mb", "32", "--log_max_files", "3"});
  if (config.Is("portable", "true")) {
    args.insert(args.end(), {"--user_data_root", (base / "userdata").string(), "--cache_root",
                             (base / "cache").string()});
  }
  args.push_back(config.Is("windowed", "true") ? "--no-fullscreen" : "--fullscreen");
  if (config.Is("keyboard", "true")) {
    args.push_back("--mnk_mode=true");
    if (config.NonEmpty("keyboard_player")) {
      args.push_back("--keyboard_player=" + config.Get("keyboard_player"));
    }
    // Every bind line in file order: a key may be bound more than once.
    for (const conf::Entry& entry : config.entries()) {
      if (entry.key.starts_with("keybind_") && !entry.value.empty()) {
        args.push_back("--" + entry.key + "=" + entry.value);
      }
    }
  }
  if (!noisy.empty()) args.push_back(noisy);
  if (config.NonEmpty("gamertag")) args.push_back("--gamertag=" + config.Get("gamertag"));
  const bool lobby_server = config.NonEmpty("lobby_server");
  if (lobby_server || config.Is("online", "true")) {
    args.insert(args.end(), {"--online", "--online_fake_lobby=false"});
    if (lobby_server) args.push_back("--lobby_server=" + config.Get("lobby_server"));
  }
  return args;
}

// ---------------------------------------------------------------------------------------------
// Run

fs::path LauncherLogPath(const std::vector<std::string>& args) {
  const std::string* log_file = nullptr;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--log_file") log_file = &args[i + 1];
  }
  if (!log_file) return "launcher.log";
  return fs::path(*log_file).parent_path() / "launcher.log";
}

namespace {

// Sends standard error, and standard output with it, to the file. The file is opened before
// anything is redirected, so a file that cannot be opened leaves both streams as they were. When
// a stream was closed the file may open on that stream's own descriptor, which then stays.
void RedirectOutput(const fs::path& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return;
  std::fflush(stdout);
  std::fflush(stderr);
  if (fd != STDERR_FILENO && dup2(fd, STDERR_FILENO) < 0) {
    close(fd);
    return;
  }
  if (fd != STDOUT_FILENO) dup2(STDERR_FILENO, STDOUT_FILENO);
  if (fd != STDOUT_FILENO && fd != STDERR_FILENO) close(fd);
}

}  // namespace

int Run(int argc, char** argv) {
  const fs::path base = BaseFolder();
  const Config config = Config::Load(base / "morvane.conf");
  std::vector<std::string> args = Prepare(base, config);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  if (!isatty(STDERR_FILENO)) RedirectOutput(LauncherLogPath(args));

  if (chdir(base.c_str()) != 0) std::perror("chdir");

  std::vector<char*> exec_args;
  exec_args.reserve(args.size() + 1);
  for (std::string& arg : args) exec_args.push_back(arg.data());
  exec_args.push_back(nullptr);
  execv(exec_args[0], exec_args.data());

  const int error = errno;
  std::fprintf(stderr, "cannot start %s\n", args[0].c_str());
  errno = error;
  std::perror("execv");
  return 127;
}

}  // namespace morvane::launcher
