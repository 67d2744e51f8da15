// The installer's payload (the port's programs beside the installer) and the copy of the game
// program into the install folder.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace morvane::installer {

// Folders that may hold the payload, in the order they are tried: $MORVANE_PAYLOAD when set,
// then "payload", "../share/morvane/payload" and "../Resources/payload" beside `appDir`.
QStringList PayloadCandidates(const QString& appDir);

// The first candidate holding "bin/skarvel_eu", as an absolute path; or an empty text with
// `error` set.
QString FindPayload(const QStringList& candidates, QString* error);

// Whether "default.xex" in `gameFolder` is the American release's. False when the file cannot
// be read or no digest is known.
bool IsUsGame(const QString& gameFolder, const QString& usDigest);

// Copies the payload's "bin" into the install folder with the build for the disc's release as
// "bin/skarvel". Empty on success, else the message. Safe to run on a pool thread; `progress`
// gets the fraction done.
QString CopyRuntime(const QString& payloadDir, const QString& installDir, const QString& usDigest,
                    const std::function<void(double)>& progress);

}  // namespace morvane::installer
