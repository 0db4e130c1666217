#include "GitCore/diff/WorkspaceDiff.h"

#include "GitCore/diff/Diff.h"
#include "GitCore/diff/DiffFailure.h"
#include "GitCore/diff/ReadableTree.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Tree.h"
#include "Utilities/ParallelMap.h"
#include "platform/CancellationToken.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace vantry {

namespace {

bool taskIsCancelled() { return platform::CancellationToken::isCurrentCancelled(); }

// What the pre-scan compares of one stage-0 index entry.
struct TrackedEntry {
  std::string path;
  std::uint32_t mode = 0;
  git_index_time mtime{};
  git_index_time ctime{};
  std::uint32_t ino = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint32_t fileSize = 0;
};

struct IndexSnapshot {
  std::vector<TrackedEntry> tracked;
  std::vector<std::string> conflicted;
  // Gitlinks: never compared, but their folders are no untracked entries.
  std::vector<std::string> submodules;
  // Skip-worktree entries: git never compares them with the work tree, but
  // they are tracked paths all the same.
  std::vector<std::string> skippedWorktree;
  // Entries are racily clean when written no earlier than this second.
  std::int64_t indexSeconds = 0;
};

// HEAD's tree; none while HEAD has no commit (an unborn branch), whose
// files are all added. A commit or tree of HEAD that cannot be read fails
// the diff: diffed from the empty tree, every file would read as changed.
std::optional<Tree> headTree(const Repository& repository) {
  return repository.withLock([&]() -> std::optional<Tree> {
    const std::optional<Reference> head = repository.headReference();
    if (!head) return std::nullopt;
    std::optional<Commit> commit;
    try {
      commit = head->peelToCommit();
    } catch (const LibGitError& error) {
      throw DiffFailure::of(error);
    }
    if (!commit) return std::nullopt;
    try {
      return commit->unlockedTree();
    } catch (const LibGitError& error) {
      throw DiffFailure::ofTree(commit->treeID().rawValue(), error);
    }
  });
}

// The index as the diff reads it, read again when its file changed; a
// failure names the index, which the diff would otherwise report in
// libgit2's words alone, or the form libgit2 refused. Under the lock.
LibGitHandle<git_index> readIndex(const Repository& repository) {
  LibGitHandle<git_index> index;
  try {
    LibGitError::check(git_repository_index(out(index), repository.handle()));
    LibGitError::check(git_index_read(index.get(), false));
  } catch (const LibGitError& error) {
    const std::optional<QString> path = repository.indexPath();
    if (path)
      if (const std::optional<IndexFormError> form = IndexFormError::ofFile(*path)) throw *form;
    throw DiffFailure(DiffFailure::Kind::damagedIndex, QString(), path.value_or(QString()),
                      DiffFailure::of(error).reason());
  }
  return index;
}

IndexSnapshot snapshot(const Repository& repository, const Index& index) {
  IndexSnapshot result;
  git_index* handle = index.libgitObject().object();
  const size_t count = git_index_entrycount(handle);
  result.tracked.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const git_index_entry* entry = git_index_get_byindex(handle, i);
    if (entry == nullptr) continue;
    if (git_index_entry_stage(entry) != 0) {
      result.conflicted.emplace_back(entry->path);
      continue;
    }
    if (entry->mode == GIT_FILEMODE_COMMIT) {
      result.submodules.emplace_back(entry->path);
      continue;
    }
    if (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) {
      result.skippedWorktree.emplace_back(entry->path);
      continue;
    }
    result.tracked.push_back(TrackedEntry{entry->path, entry->mode, entry->mtime, entry->ctime, entry->ino,
                                          entry->uid, entry->gid, entry->file_size});
  }
  if (const auto path = repository.indexPath()) {
    struct stat info;
    if (::stat(path->toUtf8().constData(), &info) == 0) result.indexSeconds = info.st_mtim.tv_sec;
  }
  return result;
}

std::uint32_t gitMode(mode_t mode) {
  if (S_ISLNK(mode)) return GIT_FILEMODE_LINK;
  if (S_ISDIR(mode)) return GIT_FILEMODE_TREE;
  if (S_ISREG(mode)) return (mode & S_IXUSR) ? GIT_FILEMODE_BLOB_EXECUTABLE : GIT_FILEMODE_BLOB;
  return 0;
}

bool sameTime(const git_index_time& recorded, const struct timespec& actual) {
  return recorded.seconds == std::int32_t(actual.tv_sec) &&
         recorded.nanoseconds == std::uint32_t(actual.tv_nsec);
}

