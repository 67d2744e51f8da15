#include "native_paths.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace morvane::installer {

namespace {

QMutex g_mutex;
// Each link's name as text, with the bytes of the path it stands for.
QList<QPair<QString, QByteArray>> g_links;

}  // namespace

NativePaths::~NativePaths() {
#if defined(Q_OS_UNIX)
  {
    QMutexLocker lock(&g_mutex);
    g_links.clear();
  }
  for (const QByteArray& link : links_) ::unlink(link.constData());
  if (!folder_.isEmpty()) ::rmdir(folder_.constData());
  if (!keepCreated_) {
    for (auto it = created_.crbegin(); it != created_.crend(); ++it) ::rmdir(it->constData());
  }
#endif
}

QString NativePaths::Usable(const QByteArray& native, bool folder) {
  const QString text = QFile::decodeName(native);
#if defined(Q_OS_UNIX)
  if (native.isEmpty() || QFile::encodeName(text) == native) return text;
  QByteArray absolute = native;
  if (!absolute.startsWith('/')) {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) return text;
    absolute = QByteArray(cwd) + '/' + native;
    std::free(cwd);
  }
  if (folder) {
    // Make the missing folders from the outermost in, remembering each.
    QList<QByteArray> parts = absolute.split('/');
    QByteArray path;
    for (const QByteArray& part : parts) {
      if (part.isEmpty()) continue;
      path += '/' + part;
      struct stat info;
      if (::stat(path.constData(), &info) == 0) continue;
      if (::mkdir(path.constData(), 0777) != 0) break;
      created_.append(path);
    }
  }
  if (folder_.isEmpty()) {
    QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/morvane-installer-XXXXXX";
    if (!::mkdtemp(pattern.data())) return text;
    folder_ = pattern;
  }
  const QByteArray link = folder_ + "/path" + QByteArray::number(links_.size() + 1);
  if (::symlink(absolute.constData(), link.constData()) != 0) return text;
  links_.append(link);
  const QString linkText = QFile::decodeName(link);
  QMutexLocker lock(&g_mutex);
  g_links.append({linkText, absolute});
  return linkText;
#else
  (void)folder;
  return text;
#endif
}

QByteArray NativePaths::Native(const QString& path) {
  QMutexLocker lock(&g_mutex);
  for (const auto& [link, target] : g_links) {
    if (path == link) return target;
    if (path.startsWith(link + QLatin1Char('/'))) {
      return target + QFile::encodeName(path.mid(link.size()));
    }
  }
  return QFile::encodeName(path);
}

bool RawOptionValue(int argc, char** argv, const char* name, QByteArray* value) {
  const QByteArray option = QByteArray("--") + name;
  bool found = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray arg(argv[i]);
    if (arg == "--") break;
    if (arg == option && i + 1 < argc) {
      *value = QByteArray(argv[++i]);
      found = true;
    } else if (arg.startsWith(option + '=')) {
      *value = arg.mid(option.size() + 1);
      found = true;
    }
  }
  return found;
}

}  // namespace morvane::installer
