#include "rex/logging.h"

#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <toml++/toml.h>

#include <mutex>
#include <vector>

#include "rex/cvar.h"

REXCVAR_DECLARE(std::string, log_level);
REXCVAR_DECLARE(std::string, log_file);
REXCVAR_DECLARE(int32_t, log_max_file_size_mb);
REXCVAR_DECLARE(int32_t, log_max_files);

namespace rex {

namespace {

constexpr const char* kPattern = "[%H:%M:%S.%e] [%n] [%l] %v";

// Every logger writes to one fan-out sink that holds the current sinks. Loggers keep that one
// sink for life; the fan-out's sinks change under the same lock that a line is written under,
// so a sink change never races a line and a removed sink is never written to again.
struct LogState {
  std::mutex mutex;  // guards everything below; taken before the fan-out's lock
  std::shared_ptr<spdlog::sinks::dist_sink_mt> fanout =
      std::make_shared<spdlog::sinks::dist_sink_mt>();
  std::vector<spdlog::sink_ptr> base_sinks;   // console and file
  std::vector<spdlog::sink_ptr> extra_sinks;  // added by the application
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  spdlog::level::level_enum level = spdlog::level::info;
  std::map<std::string, spdlog::level::level_enum, std::less<>> category_levels;
  bool initialised = false;
};

LogState& state() {
  static LogState* s = new LogState();
  return *s;
}

std::vector<spdlog::sink_ptr> AllSinks(LogState& s) {
  std::vector<spdlog::sink_ptr> sinks = s.base_sinks;
  sinks.insert(sinks.end(), s.extra_sinks.begin(), s.extra_sinks.end());
  return sinks;
}

void EnsureBaseSinks(LogState& s) {
  if (s.initialised) return;
  auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
  console->set_pattern(kPattern);
  s.base_sinks = {console};
  s.fanout->set_sinks(AllSinks(s));
  s.initialised = true;
}

spdlog::level::level_enum LevelFor(LogState& s, std::string_view category) {
  auto it = s.category_levels.find(category);
  return it != s.category_levels.end() ? it->second : s.level;
}

// Gives every logger the current sinks and levels; the state lock is held.
void Refresh(LogState& s) {
  s.fanout->set_sinks(AllSinks(s));
  for (auto& [name, logger] : s.loggers) logger->set_level(LevelFor(s, name));
}

}  // namespace

spdlog::level::level_enum LevelFromName(std::string_view name) {
  if (name == "trace") return spdlog::level::trace;
  if (name == "debug") return spdlog::level::debug;
  if (name == "info") return spdlog::level::info;
  if (name == "warn" || name == "warning") return spdlog::level::warn;
  if (name == "error") return spdlog::level::err;
  if (name == "critical") return spdlog::level::critical;
  if (name == "off") return spdlog::level::off;
  return spdlog::level::info;
}

void InitLoggingEarly() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  EnsureBaseSinks(s);
  s.level = LevelFromName(REXCVAR_GET(log_level));
  Refresh(s);
}

LogConfig BuildLogConfig(std::string_view level,
                         const std::map<std::string, std::string>& categories) {
  LogConfig config;
  config.level = std::string(level);
  config.categories = categories;
  return config;
}

std::map<std::string, std::string> ParseCategoryLevelsFromConfig(
    const std::filesystem::path& path) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return out;
  try {
    toml::table table = toml::parse_file(path.string());
    if (const toml::table* cats = table["log_categories"].as_table()) {
      for (auto&& [key, node] : *cats) {
        if (auto v = node.value<std::string>()) out[std::string(key.str())] = *v;
      }
    }
  } catch (const std::exception&) {
    // The flag loader reports a malformed file; no category levels then.
  }
  return out;
}

void ApplyLogCvarOverrides(LogConfig& config) {
  if (!REXCVAR_GET(log_file).empty()) config.file = REXCVAR_GET(log_file);
  if (REXCVAR_GET(log_max_file_size_mb) > 0) {
    config.max_file_size = uint64_t(REXCVAR_GET(log_max_file_size_mb)) * 1024 * 1024;
  }
  if (REXCVAR_GET(log_max_files) > 0) config.max_files = uint32_t(REXCVAR_GET(log_max_files));
}

bool InitLogging(const LogConfig& config) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  EnsureBaseSinks(s);
  std::vector<spdlog::sink_ptr> sinks;
  if (config.console) {
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_pattern(kPattern);
    sinks.push_back(console);
  }
  bool ok = true;
  if (!config.file.empty()) {
    try {
      std::filesystem::path file(config.file);
      std::error_code ec;
      if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
      // A size limit of 0 means no rotation: one very large limit.
      size_t max_size = config.max_file_size ? config.max_file_size : size_t(1) << 62;
      size_t kept = config.max_files ? config.max_files - 1 : 0;
      auto sink =
          std::make_shared<spdlog::sinks::rotating_file_sink_mt>(config.file, max_size, kept);
      sink->set_pattern(kPattern);
      sinks.push_back(sink);
    } catch (const std::exception& e) {
      ok = false;
      fprintf(stderr, "cannot open log file %s: %s\n", config.file.c_str(), e.what());
    }
  }
  s.base_sinks = sinks;
  s.level = LevelFromName(config.level);
  s.category_levels.clear();
  for (auto& [name, level] : config.categories) s.category_levels[name] = LevelFromName(level);
  Refresh(s);
  return ok;
}

void RegisterLogLevelCallback() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  cvar::RegisterChangeCallback("log_level", [](const std::string&) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.level = LevelFromName(REXCVAR_GET(log_level));
    Refresh(s);
  });
}

void AddSink(spdlog::sink_ptr sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  EnsureBaseSinks(s);
  s.extra_sinks.push_back(std::move(sink));
  Refresh(s);
}

void RemoveSink(const spdlog::sink_ptr& sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  std::erase(s.extra_sinks, sink);
  Refresh(s);
}

void FlushLogging() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.fanout->flush();
}

std::shared_ptr<spdlog::logger> GetLogger(std::string_view category) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  auto it = s.loggers.find(category);
  if (it != s.loggers.end()) return it->second;
  EnsureBaseSinks(s);
  auto logger = std::make_shared<spdlog::logger>(std::string(category), s.fanout);
  logger->set_level(LevelFor(s, category));
  logger->flush_on(spdlog::level::warn);
  s.loggers.emplace(std::string(category), logger);
  return logger;
}

spdlog::logger* GetLoggerRaw(std::string_view category) { return GetLogger(category).get(); }

void RegisterLogCategory(std::string_view category) { GetLogger(category); }

}  // namespace rex
