#include "install_steps.h"

#include <algorithm>
#include <utility>

#include "settings_io.h"

namespace morvane::installer {

int ProgressValue(int doneWeight, int weight, double fraction, int totalWeight, int maximum) {
  fraction = std::clamp(fraction, 0.0, 1.0);
  const double value =
      (doneWeight + weight * fraction) * maximum / static_cast<double>(std::max(totalWeight, 1));
  return static_cast<int>(value);
}

QStringList LineSplitter::Feed(const QString& text) {
  pending_ += text;
  static const QRegularExpression kBreak(QStringLiteral("[\r\n]"));
  QStringList pieces = pending_.split(kBreak);
  pending_ = pieces.takeLast();
  for (const QString& piece : pieces) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) lastNonEmpty_ = trimmed;
  }
  return pieces;
}

ExtractionProgress::ExtractionProgress(QString secondDigest)
    : secondDigest_(std::move(secondDigest)) {}

std::optional<ExtractionProgress::Update> ExtractionProgress::Line(const QString& line) {
  if (auto match = checking_.match(line); match.hasMatch()) {
    bool ok = false;
    int n = match.captured(1).toInt(&ok);
    if (!ok) n = 0;
    return Update{n / 200.0, Tr("Checking the disc image: %1%").arg(match.captured(1))};
  }
  if (!secondDigest_.isEmpty() && line.contains(secondDigest_)) {
    expected_ = kSecondReleaseFiles;
    return std::nullopt;
  }
  if (auto match = written_.match(line); match.hasMatch()) {
    bool ok = false;
    int n = match.captured(1).toInt(&ok);
    if (!ok) n = 0;
    const double fraction = 0.5 + std::min(n, expected_) / (2.0 * expected_);
    return Update{fraction, Tr("Extracting: %1 of %2 files").arg(n).arg(expected_)};
  }
  return std::nullopt;
}

QProcessEnvironment ChildEnvironment(const QProcessEnvironment& own) {
  QProcessEnvironment env = own;
  for (const char* name : {"LD_LIBRARY_PATH", "LD_PRELOAD", "QT_PLUGIN_PATH", "QML2_IMPORT_PATH",
                           "QT_QPA_PLATFORM_PLUGIN_PATH", "PYTHONHOME", "PYTHONPATH"}) {
    env.remove(QString::fromLatin1(name));
  }
  if (own.contains(QStringLiteral("APPIMAGE_ORIGINAL_LD_LIBRARY_PATH"))) {
    env.insert(QStringLiteral("LD_LIBRARY_PATH"),
               own.value(QStringLiteral("APPIMAGE_ORIGINAL_LD_LIBRARY_PATH")));
  }
  return env;
}

}  // namespace morvane::installer
