#include "payload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "settings_io.h"

namespace morvane::installer {

QStringList PayloadCandidates(const QString& appDir) {
  QStringList candidates;
  const QString fromEnv = qEnvironmentVariable("MORVANE_PAYLOAD");
  if (!fromEnv.isEmpty()) candidates << fromEnv;
  const QDir dir(appDir);
  candidates << dir.filePath(QStringLiteral("payload"))
             << dir.filePath(QStringLiteral("../share/morvane/payload"))
             << dir.filePath(QStringLiteral("../Resources/payload"));
  return candidates;
}

QString FindPayload(const QStringList& candidates, QString* error) {
  for (const QString& candidate : candidates) {
    if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("bin/skarvel_eu")))) {
      return QDir::cleanPath(QFileInfo(candidate).absoluteFilePath());
    }
  }
  *error = Tr("The game files that come with the installer were not found (looked in %1).")
               .arg(candidates.join(QStringLiteral(", ")));
  return {};
}

bool IsUsGame(const QString& gameFolder, const QString& usDigest) {
  if (usDigest.isEmpty()) return false;
  QFile file(QDir(gameFolder).filePath(QStringLiteral("default.xex")));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return false;
  return QString::fromLatin1(hash.result().toHex()) == usDigest;
}

QString CopyRuntime(const QString& payloadDir, const QString& installDir, const QString& usDigest,
                    const std::function<void(double)>& progress) {
  const QDir source(QDir(payloadDir).filePath(QStringLiteral("bin")));
  const QDir target(QDir(installDir).filePath(QStringLiteral("bin")));
  const bool american = IsUsGame(QDir(installDir).filePath(QStringLiteral("game")), usDigest);
  const QString chosen =
      source.filePath(american ? QStringLiteral("skarvel_us") : QStringLiteral("skarvel_eu"));
  if (american && !QFileInfo::exists(chosen)) {
    return Tr("the disc is the American release, and this installer carries the game built for "
              "the European one only (%1 is missing)")
        .arg(chosen);
  }

  QStringList entries;
  QDirIterator it(source.path(), QDir::Files | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) entries << source.relativeFilePath(it.next());
  if (entries.isEmpty()) return Tr("%1 is empty").arg(source.absolutePath());

  const QString cannotCreate = Tr("cannot create directories in %1").arg(installDir);
  for (qsizetype i = 0; i < entries.size(); ++i) {
    const QString& path = entries[i];
    if (path == QLatin1String("skarvel_eu") || path == QLatin1String("skarvel_us")) continue;
    const QString to = target.filePath(path);
    if (!QDir().mkpath(QFileInfo(to).path())) return cannotCreate;
    if (QString error = CopyReplacing(source.filePath(path), to); !error.isEmpty()) return error;
    if (progress) progress(static_cast<double>(i + 1) / static_cast<double>(entries.size()));
  }
  if (!QDir().mkpath(target.path())) return cannotCreate;
  return CopyReplacing(chosen, target.filePath(QStringLiteral("skarvel")));
}

}  // namespace morvane::installer