bool mayDiffer(const TrackedEntry& entry, const std::string& workdir, std::int64_t indexSeconds) {
  struct stat info;
  if (::lstat((workdir + entry.path).c_str(), &info) != 0) return true;  // gone
  if (gitMode(info.st_mode) != entry.mode) return true;
  // The index keeps 32 bits of the size: a larger file always counts.
  if (std::uint64_t(info.st_size) > 0xffffffffull || std::uint32_t(info.st_size) != entry.fileSize)
    return true;
  if (!sameTime(entry.mtime, info.st_mtim) || !sameTime(entry.ctime, info.st_ctim)) return true;
  if (std::uint32_t(info.st_ino) != entry.ino || info.st_uid != entry.uid || info.st_gid != entry.gid)
    return true;
  return std::int64_t(entry.mtime.seconds) >= indexSeconds;
}

// Lists the folders that hold tracked files and adds every entry in them
// that is not tracked: a file by its path, a folder without tracked files
// as "folder/" (libgit2 then decides about it as a whole). ".git" entries
// are never entered.
//
// libgit2 applies the literal pathspec to the index as well: a folder none
// of whose tracked paths is a candidate looks untracked to it, and so does
// everything in it. So for every folder with an untracked entry one of its
// tracked paths is a candidate too.
class UntrackedScan {
 public:
  explicit UntrackedScan(const IndexSnapshot& index) {
    m_paths.reserve(index.tracked.size() + index.conflicted.size() + index.submodules.size() +
                    index.skippedWorktree.size());
    for (const TrackedEntry& entry : index.tracked) m_paths.push_back(entry.path);
    for (const std::string& path : index.conflicted) m_paths.push_back(path);
    for (const std::string& path : index.submodules) m_paths.push_back(path);
    for (const std::string& path : index.skippedWorktree) m_paths.push_back(path);
    std::sort(m_paths.begin(), m_paths.end());
    m_folders.push_back(std::string_view());
    std::vector<std::string_view> previous;
    for (std::string_view path : m_paths) {
      size_t depth = 0;
      for (size_t slash = path.find('/'); slash != std::string_view::npos;
           slash = path.find('/', slash + 1), ++depth) {
        const std::string_view folder = path.substr(0, slash);
        if (depth < previous.size() && previous[depth] == folder) continue;
        previous.resize(depth);
        previous.push_back(folder);
        m_folders.push_back(folder);
      }
    }
    std::sort(m_folders.begin(), m_folders.end());
    m_folders.erase(std::unique(m_folders.begin(), m_folders.end()), m_folders.end());
  }

  // Appends the untracked entries; false when the task was cancelled.
  bool run(const std::string& workdir, std::vector<std::string>& found) const {
    struct Part {
      std::string_view folder;
      std::vector<std::string> found;
    };
    std::vector<Part> parts;
    parts.reserve(m_folders.size());
    for (std::string_view folder : m_folders) parts.push_back(Part{folder, {}});
    // The folders are independent file-system queries.
    parallelMap(parts, [&](Part& part) {
      if (!taskIsCancelled()) scanFolder(workdir, part.folder, part.found);
    });
    if (taskIsCancelled()) return false;
    for (Part& part : parts)
      found.insert(found.end(), std::make_move_iterator(part.found.begin()),
                   std::make_move_iterator(part.found.end()));
    return true;
  }

 private:
  bool contains(const std::vector<std::string_view>& sorted, std::string_view path) const {
    return std::binary_search(sorted.begin(), sorted.end(), path);
  }

  void scanFolder(const std::string& workdir, std::string_view folder,
                  std::vector<std::string>& found) const {
    std::string path(folder);
    if (!path.empty()) path += '/';
    const size_t prefix = path.size();
    DIR* directory = ::opendir((workdir + path).c_str());
    if (directory == nullptr) return;
    const size_t foundBefore = found.size();
    while (const dirent* item = ::readdir(directory)) {
      const std::string_view name(item->d_name);
      if (name == "." || name == ".." || name == ".git") continue;
      path.resize(prefix);
      path += name;
      if (contains(m_paths, path)) continue;  // tracked: compared by its entry
      bool isFolder = item->d_type == DT_DIR;
      if (item->d_type == DT_UNKNOWN) {
        struct stat info;
        if (::lstat((workdir + path).c_str(), &info) != 0) continue;
        isFolder = S_ISDIR(info.st_mode);
      }
      if (!isFolder) {
        found.push_back(path);
      } else if (!contains(m_folders, path)) {
        found.push_back(path + '/');
      }
    }
    ::closedir(directory);
    if (found.size() != foundBefore && !folder.empty())
      found.emplace_back(trackedPathIn(path.substr(0, prefix)));
  }

