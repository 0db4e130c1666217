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
// Ids taken ahead of their checks, when the root trees are read ahead; more
// are taken once half have been checked. The read-ahead is then asked for
// half a window of trees at once, two at most for each.
constexpr std::size_t kWindow = 256;
constexpr std::size_t kReadAheadCapacity = 2 * kWindow + 2;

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
    // Without a read-ahead each tree is read when its commit is checked.
    if (m_database) m_readAhead = StoredObjectReadAhead::make(repository->handle(), kReadAheadCapacity);
  });
}

PathFilteredCommits::~PathFilteredCommits() = default;

std::optional<Commit> PathFilteredCommits::next() {
  if (!m_sequence || m_isOver) return std::nullopt;
  while (std::optional<Pending> pending = nextPending()) {
    if (keepsEveryPath(*pending)) continue;
    std::optional<Commit> commit = m_sequence->load(pending->oid);
    if (!commit) {
      m_isOver = true;
      m_pending.clear();
      return std::nullopt;
    }
    if (m_filter->isIncluded(*commit, *m_treeCache)) return commit;
  }
  return std::nullopt;
}

std::optional<PathFilteredCommits::Pending> PathFilteredCommits::nextPending() {
  takeAhead();
  if (m_pending.empty()) return std::nullopt;
  Pending pending = m_pending.front();
  m_pending.pop_front();
  // The trees of the commits before it are no longer needed.
  if (m_readAhead) m_readAhead->release(pending.firstTicket);
  return pending;
}

void PathFilteredCommits::takeAhead() {
  // One at a time without a read-ahead, as the checks need them.
  const std::size_t window = m_readAhead ? kWindow : 1;
  if (m_pending.size() > (window - 1) / 2) return;
  const Ticket firstTicket = m_readAhead ? m_readAhead->nextTicket() : 0;
  const std::size_t room = m_readAhead ? m_readAhead->capacity() - m_readAhead->heldCount() : 0;
  m_requests.clear();
  while (m_pending.size() < window) {
    const std::optional<OID> oid = m_sequence->nextID();
    if (!oid) break;
    Pending pending{*oid};
    // Read whatever the paths: they may grow before the check.
    pending.hasTrees = m_database && rootTrees(*oid, pending.tree, pending.parentTree);
    pending.firstTicket = firstTicket + m_requests.size();
    // A commit whose tree is its parent's is passed over unread; along a
    // line of history a commit's tree was read as its child's parent tree.
    if (m_readAhead && pending.hasTrees && !git_oid_equal(&pending.tree, &pending.parentTree)) {
      const bool treeScanned =
          m_lastPendingParentTree && git_oid_equal(&*m_lastPendingParentTree, &pending.tree);
      if (!treeScanned && m_requests.size() < room) {
        pending.treeTicket = firstTicket + m_requests.size();
        m_requests.push_back(pending.tree);
      }
      if (m_requests.size() < room) {
        pending.parentTreeTicket = firstTicket + m_requests.size();
        m_requests.push_back(pending.parentTree);
      }
    }
    if (pending.hasTrees) {
      m_lastPendingParentTree = pending.parentTree;
    } else {
      m_lastPendingParentTree.reset();
    }
    m_pending.push_back(pending);
  }
  if (m_readAhead) m_readAhead->request(m_requests);
}

void PathFilteredCommits::setPaths(const QStringList& paths) {
  m_paths = paths;
  m_componentText.clear();
  m_components.clear();
  m_pathStarts.assign(1, 0);
  for (const QString& path : paths) {
    for (const QByteArray& component : path.toUtf8().split('/')) {
      m_components.push_back(
          Component{std::uint32_t(m_componentText.size()), std::uint32_t(component.size())});
      m_componentText.append(component);
    }
    m_pathStarts.push_back(m_components.size());
  }
  m_lastParentTree.reset();
  m_folderEntries.clear();
}

