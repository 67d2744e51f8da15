// Whole installs in unattended mode: the window object never shown, a payload with a stand-in
// disc tool, and a home folder of the test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <string>

#include "fe_archive.h"
#include "installer_window.h"
#include "qt_app.h"

namespace morvane::installer {
namespace {

using testing::ReadFile;
using testing::ScopedEnv;
using testing::WriteFile;

const QString kFirst = QString(64, QLatin1Char('a'));
const QString kSecond = QString(64, QLatin1Char('b'));

struct Outcome {
  int status = -1;
  QString out;
  QString err;
};

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::EnsureApp();
    payload_ = dir_.filePath(QStringLiteral("payload"));
    install_ = dir_.filePath(QStringLiteral("home/Games/Here"));
    image_ = dir_.filePath(QStringLiteral("disc.iso"));
    WriteFile(payload_ + "/bin/skarvel_eu", "european build");
    WriteFile(payload_ + "/bin/lib/libgame.so", "library");
    WriteFile(payload_ + "/skarvel_kalbrun", "#!/bin/sh\necho launcher \"$@\"\n");
    QFile::setPermissions(payload_ + "/skarvel_kalbrun",
                          QFile::permissions(payload_ + "/skarvel_kalbrun") | QFile::ExeOwner);
    WriteFile(image_, "a disc image");
    WriteFile(dir_.filePath(QStringLiteral("FeMain.bin")),
              testing::BuildFeArchive({{"title", {{testing::SampleLogo(), true}}}}));
    // A stand-in for the disc tool: the progress lines of a real run, then the game files.
    SetDiscTool(QStringLiteral(
                    "dest=\"\"; for a in \"$@\"; do dest=\"$a\"; done\n"
                    "printf 'checking the image:  50%%\\r' >&2\n"
                    "printf 'checking the image: 100%%\\rchecking the image: 100%%\\r\\033[K' >&2\n"
                    "echo \"checksum matches $2\" >&2\n"
                    "echo 'volume found at offset 0x0' >&2\n"
                    "mkdir -p \"$dest/fe\" || exit 1\n"
                    "printf xex > \"$dest/default.xex\"\n"
                    "cp '%1' \"$dest/fe/FeMain.bin\"\n"
                    "printf '\\rfiles written: 0' >&2\n"
                    "printf '\\r2 files, 0.0 GiB in total\\n' >&2\n")
                    .arg(dir_.filePath(QStringLiteral("FeMain.bin"))));
  }

  void SetDiscTool(const QString& body) {
    const QString path = payload_ + "/tools/imagedig";
    WriteFile(path, ("#!/bin/sh\n" + body).toUtf8());
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
  }

  // Runs InstallUnattended on a fresh window, as the program's command line does.
  Outcome Install(const QString& image, bool bloom = false, bool shortcuts = true,
                  BuildSettings build = {kFirst, kSecond, QString(), QString()}) {
    InstallerWindow window(build);
    QTimer::singleShot(0, &window, [&] {
      window.InstallUnattended(image, install_, bloom, false, false, shortcuts);
    });
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Outcome run;
    run.status = QApplication::exec();
    run.out = QString::fromStdString(::testing::internal::GetCapturedStdout());
    run.err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    steps_.clear();
    for (const InstallStep& step : window.steps()) steps_ << step.title;
    totalWeight_ = window.totalWeight();
    return run;
  }

  QString Bundle() const {
    return dir_.filePath(QStringLiteral("data/applications/Skarvel Kalbrun.app"));
  }

  QTemporaryDir dir_;
  ScopedEnv home_{"HOME", dir_.filePath(QStringLiteral("home"))};
  ScopedEnv data_{"XDG_DATA_HOME", dir_.filePath(QStringLiteral("data"))};
  ScopedEnv payloadEnv_{"MORVANE_PAYLOAD", dir_.filePath(QStringLiteral("payload"))};
  QString payload_, install_, image_;
  QStringList steps_;
  int totalWeight_ = 0;
};

