/*
 * Implements the commit chooser's sheet, which keeps a selection, source item and commit list of
 * its own but reaches the repository through its parent window. A new selection goes into
 * setSelectedChangesets(), which stores it under the lock, publishes it, asks for a refresh if it
 * changed and posts a notification. Commit diffs come back through a subscription that the first
 * successful selectedCommitDiff() starts, and they feed both the file type look-up and the delta
 * list. m_lifetime backs the shared and weak pointers handed out, without owning the window.
 */
#include "Keel2Kit/window/SelectCommitWindow.h"

#include "GitCore/git/Repository.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/history/CommitListFacade.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/RepositoryLookups.h"
#include "GitKit/search/SearchField.h"
#include "platform/DispatchQueue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace vantry {

SelectCommitWindow::SelectCommitWindow(QWidget* sheetParent) : RepositoryWindow(sheetParent) {
  setObjectName(QStringLiteral("SelectCommitWindow"));
  // Qt::Dialog makes this a top-level window although it has a parent, which still owns it. The
  // modality is set while the window is hidden, because Qt does not apply a change to a visible
  // window until it is shown again.
  setWindowFlags(Qt::Dialog);
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

SelectCommitWindow::~SelectCommitWindow() {
  // Weak holders of the context see it gone before the members go.
  m_lifetime.reset();
}

void SelectCommitWindow::setContentView(QWidget* content) {
  delete m_content.data();
  m_content = content;
  layout()->addWidget(content);
}

void SelectCommitWindow::beginSheet() {
  show();
  raise();
  activateWindow();
}

void SelectCommitWindow::endSheet() {
  close();
  // Deletion waits for the event loop, so a button handler inside the sheet can end it and still
  // return through live widgets.
  deleteLater();
}

// --- ChangesetContext ---------------------------------------------------------

std::shared_ptr<ChangesetContext> SelectCommitWindow::sharedChangesetContext() {
  // The aliasing constructor shares the count of m_lifetime but points at the window, so holding
  // the result does not keep the window alive.
  return std::shared_ptr<ChangesetContext>(m_lifetime, static_cast<ChangesetContext*>(this));
}

std::shared_ptr<RepositoryController> SelectCommitWindow::repositoryController() const {
  return vantry::repositoryController(this);
}

std::shared_ptr<RefreshCenter> SelectCommitWindow::refreshCenter() const {
  return WidgetRepositoryLink(this).refreshCenter();
}

std::shared_ptr<RevWalk> SelectCommitWindow::revWalk() {
  if (!m_revWalk)
    if (const std::shared_ptr<Repository> found = ChangesetContext::repository())
      m_revWalk = std::make_shared<RevWalk>(found);
  // Still null without a repository; nothing is cached then, so the next call tries again.
  return m_revWalk;
}

void SelectCommitWindow::setSelectedSourceItem(std::optional<SelectedSourceItem> item) {
  m_selectedSourceItem.send(item);
  if (item && item->isSearch()) m_searchSourceItem.send(item);
  // The commit list follows the new item through the synchronisation that
  // makeCommitList() set up.
  postSearchProgressDidChange();
}

std::vector<Changeset> SelectCommitWindow::selectedChangesets() const {
  return m_selectionLock.perform([&] { return m_selectedChangesets.value(); });
}

void SelectCommitWindow::setSelectedChangesets(std::vector<Changeset> changesets) {
  Q_ASSERT(platform::DispatchQueue::isMainThread());
  const bool changed = m_selectionLock.perform([&] {
    const std::vector<Changeset> old = m_selectedChangesets.value();
    // Three cases, with A as a changeset: {A} to {A} returns false here and ends the call; {A} to
    // {} returns true and runs every step; {} to {} gets past this line, is published again and
    // returns false, so it skips the refresh but still clears the file types and posts the
    // notification.
    if (!changesets.empty() && changesets == old) return false;
    m_firstChangeset = changesets.empty() ? std::nullopt : std::optional(changesets.front());
    m_selectedChangesets.send(changesets);
    return changesets != old;
  });
  // Nothing at all for the same selection again; an empty one is still
  // announced.
  if (!changed && !changesets.empty()) return;
  if (changed) ChangesetContext::refresh(RefreshTrigger::selectedCommitChange, RefreshContext::programmatic);
  m_commitFileTypes.clear();
  platform::NotificationCenter::defaultCenter().post(changesetNotifications::kSelectedHistoryDidChange,
                                                     notificationObject());
}

std::optional<Changeset> SelectCommitWindow::firstChangeset() const {
  return m_selectionLock.perform([&] { return m_firstChangeset; });
}

std::shared_ptr<const CommitDiffResult> SelectCommitWindow::selectedCommitDiff() const {
  // Reading is what subscribes: the first reader is the diff or the
  // inspector, once the sheet is inside its repository window.
  if (!m_selectedCommitDiffListener) const_cast<SelectCommitWindow*>(this)->subscribeToCommitDiffs();
  return m_selectedCommitDiff.wrappedValue();
}

void SelectCommitWindow::subscribeToCommitDiffs() {
  const std::optional<platform::Publisher<InternalCommitDiffResult>> results = commitDiffResultPublisher();
  // No listener is stored in this case, so the next selectedCommitDiff() tries again.
  if (!results) return;
  const std::weak_ptr<ChangesetContext> weak = sharedChangesetContext();
  m_selectedCommitDiffListener = results->subscribe([weak](const InternalCommitDiffResult& result) {
    if (const std::shared_ptr<ChangesetContext> self = weak.lock())
      static_cast<SelectCommitWindow*>(self.get())
          ->receiveCommitDiff(std::make_shared<InternalCommitDiffResult>(result));
  });
}

void SelectCommitWindow::receiveCommitDiff(std::shared_ptr<const CommitDiffResult> result) {
  m_selectedCommitDiff.assign(std::move(result));
  m_commitFileTypes.clear();
}

std::optional<DeltaType> SelectCommitWindow::commitFileType(const QString& path) {
  const std::shared_ptr<const CommitDiffResult> diff = selectedCommitDiff();
  if (!diff) return std::nullopt;
  // Built once per diff, on the first look-up after it arrived.
  if (m_commitFileTypes.isEmpty()) {
    // Deltas without a sort path are left out, and of two with the same path the later one wins.
    // If nothing gets in, the table stays empty and the next look-up walks the diff again.
    for (const Delta& delta : diff->diff())
      if (const QString* key = delta.sortPath()) m_commitFileTypes.insert(*key, delta.type);
  }
  const auto found = m_commitFileTypes.constFind(path);
  if (found == m_commitFileTypes.constEnd()) return std::nullopt;
  return *found;
}

void SelectCommitWindow::loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) {
  Q_ASSERT(platform::DispatchQueue::isMainThread());
  std::vector<DeltaLite> deltas;
  if (const std::shared_ptr<const CommitDiffResult> diff = selectedCommitDiff())
    for (const Delta& delta : diff->diff()) deltas.push_back(DeltaLite(delta));
  // Runs before this method returns, with an empty vector when there is no diff yet.
  done(std::move(deltas));
}

