#include "GitCore/diff/WorkspaceFileStatuses.h"

#include "GitCore/diff/DiffFailure.h"
#include "GitCore/git/IndexFormError.h"
#include "GitCore/git/IndexStatRefresh.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"
#include "GitCore/git/Submodule.h"

#include <algorithm>

namespace vantry {

DeltaStatus DeltaStatus::fromLibGit(const git_diff_delta& delta) {
  return DeltaStatus{File::fromLibGit(delta.old_file), File::fromLibGit(delta.new_file),
                     deltaTypeFromLibGit(delta.status)};
}

namespace {

constexpr auto kDeltaStatusFields = std::tuple{
    ifPresentField("oldFile", &DeltaStatus::oldFile),
    ifPresentField("newFile", &DeltaStatus::newFile),
    requiredField("status", &DeltaStatus::status),
};

constexpr auto kFileStatusFields = std::tuple{
    ifPresentField("unstaged", &FileStatus::unstaged),
    ifPresentField("staged", &FileStatus::staged),
};

constexpr auto kWorkspaceFileStatusesFields = std::tuple{
    requiredField("statuses", &WorkspaceFileStatuses::statuses),
};

// git keeps a skip-worktree entry out of the work tree's comparison, a
// missing file included; libgit2 only for a file that is there, and lists a
// missing one as deleted.
bool isSkippedWorktreeDeletion(git_index* index, const git_diff_delta* delta) {
  if (!index || !delta || delta->status != GIT_DELTA_DELETED || !delta->old_file.path) return false;
  const git_index_entry* entry = git_index_get_bypath(index, delta->old_file.path, 0);
  return entry && (entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0;
}

// libgit2's status takes a HEAD commit or tree it cannot find for the
// empty tree, which lists every file as staged: HEAD is read first, and a
// commit or tree of it that does not read fails the list. An unborn branch
// has no HEAD to read.
void checkHeadTree(git_repository* repository) {
  LibGitHandle<git_reference> head;
  // An unborn branch, or a HEAD the status itself reports on.
  if (git_repository_head(out(head), repository) != 0) return;
  LibGitHandle<git_object> commit;
  if (const int status = git_reference_peel(out(commit), head.get(), GIT_OBJECT_COMMIT); status != 0)
    throw DiffFailure::of(LibGitError::fromFailedCall(status));
  LibGitHandle<git_tree> tree;
  if (const int status = git_commit_tree(out(tree), reinterpret_cast<git_commit*>(commit.get()));
      status != 0) {
    const LibGitError error = LibGitError::fromFailedCall(status);
    char id[GIT_OID_HEXSZ + 1];
    git_oid_tostr(id, sizeof id, git_commit_tree_id(reinterpret_cast<git_commit*>(commit.get())));
    throw DiffFailure::ofTree(QString::fromLatin1(id), error);
  }
}

File gitlink(const QString& path, const git_oid* id) {
  File file = File::withPath(path);
  if (id) {
    file.mode = GIT_FILEMODE_COMMIT;
    file.oid = OID(*id);
  }
  return file;
}

DeltaStatus gitlinkDelta(const QString& path, const git_oid* oldID, const git_oid* newID, DeltaType type) {
  return DeltaStatus{gitlink(path, oldID), gitlink(path, newID), type};
}

// A submodule's entry as libgit2's status lists one, from its own status
// (Submodule::unlockedStatus, which opens its repository as every other is
// opened); none when it has nothing to show. Untracked submodules are not
// asked for, nor are they by the status.
std::optional<FileStatus> submoduleStatus(const Submodule& submodule) {
  using S = Submodule::Status;
  const S flags = submodule.unlockedStatus(-1);
  git_submodule* handle = submodule.libgitObject().object();
  const QString path = submodule.unlockedPath();
  const git_oid* head = git_submodule_head_id(handle);
  const git_oid* index = git_submodule_index_id(handle);
  FileStatus status;
  if (flags.contains(S::indexAdded))
    status.staged = gitlinkDelta(path, nullptr, index, DeltaType::added);
  else if (flags.contains(S::indexDeleted))
    status.staged = gitlinkDelta(path, head, nullptr, DeltaType::deleted);
  else if (flags.contains(S::indexModified))
    status.staged = gitlinkDelta(path, head, index, DeltaType::modified);
  if (flags.contains(S::workdirDeleted)) {
    status.unstaged = gitlinkDelta(path, index, nullptr, DeltaType::deleted);
  } else if (index && (flags.contains(S::workdirModified) || flags.contains(S::workdirIndexModified) ||
                       flags.contains(S::workdirWorkdirModified) || flags.contains(S::workdirUntracked))) {
    status.unstaged = gitlinkDelta(path, index, index, DeltaType::modified);
  }
  if (!status.staged && !status.unstaged) return std::nullopt;
  return status;
}

QString statusPath(const FileStatus& status) {
  const std::optional<DeltaStatus>& side = status.unstaged ? status.unstaged : status.staged;
  if (!side) return QString();
  const std::optional<File>& file = side->newFile ? side->newFile : side->oldFile;
  return file ? file->path : QString();
}

}  // namespace

void DeltaStatus::encode(Encoder& encoder) const { encodeFields(encoder, *this, kDeltaStatusFields); }

DeltaStatus DeltaStatus::decode(Decoder& decoder) {
  return decodeFields<DeltaStatus>(decoder, kDeltaStatusFields);
}

void FileStatus::encode(Encoder& encoder) const { encodeFields(encoder, *this, kFileStatusFields); }

FileStatus FileStatus::decode(Decoder& decoder) {
  return decodeFields<FileStatus>(decoder, kFileStatusFields);
}

void WorkspaceFileStatuses::encode(Encoder& encoder) const {
  encodeFields(encoder, *this, kWorkspaceFileStatusesFields);
}

WorkspaceFileStatuses WorkspaceFileStatuses::decode(Decoder& decoder) {
  return decodeFields<WorkspaceFileStatuses>(decoder, kWorkspaceFileStatusesFields);
}

std::vector<FileStatus> workspaceFileStatuses(const Repository& repository, bool includeIgnoredFiles,
                                              bool includeSubmodules) {
  return repository.withLock([&] {
    git_status_options options;
    LibGitError::check(git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION));
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    // libgit2's own index update re-adds each refreshed entry, which throws
    // away the cached trees above it; the refresh below keeps them.
    // Submodules are always kept out of libgit2's status, which would open
    // their repositories itself, past the checked object reader.
    unsigned int flags = GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
    if (includeIgnoredFiles) flags |= GIT_STATUS_OPT_INCLUDE_IGNORED;
    options.flags = flags;
    checkHeadTree(repository.handle());
    LibGitHandle<git_status_list> list;
    try {
      LibGitError::check(git_status_list_new(out(list), repository.handle(), &options));
    } catch (const LibGitError&) {
      if (const std::optional<QString> path = repository.indexPath())
        if (const std::optional<IndexFormError> form = IndexFormError::ofFile(*path)) throw *form;
      throw;
    }
    // The index the status read: the repository's one, re-read by it.
    LibGitHandle<git_index> index;
    LibGitError::check(git_repository_index(out(index), repository.handle()));
    std::vector<FileStatus> result;
    const size_t count = list ? git_status_list_entrycount(list.get()) : 0;
    result.reserve(count);
    QSet<QByteArray> changedPaths;
    for (size_t i = 0; i < count; ++i) {
      const git_status_entry* entry = git_status_byindex(list.get(), i);
      if (entry == nullptr) continue;
      const git_diff_delta* toWorkdir = entry->index_to_workdir;
      if (isSkippedWorktreeDeletion(index.get(), toWorkdir)) toWorkdir = nullptr;
      if (!toWorkdir && !entry->head_to_index) continue;
      FileStatus status;
      if (toWorkdir) status.unstaged = DeltaStatus::fromLibGit(*toWorkdir);
      if (entry->head_to_index) status.staged = DeltaStatus::fromLibGit(*entry->head_to_index);
      result.push_back(std::move(status));
      if (toWorkdir)
        for (const char* path : {toWorkdir->old_file.path, toWorkdir->new_file.path})
          if (path) changedPaths.insert(QByteArray(path));
    }
    list.reset();
    unlockedRefreshIndexStatData(repository, changedPaths);
    if (includeSubmodules) {
      QSet<QString> listed;
      for (const FileStatus& status : result) listed.insert(statusPath(status));
      std::vector<FileStatus> submodules;
      for (const Submodule& submodule : repository.unlockedSubmodules())
        if (!listed.contains(submodule.unlockedPath()))
          if (std::optional<FileStatus> status = submoduleStatus(submodule)) submodules.push_back(*status);
      std::sort(submodules.begin(), submodules.end(),
                [](const FileStatus& a, const FileStatus& b) { return statusPath(a) < statusPath(b); });
      result.insert(result.end(), submodules.begin(), submodules.end());
    }
    return result;
  });
}

}  // namespace vantry
