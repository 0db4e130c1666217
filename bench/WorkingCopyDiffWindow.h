#pragma once

#include "bench/RepositoryDiffWindow.h"

#include "GitCore/diff/Delta.h"
#include "GitKit/document/LocalChangesDiffTextViewController.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {
class HighlightTransport;
class LocalChangesDiffManager;
class LocalChangesDiffResult;
}  // namespace vantry

namespace vantry::bench {

// A repository window that shows the working copy's changes of a folder
// through the document's client of the real working-copy diff service, in
// the application's view controller and its container. Made ready to
// measure: the client has had its first answer (so the service runs and
// has read the repository once), the document has read its history, the
// answer was let go and the view shows no diff, built by nothing yet.
class WorkingCopyDiffWindow {
 public:
  using Clock = std::chrono::steady_clock;

  // With `probed`, a paint probe watches the view's text.
  WorkingCopyDiffWindow(const QString& folder, bool probed, HighlightTransport& transport);

  struct Timing {
    Clock::duration firstPaint;
    Clock::duration whole;  // the whole diff in the text, painted
  };
  // Asks the client for the diff, as a change of the repository does, and
  // waits until the text holds all that the view shows of it. With a probe, the time to
  // the first paint too. None when it did not come.
  std::optional<Timing> request();

  // Publishes `result` as the client's, as an answer of the service is.
  void publish(std::shared_ptr<const LocalChangesDiffResult> result);
  // Whether the text holds all that the view shows of the client's result:
  // an update that began once the result was there has ended.
  bool isWhole() const;

  // The client's first answer, which it let go of.
  const std::vector<Delta>& firstAnswer() const { return m_firstAnswer; }
  LocalChangesDiffTextViewController& controller() const { return *m_controller; }
  LocalChangesDiffManager& client() const { return *m_client; }
  RepositoryDiffWindow& window() { return m_window; }

 private:
  RepositoryDiffWindow m_window;
  std::shared_ptr<LocalChangesDiffManager> m_client;
  std::shared_ptr<LocalChangesDiffTextViewController> m_controller;
  std::vector<Delta> m_firstAnswer;
  bool m_resultUpdateBegan = false;
  // Ends the watch on the view's updates with the window.
  QObject m_watch;
};

}  // namespace vantry::bench
