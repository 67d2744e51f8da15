// Logging: categories with their own levels, the log file with its size limit and kept files.
#include "rex/logging.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "rex/cvar.h"

namespace {

TEST(Logging, FileRotatesAtTheLimitAndCategoriesKeepTheirLevels) {
  auto dir =
      std::filesystem::temp_directory_path() / ("logging_test_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto toml = dir / "app.toml";
  std::ofstream(toml) << "[log_categories]\ncpu = \"error\"\n";

  rex::cvar::InitFromArgs({"--log_file=" + (dir / "app.log").string(), "--log_max_file_size_mb=1",
                           "--log_max_files=2"});
  rex::LogConfig config = rex::BuildLogConfig("debug", rex::ParseCategoryLevelsFromConfig(toml));
  config.console = false;
  rex::ApplyLogCvarOverrides(config);
  EXPECT_EQ(config.max_file_size, 1024u * 1024u);
  EXPECT_EQ(config.max_files, 2u);
  ASSERT_TRUE(rex::InitLogging(config));

  rex::GetLogger("core")->debug("core debug line");
  rex::GetLogger("cpu")->warn("cpu warning line");
  rex::GetLogger("cpu")->error("cpu error line");
  rex::FlushLogging();
  std::stringstream text;
  text << std::ifstream(dir / "app.log").rdbuf();
  EXPECT_NE(text.str().find("core debug line"), std::string::npos);
  EXPECT_EQ(text.str().find("cpu warning line"), std::string::npos);
  EXPECT_NE(text.str().find("cpu error line"), std::string::npos);

  // Past 1 MiB the file rotates; with two files kept, app.1.log appears and no third.
  std::string filler(1000, 'x');
  for (int i = 0; i < 3000; ++i) rex::GetLogger("core")->info("{}", filler);
  rex::FlushLogging();
  EXPECT_TRUE(std::filesystem::exists(dir / "app.1.log"));
  EXPECT_FALSE(std::filesystem::exists(dir / "app.2.log"));
  EXPECT_LE(std::filesystem::file_size(dir / "app.log"), 1024u * 1024u);

  rex::LogConfig quiet;
  quiet.console = false;
  rex::InitLogging(quiet);
  rex::cvar::ResetForTesting();
  std::filesystem::remove_all(dir);
}

// Counts the lines it is handed.
class CountingSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  uint64_t lines() const { return lines_.load(); }

 protected:
  void sink_it_(const spdlog::details::log_msg&) override { lines_.fetch_add(1); }
  void flush_() override {}

 private:
  std::atomic<uint64_t> lines_{0};
};

// Waits, boundedly, for a condition another thread makes true.
bool WaitFor(const std::function<bool()>& done) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// Sinks are added and removed, levels change and categories appear while other threads log:
// once RemoveSink returns, the sink gets no further line and may be destroyed.
TEST(Logging, SinksComeAndGoWhileOtherThreadsLog) {
  rex::LogConfig quiet;
  quiet.console = false;
  rex::InitLogging(quiet);

  constexpr int kWriters = 4;
  std::atomic<bool> stop{false};
  std::array<std::atomic<uint64_t>, kWriters> calls{};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWriters; ++i) {
    threads.emplace_back([&, i] {
      const char* categories[] = {"core", "kernel", "gpu"};
      for (uint64_t n = 0; !stop.load(); ++n) {
        rex::GetLogger(categories[n % 3])->info("writer {} line {}", i, n);
        calls[i].fetch_add(1);
      }
    });
  }
  threads.emplace_back([&] {
    for (uint64_t n = 0; !stop.load(); ++n) {
      rex::LogConfig config = quiet;
      config.level = n % 2 ? "debug" : "info";
      rex::InitLogging(config);
      rex::RegisterLogCategory("category_" + std::to_string(n % 64));
    }
  });

  for (int round = 0; round < 200; ++round) {
    auto sink = std::make_shared<CountingSink>();
    rex::AddSink(sink);
    ASSERT_TRUE(WaitFor([&] { return sink->lines() > 0; })) << "round " << round;
    rex::RemoveSink(sink);
    const uint64_t seen = sink->lines();
    // Every writer finishes a whole call begun after the removal.
    std::array<uint64_t, kWriters> marks;
    for (int i = 0; i < kWriters; ++i) marks[i] = calls[i].load();
    ASSERT_TRUE(WaitFor([&] {
      for (int i = 0; i < kWriters; ++i) {
        if (calls[i].load() < marks[i] + 2) return false;
      }
      return true;
    }));
    EXPECT_EQ(sink->lines(), seen) << "round " << round;
    EXPECT_EQ(sink.use_count(), 1) << "round " << round;
  }
  stop = true;
  for (auto& t : threads) t.join();
  rex::InitLogging(quiet);
}

}  // namespace
