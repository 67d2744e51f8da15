// The pieces of an install run that do not need the window: steps, progress arithmetic, the
// child's output split into lines, the extractor's progress lines and the child's environment.
#pragma once

#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace morvane::installer {

struct InstallStep {
  QString title;              // shown in the status line and in failure messages
  int weight = 0;             // share of the progress bar
  std::function<void()> run;  // starts the step; it reports its end to the window
};

// The bar's value while a step of weight `weight` is `fraction` done (clamped to 0..1), after
// steps of `doneWeight` in total of `totalWeight` have finished.
int ProgressValue(int doneWeight, int weight, double fraction, int totalWeight, int maximum);

// Joins a child's output into lines: a line ends at a carriage return or a line feed.
class LineSplitter {
 public:
  // Adds output; returns the lines it completed, empty ones included.
  QStringList Feed(const QString& text);
  // The last complete line that was not blank, trimmed.
  const QString& lastNonEmpty() const { return lastNonEmpty_; }

 private:
  QString pending_;
  QString lastNonEmpty_;
};

// Turns the extractor's output lines into progress of the extraction step: the digest check
// fills the first half, the files written the second.
class ExtractionProgress {
 public:
  static constexpr int kFirstReleaseFiles = 832;
  static constexpr int kSecondReleaseFiles = 803;

  explicit ExtractionProgress(QString secondDigest);

  struct Update {
    double fraction = 0;
    QString status;
  };
  // The progress a line reports, if any.
  std::optional<Update> Line(const QString& line);
  int expectedFiles() const { return expected_; }

 private:
  QString secondDigest_;
  int expected_ = kFirstReleaseFiles;
  QRegularExpression checking_{QStringLiteral("checking the image:\\s*(\\d+)%")};
  QRegularExpression written_{QStringLiteral("files written:\\s*(\\d+)")};
};

// The environment for a child: ours without the variables that would make it load our
// libraries or plugins.
QProcessEnvironment ChildEnvironment(const QProcessEnvironment& own);

}  // namespace morvane::installer
