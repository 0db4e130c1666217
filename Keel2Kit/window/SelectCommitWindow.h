#pragma once

#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/RepositoryWindow.h"
#include "GitKit/search/SearchClient.h"
#include "GitKit/search/SearchMenuWindow.h"
#include "GitKit/search/SearchOwner.h"
#include "Utilities/Concurrency.h"
#include "Utilities/DidSet.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace vantry {

// The sheet over a repository window in which the user picks the commit to
// compare the document's first changeset with. It is the changeset context
// of everything inside it: the history list, the reference pop-up, the
// inspector and the diff there work on the sheet's own source item,
// commit list, selection, commit diffs (under a requester id of its own)
// and file selection, never on the document's. The repository, its
// document and the refresh centre are reached through the window it is a
// sheet of. It also answers the search field's questions, although the
// field is hidden here: typing never opens the results menu.
//
// A window-modal child window of the repository window, owned by it as a
// Qt parent; deleted when the sheet ends. Main thread, except
// selectedChangesets() (any thread).
class SelectCommitWindow final : public RepositoryWindow,
                                 public ChangesetContext,
                                 public SearchClient,
                                 public SearchOwner {
  Q_OBJECT

 public:
  // Made hidden; beginSheet() shows it.
  explicit SelectCommitWindow(QWidget* sheetParent);
  ~SelectCommitWindow() override;

  // The content fills the window; the window takes it.
  void setContentView(QWidget* content);
  QWidget* contentView() const { return m_content; }
  // Shows the window as the sheet of its parent.
  void beginSheet();
  // Closes the sheet and lets it go (later, on the main queue).
  void endSheet();

  // --- ChangesetContext --------------------------------------------------

  // What the sheet's notifications are posted with; it and the shared
  // context end with the window.
  std::shared_ptr<void> notificationObject() override { return m_lifetime; }
  std::shared_ptr<ChangesetContext> sharedChangesetContext() override;
  QUuid commitRequesterID() const override { return m_commitRequesterID; }
  // Through the window this is a sheet of, else its window controller.
  std::shared_ptr<RepositoryController> repositoryController() const override;
  std::shared_ptr<RefreshCenter> refreshCenter() const override;

  // Made once, on the first read with a repository in reach.
  std::shared_ptr<RevWalk> revWalk() override;
  std::optional<SelectedSourceItem> searchSourceItem() const override { return m_searchSourceItem.value(); }
  std::optional<platform::AttributedString> historyQuery() const override { return m_historyQuery; }
  void setHistoryQuery(std::optional<platform::AttributedString> query) override {
    m_historyQuery = std::move(query);
  }
  std::optional<SelectedSourceItem> selectedSourceItem() const override {
    return m_selectedSourceItem.value();
  }
  // A search item is also kept as the search source item, which a later
  // item never clears.
  void setSelectedSourceItem(std::optional<SelectedSourceItem> item) override;
  std::vector<Changeset> selectedChangesets() const override;
  // The same non-empty selection again changes nothing. Otherwise the
  // first side follows, the list is published, a changed list asks for the
  // selected-commit refresh, and the file types are forgotten.
  void setSelectedChangesets(std::vector<Changeset> changesets) override;
  std::optional<Changeset> firstChangeset() const override;
  // The sheet picks one commit: never a second side.
  std::optional<Changeset> secondChangeset() const override { return std::nullopt; }
  std::shared_ptr<CommitListFacade> commitList() const override { return m_commitList; }
  void setCommitList(std::shared_ptr<CommitListFacade> commitList) override {
    m_commitList = std::move(commitList);
  }
  // Subscribes to this window's commit-diff results first when it has not
  // yet and a commit-diff client is in reach.
  std::shared_ptr<const CommitDiffResult> selectedCommitDiff() const override;
  platform::Publisher<std::shared_ptr<const CommitDiffResult>> selectedCommitDiffPublisher() const override {
    return m_selectedCommitDiff.projectedValue().publisher();
  }
  platform::Publisher<std::optional<SelectedSourceItem>> searchSourceItemPublisher() const override {
    return m_searchSourceItem.publisher();
  }
  platform::Publisher<std::optional<SelectedSourceItem>> selectedSourceItemPublisher() const override {
    return m_selectedSourceItem.publisher();
  }
  platform::Publisher<std::vector<Changeset>> selectedChangesetsPublisher() const override {
    return m_selectedChangesets.publisher();
  }
  // The change type of a file of the selected commit diff, by the new path
  // of a delta, else its old one.
  std::optional<DeltaType> commitFileType(const QString& path) override;
  void resetCommitFileTypes() override { m_commitFileTypes.clear(); }
  SelectedRelativePaths selectedRelativePaths() const override {
    return m_selectedRelativePaths.wrappedValue();
  }
  void setSelectedRelativePaths(SelectedRelativePaths paths) override {
    m_selectedRelativePaths.assign(std::move(paths));
  }
  platform::Publisher<SelectedRelativePaths> selectedRelativePathsPublisher() const override {
    return m_selectedRelativePaths.projectedValue().publisher();
  }
  // The row of the document's own first changeset carries the "A" mark.
  bool marksFirstChangeset() const override { return true; }
  // The files of the selected commit diff; none without one.
  void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) override;
  bool includeTrackedBranchInSource() const override { return true; }

  // --- SearchClient ----------------------------------------------------

  // The window as a search client, for as long as it lives.
  std::shared_ptr<SearchClient> sharedSearchClient() {
    return std::shared_ptr<SearchClient>(m_lifetime, static_cast<SearchClient*>(this));
  }
  bool allowsSearchMenu() const override { return false; }
  // The sheet runs no search of its own.
  std::shared_ptr<SearchResultsPublisher> searcher() const override { return nullptr; }
  std::optional<QUrl> repositoryURL() const override;
  std::shared_ptr<SearchProgress> searchProgress() const override { return nullptr; }
  bool isFilteringCommits() const override;

  // --- SearchOwner -----------------------------------------------------

  QPointer<SearchMenuWindow> searchMenuWindow() const override { return m_searchMenuWindow; }
  void setSearchMenuWindow(QPointer<SearchMenuWindow> window) override {
    m_searchMenuWindow = std::move(window);
  }
  SearchField* focusedSearchField() const override;
  bool isTypingThrough() const override { return m_isTypingThrough; }
  void setTypingThrough(bool typingThrough) override { m_isTypingThrough = typingThrough; }
  std::optional<DiffContext> repositoryDiffContext() const override;
  // Only a field that is shown takes typed keys; the sheet's is hidden.
  void interpretKeyEvent(const QKeyEvent& event) override;

 private:
  void subscribeToCommitDiffs();
  void receiveCommitDiff(std::shared_ptr<const CommitDiffResult> result);

  // Stands for the window in shared and weak pointers; reset first on the
  // way out, so that weak holders see the window gone.
  std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
  QPointer<QWidget> m_content;

  std::optional<Changeset> m_firstChangeset;
  const QUuid m_commitRequesterID = QUuid::createUuid();
  std::shared_ptr<CommitListFacade> m_commitList;
  platform::Published<std::optional<SelectedSourceItem>> m_searchSourceItem{std::nullopt};
  std::optional<platform::AttributedString> m_historyQuery;
  platform::Published<std::optional<SelectedSourceItem>> m_selectedSourceItem{
      SelectedSourceItem(SelectedSourceItem::None{})};
  // Guards the selection and its first side, so that another thread never
  // reads a half-written selection.
  mutable RecursiveLock m_selectionLock;
  platform::Published<std::vector<Changeset>> m_selectedChangesets;
  std::optional<platform::Subscription> m_selectedCommitDiffListener;
  DidSet<std::shared_ptr<const CommitDiffResult>> m_selectedCommitDiff{nullptr};
  QHash<QString, DeltaType> m_commitFileTypes;
  DidSet<SelectedRelativePaths> m_selectedRelativePaths{SelectedRelativePaths{}};
  std::shared_ptr<RevWalk> m_revWalk;
  QPointer<SearchMenuWindow> m_searchMenuWindow;
  bool m_isTypingThrough = false;
};

}  // namespace vantry