bool PathFilteredCommits::keepsEveryPath(const Pending& commit) {
  if (!m_database) return false;
  // The filter keeps every commit while it has no path.
  const QStringList paths = m_filter->paths();
  if (paths.isEmpty()) return false;
  if (!commit.hasTrees) return false;
  const git_oid& tree = commit.tree;
  const git_oid& parentTree = commit.parentTree;
  if (git_oid_equal(&tree, &parentTree)) return true;
  if (paths != m_paths) setPaths(paths);
  const bool treeKnown = m_lastParentTree && git_oid_equal(&*m_lastParentTree, &tree);
  m_lastParentTree.reset();
  if (treeKnown) {
    std::swap(m_entries, m_lastParentEntries);
  } else if (!entriesAt(tree, commit.treeTicket, m_entries)) {
    return false;
  }
  if (!entriesAt(parentTree, commit.parentTreeTicket, m_lastParentEntries)) return false;
  // Otherwise the commit is loaded and checked in full.
  const bool same =
      std::equal(m_entries.begin(), m_entries.end(), m_lastParentEntries.begin(), m_lastParentEntries.end(),
                 [](const std::optional<git_oid>& a, const std::optional<git_oid>& b) {
                   return a ? b && git_oid_equal(&*a, &*b) : !b;
                 });
  m_lastParentTree = parentTree;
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
bool PathFilteredCommits::entriesAt(const git_oid& root, Ticket ticket,
                                    std::vector<std::optional<git_oid>>& entries) {
  const std::shared_ptr<Repository>& repository = m_treeCache->repository();
  const std::size_t count = m_pathStarts.size() - 1;
  entries.assign(count, std::nullopt);
  // The tree each path has reached; a path leaves once it ends or is absent.
  m_walks.assign(count, PathWalk{root, true, false, false, std::nullopt});
  for (qsizetype level = 0;; ++level) {
    if (level == 1) {
      // Most commits change a file beside the first folder, not in it.
      for (std::size_t k = 0; k < count; ++k) {
        PathWalk& walk = m_walks[k];
        if (!walk.open) continue;
        const auto known = std::find_if(
            m_folderEntries.begin(), m_folderEntries.end(),
            [&](const FolderEntry& e) { return e.path == k && git_oid_equal(&e.folder, &walk.reached); });
        if (known != m_folderEntries.end()) {
          entries[k] = known->entry;
          walk.open = false;
        } else {
          // The first folder of the path, read below in this call.
          walk.firstFolder = walk.reached;
        }
      }
    }
    bool anyOpen = false;
    for (std::size_t k = 0; k < count; ++k) {
      PathWalk& walk = m_walks[k];
      if (!walk.open) continue;
      const std::size_t component = m_pathStarts[k] + std::size_t(level);
      if (component >= m_pathStarts[k + 1] || m_components[component].size == 0) return false;
      walk.grouped = false;
      anyOpen = true;
    }
    if (!anyOpen) {
      for (std::size_t k = 0; k < count; ++k) {
        if (m_walks[k].firstFolder)
          m_folderEntries.push_back(FolderEntry{*m_walks[k].firstFolder, k, entries[k]});
      }
      // Enough for the commit's tree and its parent's.
      const std::size_t kept = 2 * count;
      if (m_folderEntries.size() > kept)
        m_folderEntries.erase(m_folderEntries.begin(), m_folderEntries.end() - std::ptrdiff_t(kept));
      return true;
    }
    // The paths of this level that wait for one tree, read once.
    for (std::size_t first = 0; first < count; ++first) {
      if (!m_walks[first].open || m_walks[first].grouped) continue;
      const git_oid tree = m_walks[first].reached;
      m_group.clear();
      for (std::size_t k = first; k < count; ++k) {
        PathWalk& walk = m_walks[k];
        if (walk.open && !walk.grouped && git_oid_equal(&walk.reached, &tree)) {
          m_group.push_back(k);
          walk.grouped = true;
          walk.matched = false;
        }
      }
      std::optional<StoredObjectReadAhead::Bytes> readAhead;
      if (level == 0 && ticket != kNoTicket && m_readAhead) readAhead = m_readAhead->bytes(ticket);
      // The read-ahead's bytes are the same object's: what it could not
      // read is read here, as without it.
      const bool read = readAhead && readAhead->type == GIT_OBJECT_TREE
                            ? scanTree(readAhead->data, readAhead->size, level, entries)
                            : repository->withLock([&] {
                                const std::optional<StoredObject> object =
                                    StoredObject::read(m_database.get(), tree);
                                if (!object || object->type() != GIT_OBJECT_TREE) return false;
                                return scanTree(object->data(), object->size(), level, entries);
                              });
      if (!read) return false;
      // The paths this tree lacks are absent.
      for (const std::size_t k : m_group) {
        if (!m_walks[k].matched) m_walks[k].open = false;
      }
    }
  }
}

bool PathFilteredCommits::scanTree(const char* data, std::size_t size, qsizetype level,
                                   std::vector<std::optional<git_oid>>& entries) {
  // Entries are "<octal mode> <name>\0<20-byte id>", one after another.
  const char* end = data + size;
  const char* text = m_componentText.constData();
  std::size_t found = 0;
  while (data < end && found < m_group.size()) {
    std::uint32_t mode = 0;
    while (data < end && *data >= '0' && *data <= '7') mode = mode << 3 | std::uint32_t(*data++ - '0');
    if (data >= end || *data++ != ' ') return false;
    const char* nameEnd = static_cast<const char*>(std::memchr(data, '\0', std::size_t(end - data)));
    if (!nameEnd || end - nameEnd < 1 + GIT_OID_RAWSZ) return false;
    const char* name = data;
    const std::size_t nameSize = std::size_t(nameEnd - data);
    const char* id = nameEnd + 1;
    data = id + GIT_OID_RAWSZ;
    for (const std::size_t k : m_group) {
      PathWalk& walk = m_walks[k];
      const std::size_t index = m_pathStarts[k] + std::size_t(level);
      const Component& component = m_components[index];
      // The size and the first byte rule out nearly every entry.
      if (walk.matched || component.size != nameSize || text[component.offset] != name[0] ||
          std::memcmp(text + component.offset, name, nameSize) != 0)
        continue;
      walk.matched = true;
      ++found;
      git_oid oid;
      std::memcpy(oid.id, id, GIT_OID_RAWSZ);
      if (index + 1 == m_pathStarts[k + 1]) {
        entries[k] = oid;
        walk.open = false;
      } else if (mode != kFolderMode) {
        // A file where a folder should be ends the path.
        walk.open = false;
      } else {
        walk.reached = oid;
      }
    }
  }
  return true;
}

}  // namespace vantry
