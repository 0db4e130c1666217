/*
 * Holds one diff result and answers questions about its files. A new result replaces the old one,
 * empties the path-to-type table and is compared with the old one by file list, which tells the
 * caller whether to rebuild. The first lookup that finds the table empty fills it from the current
 * result.
 */
#include "GitKit/document/CommitDiffSelection.h"

#include "GitCore/repository/PublisherOperators.h"
#include "platform/DispatchQueue.h"

#include <tuple>

namespace vantry {

namespace {

// The path a delta is known by: the new file's, else the old file's.
const QString* deltaKey(const LiteDelta& delta) { return delta.sortPath(); }

// What decides whether the inspector must be rebuilt: per delta its type
// and its two paths. Only the application's own results have one.
using FileList = std::vector<std::tuple<DeltaType, std::optional<QString>, std::optional<QString>>>;

std::optional<FileList> fileList(const std::shared_ptr<const CommitDiffResult>& result) {
  // A null result or one of another class gives no list. Two missing lists compare equal, so
  // setResult then answers false; a missing list and an empty one differ.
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

bool CommitDiffSelection::setResult(Result result) {
  Q_ASSERT(platform::DispatchQueue::isMainThread());
  // This copy of the shared pointer keeps the old result alive for the comparison after the
  // assignment.
  const Result old = m_result.wrappedValue();
  m_result.assign(std::move(result));
  m_fileTypes.clear();
  return fileList(old) != fileList(m_result.wrappedValue());
}

bool CommitDiffSelection::belongsTo(const std::vector<Changeset>& selection, const Result& result) {
  if (selection.size() != 1 || !result) return false;
  const std::optional<Commit> commit =
      selection.front().isCommitOrStash() ? selection.front().commit() : std::nullopt;
  return commit && result->commitSHA() == commit->oid().rawValue();
}

void CommitDiffSelection::listen(const std::optional<platform::Publisher<InternalCommitDiffResult>>& results,
                                 std::function<void(Result)> receive) {
  if (!results) {
    m_listener.reset();
    return;
  }
  m_listener = publishers::throttle(*results, kResultThrottle)
                   .subscribe([receive = std::move(receive)](const InternalCommitDiffResult& result) {
                     // The copy gives the receiver ownership that outlasts the reference passed
                     // in.
                     receive(std::make_shared<InternalCommitDiffResult>(result));
                   });
}

std::optional<DeltaType> CommitDiffSelection::fileType(const QString& path) {
  const Result& diff = m_result.wrappedValue();
  if (!diff) return std::nullopt;
  // Empty also stands for not yet built, so a result that yields no entries is walked again at
  // each call.
  if (m_fileTypes.isEmpty()) {
    for (const Delta& delta : diff->diff()) {
      const QString* key = deltaKey(delta);
      if (!key) continue;
      // A type whose raw value maps back to no known case gets no entry. When two deltas share a
      // key the later one decides, so an unknown type also removes what an earlier delta stored.
      if (deltaTypeFromRawValue(rawValue(delta.type)))
        m_fileTypes.insert(*key, delta.type);
      else
        m_fileTypes.remove(*key);
    }
  }
  const auto found = m_fileTypes.constFind(path);
  if (found == m_fileTypes.constEnd()) return std::nullopt;
  return *found;
}

QStringList CommitDiffSelection::paths() const {
  QStringList paths;
  if (const Result& diff = m_result.wrappedValue())
    for (const Delta& delta : diff->diff())
      if (const QString* key = deltaKey(delta)) paths.append(*key);
  return paths;
}

}  // namespace vantry
