#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform::ui {
class DocumentController;
}

namespace vantry::app {

// When the application ends. The user's Quit closes every document as
// closing its windows would, asking first about what is not saved; a Cancel
// stops the quit, and the documents not closed by then stay open. Without a
// Quit the application ends by itself once its last window has closed,
// unless a git mergetool or difftool session still waits on it: such a
// session keeps it running even with no window, until the session ends.
// Main thread only.
class ApplicationTermination : public QObject {
  Q_OBJECT

 public:
  // `end` ends the application; it runs once at most.
  ApplicationTermination(platform::ui::DocumentController& documents, std::function<void()> end,
                         QObject* parent = nullptr);

  // The Quit command. Returns before the documents' questions are answered.
  void quit();
  // From a Quit until it ends the application or is cancelled.
  bool isQuitting() const { return m_quitting; }

  // Whether a window of the application's own shows: a top-level window,
  // not a dialog of another window, a menu, a tool window or a tooltip.
  static bool windowShows();
  // Whether an open document carries a git mergetool session whose tool
  // still waits for its outcome, or a git difftool session, whose later
  // runs hand their files to the document that holds it.
  bool sessionWaits() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void closeNextDocument();
  // Once the events of this turn are done, so that a window that replaces
  // another (a document's window for the welcome window) shows first.
  void checkLater();
  void endIfNothingRemains();
  void end();

  platform::ui::DocumentController& m_documents;
  std::function<void()> m_end;
  bool m_quitting = false;
  bool m_ended = false;
  bool m_checkPending = false;
  // A tool's wait ends with its process, which tells nobody: while only
  // sessions keep the application, they are looked at again now and then.
  QTimer m_sessionCheck;
};

}  // namespace vantry::app
