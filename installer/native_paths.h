// Command-line paths whose bytes are not UTF-8. Qt holds a file name as Unicode text and hands it
// to the system as UTF-8, so such a name has no text that reaches it; the installer reaches it
// through a symbolic link with a UTF-8 name in a private folder that lives as long as the program.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace morvane::installer {

class NativePaths {
 public:
  NativePaths() = default;
  // Removes the links (never what they point at) and their folder; without keepCreated(), also
  // the folders made for a link that are still empty.
  ~NativePaths();
  NativePaths(const NativePaths&) = delete;
  NativePaths& operator=(const NativePaths&) = delete;

  // A path as the installer's file operations can use it: the text of `native` when it is UTF-8,
  // else a link to it. With `folder`, a missing folder is made first (with its parents), since a
  // link to a folder that does not exist cannot be created through. Empty stays empty.
  QString Usable(const QByteArray& native, bool folder);
  // The install went through: the folders made for it stay.
  void keepCreated() { keepCreated_ = true; }

  // The bytes of `path` for the system: a link's name replaced by the path it stands for.
  static QByteArray Native(const QString& path);

 private:
  QByteArray folder_;
  QList<QByteArray> links_;
  QList<QByteArray> created_;  // outermost first
  bool keepCreated_ = false;
};

// The last value of a long option ("--name value" or "--name=value") in the raw command line,
// as the command-line parser reads it; false when it is not there.
bool RawOptionValue(int argc, char** argv, const char* name, QByteArray* value);

}  // namespace morvane::installer
