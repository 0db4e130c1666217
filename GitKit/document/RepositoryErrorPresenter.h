#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace vantry {

class LibGitError;
class RepositoryDocument;

// How a repository document tells the user of errors and alerts: a
// displayable error as a warning sheet on its repository window (or a modal
// alert), any other through the document's standard presentation after it
// was reported. Owned by the document it tells for.
class RepositoryErrorPresenter {
 public:
  explicit RepositoryErrorPresenter(RepositoryDocument& document) : m_document(document) {}

  // Any thread. On the main thread the alert is shown before the call
  // returns; from another the call returns at once and the alert is shown
  // when the main thread gets to it, unless the document is gone by then.
  // `title` is the caller's for a displayable error.
  void present(const std::exception_ptr& error, const std::optional<QString>& title = std::nullopt);
  // A plain alert with no buttons of its own. Any thread, as present().
  void showAlert(const QString& title, const std::optional<QString>& message);
  // The damage that cut the history short, with libgit2's account of it;
  // every load meets the same damage again, so each account is told once.
  // Nothing is told once the document is closed: a load still under way
  // then may meet a repository removed since. Main thread.
  void historyCouldNotBeRead(const LibGitError& error);
  void documentClosed() { m_closed = true; }

 private:
  // Runs `body` at once on the main thread, else posts it there.
  void onMain(std::function<void()> body);
  void presentDisplayable(const std::exception_ptr& error, const std::optional<QString>& title);
  void presentOtherError(const std::exception_ptr& error);
  // Once the opened repository's git folder is gone (moved or deleted),
  // every read of it fails with libgit2's account of a missing part; the
  // user is told instead, once, that the repository is no longer there.
  // Answers whether it is gone. Main thread.
  bool tellsRepositoryGone();

  RepositoryDocument& m_document;
  std::optional<QString> m_historyDamageTold;
  bool m_goneTold = false;
  bool m_closed = false;
};

}  // namespace vantry
