#include "installer_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "game_icon.h"
#include "key_edit.h"
#include "native_paths.h"
#include "payload.h"
#include "settings_file.h"
#include "settings_io.h"

using namespace morvane::installer;

// The icon the installer carries lives in this static library: register it before use.
static void InitInstallerResources() { Q_INIT_RESOURCE(installer); }

namespace {

struct Choice {
  QString text;
  QString value;
};

// Inside the scrolling Install tab, the wheel scrolls the tab: a choice box only takes it once
// it has been clicked, so that scrolling past never changes a setting.
class WheelOnlyWhenFocused : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Wheel) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget && !widget->hasFocus()) {
        event->ignore();
        return true;
      }
    }
    return false;
  }
};

QComboBox* MakeCombo(const QList<Choice>& choices, int initial, const QString& name) {
  auto* box = new QComboBox;
  box->setFocusPolicy(Qt::StrongFocus);
  box->setObjectName(name);
  for (const Choice& choice : choices) box->addItem(choice.text, choice.value);
  box->setCurrentIndex(initial);
  return box;
}

QCheckBox* MakeBox(const QString& text, const QString& tooltip, const QString& name, bool checked) {
  auto* box = new QCheckBox(text);
  box->setObjectName(name);
  box->setToolTip(tooltip);
  box->setChecked(checked);
  return box;
}

// Rows of one group share a label width, so that their fields line up.
int LabelWidth(const QStringList& labels) {
  const QFontMetrics metrics(QApplication::font());
  int width = 0;
  for (const QString& label : labels) width = std::max(width, metrics.horizontalAdvance(label));
  return width + 8;
}

QHBoxLayout* MakeRow(const QString& label, int labelWidth, QWidget* field,
                     QWidget* extra = nullptr) {
  auto* row = new QHBoxLayout;
  auto* text = new QLabel(label);
  text->setMinimumWidth(labelWidth);
  row->addWidget(text);
  row->addWidget(field, 1);
  if (extra) row->addWidget(extra, 1);
  return row;
}

// The "..." button at the right of a path field.
QPushButton* MakeBrowseButton() {
  auto* button = new QPushButton(QStringLiteral("..."));
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
  return button;
}

QString BoolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString Utf8(const std::string& text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void SelectValue(QComboBox* box, const QString& value) {
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemData(i).toString() == value) {
      box->setCurrentIndex(i);
      return;
    }
  }
}

QString Value(const QComboBox* box) { return box->currentData().toString(); }

// The folders that creating `path` with its parents would make, outermost first.
QStringList MissingFolders(const QString& path) {
  QStringList missing;
  QString folder = QDir::cleanPath(path);
  while (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink()) {
    missing.prepend(folder);
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) break;
    folder = parent;
  }
  return missing;
}

void WriteLine(FILE* stream, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stream);
  std::fflush(stream);
}

}  // namespace

InstallerWindow::InstallerWindow(QWidget* parent)
    : InstallerWindow(BuildSettings::FromBuild(), parent) {}

InstallerWindow::InstallerWindow(BuildSettings build, QWidget* parent)
    : QWidget(parent), build_(std::move(build)) {
  InitInstallerResources();
  setWindowTitle(tr("Skarvel Kalbrun - morvane-installer"));
  setMinimumWidth(720);

  auto* tabs = new QTabWidget;
  // The Install tab scrolls, so that opening the Hacks section never makes the window taller
  // than the screen.
  auto* installScroll = new QScrollArea;
  installScroll->setWidget(BuildInstallTab());
  installScroll->setWidgetResizable(true);
  installScroll->setFrameShape(QFrame::NoFrame);
  installScroll->viewport()->setAutoFillBackground(false);
  installScroll->widget()->setAutoFillBackground(false);
  tabs->addTab(installScroll, tr("Install"));
  tabs->addTab(BuildControlsTab(), tr("Controls"));
  tabs->insertTab(1, BuildNetworkTab(), tr("Network"));
  RefreshNetworkState();

  progressBar_ = new QProgressBar;
  progressBar_->setObjectName(QStringLiteral("progress"));
  progressBar_->setRange(0, 1000);
  progressBar_->setValue(0);
  progressBar_->setTextVisible(false);
  statusLabel_ = new QLabel(tr("Ready."));
  statusLabel_->setObjectName(QStringLiteral("status"));
  statusLabel_->setAlignment(Qt::AlignCenter);
  statusLabel_->setWordWrap(true);
  installButton_ = new QPushButton(tr("Install"));
  installButton_->setObjectName(QStringLiteral("installButton"));
  connect(installButton_, &QPushButton::clicked, this, &InstallerWindow::StartInstall);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addSpacing(12);
  layout->addWidget(progressBar_);
  layout->addWidget(statusLabel_);
  layout->addWidget(installButton_);

  connect(installPathEdit_, &QLineEdit::textChanged, this, &InstallerWindow::RefreshInstallState);
  RefreshInstallState();
}

InstallerWindow::~InstallerWindow() {
  if (process_) {
    disconnect(process_, nullptr, this, nullptr);
    process_->kill();
    process_->waitForFinished(2000);
  }
  // The copy reads this window's folders and posts its progress here: let it end first.
  background_.waitForFinished();
}

