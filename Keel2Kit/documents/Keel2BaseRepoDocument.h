#pragma once

#include "GitKit/document/LocalChangesDiffTextContainerOwner.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchFailure.h"
#include "Keel2Kit/documents/Keel2BaseDocument.h"
#include "platform/Subscription.h"

#include <QString>

#include <memory>
#include <optional>

namespace vantry {

class DiffTextContainerViewController;
class SearchManager;
class SearchResultsPublisher;

// The document behind every window that shows a repository with its
// history sidebar and main tabs: the application's repository document and
// the file history derive from it. Its window comes from the repository
// window factory, its frame kept under the document's class name and
// grouped with the other windows of the same repository; "Open in Tab"
// opens the comparison of the two selected changesets as a document of its
// own, and the window is never saved. It keeps the one container of its
// working copy's diff, and it is what the window's commit search field
// searches for: the field's text is its history query, the field's tokens
// its source item, and the search results feed its history. Main thread.
class Keel2BaseRepoDocument : public Keel2BaseDocument,
                              public LocalChangesDiffTextContainerOwner,
                              public SearchClient {
  Q_OBJECT

 public:
  static inline const QString kOpenDiffToolInNewTabCommand = QStringLiteral("openDiffToolInNewTab");
  static inline const QString kSaveDocumentCommand = QStringLiteral("saveDocument");

  Keel2BaseRepoDocument();
  ~Keel2BaseRepoDocument() override;

  // What each subclass names itself by.
  virtual QString identifier() const = 0;

  // The container of the working copy's diff; none until the first view
  // that embeds it stored one.
  std::shared_ptr<DiffTextContainerViewController> localChangesDiffTextContainerViewController()
      const override {
    return m_localChangesDiffTextContainerViewController;
  }
  void setLocalChangesDiffTextContainerViewController(
      std::shared_ptr<DiffTextContainerViewController> container) override {
    m_localChangesDiffTextContainerViewController = std::move(container);
  }

  // Also makes the repository's commit search and the history's search.
  void setUp() override;
  // The commit search of the repository, made by setUp(); none before and
  // without a repository. Without a caches folder it keeps no index.
  const std::shared_ptr<SearchManager>& searchManager() const { return m_searchManager; }

  // --- Search client -----------------------------------------------------

  bool allowsSearchMenu() const override { return true; }
  std::optional<platform::AttributedString> historyQuery() const override {
    return Keel2BaseDocument::historyQuery();
  }
  void setHistoryQuery(std::optional<platform::AttributedString> query) override {
    Keel2BaseDocument::setHistoryQuery(std::move(query));
  }
  std::optional<SelectedSourceItem> selectedSourceItem() const override {
    return Keel2BaseDocument::selectedSourceItem();
  }
  void setSelectedSourceItem(std::optional<SelectedSourceItem> item) override {
    Keel2BaseDocument::setSelectedSourceItem(std::move(item));
  }
  // The history's search, made by setUp() from the search manager and kept;
  // none before, and none while the manager could make none.
  std::shared_ptr<SearchResultsPublisher> searcher() const override { return m_searcher; }
  std::optional<QUrl> repositoryURL() const override { return Keel2BaseDocument::repositoryURL(); }
  // The text search's progress while the history shows search results, the
  // path filter's while it shows a filtered history; made by setUp().
  std::shared_ptr<SearchProgress> searchProgress() const override { return m_searchProgress; }
  bool isFilteringCommits() const override;
  bool isTextSearchRunning() const override;
  std::optional<QString> textSearchFailure() const override;
  std::shared_ptr<void> notificationObject() override { return Keel2BaseDocument::notificationObject(); }

  // The repository window; without a registered factory the document logs
  // it and stays without a window.
  void makeWindowControllers() override;
  // The user default the window's frame is kept under: the class's own
  // name, so that each kind of repository window keeps its own frame.
  QString frameAutosaveName() const;
  // What groups the windows of one repository; none without a repository
  // folder.
  std::optional<QString> tabbingIdentifier() const;

  // Compares the two selected changesets in a new revision-diff document,
  // the file selected in the commit context preselected; with fewer than
  // two it only beeps.
  virtual void openDiffToolInNewTab();
  // Told after the user showed or hid the window's toolbar.
  virtual void toolbarDidToggleVisibility() {}

  // The selected commit file, compared between the two changesets.
  void attributedStringsProvider(bool ignoreWhitespace, ProviderCompletion done) override {
    makeAttributedStringsProvider(ignoreWhitespace, std::move(done));
  }

 Q_SIGNALS:
  // "Open in Tab" had nothing to compare.
  void beeped();

 private:
  std::shared_ptr<DiffTextContainerViewController> m_localChangesDiffTextContainerViewController;
  void attachSearcher();
  // Lets the search index's passes run once the history's walk has read
  // its last row: the two would read the same objects at once.
  void releaseIndexingAfterHistoryWalk();

  std::shared_ptr<SearchManager> m_searchManager;
  std::shared_ptr<SearchResultsPublisher> m_searcher;
  std::shared_ptr<SearchProgress> m_searchProgress;
  std::optional<SearchFailure> m_searchFailure;
  std::optional<platform::Subscription> m_searchingListener;
  std::optional<platform::Subscription> m_failureListener;
  std::optional<platform::Subscription> m_historyListListener;
  std::optional<platform::Subscription> m_historyRowsListener;
  std::optional<platform::Subscription> m_historyCountListener;
};

}  // namespace vantry
