#include "GitCore/diff/Diff.h"
#include "GitCore/git/RevWalk.h"
#include "GitCore/repository/CommitFilter.h"
#include "GitCore/repository/RepositoryController.h"
#include "GitKit/document/RefreshPosting.h"
#include "GitKit/document/RepositoryDocument.h"

#include <tuple>

namespace vantry {

namespace {

// The path a delta is known by: the new file's, else the old file's.
const QString* deltaKey(const LiteDelta& delta) { return delta.sortPath(); }

// What decides whether the inspector must be rebuilt: per delta its type
// and its two paths. Only the application's own results have one.
using FileList = std::vector<std::tuple<DeltaType, std::optional<QString>, std::optional<QString>>>;

std::optional<FileList> fileList(const std::shared_ptr<const CommitDiffResult>& result) {
  const auto* internal = dynamic_cast<const InternalCommitDiffResult*>(result.get());
  if (!internal) return std::nullopt;
  FileList list;
  for (const Delta& delta : internal->diff()) {
    list.emplace_back(delta.type, delta.oldFile ? std::optional(delta.oldFile->path) : std::nullopt,
                      delta.newFile ? std::optional(delta.newFile->path) : std::nullopt);
  }
  return list;
}

}  // namespace

// --- Diff context ------------------------------------------------------------

void RepositoryDocument::setDiffContext(DiffContext context) {
  const DiffContext chosen = diffContextOverride().value_or(context);
  const DiffContext old = m_diffContext.wrappedValue();
  m_diffContext.assign(chosen);
  m_commitFileTypes.clear();
  if (chosen == old || m_disableDiffContextNotifications) return;
  platform::NotificationCenter::defaultCenter().post(changesetNotifications::kDiffContextDidChange,
                                                     notificationObject());
  diffContextDidChange();
  requestRefresh(RefreshTrigger::selectedCommitChange);
}

platform::Publisher<DiffContext> RepositoryDocument::diffContextPublisher() const {
  return m_diffContext.projectedValue().publisher();
}

void RepositoryDocument::withoutDiffContextNotifications(const std::function<void()>& body) {
  m_disableDiffContextNotifications = true;
  body();
  m_disableDiffContextNotifications = false;
}

void RepositoryDocument::updateDiffContext(bool notify, const std::function<void()>& body) {
  m_disableDiffContextNotifications = true;
  body();
  if (notify) {
    platform::NotificationCenter::defaultCenter().post(changesetNotifications::kDiffContextDidChange,
                                                       notificationObject());
    diffContextDidChange();
  }
  m_disableDiffContextNotifications = false;
}

// --- Selected changesets -------------------------------------------------------

std::shared_ptr<RevWalk> RepositoryDocument::revWalk() {
  if (!m_revWalk) {
    if (const std::shared_ptr<Repository> repository = repositoryController()->repository())
      m_revWalk = std::make_shared<RevWalk>(repository);
  }
  return m_revWalk;
}

std::vector<Changeset> RepositoryDocument::selectedChangesets() const {
  return m_selectedChangesetsLock.perform([&] { return m_selectedChangesets.value(); });
}

void RepositoryDocument::setSelectedChangesets(std::vector<Changeset> changesets) {
  m_selectedChangesetsLock.perform([&] {
    m_firstChangeset = changesets.empty() ? std::nullopt : std::optional(changesets[0]);
    m_secondChangeset = changesets.size() < 2 ? std::nullopt : std::optional(changesets[1]);
    m_selectedChangesets.send(std::move(changesets));
  });
  // On the main thread, outside the selection lock, so that a setter on
  // another thread never waits for the main thread while holding it.
  doOnMainNow([&] {
    m_commitFileTypes.clear();
    // A diff of the old sides is neither kept nor taken from a run still
    // going.
    m_twoWayDiff.reset();
    ++m_selectionGeneration;
    postMessageDidChange();
    platform::NotificationCenter::defaultCenter().post(changesetNotifications::kSelectedHistoryDidChange,
                                                       notificationObject());
  });
}

std::optional<Changeset> RepositoryDocument::firstChangeset() const {
  return m_selectedChangesetsLock.perform([&] { return m_firstChangeset; });
}

std::optional<Changeset> RepositoryDocument::secondChangeset() const {
  return m_selectedChangesetsLock.perform([&] { return m_secondChangeset; });
}

platform::Publisher<std::vector<Changeset>> RepositoryDocument::selectedChangesetsPublisher() const {
  return m_selectedChangesets.publisher();
}

// --- Selected paths -------------------------------------------------------------

void RepositoryDocument::setSelectedRelativePaths(SelectedRelativePaths paths) {
  const SelectedRelativePaths old = m_selectedRelativePaths.wrappedValue();
  m_selectedRelativePaths.assign(std::move(paths));
  if (m_selectedRelativePaths.wrappedValue() == old) return;
  postRefreshOnMain(RefreshTrigger::fileSelectionChange, RefreshContext::programmatic, notificationObject());
}

platform::Publisher<SelectedRelativePaths> RepositoryDocument::selectedRelativePathsPublisher() const {
  return m_selectedRelativePaths.projectedValue().publisher();
}

void RepositoryDocument::clearSelectedRelativePaths() {
  SelectedRelativePaths paths = selectedRelativePaths();
  paths[diffContext()] = QStringList();
  setSelectedRelativePaths(std::move(paths));
}

QStringList RepositoryDocument::commitPaths(DiffContext context) const {
  QStringList paths;
  const std::shared_ptr<const CommitDiffResult> diff = selectedCommitDiff();
  if (context != DiffContext::commit || !diff) return paths;
  for (const Delta& delta : diff->diff())
    if (const QString* key = deltaKey(delta)) paths.append(*key);
  return paths;
}

// --- Selected commit diff ----------------------------------------------------------

void RepositoryDocument::setSelectedCommitDiff(std::shared_ptr<const CommitDiffResult> result) {
  const std::shared_ptr<const CommitDiffResult> old = m_selectedCommitDiff.wrappedValue();
  m_selectedCommitDiff.assign(std::move(result));
  commitDiffDidChange(old);
}

platform::Publisher<std::shared_ptr<const CommitDiffResult>> RepositoryDocument::selectedCommitDiffPublisher()
    const {
  return m_selectedCommitDiff.projectedValue().publisher();
}

void RepositoryDocument::receiveCommitDiff(std::shared_ptr<const CommitDiffResult> result) {
  const std::vector<Changeset> selection = selectedChangesets();
  if (selection.size() != 1 || !result) return;
  const std::optional<Commit> commit =
      selection.front().isCommitOrStash() ? selection.front().commit() : std::nullopt;
  if (!commit || result->commitSHA() != commit->oid().rawValue()) return;
  setSelectedCommitDiff(std::move(result));
}

void RepositoryDocument::commitDiffDidChange(const std::shared_ptr<const CommitDiffResult>& old) {
  doOnMainNow([&] { m_commitFileTypes.clear(); });
  const std::optional<FileList> before = fileList(old);
  const std::optional<FileList> after = fileList(selectedCommitDiff());
  if (before == after) return;
  platform::NotificationCenter::defaultCenter().post(
      changesetNotifications::kDocumentNeedsCommitInspectorUpdate, notificationObject());
}

std::optional<DeltaType> RepositoryDocument::commitFileType(const QString& path) {
  if (diffContext() == DiffContext::workspace) return std::nullopt;
  const std::shared_ptr<const CommitDiffResult> diff = selectedCommitDiff();
  if (!diff) return std::nullopt;
  if (m_commitFileTypes.isEmpty()) {
    for (const Delta& delta : diff->diff()) {
      const QString* key = deltaKey(delta);
      if (!key) continue;
      if (deltaTypeFromRawValue(rawValue(delta.type)))
        m_commitFileTypes.insert(*key, delta.type);
      else
        m_commitFileTypes.remove(*key);
    }
  }
  const auto found = m_commitFileTypes.constFind(path);
  if (found == m_commitFileTypes.constEnd()) return std::nullopt;
  return *found;
}

std::optional<QString> RepositoryDocument::firstCommitMessage() const {
  const std::optional<Changeset> first = firstChangeset();
  if (!first || !first->isCommitOrStash()) return std::nullopt;
  const std::optional<Commit> commit = first->commit();
  if (!commit) return std::nullopt;
  return commit->message();
}

void RepositoryDocument::loadSelectedDeltas(std::function<void(std::vector<DeltaLite>)> done) {
  const std::vector<Changeset> selection = selectedChangesets();
  const std::optional<Changeset> first = firstChangeset();
  if (selection.size() == 1 && first && first->kind() == Changeset::Kind::commit) {
    std::vector<DeltaLite> deltas;
    if (const std::shared_ptr<const CommitDiffResult> diff = selectedCommitDiff())
      for (const Delta& delta : diff->diff()) deltas.push_back(DeltaLite(delta));
    done(std::move(deltas));
    return;
  }
  twoWayDiff([done = std::move(done)](const std::shared_ptr<Diff>& diff) {
    done(diff ? diff->liteDeltas() : std::vector<DeltaLite>());
  });
}

// --- History source ------------------------------------------------------------

void RepositoryDocument::setSelectedSourceItem(std::optional<SelectedSourceItem> item) {
  const std::optional<SelectedSourceItem> old = m_selectedSourceItem.value();
  m_selectedSourceItem.send(std::move(item));
  selectedSourceItemDidChange(old);
}

void RepositoryDocument::selectedSourceItemDidChange(const std::optional<SelectedSourceItem>& old) {
  const std::optional<SelectedSourceItem> current = m_selectedSourceItem.value();
  if (current && current->isSearch()) m_searchSourceItem.send(current);
  if (!old) return;
  const auto* search = std::get_if<SelectedSourceItem::Search>(&old->value());
  if (!search || !search->filter || search->filter->paths().isEmpty()) return;
  SelectedRelativePaths paths = selectedRelativePaths();
  paths[DiffContext::commit] = QStringList();
  setSelectedRelativePaths(std::move(paths));
}

}  // namespace vantry
