#include "installer_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include "key_edit.h"
#include "qt_app.h"

namespace morvane::installer {
namespace {

using testing::ScopedEnv;
using testing::WriteFile;

BuildSettings TestBuild() {
  BuildSettings build;
  build.discDigestFirst = QString(64, QLatin1Char('a'));
  build.discDigestSecond = QString(64, QLatin1Char('b'));
  build.defaultLobbyServer = QStringLiteral("lobby.example.test");
  return build;
}

class WindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    testing::EnsureApp();
    window_ = std::make_unique<InstallerWindow>(TestBuild());
  }
  template <typename T>
  T* Find(const char* name) {
    T* widget = window_->findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QCheckBox* Box(const char* name) { return Find<QCheckBox>(name); }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QString ComboValue(const char* name) { return Find<QComboBox>(name)->currentData().toString(); }
  // Loads a settings file with these lines.
  void Load(const QByteArray& text) {
    const QString path = dir_.filePath(QStringLiteral("load.conf"));
    WriteFile(path, text);
    window_->LoadSettings(path);
  }
  QStringList BlockLines() {
    window_->ComposeSettingsBlock();
    return window_->settingsBlock().split(QLatin1Char('\n'));
  }

  QTemporaryDir home_;
  ScopedEnv homeEnv_{"HOME", home_.path()};
  QTemporaryDir dir_;
  std::unique_ptr<InstallerWindow> window_;
};

TEST_F(WindowTest, StartsWithTheDefaults) {
  auto* tabs = window_->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Install"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Network"));
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Controls"));
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Skarvel Kalbrun - morvane-installer"));
  EXPECT_EQ(Edit("installPath")->text(), QDir(home_.path()).filePath("Games/Skarvel Kalbrun"));
  EXPECT_EQ(Find<QLabel>("status")->text(), QStringLiteral("Ready."));
  EXPECT_EQ(Find<QPushButton>("installButton")->text(), QStringLiteral("Install"));
  EXPECT_TRUE(Box("aspect_16_9")->isChecked());
  EXPECT_TRUE(Box("early_submit")->isChecked());
  EXPECT_TRUE(Box("crash_interpolation")->isChecked());
  EXPECT_EQ(ComboValue("language"), QStringLiteral("0"));
  EXPECT_EQ(ComboValue("anisotropy"), QStringLiteral("8"));
  // Every key field starts with its default and is off until keyboard play is ticked.
  auto* a = Find<KeyEdit>("keybind_a");
  EXPECT_EQ(a->text(), QStringLiteral("Space"));
  EXPECT_FALSE(a->isEnabled());
  Box("keyboard")->setChecked(true);
  EXPECT_TRUE(a->isEnabled());
  EXPECT_TRUE(Find<KeyEdit>("keybind_guide")->isEnabled());
}

TEST_F(WindowTest, HacksToggleAndCustomResolution) {
  window_->show();
  auto* section = Find<QWidget>("hacksSection");
  EXPECT_FALSE(section->isVisible());
  auto* toggle = Find<QToolButton>("hacksToggle");
  toggle->setChecked(true);
  EXPECT_TRUE(section->isVisible());
  EXPECT_EQ(toggle->arrowType(), Qt::DownArrow);
  EXPECT_FALSE(Box("renderer")->isVisible());

  auto* resolution = Find<QComboBox>("render_resolution");
  auto* custom = Edit("customResolution");
  EXPECT_FALSE(custom->isVisible());
  resolution->setCurrentIndex(resolution->findData(QStringLiteral("custom")));
  EXPECT_TRUE(custom->isVisible());
  custom->setText(QStringLiteral("  1920x1080 "));
  EXPECT_TRUE(BlockLines().contains(QStringLiteral("render_resolution = 1920x1080")));
  custom->clear();
  EXPECT_TRUE(BlockLines().contains(QStringLiteral("render_resolution = ")));
  custom->setText(QStringLiteral("800x600"));
  resolution->setCurrentIndex(resolution->findData(QStringLiteral("960x540")));
  EXPECT_FALSE(custom->isVisible());
  EXPECT_EQ(custom->text(), QStringLiteral("800x600"));
  window_->hide();
}

