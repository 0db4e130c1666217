#include "GitCore/diff/WorkspaceFileStatuses.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/LibGitHandle.h"
#include "GitCore/git/Repository.h"

namespace vantry {

DeltaStatus DeltaStatus::fromLibGit(const git_diff_delta& delta) {
  return DeltaStatus{File::fromLibGit(delta.old_file), File::fromLibGit(delta.new_file),
                     deltaTypeFromLibGit(delta.status)};
}

void DeltaStatus::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encodeIfPresent(oldFile, "oldFile");
  container->encodeIfPresent(newFile, "newFile");
  container->encode(status, "status");
}

DeltaStatus DeltaStatus::decode(Decoder& decoder) {
  auto container = decoder.container();
  DeltaStatus result;
  result.oldFile = container->decodeIfPresent<File>("oldFile");
  result.newFile = container->decodeIfPresent<File>("newFile");
  result.status = container->decode<DeltaType>("status");
  return result;
}

void FileStatus::encode(Encoder& encoder) const {
  auto container = encoder.container();
  container->encodeIfPresent(unstaged, "unstaged");
  container->encodeIfPresent(staged, "staged");
}

FileStatus FileStatus::decode(Decoder& decoder) {
  auto container = decoder.container();
  FileStatus result;
  result.unstaged = container->decodeIfPresent<DeltaStatus>("unstaged");
  result.staged = container->decodeIfPresent<DeltaStatus>("staged");
  return result;
}

void WorkspaceFileStatuses::encode(Encoder& encoder) const {
  encoder.container()->encode(statuses, "statuses");
}

WorkspaceFileStatuses WorkspaceFileStatuses::decode(Decoder& decoder) {
  return WorkspaceFileStatuses{decoder.container()->decode<std::vector<FileStatus>>("statuses")};
}

std::vector<FileStatus> workspaceFileStatuses(const Repository& repository, bool includeIgnoredFiles,
                                              bool includeSubmodules) {
  return repository.withLock([&] {
    git_status_options options;
    LibGitError::check(git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION));
    options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    unsigned int flags = GIT_STATUS_OPT_UPDATE_INDEX;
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
    return result;
  });
}

}  // namespace vantry