TEST_F(UnattendedTest, InstallsFromADiscImage) {
  const Outcome run = Install(image_, /*bloom=*/true);
  ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_EQ(run.err, QString());
  EXPECT_EQ(
      run.out.split(QLatin1Char('\n')),
      (QStringList{"Extracting the disc image...", "Checking the disc image: 50%",
                   "Checking the disc image: 100%", "Extracting: 0 of 832 files",
                   "Copying the game...", "Writing the settings...", "Creating the shortcuts...",
                   "Installed. Start Skarvel Kalbrun from Launchpad or from Applications in "
                   "your home folder.",
                   ""}));
  EXPECT_EQ(totalWeight_, 35);

  const QDir install(install_);
  EXPECT_EQ(ReadFile(install.filePath("bin/skarvel")), QByteArray("european build"));
  EXPECT_EQ(ReadFile(install.filePath("bin/lib/libgame.so")), QByteArray("library"));
  EXPECT_FALSE(QFileInfo::exists(install.filePath("bin/skarvel_eu")));
  EXPECT_TRUE(QFileInfo(install.filePath("game/default.xex")).isFile());
  EXPECT_TRUE(QFileInfo(install.filePath("game/mods")).isDir());
  EXPECT_TRUE(QFileInfo(install.filePath("skarvel_kalbrun")).isExecutable());
  EXPECT_FALSE(QFileInfo::exists(install.filePath(".morvane-write-test")));

  const QString conf = QString::fromUtf8(ReadFile(install.filePath("morvane.conf")));
  EXPECT_TRUE(conf.startsWith(
      QStringLiteral("# Skarvel Kalbrun (Morvane) settings, read by the launcher at every start.\n"
                     "# true or false\nbloom = true\nmotion_blur = false\n"
                     "# plume (this project's renderer) or xenos (the command-ring renderer)\n"
                     "renderer = plume\n# Fullscreen unless true\nwindowed = false\n")));
  EXPECT_TRUE(conf.endsWith(QStringLiteral("debug_noisy = false\n")));
  EXPECT_FALSE(conf.contains(QStringLiteral("# Kept as they were")));

  const QString log = QString::fromUtf8(ReadFile(install.filePath("install.log")));
  EXPECT_TRUE(
      log.contains(QStringLiteral("\n$ %1/tools/imagedig --sha256 %2 --sha256 %3 %4 %5/game\n")
                       .arg(payload_, kFirst, kSecond, image_, install_)));
  EXPECT_TRUE(log.contains(QStringLiteral("checksum matches ") + kFirst));
  EXPECT_TRUE(log.contains(QStringLiteral("\ncopying the game built for the European release\n")));
  EXPECT_FALSE(log.contains(QStringLiteral("icon:")));

  const QDir bundle(Bundle());
  const QString plist = QString::fromUtf8(ReadFile(bundle.filePath("Contents/Info.plist")));
  EXPECT_TRUE(plist.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n")));
  EXPECT_TRUE(plist.contains(
      QStringLiteral("  <key>CFBundleExecutable</key><string>skarvel-kalbrun</string>\n")));
  EXPECT_TRUE(plist.endsWith(QStringLiteral("</dict>\n</plist>\n")));
  const QString script = bundle.filePath("Contents/MacOS/skarvel-kalbrun");
  EXPECT_EQ(QString::fromUtf8(ReadFile(script)),
            QStringLiteral("#!/bin/sh\nexec \"%1/skarvel_kalbrun\" \"$@\"\n").arg(install_));
  EXPECT_TRUE(QFileInfo(script).isExecutable());
  EXPECT_EQ(ReadFile(bundle.filePath("Contents/Resources/morvane.icns")).left(4),
            QByteArray("icns"));

  // The bundle starts the launcher of the install folder with its own arguments.
  QProcess start;
  start.start(script, {QStringLiteral("--one"), QStringLiteral("two words")});
  ASSERT_TRUE(start.waitForFinished(10000));
  EXPECT_EQ(start.readAllStandardOutput(), QByteArray("launcher --one two words\n"));
}

TEST_F(UnattendedTest, UpdateKeepsTheGameAndTheSettingsItDoesNotOwn) {
  WriteFile(install_ + "/game/default.xex", "xex");
  WriteFile(install_ + "/skarvel-kalbrun", "old launcher name");
  WriteFile(install_ + "/bin/skarvel", "older build");
  WriteFile(install_ + "/morvane.conf",
            "bloom = true\nwindowed = true\nBloom = true\nspeed_units = kmh\nlobby_server =\n"
            "online = true\n= stray\nno equals\ndebug_noisy = true\n");
  WriteFile(Bundle() + "/Contents/old-file", "left by an older install");

  const Outcome run = Install(QString(), /*bloom=*/false, /*shortcuts=*/false);
  ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_EQ(steps_, (QStringList{"Copying the game", "Writing the settings"}));
  EXPECT_EQ(totalWeight_, 4);
  EXPECT_TRUE(run.out.startsWith(QStringLiteral("The game is installed here: Update replaces")));
  EXPECT_FALSE(run.out.contains(QStringLiteral("Creating the shortcuts")));

  const QString conf = QString::fromUtf8(ReadFile(install_ + "/morvane.conf"));
  const QStringList lines = conf.split(QLatin1Char('\n'));
  EXPECT_TRUE(lines.contains(QStringLiteral("bloom = false")));
  EXPECT_TRUE(lines.contains(QStringLiteral("windowed = true")));
  EXPECT_TRUE(lines.contains(QStringLiteral("lobby_server = ")));
  EXPECT_TRUE(lines.contains(QStringLiteral("online = true")));
  EXPECT_TRUE(lines.contains(QStringLiteral("debug_noisy = true")));
  EXPECT_FALSE(lines.contains(QStringLiteral("debug_gpu_trace = true")));
  EXPECT_TRUE(
      conf.endsWith(QStringLiteral("# Kept as they were: set in the game's menu, or by hand\nBloom "
                                   "= true\nspeed_units = kmh\n")));
  EXPECT_FALSE(QFileInfo::exists(install_ + "/skarvel-kalbrun"));
  EXPECT_EQ(ReadFile(install_ + "/bin/skarvel"), QByteArray("european build"));
  // No bundle was made, so the old one is untouched.
  EXPECT_TRUE(QFileInfo::exists(Bundle() + "/Contents/old-file"));

  // A second update writes the kept line once.
  ASSERT_EQ(Install(QString(), false, false).status, 0);
  EXPECT_EQ(QString::fromUtf8(ReadFile(install_ + "/morvane.conf")), conf);
}

TEST_F(UnattendedTest, ShortcutsReplaceAnOldBundleAndFallBackToTheInstallersIcon) {
  WriteFile(install_ + "/game/default.xex", "xex, no front-end archive");
  WriteFile(Bundle() + "/Contents/old-file", "left by an older install");
  const Outcome run = Install(QString());
  ASSERT_EQ(run.status, 0) << run.out.toStdString();
  EXPECT_FALSE(QFileInfo::exists(Bundle() + "/Contents/old-file"));
  EXPECT_TRUE(QFileInfo::exists(Bundle() + "/Contents/Info.plist"));
  EXPECT_EQ(ReadFile(Bundle() + "/Contents/Resources/morvane.icns").left(4), QByteArray("icns"));
  const QString log = QString::fromUtf8(ReadFile(install_ + "/install.log"));
  EXPECT_TRUE(log.contains(
      QStringLiteral("icon: cannot open %1/game/fe/FeMain.bin; using the installer's\n")
          .arg(install_)));
}

TEST_F(UnattendedTest, FailedStepsEndWithStatusOne) {
  struct Case {
    const char* name;
    QString tool;  // empty: no tool in the payload
    QString reason;
  } cases[] = {
      {"silent exit 1", QStringLiteral("exit 1\n"), QStringLiteral("exit code 1")},
      {"mismatch",
       QStringLiteral("printf 'checksum mismatch:\\n  got      cafe\\nnot a disc image this build "
                      "knows (the checksum does not match)\\n' >&2\nexit 1\n"),
       QStringLiteral("not a disc image this build knows (the checksum does not match)")},
      {"missing tool", QString(),
       QStringLiteral("%1/tools/imagedig is missing")
           .arg(dir_.filePath(QStringLiteral("payload")))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.tool.isEmpty()) {
      QFile::remove(payload_ + "/tools/imagedig");
    } else {
      SetDiscTool(c.tool);
    }
    const Outcome run = Install(image_);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.out.endsWith(QStringLiteral("Extracting the disc image failed: %1\nFull output: %2\n")
                             .arg(c.reason, install_ + "/install.log")))
        << run.out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(install_ + "/morvane.conf"));
  }
}