QWidget* InstallerWindow::BuildInstallTab() {
  auto* tab = new QWidget;
  auto* v = new QVBoxLayout(tab);

  v->addWidget(new QLabel(tr("Select game ISO")));
  imageEdit_ = new QLineEdit;
  imageEdit_->setObjectName(QStringLiteral("imageEdit"));
  imageEdit_->setPlaceholderText(tr("Skarvel Kalbrun (Europe or USA) disc image, .iso"));
  auto* imageButton = MakeBrowseButton();
  connect(imageButton, &QPushButton::clicked, this, &InstallerWindow::BrowseImage);
  auto* imageRow = new QHBoxLayout;
  imageRow->addWidget(imageEdit_, 1);
  imageRow->addWidget(imageButton);
  v->addLayout(imageRow);
  v->addSpacing(12);

  bloomBox_ = MakeBox(tr("Bloom on"), tr("Sky bloom and the low-resolution gaussian blur."),
                      QStringLiteral("bloom"), false);
  blurBox_ = MakeBox(tr("Blur on"), tr("Motion blur and radial blur."),
                     QStringLiteral("motion_blur"), false);
  xenosBox_ =
      MakeBox(tr("Xenos render"),
              tr("Draw with the Xenos backend (the command-ring renderer) instead of plume."),
              QStringLiteral("renderer"), false);
  xenosBox_->hide();
  windowedBox_ = MakeBox(tr("Windowed"), tr("Run in a window. Fullscreen otherwise."),
                         QStringLiteral("windowed"), false);
  keep169Box_ = MakeBox(
      tr("Keep 16:9"),
      tr("The frame keeps the console's 16:9 shape, with black bars on a wider screen. Off, the "
         "game fills a wider screen: you see more to either side, with nothing stretched, and "
         "the interface stays in the middle at 16:9."),
      QStringLiteral("aspect_16_9"), true);
  debugBox_ = MakeBox(tr("Debug mode"),
                      tr("Detailed logs, for reporting a problem. What is logged is set by the "
                         "debug_* lines in morvane.conf."),
                      QStringLiteral("debug"), false);
  portableBox_ = MakeBox(
      tr("Portable"),
      tr("The saves, the caches and the logs in the game's folder too (userdata, cache, logs), "
         "so the game moves as a whole - an SD card from one machine to another. Off, they go to "
         "your user profile."),
      QStringLiteral("portable"), false);
  for (QWidget* w : {static_cast<QWidget*>(bloomBox_), static_cast<QWidget*>(blurBox_),
                     static_cast<QWidget*>(xenosBox_), static_cast<QWidget*>(windowedBox_),
                     static_cast<QWidget*>(keep169Box_), static_cast<QWidget*>(debugBox_),
                     static_cast<QWidget*>(portableBox_)}) {
    v->addWidget(w);
  }

  logPathEdit_ = new QLineEdit;
  logPathEdit_->setObjectName(QStringLiteral("log_path"));
  logPathEdit_->setPlaceholderText(tr("default location"));
  logPathEdit_->setToolTip(
      tr("Where skarvel.log and launcher.log are written. Leave empty for "
         "the default location (see SETUP.md)."));
  auto* logButton = MakeBrowseButton();
  connect(logButton, &QPushButton::clicked, this, &InstallerWindow::BrowseLogFolder);
  auto* logRow =
      MakeRow(tr("Log folder"), LabelWidth({tr("Log folder"), tr("Language")}), logPathEdit_);
  logRow->addWidget(logButton);
  v->addLayout(logRow);

  languageBox_ = MakeCombo({{tr("Ask at every start"), QString()},
                            {QStringLiteral("English"), QStringLiteral("0")},
                            {QStringLiteral("English (US)"), QStringLiteral("1")},
                            {QStringLiteral("Español"), QStringLiteral("5")},
                            {QStringLiteral("Nederlands"), QStringLiteral("10")},
                            {QStringLiteral("Svenska"), QStringLiteral("11")},
                            {QStringLiteral("Suomi"), QStringLiteral("12")}},
                           1, QStringLiteral("language"));
  v->addLayout(
      MakeRow(tr("Language"), LabelWidth({tr("Log folder"), tr("Language")}), languageBox_));

  auto* hacksToggle = new QToolButton;
  hacksToggle->setObjectName(QStringLiteral("hacksToggle"));
  hacksToggle->setText(tr("Hacks"));
  hacksToggle->setCheckable(true);
  hacksToggle->setAutoRaise(true);
  hacksToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  hacksToggle->setArrowType(Qt::RightArrow);
  v->addWidget(hacksToggle);

  auto* hacks = new QWidget;
  hacks->setObjectName(QStringLiteral("hacksSection"));
  auto* h = new QVBoxLayout(hacks);
  h->setContentsMargins(18, 0, 0, 0);
  asyncPresentBox_ = MakeBox(tr("Asynchronous presentation"),
                             tr("The game starts its next frame while the GPU still draws this "
                                "one. Faster; once showed a black frame now and then."),
                             QStringLiteral("async_present"), false);
  earlySubmitBox_ = MakeBox(
      tr("Early submit"),
      tr("The frame goes to the GPU before the game waits for the display to take the next one, "
         "so the two overlap. About 50 -> 60 fps in a race on a Ryzen 5 4500U."),
      QStringLiteral("early_submit"), true);
  packedVerticesBox_ = MakeBox(
      tr("Packed vertices"),
      tr("Only the vertex data each shader reads goes to the GPU, not a layout wide enough for "
         "every shader. Less memory traffic; turn off if models look broken."),
      QStringLiteral("packed_vertices"), true);
  cullingBox_ =
      MakeBox(tr("Back-face culling"),
              tr("Skip the faces the game culls itself, as the console does. Experimental."),
              QStringLiteral("culling"), false);
  reflectionSplitBox_ = MakeBox(
      tr("Reflections in turns"),
      tr("Redraw two of the car reflection's six sides a frame, in turn, rather than all six. "
         "Faster on a weak GPU; reflections lag a little."),
      QStringLiteral("reflection_split"), false);
  for (QCheckBox* box :
       {asyncPresentBox_, earlySubmitBox_, packedVerticesBox_, cullingBox_, reflectionSplitBox_}) {
    h->addWidget(box);
  }

  const int hackLabels =
      LabelWidth({tr("Render resolution"), tr("Anisotropic filtering"), tr("Colour grading"),
                  tr("Anti-aliasing"), tr("Sharpening"), tr("Power mode")});
  resolutionBox_ = MakeCombo({{tr("The window's"), QString()},
                              {QStringLiteral("1600x900"), QStringLiteral("1600x900")},
                              {QStringLiteral("1280x720"), QStringLiteral("1280x720")},
                              {QStringLiteral("960x540"), QStringLiteral("960x540")},
                              {QStringLiteral("854x480"), QStringLiteral("854x480")},
                              {QStringLiteral("640x360"), QStringLiteral("640x360")},
                              {tr("Custom"), QStringLiteral("custom")}},
                             0, QStringLiteral("render_resolution"));
  resolutionBox_->setToolTip(
      tr("Draw the frame at this size and scale it onto the window. "
         "1280x720 is the size the game renders at on the console."));
  customResolutionEdit_ = new QLineEdit;
  customResolutionEdit_->setObjectName(QStringLiteral("customResolution"));
  customResolutionEdit_->setPlaceholderText(tr("e.g. 2560x1440"));
  customResolutionEdit_->setToolTip(tr("Any width and height in pixels, as WIDTHxHEIGHT."));
  customResolutionEdit_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("\\d{1,5}x\\d{1,5}")), customResolutionEdit_));
  customResolutionEdit_->hide();
  connect(resolutionBox_, &QComboBox::currentIndexChanged, this, [this] {
    customResolutionEdit_->setVisible(Value(resolutionBox_) == QLatin1String("custom"));
  });
  h->addLayout(MakeRow(tr("Render resolution"), hackLabels, resolutionBox_, customResolutionEdit_));

  anisotropyBox_ = MakeCombo({{tr("Off"), QStringLiteral("off")},
                              {QStringLiteral("4x"), QStringLiteral("4")},
                              {QStringLiteral("8x"), QStringLiteral("8")}},
                             2, QStringLiteral("anisotropy"));
  anisotropyBox_->setToolTip(
      tr("Keeps the road sharp into the distance. The game asks for 8x; "
         "4x looks nearly the same and costs a weak GPU less; off is "
         "fastest."));
  h->addLayout(MakeRow(tr("Anisotropic filtering"), hackLabels, anisotropyBox_));
  colourGradeBox_ = MakeCombo({{tr("As on the console"), QStringLiteral("1")},
                               {tr("Half"), QStringLiteral("0.5")},
                               {tr("Off"), QStringLiteral("0")}},
                              0, QStringLiteral("colour_grade"));
  colourGradeBox_->setToolTip(
      tr("The game's colour grading, which gives the picture its yellow-brown cast. Half keeps "
         "some of its mood; off shows the colours as drawn."));
  h->addLayout(MakeRow(tr("Colour grading"), hackLabels, colourGradeBox_));
  aaBox_ = MakeCombo({{tr("Off (as on the console)"), QStringLiteral("off")},
                      {QStringLiteral("FXAA"), QStringLiteral("fxaa")},
                      {QStringLiteral("SMAA"), QStringLiteral("smaa")}},
                     0, QStringLiteral("aa"));
  aaBox_->setToolTip(
      tr("Smooths the jagged edges of the picture. A pass over the finished frame: cheap, but it "
         "softens it a little, the interface included. SMAA is three passes: it costs more and "
         "softens less."));
  h->addLayout(MakeRow(tr("Anti-aliasing"), hackLabels, aaBox_));
  sharpenBox_ = MakeCombo({{tr("Off"), QStringLiteral("0")},
                           {tr("Light"), QStringLiteral("0.3")},
                           {tr("Medium"), QStringLiteral("0.6")},
                           {tr("Strong"), QStringLiteral("1")}},
                          0, QStringLiteral("sharpen"));
  sharpenBox_->setToolTip(
      tr("Contrast adaptive sharpening (AMD's CAS) over the finished frame, which brings back the "
         "detail that anti-aliasing or a smaller render size takes. Costs a weak GPU very "
         "little."));
  h->addLayout(MakeRow(tr("Sharpening"), hackLabels, sharpenBox_));
  powerModeBox_ = MakeCombo(
      {{tr("Stock"), QStringLiteral("stock")}, {tr("Performance"), QStringLiteral("performance")}},
      0, QStringLiteral("power_mode"));
  powerModeBox_->setToolTip(
      tr("Stock sleeps between frames, and the CPU clocks down: a handheld such as the Steam Deck "
         "dips below sixty now and then. Performance spins the last few milliseconds before each "
         "frame (spin_lead_ms in morvane.conf, 8 by default) for a steady sixty, at a few watts "
         "more."));
  h->addLayout(MakeRow(tr("Power mode"), hackLabels, powerModeBox_));

  fpsCounterBox_ = MakeBox(tr("Frame counter"), tr("Frames per second in the top left corner."),
                           QStringLiteral("fps_counter"), false);
  fps30Box_ = MakeBox(
      tr("30 fps lock"),
      tr("An even thirty frames a second, for a machine that cannot hold sixty: each frame runs "
         "two of the game's logic steps, as Crash mode does on the console."),
      QStringLiteral("fps_30"), false);
  frameGenerationBox_ = MakeBox(
      tr("Frame generation (120 Hz)"),
      tr("For a 120 Hz screen: a frame drawn between each two of the game's, the picture a frame "
         "behind. The game runs at its sixty as ever (thirty in Crash mode); on a machine without "
         "the power to spare it switches itself off."),
      QStringLiteral("frame_generation"), false);
  smoothCrashBox_ = MakeBox(
      tr("Smooth Crash mode (60 fps)"),
      tr("Crash mode runs at thirty frames a second, as on the console: a frame drawn between "
         "each two of its frames makes it sixty. The game itself is untouched; nowhere else is "
         "affected."),
      QStringLiteral("crash_interpolation"), true);
  for (QCheckBox* box : {fpsCounterBox_, fps30Box_, frameGenerationBox_, smoothCrashBox_}) {
    h->addWidget(box);
  }
  hacks->hide();
  v->addWidget(hacks);
  connect(hacksToggle, &QToolButton::toggled, this, [hacks, hacksToggle](bool checked) {
    hacks->setVisible(checked);
    hacksToggle->setArrowType(checked ? Qt::DownArrow : Qt::RightArrow);
  });

  v->addSpacing(12);
  v->addWidget(new QLabel(tr("Install path")));
  installPathEdit_ = new QLineEdit(QDir::home().filePath(QStringLiteral("Games/Skarvel Kalbrun")));
  installPathEdit_->setObjectName(QStringLiteral("installPath"));
  auto* pathButton = MakeBrowseButton();
  connect(pathButton, &QPushButton::clicked, this, &InstallerWindow::BrowseInstallPath);
  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(installPathEdit_, 1);
  pathRow->addWidget(pathButton);
  v->addLayout(pathRow);
  v->addStretch(1);

  auto* wheelFilter = new WheelOnlyWhenFocused(tab);
  for (QComboBox* box : tab->findChildren<QComboBox*>()) box->installEventFilter(wheelFilter);
  return tab;
}

