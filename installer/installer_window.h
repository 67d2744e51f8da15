// The installer's window: every setting written to morvane.conf, the key bindings, the state of
// the install folder, and the run of the install steps with one progress bar.
#pragma once

#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "build_settings.h"
#include "install_steps.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProcess;
class QProgressBar;
class QPushButton;

namespace morvane::installer {
class KeyEdit;
}

class InstallerWindow : public QWidget {
  Q_OBJECT

 public:
  explicit InstallerWindow(QWidget* parent = nullptr);
  explicit InstallerWindow(morvane::installer::BuildSettings build, QWidget* parent = nullptr);
  ~InstallerWindow() override;

  // Unattended mode: fills the form from the command line and starts the install; the event
  // loop then ends with exit status 0 (installed) or 1 (refused or failed).
  void InstallUnattended(const QString& image, const QString& path, bool bloom, bool blur,
                         bool xenos, bool shortcuts);

  void StartInstall();
  void RefreshInstallState();
  void SetStatus(const QString& text);
  void SetBusy(bool busy);
  // Puts a disc image into the image field (the window mode's --iso).
  void SetImagePath(const QString& image);
  void StepFinished(const QString& error);
  void SetStepProgress(double fraction);

  // Reads an existing morvane.conf into the form.
  void LoadSettings(const QString& path);
  // Fixes the choices of a run: the bloom, blur and renderer values and the settings block.
  void ComposeSettingsBlock();
  // Writes morvane.conf into the install folder and copies the launcher; empty on success.
  QString WriteSettings();
  // Finds the payload folder; false with `error` set when there is none.
  bool LocatePayload(QString* error);
  bool IsUsGame(const QString& gameFolder) const;
  QString CopyRuntime(const std::function<void(double)>& progress) const;
  // Creates the application bundle; empty on success.
  QString CreateShortcuts();

  const QList<morvane::installer::InstallStep>& steps() const { return steps_; }
  int totalWeight() const { return totalWeight_; }
  const QString& settingsBlock() const { return settingsBlock_; }
  const QString& payloadDir() const { return payloadDir_; }

 private:
  QWidget* BuildInstallTab();
  QWidget* BuildNetworkTab();
  QWidget* BuildControlsTab();
  void BrowseImage();
  void BrowseInstallPath();
  void BrowseLogFolder();
  void RefreshNetworkState();
  void TakeKeyFromOthers(morvane::installer::KeyEdit* chosen, const QString& key);
  void MarkKeyConflicts();
  // Refuses the run: the message in the status line and a warning box (window mode) or on
  // standard error (unattended mode); the folders the run created are removed again.
  void Refuse(const QString& message);
  // Whether the build knows an accepted disc image; without, no disc can be installed from.
  bool HasDiscDigests() const;
  static QString NoDigestsText();
  void RunNextStep();
  void RunProcess(const QString& program, const QStringList& arguments,
                  std::function<void(const QString&)> onLine, const QString& workingFolder);
  void RunInBackground(std::function<QString(std::function<void(double)>)> work);
  void RunExtraction();
  void RunCopy();
  void EnableInputs(bool enabled);
  void AppendToLog(const QByteArray& bytes) const;
  QString ServerTooltip() const;

  morvane::installer::BuildSettings build_;

  QLineEdit* imageEdit_ = nullptr;
  QCheckBox* bloomBox_ = nullptr;
  QCheckBox* blurBox_ = nullptr;
  QCheckBox* xenosBox_ = nullptr;
  QLineEdit* gamertagEdit_ = nullptr;
  QCheckBox* localMultiplayerBox_ = nullptr;
  QLineEdit* serverEdit_ = nullptr;
  QLabel* networkNote_ = nullptr;
  bool savedLocalMultiplayer_ = false;
  QComboBox* languageBox_ = nullptr;
  QCheckBox* windowedBox_ = nullptr;
  QCheckBox* keep169Box_ = nullptr;
  QCheckBox* debugBox_ = nullptr;
  QCheckBox* portableBox_ = nullptr;
  QLineEdit* logPathEdit_ = nullptr;
  QString keptDebugLines_;
  QCheckBox* asyncPresentBox_ = nullptr;
  QCheckBox* earlySubmitBox_ = nullptr;
  QCheckBox* packedVerticesBox_ = nullptr;
  QCheckBox* cullingBox_ = nullptr;
  QCheckBox* reflectionSplitBox_ = nullptr;
  QComboBox* resolutionBox_ = nullptr;
  QLineEdit* customResolutionEdit_ = nullptr;
  QComboBox* anisotropyBox_ = nullptr;
  QComboBox* colourGradeBox_ = nullptr;
  QComboBox* aaBox_ = nullptr;
  QComboBox* sharpenBox_ = nullptr;
  QComboBox* powerModeBox_ = nullptr;
  QCheckBox* fpsCounterBox_ = nullptr;
  QCheckBox* fps30Box_ = nullptr;
  QCheckBox* frameGenerationBox_ = nullptr;
  QCheckBox* smoothCrashBox_ = nullptr;
  QString spinLeadMs_ = QStringLiteral("8");
  QString menuVideo_ = QStringLiteral("zoom");
  QString musicDir_;
  QString recursiveScan_ = QStringLiteral("false");
  QCheckBox* keyboardBox_ = nullptr;
  QList<QPair<QString, morvane::installer::KeyEdit*>> keyBindings_;
  QLineEdit* installPathEdit_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QLabel* statusLabel_ = nullptr;
  QPushButton* installButton_ = nullptr;

  QList<morvane::installer::InstallStep> steps_;
  int currentStep_ = 0;
  int doneWeight_ = 0;
  int totalWeight_ = 1;
  QProcess* process_ = nullptr;
  QFuture<QString> background_;
  QString imagePath_;
  QString installDir_;
  QString payloadDir_;
  bool writeBloom_ = false;
  bool writeBlur_ = false;
  bool writeXenos_ = false;
  QString settingsBlock_;
  bool createShortcuts_ = true;
  QString installLogPath_;
  bool unattended_ = false;
  QString lastLoadedFolder_;
  QStringList createdFolders_;  // made by the run being started, outermost first
};
