#include "GitCore/history/PathFilteredCommits.h"

#include "GitCore/git/CommitGraphFile.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/StoredObject.h"
#include "GitCore/git/TreeCache.h"
#include "GitCore/history/CommitSequence.h"
#include "GitCore/repository/CommitFilter.h"

#include <algorithm>
#include <cstring>

namespace vantry {

namespace {

constexpr std::uint32_t kFolderMode = 040000;

}  // namespace

PathFilteredCommits::PathFilteredCommits(std::shared_ptr<CommitSequence> sequence,
                                         std::shared_ptr<CommitFilter> filter,
                                         std::shared_ptr<TreeCache> treeCache)
    : m_sequence(std::move(sequence)), m_filter(std::move(filter)), m_treeCache(std::move(treeCache)) {
  const std::shared_ptr<Repository>& repository = m_treeCache->repository();
  repository->withLock([&] {
    // Without it every commit is simply loaded and checked.
    const int status = git_repository_odb(out(m_database), repository->handle());
    LibGitError::succeeded(status);
  });
}

std::optional<Commit> PathFilteredCommits::next() {
  if (!m_sequence) return std::nullopt;
  while (std::optional<Commit> commit =
             m_sequence->nextWhere([this](const OID& oid) { return !keepsEveryPath(oid); })) {
    if (m_filter->isIncluded(*commit, *m_treeCache)) return commit;
  }
  return std::nullopt;
}

bool PathFilteredCommits::keepsEveryPath(const OID& oid) {
  if (!m_database) return false;
  // The filter keeps every commit while it has no path.
  const QStringList paths = m_filter->paths();
  if (paths.isEmpty()) return false;
  git_oid tree;
  git_oid parentTree;
  if (!rootTrees(oid, tree, parentTree)) return false;
  if (git_oid_equal(&tree, &parentTree)) return true;
  if (paths != m_paths) {
    m_paths = paths;
    m_pathComponents.clear();
    for (const QString& path : paths) m_pathComponents.append(path.toUtf8().split('/'));
    m_lastParentTree.reset();
    m_folderEntries.clear();
  }
  const bool treeKnown = m_lastParentTree && git_oid_equal(&*m_lastParentTree, &tree);
  std::vector<std::optional<git_oid>> entries =
      treeKnown ? std::move(m_lastParentEntries) : std::vector<std::optional<git_oid>>();
  m_lastParentTree.reset();
  std::vector<std::optional<git_oid>> parentEntries;
  if (!treeKnown && !entriesAt(tree, entries)) return false;
  if (!entriesAt(parentTree, parentEntries)) return false;
  // Otherwise the commit is loaded and checked in full.
  const bool same = std::equal(entries.begin(), entries.end(), parentEntries.begin(), parentEntries.end(),
                               [](const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
                                 return a ? b && git_oid_equal(&*a, &*b) : !b;
                               });
  m_lastParentTree = parentTree;
  m_lastParentEntries = std::move(parentEntries);
  return same;
}

bool PathFilteredCommits::rootTrees(const OID& oid, git_oid& tree, git_oid& parentTree) {
  const std::shared_ptr<Repository>& repository = m_treeCache->repository();
  if (const std::shared_ptr<const CommitGraphFile>& graph = repository->commitGraph()) {
    const std::optional<std::uint32_t> position =
        graph->find(QByteArrayView(reinterpret_cast<const char*>(oid.get()->id), CommitGraphFile::kHashSize));
    if (position) {
      std::optional<std::uint32_t> firstParent;
      graph->forEachParent(*position, [&](std::uint32_t parent) {
        if (!firstParent) firstParent = parent;
      });
      // A root commit adds whatever paths it holds.
      if (!firstParent) return false;
      std::memcpy(tree.id, graph->rootTree(*position).data(), CommitGraphFile::kHashSize);
      std::memcpy(parentTree.id, graph->rootTree(*firstParent).data(), CommitGraphFile::kHashSize);
      return true;
    }
  }
  // Without the graph the same two ids are in the commits' stored bytes.
  // Along a line of history the parent read last is the next commit.
  std::optional<git_oid> firstParent;
  if (m_lastParentCommit && git_oid_equal(&m_lastParentCommit->commit, oid.get())) {
    tree = m_lastParentCommit->tree;
    firstParent = m_lastParentCommit->firstParent;
  } else if (!commitFields(*oid.get(), tree, firstParent)) {
    return false;
  }
  m_lastParentCommit.reset();
  if (!firstParent) return false;
  ParsedCommit parent{*firstParent, {}, std::nullopt};
  if (!commitFields(parent.commit, parent.tree, parent.firstParent)) return false;
  parentTree = parent.tree;
  m_lastParentCommit = parent;
  return true;
}

bool PathFilteredCommits::commitFields(const git_oid& commit, git_oid& tree,
                                       std::optional<git_oid>& firstParent) const {
  const std::shared_ptr<Repository>& repository = m_treeCache->repository();
  return repository->withLock([&] {
    // Read through the database's cache: the walk has just read every
    // commit, and they are small.
    LibGitHandle<git_odb_object> object;
    {
      const int status = git_odb_read(out(object), m_database.get(), &commit);
      if (!LibGitError::succeeded(status) || git_odb_object_type(object.get()) != GIT_OBJECT_COMMIT)
        return false;
    }
    // The header starts "tree <hex>\n" and the parents follow it, each as
    // "parent <hex>\n".
    constexpr QByteArrayView kTree("tree ");
    constexpr QByteArrayView kParent("parent ");
    const QByteArrayView bytes(static_cast<const char*>(git_odb_object_data(object.get())),
                               qsizetype(git_odb_object_size(object.get())));
    constexpr qsizetype kHex = GIT_OID_HEXSZ;
    if (!bytes.startsWith(kTree) || bytes.size() < kTree.size() + kHex + 1 ||
        bytes[kTree.size() + kHex] != '\n')
      return false;
    if (git_oid_fromstrn(&tree, bytes.data() + kTree.size(), kHex) != 0) return false;
    firstParent.reset();
    const QByteArrayView rest = bytes.sliced(kTree.size() + kHex + 1);
    if (!rest.startsWith(kParent)) return true;
    if (rest.size() < kParent.size() + kHex + 1 || rest[kParent.size() + kHex] != '\n') return false;
    git_oid parent;
    if (git_oid_fromstrn(&parent, rest.data() + kParent.size(), kHex) != 0) return false;
    firstParent = parent;
    return true;
  });
}

// All paths at once, a folder level at a time: each tree on the way is read
// and scanned once for every path that passes through it.
bool PathFilteredCommits::entriesAt(const git_oid& root, std::vector<std::optional<git_oid>>& entries) {
  const std::shared_ptr<Repository>& repository = m_treeCache->repository();
  const std::size_t count = std::size_t(m_pathComponents.size());
  entries.assign(count, std::nullopt);
  // The tree each path has reached; a path leaves once it ends or is absent.
  std::vector<git_oid> reached(count, root);
  std::vector<bool> open(count, true);
  // The first folder of each path read below it in this call.
  std::vector<std::optional<git_oid>> firstFolder(count);
  for (qsizetype level = 0;; ++level) {
    if (level == 1) {
      // Most commits change a file beside the first folder, not in it.
      for (std::size_t k = 0; k < count; ++k) {
        if (!open[k]) continue;
        const auto known = std::find_if(
            m_folderEntries.begin(), m_folderEntries.end(),
            [&](const FolderEntry& e) { return e.path == k && git_oid_equal(&e.folder, &reached[k]); });
        if (known != m_folderEntries.end()) {
          entries[k] = known->entry;
          open[k] = false;
        } else {
          firstFolder[k] = reached[k];
        }
      }
    }
    bool anyOpen = false;
    for (std::size_t k = 0; k < count; ++k) {
      if (!open[k]) continue;
      if (level >= m_pathComponents[qsizetype(k)].size() || m_pathComponents[qsizetype(k)][level].isEmpty())
        return false;
      anyOpen = true;
    }
    if (!anyOpen) {
      for (std::size_t k = 0; k < count; ++k) {
        if (firstFolder[k]) m_folderEntries.push_back(FolderEntry{*firstFolder[k], k, entries[k]});
      }
      // Enough for the commit's tree and its parent's.
      const std::size_t kept = 2 * count;
      if (m_folderEntries.size() > kept)
        m_folderEntries.erase(m_folderEntries.begin(), m_folderEntries.end() - std::ptrdiff_t(kept));
      return true;
    }
    // The paths of this level that wait for one tree, read once.
    std::vector<bool> grouped(count, false);
    for (std::size_t first = 0; first < count; ++first) {
      if (!open[first] || grouped[first]) continue;
      const git_oid tree = reached[first];
      std::vector<std::size_t> group;
      for (std::size_t k = first; k < count; ++k) {
        if (open[k] && !grouped[k] && git_oid_equal(&reached[k], &tree)) {
          group.push_back(k);
          grouped[k] = true;
        }
      }
      std::vector<bool> matched(group.size(), false);
      const bool read = repository->withLock([&] {
        const std::optional<StoredObject> object = StoredObject::read(m_database.get(), tree);
        if (!object || object->type() != GIT_OBJECT_TREE) return false;
        // Entries are "<octal mode> <name>\0<20-byte id>", one after another.
        const char* data = object->data();
        const char* end = data + object->size();
        std::size_t found = 0;
        while (data < end && found < group.size()) {
          std::uint32_t mode = 0;
          while (data < end && *data >= '0' && *data <= '7') mode = mode << 3 | std::uint32_t(*data++ - '0');
          if (data >= end || *data++ != ' ') return false;
          const char* nameEnd = static_cast<const char*>(std::memchr(data, '\0', std::size_t(end - data)));
          if (!nameEnd || end - nameEnd < 1 + GIT_OID_RAWSZ) return false;
          const QByteArrayView name(data, nameEnd - data);
          const char* id = nameEnd + 1;
          data = id + GIT_OID_RAWSZ;
          for (std::size_t g = 0; g < group.size(); ++g) {
            const std::size_t k = group[g];
            const QList<QByteArray>& components = m_pathComponents[qsizetype(k)];
            if (matched[g] || components[level] != name) continue;
            matched[g] = true;
            ++found;
            git_oid oid;
            std::memcpy(oid.id, id, GIT_OID_RAWSZ);
            if (level + 1 == components.size()) {
              entries[k] = oid;
              open[k] = false;
            } else if (mode != kFolderMode) {
              // A file where a folder should be ends the path.
              open[k] = false;
            } else {
              reached[k] = oid;
            }
          }
        }
        return true;
      });
      if (!read) return false;
      // The paths this tree lacks are absent.
      for (std::size_t g = 0; g < group.size(); ++g) {
        if (!matched[g]) open[group[g]] = false;
      }
    }
  }
}

}  // namespace vantry
