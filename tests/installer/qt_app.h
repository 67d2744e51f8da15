// A widget application for the installer's tests, on the offscreen platform, made once.
#pragma once

#include <QByteArray>
#include <QString>

namespace morvane::installer::testing {

void EnsureApp();

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value);
  ~ScopedEnv();

 private:
  QByteArray name_;
  QByteArray old_;
  bool had_;
};

// Writes a file (creating its folder); aborts the test on failure.
void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);

}  // namespace morvane::installer::testing