  // The first tracked path below `folderPrefix` (a folder and its "/");
  // every folder of m_folders but the top holds one.
  std::string_view trackedPathIn(std::string_view folderPrefix) const {
    return *std::lower_bound(m_paths.begin(), m_paths.end(), folderPrefix);
  }

  std::vector<std::string_view> m_paths;    // tracked paths, sorted
  std::vector<std::string_view> m_folders;  // folders holding them, sorted; "" is the top
};

// The tracked entries that may differ.
std::vector<std::string> changedTrackedPaths(const IndexSnapshot& index, const std::string& workdir) {
  // Entries are compared in chunks of this many, each an independent run
  // of file-system queries.
  constexpr size_t kChunk = 2048;
  struct Chunk {
    size_t begin = 0;
    size_t end = 0;
    std::vector<std::string> found;
  };
  const size_t count = index.tracked.size();
  std::vector<Chunk> chunks;
  for (size_t begin = 0; begin < count; begin += kChunk)
    chunks.push_back(Chunk{begin, std::min(count, begin + kChunk), {}});
  parallelMap(chunks, [&](Chunk& chunk) {
    if (taskIsCancelled()) return;
    for (size_t i = chunk.begin; i < chunk.end; ++i) {
      if (mayDiffer(index.tracked[i], workdir, index.indexSeconds))
        chunk.found.push_back(index.tracked[i].path);
    }
  });
  std::vector<std::string> result;
  for (Chunk& chunk : chunks)
    result.insert(result.end(), std::make_move_iterator(chunk.found.begin()),
                  std::make_move_iterator(chunk.found.end()));
  return result;
}

// The staged paths; a subtree of HEAD that cannot be read is left out of
// the comparison, and its folder is a candidate, so that the diff meets it
// and is made around it.
void addStagedPaths(const std::shared_ptr<Repository>& repository, const std::optional<Tree>& tree,
                    const std::optional<Index>& index, const IndexSnapshot& entries,
                    std::vector<std::string>& found) {
  std::shared_ptr<Diff> staged;
  git_diff_options options = Diff::makeOptions();
  options.flags = GIT_DIFF_FORCE_TEXT | GIT_DIFF_PATIENCE | GIT_DIFF_MINIMAL;
  options.context_lines = 1;
  options.interhunk_lines = 1;
  try {
    staged = Diff::treeToIndexLocked(options, repository, tree, index, std::nullopt);
  } catch (const LibGitError&) {
    const ReadableTree read = repository->withLock(
        [&] { return ReadableTree::read(repository->handle(), tree->libgitObject().object()); });
    if (read.unreadableSubtrees.empty()) return;
    for (const Delta& subtree : read.unreadableSubtrees)
      found.push_back(subtree.newFile->path.toStdString() + '/');
    std::vector<std::string> paths = read.paths;
    for (const TrackedEntry& entry : entries.tracked)
      if (!read.isUnreadable(entry.path)) paths.push_back(entry.path);
    std::vector<char*> pointers;
    pointers.reserve(paths.size());
    for (std::string& path : paths) pointers.push_back(path.data());
    options.flags |= GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    options.pathspec = git_strarray{pointers.data(), pointers.size()};
    if (pointers.empty()) return;
    try {
      staged = Diff::treeToIndexLocked(options, repository, tree, index, std::nullopt);
    } catch (const LibGitError&) {
      return;
    }
  }
  if (!staged) return;
  for (const DeltaLite& delta : staged->liteDeltas()) {
    if (delta.newFile) found.push_back(delta.newFile->path.toStdString());
    if (delta.oldFile) found.push_back(delta.oldFile->path.toStdString());
  }
}

// git keeps a skip-worktree entry out of the work tree's comparison, a
// missing file included; libgit2 only for a file that is there, and lists a
// missing one as deleted. Its HEAD-to-index deltas never match: a path
// deleted from the index has no entry.
int leaveOutSkippedWorktree(const git_diff*, const git_diff_delta* delta, const char*, void* payload) {
  if (delta->status != GIT_DELTA_DELETED || !delta->old_file.path) return 0;
  const git_index_entry* entry =
      git_index_get_bypath(static_cast<git_index*>(payload), delta->old_file.path, 0);
  return entry && (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) ? 1 : 0;
}

