#include "settings_io.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>

#include "settings_file.h"

namespace morvane::installer {

namespace {

QMutex g_errorMutex;
QString g_lastWriteError;

void SetLastWriteError(const QString& text) {
  QMutexLocker lock(&g_errorMutex);
  g_lastWriteError = text;
}

// The file's lines as UTF-8 text with the line feeds removed; false when it cannot be read.
bool ReadLines(const QString& path, QStringList* lines) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  const QByteArray bytes = file.readAll();
  *lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  if (!lines->isEmpty() && lines->last().isEmpty()) lines->removeLast();
  return true;
}

QString TrimLine(const QString& line) {
  const QByteArray utf8 = line.toUtf8();
  return QString::fromUtf8(conf::Trim(std::string_view(utf8.constData(), utf8.size())));
}

}  // namespace

QString KeyOfLine(const QString& line) {
  const QByteArray utf8 = line.toUtf8();
  auto entry = conf::ParseLine(std::string_view(utf8.constData(), utf8.size()));
  return entry ? QString::fromStdString(entry->key) : QString();
}

QString ComposeSettingsFile(const QString& own, const QString& existingPath) {
  QSet<QString> ownKeys;
  for (const QString& piece : own.split(QLatin1Char('\n'))) ownKeys.insert(KeyOfLine(piece));

  QString kept;
  QStringList lines;
  if (ReadLines(existingPath, &lines)) {
    for (const QString& line : lines) {
      const QString key = KeyOfLine(line);
      if (key.isEmpty() || ownKeys.contains(key)) continue;
      kept += TrimLine(line) + QLatin1Char('\n');
    }
  }
  QString text = own;
  if (!kept.isEmpty()) text += QLatin1String(kKeptMarker) + QLatin1Char('\n') + kept;
  return text;
}

bool WriteTextFile(const QString& path, const QString& text, bool executable) {
  return WriteBytesFile(path, text.toUtf8(), executable);
}

bool WriteBytesFile(const QString& path, const QByteArray& bytes, bool executable) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(bytes) != bytes.size() ||
      !file.commit()) {
    SetLastWriteError(file.errorString());
    return false;
  }
  if (executable) {
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner |
                                    QFileDevice::ExeUser | QFileDevice::ExeGroup |
                                    QFileDevice::ExeOther);
  }
  return true;
}

QString LastWriteError() {
  QMutexLocker lock(&g_errorMutex);
  return g_lastWriteError;
}

QString CopyReplacing(const QString& from, const QString& to) {
  QFile::remove(to);
  QFile source(from);
  if (!source.copy(to)) {
    return Tr("Could not copy %1 to %2 (%3). Close the game if it is running; a folder such as "
              "Program Files needs the installer run as administrator, or choose a folder of "
              "your own.")
        .arg(from, to, source.errorString());
  }
  QFile::setPermissions(to, QFile::permissions(from));
  return {};
}

}  // namespace morvane::installer
