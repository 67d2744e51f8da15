#include "game_icon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include "fe_archive.h"
#include "qt_app.h"

namespace morvane::installer {
namespace {

using testing::BuildFeArchive;
using testing::FeItem;
using testing::FeResource;
using testing::ReadFile;
using testing::SampleLogo;
using testing::WriteFile;

TEST(TiledOffset, MapsEveryPixelOfATileRowToItsOwnWord) {
  const uint32_t pitch = 128, rows = 64;
  QSet<uint32_t> seen;
  for (uint32_t y = 0; y < rows; ++y) {
    for (uint32_t x = 0; x < pitch; ++x) {
      const uint32_t offset = TiledOffset(x, y, pitch);
      EXPECT_EQ(offset % 4, 0u);
      EXPECT_LT(offset, pitch * rows * 4);
      seen.insert(offset);
    }
  }
  EXPECT_EQ(seen.size(), qsizetype(pitch * rows));
  // The first tile holds the first 32 x 32 pixels.
  EXPECT_EQ(TiledOffset(0, 0, pitch), 0u);
  EXPECT_LT(TiledOffset(31, 31, pitch), 4096u);
  EXPECT_EQ(TiledOffset(32, 0, pitch), 4096u);
}

class LogoTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::EnsureApp(); }
  void Write(const QString& relative, const QByteArray& bytes) {
    WriteFile(dir_.filePath(relative), bytes);
  }
  QImage Read(QString* error) { return ReadGameLogo(dir_.path(), error); }

  QTemporaryDir dir_;
};

TEST_F(LogoTest, FindsLinearAndTiledLogosIgnoringTheCaseOfTheNames) {
  for (bool tiled : {false, true}) {
    QTemporaryDir dir;
    const QImage logo = SampleLogo();
    WriteFile(dir.filePath(QStringLiteral("FE/femain.BIN")),
              BuildFeArchive({{"other", {{logo, tiled}}}, {"title", {{logo, tiled}}}}));
    QString error;
    const QImage read = ReadGameLogo(dir.path(), &error);
    EXPECT_EQ(error, QString()) << tiled;
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), logo) << tiled;
  }
}

TEST_F(LogoTest, SkipsItemsThatAreNotTheLogo) {
  QImage opaque(512, 128, QImage::Format_ARGB32);
  opaque.fill(Qt::red);
  const QImage square = SampleLogo(512, 256);
  const QImage logo = SampleLogo();
  Write(QStringLiteral("fe/FeMain.bin"), BuildFeArchive({{"title",
                                                          {{opaque},
                                                           {square},
                                                           {logo, false, 0x87},
                                                           {logo, false, 0x86, 0x400},
                                                           {SampleLogo(256, 64)}}},
                                                         {"k9title", {{logo, true}}}}));
  QString error;
  EXPECT_EQ(Read(&error).convertToFormat(QImage::Format_ARGB32), logo);
}

TEST_F(LogoTest, ReportsAMissingOrLogolessArchive) {
  QString error;
  EXPECT_TRUE(Read(&error).isNull());
  EXPECT_EQ(error,
            QStringLiteral("cannot open %1").arg(dir_.filePath(QStringLiteral("fe/FeMain.bin"))));

  QImage opaque(512, 128, QImage::Format_ARGB32);
  opaque.fill(Qt::red);
  Write(QStringLiteral("fe/FeMain.bin"), BuildFeArchive({{"title", {{opaque}}}}));
  EXPECT_TRUE(Read(&error).isNull());
  EXPECT_EQ(error, QStringLiteral("%1 has no title logo where the retail disc has it")
                       .arg(dir_.filePath(QStringLiteral("fe/FeMain.bin"))));
}

TEST_F(LogoTest, MalformedArchivesAreRejectedQuietly) {
  QByteArray good = BuildFeArchive({{"title", {{SampleLogo()}}}});
  QByteArray hugeCount = good;
  testing::PutU32(hugeCount, 8, 0x7FFFFFFF);
  QByteArray wildTable = good;
  testing::PutU32(wildTable, 12, 0xFFFFFFF0);
  const QByteArray cases[] = {QByteArray(), QByteArray(12, '\0'),       hugeCount,
                              wildTable,    good.left(good.size() / 2), good.left(200)};
  for (const QByteArray& bytes : cases) {
    Write(QStringLiteral("fe/FeMain.bin"), bytes);
    QString error;
    EXPECT_TRUE(Read(&error).isNull()) << bytes.size();
    EXPECT_TRUE(error.endsWith(QStringLiteral("has no title logo where the retail disc has it")));
  }
}

TEST(FindIgnoringCase, MatchesEachComponentAndKeepsTheRestAsGiven) {
  QTemporaryDir dir;
  WriteFile(dir.filePath(QStringLiteral("Fe/FEMAIN.bin")), "x");
  EXPECT_EQ(FindIgnoringCase(dir.path(), {"fe", "FeMain.bin"}),
            dir.filePath(QStringLiteral("Fe/FEMAIN.bin")));
  EXPECT_EQ(FindIgnoringCase(dir.path(), {"nope", "FeMain.bin"}),
            dir.path() + QStringLiteral("/nope/FeMain.bin"));
  // The last component must be a file.
  EXPECT_EQ(FindIgnoringCase(dir.path(), {"FE"}), dir.path() + QStringLiteral("/FE"));
  EXPECT_EQ(FindIgnoringCase(dir.path(), {}), dir.path());
}

