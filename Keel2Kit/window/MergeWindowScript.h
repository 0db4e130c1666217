#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace vantry {

class GitMergeToolWindowController;

// What the application's end-to-end tests and benchmarks do in a merge
// window of a separate process: the comma-separated steps named by
// kEnvironment, run in order once the loaded window has painted, one per
// turn of the event loop. Steps: chooseAllFromLeft, chooseAllFromRight,
// nextConflict, save, close, and answer:N (press button N of the alert the
// window shows, waiting for one to appear). Nothing runs while the variable
// is unset, and an unknown step ends the script. Main thread only.
class MergeWindowScript : public QObject {
  Q_OBJECT

 public:
  static inline constexpr char kEnvironment[] = "VANTRY_MERGE_ACTIONS";

  // Starts the script for the window unless it ran for it already.
  static void runIfRequested(GitMergeToolWindowController& controller);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MergeWindowScript(GitMergeToolWindowController& controller, QStringList steps);

  void scheduleNext();
  // Whether the step is done; false keeps it for another try.
  bool perform(const QString& step);

  QPointer<GitMergeToolWindowController> m_controller;
  QStringList m_steps;
  int m_attempts = 0;
};

}  // namespace vantry
