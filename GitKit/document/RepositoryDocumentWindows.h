#pragma once

#include <atomic>
#include <memory>

namespace vantry {

class CommitDiffTextViewController;
class RepositoryDocument;
class RepositoryWindow;
class RepositoryWindowController;

// The repository document's side of its windows: the controllers it adds,
// the repository window among them, how many diff lines that window shows
// and the commit diff view in it. Owned by the document it serves. Main
// thread, except where a member says otherwise.
class RepositoryDocumentWindows {
 public:
  // The visible line count before a window has measured one.
  static constexpr int kDefaultMaxVisibleLineCount = 70;

  explicit RepositoryDocumentWindows(RepositoryDocument& document) : m_document(document) {}

  // Adds the controller and lets its window know its document.
  void add(std::unique_ptr<RepositoryWindowController> controller);
  // The window of the first window controller when it is a repository
  // window.
  RepositoryWindow* firstRepositoryWindow() const;
  bool isShowingSheet() const;
  // Any thread: off the main thread the last count measured on it.
  int maxVisibleLineCount() const;
  // Lets the repository window's controller choose again what it watches,
  // on a later turn of the main queue; nothing once the document is gone.
  void updateWatchingForOcclusionLater();

  // The window's commit diff view, held weakly; it sets itself when it
  // appears.
  std::shared_ptr<CommitDiffTextViewController> commitDiffTextViewController() const {
    return m_commitDiffTextViewController.lock();
  }
  void setCommitDiffTextViewController(const std::shared_ptr<CommitDiffTextViewController>& controller) {
    m_commitDiffTextViewController = controller;
  }

 private:
  RepositoryDocument& m_document;
  mutable std::atomic<int> m_maxVisibleLineCount{kDefaultMaxVisibleLineCount};
  std::weak_ptr<CommitDiffTextViewController> m_commitDiffTextViewController;
};

}  // namespace vantry
