#pragma once

#include "platform/CancellationToken.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace vantry {

class DiffToolViewController;
class Keel2AttributedStringsProvider;

// The load of one file pair into a difftool view: a file the repository
// takes for binary gets the binary presentation; otherwise the document's
// comparison fills the panes, one pane for a file added or deleted, and no
// comparison shows "No Differences". The compare view's loading indicator
// is turned off when the load ends. A cancelled load leaves the view and
// the indicator to the load that replaced it, and its engine stops: the
// load's token is current while the document starts the comparison, which
// takes it to the pool; a view that goes cancels it too. Runs on the main
// thread, on a later turn of the main queue than its start.
class DiffToolLoadTask : public std::enable_shared_from_this<DiffToolLoadTask> {
 public:
  // Starts the load of `relativePath`; the view is not held.
  static std::shared_ptr<DiffToolLoadTask> start(DiffToolViewController& controller, QString relativePath);
  ~DiffToolLoadTask();
  DiffToolLoadTask(const DiffToolLoadTask&) = delete;
  DiffToolLoadTask& operator=(const DiffToolLoadTask&) = delete;

  const QString& relativePath() const { return m_relativePath; }
  void cancel() { m_token.cancel(); }
  bool isCancelled() const { return m_token.isCancelled(); }
  bool isFinished() const { return m_finished; }

 private:
  DiffToolLoadTask(DiffToolViewController& controller, QString relativePath);

  void run();
  void loadBinary();
  void loadText();
  void present(const std::shared_ptr<const Keel2AttributedStringsProvider>& texts);
  void finish();

  QPointer<DiffToolViewController> m_controller;
  QString m_relativePath;
  platform::CancellationToken m_token;
  // Cancels the token when the view goes; dropped with the task.
  QMetaObject::Connection m_viewGone;
  bool m_finished = false;
};

}  // namespace vantry
