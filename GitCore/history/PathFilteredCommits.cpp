#include "GitCore/history/PathFilteredCommits.h"

#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/repository/CommitFilter.h"

#include <cstring>

namespace vantry {

namespace {

OID oidAt(QByteArrayView bytes) {
  git_oid oid;
  std::memcpy(oid.id, bytes.data(), CommitGraphFile::kHashSize);
  return OID(oid);
}

}  // namespace

PathFilteredCommits::PathFilteredCommits(std::shared_ptr<CommitSequence> sequence,
                                         std::shared_ptr<CommitFilter> filter,
                                         std::shared_ptr<TreeCache> treeCache)
    : m_sequence(std::move(sequence)), m_filter(std::move(filter)), m_treeCache(std::move(treeCache)) {}

std::optional<Commit> PathFilteredCommits::next() {
  if (!m_sequence) return std::nullopt;
  while (std::optional<Commit> commit =
             m_sequence->nextWhere([this](const OID& oid) { return !keepsEveryPath(oid); })) {
    if (m_filter->isIncluded(*commit, *m_treeCache)) return commit;
  }
  return std::nullopt;
}

bool PathFilteredCommits::keepsEveryPath(const OID& oid) const {
  const std::shared_ptr<const CommitGraphFile>& graph = m_treeCache->repository()->commitGraph();
  if (!graph) return false;
  const std::optional<std::uint32_t> position =
      graph->find(QByteArrayView(reinterpret_cast<const char*>(oid.get()->id), CommitGraphFile::kHashSize));
  if (!position) return false;
  std::optional<std::uint32_t> firstParent;
  graph->forEachParent(*position, [&](std::uint32_t parent) {
    if (!firstParent) firstParent = parent;
  });
  // A root commit adds whatever paths it holds.
  if (!firstParent) return false;
  // The filter keeps every commit while it has no path.
  const QStringList paths = m_filter->paths();
  if (paths.isEmpty()) return false;
  const QByteArrayView treeBytes = graph->rootTree(*position);
  const QByteArrayView parentTreeBytes = graph->rootTree(*firstParent);
  if (treeBytes == parentTreeBytes) return true;
  const std::optional<Tree> tree = m_treeCache->tree(oidAt(treeBytes));
  const std::optional<Tree> parentTree = m_treeCache->tree(oidAt(parentTreeBytes));
  if (!tree || !parentTree) return false;
  for (const QString& path : paths) {
    const std::optional<TreeEntry> entry = m_treeCache->lookUpEntry(path, *tree);
    const std::optional<TreeEntry> parentEntry = m_treeCache->lookUpEntry(path, *parentTree);
    if (bool(entry) != bool(parentEntry)) return false;
    if (entry && entry->oid() != parentEntry->oid()) return false;
  }
  return true;
}

}  // namespace vantry
