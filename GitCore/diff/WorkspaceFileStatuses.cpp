#include "GitCore/diff/WorkspaceFileStatuses.h"

#include "GitCore/git/IndexStatRefresh.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"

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
    unsigned int flags = 0;
    if (includeIgnoredFiles) flags |= GIT_STATUS_OPT_INCLUDE_IGNORED;
    if (!includeSubmodules) flags |= GIT_STATUS_OPT_EXCLUDE_SUBMODULES;
    options.flags = flags;
    LibGitHandle<git_status_list> list;
    {
      const int status = git_status_list_new(out(list), repository.handle(), &options);
      LibGitError::check(status);
    }
    std::vector<FileStatus> result;
    const size_t count = list ? git_status_list_entrycount(list.get()) : 0;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      const git_status_entry* entry = git_status_byindex(list.get(), i);
      if (entry == nullptr) continue;
      FileStatus status;
      if (entry->index_to_workdir) status.unstaged = DeltaStatus::fromLibGit(*entry->index_to_workdir);
      if (entry->head_to_index) status.staged = DeltaStatus::fromLibGit(*entry->head_to_index);
      result.push_back(std::move(status));
    }
    QSet<QByteArray> changedPaths;
    for (size_t i = 0; i < count; ++i) {
      const git_status_entry* entry = git_status_byindex(list.get(), i);
      if (!entry || !entry->index_to_workdir) continue;
      for (const char* path :
           {entry->index_to_workdir->old_file.path, entry->index_to_workdir->new_file.path})
        if (path) changedPaths.insert(QByteArray(path));
    }
    list.reset();
    unlockedRefreshIndexStatData(repository, changedPaths);
    return result;
  });
}

}  // namespace vantry
