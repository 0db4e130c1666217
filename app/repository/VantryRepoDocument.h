#pragma once

#include "Keel2Kit/documents/Keel2BaseRepoDocument.h"
#include "Keel2Kit/documents/Keel2RepoDocumentProtocol.h"
#include "app/repository/CommitListHeader.h"
#include "app/repository/ConflictActionRefusal.h"
#include "app/repository/ConflictListHost.h"
#include "app/repository/MainTabDelegate.h"
#include "app/repository/RepositoryDocumentState.h"
#include "app/repository/RepositoryStateRules.h"
#include "platform/Published.h"
#include "platform/Subscription.h"

#include <QAbstractItemView>  // CommitListHeader holds one in a QPointer
#include <QPointer>
#include <QSize>

#include <memory>
#include <optional>

namespace vantry {

class CommitListViewController;
class ConflictListModel;

// The document of a repository window: every repository folder the user
// opens. On top of the kit's repository window it keeps the list of
// conflicted files, what the main tab shows (the workspace, a comparison of
// two changesets) and the number of conflicts, and it keeps them in step
// with the selection and the repository through the state rules, whose
// usage signals go to the analytics client. Main thread; held by a shared
// pointer.
class VantryRepoDocument : public Keel2BaseRepoDocument,
                           public RepositoryStateRulesHost,
                           public ConflictListHost,
                           public Keel2RepoDocumentProtocol {
  Q_OBJECT

 public:
  // The conflict actions; each works on the file selected in the conflict
  // list. "openMergeTool" takes a relative path as its value instead.
  static inline const QString kOpenMergeToolCommand = QStringLiteral("openMergeTool");
  static inline const QString kToggleOursSelectionCommand = QStringLiteral("toggleOursSelection");
  static inline const QString kToggleTheirsSelectionCommand = QStringLiteral("toggleTheirsSelection");
  static inline const QString kResolveSelectedFileCommand = QStringLiteral("resolveSelectedFile");
  static inline const QString kRevertCommand = QStringLiteral("revert");

  // The window's content, the toolbar not counted.
  static constexpr QSize kContentSize{1100, 660};
  // The toolbar item the repository's own window has no use for.
  static inline const QString kRepositoryToolbarItem = QStringLiteral("repo");

  VantryRepoDocument();
  ~VantryRepoDocument() override;

  QString identifier() const override { return QStringLiteral("repository"); }
  bool showsWorkingCopyChanges() const override { return true; }

  // Opens the folder (or the folder of a "repo" URL) as the base class does,
  // leaving keel2URL() to the folder's "repo" form.
  void read(const QUrl& url, const QString& type) override;
  // A value written explicitly, else the "repo" form of the document's
  // folder (made on the first read and kept); none without a folder.
  std::optional<QUrl> keel2URL() const override;
  // Its folder in either form, links resolved, is the document's own: the
  // one window of a repository is found from a folder as from a "repo" URL.
  bool hasKeel2URL(const QUrl& url) const override;

  // Clearing the query lets the history show its default source again.
  void setHistoryQuery(std::optional<platform::AttributedString> query) override;

  void setUp() override;
  void makeWindowControllers() override;

  // Every write sets the diff context to match; a changed state makes the
  // main tab choose its tab again on a later turn of the main queue.
  RepositoryDocumentState state() const override { return m_state.value(); }
  void setState(RepositoryDocumentState state) override;
  // The current state first, then every write.
  platform::Publisher<RepositoryDocumentState> statePublisher() const { return m_state.publisher(); }

  // The Workspace row above the history's commits.
  CommitListHeader& commitListHeader() { return m_commitListHeader; }
  bool isShowingWorkspace() const override { return m_state.value().isShowingWorkspace; }

  // Made by setUp(); null before and without a repository.
  std::shared_ptr<ConflictListModel> conflictListModel() const override { return m_conflictListModel; }
  std::shared_ptr<ConflictListModelProtocol> resolvableConflictList() const override;

  // The list of conflicted files decides whether the working copy shows.
  bool isShowingLocalChanges() const override;
  std::optional<platform::Publisher<bool>> isShowingLocalChangesPublisher() const override;

  // One workspace changeset: the working copy's deltas, also when there are
  // none; anything else as the base class answers.
  void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) override;

