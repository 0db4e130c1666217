/*
 * Carries each change of the document's selection to the part that stores it and then tells the
 * observers. The setters for diff context, paths and commit diff announce only when the part
 * reports a change worth announcing, while a new changeset selection is announced every time, on
 * the main thread. Cached results that depend on the selection are dropped before observers hear
 * of it. Deltas for the selection come from the commit diff already held or from the two-way diff
 * cache.
 */
#include "GitCore/diff/Diff.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"
#include "GitKit/document/TwoWayDiffCache.h"
#include "platform/DispatchQueue.h"

namespace vantry {

// --- Diff context ------------------------------------------------------------

void RepositoryDocument::setDiffContext(DiffContext context) {
  // The override wins over the caller's context, so a document that supplies one stays in it
  // whatever is asked for.
  const bool announce = m_files.setDiffContext(diffContextOverride().value_or(context));
  // This comes before the early return, so the file types are dropped even when nothing is
  // announced.
  m_commitDiff.resetFileTypes();
  if (!announce) return;
  announceDiffContextChange();
  requestRefresh(RefreshTrigger::selectedCommitChange);
}

void RepositoryDocument::withoutDiffContextNotifications(const std::function<void()>& body) {
  m_files.withoutAnnouncements(body);
}

void RepositoryDocument::updateDiffContext(bool notify, const std::function<void()>& body) {
  // The second function makes the announcement by hand, because those the part would make are off
  // while `body` runs. Unlike setDiffContext(), this path requests no refresh.
  m_files.withoutAnnouncements(body, [&] {
    if (notify) announceDiffContextChange();
  });
}

void RepositoryDocument::announceDiffContextChange() {
  platform::NotificationCenter::defaultCenter().post(changesetNotifications::kDiffContextDidChange,
                                                     notificationObject());
  diffContextDidChange();
}

// --- Selected changesets -------------------------------------------------------

void RepositoryDocument::setSelectedChangesets(std::vector<Changeset> changesets) {
  // The selection is stored on the calling thread, before anything is queued, so the caller can
  // read it back at once. A queued announcement carries no changesets: observers that read the
  // selection then get the one current at that time.
  m_selection.setChangesets(std::move(changesets));
  if (platform::DispatchQueue::isMainThread()) {
    selectedChangesetsDidChange();
    return;
  }
  // A setter on another thread does not wait for the main thread.
  const std::weak_ptr<Document> weak = weak_from_this();
  platform::DispatchQueue::main().async([weak] {
    if (const auto self = std::static_pointer_cast<RepositoryDocument>(weak.lock()))
      self->selectedChangesetsDidChange();
  });
}

void RepositoryDocument::selectedChangesetsDidChange() {
  // The file types and the two-way diff belong to the old selection. They are reset before the
  // notification, since an observer may ask for them while handling it.
  m_commitDiff.resetFileTypes();
  m_twoWayDiff->selectionDidChange();
  postMessageDidChange();
  platform::NotificationCenter::defaultCenter().post(changesetNotifications::kSelectedHistoryDidChange,
                                                     notificationObject());
}

platform::Publisher<std::vector<Changeset>> RepositoryDocument::selectedChangesetsPublisher() const {
  return m_selection.publisher();
}

// --- Selected paths -------------------------------------------------------------

void RepositoryDocument::setSelectedRelativePaths(SelectedRelativePaths paths) {
  // An unchanged selection posts no refresh, so setting the same paths again is cheap and cannot
  // start a loop of refreshes.
  if (!m_files.setSelectedRelativePaths(std::move(paths))) return;
  postRefreshOnMain(RefreshTrigger::fileSelectionChange, RefreshContext::programmatic, notificationObject());
}

platform::Publisher<SelectedRelativePaths> RepositoryDocument::selectedRelativePathsPublisher() const {
  return m_files.selectedRelativePathsPublisher();
}

void RepositoryDocument::clearSelectedRelativePaths() {
  // Works on a copy and empties the entry of the current context alone; the paths selected in
  // other contexts are kept. Going through the setter posts the refresh if this changed anything.
  SelectedRelativePaths paths = selectedRelativePaths();
  paths[diffContext()] = QStringList();
  setSelectedRelativePaths(std::move(paths));
}

// --- Selected commit diff ----------------------------------------------------------

void RepositoryDocument::setSelectedCommitDiff(CommitDiff result) {
  if (!m_commitDiff.setResult(std::move(result))) return;
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kDocumentNeedsCommitInspectorUpdate, notificationObject());
}

