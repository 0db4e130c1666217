#pragma once

#include "GitCore/repository/RepositoryControllerDelegate.h"
#include "GitKit/difftext/DiffTextDocument.h"
#include "GitKit/document/ChangesetContext.h"
#include "GitKit/document/ChangesetSelection.h"
#include "GitKit/document/CommitDiffSelection.h"
#include "GitKit/document/FileSelection.h"
#include "GitKit/document/HistorySource.h"
#include "GitKit/document/LocalChangesClient.h"
#include "GitKit/document/RepositoryDocumentServices.h"
#include "GitKit/document/RepositoryDocumentWindows.h"
#include "GitKit/document/RepositoryErrorPresenter.h"
#include "Utilities/BookmarkManager.h"
#include "platform/ui/document/Document.h"

#include <QUrl>
#include <QUuid>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class CommitSignatureResolver;
class Diff;
class Process;
class TwoWayDiffCache;

// The document of one repository folder and the selection state of its
// window. It owns the repository controller (made on first use, with the
// document as its delegate), is its refresh centre and ties together the
// parts that hold its other roles' state: a member that forwards to a part
// behaves as the part says. The other repository documents derive from it
// and change it only through the virtual members; an override of setUp()
// calls this one. Main thread unless said otherwise; held by a shared pointer.
class RepositoryDocument : public platform::ui::Document,
                           public RepositoryControllerDelegate,
                           public ChangesetContext,
                           public DiffTextDocument,
                           public LocalChangesClient {
  Q_OBJECT

 public:
  using SourceItem = std::optional<SelectedSourceItem>;
  using CommitDiff = std::shared_ptr<const CommitDiffResult>;

  static constexpr std::chrono::milliseconds kRefreshThrottle{100};  // per refresh publisher
  // Empties the file selection of the current context.
  static inline const QString kDeselectAllCommand = QStringLiteral("deselectAll");

  RepositoryDocument();
  ~RepositoryDocument() override;

  using platform::ui::Document::presentError;
  using RepositoryControllerDelegate::refresh;

  // --- Opening and windows -------------------------------------------------

  // Only starts the open: a later turn of the main queue opens, unless an
  // open came first, and presents a failure; the document stays open.
  void read(const QUrl& url, const QString& type) override;
  void beginOpening(const QUrl& url);
  std::shared_ptr<RepositoryController> repositoryController() const override;
  std::shared_ptr<RepositoryController> repositoryControllerIfMade() const { return m_repositoryController; }
  // Only the first bookmark is kept; closing lets it go.
  virtual void keepRepositoryBookmark(std::shared_ptr<BookmarkManager::Bookmark> bookmark);
  const std::shared_ptr<BookmarkManager::Bookmark>& repositoryBookmark() const;
  // Opens the repository unless one is open, then sets the document up.
  // With `lenient`, errors are dropped and the access check is skipped.
  virtual void openRepositoryIfNeeded(const std::optional<QUrl>& url, bool create, bool lenient);
  // The folder to open for an already resolved URL; this answers the URL.
  virtual std::optional<QUrl> resolvedRepositoryURL(const std::optional<QUrl>& url) const;
  // The open repository's folder, else the one around the file URL; links resolved.
  virtual std::optional<QUrl> repositoryURL() const;
  // Throws PermissionError or the controller's error.
  virtual void openRepository(const std::optional<QUrl>& url, bool create, bool lenient);
  // Runs once, after the repository was opened.
  virtual void setUp();
  void requestRefresh(RefreshTrigger trigger);
  std::optional<Process> gitProcess(const QStringList& arguments) const;
  std::shared_ptr<CommitSignatureResolver> commitSignatureResolver() const;
  void addRepositoryWindowController(std::unique_ptr<RepositoryWindowController> controller);
  virtual RepositoryWindow* repositoryWindow() const { return m_windows.firstRepositoryWindow(); }
  virtual bool isShowingSheet() const { return m_windows.isShowingSheet(); }
  int maxVisibleLineCount() const override { return m_windows.maxVisibleLineCount(); }
  std::shared_ptr<CommitDiffTextViewController> commitDiffTextViewController() const;
  void setCommitDiffTextViewController(const std::shared_ptr<CommitDiffTextViewController>& controller);
  // Opens items a diff names: submodules as documents in tabs of this window,
  // other files in their default application; none outside the repository.
  void open(const QStringList& paths);

  // --- Refresh centre, controller delegate and errors ----------------------

  void refresh(RefreshTrigger trigger, RefreshContext context) override;
  platform::Publisher<platform::Notification> refreshPublisher(RefreshTrigger trigger) override;
  void reloadCommitList(std::uint8_t argument) override { reloadCommitListForSource(argument); }
  bool allowsCommitIndexing() const override { return true; }
  std::shared_ptr<IndexOverlayStatusProtocol> makeIndexOverlayStatus() override { return nullptr; }
  std::shared_ptr<OverlayWindowStateProtocol> overlayWindowState() const override { return nullptr; }
  void messageDidChange() override { postMessageDidChange(); }
  // Posts MessageDidChange with firstCommitMessage() from the main queue.
  void postMessageDidChange();
  // Any thread. Answers whether the error was recovered from: never.
  bool presentError(const std::exception_ptr& error, const std::optional<QString>& title = std::nullopt);
  // The error an opening of the repository threw, as the user is told it:
  // libgit2's or git's account of a refusal under a title naming this
  // repository; any other error as it is.
  std::exception_ptr openingFailure(const std::exception_ptr& error) const;
  void showAlert(const QString& title, const std::optional<QString>& message);
  // Receives the button chosen in a displayable error's sheet; ignored here.
  virtual void handleErrorResponse(int button, const std::exception_ptr& error);
  void historyCouldNotBeRead(const LibGitError& error) override { m_errors.historyCouldNotBeRead(error); }

  // --- Selection -----------------------------------------------------------

  std::shared_ptr<void> notificationObject() override;
  std::shared_ptr<ChangesetContext> sharedChangesetContext() override;
  QUuid commitRequesterID() const override { return m_commitRequesterID; }
  std::shared_ptr<RevWalk> revWalk() override { return m_history.revWalk(*repositoryController()); }
  std::vector<Changeset> selectedChangesets() const override { return m_selection.changesets(); }
  // Any thread; the announcements are made on the main thread: before the
  // setter returns when called there, later (while the document lives) when
  // called from another thread, which does not wait for them.
  void setSelectedChangesets(std::vector<Changeset> changesets) override;
  std::optional<Changeset> firstChangeset() const override { return m_selection.first(); }
  std::optional<Changeset> secondChangeset() const override { return m_selection.second(); }
  platform::Publisher<std::vector<Changeset>> selectedChangesetsPublisher() const override;
  bool includeTrackedBranchInSource() const override { return true; }
  bool marksFirstChangeset() const override { return false; }

  DiffContext diffContext() const { return m_files.diffContext(); }
  // Takes the override's context if any; a change is announced and refreshes.
  void setDiffContext(DiffContext context);
  platform::Publisher<DiffContext> diffContextPublisher() const { return m_files.diffContextPublisher(); }
  virtual std::optional<DiffContext> diffContextOverride() const { return std::nullopt; }
  virtual void diffContextDidChange() {}
  // Run `body` with the diff-context announcements off; the second then
  // announces the change when `notify` (no refresh).
  void withoutDiffContextNotifications(const std::function<void()>& body);
  void updateDiffContext(bool notify, const std::function<void()>& body);
  SelectedRelativePaths selectedRelativePaths() const override { return m_files.selectedRelativePaths(); }
  // Posts the file-selection refresh when the paths change.
  void setSelectedRelativePaths(SelectedRelativePaths paths) override;
  platform::Publisher<SelectedRelativePaths> selectedRelativePathsPublisher() const override;
  void clearSelectedRelativePaths();
  virtual QStringList pathspec() const { return m_files.pathspec(); }
  virtual void setPathspec(QStringList pathspec) { m_files.setPathspec(std::move(pathspec)); }
  platform::Publisher<QStringList> pathspecPublisher() const { return m_files.pathspecPublisher(); }
  bool showingIgnored() const { return m_files.showingIgnored(); }
  void setShowingIgnored(bool showing) { m_files.setShowingIgnored(showing); }
  virtual bool isShowingWorkspace() const { return false; }

  CommitDiff selectedCommitDiff() const override { return m_commitDiff.result(); }
  // Main thread, where commit-diff results arrive.
  void setSelectedCommitDiff(CommitDiff result);
  platform::Publisher<CommitDiff> selectedCommitDiffPublisher() const override;
  virtual bool observesSelectedCommitDiff() const { return true; }
  // Takes a commit-diff result only for the one selected commit or stash.
  void receiveCommitDiff(CommitDiff result);
  std::optional<DeltaType> commitFileType(const QString& path) override;
  void resetCommitFileTypes() override { m_commitDiff.resetFileTypes(); }
  QStringList commitPaths(DiffContext context) const;
  std::optional<QString> firstCommitMessage() const;
  void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) override;
  void twoWayDiff(std::function<void(std::shared_ptr<Diff>)> done);

  std::shared_ptr<CommitListFacade> commitList() const override { return m_history.commitList(); }
  void setCommitList(std::shared_ptr<CommitListFacade> commitList) override;
  SourceItem searchSourceItem() const override { return m_history.searchSourceItem(); }
  platform::Publisher<SourceItem> searchSourceItemPublisher() const override;
  SourceItem selectedSourceItem() const override { return m_history.selectedSourceItem(); }
  void setSelectedSourceItem(SourceItem item) override;
  platform::Publisher<SourceItem> selectedSourceItemPublisher() const override;
  std::optional<platform::AttributedString> historyQuery() const override { return m_history.historyQuery(); }
  void setHistoryQuery(std::optional<platform::AttributedString> query) override;
  bool hasHistoryQuery() const { return m_history.hasHistoryQuery(); }
  const std::optional<SelectedSourceItem>& itemBeforeSearch() const { return m_history.itemBeforeSearch(); }

  // --- Services and working-copy changes -----------------------------------

  std::shared_ptr<DeltaRichTextManager> richTextManager() const override;
  const std::shared_ptr<OursTheirsSelections>& oursTheirsSelections() const;
  const std::shared_ptr<PathwardenClient>& pathwardenClient() const { return m_services.pathwardenClient(); }
  // Whether the file-status client asks for the first statuses as the
  // document is set up, rather than at its first refresh.
  virtual bool asksFileStatusesAtOnce() const { return true; }
  // Such a document makes its working-copy diff client when it is set up.
  virtual bool showsWorkingCopyChanges() const { return false; }
  std::shared_ptr<LocalChangesDiffManager> localChangesDiffManager() const override;
  bool isShowingLocalChanges() const override { return m_files.isShowingLocalChanges(); }
  std::optional<platform::Publisher<bool>> isShowingLocalChangesPublisher() const override;
  void setShowingLocalChanges(bool showing) { m_files.setShowingLocalChanges(showing); }

 private:
  void runOpen(const QUrl& url);
  void fileUrlDidChange(const QUrl& previous);
  void announceDiffContextChange();
  // Main thread.
  void selectedChangesetsDidChange();
  std::optional<QUrl> itemUrl(const QString& relativePath) const;

  const QUuid m_commitRequesterID = QUuid::createUuid();
  mutable std::shared_ptr<RepositoryController> m_repositoryController;
  std::shared_ptr<BookmarkManager::Bookmark> m_repositoryBookmark;
  bool m_openPending = false;  // a queued open that no other open came before
  QUrl m_previousFileUrl;
  ChangesetSelection m_selection;
  FileSelection m_files;
  CommitDiffSelection m_commitDiff;
  std::shared_ptr<TwoWayDiffCache> m_twoWayDiff;
  HistorySource m_history;
  RepositoryDocumentServices m_services;
  RepositoryDocumentWindows m_windows{*this};
  RepositoryErrorPresenter m_errors{*this};
};

}  // namespace vantry
