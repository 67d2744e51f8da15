#include "installer_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

#include "game_icon.h"
#include "installer_window.h"
#include "native_paths.h"

static void InitInstallerResources() { Q_INIT_RESOURCE(installer); }

namespace morvane::installer {

namespace {

// Whether a window could open here. On Linux and the other Unix systems with X11 or Wayland a
// display is named by DISPLAY or WAYLAND_DISPLAY; a platform the user chose is taken as it is.
bool HaveDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

}  // namespace

int InstallerMain(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make-icon") == 0) {
    QCoreApplication app(argc, argv);
    return MakeIconCommand(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }

  QCommandLineParser parser;
  parser.setApplicationDescription(
      InstallerWindow::tr("Installs Skarvel Kalbrun (Morvane) from a disc image."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption iso(QStringLiteral("iso"),
                               InstallerWindow::tr("Disc image to install from."),
                               InstallerWindow::tr("image"));
  const QCommandLineOption path(QStringLiteral("path"),
                                InstallerWindow::tr("Directory to install into."),
                                InstallerWindow::tr("directory"));
  const QCommandLineOption bloom(QStringLiteral("bloom"), InstallerWindow::tr("Turn bloom on."));
  const QCommandLineOption blur(QStringLiteral("blur"),
                                InstallerWindow::tr("Turn motion blur on."));
  const QCommandLineOption xenos(QStringLiteral("xenos"),
                                 InstallerWindow::tr("Draw with the Xenos backend."));
  const QCommandLineOption noShortcuts(
      QStringLiteral("no-shortcuts"),
      InstallerWindow::tr("Create no desktop shortcut or menu entry."));
  parser.addOptions({iso, path, bloom, blur, xenos, noShortcuts});

  // The mode decides the application object: help and command-line errors need no window
  // system, an unattended install builds its window without showing it, so it runs on Qt's
  // offscreen platform where there is no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
  const bool parsed = parser.parse(arguments);
  const bool helpOnly = !parsed || parser.isSet(help) || parser.isSet(QStringLiteral("help-all"));
  const bool unattended = !helpOnly && parser.isSet(path);
  if (!helpOnly && !HaveDisplay()) {
    if (!unattended) {
      std::fputs(
          "morvane-installer: no display to show the window on (neither DISPLAY nor "
          "WAYLAND_DISPLAY is set); install without a window with --path (see --help)\n",
          stderr);
      return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  std::unique_ptr<QCoreApplication> app;
  if (helpOnly) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
    InitInstallerResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.png")));
  }
  QCoreApplication::setApplicationName(QStringLiteral("morvane-installer"));
  parser.process(*app);  // help and command-line errors end the program here

  // The paths as the bytes of the command line, not as text, so that a name whose bytes are not
  // UTF-8 is still the folder or file the user named.
  NativePaths nativePaths;
  QString image = parser.value(iso);
  QString folder = parser.value(path);
  QByteArray raw;
  if (parser.isSet(iso) && RawOptionValue(argc, argv, "iso", &raw) &&
      QFile::decodeName(raw) == image) {
    image = nativePaths.Usable(raw, /*folder=*/false);
  }
  if (unattended && RawOptionValue(argc, argv, "path", &raw) && QFile::decodeName(raw) == folder) {
    folder = nativePaths.Usable(raw, /*folder=*/true);
  }

  InstallerWindow window;
  if (unattended) {
    QTimer::singleShot(0, &window, [&] {
      window.InstallUnattended(image, folder, parser.isSet(bloom), parser.isSet(blur),
                               parser.isSet(xenos), !parser.isSet(noShortcuts));
    });
  } else {
    if (parser.isSet(iso)) window.SetImagePath(image);
    window.show();
  }
  const int status = QCoreApplication::exec();
  if (status == 0) nativePaths.keepCreated();
  return status;
}

}  // namespace morvane::installer
