#pragma once

#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "GitKit/difftext/DiffTextDocument.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/LocalChangesClient.h"
#include "Utilities/BookmarkManager.h"
#include "Utilities/Concurrency.h"
#include "Utilities/DidSet.h"
#include "platform/ui/document/Document.h"

#include <QHash>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class CommitDiffTextViewController;
class CommitSignatureResolver;
class DeltaRichTextManager;
class Diff;
class OursTheirsSelections;
class PathwardenClient;
class Process;
class RepositoryWindow;
class RepositoryWindowController;
struct ErrorAlert;

// The document of one repository folder and the selection state of its
// window. It owns the repository controller (made on first use, with the
// document as its delegate) and is the controller's refresh centre. Every
// other document kind that shows a repository derives from it and changes
// it only through the virtual members; an override of setUp() calls this
// one.
//
// Reading the folder only starts the open: the repository is opened on a
// later turn of the main queue, and a failure is presented then, leaving
// the document open without a repository.
//
// Main thread, except where a member says otherwise. Always held by a
// shared pointer.
class RepositoryDocument : public platform::ui::Document,
                           public RepositoryControllerDelegate,
                           public ChangesetContext,
                           public DiffTextDocument,
                           public LocalChangesClient {
  Q_OBJECT

 public:
  // The visible line count before a window has measured one.
  static constexpr int kDefaultMaxVisibleLineCount = 70;
  // The delay of the commit-diff results taken from the client.
  static constexpr std::chrono::milliseconds kCommitDiffThrottle{100};
  // The refresh publishers deliver at most one notification per interval.
  static constexpr std::chrono::milliseconds kRefreshThrottle{100};
  // The command that empties the file selection of the current context.
  static inline const QString kDeselectAllCommand = QStringLiteral("deselectAll");

  RepositoryDocument();
  ~RepositoryDocument() override;

  using RepositoryControllerDelegate::refresh;

  // --- Opening -----------------------------------------------------------

  // Starts the open of `url` and returns at once.
  void read(const QUrl& url, const QString& type) override;
  // Runs the open of `url` on a later turn of the main queue, unless an open
  // was tried in the meantime (the document controller opens a document as
  // it adds it); the queued work holds the document.
  void beginOpening(const QUrl& url);

  std::shared_ptr<RepositoryController> repositoryController() const override;
  // Adds the controller and lets its window know its document.
  void addRepositoryWindowController(std::unique_ptr<RepositoryWindowController> controller);
  // The window of the first window controller when it is a repository
  // window.
  virtual RepositoryWindow* repositoryWindow() const;
  virtual bool isShowingSheet() const;
  // Only the first bookmark is kept; closing lets it go.
  virtual void keepRepositoryBookmark(std::shared_ptr<BookmarkManager::Bookmark> bookmark);
  const std::shared_ptr<BookmarkManager::Bookmark>& repositoryBookmark() const {
    return m_repositoryBookmark;
  }

  // Opens the repository unless one is open, then sets the document up.
  // With `lenient`, errors are dropped and the access check is skipped.
  virtual void openRepositoryIfNeeded(const std::optional<QUrl>& url, bool create, bool lenient);
  // The folder to open for an already resolved URL; the document's answer
  // is the URL itself.
  virtual std::optional<QUrl> resolvedRepositoryURL(const std::optional<QUrl>& url) const;
  // The open repository's folder, else the repository folder around the
  // file URL (or the file URL), symbolic links resolved.
  virtual std::optional<QUrl> repositoryURL() const;
  // Throws PermissionError or the controller's error.
  virtual void openRepository(const std::optional<QUrl>& url, bool create, bool lenient);
  // Runs once, after the repository was opened.
  virtual void setUp();

  // A programmatic refresh of `trigger` through the controller's delegate.
  void requestRefresh(RefreshTrigger trigger);
  // A git process in the repository folder; none without one.
  std::optional<Process> gitProcess(const QStringList& arguments) const;
  std::shared_ptr<CommitSignatureResolver> commitSignatureResolver() const;
  // The cache of built delta texts that every diff view of the document
  // shares, made by setUp() and kept; null before.
  std::shared_ptr<DeltaRichTextManager> richTextManager() const override { return m_richTextManager; }

  // --- Refresh centre and controller delegate ----------------------------

  void refresh(RefreshTrigger trigger, RefreshContext context) override;
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override;
  void reloadCommitList(std::uint8_t argument) override { reloadCommitListForSource(argument); }
  bool allowsCommitIndexing() const override { return true; }
  std::shared_ptr<IndexOverlayStatusProtocol> makeIndexOverlayStatus() override { return nullptr; }
  std::shared_ptr<OverlayWindowStateProtocol> overlayWindowState() const override { return nullptr; }
  // Any thread: off the main thread the last measured count.
  int maxVisibleLineCount() const override;
  void messageDidChange() override { postMessageDidChange(); }
  // Posts MessageDidChange with firstCommitMessage() from the main queue,
  // after the caller returned.
  void postMessageDidChange();

  // --- Errors -----------------------------------------------------------

  using platform::ui::Document::presentError;

  // A displayable error as a warning sheet on the repository window (or a
  // modal alert), any other through the standard presentation after it was
  // reported. Any thread; the alert is shown on the main thread. Answers
  // whether the error was recovered from: never.
  bool presentError(const std::exception_ptr& error);
  // The same with a title of the caller's for a displayable error.
  bool presentError(const std::exception_ptr& error, const std::optional<QString>& title);
  // A plain alert with no buttons of its own.
  void showAlert(const QString& title, const std::optional<QString>& message);
  // Receives the button chosen in a displayable error's sheet; the
  // document does nothing with it.
  virtual void handleErrorResponse(int button, const std::exception_ptr& error);
  // Tells the user that the history shown stops short of the repository's:
  // a damaged object or reference, with libgit2's account of it. Every
  // load of the history meets the same damage again; it is told once.
  void historyCouldNotBeRead(const LibGitError& error) override;

  // --- Selection --------------------------------------------------------

  std::shared_ptr<void> notificationObject() override;
  std::shared_ptr<ChangesetContext> sharedChangesetContext() override;
  QUuid commitRequesterID() const override { return m_commitRequesterID; }
  std::shared_ptr<RepositoryController> repositoryControllerIfMade() const { return m_repositoryController; }

  DiffContext diffContext() const { return m_diffContext.wrappedValue(); }
  void setDiffContext(DiffContext context);
  platform::Publisher<DiffContext> diffContextPublisher() const;
  virtual std::optional<DiffContext> diffContextOverride() const { return std::nullopt; }
  virtual void diffContextDidChange() {}
  // Runs `body` with the diff-context announcements off.
  void withoutDiffContextNotifications(const std::function<void()>& body);
  // The same, then announces the change when `notify` (no refresh).
  void updateDiffContext(bool notify, const std::function<void()>& body);

  std::shared_ptr<RevWalk> revWalk() override;
  std::vector<Changeset> selectedChangesets() const override;
  void setSelectedChangesets(std::vector<Changeset> changesets) override;
  std::optional<Changeset> firstChangeset() const override;
  std::optional<Changeset> secondChangeset() const override;
  platform::Publisher<std::vector<Changeset>> selectedChangesetsPublisher() const override;
  bool includeTrackedBranchInSource() const override { return true; }
  bool marksFirstChangeset() const override { return false; }

  SelectedRelativePaths selectedRelativePaths() const override {
    return m_selectedRelativePaths.wrappedValue();
  }
  // Posts the file-selection refresh when the paths change.
  void setSelectedRelativePaths(SelectedRelativePaths paths) override;
  platform::Publisher<SelectedRelativePaths> selectedRelativePathsPublisher() const override;
  // Empties the selection of the current diff context (the deselect-all
  // action).
  void clearSelectedRelativePaths();
  // The file keys of the selected commit diff in the commit context.
  QStringList commitPaths(DiffContext context) const;

  virtual QStringList pathspec() const { return m_pathspec.value(); }
  virtual void setPathspec(QStringList pathspec) { m_pathspec.send(std::move(pathspec)); }
  platform::Publisher<QStringList> pathspecPublisher() const { return m_pathspec.publisher(); }

  // The window's commit diff view, held weakly; it sets itself when it
  // appears.
  std::shared_ptr<CommitDiffTextViewController> commitDiffTextViewController() const {
    return m_commitDiffTextViewController.lock();
  }
  void setCommitDiffTextViewController(const std::shared_ptr<CommitDiffTextViewController>& controller) {
    m_commitDiffTextViewController = controller;
  }
  std::shared_ptr<const CommitDiffResult> selectedCommitDiff() const override {
    return m_selectedCommitDiff.wrappedValue();
  }
  void setSelectedCommitDiff(std::shared_ptr<const CommitDiffResult> result);
  platform::Publisher<std::shared_ptr<const CommitDiffResult>> selectedCommitDiffPublisher() const override;
  virtual bool observesSelectedCommitDiff() const { return true; }
  // Takes a commit-diff result only for the one selected commit or stash.
  void receiveCommitDiff(std::shared_ptr<const CommitDiffResult> result);
  std::optional<DeltaType> commitFileType(const QString& path) override;
  void resetCommitFileTypes() override { m_commitFileTypes.clear(); }
  std::optional<QString> firstCommitMessage() const;

  void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) override;
  // The diff from the first to the second changeset, computed once per
  // selection off the main thread; `done` runs on the main thread, with
  // null when there is no repository, no second side or no diff.
  void twoWayDiff(std::function<void(std::shared_ptr<Diff>)> done);

  std::shared_ptr<CommitListFacade> commitList() const override { return m_commitList; }
  void setCommitList(std::shared_ptr<CommitListFacade> commitList) override {
    m_commitList = std::move(commitList);
  }
  std::optional<SelectedSourceItem> searchSourceItem() const override { return m_searchSourceItem.value(); }
  platform::Publisher<std::optional<SelectedSourceItem>> searchSourceItemPublisher() const override {
    return m_searchSourceItem.publisher();
  }
  std::optional<SelectedSourceItem> selectedSourceItem() const override {
    return m_selectedSourceItem.value();
  }
  void setSelectedSourceItem(std::optional<SelectedSourceItem> item) override;
  platform::Publisher<std::optional<SelectedSourceItem>> selectedSourceItemPublisher() const override {
    return m_selectedSourceItem.publisher();
  }
  std::optional<platform::AttributedString> historyQuery() const override { return m_historyQuery; }
  void setHistoryQuery(std::optional<platform::AttributedString> query) override {
    m_historyQuery = std::move(query);
  }
  bool hasHistoryQuery() const { return m_historyQuery && m_historyQuery->length() > 0; }

  bool showingIgnored() const { return m_showingIgnored; }
  void setShowingIgnored(bool showing) { m_showingIgnored = showing; }
  virtual bool isShowingWorkspace() const { return false; }
  const std::shared_ptr<OursTheirsSelections>& oursTheirsSelections() const { return m_oursTheirsSelections; }
  // The file-status client, made by setUp() and kept; null before.
  const std::shared_ptr<PathwardenClient>& pathwardenClient() const { return m_pathwardenClient; }

  // --- Working-copy changes --------------------------------------------

  // Whether the document's window can show the working copy's changes; such
  // a document makes its working-copy diff client when it is set up.
  virtual bool showsWorkingCopyChanges() const { return false; }
  std::shared_ptr<LocalChangesDiffManager> localChangesDiffManager() const override {
    return m_localChangesDiffManager;
  }
  bool isShowingLocalChanges() const override { return m_isShowingLocalChanges.value(); }
  std::optional<platform::Publisher<bool>> isShowingLocalChangesPublisher() const override {
    return m_isShowingLocalChanges.publisher();
  }
  // Written by whatever switches the window between the working copy and
  // commits.
  void setShowingLocalChanges(bool showing) { m_isShowingLocalChanges.send(showing); }

  // Opens repository-relative items named in a diff: submodules as
  // repository documents in tabs of this window, other files in their
  // default application. A path that leaves the repository is ignored.
  void open(const QStringList& paths);

 private:
  void runOpen(const QUrl& url);
  void fileUrlDidChange(const QUrl& previous);
  void commitDiffDidChange(const std::shared_ptr<const CommitDiffResult>& old);
  void selectedSourceItemDidChange(const std::optional<SelectedSourceItem>& old);
  void presentDisplayable(const std::exception_ptr& error, const std::optional<QString>& title);
  void presentOtherError(const std::exception_ptr& error);
  void reportError(const std::exception_ptr& error) const;
  void finishTwoWayDiff(std::shared_ptr<Diff> diff, std::uint64_t generation);
  std::optional<QUrl> itemUrl(const QString& relativePath) const;

  std::shared_ptr<RevWalk> m_revWalk;
  std::optional<Changeset> m_firstChangeset;
  std::optional<Changeset> m_secondChangeset;
  mutable RecursiveLock m_selectedChangesetsLock;  // guards the selection and its two sides
  std::shared_ptr<BookmarkManager::Bookmark> m_repositoryBookmark;
  const QUuid m_commitRequesterID = QUuid::createUuid();
  mutable std::shared_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<DeltaRichTextManager> m_richTextManager;
  mutable std::atomic<int> m_maxVisibleLineCount{kDefaultMaxVisibleLineCount};
  QHash<QString, DeltaType> m_commitFileTypes;
  bool m_disableDiffContextNotifications = false;
  DidSet<DiffContext> m_diffContext{DiffContext::workspace};
  DidSet<SelectedRelativePaths> m_selectedRelativePaths{SelectedRelativePaths{}};
  platform::Published<std::vector<Changeset>> m_selectedChangesets;
  std::optional<platform::Subscription> m_selectedCommitDiffListener;
  DidSet<std::shared_ptr<const CommitDiffResult>> m_selectedCommitDiff{nullptr};
  platform::Published<QStringList> m_pathspec;
  std::shared_ptr<Diff> m_twoWayDiff;
  // The callers waiting for the two-way diff in flight; the generation
  // tells a result of an older selection from the current one.
  std::map<std::uint64_t, std::vector<std::function<void(std::shared_ptr<Diff>)>>> m_twoWayDiffWaiters;
  std::uint64_t m_selectionGeneration = 0;
  std::shared_ptr<CommitListFacade> m_commitList;
  platform::Published<std::optional<SelectedSourceItem>> m_searchSourceItem{std::nullopt};
  platform::Published<std::optional<SelectedSourceItem>> m_selectedSourceItem{
      SelectedSourceItem(SelectedSourceItem::None{})};
  std::optional<platform::AttributedString> m_historyQuery;
  bool m_showingIgnored = false;
  std::shared_ptr<OursTheirsSelections> m_oursTheirsSelections;
  std::shared_ptr<PathwardenClient> m_pathwardenClient;
  QUrl m_previousFileUrl;
  bool m_openPending = false;  // a queued open that no other open came before
  std::optional<QString> m_historyDamageTold;
  std::shared_ptr<LocalChangesDiffManager> m_localChangesDiffManager;
  platform::Published<bool> m_isShowingLocalChanges{false};
  std::weak_ptr<CommitDiffTextViewController> m_commitDiffTextViewController;
};

}  // namespace vantry