// Pixels that are clearly blue: the logo's right half.
int BluePixels(const QImage& icon) {
  int count = 0;
  for (int y = 0; y < icon.height(); ++y) {
    for (int x = 0; x < icon.width(); ++x) {
      const QColor c = icon.pixelColor(x, y);
      count += c.blue() > c.red() + 60;
    }
  }
  return count;
}

TEST(DrawGameIcon, SmallIconsShowOnlyTheLeftOfTheLogo) {
  testing::EnsureApp();
  const QImage logo = SampleLogo();
  const QImage large = DrawGameIcon(logo, 64, true);
  const QImage small = DrawGameIcon(logo, 32, true);
  ASSERT_EQ(large.size(), QSize(64, 64));
  ASSERT_EQ(small.size(), QSize(32, 32));
  EXPECT_GT(BluePixels(large), 0);
  EXPECT_EQ(BluePixels(small), 0);
  // The left square fills the plate's middle.
  const QColor middle = small.pixelColor(14, 16);
  EXPECT_GT(middle.red(), 150);
}

TEST(DrawGameIcon, MacStyleHasATransparentMarginAndTheOtherFillsTheSquare) {
  testing::EnsureApp();
  const QImage logo = SampleLogo();
  const QImage mac = DrawGameIcon(logo, 128, true);
  const QImage flat = DrawGameIcon(logo, 128, false);
  EXPECT_EQ(qAlpha(mac.pixel(2, 2)), 0);
  EXPECT_EQ(qAlpha(mac.pixel(64, 20)), 255);
  EXPECT_EQ(qAlpha(flat.pixel(2, 2)), 255);
  EXPECT_EQ(qAlpha(flat.pixel(125, 125)), 255);
}

// The element types of an icns file, checking its lengths on the way.
QStringList IcnsElements(const QByteArray& bytes) {
  QStringList types;
  if (bytes.left(4) != "icns") return {"bad magic"};
  if (qFromBigEndian<uint32_t>(bytes.constData() + 4) != uint32_t(bytes.size()))
    return {"bad size"};
  qsizetype at = 8;
  while (at + 8 <= bytes.size()) {
    const uint32_t length = qFromBigEndian<uint32_t>(bytes.constData() + at + 4);
    if (length < 8 || at + length > bytes.size()) return {"bad element"};
    if (bytes.mid(at + 8, 4) != "\x89PNG") return {"not png"};
    types << QString::fromLatin1(bytes.mid(at, 4));
    at += length;
  }
  return types;
}

TEST(WriteGameIcns, WritesEveryIconSize) {
  testing::EnsureApp();
  if (QFileInfo(QStringLiteral("/usr/bin/iconutil")).isExecutable()) {
    GTEST_SKIP() << "the system's iconutil writes the file here";
  }
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("morvane.icns"));
  EXPECT_EQ(WriteGameIcns(SampleLogo(), path), QString());
  EXPECT_EQ(IcnsElements(ReadFile(path)), (QStringList{"icp4", "ic11", "icp5", "ic12", "ic07",
                                                       "ic13", "ic08", "ic14", "ic09", "ic10"}));
}

TEST(WriteGameIcns, ReportsAnUnwritableTarget) {
  testing::EnsureApp();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("missing/morvane.icns"));
  EXPECT_FALSE(WriteGameIcns(SampleLogo(), path).isEmpty());
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(MakeIconCommand, DrawsTheIconsFromAPicture) {
  testing::EnsureApp();
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("logo-source.png"));
  ASSERT_TRUE(SampleLogo().save(picture));
  const QString out = dir.filePath(QStringLiteral("out/icons"));
  ::testing::internal::CaptureStdout();
  const int status = MakeIconCommand(picture, out);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, "logo: 512x128\nwritten: " + QDir(out).absolutePath().toStdString() + "\n");
  for (const char* name : {"logo.png", "icon-macos-16.png", "icon-macos-1024.png",
                           "icon-linux-16.png", "icon-linux-1024.png", "morvane.icns"}) {
    EXPECT_TRUE(QFileInfo::exists(QDir(out).filePath(QLatin1String(name)))) << name;
  }
  EXPECT_EQ(QImage(QDir(out).filePath(QStringLiteral("skarvel-kalbrun.png"))).size(),
            QSize(256, 256));
}

TEST(MakeIconCommand, GameFolderWithoutArchiveFails) {
  testing::EnsureApp();
  QTemporaryDir dir;
  ::testing::internal::CaptureStdout();
  const int status = MakeIconCommand(dir.path(), dir.filePath(QStringLiteral("out")));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(printed, "no icon: cannot open " + dir.path().toStdString() + "/fe/FeMain.bin\n");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out"))));
}

TEST(Bundle, StartScriptPassesAnyFolderNameThroughUnchanged) {
  EXPECT_EQ(BundleStartScript(QStringLiteral("/Users/a/Games/Skarvel Kalbrun/skarvel_kalbrun")),
            QStringLiteral("#!/bin/sh\nexec \"/Users/a/Games/Skarvel Kalbrun/skarvel_kalbrun\" "
                           "\"$@\"\n"));
  EXPECT_EQ(BundleStartScript(QStringLiteral("/tmp/a\"b$(x)`y`\\z/skarvel_kalbrun")),
            QStringLiteral("#!/bin/sh\nexec \"/tmp/a\\\"b\\$(x)\\`y\\`\\\\z/skarvel_kalbrun\" "
                           "\"$@\"\n"));
}

}  // namespace
}  // namespace morvane::installer
