// Logging: categories with their own levels, the log file with its size limit and kept files.
#include "rex/logging.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

}  // namespace
