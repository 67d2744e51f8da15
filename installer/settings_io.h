// The settings file as the installer writes it, and the file operations the install steps share.
#pragma once

#include <QCoreApplication>
#include <QString>

namespace morvane::installer {

// Every text a user sees goes through the translation lookup in the window's context.
inline QString Tr(const char* text) { return QCoreApplication::translate("InstallerWindow", text); }

// The heading above the lines of an existing file that the installer keeps on update.
inline constexpr const char* kKeptMarker =
    "# Kept as they were: set in the game's menu, or by hand";

// The key of a settings line; empty for a blank, comment or malformed line.
QString KeyOfLine(const QString& line);

// The whole file text: `own` (the installer's header and block), then, under the marker, every
// line of the existing file at `existingPath` whose key `own` does not write, in file order.
// An existing file that cannot be read keeps nothing.
QString ComposeSettingsFile(const QString& own, const QString& existingPath);

// Writes `text` as UTF-8 through a temporary file in the same folder that replaces `path` only
// when it is complete, so the file is never left half-written. On failure returns false and
// LastWriteError() tells why.
bool WriteTextFile(const QString& path, const QString& text, bool executable);
// The same for bytes as they are.
bool WriteBytesFile(const QString& path, const QByteArray& bytes, bool executable);
QString LastWriteError();

// Deletes `to`, copies `from` there and gives it the permissions of `from`. Empty on success,
// else the message to show.
QString CopyReplacing(const QString& from, const QString& to);

}  // namespace morvane::installer