QString InstallerWindow::ServerTooltip() const {
  const QString rest =
      tr("With an address, the game plays online through that server and local "
         "multiplayer is off.");
  if (build_.defaultLobbyServer.isEmpty()) return rest;
  return tr("%1 is the default server: everyone plays there.").arg(build_.defaultLobbyServer) +
         QLatin1Char(' ') + rest;
}

QWidget* InstallerWindow::BuildNetworkTab() {
  auto* tab = new QWidget;
  auto* v = new QVBoxLayout(tab);
  gamertagEdit_ = new QLineEdit;
  gamertagEdit_->setObjectName(QStringLiteral("gamertag"));
  gamertagEdit_->setPlaceholderText(tr("Player"));
  gamertagEdit_->setMaxLength(15);
  gamertagEdit_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[A-Za-z0-9_-]*")), gamertagEdit_));
  gamertagEdit_->setToolTip(tr("Your name online: up to 15 letters, digits, - and _."));
  v->addLayout(
      MakeRow(tr("Gamertag"), LabelWidth({tr("Gamertag"), tr("Server address")}), gamertagEdit_));

  localMultiplayerBox_ = MakeBox(
      tr("Local multiplayer"),
      tr("Turns the online menus on. Every copy of the game on your network runs a lobby of its "
         "own; the games one player creates show up for the others, and any player can host."),
      QStringLiteral("online"), false);
  v->addWidget(localMultiplayerBox_);

  serverEdit_ = new QLineEdit(build_.defaultLobbyServer);
  serverEdit_->setObjectName(QStringLiteral("lobby_server"));
  serverEdit_->setPlaceholderText(tr("empty: no server, local multiplayer only"));
  serverEdit_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[A-Za-z0-9._-]*")), serverEdit_));
  serverEdit_->setToolTip(ServerTooltip());
  v->addLayout(MakeRow(tr("Server address"), LabelWidth({tr("Gamertag"), tr("Server address")}),
                       serverEdit_));
  connect(serverEdit_, &QLineEdit::textChanged, this, &InstallerWindow::RefreshNetworkState);

  networkNote_ = new QLabel;
  networkNote_->setObjectName(QStringLiteral("networkNote"));
  networkNote_->setWordWrap(true);
  v->addWidget(networkNote_);
  v->addStretch(1);
  return tab;
}