platform::Publisher<RepositoryDocument::CommitDiff> RepositoryDocument::selectedCommitDiffPublisher() const {
  return m_commitDiff.publisher();
}

void RepositoryDocument::receiveCommitDiff(CommitDiff result) {
  // A diff may arrive after the user has moved on, so it is matched against the selection of this
  // moment and dropped if it is for another.
  if (CommitDiffSelection::belongsTo(selectedChangesets(), result)) setSelectedCommitDiff(std::move(result));
}

std::optional<DeltaType> RepositoryDocument::commitFileType(const QString& path) {
  if (diffContext() == DiffContext::workspace) return std::nullopt;
  return m_commitDiff.fileType(path);
}

QStringList RepositoryDocument::commitPaths(DiffContext context) const {
  return context == DiffContext::commit ? m_commitDiff.paths() : QStringList();
}

std::optional<QString> RepositoryDocument::firstCommitMessage() const {
  const std::optional<Changeset> first = firstChangeset();
  // The message is absent when nothing is selected, when the first changeset is neither a commit
  // nor a stash, and when its commit cannot be had.
  if (!first || !first->isCommitOrStash()) return std::nullopt;
  const std::optional<Commit> commit = first->commit();
  if (!commit) return std::nullopt;
  return commit->message();
}

void RepositoryDocument::loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) {
  const std::vector<Changeset> selection = selectedChangesets();
  const std::optional<Changeset> first = firstChangeset();
  // For exactly one commit the deltas come from the diff already held, and `done` runs before this
  // returns, with an empty list if no diff has arrived yet. Any other selection, a single stash
  // included, takes the two-way diff below.
  if (selection.size() == 1 && first && first->kind() == Changeset::Kind::commit) {
    std::vector<DeltaLite> deltas;
    if (const std::shared_ptr<const CommitDiffResult> diff = selectedCommitDiff())
      for (const Delta& delta : diff->diff()) deltas.push_back(DeltaLite(delta));
    done(std::move(deltas));
    return;
  }
  twoWayDiff([done = std::move(done)](const std::shared_ptr<Diff>& diff) {
    // A missing diff becomes an empty list, so `done` is not left waiting.
    done(diff ? diff->liteDeltas() : std::vector<DeltaLite>());
  });
}

void RepositoryDocument::twoWayDiff(std::function<void(std::shared_ptr<Diff>)> done) {
  // pathspec() is virtual, so a derived document's own path filter applies here.
  m_twoWayDiff->diff(repositoryController()->repository(), firstChangeset(), secondChangeset(), pathspec(),
                     std::move(done));
}

// --- History source ------------------------------------------------------------

void RepositoryDocument::setCommitList(std::shared_ptr<CommitListFacade> commitList) {
  m_history.setCommitList(std::move(commitList));
}

platform::Publisher<RepositoryDocument::SourceItem> RepositoryDocument::searchSourceItemPublisher() const {
  return m_history.searchSourceItemPublisher();
}

platform::Publisher<RepositoryDocument::SourceItem> RepositoryDocument::selectedSourceItemPublisher() const {
  return m_history.selectedSourceItemPublisher();
}

void RepositoryDocument::setHistoryQuery(std::optional<platform::AttributedString> query) {
  m_history.setHistoryQuery(std::move(query));
}

void RepositoryDocument::setSelectedSourceItem(SourceItem item) {
  if (!m_history.setSelectedSourceItem(std::move(item))) return;
  // The old search filtered paths: its file selection no longer applies.
  SelectedRelativePaths paths = selectedRelativePaths();
  // Only the commit context is cleared; paths selected in the workspace stay as they are.
  paths[DiffContext::commit] = QStringList();
  setSelectedRelativePaths(std::move(paths));
}

}  // namespace vantry