TEST_F(UnattendedTest, RefusalsRemoveOnlyTheFoldersTheyCreated) {
  const QString existing = dir_.filePath(QStringLiteral("existing"));
  WriteFile(existing + "/keep.txt", "the user's");
  struct Case {
    const char* name;
    QString path;
  } cases[] = {
      {"new folder and parents", install_},
      {"folder that was there", existing},
      {"new folder in one that was there", existing + "/new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install_ = c.path;
    const Outcome run = Install(image_, false, true, BuildSettings{});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("This installer was built without the checksums of the accepted disc "
                       "images, so it cannot check a disc image")))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("MORVANE_DISC_SHA256_FIRST")));
    EXPECT_TRUE(run.err.contains(QStringLiteral("MORVANE_DISC_SHA256_SECOND")));
    EXPECT_FALSE(QFileInfo::exists(c.path + "/install.log"));
  }
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("home"))));
  EXPECT_FALSE(QFileInfo::exists(existing + "/new"));
  EXPECT_EQ(ReadFile(existing + "/keep.txt"), QByteArray("the user's"));
}

TEST_F(UnattendedTest, ADiscImageThatIsNoFileIsNamed) {
  const QString missing = dir_.filePath(QStringLiteral("no such disc.iso"));
  Outcome run = Install(missing);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, QStringLiteral("The disc image %1 does not exist.\n").arg(missing));
  run = Install(dir_.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, QStringLiteral("The disc image %1 is not a file.\n").arg(dir_.path()));
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("home"))));
}