QWidget* InstallerWindow::BuildControlsTab() {
  auto* tab = new QWidget;
  auto* v = new QVBoxLayout(tab);
  keyboardBox_ = MakeBox(tr("Play with the keyboard"),
                         tr("The keyboard stands in for a pad. A connected pad still works."),
                         QStringLiteral("keyboard"), false);
  v->addWidget(keyboardBox_);
  auto* help =
      new QLabel(tr("Click a field and press a key. Several keys for one control can be "
                    "written into morvane.conf by hand, comma separated."));
  help->setWordWrap(true);
  v->addWidget(help);

  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  constexpr int kRows = 13;
  for (int i = 0; i < kKeyBindingCount; ++i) {
    const KeyBinding& binding = kKeyBindings[i];
    auto* edit = new KeyEdit(QString::fromLatin1(binding.defaultKey));
    edit->setObjectName(QString::fromLatin1(binding.key));
    edit->setEnabled(false);
    edit->onKeyChosen = [this, edit](const QString& key) { TakeKeyFromOthers(edit, key); };
    connect(edit, &QLineEdit::textChanged, this, &InstallerWindow::MarkKeyConflicts);
    keyBindings_.append({QString::fromLatin1(binding.key), edit});
    const int row = i % kRows;
    const int column = i < kRows ? 0 : 2;
    auto* label = new QLabel(tr(binding.label));
    if (column > 0) label->setContentsMargins(16, 0, 0, 0);  // a gap between the two halves
    grid->addWidget(label, row, column);
    grid->addWidget(edit, row, column + 1);
  }
  v->addLayout(grid);
  v->addStretch(1);
  connect(keyboardBox_, &QCheckBox::toggled, this, [this](bool checked) {
    for (auto& binding : keyBindings_) binding.second->setEnabled(checked);
  });
  return tab;
}

void InstallerWindow::TakeKeyFromOthers(KeyEdit* chosen, const QString& key) {
  for (auto& binding : keyBindings_) {
    if (binding.second == chosen) continue;
    QString remaining;
    if (RemoveKey(binding.second->text(), key, &remaining)) binding.second->setText(remaining);
  }
}

void InstallerWindow::MarkKeyConflicts() {
  QStringList texts;
  for (const auto& binding : keyBindings_) texts << binding.second->text();
  const std::vector<bool> conflicting = ConflictingFields(texts);
  for (qsizetype i = 0; i < keyBindings_.size(); ++i) {
    KeyEdit* edit = keyBindings_[i].second;
    if (conflicting[size_t(i)]) {
      edit->setStyleSheet(QStringLiteral("color: #d03030;"));
      edit->setToolTip(tr("This key is on another control as well."));
    } else {
      edit->setStyleSheet(QString());
      edit->setToolTip(QString());
    }
  }
}

void InstallerWindow::RefreshNetworkState() {
  const QString server = serverEdit_->text().trimmed();
  if (!server.isEmpty()) {
    if (localMultiplayerBox_->isEnabled()) {
      savedLocalMultiplayer_ = localMultiplayerBox_->isChecked();
      localMultiplayerBox_->setChecked(false);
    }
    localMultiplayerBox_->setEnabled(false);
    networkNote_->setText(
        tr("Playing online through the server %1; local multiplayer is off.").arg(server));
  } else {
    if (!localMultiplayerBox_->isEnabled())
      localMultiplayerBox_->setChecked(savedLocalMultiplayer_);
    localMultiplayerBox_->setEnabled(true);
    networkNote_->setText(
        tr("Local multiplayer finds the games of the other copies on your "
           "network. To play through a server, enter its address."));
  }
}

void InstallerWindow::RefreshInstallState() {
  const QString folder =
      QDir::cleanPath(QFileInfo(installPathEdit_->text().trimmed()).absoluteFilePath());
  const QDir dir(folder);
  const bool installed = QFileInfo(dir.filePath(QStringLiteral("game/default.xex"))).isFile() &&
                         QFileInfo(dir.filePath(QStringLiteral("morvane.conf"))).isFile();
  if (installed) {
    if (folder != lastLoadedFolder_) {
      lastLoadedFolder_ = folder;
      LoadSettings(dir.filePath(QStringLiteral("morvane.conf")));
    }
    installButton_->setText(tr("Update"));
  } else {
    lastLoadedFolder_.clear();
    installButton_->setText(tr("Install"));
  }
  imageEdit_->setEnabled(!installed);
  if (installed) {
    SetStatus(
        tr("The game is installed here: Update replaces the program and keeps the game files and "
           "these settings. No disc image is needed."));
  } else {
    SetStatus(HasDiscDigests() ? tr("Ready.") : NoDigestsText());
  }
}

bool InstallerWindow::HasDiscDigests() const {
  return !build_.discDigestFirst.isEmpty() || !build_.discDigestSecond.isEmpty();
}

