// A whole unattended install through the real disc-image tool, on a generated disc image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include "fe_archive.h"
#include "imagedig/xdvdfs_writer.h"
#include "installer_window.h"
#include "qt_app.h"

namespace morvane::installer {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::WriteFile;

class ImagedigInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApp();
    payload_ = dir_.filePath(QStringLiteral("payload"));
    install_ = dir_.filePath(QStringLiteral("install"));
    WriteFile(payload_ + "/bin/skarvel_eu", "european build");
    WriteFile(payload_ + "/skarvel_kalbrun", "launcher");
    ASSERT_TRUE(QDir().mkpath(payload_ + "/tools"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_IMAGEDIG_BIN), payload_ + "/tools/imagedig"));
  }

  // A disc of `files` files, the front-end archive with the title logo among them.
  QString WriteDisc(int files) {
    auto root = morvane::test::XdvdfsSampleDisc(files - 1);
    const QByteArray archive =
        testing::BuildFeArchive({{"title", {{testing::SampleLogo(), true}}}});
    root.push_back(morvane::test::XdvdfsNode::Folder(
        "fe", {morvane::test::XdvdfsNode::File("FeMain.bin", archive.toStdString())}));
    morvane::test::XdvdfsImageWriter writer;
    writer.AddTree(root);
    const QString path = dir_.filePath(QStringLiteral("disc-%1.iso").arg(files));
    writer.WriteTo(path.toStdString());
    return path;
  }

  static QString Digest(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
  }

  int Install(const QString& image, const BuildSettings& build, QString* out) {
    InstallerWindow window(build);
    QTimer::singleShot(
        0, &window, [&] { window.InstallUnattended(image, install_, false, false, false, true); });
    ::testing::internal::CaptureStdout();
    const int status = QApplication::exec();
    *out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    return status;
  }

  int GameFiles() const {
    int count = 0;
    QDirIterator it(install_ + "/game", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      it.next();
      ++count;
    }
    return count;
  }

  QTemporaryDir dir_;
  ScopedEnv home_{"HOME", dir_.filePath(QStringLiteral("home"))};
  ScopedEnv data_{"XDG_DATA_HOME", dir_.filePath(QStringLiteral("data"))};
  ScopedEnv payloadEnv_{"MORVANE_PAYLOAD", dir_.filePath(QStringLiteral("payload"))};
  QString payload_, install_;
};

TEST_F(ImagedigInstallTest, FirstReleaseIsCheckedExtractedAndInstalled) {
  const QString image = WriteDisc(832);
  BuildSettings build;
  build.discDigestFirst = Digest(image);
  build.discDigestSecond = QString(64, QLatin1Char('0'));
  QString out;
  ASSERT_EQ(Install(image, build, &out), 0) << out.toStdString();
  for (const char* line :
       {"Extracting the disc image...\n", "Checking the disc image: 100%\n",
        "Extracting: 800 of 832 files\n", "Creating the shortcuts...\n", "Installed. "}) {
    EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.toStdString();
  }
  EXPECT_EQ(GameFiles(), 832);
  EXPECT_TRUE(QFileInfo(install_ + "/game/default.xex").isFile());
  EXPECT_EQ(ReadFile(install_ + "/bin/skarvel"), QByteArray("european build"));
  const QString log = QString::fromUtf8(ReadFile(install_ + "/install.log"));
  EXPECT_TRUE(log.contains(QStringLiteral("checksum matches ") + build.discDigestFirst));
  EXPECT_FALSE(log.contains(QStringLiteral("icon:")));
  EXPECT_EQ(ReadFile(dir_.filePath(QStringLiteral(
                         "data/applications/Skarvel Kalbrun.app/Contents/Resources/morvane.icns")))
                .left(4),
            QByteArray("icns"));
}

TEST_F(ImagedigInstallTest, SecondReleaseCountsItsOwnFiles) {
  const QString image = WriteDisc(803);
  BuildSettings build;
  build.discDigestFirst = QString(64, QLatin1Char('0'));
  build.discDigestSecond = Digest(image);
  QString out;
  ASSERT_EQ(Install(image, build, &out), 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QStringLiteral("Extracting: 800 of 803 files\n"))) << out.toStdString();
  EXPECT_EQ(GameFiles(), 803);
}

TEST_F(ImagedigInstallTest, AnUnknownDiscIsRefusedByTheTool) {
  const QString image = WriteDisc(20);
  BuildSettings build;
  build.discDigestFirst = QString(64, QLatin1Char('0'));
  build.discDigestSecond = QString(64, QLatin1Char('1'));
  QString out;
  EXPECT_EQ(Install(image, build, &out), 1);
  EXPECT_TRUE(out.contains(QStringLiteral(
      "Extracting the disc image failed: not a disc image this build knows (the checksum does "
      "not match)\nFull output: ")))
      << out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(install_ + "/game/default.xex"));
  EXPECT_FALSE(QFileInfo::exists(install_ + "/morvane.conf"));
}

}  // namespace
}  // namespace morvane::installer