// The program itself, for what only its command line and exit status show. It runs from a copy
// in the test's own folder, so the payload folders it looks for beside itself are the test's.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    QDir().mkpath(dir_.filePath(QStringLiteral("bin")));
    installer_ = dir_.filePath(QStringLiteral("bin/morvane-installer"));
    QFile::copy(QStringLiteral(MORVANE_INSTALLER_BIN), installer_);
  }

  // Runs the program on Qt's offscreen platform, or, with `display` false, with no display and
  // no platform named at all, as on a machine without a window system.
  // `runner` replaces the installer, for a shell that starts it.
  Outcome Start(const QStringList& arguments, const QString& payload, bool display = true,
                const QString& runner = QString()) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (display) {
      env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        env.remove(QString::fromLatin1(name));
      }
    }
    env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("MORVANE_PAYLOAD"), payload);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    program.setProcessEnvironment(env);
    program.start(runner.isEmpty() ? installer_ : runner, arguments);
    Outcome run;
    if (!program.waitForFinished(30000)) return run;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
  }
  QString Payload() {
    const QString payload = dir_.filePath(QStringLiteral("payload"));
    WriteFile(payload + "/bin/skarvel_eu", "eu");
    WriteFile(payload + "/skarvel_kalbrun", "launcher");
    return payload;
  }

  QTemporaryDir dir_;
  QTemporaryDir runtime_;  // made for the owner only, as Qt wants it
  QString installer_;
};

TEST_F(ProgramTest, RefusalsGoToStandardErrorWithStatusOne) {
  const QString payload = Payload();
  const QString image = dir_.filePath(QStringLiteral("disc.iso"));
  WriteFile(image, "disc");
  const QString file = dir_.filePath(QStringLiteral("a-file"));
  WriteFile(file, "not a folder");
  const QString target = dir_.filePath(QStringLiteral("target"));

  Outcome run = Start({"--path", target}, payload);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, QStringLiteral("Select the game's disc image first.\n"));

  run = Start({"--path", target, "--iso", image}, dir_.filePath(QStringLiteral("nowhere")));
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.startsWith(
      QStringLiteral("The game files that come with the installer were not found (looked in %1, ")
          .arg(dir_.filePath(QStringLiteral("nowhere")))))
      << run.err.toStdString();

  run = Start({"--path", file + "/inside", "--iso", image}, payload);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, QStringLiteral("Cannot create %1/inside.\n").arg(file));

  if (QFileInfo(QStringLiteral("/sys")).isDir() &&
      !QFile(QStringLiteral("/sys/.morvane-write-test")).open(QIODevice::WriteOnly)) {
    run = Start({"--path", "/sys", "--iso", image}, payload);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("Cannot write into /sys (")))
        << run.err.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(target + "/install.log"));
}

