// Logging over spdlog: one logger per category, a console sink on standard error, an optional
// size-limited file with kept files, and extra sinks (such as the in-memory capture).
#pragma once

#include <spdlog/spdlog.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace rex {

struct LogConfig {
  std::string app_name;
  std::filesystem::path log_dir;
  std::string level = "info";                     // default level of every category
  std::map<std::string, std::string> categories;  // category -> level
  std::string file;                               // log file path; empty: none
  uint64_t max_file_size = 0;                     // bytes before the file rotates; 0: never
  uint32_t max_files = 1;                         // rotated files kept besides the current one
  bool console = true;                            // write to standard error too
};

// Logging before the configuration is known: standard error only, level from --log_level.
void InitLoggingEarly();
// A configuration from a level name and category levels.
LogConfig BuildLogConfig(std::string_view level,
                         const std::map<std::string, std::string>& categories);
// Category levels from the [log_categories] table of a TOML file (missing file: none).
std::map<std::string, std::string> ParseCategoryLevelsFromConfig(const std::filesystem::path& path);
// Takes --log_file, --log_max_file_size_mb and --log_max_files into the configuration.
void ApplyLogCvarOverrides(LogConfig& config);
// Applies the configuration to every category, present and future; false when the log file
// cannot be opened (logging goes on without it).
bool InitLogging(const LogConfig& config);
// Follows later changes of --log_level.
void RegisterLogLevelCallback();
// Sinks for every category, safe while other threads log. Once RemoveSink returns, the sink is
// written to no more and the logging no longer holds it. A sink must not log itself.
void AddSink(spdlog::sink_ptr sink);
void RemoveSink(const spdlog::sink_ptr& sink);
void FlushLogging();

// The logger of a category, created on first use.
std::shared_ptr<spdlog::logger> GetLogger(std::string_view category);
spdlog::logger* GetLoggerRaw(std::string_view category);
void RegisterLogCategory(std::string_view category);

// Level from its name; unknown names give info.
spdlog::level::level_enum LevelFromName(std::string_view name);

}  // namespace rex