TEST_F(WindowTest, LoadingSettingsFillsTheForm) {
  struct Case {
    const char* text;
    std::function<void(WindowTest&)> check;
  } cases[] = {
      {"bloom = true", [](WindowTest& t) { EXPECT_TRUE(t.Box("bloom")->isChecked()); }},
      // The shared reading rule: a switch is true in any mix of capitals.
      {"bloom = TRUE", [](WindowTest& t) { EXPECT_TRUE(t.Box("bloom")->isChecked()); }},
      {"bloom = yes", [](WindowTest& t) { EXPECT_FALSE(t.Box("bloom")->isChecked()); }},
      {"Bloom = true", [](WindowTest& t) { EXPECT_FALSE(t.Box("bloom")->isChecked()); }},
      {"aspect_16_9 = false",
       [](WindowTest& t) { EXPECT_FALSE(t.Box("aspect_16_9")->isChecked()); }},
      {"renderer = xenos", [](WindowTest& t) { EXPECT_TRUE(t.Box("renderer")->isChecked()); }},
      {"renderer = Xenos", [](WindowTest& t) { EXPECT_FALSE(t.Box("renderer")->isChecked()); }},
      {"render_resolution = 2560x1440",
       [](WindowTest& t) {
         EXPECT_EQ(t.ComboValue("render_resolution"), QStringLiteral("custom"));
         EXPECT_EQ(t.Edit("customResolution")->text(), QStringLiteral("2560x1440"));
       }},
      {"render_resolution = 1280x720",
       [](WindowTest& t) {
         EXPECT_EQ(t.ComboValue("render_resolution"), QStringLiteral("1280x720"));
       }},
      {"render_resolution = 1280x720\nrender_resolution =",
       [](WindowTest& t) { EXPECT_EQ(t.ComboValue("render_resolution"), QString()); }},
      {"anisotropy = 16",
       [](WindowTest& t) { EXPECT_EQ(t.ComboValue("anisotropy"), QStringLiteral("8")); }},
      {"language = 5",
       [](WindowTest& t) { EXPECT_EQ(t.ComboValue("language"), QStringLiteral("5")); }},
      {"language =", [](WindowTest& t) { EXPECT_EQ(t.ComboValue("language"), QString()); }},
      {"lobby_server =",
       [](WindowTest& t) {
         EXPECT_EQ(t.Edit("lobby_server")->text(), QStringLiteral("lobby.example.test"));
       }},
      {"gamertag = Kalle_1\nlog_path = /tmp/logs",
       [](WindowTest& t) {
         EXPECT_EQ(t.Edit("gamertag")->text(), QStringLiteral("Kalle_1"));
         EXPECT_EQ(t.Edit("log_path")->text(), QStringLiteral("/tmp/logs"));
       }},
      {"keyboard = true\nkeybind_a = Space\nkeybind_b = Space",
       [](WindowTest& t) {
         for (const char* name : {"keybind_a", "keybind_b"}) {
           EXPECT_EQ(t.Find<KeyEdit>(name)->styleSheet(), QStringLiteral("color: #d03030;"));
           EXPECT_EQ(t.Find<KeyEdit>(name)->toolTip(),
                     QStringLiteral("This key is on another control as well."));
         }
         EXPECT_TRUE(t.Find<KeyEdit>("keybind_a")->isEnabled());
         t.Find<KeyEdit>("keybind_b")->setText(QStringLiteral("B"));
         EXPECT_EQ(t.Find<KeyEdit>("keybind_a")->styleSheet(), QString());
       }},
      {"spin_lead_ms = 4\nmenu_video = box\nmusic_dir = /m\nrecursive_scan = true",
       [](WindowTest& t) {
         const QStringList lines = t.BlockLines();
         for (const char* line :
              {"spin_lead_ms = 4", "menu_video = box", "music_dir = /m", "recursive_scan = true"}) {
           EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    window_ = std::make_unique<InstallerWindow>(TestBuild());
    Load(QByteArray(c.text) + "\n");
    c.check(*this);
  }
}

TEST_F(WindowTest, FreshBlockHasTheDefaultsAndTheDebugDefaults) {
  const QStringList lines = BlockLines();
  EXPECT_EQ(lines.first(), QStringLiteral("# Fullscreen unless true"));
  for (const char* line : {"windowed = false",
                           "aspect_16_9 = true",
                           "menu_video = zoom",
                           "music_dir = ",
                           "recursive_scan = false",
                           "gamertag = ",
                           "online = false",
                           "lobby_server = lobby.example.test",
                           "language = 0",
                           "early_submit = true",
                           "render_resolution = ",
                           "anisotropy = 8",
                           "colour_grade = 1",
                           "aa = off",
                           "sharpen = 0",
                           "power_mode = stock",
                           "spin_lead_ms = 8",
                           "crash_interpolation = true",
                           "keyboard = false",
                           "keybind_a = Space",
                           "keybind_guide = ",
                           "debug = false",
                           "log_path = "}) {
    EXPECT_TRUE(lines.contains(QLatin1String(line))) << line;
  }
  const QStringList debugLines = lines.filter(QRegularExpression(QStringLiteral("^debug_")));
  EXPECT_EQ(debugLines, (QStringList{"debug_log_level = debug", "debug_gpu_trace = true",
                                     "debug_movie_trace = false", "debug_pipeline_log = false",
                                     "debug_vertex_trace = true", "debug_constant_trace = false",
                                     "debug_video_gpu = ", "debug_noisy = false"}));
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^keybind_"))).size(), 25);
  EXPECT_EQ(lines.last(), QString());  // ends with a line feed
}

TEST_F(WindowTest, DebugLinesOfAnOldFileReplaceTheDefaults) {
  Load("debug_gpu_trace = false\n  debug_noisy=true\n# debug_movie_trace = true\n");
  const QStringList debugLines = BlockLines().filter(QRegularExpression(QStringLiteral("^debug_")));
  EXPECT_EQ(debugLines, (QStringList{"debug_gpu_trace = false", "debug_noisy=true"}));
}

TEST_F(WindowTest, ServerAddressTurnsLocalMultiplayerOffAndBack) {
  auto* local = Box("online");
  auto* server = Edit("lobby_server");
  auto* note = Find<QLabel>("networkNote");
  EXPECT_FALSE(local->isEnabled());
  EXPECT_FALSE(local->isChecked());
  EXPECT_EQ(note->text(), QStringLiteral("Playing online through the server lobby.example.test; "
                                         "local multiplayer is off."));
  server->clear();
  EXPECT_TRUE(local->isEnabled());
  EXPECT_FALSE(local->isChecked());
  local->setChecked(true);
  EXPECT_TRUE(BlockLines().contains(QStringLiteral("online = true")));
  server->setText(QStringLiteral("my.server"));
  EXPECT_FALSE(local->isChecked());
  // While a server is set, the remembered choice is written.
  EXPECT_TRUE(BlockLines().contains(QStringLiteral("online = true")));
  server->setText(QStringLiteral("my.server2"));
  server->clear();
  EXPECT_TRUE(local->isChecked());
  EXPECT_EQ(note->text(), QStringLiteral("Local multiplayer finds the games of the other copies on "
                                         "your network. To play through a server, enter its "
                                         "address."));
}

TEST_F(WindowTest, PressingAKeyTakesItFromTheOtherFields) {
  Box("keyboard")->setChecked(true);
  auto* a = Find<KeyEdit>("keybind_a");
  auto* rt = Find<KeyEdit>("keybind_right_trigger");
  auto* lb = Find<KeyEdit>("keybind_left_shoulder");
  lb->setText(QStringLiteral("W,Up"));
  EXPECT_EQ(rt->styleSheet(), QStringLiteral("color: #d03030;"));
  QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
  QApplication::sendEvent(a, &w);
  EXPECT_EQ(a->text(), QStringLiteral("W"));
  EXPECT_EQ(rt->text(), QString());
  EXPECT_EQ(lb->text(), QStringLiteral("Up"));
  // Up is now on the left bumper and the d-pad.
  EXPECT_EQ(lb->styleSheet(), QStringLiteral("color: #d03030;"));
  EXPECT_EQ(a->styleSheet(), QString());
  EXPECT_EQ(rt->styleSheet(), QString());
  EXPECT_TRUE(BlockLines().contains(QStringLiteral("keybind_right_trigger = ")));
}

TEST_F(WindowTest, FolderStateFollowsThePathField) {
  const QString folder = dir_.filePath(QStringLiteral("install"));
  WriteFile(folder + "/morvane.conf", "bloom = true\n");
  auto* path = Edit("installPath");
  auto* button = Find<QPushButton>("installButton");
  auto* image = Edit("imageEdit");

  // A settings file without the game is no install.
  path->setText(folder);
  EXPECT_EQ(button->text(), QStringLiteral("Install"));
  EXPECT_TRUE(image->isEnabled());
  EXPECT_FALSE(Box("bloom")->isChecked());

  WriteFile(folder + "/game/default.xex", "xex");
  path->setText(folder + "x");
  path->setText(folder);
  EXPECT_EQ(button->text(), QStringLiteral("Update"));
  EXPECT_FALSE(image->isEnabled());
  EXPECT_TRUE(Box("bloom")->isChecked());
  EXPECT_TRUE(
      Find<QLabel>("status")->text().startsWith(QStringLiteral("The game is installed here")));

  // The same folder with a trailing slash is not loaded again; naming it anew is.
  Box("bloom")->setChecked(false);
  path->setText(folder + "/");
  EXPECT_EQ(button->text(), QStringLiteral("Update"));
  EXPECT_FALSE(Box("bloom")->isChecked());
  path->setText(folder.chopped(1));
  path->setText(folder);
  EXPECT_TRUE(Box("bloom")->isChecked());
}

TEST_F(WindowTest, ABuildWithoutDiscChecksumsSaysSoWhenTheWindowOpens) {
  window_ = std::make_unique<InstallerWindow>(BuildSettings{});
  const QString status = Find<QLabel>("status")->text();
  EXPECT_TRUE(status.startsWith(
      QStringLiteral("This installer was built without the checksums of the accepted disc images")))
      << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("MORVANE_DISC_SHA256_FIRST")));
  EXPECT_TRUE(status.contains(QStringLiteral("MORVANE_DISC_SHA256_SECOND")));

  // An installed folder needs no disc, so its own state is shown instead.
  const QString folder = dir_.filePath(QStringLiteral("install"));
  WriteFile(folder + "/morvane.conf", "bloom = true\n");
  WriteFile(folder + "/game/default.xex", "xex");
  Edit("installPath")->setText(folder);
  EXPECT_TRUE(
      Find<QLabel>("status")->text().startsWith(QStringLiteral("The game is installed here")));
  Edit("installPath")->setText(dir_.filePath(QStringLiteral("elsewhere")));
  EXPECT_EQ(Find<QLabel>("status")->text(), status);
}

TEST_F(WindowTest, ARefusalStaysInTheStatusLine) {
  ScopedEnv payload("MORVANE_PAYLOAD", dir_.filePath(QStringLiteral("payload")));
  WriteFile(dir_.filePath(QStringLiteral("payload/bin/skarvel_eu")), "eu");
  const QString missing = dir_.filePath(QStringLiteral("missing.iso"));
  Edit("imageEdit")->setText(missing);
  Edit("installPath")->setText(dir_.filePath(QStringLiteral("new")));
  // The warning box is modal: close it once it is up.
  QString boxText;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxText = box->text();
      box->close();
    }
  });
  Find<QPushButton>("installButton")->click();
  const QString expected = QStringLiteral("The disc image %1 does not exist.").arg(missing);
  EXPECT_EQ(boxText, expected);
  EXPECT_EQ(Find<QLabel>("status")->text(), expected);
  EXPECT_FALSE(QFileInfo::exists(dir_.filePath(QStringLiteral("new"))));
}

}  // namespace
}  // namespace morvane::installer
