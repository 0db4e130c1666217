#pragma once

#include "GitCore/diff/DeltaLite.h"
#include "GitCore/git/Changeset.h"
#include "GitKit/historyview/inspector/CIItem.h"
#include "GitKit/historyview/inspector/CommitInspectorContentView.h"
#include "GitKit/historyview/inspector/CommitInspectorOutlineDataSource.h"
#include "platform/Subscription.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
template <class T>
class Throttle;
}

namespace vantry {

class ChangesetContext;
class CITreeItem;
class CommitInspectorFileList;
class CommitInspectorOutlineView;
class RepositoryController;
struct LiteDeltaKey;

// Drives the commit inspector: one outline showing, for the commit or the
// two commits selected in a repository window, a summary card, the subject
// with the body under it and a divider per commit, then optionally the
// commit's file tree and the changed files, whose filter bar sits below.
// It follows the window's selection, diff context, selected commit diff and
// path filter, and rebuilds the outline in one update per 0.2 s burst of
// changes; a newer request cancels an update in flight. In the working-copy
// context it shows the two sides of a merge conflict. Main thread.
class CommitInspectorViewController : public QObject, public CommitInspectorOutlineDataSource {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kUpdateDelay{200};
  static constexpr std::chrono::milliseconds kCommitDiffThrottle{200};

  explicit CommitInspectorViewController(QObject* parent = nullptr);
  ~CommitInspectorViewController() override;

  // The root view, made on first call; its parent owns it once given one.
  CommitInspectorContentView* view();
  bool isViewLoaded() const { return m_view != nullptr; }
  CommitInspectorOutlineView* outlineView() const { return m_outlineView; }
  // Null without a registered filter bar.
  QWidget* filterBar() const { return m_filterBar; }

  bool includeTree() const { return m_includeTree; }
  void setIncludeTree(bool include);
  bool includeFileList() const { return m_includeFileList; }
  void setIncludeFileList(bool include);

  // What the inspector shows, read afresh each time.
  std::vector<Changeset> inspectedChangesets() const;
  std::optional<Changeset> secondInspectedChangeset() const;
  std::optional<Changeset> firstInspectedCommit() const;

  // Asks for an update; a burst of requests less than 0.2 s apart leads to
  // one, 0.2 s after the last.
  void setNeedsUpdate();
  // Whether a requested or immediate update has not started or not ended
  // yet.
  bool hasPendingUpdate() const;
  int finishedUpdateCount() const { return m_finishedUpdates; }

  const std::vector<std::shared_ptr<CIItem>>& topLevelItems() const { return m_topLevelItems; }
  const std::shared_ptr<CIItem>& rootFileListItem() const { return m_rootFileListItem; }
  const std::shared_ptr<CITreeItem>& rootTreeListItem() const { return m_rootTreeListItem; }
  CommitInspectorFileList* fileListController() const { return m_fileListController.get(); }
  const QStringList& pathspec() const { return m_pathspec; }

  // The filter action: keyboard focus to the filter bar's field.
  void filterFileList();

  // Called when the view is shown (its own show event runs both).
  void viewWillAppear();
  void viewDidAppear();

  // CommitInspectorOutlineDataSource: the changed-files list is asked
  // first for what it answers.
  int numberOfChildren(const CommitInspectorOutlineItem& item) override;
  CommitInspectorOutlineItem child(int index, const CommitInspectorOutlineItem& item) override;
  bool isItemExpandable(const CommitInspectorOutlineItem& item) override;
  QWidget* viewForItem(const CommitInspectorOutlineItem& item, QWidget* parent) override;
  // Only the changed-files list draws rows of its own.
  std::optional<int> heightOfDrawnItem(const CommitInspectorOutlineItem& item) override;
  void drawItem(const CommitInspectorOutlineItem& item, QPainter* painter,
                const QStyleOptionViewItem& option) override;
  QString textOfDrawnItem(const CommitInspectorOutlineItem& item) override;
  bool isGroupItem(const CommitInspectorOutlineItem& item) override;
  bool shouldSelectItem(const CommitInspectorOutlineItem& item) override;
  void selectionDidChange(const std::vector<CommitInspectorOutlineItem>& selected) override;

  // Only the files whose display path is one of `pathspec` (all of them
  // when it is empty), in their order.
  static std::vector<DeltaLite> filteredByPathspec(std::vector<DeltaLite> files, const QStringList& pathspec);

 Q_SIGNALS:
  // An update ran to its end and reloaded the outline.
  void updateDidFinish();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct UpdateTask {
    bool cancelled = false;
    size_t commits = 0;      // how many inspected changesets have a card
    bool immediate = false;  // the one of setUpSubscriptions(), never cancelled
  };

  void loadView();
  ChangesetContext* changesetContext() const;
  std::shared_ptr<RepositoryController> repositoryController() const;
  void scheduleUpdate();
  void startUpdateTask();
  // The update in its steps; each continuation checks `task` first.
  void update(std::shared_ptr<UpdateTask> task);
  void updateAfterYield(std::shared_ptr<UpdateTask> task);
  void finishUpdate(std::shared_ptr<UpdateTask> task, std::vector<DeltaLite> files);
  void endUpdate(const UpdateTask& task);
  void setUpSubscriptions();

  QPointer<CommitInspectorContentView> m_view;
  CommitInspectorOutlineView* m_outlineView = nullptr;
  QWidget* m_filterBar = nullptr;
  std::vector<platform::Subscription> m_sinks;
  std::unique_ptr<platform::Throttle<std::optional<std::vector<LiteDeltaKey>>>> m_commitDiffThrottle;
  std::shared_ptr<CIItem> m_rootFileListItem;
  std::unique_ptr<CommitInspectorFileList> m_fileListController;
  std::shared_ptr<CITreeItem> m_rootTreeListItem;
  std::shared_ptr<UpdateTask> m_updateTask;
  bool m_includeTree = false;
  bool m_includeFileList = false;
  std::vector<std::shared_ptr<CIItem>> m_topLevelItems;
  QStringList m_pathspec;
  QTimer m_updateTimer;
  bool m_isFirstAppearance = true;
  int m_finishedUpdates = 0;
  int m_queuedRequests = 0;    // setNeedsUpdate() calls not yet run on the main queue
  int m_immediateUpdates = 0;  // immediate updates queued or running
};

}  // namespace vantry