QString InstallerWindow::NoDigestsText() {
  return tr(
      "This installer was built without the checksums of the accepted disc images, so it "
      "cannot check a disc image and installs from none; it can only update an install. "
      "Build it with MORVANE_DISC_SHA256_FIRST or MORVANE_DISC_SHA256_SECOND set (the "
      "SHA-256 of an accepted disc image; tools/setup.sh passes them on from the "
      "environment).");
}

void InstallerWindow::SetImagePath(const QString& image) { imageEdit_->setText(image); }

void InstallerWindow::SetStatus(const QString& text) {
  if (unattended_ && text != statusLabel_->text()) WriteLine(stdout, text);
  statusLabel_->setText(text);
}

void InstallerWindow::SetBusy(bool busy) { EnableInputs(!busy); }

void InstallerWindow::EnableInputs(bool enabled) {
  for (QWidget* w : {static_cast<QWidget*>(imageEdit_), static_cast<QWidget*>(installPathEdit_),
                     static_cast<QWidget*>(bloomBox_), static_cast<QWidget*>(blurBox_),
                     static_cast<QWidget*>(xenosBox_), static_cast<QWidget*>(installButton_)}) {
    w->setEnabled(enabled);
  }
}

void InstallerWindow::BrowseImage() {
  const QString file =
      QFileDialog::getOpenFileName(this, tr("Select the game's disc image"), QDir::homePath(),
                                   tr("Disc images (*.iso);;All files (*)"));
  if (!file.isEmpty()) imageEdit_->setText(file);
}

void InstallerWindow::BrowseInstallPath() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, tr("Install into"), installPathEdit_->text(), QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) installPathEdit_->setText(folder);
}

void InstallerWindow::BrowseLogFolder() {
  const QString folder = QFileDialog::getExistingDirectory(
      this, tr("Log folder"), logPathEdit_->text(), QFileDialog::ShowDirsOnly);
  if (!folder.isEmpty()) logPathEdit_->setText(folder);
}

void InstallerWindow::InstallUnattended(const QString& image, const QString& path, bool bloom,
                                        bool blur, bool xenos, bool shortcuts) {
  unattended_ = true;
  imageEdit_->setText(image);
  installPathEdit_->setText(path);
  bloomBox_->setChecked(bloom);
  blurBox_->setChecked(blur);
  xenosBox_->setChecked(xenos);
  createShortcuts_ = shortcuts;
  StartInstall();
}

// ---- Settings file ----

void InstallerWindow::LoadSettings(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  keptDebugLines_.clear();
  QHash<QString, QString> map;
  const QByteArray bytes = file.readAll();
  for (const QByteArray& raw : bytes.split('\n')) {
    auto entry = morvane::conf::ParseLine(std::string_view(raw.constData(), size_t(raw.size())));
    if (!entry) continue;
    map.insert(Utf8(entry->key), Utf8(entry->value));
    if (entry->key.starts_with("debug_")) {
      const std::string_view trimmed =
          morvane::conf::Trim(std::string_view(raw.constData(), size_t(raw.size())));
      keptDebugLines_ +=
          QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size())) + QLatin1Char('\n');
    }
  }

  auto box = [&](const char* key, QCheckBox* target) {
    auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd()) return;
    const QByteArray value = it->toUtf8();
    target->setChecked(
        morvane::conf::ValueIs(std::string_view(value.constData(), size_t(value.size())), "true"));
  };
  auto choice = [&](const char* key, QComboBox* target) {
    auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd()) SelectValue(target, *it);
  };
  auto text = [&](const char* key, QLineEdit* target) {
    auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd()) target->setText(*it);
  };
  auto kept = [&](const char* key, QString* target) {
    auto it = map.constFind(QLatin1String(key));
    if (it != map.constEnd()) *target = *it;
  };

  box("bloom", bloomBox_);
  box("motion_blur", blurBox_);
  if (auto it = map.constFind(QStringLiteral("renderer")); it != map.constEnd()) {
    xenosBox_->setChecked(*it == QLatin1String("xenos"));
  }
  box("windowed", windowedBox_);
  box("aspect_16_9", keep169Box_);
  box("debug", debugBox_);
  text("log_path", logPathEdit_);
  choice("language", languageBox_);
  text("gamertag", gamertagEdit_);
  box("online", localMultiplayerBox_);
  if (auto it = map.constFind(QStringLiteral("lobby_server"));
      it != map.constEnd() && !it->isEmpty()) {
    serverEdit_->setText(*it);
  }
  box("async_present", asyncPresentBox_);
  box("early_submit", earlySubmitBox_);
  box("packed_vertices", packedVerticesBox_);
  box("culling", cullingBox_);
  box("reflection_split", reflectionSplitBox_);
  if (auto it = map.constFind(QStringLiteral("render_resolution")); it != map.constEnd()) {
    const int index = resolutionBox_->findData(*it);
    if (index >= 0 && resolutionBox_->itemData(index).toString() == *it) {
      resolutionBox_->setCurrentIndex(index);
    } else if (!it->isEmpty()) {
      SelectValue(resolutionBox_, QStringLiteral("custom"));
      customResolutionEdit_->setText(*it);
    }
    customResolutionEdit_->setVisible(Value(resolutionBox_) == QLatin1String("custom"));
  }
  choice("anisotropy", anisotropyBox_);
  choice("colour_grade", colourGradeBox_);
  choice("aa", aaBox_);
  choice("sharpen", sharpenBox_);
  choice("power_mode", powerModeBox_);
  kept("spin_lead_ms", &spinLeadMs_);
  kept("menu_video", &menuVideo_);
  kept("music_dir", &musicDir_);
  kept("recursive_scan", &recursiveScan_);
  box("fps_counter", fpsCounterBox_);
  box("portable", portableBox_);
  box("fps_30", fps30Box_);
  box("frame_generation", frameGenerationBox_);
  box("crash_interpolation", smoothCrashBox_);
  box("keyboard", keyboardBox_);
  for (auto& binding : keyBindings_) {
    auto it = map.constFind(binding.first);
    if (it != map.constEnd()) binding.second->setText(*it);
  }
}

