#include "settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace morvane::conf {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

struct LineCase {
  const char* name;
  std::string line;
  std::optional<Entry> expected;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ParseLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ParseLineTest, ReadsTheLineAsASettingOrSkipsIt) {
  const LineCase& c = GetParam();
  std::optional<Entry> entry = ParseLine(c.line);
  ASSERT_EQ(entry.has_value(), c.expected.has_value());
  if (entry) {
    EXPECT_EQ(entry->key, c.expected->key);
    EXPECT_EQ(entry->value, c.expected->value);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ParseLineTest,
    ::testing::Values(
        LineCase{"Plain", "bloom = true", Entry{"bloom", "true"}},
        LineCase{"NoBlanks", "bloom=true", Entry{"bloom", "true"}},
        LineCase{"BlanksAndTabsEverywhere", " \t bloom \t=\t true \t", Entry{"bloom", "true"}},
        LineCase{"CarriageReturnEnding", "bloom = true\r", Entry{"bloom", "true"}},
        LineCase{"InnerBlanksKept", "music_dir = /Users/a b/My Music",
                 Entry{"music_dir", "/Users/a b/My Music"}},
        LineCase{"SplitAtFirstEquals", "log_path = /a=b=c", Entry{"log_path", "/a=b=c"}},
        LineCase{"HashInValueKept", "bloom = true # on", Entry{"bloom", "true # on"}},
        LineCase{"EmptyValue", "language =", Entry{"language", ""}},
        LineCase{"EmptyValueWithBlanks", "language = \t ", Entry{"language", ""}},
        LineCase{"KeyCaseKept", "Bloom = TRUE", Entry{"Bloom", "TRUE"}},
        LineCase{"OtherWhitespaceIsNotBlank", "\vbloom = true\f", Entry{"\vbloom", "true\f"}},
        LineCase{"InnerCarriageReturnKept", "a = x\ry", Entry{"a", "x\ry"}},
        LineCase{"Empty", "", std::nullopt}, LineCase{"AllBlank", " \t\r ", std::nullopt},
        LineCase{"Comment", "# bloom = true", std::nullopt},
        LineCase{"CommentAfterBlanks", " \t# bloom = true", std::nullopt},
        LineCase{"NoEquals", "bloom true", std::nullopt},
        LineCase{"EmptyKey", "= true", std::nullopt},
        LineCase{"BlankKey", " \t = true", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrimTest, DropsOnlySpacesTabsAndCarriageReturns) {
  EXPECT_EQ(Trim(" \t\r x y \r\t "), "x y");
  EXPECT_EQ(Trim(" \t\r "), "");
  EXPECT_EQ(Trim("\nx\n"), "\nx\n");
}

struct WordCase {
  const char* value;
  const char* word;
  bool expected;
};

TEST(ValueIsTest, LowerCasesTheValueAndComparesExactly) {
  const WordCase cases[] = {
      {"true", "true", true},    {"TRUE", "true", true},   {"tRuE", "true", true},
      {"false", "true", false},  {"yes", "true", false},   {"1", "true", false},
      {"on", "true", false},     {"true ", "true", false}, {"truex", "true", false},
      {"", "true", false},       {"Xenos", "xenos", true}, {"OFF", "off", true},
      {"\xC3\x9F", "ss", false},
  };
  for (const WordCase& c : cases) {
    EXPECT_EQ(ValueIs(c.value, c.word), c.expected) << c.value << " as " << c.word;
  }
}

TEST(SettingsFileTest, LaterLinesWinAndEveryLineIsKeptInOrder) {
  SettingsFile file = SettingsFile::Parse(
      "# header\n"
      "bloom = true\n"
      "keybind_a = k\n"
      "not a setting\n"
      "keybind_a = j\n"
      "bloom = false\n");
  ASSERT_EQ(file.entries().size(), 4u);
  EXPECT_EQ(file.entries()[1].key, "keybind_a");
  EXPECT_EQ(file.entries()[1].value, "k");
  EXPECT_EQ(file.entries()[2].value, "j");
  EXPECT_TRUE(file.IsFalse("bloom"));
  EXPECT_FALSE(file.IsTrue("bloom"));
  EXPECT_EQ(*file.Find("keybind_a"), "j");
}

TEST(SettingsFileTest, SwitchesAndValues) {
  SettingsFile file = SettingsFile::Parse(
      "a = TRUE\n"
      "b = true # comment\n"
      "c = False\n"
      "empty =\n"
      "path = /a=b\n");
  EXPECT_TRUE(file.IsTrue("a"));
  EXPECT_FALSE(file.IsTrue("b"));
  EXPECT_FALSE(file.IsFalse("b"));
  EXPECT_TRUE(file.IsFalse("c"));
  EXPECT_FALSE(file.IsTrue("missing"));
  EXPECT_FALSE(file.IsFalse("missing"));
  EXPECT_EQ(file.Value("path"), "/a=b");
  // An empty value counts as absent for value keys, but the line is there.
  EXPECT_EQ(file.Value("empty"), std::nullopt);
  ASSERT_NE(file.Find("empty"), nullptr);
  EXPECT_EQ(file.Value("missing"), std::nullopt);
  EXPECT_EQ(file.Find("A"), nullptr) << "keys are case-sensitive";
}

TEST(SettingsFileTest, EmptyValueLaterInTheFileHidesAnEarlierOne) {
  SettingsFile file = SettingsFile::Parse("language = fr\nlanguage =\n");
  EXPECT_EQ(file.Value("language"), std::nullopt);
}

// Bad input: whatever the bytes, the reader keeps every line it can read.
TEST(SettingsFileBadInputTest, BinaryBytesDoNotDisturbOtherLines) {
  std::string text = "a = 1\n"s + "\x00\xFF\xFE=\x01\x02\n"s + "b\x00x = v\x00w\n"s +
                     "\xFF\xFF\xFF\n"s + "c = 3\n"s;
  SettingsFile file = SettingsFile::Parse(text);
  EXPECT_EQ(file.Value("a"), "1");
  EXPECT_EQ(file.Value("c"), "3");
  EXPECT_EQ(file.Value("b\0x"s), "v\0w"s);
  EXPECT_EQ(file.Value("\x00\xFF\xFE"s), "\x01\x02");
  EXPECT_EQ(file.Find("b"), nullptr);
}

TEST(SettingsFileBadInputTest, VeryLongLinesAreReadWhole) {
  const std::string long_value(4 << 20, 'x');
  const std::string long_junk(1 << 20, '\t');
  SettingsFile file = SettingsFile::Parse("a = " + long_value + "\n" + long_junk + "\nb = 2\n");
  EXPECT_EQ(file.Value("a"), long_value);
  EXPECT_EQ(file.Value("b"), "2");
  EXPECT_EQ(file.entries().size(), 2u);
}

TEST(SettingsFileBadInputTest, LastLineWithoutLineFeedIsRead) {
  EXPECT_EQ(SettingsFile::Parse("a = 1\nb = 2").Value("b"), "2");
  EXPECT_EQ(SettingsFile::Parse("a = 1\r\nb = 2\r").Value("b"), "2");
  EXPECT_EQ(SettingsFile::Parse("b = 2").Value("b"), "2");
  EXPECT_TRUE(SettingsFile::Parse("").entries().empty());
  EXPECT_TRUE(SettingsFile::Parse("\n\n\n").entries().empty());
}

class SettingsFileLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("settings_file_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(SettingsFileLoadTest, ReadsTheFileAsItsBytes) {
  const std::string text = "a = 1\r\n\x00junk\n"s + "b = \xE9t\xE9";
  std::ofstream(folder_ / "morvane.conf", std::ios::binary) << text;
  SettingsFile file = SettingsFile::Load(folder_ / "morvane.conf");
  EXPECT_EQ(file.Value("a"), "1");
  EXPECT_EQ(file.Value("b"), "\xE9t\xE9");
}

TEST_F(SettingsFileLoadTest, MissingOrUnreadableFileReadsAsEmpty) {
  EXPECT_TRUE(SettingsFile::Load(folder_ / "missing.conf").entries().empty());
  EXPECT_TRUE(SettingsFile::Load(folder_).entries().empty()) << "a folder";
}

}  // namespace
}  // namespace morvane::conf
