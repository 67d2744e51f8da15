#include "install_steps.h"

#include <gtest/gtest.h>

namespace morvane::installer {
namespace {

TEST(ProgressValue, ShareOfTheBarByWeight) {
  struct Case {
    int done, weight;
    double fraction;
    int total, expected;
  } cases[] = {
      {0, 30, 0.0, 35, 0},    {0, 30, 0.5, 35, 428},  // 15 / 35 of 1000, truncated
      {30, 3, 0.0, 35, 857},  {33, 1, 1.0, 35, 971},
      {34, 1, 1.0, 35, 1000}, {0, 3, 2.0, 5, 600},  // fractions above 1 count as 1
      {0, 3, -1.0, 5, 0},                           // and below 0 as 0
      {0, 0, 0.0, 0, 0},                            // no weight at all: no division by zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressValue(c.done, c.weight, c.fraction, c.total, 1000), c.expected)
        << c.done << " " << c.weight << " " << c.fraction;
  }
}

TEST(LineSplitter, JoinsSplitOutputAndSplitsAtCarriageReturns) {
  LineSplitter lines;
  EXPECT_EQ(lines.Feed(QStringLiteral("volume fou")), QStringList());
  EXPECT_EQ(lines.Feed(QStringLiteral("nd at offset 0x0\n\rfiles written: 0\rfiles")),
            (QStringList{"volume found at offset 0x0", "", "files written: 0"}));
  EXPECT_EQ(lines.lastNonEmpty(), QStringLiteral("files written: 0"));
  EXPECT_EQ(lines.Feed(QStringLiteral(" written: 200\r\n  \n")),
            (QStringList{"files written: 200", "", "  "}));
  EXPECT_EQ(lines.lastNonEmpty(), QStringLiteral("files written: 200"));
}

const QString kSecond = QString(64, QLatin1Char('b'));

TEST(ExtractionProgress, CheckFillsTheFirstHalfAndFilesTheSecond) {
  ExtractionProgress progress(kSecond);
  auto check = progress.Line(QStringLiteral("checking the image:  50%"));
  ASSERT_TRUE(check);
  EXPECT_DOUBLE_EQ(check->fraction, 0.25);
  EXPECT_EQ(check->status, QStringLiteral("Checking the disc image: 50%"));

  auto files = progress.Line(QStringLiteral("files written: 416"));
  ASSERT_TRUE(files);
  EXPECT_DOUBLE_EQ(files->fraction, 0.75);
  EXPECT_EQ(files->status, QStringLiteral("Extracting: 416 of 832 files"));

  auto beyond = progress.Line(QStringLiteral("files written: 5000"));
  ASSERT_TRUE(beyond);
  EXPECT_DOUBLE_EQ(beyond->fraction, 1.0);

  auto huge = progress.Line(QStringLiteral("files written: 99999999999999"));
  ASSERT_TRUE(huge);
  EXPECT_DOUBLE_EQ(huge->fraction, 0.5);

  EXPECT_FALSE(progress.Line(QStringLiteral("volume found at offset 0x0")));
  EXPECT_FALSE(progress.Line(QString()));
}

TEST(ExtractionProgress, SecondReleaseExpectsFewerFiles) {
  ExtractionProgress progress(kSecond);
  EXPECT_FALSE(progress.Line(QStringLiteral("checksum matches ") + kSecond));
  EXPECT_EQ(progress.expectedFiles(), 803);
  auto files = progress.Line(QStringLiteral("files written: 803"));
  ASSERT_TRUE(files);
  EXPECT_DOUBLE_EQ(files->fraction, 1.0);
  EXPECT_EQ(files->status, QStringLiteral("Extracting: 803 of 803 files"));

  ExtractionProgress first(kSecond);
  first.Line(QStringLiteral("checksum matches ") + QString(64, QLatin1Char('a')));
  EXPECT_EQ(first.expectedFiles(), 832);
}

TEST(ChildEnvironment, DropsLoaderAndPluginVariables) {
  QProcessEnvironment own;
  own.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin"));
  own.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("x.so"));
  own.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral("/p"));
  own.insert(QStringLiteral("PYTHONPATH"), QStringLiteral("/py"));
  own.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral("/bundled"));
  QProcessEnvironment env = ChildEnvironment(own);
  EXPECT_EQ(env.value(QStringLiteral("PATH")), QStringLiteral("/usr/bin"));
  EXPECT_FALSE(env.contains(QStringLiteral("LD_PRELOAD")));
  EXPECT_FALSE(env.contains(QStringLiteral("QT_PLUGIN_PATH")));
  EXPECT_FALSE(env.contains(QStringLiteral("PYTHONPATH")));
  EXPECT_FALSE(env.contains(QStringLiteral("LD_LIBRARY_PATH")));

  own.insert(QStringLiteral("APPIMAGE_ORIGINAL_LD_LIBRARY_PATH"), QStringLiteral("/orig"));
  EXPECT_EQ(ChildEnvironment(own).value(QStringLiteral("LD_LIBRARY_PATH")),
            QStringLiteral("/orig"));
}

}  // namespace
}  // namespace morvane::installer