void InstallerWindow::ComposeSettingsBlock() {
  writeBloom_ = bloomBox_->isChecked();
  writeBlur_ = blurBox_->isChecked();
  writeXenos_ = false;

  QString block;
  auto line = [&block](const QString& text) { block += text + QLatin1Char('\n'); };
  auto setting = [&line](const char* key, const QString& value) {
    line(QLatin1String(key) + QStringLiteral(" = ") + value);
  };
  auto box = [&setting](const char* key, const QCheckBox* b) {
    setting(key, BoolText(b->isChecked()));
  };

  const QString server = serverEdit_->text().trimmed();
  QString resolution = Value(resolutionBox_);
  if (resolution == QLatin1String("custom")) resolution = customResolutionEdit_->text().trimmed();

  line(QStringLiteral("# Fullscreen unless true"));
  box("windowed", windowedBox_);
  line(
      QStringLiteral("# The console's 16:9 with black bars on a wider screen; false: the game "
                     "widens to fill it"));
  box("aspect_16_9", keep169Box_);
  line(
      QStringLiteral("# Widened, the video behind a menu: zoom (fills the width, top and bottom "
                     "cut),"));
  line(
      QStringLiteral("# stretch (fills it, too wide) or box (16:9, the menu runs past it into "
                     "the bars)"));
  setting("menu_video", menuVideo_);
  line(
      QStringLiteral("# Your own music for Song Manager (LT): the folder (empty: music beside "
                     "the game)"));
  setting("music_dir", musicDir_);
  line(QStringLiteral("# true: the folders inside it are read too"));
  setting("recursive_scan", recursiveScan_);
  line(QStringLiteral("# The name shown to others online (empty: Player)"));
  setting("gamertag", gamertagEdit_->text().trimmed());
  line(QStringLiteral("# Local multiplayer: the copies on one network find each other's games"));
  setting("online",
          BoolText(server.isEmpty() ? localMultiplayerBox_->isChecked() : savedLocalMultiplayer_));
  line(
      QStringLiteral("# The online server (host or IP); set, it is the only lobby and local "
                     "multiplayer is off"));
  setting("lobby_server", server);
  line(QStringLiteral("# The language set ahead of time (empty: the game asks at every start)"));
  setting("language", Value(languageBox_));
  line(QStringLiteral("# Hacks"));
  box("async_present", asyncPresentBox_);
  box("early_submit", earlySubmitBox_);
  box("packed_vertices", packedVerticesBox_);
  box("culling", cullingBox_);
  box("reflection_split", reflectionSplitBox_);
  setting("render_resolution", resolution);
  setting("anisotropy", Value(anisotropyBox_));
  line(
      QStringLiteral("# How much of the game's colour grading (its yellow cast) is kept: 1, 0.5 "
                     "or 0"));
  setting("colour_grade", Value(colourGradeBox_));
  line(QStringLiteral("# Anti-aliasing: off, fxaa or smaa; sharpening: 0 (off) to 1"));
  setting("aa", Value(aaBox_));
  setting("sharpen", Value(sharpenBox_));
  line(
      QStringLiteral("# How the game waits for each frame: stock, or performance (a steadier 60 "
                     "fps,"));
  line(QStringLiteral("# more power), which spins the last spin_lead_ms (0 to 16) before it"));
  setting("power_mode", Value(powerModeBox_));
  setting("spin_lead_ms", spinLeadMs_);
  box("fps_counter", fpsCounterBox_);
  box("fps_30", fps30Box_);
  box("frame_generation", frameGenerationBox_);
  box("crash_interpolation", smoothCrashBox_);
  line(
      QStringLiteral("# The saves, the caches and the logs in this folder too (userdata, cache, "
                     "logs)"));
  box("portable", portableBox_);
  line(
      QStringLiteral("# The keyboard as a pad, and a key (or several, comma separated) per "
                     "control"));
  box("keyboard", keyboardBox_);
  for (const auto& binding : keyBindings_) {
    line(binding.first + QStringLiteral(" = ") + binding.second->text().trimmed());
  }
  line(QStringLiteral("# Debug mode: detailed logs for reporting a problem. They go to"));
  line(
      QStringLiteral("# ~/.local/state/morvane-skarvel (Linux) or %LOCALAPPDATA%\\morvane-skarvel "
                     "(Windows)"));
  line(QStringLiteral("# unless log_path below names a folder of its own."));
  box("debug", debugBox_);
  line(
      QStringLiteral("# Where skarvel.log and launcher.log are written (empty: the default "
                     "above)"));
  setting("log_path", logPathEdit_->text().trimmed());
  line(QStringLiteral("# What debug mode logs. Edited here only; an update keeps these lines."));
  line(QStringLiteral("#   debug_log_level: trace, debug, info, warn, error"));
  line(
      QStringLiteral("#   debug_gpu_trace: the renderer's per-draw and per-frame diagnostics "
                     "(large)"));
  line(QStringLiteral("#   debug_movie_trace: the video player's states"));
  line(QStringLiteral("#   debug_pipeline_log: every render pipeline built"));
  line(
      QStringLiteral("#   debug_vertex_trace: vertex attributes that come out as NaN or absurd, "
                     "and then who writes those vertices (on unless false)"));
  line(
      QStringLiteral("#   debug_constant_trace: shader constants (object and bone matrices) that "
                     "are NaN or absurd, and who writes them (off unless true)"));
  line(
      QStringLiteral("#   debug_video_gpu: 0 turns menu video into RGB on the CPU, 3 (the "
                     "default) on the GPU; empty: the default"));
  line(QStringLiteral("#   debug_noisy: the per-frame log lines as well (very large)"));
  if (!keptDebugLines_.isEmpty()) {
    block += keptDebugLines_;
  } else {
    line(QStringLiteral("debug_log_level = debug"));
    line(QStringLiteral("debug_gpu_trace = true"));
    line(QStringLiteral("debug_movie_trace = false"));
    line(QStringLiteral("debug_pipeline_log = false"));
    line(QStringLiteral("debug_vertex_trace = true"));
    line(QStringLiteral("debug_constant_trace = false"));
    line(QStringLiteral("debug_video_gpu = "));
    line(QStringLiteral("debug_noisy = false"));
  }
  settingsBlock_ = block;
}

