#include "settings_io.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "qt_app.h"

namespace morvane::installer {
namespace {

using testing::ReadFile;
using testing::WriteFile;

TEST(KeyOfLine, FollowsTheSettingsLineRules) {
  struct Case {
    const char* line;
    const char* key;
  } cases[] = {
      {"bloom = true", "bloom"},
      {"  \tmotion_blur\t=false  ", "motion_blur"},
      {"music_dir = /a=b", "music_dir"},
      {"Bloom = true", "Bloom"},
      {"# bloom = true", ""},
      {"   # bloom = true", ""},
      {"= value", ""},
      {"no equals sign", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyOfLine(QString::fromUtf8(c.line)), QString::fromUtf8(c.key)) << c.line;
  }
}

// The installer's own text for these cases: two keys it writes.
const char kOwn[] = "# header\nbloom = false\nonline = true\n";

TEST(ComposeSettingsFile, KeepsOnlyTheLinesTheInstallerDoesNotWrite) {
  struct Case {
    const char* name;
    const char* existing;  // null: no file
    const char* kept;      // what follows the marker; empty: no marker at all
  } cases[] = {
      {"no file", nullptr, ""},
      {"empty file", "", ""},
      {"only own keys and comments", "# old\nbloom = true\n\nonline=false\n", ""},
      {"a menu setting survives", "bloom = true\nspeed_units = kmh\n", "speed_units = kmh\n"},
      {"kept lines are trimmed, in file order, duplicates kept",
       "  zeta = 1  \nalpha=2\r\nzeta = 3\n", "zeta = 1\nalpha=2\nzeta = 3\n"},
      {"keys are case-sensitive", "Bloom = true\n", "Bloom = true\n"},
      {"malformed lines are dropped", "= x\nno equals\n# c = d\n", ""},
      {"the old marker is not carried twice",
       "bloom = true\n# Kept as they were: set in the game's menu, or by hand\nspeed_units = mph\n",
       "speed_units = mph\n"},
      {"a last line without a line feed is read", "music_source = cd", "music_source = cd\n"},
  };
  for (const Case& c : cases) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("morvane.conf"));
    if (c.existing) WriteFile(path, QByteArray(c.existing));
    QString expected = QString::fromUtf8(kOwn);
    if (*c.kept)
      expected += QStringLiteral("%1\n%2").arg(QLatin1String(kKeptMarker), QLatin1String(c.kept));
    EXPECT_EQ(ComposeSettingsFile(QString::fromUtf8(kOwn), path), expected) << c.name;
  }
}

TEST(ComposeSettingsFile, SecondUpdateWritesTheKeptLineOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("morvane.conf"));
  WriteFile(path, "bloom = true\nspeed_units = kmh\n");
  const QString first = ComposeSettingsFile(QString::fromUtf8(kOwn), path);
  ASSERT_TRUE(WriteTextFile(path, first, false));
  const QString second = ComposeSettingsFile(QString::fromUtf8(kOwn), path);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second.count(QStringLiteral("speed_units")), 1);
  EXPECT_EQ(second.count(QLatin1String(kKeptMarker)), 1);
}

TEST(WriteTextFile, ReplacesTheFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("morvane.conf"));
  WriteFile(path, QByteArray(10000, 'x'));
  ASSERT_TRUE(WriteTextFile(path, QStringLiteral("gamertag = Åsa\n"), false));
  EXPECT_EQ(ReadFile(path), QByteArray("gamertag = \xc3\x85sa\n"));
  EXPECT_FALSE(QFileInfo(path).isExecutable());
  // Nothing of the temporary file is left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(WriteTextFile, MarksScriptsExecutable) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("start"));
  ASSERT_TRUE(WriteTextFile(path, QStringLiteral("#!/bin/sh\n"), true));
  const auto permissions = QFile::permissions(path);
  EXPECT_TRUE(permissions & QFileDevice::ExeOwner);
  EXPECT_TRUE(permissions & QFileDevice::ExeGroup);
  EXPECT_TRUE(permissions & QFileDevice::ExeOther);
}

TEST(WriteTextFile, FailureLeavesTheOldFileAndTellsWhy) {
  QTemporaryDir dir;
  // A folder where the file should be: the rename cannot replace it.
  const QString path = dir.filePath(QStringLiteral("morvane.conf"));
  ASSERT_TRUE(QDir().mkpath(path + "/inner"));
  EXPECT_FALSE(WriteTextFile(path, QStringLiteral("bloom = true\n"), false));
  EXPECT_FALSE(LastWriteError().isEmpty());
  EXPECT_TRUE(QFileInfo(path + "/inner").isDir());

  EXPECT_FALSE(WriteTextFile(dir.filePath(QStringLiteral("missing/morvane.conf")),
                             QStringLiteral("x\n"), false));
  EXPECT_FALSE(LastWriteError().isEmpty());
}

TEST(CopyReplacing, ReplacesTheTargetAndKeepsTheSourcePermissions) {
  QTemporaryDir dir;
  const QString from = dir.filePath(QStringLiteral("from"));
  const QString to = dir.filePath(QStringLiteral("to"));
  WriteFile(from, "new");
  QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                  QFileDevice::WriteUser | QFileDevice::ExeUser);
  WriteFile(to, "an older and longer file");
  EXPECT_EQ(CopyReplacing(from, to), QString());
  EXPECT_EQ(ReadFile(to), QByteArray("new"));
  EXPECT_EQ(QFile::permissions(to), QFile::permissions(from));
}

TEST(CopyReplacing, FailureNamesBothFiles) {
  QTemporaryDir dir;
  const QString from = dir.filePath(QStringLiteral("absent"));
  const QString to = dir.filePath(QStringLiteral("to"));
  const QString message = CopyReplacing(from, to);
  EXPECT_TRUE(message.startsWith(QStringLiteral("Could not copy %1 to %2 (").arg(from, to)))
      << message.toStdString();
  EXPECT_TRUE(message.endsWith(QStringLiteral("or choose a folder of your own.")));
}

}  // namespace
}  // namespace morvane::installer
