// Runtime flags from the command line, the environment and the configuration file.
#include "rex/cvar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

REXCVAR_DECLARE(std::string, game_data_root);
REXCVAR_DECLARE(std::string, log_level);
REXCVAR_DECLARE(bool, fullscreen);
REXCVAR_DECLARE(bool, online);
REXCVAR_DECLARE(int32_t, log_max_files);
REXCVAR_DECLARE(bool, vulkan_async_skip_incomplete_frames);

REXCVAR_DEFINE_ALLOWED(std::string, test_backend, "metal", "Test", "A flag with allowed values",
                       "metal", "vulkan");

namespace {

class CvarTest : public ::testing::Test {
 protected:
  void TearDown() override { rex::cvar::ResetForTesting(); }
};

TEST_F(CvarTest, CommandLineFormsAsTheLauncherPassesThem) {
  auto positional = rex::cvar::InitFromArgs({
      "--game_data_root",
      "/opt/game",
      "--log_level=debug",
      "--fullscreen",
      "--no-vulkan_async_skip_incomplete_frames",
      "--log_max_files",
      "3",
      "--keybind_up=W",
      "--keybind_down",
      "S",
      "extra",
      "--online=true",
  });
  EXPECT_EQ(REXCVAR_GET(game_data_root), "/opt/game");
  EXPECT_EQ(REXCVAR_GET(log_level), "debug");
  EXPECT_TRUE(REXCVAR_GET(fullscreen));
  EXPECT_FALSE(REXCVAR_GET(vulkan_async_skip_incomplete_frames));
  EXPECT_EQ(REXCVAR_GET(log_max_files), 3);
  EXPECT_TRUE(REXCVAR_GET(online));
  auto binds = rex::cvar::PrefixedFlags("keybind_");
  EXPECT_EQ(binds["keybind_up"], "W");
  EXPECT_EQ(binds["keybind_down"], "S");
  EXPECT_EQ(positional, std::vector<std::string>{"extra"});
}

TEST_F(CvarTest, UnknownFlagsAndBadValuesAreIgnored) {
  auto positional = rex::cvar::InitFromArgs(
      {"--no_such_flag=1", "--log_max_files=many", "--test_backend=dx12", "--fullscreen=maybe"});
  EXPECT_TRUE(positional.empty());
  EXPECT_EQ(REXCVAR_GET(log_max_files), 1);
  EXPECT_EQ(REXCVAR_GET(test_backend), "metal");
  EXPECT_FALSE(REXCVAR_GET(fullscreen));
  EXPECT_TRUE(rex::cvar::SetFlag("test_backend", "vulkan"));
  EXPECT_EQ(REXCVAR_GET(test_backend), "vulkan");
}

TEST_F(CvarTest, ConfigFileDoesNotOverrideExplicitValues) {
  auto dir = std::filesystem::temp_directory_path() / ("cvar_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto file = dir / "skarvel.toml";
  std::ofstream(file)
      << "log_level = \"trace\"\nfullscreen = true\n[Storage]\ngame_data_root = \"/from/file\"\n";
  setenv("REX_LOG_MAX_FILES", "7", 1);
  rex::cvar::InitFromArgs({"--game_data_root=/from/cli"});
  rex::cvar::ApplyEnvironment();
  unsetenv("REX_LOG_MAX_FILES");
  EXPECT_TRUE(rex::cvar::LoadConfig(file));
  EXPECT_EQ(REXCVAR_GET(game_data_root), "/from/cli");
  EXPECT_EQ(REXCVAR_GET(log_level), "trace");
  EXPECT_TRUE(REXCVAR_GET(fullscreen));
  EXPECT_EQ(REXCVAR_GET(log_max_files), 7);

  std::ofstream(file) << "log_level = \n";
  EXPECT_FALSE(rex::cvar::LoadConfig(file)) << "malformed file";
  EXPECT_FALSE(rex::cvar::LoadConfig(dir / "missing.toml"));
  std::filesystem::remove_all(dir);
}

TEST_F(CvarTest, ChangeCallbacksSeeChangedValuesOnly) {
  int calls = 0;
  uint64_t id = rex::cvar::RegisterChangeCallback("fullscreen", [&](const std::string& name) {
    EXPECT_EQ(name, "fullscreen");
    ++calls;
  });
  rex::cvar::SetFlag("fullscreen", "true");
  rex::cvar::SetFlag("fullscreen", "true");
  rex::cvar::SetFlag("online", "true");
  rex::cvar::UnregisterChangeCallback(id);
  rex::cvar::SetFlag("fullscreen", "false");
  EXPECT_EQ(calls, 1);
}

}  // namespace