// --- SearchClient ---------------------------------------------------------------

std::optional<QUrl> SelectCommitWindow::repositoryURL() const {
  const std::shared_ptr<Repository> found = ChangesetContext::repository();
  if (!found) return std::nullopt;
  return found->url();
}

bool SelectCommitWindow::isFilteringCommits() const { return m_commitList && m_commitList->isFiltering(); }

// --- SearchOwner ------------------------------------------------------------------

SearchField* SelectCommitWindow::focusedSearchField() const {
  auto* field = qobject_cast<SearchField*>(QApplication::focusWidget());
  // Focus is application-wide, so a field focused in another window, such as the repository
  // window, is turned down.
  return field && field->window() == this ? field : nullptr;
}

std::optional<DiffContext> SelectCommitWindow::repositoryDiffContext() const {
  const std::shared_ptr<RepositoryDocument> document =
      repositoryDocument(static_cast<const ChangesetContext&>(*this));
  if (!document) return std::nullopt;
  return document->diffContext();
}

void SelectCommitWindow::interpretKeyEvent(const QKeyEvent& event) {
  // The first field not hidden within the sheet gets the focus and then the key; with none, the
  // key is dropped. The event is copied because sendEvent() needs one it can modify.
  for (SearchField* field : findChildren<SearchField*>()) {
    if (!field->isVisibleTo(this)) continue;
    field->setFocus();
    QKeyEvent copy(QEvent::KeyPress, event.key(), event.modifiers(), event.text());
    QCoreApplication::sendEvent(field, &copy);
    return;
  }
}

}  // namespace vantry