// libgit2 gives up a diff whose walk of the work tree meets folders nested
// this deep (counted from the work tree's top), where git lists the
// untracked folder that holds them.
constexpr int kWalkedFolderDepth = 100;

bool nestsTooDeep(const LibGitError& error) {
  return error.message() && error.message()->startsWith(QLatin1String("directory nesting too deep"));
}

// Whether the folder `folder` of the work tree ("a/b/") holds folders nested
// as deep as libgit2 gives up at (a few short of it, to be sure). Opened
// one level at a time, as the path of such a folder is longer than a path
// may be.
bool holdsFoldersTooDeep(const std::string& workdir, const std::string& folder) {
  const int depth = int(std::count(folder.begin(), folder.end(), '/'));
  const int limit = kWalkedFolderDepth - 2 - depth;
  const int top = ::open((workdir + folder).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) return false;
  // Depth first, one open folder a level: no more open at once than the limit.
  std::vector<DIR*> levels;
  if (DIR* first = ::fdopendir(top)) {
    levels.push_back(first);
  } else {
    ::close(top);
    return false;
  }
  bool tooDeep = false;
  while (!levels.empty()) {
    const dirent* item = ::readdir(levels.back());
    if (item == nullptr) {
      ::closedir(levels.back());
      levels.pop_back();
      continue;
    }
    const std::string_view name(item->d_name);
    if (name == "." || name == ".." || name == ".git") continue;
    if (item->d_type != DT_DIR && item->d_type != DT_UNKNOWN) continue;
    const int child =
        ::openat(::dirfd(levels.back()), item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;  // not a folder, or not to be read
    if (int(levels.size()) >= limit) {
      ::close(child);
      tooDeep = true;
      break;
    }
    if (DIR* opened = ::fdopendir(child)) {
      levels.push_back(opened);
    } else {
      ::close(child);
    }
  }
  for (DIR* level : levels) ::closedir(level);
  return tooDeep;
}

// The untracked folders `folders` ("a/b/"), each one delta of its own, never
// walked.
std::shared_ptr<Diff> unwalkedUntrackedDiff(const std::shared_ptr<Repository>& repository,
                                            const QStringList& folders) {
  return repository->withLock([&] {
    const std::optional<Tree> tree = headTree(*repository);
    return withGitStrArray(folders, [&](git_strarray& pathspec) {
      git_diff_options options = Diff::makeOptions();
      options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_ENABLE_FAST_UNTRACKED_DIRS |
                      GIT_DIFF_IGNORE_SUBMODULES | GIT_DIFF_DISABLE_PATHSPEC_MATCH;
      options.pathspec = pathspec;
      return Diff::treeToWorkdirWithIndex(options, repository, tree, std::nullopt);
    });
  });
}

}  // namespace

QStringList workspaceCandidatePaths(const std::shared_ptr<Repository>& repository) {
  const std::string workdir =
      repository->withLock([&] { return repository->unlockedWorkdirPath().toStdString(); });
  if (workdir.empty()) return {};
  const std::optional<Index> index = repository->withLock([&]() -> std::optional<Index> {
    std::optional<Index> opened = repository->openIndex();
    // An index that cannot be read again (logged) is compared as it was opened.
    if (opened) tryLibGit([&] { opened->unlockedRead(false); });
    return opened;
  });
  std::vector<std::string> found;
  IndexSnapshot entries;
  if (index) entries = repository->withLock([&] { return snapshot(*repository, *index); });
  if (const std::optional<Tree> tree = headTree(*repository)) {
    addStagedPaths(repository, tree, index, entries, found);
  } else {
    for (const TrackedEntry& entry : entries.tracked) found.push_back(entry.path);
    for (const std::string& path : entries.skippedWorktree) found.push_back(path);
  }
  found.insert(found.end(), entries.conflicted.begin(), entries.conflicted.end());

  std::vector<std::string> changed = changedTrackedPaths(entries, workdir);
  found.insert(found.end(), std::make_move_iterator(changed.begin()), std::make_move_iterator(changed.end()));
  if (taskIsCancelled()) return {};
  if (!UntrackedScan(entries).run(workdir, found)) return {};

  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  QStringList result;
  result.reserve(qsizetype(found.size()));
  for (const std::string& path : found) {
    const QString text = QString::fromUtf8(path.data(), qsizetype(path.size()));
    // libgit2 gets the pathspec back as UTF-8; a name that does not survive
    // the round trip could not be matched, so everything is compared.
    if (text.toUtf8() != QByteArrayView(path.data(), qsizetype(path.size()))) return {};
    result.append(text);
  }
  return result;
}