QString InstallerWindow::WriteSettings() {
  QString own;
  own += QStringLiteral(
      "# Skarvel Kalbrun (Morvane) settings, read by the launcher at every "
      "start.\n");
  own += QStringLiteral("# true or false\n");
  own += QStringLiteral("bloom = ") + BoolText(writeBloom_) + QLatin1Char('\n');
  own += QStringLiteral("motion_blur = ") + BoolText(writeBlur_) + QLatin1Char('\n');
  own += QStringLiteral("# plume (this project's renderer) or xenos (the command-ring renderer)\n");
  own += QStringLiteral("renderer = ") +
         (writeXenos_ ? QStringLiteral("xenos") : QStringLiteral("plume")) + QLatin1Char('\n');
  own += settingsBlock_;

  const QDir install(installDir_);
  const QString confPath = install.filePath(QStringLiteral("morvane.conf"));
  const QString text = ComposeSettingsFile(own, confPath);
  if (!WriteTextFile(confPath, text, false)) {
    return tr("cannot write %1 (%2)").arg(confPath, LastWriteError());
  }
  QFile::remove(install.filePath(QStringLiteral("skarvel-kalbrun")));
  return CopyReplacing(QDir(payloadDir_).filePath(QStringLiteral("skarvel_kalbrun")),
                       install.filePath(QStringLiteral("skarvel_kalbrun")));
}

// ---- Payload, copy and bundle ----

bool InstallerWindow::LocatePayload(QString* error) {
  payloadDir_.clear();
  payloadDir_ = FindPayload(PayloadCandidates(QCoreApplication::applicationDirPath()), error);
  return !payloadDir_.isEmpty();
}

bool InstallerWindow::IsUsGame(const QString& gameFolder) const {
  return morvane::installer::IsUsGame(gameFolder, build_.usXexDigest);
}

QString InstallerWindow::CopyRuntime(const std::function<void(double)>& progress) const {
  return morvane::installer::CopyRuntime(payloadDir_, installDir_, build_.usXexDigest, progress);
}