  // --- Conflict actions (model operations the commands call) ---------------

  // Opens the merge link of the file (`relativePath`, else the selected
  // file) in the merge tool window; nothing without either.
  void openMergeTool(const QString& relativePath) override;
  void openSelectedFileInMergeTool();
  // Only while the conflict list has the keyboard focus.
  void toggleOursSelection();
  void toggleTheirsSelection();
  void resolveSelectedFile();
  // A resolution the merge tool made (both sides or neither chosen) is
  // reverted only once the user confirms it in a sheet on the window.
  void revert();
  // Toggles the conflict list between the working copy's changes and the
  // conflicts while the workspace shows; otherwise shows the workspace.
  void showWorkspace();
  void showConflicts();
  // The title and enabled state of a conflict action's menu item, and of
  // swapping the sides.
  void validateCommand(const QString& command, platform::ui::CommandItemState& state) const;

  // RepositoryStateRulesHost.
  std::shared_ptr<RepositoryController> repositoryController() const override {
    return Keel2BaseRepoDocument::repositoryController();
  }
  ChangesetContext* historyContext() override { return this; }
  SelectedRelativePaths selectedRelativePaths() const override {
    return Keel2BaseRepoDocument::selectedRelativePaths();
  }
  void setSelectedRelativePaths(SelectedRelativePaths paths) override {
    Keel2BaseRepoDocument::setSelectedRelativePaths(std::move(paths));
  }
  // Only when the history list shows the workspace row above its commits.
  void selectWorkspaceRow() override;
  bool showInfoTab(bool placeholder) override;
  std::shared_ptr<void> notificationObject() override { return Keel2BaseRepoDocument::notificationObject(); }
  void sendUsageSignal(const RepositoryUsageSignal& signal) override;

 private:
  std::shared_ptr<RepositoryStateRulesHost> sharedHost();
  void installSelectionSubscriptions();
  // Tells the user why a resolve or revert changed nothing, on the window.
  void presentActionRefusal(const ConflictActionRefusal& refusal);
  void installStateSubscriptions();
  void removeRepositoryToolbarItem();
  void addCommands();
  void releaseCommitListHeader();

  mutable std::optional<QUrl> m_repoSchemeURL;
  platform::Published<RepositoryDocumentState> m_state;
  std::optional<platform::Subscription> m_commitSelectionAnalyticsSink;
  std::optional<platform::Subscription> m_actionRefusalPresenter;
  std::optional<platform::Subscription> m_selectedConflictedFileSink;
  std::optional<platform::Subscription> m_conflictedFileSelectionStateSink;
  std::optional<platform::Subscription> m_selectedSourceItemSink;
  std::optional<platform::Subscription> m_workspaceSelectionSink;
  std::optional<platform::Subscription> m_infoTabUpdater;
  std::optional<platform::Subscription> m_legacyRefreshHelper;
  std::optional<platform::Subscription> m_conflictedStateDetector;
  std::optional<platform::Subscription> m_changesetListener;
  std::optional<platform::Subscription> m_pathSelectionResetter;
  std::shared_ptr<ConflictListModel> m_conflictListModel;
  CommitListHeader m_commitListHeader;
  // Set on the window's main tab, which holds it weakly.
  const std::shared_ptr<VantryMainTabViewControllerDelegate> m_mainTabDelegate =
      std::make_shared<VantryMainTabViewControllerDelegate>();
  // The history list the header serves; the window may outlive the
  // document.
  QPointer<CommitListViewController> m_headerList;
};

}  // namespace vantry
