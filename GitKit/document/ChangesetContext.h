#pragma once

#include "GitCore/diff/CommitDiffManager.h"
#include "GitCore/diff/CommitDiffResult.h"
#include "GitCore/diff/DeltaLite.h"
#include "GitCore/diff/DeltaType.h"
#include "GitCore/diff/DiffContext.h"
#include "GitCore/git/Changeset.h"
#include "GitCore/history/CommitListNotifier.h"
#include "GitCore/repository/HasRepositoryController.h"
#include "GitCore/repository/SelectedSourceItem.h"
#include "platform/AttributedString.h"
#include "platform/NotificationCenter.h"
#include "platform/Published.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantry {

class CommitListFacade;
class OID;
class RevWalk;

// The names of the notifications that the selection state of a history
// window posts; each carries the context (or document) as object.
namespace changesetNotifications {
inline const QString kCommitListDidChange = QStringLiteral("com.quendar.GitKit.commitListDidChange");
inline const QString kSearchProgressDidChange = QStringLiteral("com.quendar.GitKit.searchProgressDidChange");
inline const QString kSelectedHistoryDidChange =
    QStringLiteral("com.quendar.GitKit.selectedHistoryDidChangeNotification");
inline const QString kDiffContextDidChange = QStringLiteral("diffContextDidChangeNotification");
inline const QString kMessageDidChange = QStringLiteral("com.quendar.GitKit.MessageDidChange");
inline const QString kDidFinishInterruptingAnimations =
    QStringLiteral("com.quendar.GitKit.didFinishInterruptingAnimations");
inline const QString kDocumentNeedsCommitInspectorUpdate =
    QStringLiteral("com.quendar.GitKit.documentNeedsCommitInspectorUpdate");
inline const QString kShouldScrollToTopKey = QStringLiteral("shouldScrollToTop");
inline const QString kMessageKey = QStringLiteral("message");
}  // namespace changesetNotifications

// The text under "message" of a MessageDidChange notification; none for any
// other notification or a value that is not a string.
std::optional<QString> notificationMessage(const platform::Notification& notification);

// Selected repository-relative paths per diff context; a context without an
// entry has no selection.
using SelectedRelativePaths = QMap<DiffContext, QStringList>;

// What the views of a history window read and change of its selection,
// whoever owns it (the repository document, the window that picks a commit
// to compare with). Main thread unless a member says otherwise.
class ChangesetContext : public CommitDiffRequester,
                         public CommitListNotifier,
                         public HasRepositoryController {
 public:
  ~ChangesetContext() override = default;

  // The object the context posts its notifications with, and the context
  // itself as a shared pointer (it is always held by one).
  virtual std::shared_ptr<void> notificationObject() = 0;
  virtual std::shared_ptr<ChangesetContext> sharedChangesetContext() = 0;

  // None while no repository is open.
  virtual std::shared_ptr<RevWalk> revWalk() = 0;
  virtual std::optional<SelectedSourceItem> searchSourceItem() const = 0;
  virtual std::optional<platform::AttributedString> historyQuery() const = 0;
  virtual void setHistoryQuery(std::optional<platform::AttributedString> query) = 0;
  virtual std::optional<SelectedSourceItem> selectedSourceItem() const = 0;
  virtual void setSelectedSourceItem(std::optional<SelectedSourceItem> item) = 0;
  // In selection order; any thread.
  virtual std::vector<Changeset> selectedChangesets() const = 0;
  virtual void setSelectedChangesets(std::vector<Changeset> changesets) = 0;
  virtual std::optional<Changeset> firstChangeset() const = 0;
  virtual std::optional<Changeset> secondChangeset() const = 0;
  virtual std::shared_ptr<CommitListFacade> commitList() const = 0;
  virtual void setCommitList(std::shared_ptr<CommitListFacade> commitList) = 0;
  virtual std::shared_ptr<const CommitDiffResult> selectedCommitDiff() const = 0;
  // Each publisher hands a new subscriber the current value first.
  virtual platform::Publisher<std::shared_ptr<const CommitDiffResult>> selectedCommitDiffPublisher()
      const = 0;
  virtual platform::Publisher<std::optional<SelectedSourceItem>> searchSourceItemPublisher() const = 0;
  virtual platform::Publisher<std::optional<SelectedSourceItem>> selectedSourceItemPublisher() const = 0;
  virtual platform::Publisher<std::vector<Changeset>> selectedChangesetsPublisher() const = 0;
  // The change type of a file of the selected commit diff; none in the
  // workspace context or without a commit diff.
  virtual std::optional<DeltaType> commitFileType(const QString& path) = 0;
  virtual void resetCommitFileTypes() = 0;
  virtual SelectedRelativePaths selectedRelativePaths() const = 0;
  virtual void setSelectedRelativePaths(SelectedRelativePaths paths) = 0;
  virtual platform::Publisher<SelectedRelativePaths> selectedRelativePathsPublisher() const = 0;
  // Whether commit rows mark the first side of the comparison.
  virtual bool marksFirstChangeset() const = 0;
  // The file changes of the selection, handed to `done` on the main thread.
  virtual void loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) = 0;
  virtual bool includeTrackedBranchInSource() const = 0;
  // Whether the history's text search may still bring results; a context
  // that runs no text search of its own has none running.
  virtual bool isTextSearchRunning() const { return false; }
  // Why that search found nothing though its text may match, when it
  // failed: the sentence shown where its results would be.
  virtual std::optional<QString> textSearchFailure() const { return std::nullopt; }

  // --- Behaviour every context shares ---------------------------------

  // CommitListNotifier: the two announcements, posted on the calling thread.
  void postCommitListDidChange(bool shouldScrollToTop) final;
  void postSearchProgressDidChange() final;

  // Makes the commit list of the context and keeps its source item in step
  // with selectedSourceItem(); stops quietly without a controller, walker or
  // signature resolver.
  void makeCommitList();
  // Hands the selected source item (or `none`) to the commit list again.
  void reloadCommitListForSource(std::uint8_t argument);

  // The paths selected in the commit context, repeats dropped.
  platform::Publisher<QStringList> commitRelativePathsPublisher() const;

  // The only selected changeset, or none; selecting one replaces the
  // selection, none clears it.
  std::optional<Changeset> selectedChangeset() const;
  void selectChangeset(std::optional<Changeset> changeset);

  // Commit diffs through the repository controller's client; nothing without
  // controller or client.
  std::optional<platform::Publisher<InternalCommitDiffResult>> commitDiffResultPublisher();
  void requestCommitDeltas(const OID& oid, bool isStash);

 protected:
  ChangesetContext() = default;

 private:
  std::optional<platform::Subscription> m_sourceItemSynchronisation;
};

}  // namespace vantry