namespace {

// The diff of exactly `candidatePaths` (everything when empty), untracked
// folders walked for their files.
std::shared_ptr<Diff> walkedWorkspaceDiff(const std::shared_ptr<Repository>& repository,
                                          const QStringList& candidatePaths) {
  return repository->withLock([&] {
    // The index the diff reads: the repository's one, which it re-reads.
    const LibGitHandle<git_index> index = readIndex(*repository);
    const std::optional<Tree> tree = headTree(*repository);
    return withGitStrArray(candidatePaths, [&](git_strarray& pathspec) {
      git_diff_options options = Diff::makeOptions();
      options.flags = GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_IGNORE_SUBMODULES |
                      GIT_DIFF_DISABLE_PATHSPEC_MATCH | GIT_DIFF_SHOW_UNTRACKED_CONTENT;
      options.context_lines = 1;
      options.interhunk_lines = 1;
      options.notify_cb = leaveOutSkippedWorktree;
      options.payload = index.get();
      if (!candidatePaths.isEmpty()) options.pathspec = pathspec;
      return Diff::treeToWorkdirWithIndex(options, repository, tree,
                                          Diff::FindRenamesAndCopiesOptions{true, false, true});
    });
  });
}

// The diff of `candidatePaths` that failed with `error`, made again
// without the paths in subtrees of HEAD that cannot be read, which it shows
// as unreadable; with no candidates left, of the paths of HEAD that read.
// Rethrows `error` when every subtree reads.
std::shared_ptr<Diff> diffAroundUnreadableSubtrees(const std::shared_ptr<Repository>& repository,
                                                   const QStringList& candidatePaths,
                                                   const LibGitError& error) {
  const std::optional<Tree> tree = headTree(*repository);
  if (!tree) throw error;
  ReadableTree read = repository->withLock(
      [&] { return ReadableTree::read(repository->handle(), tree->libgitObject().object()); });
  if (read.unreadableSubtrees.empty()) throw error;
  QStringList kept;
  for (const QString& path : candidatePaths)
    if (!read.isUnreadable(path.toStdString())) kept.append(path);
  if (kept.isEmpty())
    for (const std::string& path : read.paths) kept.append(QString::fromStdString(path));
  std::shared_ptr<Diff> diff;
  if (kept.isEmpty()) {
    // Nothing reads but the unreadable: the diff of no paths.
    diff = Diff::treeToTreeLocked(Diff::makeOptions(), repository, std::nullopt, std::nullopt, std::nullopt);
  } else {
    diff = walkedWorkspaceDiff(repository, kept);
  }
  if (diff) diff->setUnreadableSubtrees(std::move(read.unreadableSubtrees));
  return diff;
}

}  // namespace

std::shared_ptr<Diff> workspaceDiff(const std::shared_ptr<Repository>& repository,
                                    const QStringList& candidatePaths) {
  try {
    return walkedWorkspaceDiff(repository, candidatePaths);
  } catch (const LibGitError& error) {
    if (!nestsTooDeep(error)) return diffAroundUnreadableSubtrees(repository, candidatePaths, error);
    if (candidatePaths.isEmpty()) throw;
    // git lists such a folder as untracked, whole: so does the diff, and
    // walks the rest as usual.
    const std::string workdir =
        repository->withLock([&] { return repository->unlockedWorkdirPath().toStdString(); });
    QStringList walked;
    QStringList whole;
    for (const QString& path : candidatePaths) {
      const bool tooDeep =
          path.endsWith(QLatin1Char('/')) && holdsFoldersTooDeep(workdir, path.toStdString());
      (tooDeep ? whole : walked).append(path);
    }
    if (whole.isEmpty()) throw;
    std::shared_ptr<Diff> folders = unwalkedUntrackedDiff(repository, whole);
    if (walked.isEmpty()) return folders;
    std::shared_ptr<Diff> diff = walkedWorkspaceDiff(repository, walked);
    if (!diff) return folders;
    repository->withLock([&] { mergeDiffs(diff, folders); });
    return diff;
  }
}

std::shared_ptr<Diff> workspaceDiff(const std::shared_ptr<Repository>& repository) {
  const QStringList candidates = workspaceCandidatePaths(repository);
  if (taskIsCancelled()) return nullptr;
  return workspaceDiff(repository, candidates);
}

}  // namespace vantry
