#include "installer_main.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QTimer>
#include <cstring>

#include "game_icon.h"
#include "installer_window.h"

static void InitInstallerResources() { Q_INIT_RESOURCE(installer); }

namespace morvane::installer {

int InstallerMain(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--make-icon") == 0) {
    QCoreApplication app(argc, argv);
    return MakeIconCommand(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
  }

  QApplication app(argc, argv);
  InitInstallerResources();
  QApplication::setApplicationName(QStringLiteral("morvane-installer"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/morvane.png")));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      InstallerWindow::tr("Installs Skarvel Kalbrun (Morvane) from a disc image."));
  parser.addHelpOption();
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
  parser.process(app);

  InstallerWindow window;
  if (parser.isSet(path)) {
    QTimer::singleShot(0, &window, [&] {
      window.InstallUnattended(parser.value(iso), parser.value(path), parser.isSet(bloom),
                               parser.isSet(blur), parser.isSet(xenos), !parser.isSet(noShortcuts));
    });
  } else {
    window.show();
  }
  return app.exec();
}

}  // namespace morvane::installer
