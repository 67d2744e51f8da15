// The launcher run as a whole program from a throw-away install folder.
#include "launcher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "temp_install.h"

namespace morvane::launcher {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::kGameExitCode;
using testing::kGameStderr;
using testing::kGameStdout;
using testing::LaunchOptions;
using testing::LaunchResult;
using testing::ReadFile;
using testing::TempInstall;

const std::vector<std::string> kPlume = {
    "MORVANE_D3D_TARGETS",  "MORVANE_D3D_UI",    "MORVANE_SKIP_LOGOS",
    "MORVANE_REAL_SHADERS", "MORVANE_D3D_DRAWS", "MORVANE_SECONDARY_TICKS",
};

// ---------------------------------------------------------------------------------------------
// Environment: one key of the settings file and the variable it decides.

struct EnvCase {
  const char* name;
  std::string conf;
  const char* variable;
  std::optional<std::string> expected;  // nullopt: not set
};

void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

class LauncherEnvTest : public ::testing::TestWithParam<EnvCase> {};

TEST_P(LauncherEnvTest, SetsTheVariableTheSettingsCallFor) {
  const EnvCase& c = GetParam();
  TempInstall install;
  install.WriteConf(c.conf);
  LaunchResult result = install.Launch();
  ASSERT_TRUE(result.game_ran) << install.LauncherStderr();
  EXPECT_EQ(result.Env(c.variable), c.expected) << c.conf;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LauncherEnvTest,
    ::testing::Values(
        EnvCase{"BloomAbsent", "", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"BloomTrue", "bloom = true", "MORVANE_NO_BLOOM", std::nullopt},
        EnvCase{"BloomFalse", "bloom = false", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"BloomYesIsNotTrue", "bloom = yes", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"MotionBlurAbsent", "", "MORVANE_NO_MOTION_BLUR", "1"},
        EnvCase{"MotionBlurTrue", "motion_blur = TRUE", "MORVANE_NO_MOTION_BLUR", std::nullopt},
        EnvCase{"PlumeByDefault", "", "MORVANE_D3D_TARGETS", "1"},
        EnvCase{"PlumeForOtherRenderers", "renderer = vulkan", "MORVANE_SECONDARY_TICKS", "1"},
        EnvCase{"XenosHasNoPlumeVariables", "renderer = Xenos", "MORVANE_D3D_UI", std::nullopt},
        EnvCase{"Language", "language = Fr", "MORVANE_LANGUAGE", "Fr"},
        EnvCase{"LanguageEmpty", "language =", "MORVANE_LANGUAGE", std::nullopt},
        EnvCase{"AsyncPresent", "async_present = true", "MORVANE_ASYNC_PRESENT", "1"},
        EnvCase{"AsyncPresentAbsent", "", "MORVANE_ASYNC_PRESENT", std::nullopt},
        EnvCase{"EarlySubmitFalse", "early_submit = false", "MORVANE_ACQUIRE_FIRST", "1"},
        EnvCase{"EarlySubmitAbsent", "", "MORVANE_ACQUIRE_FIRST", std::nullopt},
        EnvCase{"PackedVerticesFalse", "packed_vertices = False", "MORVANE_FULL_VERTICES", "1"},
        EnvCase{"PackedVerticesTrue", "packed_vertices = true", "MORVANE_FULL_VERTICES",
                std::nullopt},
        EnvCase{"Culling", "culling = true", "MORVANE_CULL", "1"},
        EnvCase{"ReflectionSplit", "reflection_split = true", "MORVANE_REFLECTION_SPLIT", "1"},
        EnvCase{"RenderResolution", "render_resolution = 2560x1440", "MORVANE_RENDER_RESOLUTION",
                "2560x1440"},
        EnvCase{"AnisotropyOff", "anisotropy = OFF", "MORVANE_MAX_ANISOTROPY", "1"},
        EnvCase{"AnisotropyValue", "anisotropy = 8", "MORVANE_MAX_ANISOTROPY", "8"},
        EnvCase{"AnisotropyEmpty", "anisotropy = ", "MORVANE_MAX_ANISOTROPY", std::nullopt},
        EnvCase{"ColourGrade", "colour_grade = Warm", "MORVANE_COLOUR_GRADE", "Warm"},
        EnvCase{"Aa", "aa = fxaa", "MORVANE_AA", "fxaa"},
        EnvCase{"Sharpen", "sharpen = 0.5", "MORVANE_SHARPEN", "0.5"},
        EnvCase{"Brightness", "brightness = 1.1", "MORVANE_BRIGHTNESS", "1.1"},
        EnvCase{"ShadowLift", "shadow_lift = 0.02", "MORVANE_SHADOW_LIFT", "0.02"},
        EnvCase{"PowerMode", "power_mode = battery", "MORVANE_POWER_MODE", "battery"},
        EnvCase{"SpinLeadMs", "spin_lead_ms = 2", "MORVANE_SPIN_LEAD_MS", "2"},
        EnvCase{"FpsCounter", "fps_counter = true", "MORVANE_FPS_SHOW", "1"},
        EnvCase{"Prompts", "prompts = PlayStation", "MORVANE_PROMPTS", "PlayStation"},
        EnvCase{"RenderdocFalse", "renderdoc = false", "MORVANE_NO_RENDERDOC", "1"},
        EnvCase{"RenderdocAbsent", "", "MORVANE_NO_RENDERDOC", std::nullopt},
        EnvCase{"Fps30", "fps_30 = true", "MORVANE_FPS_30", "1"},
        EnvCase{"FrameGeneration", "frame_generation = true", "MORVANE_FRAME_GENERATION", "120"},
        EnvCase{"CrashInterpolationFalse", "crash_interpolation = false",
                "MORVANE_CRASH_INTERPOLATION", "0"},
        EnvCase{"CrashInterpolationTrue", "crash_interpolation = true",
                "MORVANE_CRASH_INTERPOLATION", std::nullopt},
        EnvCase{"AspectAbsent", "", "MORVANE_ASPECT_16_9", "1"},
        EnvCase{"AspectFalse", "aspect_16_9 = FALSE", "MORVANE_ASPECT_16_9", std::nullopt},
        EnvCase{"AspectOther", "aspect_16_9 = no", "MORVANE_ASPECT_16_9", "1"},
        EnvCase{"MenuVideo", "menu_video = fill", "MORVANE_MENU_VIDEO", "fill"},
        EnvCase{"Debug", "debug = true", "MORVANE_DEBUG", "1"},
        EnvCase{"DebugAbsent", "", "MORVANE_DEBUG", std::nullopt},
        EnvCase{"GpuTrace", "debug = true\ndebug_gpu_trace = true", "MORVANE_GPU_TRACE", "1"},
        EnvCase{"GpuTraceWithoutDebug", "debug_gpu_trace = true", "MORVANE_GPU_TRACE",
                std::nullopt},
        EnvCase{"MovieTrace", "debug = true\ndebug_movie_trace = true", "MORVANE_MOVIE_TRACE", "1"},
        EnvCase{"PipelineLog", "debug = true\ndebug_pipeline_log = true", "MORVANE_PIPELINE_LOG",
                "1"},
        EnvCase{"VertexTraceAbsentWithDebug", "debug = true", "MORVANE_VERTEX_TRACE", "1"},
        EnvCase{"VertexTraceFalseWithDebug", "debug = true\ndebug_vertex_trace = false",
                "MORVANE_VERTEX_TRACE", std::nullopt},
        EnvCase{"VertexTraceWithoutDebug", "debug = false\ndebug_vertex_trace = true",
                "MORVANE_VERTEX_TRACE", std::nullopt},
        EnvCase{"ConstantTrace", "debug = true\ndebug_constant_trace = true",
                "MORVANE_CONSTANT_TRACE", "1"},
        EnvCase{"VideoGpu", "debug = true\ndebug_video_gpu = Apple M1", "MORVANE_VIDEO_GPU",
                "Apple M1"},
        EnvCase{"VideoGpuWithoutDebug", "debug_video_gpu = Apple M1", "MORVANE_VIDEO_GPU",
                std::nullopt},
        // The reading rules, as the launcher sees them.
        EnvCase{"BlanksAndCapitals", " \tbloom\t =  TrUe \r", "MORVANE_NO_BLOOM", std::nullopt},
        EnvCase{"TrueWithTrailingComment", "bloom = true # yes", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"FalseWithTrailingComment", "aspect_16_9 = false # wide", "MORVANE_ASPECT_16_9",
                "1"},
        EnvCase{"CommentedOut", "  # bloom = true", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"LastLineWins", "bloom = true\nbloom = false", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"EmptyKeyLineSkipped", "= true\nbloom = true", "MORVANE_NO_BLOOM", std::nullopt},
        EnvCase{"KeysAreCaseSensitive", "Bloom = true", "MORVANE_NO_BLOOM", "1"},
        EnvCase{"ValueWithEquals", "menu_video = a=b = c", "MORVANE_MENU_VIDEO", "a=b = c"},
        EnvCase{"CarriageReturnLines", "language = de\r\nbloom = true\r\n", "MORVANE_LANGUAGE",
                "de"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherEnvDefaultsTest, EmptyOrMissingFileSetsOnlyTheDefaults) {
  std::map<std::string, std::string> expected = {
      {"MORVANE_NO_BLOOM", "1"}, {"MORVANE_NO_MOTION_BLUR", "1"}, {"MORVANE_ASPECT_16_9", "1"}};
  for (const std::string& name : kPlume) expected[name] = "1";

  TempInstall install;
  LaunchResult missing = install.Launch();
  ASSERT_TRUE(missing.game_ran);
  EXPECT_EQ(missing.Morvane(), expected);

  install.WriteConf("");
  EXPECT_EQ(install.Launch().Morvane(), expected);
}

// A restart starts the launcher from the game's own environment, which holds the variables of
// the previous start: only what the file says now may reach the game.
TEST(LauncherEnvDefaultsTest, VariablesOfAnEarlierStartAreDropped) {
  TempInstall install;
  install.WriteConf("bloom = true\nrenderer = xenos\nlanguage = it\n");
  LaunchOptions options;
  options.env = {{"MORVANE_NO_BLOOM", "1"},  {"MORVANE_D3D_TARGETS", "1"},
                 {"MORVANE_DEBUG", "1"},     {"MORVANE_GPU_TRACE", "1"},
                 {"MORVANE_LANGUAGE", "fr"}, {"MORVANE_RUN_SECONDS", "5"},
                 {"OTHER", "kept"}};
  LaunchResult result = install.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.Morvane(), (std::map<std::string, std::string>{
                                  {"MORVANE_NO_MOTION_BLUR", "1"},
                                  {"MORVANE_ASPECT_16_9", "1"},
                                  {"MORVANE_LANGUAGE", "it"},
                                  {"MORVANE_RUN_SECONDS", "5"},
                              }));
  EXPECT_EQ(result.Env("OTHER"), "kept");
}

// ---------------------------------------------------------------------------------------------
// Arguments: the whole list the game program receives. "{base}", "{logs}" and "{root}" stand
// for the install folder, the default log folder and the test's own folder.

struct ArgsCase {
  const char* name;
  std::string conf;
  std::vector<std::string> expected;
};

void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Head(const std::string& level, const std::string& log_file) {
  return {"{base}/bin/skarvel",
          "--game_data_root",
          "{base}/game",
          "--gpu_plugin",
          "plume",
          "--gpu_backend",
          "plume",
          "--no-vulkan_async_skip_incomplete_frames",
          "--log_level",
          level,
          "--log_file",
          log_file,
          "--log_max_file_size_mb",
          "32",
          "--log_max_files",
          "3"};
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string Expand(std::string text, const TempInstall& install) {
  const std::pair<std::string, std::string> places[] = {
      {"{base}", install.install.string()},
      {"{logs}", install.HomeLogs().string()},
      {"{root}", install.root.string()},
  };
  for (const auto& [place, value] : places) {
    for (size_t pos; (pos = text.find(place)) != std::string::npos;) {
      text.replace(pos, place.size(), value);
    }
  }
  return text;
}

class LauncherArgsTest : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(LauncherArgsTest, BuildsTheGameCommandLine) {
  const ArgsCase& c = GetParam();
  TempInstall install;
  install.WriteConf(Expand(c.conf, install));
  LaunchResult result = install.Launch();
  ASSERT_TRUE(result.game_ran) << install.LauncherStderr();
  std::vector<std::string> expected;
  for (const std::string& arg : c.expected) expected.push_back(Expand(arg, install));
  EXPECT_THAT(result.args, ElementsAreArray(expected));
  EXPECT_EQ(result.exit_code, kGameExitCode);
}

const std::string kDefaultLog = "{logs}/skarvel.log";

INSTANTIATE_TEST_SUITE_P(
    Settings, LauncherArgsTest,
    ::testing::Values(
        ArgsCase{"Defaults", "", Concat(Head("info", kDefaultLog), {"--fullscreen"})},
        ArgsCase{"Windowed", "windowed = TRUE",
                 Concat(Head("info", kDefaultLog), {"--no-fullscreen"})},
        ArgsCase{"Xenos",
                 "renderer = XENOS",
                 {"{base}/bin/skarvel", "--game_data_root", "{base}/game", "--gpu_plugin", "xenos",
                  "--gpu_backend", "xenos", "--no-vulkan_async_skip_incomplete_frames",
                  "--log_level", "info", "--log_file", "{logs}/skarvel.log",
                  "--log_max_file_size_mb", "32", "--log_max_files", "3", "--fullscreen"}},
        ArgsCase{"DebugLevelDefault", "debug = true",
                 Concat(Head("debug", kDefaultLog), {"--fullscreen"})},
        ArgsCase{"DebugLevelAsWritten", "debug = true\ndebug_log_level = Trace",
                 Concat(Head("Trace", kDefaultLog), {"--fullscreen"})},
        ArgsCase{"DebugSettingsNeedDebug",
                 "debug = false\ndebug_log_level = trace\ndebug_noisy = true",
                 Concat(Head("info", kDefaultLog), {"--fullscreen"})},
        ArgsCase{"Portable", "portable = true",
                 Concat(Head("info", "{base}/logs/skarvel.log"),
                        {"--user_data_root", "{base}/userdata", "--cache_root", "{base}/cache",
                         "--fullscreen"})},
        ArgsCase{"LogPathBeatsPortable", "portable = true\nlog_path = {root}/my logs/a",
                 Concat(Head("info", "{root}/my logs/a/skarvel.log"),
                        {"--user_data_root", "{base}/userdata", "--cache_root", "{base}/cache",
                         "--fullscreen"})},
        ArgsCase{"KeyboardWithRepeatedBinds",
                 "keyboard = true\nkeyboard_player = 2\nkeybind_a = K\nkeybind_b =\n"
                 "keybind_a = J L\nkeybind_start = Return",
                 Concat(Head("info", kDefaultLog),
                        {"--fullscreen", "--mnk_mode=true", "--keyboard_player=2", "--keybind_a=K",
                         "--keybind_a=J L", "--keybind_start=Return"})},
        ArgsCase{"BindsNeedKeyboard", "keybind_a = K\nkeyboard_player = 1\nkeyboard = yes",
                 Concat(Head("info", kDefaultLog), {"--fullscreen"})},
        ArgsCase{"Gamertag", "gamertag = Ann Lee",
                 Concat(Head("info", kDefaultLog), {"--fullscreen", "--gamertag=Ann Lee"})},
        ArgsCase{"Online", "online = True",
                 Concat(Head("info", kDefaultLog),
                        {"--fullscreen", "--online", "--online_fake_lobby=false"})},
        ArgsCase{"OnlineNotTrue", "online = 1",
                 Concat(Head("info", kDefaultLog), {"--fullscreen"})},
        ArgsCase{"LobbyServerTurnsOnlineOn", "online = false\nlobby_server = lobby.example:31860",
                 Concat(Head("info", kDefaultLog),
                        {"--fullscreen", "--online", "--online_fake_lobby=false",
                         "--lobby_server=lobby.example:31860"})},
        ArgsCase{"Everything",
                 "gamertag = Ann\ndebug = TRUE\ndebug_noisy = true\ndebug_log_level = trace\n"
                 "online = true\nlobby_server = 10.0.0.2\nkeyboard = true\nkeybind_x = Q\n"
                 "windowed = true\nportable = true\n",
                 Concat(Head("trace", "{base}/logs/skarvel.log"),
                        {"--user_data_root", "{base}/userdata", "--cache_root", "{base}/cache",
                         "--no-fullscreen", "--mnk_mode=true", "--keybind_x=Q", "--log_noisy=true",
                         "--gamertag=Ann", "--online", "--online_fake_lobby=false",
                         "--lobby_server=10.0.0.2"})}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The run: base folder, own arguments, log files, failures.

class LauncherRunTest : public ::testing::Test {
 protected:
  TempInstall install_;
};

TEST_F(LauncherRunTest, OwnArgumentsFollowUnchangedAndTheGameRunsInTheBaseFolder) {
  LaunchOptions options;
  options.args = {"--fullscreen", "two words", "", "--x=1"};
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.exit_code, kGameExitCode);
  EXPECT_EQ(result.cwd, install_.install);
  ASSERT_GE(result.args.size(), 5u);
  EXPECT_THAT(std::vector<std::string>(result.args.end() - 5, result.args.end()),
              ElementsAre("--fullscreen", "--fullscreen", "two words", "", "--x=1"));
}

TEST_F(LauncherRunTest, BaseFolderIsWhereTheLauncherLiesNotWhereItStarts) {
  // A settings file in the start folder is not the launcher's.
  std::ofstream(install_.start / "morvane.conf") << "bloom = true\n";
  fs::create_symlink(install_.install / "skarvel_kalbrun", install_.start / "link");
  LaunchOptions options;
  options.program = "./link";
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.args[0], (install_.install / "bin" / "skarvel").string());
  EXPECT_EQ(result.cwd, install_.install);
  EXPECT_EQ(result.Env("MORVANE_NO_BLOOM"), "1");
}

TEST_F(LauncherRunTest, OutputGoesToLauncherLogInTheLogFolder) {
  LaunchResult result = install_.Launch();
  ASSERT_TRUE(result.game_ran);
  EXPECT_TRUE(fs::is_directory(install_.HomeLogs()));
  // Standard output follows standard error into the file.
  EXPECT_EQ(ReadFile(install_.HomeLogs() / "launcher.log"),
            std::string(kGameStdout) + std::string(kGameStderr));
  EXPECT_EQ(install_.LauncherStderr(), "");
  EXPECT_EQ(install_.LauncherStdout(), "");
  EXPECT_FALSE(result.game_stderr_is_terminal);
}

TEST_F(LauncherRunTest, ClosedOutputStreamsAreReplacedByLauncherLog) {
  LaunchOptions options;
  options.closed_output = true;
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(ReadFile(install_.HomeLogs() / "launcher.log"),
            std::string(kGameStdout) + std::string(kGameStderr));
}

TEST_F(LauncherRunTest, LauncherLogIsEmptiedAtEachStart) {
  fs::create_directories(install_.HomeLogs());
  std::ofstream(install_.HomeLogs() / "launcher.log") << std::string(10000, 'x');
  install_.Launch();
  EXPECT_EQ(ReadFile(install_.HomeLogs() / "launcher.log"),
            std::string(kGameStdout) + std::string(kGameStderr));
}

TEST_F(LauncherRunTest, LogFileOnTheCommandLineMovesLauncherLog) {
  const fs::path elsewhere = install_.root / "elsewhere";
  fs::create_directories(elsewhere);
  LaunchOptions options;
  options.args = {"--log_file", (elsewhere / "game.log").string()};
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_THAT(std::vector<std::string>(result.args.end() - 2, result.args.end()),
              ElementsAre("--log_file", (elsewhere / "game.log").string()));
  EXPECT_THAT(ReadFile(elsewhere / "launcher.log"), HasSubstr(std::string(kGameStderr)));
  EXPECT_FALSE(fs::exists(install_.HomeLogs() / "launcher.log"));
}

TEST_F(LauncherRunTest, TrailingLogFileWithoutValueDoesNotCount) {
  LaunchOptions options;
  options.args = {"--log_file"};
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.args.back(), "--log_file");
  EXPECT_TRUE(fs::exists(install_.HomeLogs() / "launcher.log"));
}

TEST_F(LauncherRunTest, WithoutHomeTheLogsAreRelative) {
  LaunchOptions options;
  options.env = {{"HOME", std::nullopt}};
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_THAT(result.args, ::testing::Contains("skarvel.log"));
  // launcher.log lands where the launcher started; the game resolves its log in the base folder.
  EXPECT_THAT(ReadFile(install_.start / "launcher.log"), HasSubstr(std::string(kGameStderr)));
  EXPECT_FALSE(fs::exists(install_.install / "launcher.log"));
}

TEST_F(LauncherRunTest, RelativeLogPathIsMadeFromTheStartFolder) {
  install_.WriteConf("log_path = rel/logs\n");
  LaunchResult result = install_.Launch();
  ASSERT_TRUE(result.game_ran);
  EXPECT_THAT(result.args, ::testing::Contains("rel/logs/skarvel.log"));
  EXPECT_THAT(ReadFile(install_.start / "rel" / "logs" / "launcher.log"),
              HasSubstr(std::string(kGameStderr)));
}

TEST_F(LauncherRunTest, UnusableLogFolderLeavesOutputWhereItWas) {
  std::ofstream(install_.root / "plain_file") << "x";
  install_.WriteConf("log_path = " + (install_.root / "plain_file" / "logs").string() + "\n");
  LaunchResult result = install_.Launch();
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.exit_code, kGameExitCode);
  EXPECT_EQ(install_.LauncherStderr(), kGameStderr);
  EXPECT_EQ(install_.LauncherStdout(), kGameStdout);
}

TEST_F(LauncherRunTest, OnATerminalOutputStaysThere) {
  LaunchOptions options;
  options.terminal = true;
  LaunchResult result = install_.Launch(options);
  ASSERT_TRUE(result.game_ran);
  EXPECT_TRUE(result.game_stderr_is_terminal);
  EXPECT_FALSE(fs::exists(install_.HomeLogs() / "launcher.log"));
  EXPECT_EQ(install_.LauncherStdout(), kGameStdout);
}

TEST_F(LauncherRunTest, MissingGameProgramEndsWithCode127) {
  install_.RemoveGame();
  LaunchResult result = install_.Launch();
  EXPECT_FALSE(result.game_ran);
  EXPECT_EQ(result.exit_code, 127);
  EXPECT_EQ(ReadFile(install_.HomeLogs() / "launcher.log"),
            "cannot start " + (install_.install / "bin" / "skarvel").string() +
                "\nexecv: No such file or directory\n");
}

TEST_F(LauncherRunTest, MissingGameProgramOnATerminal) {
  install_.RemoveGame();
  LaunchOptions options;
  options.terminal = true;
  LaunchResult result = install_.Launch(options);
  EXPECT_EQ(result.exit_code, 127);
  EXPECT_FALSE(fs::exists(install_.HomeLogs() / "launcher.log"));
}

// ---------------------------------------------------------------------------------------------
// Bad settings files: the launcher reads what it can and starts the game.

TEST_F(LauncherRunTest, BinaryBytesLongLinesAndNoFinalLineFeed) {
  std::string conf = "\x00\x01\xFF\xFE garbage\n"s +                      // binary junk
                     "windowed = true\n"s +                               //
                     "junk\x00 = \x00\n"s +                               // NULs in key and value
                     "music_dir = " + std::string(1 << 20, 'm') + "\n" +  // a 1 MiB line
                     "gamertag = " + std::string(64 << 10, 'g') + "\n" +  // passed on whole
                     std::string(1 << 20, '\xAB') + "\n" +                // a 1 MiB line of junk
                     "keyboard = true\n"s +                               //
                     "keybind_a = A\x00"
                     "B\n"s +           // value cut at its NUL
                     "language = fr"s;  // no final line feed
  install_.WriteConf(conf);
  LaunchResult result = install_.Launch();
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.exit_code, kGameExitCode);
  EXPECT_THAT(result.args, ::testing::Contains("--no-fullscreen"));
  EXPECT_THAT(result.args, ::testing::Contains("--gamertag=" + std::string(64 << 10, 'g')));
  EXPECT_THAT(result.args, ::testing::Contains("--keybind_a=A"));
  EXPECT_EQ(result.Env("MORVANE_LANGUAGE"), "fr");
}

