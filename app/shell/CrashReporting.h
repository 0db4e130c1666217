#pragma once

#include "app/shell/FeedbackWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace vantry::app {

// The crash reporter of the running application: it keeps the trail for a
// report should this run die, and a report the previous run left is
// counted and its user asked what happened. Main thread only.
class CrashReporting : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Where this run's crash report is written should it die.
  static QString reportPath();

  // Once a launch: starts keeping the trail, and asks about the previous
  // run's report, if any, once the first windows are up.
  void start();
  // The after-crash prompt while it is open.
  FeedbackWindow* prompt() const { return m_prompt; }

 private:
  void askAboutCrash(const QString& report);

  QPointer<FeedbackWindow> m_prompt;  // deletes itself when closed
};

}  // namespace vantry::app
