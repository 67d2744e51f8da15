#include "payload.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "qt_app.h"

namespace morvane::installer {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::WriteFile;

QString Sha256Hex(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(Payload, FirstCandidateWithTheEuropeanBuildWins) {
  QTemporaryDir dir;
  const QString app = dir.filePath(QStringLiteral("app/bin"));
  const QString env = dir.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(env));  // no bin/skarvel_eu: skipped
  ASSERT_TRUE(QDir().mkpath(app));
  WriteFile(dir.filePath(QStringLiteral("app/Resources/payload/bin/skarvel_eu")), "eu");
  ScopedEnv payload("MORVANE_PAYLOAD", env);

  const QStringList candidates = PayloadCandidates(app);
  ASSERT_EQ(candidates.size(), 4);
  EXPECT_EQ(candidates[0], env);
  QString error;
  EXPECT_EQ(FindPayload(candidates, &error), dir.filePath(QStringLiteral("app/Resources/payload")));
}

TEST(Payload, NoneFoundListsEveryCandidate) {
  QTemporaryDir dir;
  const QString env = dir.filePath(QStringLiteral("elsewhere"));
  ScopedEnv payload("MORVANE_PAYLOAD", env);
  const QStringList candidates = PayloadCandidates(dir.path());
  QString error;
  EXPECT_EQ(FindPayload(candidates, &error), QString());
  EXPECT_EQ(error, QStringLiteral("The game files that come with the installer were not found "
                                  "(looked in %1).")
                       .arg(candidates.join(QStringLiteral(", "))));
  EXPECT_TRUE(error.contains(env));
}

TEST(Payload, EmptyEnvironmentVariableIsNotACandidate) {
  ScopedEnv payload("MORVANE_PAYLOAD", QString());
  EXPECT_EQ(PayloadCandidates(QStringLiteral("/opt/x")).size(), 3);
}

class CopyRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    payload_ = dir_.filePath(QStringLiteral("payload"));
    install_ = dir_.filePath(QStringLiteral("install"));
    WriteFile(payload_ + "/bin/skarvel_eu", "european");
    WriteFile(payload_ + "/bin/lib/libx.so", "library");
    WriteFile(payload_ + "/bin/lib/skarvel_eu", "not the build");
    WriteFile(install_ + "/game/default.xex", "xex of a disc");
  }
  QString Copy(const QString& usDigest, std::vector<double>* progress = nullptr) {
    return CopyRuntime(payload_, install_, usDigest, [progress](double f) {
      if (progress) progress->push_back(f);
    });
  }

  QTemporaryDir dir_;
  QString payload_, install_;
};

TEST_F(CopyRuntimeTest, EuropeanDiscGetsTheEuropeanBuildAndTheOtherFiles) {
  WriteFile(payload_ + "/bin/skarvel_us", "american");
  WriteFile(install_ + "/bin/skarvel", "an older build");
  std::vector<double> progress;
  EXPECT_EQ(Copy(Sha256Hex("another xex"), &progress), QString());
  EXPECT_EQ(ReadFile(install_ + "/bin/skarvel"), QByteArray("european"));
  EXPECT_EQ(ReadFile(install_ + "/bin/lib/libx.so"), QByteArray("library"));
  EXPECT_EQ(ReadFile(install_ + "/bin/lib/skarvel_eu"), QByteArray("not the build"));
  EXPECT_FALSE(QFileInfo::exists(install_ + "/bin/skarvel_eu"));
  EXPECT_FALSE(QFileInfo::exists(install_ + "/bin/skarvel_us"));
  // Two of four entries are copied; the skipped builds report nothing.
  EXPECT_EQ(progress.size(), 2u);
  for (double f : progress) EXPECT_TRUE(f > 0 && f <= 1);
}

TEST_F(CopyRuntimeTest, AmericanDiscGetsTheAmericanBuild) {
  WriteFile(payload_ + "/bin/skarvel_us", "american");
  EXPECT_TRUE(IsUsGame(install_ + "/game", Sha256Hex("xex of a disc")));
  EXPECT_EQ(Copy(Sha256Hex("xex of a disc")), QString());
  EXPECT_EQ(ReadFile(install_ + "/bin/skarvel"), QByteArray("american"));
}

TEST_F(CopyRuntimeTest, AmericanDiscWithoutAmericanBuildFailsBeforeCopying) {
  const QString message = Copy(Sha256Hex("xex of a disc"));
  EXPECT_EQ(message, QStringLiteral("the disc is the American release, and this installer carries "
                                    "the game built for the European one only (%1 is missing)")
                         .arg(QDir(payload_).filePath(QStringLiteral("bin/skarvel_us"))));
  EXPECT_FALSE(QFileInfo::exists(install_ + "/bin"));
}

TEST_F(CopyRuntimeTest, UnknownDigestOrUnreadableXexCountsAsEuropean) {
  EXPECT_FALSE(IsUsGame(install_ + "/game", QString()));
  EXPECT_FALSE(IsUsGame(dir_.filePath(QStringLiteral("nowhere")), Sha256Hex("xex of a disc")));
}

TEST_F(CopyRuntimeTest, EmptyBinIsReported) {
  QDir(payload_ + "/bin").removeRecursively();
  ASSERT_TRUE(QDir().mkpath(payload_ + "/bin"));
  EXPECT_EQ(Copy(QString()),
            QStringLiteral("%1 is empty").arg(QDir(payload_ + "/bin").absolutePath()));
}

TEST_F(CopyRuntimeTest, UnwritableTargetIsReported) {
  WriteFile(install_ + "/bin", "a file where the folder should be");
  EXPECT_EQ(Copy(QString()), QStringLiteral("cannot create directories in %1").arg(install_));
}

}  // namespace
}  // namespace morvane::installer