TEST_F(ProgramTest, CommandLine) {
  Outcome run = Start({"--help"}, QString());
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      run.out.contains(QStringLiteral("Installs Skarvel Kalbrun (Morvane) from a disc image.")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("--iso <image>")));
  EXPECT_TRUE(run.out.contains(QStringLiteral("Create no desktop shortcut or menu entry.")));

  // Icon mode takes exactly two arguments; otherwise the option is unknown.
  run = Start({"--make-icon", dir_.path()}, QString());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("make-icon"))) << run.err.toStdString();

  run = Start({"--make-icon", dir_.path(), dir_.filePath(QStringLiteral("icons"))}, QString());
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.startsWith(QStringLiteral("no icon: cannot open "))) << run.out.toStdString();
}

TEST_F(ProgramTest, WithoutADisplayOnlyTheWindowIsRefused) {
  const QString payload = Payload();
  Outcome run = Start({"--help"}, QString(), /*display=*/false);
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(run.out.contains(QStringLiteral("--path <directory>")));

  run = Start({"--no-such-option"}, QString(), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.contains(QStringLiteral("no-such-option"))) << run.err.toStdString();

  run = Start({}, QString(), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, QStringLiteral("morvane-installer: no display to show the window on (neither "
                                    "DISPLAY nor WAYLAND_DISPLAY is set); install without a "
                                    "window with --path (see --help)\n"));

  // An unattended update runs to its end.
  const QString target = dir_.filePath(QStringLiteral("target"));
  WriteFile(target + "/game/default.xex", "xex");
  WriteFile(target + "/morvane.conf", "bloom = true\n");
  run = Start({"--path", target, "--no-shortcuts"}, payload, false);
  EXPECT_EQ(run.status, 0) << run.err.toStdString();
  EXPECT_TRUE(
      run.out.endsWith(QStringLiteral("Writing the settings...\nInstalled. Start Skarvel "
                                      "Kalbrun from Launchpad or from Applications in "
                                      "your home folder.\n")))
      << run.out.toStdString();
  EXPECT_EQ(ReadFile(target + "/bin/skarvel"), QByteArray("eu"));

  run =
      Start({"--make-icon", dir_.path(), dir_.filePath(QStringLiteral("icons"))}, QString(), false);
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.startsWith(QStringLiteral("no icon: cannot open "))) << run.out.toStdString();
}

// A folder name with a byte that is no UTF-8 text is still the folder the user named.
TEST_F(ProgramTest, UpdatesAFolderWhoseNameIsNotUtf8) {
  const QString payload = Payload();
  // The shell makes the folder and passes its name as bytes, which a text argument cannot.
  const QString script = QStringLiteral(
      "d=\"$1/up$(printf '\\377')date\"\n"
      "mkdir -p \"$d/game\" && printf xex > \"$d/game/default.xex\" &&\n"
      "printf 'bloom = true\\n' > \"$d/morvane.conf\" || exit 9\n"
      "exec \"$2\" --path \"$d\" --no-shortcuts\n");
  const Outcome run = Start({"-c", script, "sh", dir_.path(), installer_}, payload, true,
                            QStringLiteral("/bin/sh"));
  ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
  EXPECT_TRUE(run.out.startsWith(QStringLiteral("The game is installed here")))
      << run.out.toStdString();

  const std::string folder = QFile::encodeName(dir_.path()).toStdString() +
                             "/up\xff"
                             "date";
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read(folder + "/bin/skarvel"), "eu");
  EXPECT_EQ(read(folder + "/skarvel_kalbrun"), "launcher");
  EXPECT_NE(read(folder + "/morvane.conf").find("bloom = false\n"), std::string::npos);
  // Nothing was written to the folder whose name is the text with a replacement character.
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("up\uFFFDdate"))));
}

}  // namespace
}  // namespace morvane::installer