QString InstallerWindow::CreateShortcuts() {
  const QDir install(installDir_);
  const QString launcher = install.filePath(QStringLiteral("skarvel_kalbrun"));
  QString iconNote;
  const QImage logo = ReadGameLogo(install.filePath(QStringLiteral("game")), &iconNote);

  const QString applications =
      QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  if (applications.isEmpty() || !QDir().mkpath(applications)) {
    return tr("no applications directory to put the app in");
  }
  const QString bundle = QDir(applications).filePath(QStringLiteral("Skarvel Kalbrun.app"));
  if (QFileInfo::exists(bundle)) QDir(bundle).removeRecursively();
  const QDir bundleDir(bundle);
  if (!QDir().mkpath(bundleDir.filePath(QStringLiteral("Contents/MacOS"))) ||
      !QDir().mkpath(bundleDir.filePath(QStringLiteral("Contents/Resources")))) {
    return tr("cannot create %1").arg(QFileInfo(bundle).absoluteFilePath());
  }
  const QString plist = bundleDir.filePath(QStringLiteral("Contents/Info.plist"));
  if (!WriteTextFile(plist, BundleInfoPlist(), false)) return tr("cannot write %1").arg(plist);
  const QString script = bundleDir.filePath(QStringLiteral("Contents/MacOS/skarvel-kalbrun"));
  // The script names the launcher by the bytes of its path, which may be no UTF-8 text.
  const QByteArray nativeLauncher = NativePaths::Native(QFileInfo(launcher).absoluteFilePath());
  if (!WriteBytesFile(script, BundleStartScriptBytes(nativeLauncher), true)) {
    return tr("cannot write %1").arg(script);
  }

  const QString icon = bundleDir.filePath(QStringLiteral("Contents/Resources/morvane.icns"));
  if (!logo.isNull()) iconNote = WriteGameIcns(logo, icon);
  if (!iconNote.isEmpty()) {
    AppendToLog((tr("icon: %1; using the installer's").arg(iconNote) + QLatin1Char('\n')).toUtf8());
    const QString own = QDir(QCoreApplication::applicationDirPath())
                            .filePath(QStringLiteral("../Resources/morvane.icns"));
    if (QFileInfo::exists(own)) {
      CopyReplacing(own, icon);
    } else {
      // No icns beside the program: build one from the icon the installer carries.
      QTemporaryDir temp;
      const QImage base(QStringLiteral(":/icons/morvane.png"));
      if (temp.isValid() && !base.isNull()) {
        for (int s : {16, 32, 128, 256, 512}) {
          const QString name = temp.filePath(QStringLiteral("icon_%1x%1").arg(s));
          base.scaled(s, s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(name + ".png");
          base.scaled(2 * s, 2 * s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .save(name + "@2x.png");
        }
        WriteIcnsFromIconset(temp.path(), icon);
      }
    }
  }
  return {};
}

// ---- The run ----

void InstallerWindow::AppendToLog(const QByteArray& bytes) const {
  if (installLogPath_.isEmpty()) return;
  QFile log(installLogPath_);
  if (log.open(QIODevice::WriteOnly | QIODevice::Append)) log.write(bytes);
}

void InstallerWindow::Refuse(const QString& message) {
  // Only the folders this run created go, deepest first, and only while they are empty.
  for (auto it = createdFolders_.crbegin(); it != createdFolders_.crend(); ++it) {
    QDir().rmdir(*it);
  }
  createdFolders_.clear();
  if (unattended_) {
    WriteLine(stderr, message);
    QCoreApplication::exit(1);
    return;
  }
  statusLabel_->setText(message);
  QMessageBox::warning(this, windowTitle(), message, QMessageBox::Ok);
}

void InstallerWindow::StartInstall() {
  imagePath_ = imageEdit_->text().trimmed();
  installDir_ = QDir::cleanPath(QFileInfo(installPathEdit_->text().trimmed()).absoluteFilePath());
  ComposeSettingsBlock();

  QString error;
  if (!LocatePayload(&error)) return Refuse(error);

  const QDir install(installDir_);
  const bool extracted = QFileInfo::exists(install.filePath(QStringLiteral("game/default.xex")));
  if (!extracted) {
    if (imagePath_.isEmpty()) return Refuse(tr("Select the game's disc image first."));
    const QFileInfo image(imagePath_);
    if (!image.exists()) return Refuse(tr("The disc image %1 does not exist.").arg(imagePath_));
    if (!image.isFile()) return Refuse(tr("The disc image %1 is not a file.").arg(imagePath_));
  }
  createdFolders_ = MissingFolders(installDir_);
  if (!QDir().mkpath(installDir_)) return Refuse(tr("Cannot create %1.").arg(installDir_));
  {
    QFile test(install.filePath(QStringLiteral(".morvane-write-test")));
    if (!test.open(QIODevice::WriteOnly)) {
      return Refuse(
          tr("Cannot write into %1 (%2). Run the installer as administrator, choose another "
             "folder, or allow the installer in your antivirus (Windows Security: Ransomware "
             "protection > Controlled folder access).")
              .arg(installDir_, test.errorString()));
    }
    test.close();
    test.remove();
  }
  if (!extracted && !HasDiscDigests()) return Refuse(NoDigestsText());
  createdFolders_.clear();
  installLogPath_ = install.filePath(QStringLiteral("install.log"));
  QFile::remove(installLogPath_);

  steps_.clear();
  if (!extracted) {
    steps_.append({tr("Extracting the disc image"), 30, [this] { RunExtraction(); }});
  }
  steps_.append({tr("Copying the game"), 3, [this] { RunCopy(); }});
  steps_.append({tr("Writing the settings"), 1, [this] {
                   QDir().mkpath(QDir(installDir_).filePath(QStringLiteral("game/mods")));
                   StepFinished(WriteSettings());
                 }});
  if (createShortcuts_) {
    steps_.append({tr("Creating the shortcuts"), 1, [this] { StepFinished(CreateShortcuts()); }});
  }

  currentStep_ = 0;
  doneWeight_ = 0;
  totalWeight_ = 0;
  for (const InstallStep& step : steps_) totalWeight_ += step.weight;
  progressBar_->setValue(0);
  EnableInputs(false);
  RunNextStep();
}

void InstallerWindow::SetStepProgress(double fraction) {
  if (currentStep_ >= steps_.size()) return;
  progressBar_->setValue(ProgressValue(doneWeight_, steps_[currentStep_].weight, fraction,
                                       totalWeight_, progressBar_->maximum()));
}

void InstallerWindow::RunNextStep() {
  if (currentStep_ < steps_.size()) {
    const InstallStep& step = steps_[currentStep_];
    SetStatus(step.title + QStringLiteral("..."));
    SetStepProgress(0);
    step.run();
    return;
  }
  progressBar_->setValue(progressBar_->maximum());
  SetStatus(
      tr("Installed. Start Skarvel Kalbrun from Launchpad or from Applications in your home "
         "folder."));
  EnableInputs(true);
  if (unattended_) QCoreApplication::exit(0);
}

void InstallerWindow::StepFinished(const QString& error) {
  if (currentStep_ >= steps_.size()) return;
  if (error.isEmpty()) {
    doneWeight_ += steps_[currentStep_].weight;
    ++currentStep_;
    RunNextStep();
    return;
  }
  QString status = tr("%1 failed: %2").arg(steps_[currentStep_].title, error);
  if (!installLogPath_.isEmpty()) status += tr("\nFull output: %1").arg(installLogPath_);
  SetStatus(status);
  EnableInputs(true);
  if (unattended_) {
    QCoreApplication::exit(1);
  } else {
    QMessageBox::critical(this, windowTitle(), statusLabel_->text(), QMessageBox::Ok);
  }
}

void InstallerWindow::RunProcess(const QString& program, const QStringList& arguments,
                                 std::function<void(const QString&)> onLine,
                                 const QString& workingFolder) {
  auto* process = new QProcess(this);
  process_ = process;
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->setProcessEnvironment(ChildEnvironment(QProcessEnvironment::systemEnvironment()));
  AppendToLog(
      QStringLiteral("\n$ %1 %2\n").arg(program, arguments.join(QLatin1Char(' '))).toUtf8());
  if (!workingFolder.isEmpty()) process->setWorkingDirectory(workingFolder);

  auto lines = std::make_shared<LineSplitter>();
  auto decoder = std::make_shared<QStringDecoder>(QStringDecoder::Utf8);
  connect(process, &QProcess::readyRead, this, [this, process, lines, decoder, onLine] {
    const QByteArray bytes = process->readAll();
    AppendToLog(bytes);
    for (const QString& line : lines->Feed(decoder->decode(bytes))) onLine(line);
  });
  connect(process, &QProcess::finished, this,
          [this, process, lines](int exitCode, QProcess::ExitStatus status) {
            process->deleteLater();
            if (process_ == process) process_ = nullptr;
            if (exitCode != 0 || status == QProcess::CrashExit) {
              StepFinished(lines->lastNonEmpty().isEmpty() ? tr("exit code %1").arg(exitCode)
                                                           : lines->lastNonEmpty());
            } else {
              StepFinished(QString());
            }
          });
  connect(process, &QProcess::errorOccurred, this,
          [this, process, program](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart || process_ != process) return;
            process->deleteLater();
            process_ = nullptr;
            StepFinished(tr("could not start %1").arg(program));
          });
  process->start(program, arguments);
}

void InstallerWindow::RunInBackground(std::function<QString(std::function<void(double)>)> work) {
  auto* watcher = new QFutureWatcher<QString>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
    const QString result = watcher->result();
    watcher->deleteLater();
    StepFinished(result);
  });
  std::function<void(double)> progress = [this](double fraction) {
    QMetaObject::invokeMethod(
        this, [this, fraction] { SetStepProgress(fraction); }, Qt::QueuedConnection);
  };
  background_ = QtConcurrent::run(QThreadPool::globalInstance(),
                                  [work = std::move(work), progress] { return work(progress); });
  watcher->setFuture(background_);
}

void InstallerWindow::RunExtraction() {
  const QString program = QDir(payloadDir_).filePath(QStringLiteral("tools/imagedig"));
  if (!QFileInfo::exists(program)) return StepFinished(tr("%1 is missing").arg(program));
  auto progress = std::make_shared<ExtractionProgress>(build_.discDigestSecond);
  QStringList arguments;
  for (const QString& digest : {build_.discDigestFirst, build_.discDigestSecond}) {
    if (!digest.isEmpty()) arguments << QStringLiteral("--sha256") << digest;
  }
  arguments << imagePath_ << QDir(installDir_).filePath(QStringLiteral("game"));
  RunProcess(
      program, arguments,
      [this, progress](const QString& line) {
        if (auto update = progress->Line(line)) {
          SetStepProgress(update->fraction);
          SetStatus(update->status);
        }
      },
      QString());
}

void InstallerWindow::RunCopy() {
  const bool american = IsUsGame(QDir(installDir_).filePath(QStringLiteral("game")));
  AppendToLog(QStringLiteral("\ncopying the game built for the %1 release\n")
                  .arg(american ? QStringLiteral("American") : QStringLiteral("European"))
                  .toUtf8());
  RunInBackground([payload = payloadDir_, install = installDir_,
                   digest = build_.usXexDigest](std::function<void(double)> progress) {
    return morvane::installer::CopyRuntime(payload, install, digest, progress);
  });
}