TEST_F(LauncherRunTest, SettingsFileThatIsAFolderReadsAsEmpty) {
  fs::create_directories(install_.install / "morvane.conf");
  LaunchResult result = install_.Launch();
  ASSERT_TRUE(result.game_ran);
  EXPECT_EQ(result.Env("MORVANE_NO_BLOOM"), "1");
  EXPECT_THAT(result.args, ::testing::Contains("--fullscreen"));
}

// ---------------------------------------------------------------------------------------------

TEST(LauncherLogPathTest, FollowsTheLastLogFileWithAValue) {
  EXPECT_EQ(LauncherLogPath({}), fs::path("launcher.log"));
  EXPECT_EQ(LauncherLogPath({"x", "--log_file", "/a/b/s.log"}), fs::path("/a/b/launcher.log"));
  EXPECT_EQ(LauncherLogPath({"--log_file", "/a/s.log", "--log_file", "c/s.log"}),
            fs::path("c/launcher.log"));
  EXPECT_EQ(LauncherLogPath({"--log_file", "/a/s.log", "--log_file"}), fs::path("/a/launcher.log"));
  EXPECT_EQ(LauncherLogPath({"--log_file", "s.log"}), fs::path("launcher.log"));
  EXPECT_EQ(LauncherLogPath({"--log_file=/a/s.log"}), fs::path("launcher.log"));
}

}  // namespace
}  // namespace morvane::launcher
