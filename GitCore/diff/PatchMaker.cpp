#include "GitCore/diff/PatchMaker.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace vantry {

namespace {

// Whether libgit2 reads the work-tree side of `delta` to make its patch:
// where that side's content takes part in it.
bool readsWorkTree(const git_diff_delta& delta, const git_diff_options& options) {
  switch (delta.status) {
    case GIT_DELTA_ADDED:
    case GIT_DELTA_DELETED:
    case GIT_DELTA_MODIFIED:
    case GIT_DELTA_RENAMED:
    case GIT_DELTA_COPIED:
      return true;
    case GIT_DELTA_UNTRACKED:
      return (options.flags & GIT_DIFF_SHOW_UNTRACKED_CONTENT) != 0 &&
             (options.flags & GIT_DIFF_REVERSE) == 0;
    default:
      return false;
  }
}

// A reversed diff does not always know its work-tree side's size: the file
// then tells.
bool isEmptyRegularFile(const git_diff_file& file, git_repository* repository) {
  const bool regular = file.mode == GIT_FILEMODE_BLOB || file.mode == GIT_FILEMODE_BLOB_EXECUTABLE;
  if (!regular || (file.flags & GIT_DIFF_FLAG_EXISTS) == 0 || file.size != 0 || file.path == nullptr)
    return false;
  if ((file.flags & GIT_DIFF_FLAG_VALID_SIZE) != 0) return true;
  const char* workdir = git_repository_workdir(repository);
  if (workdir == nullptr) return false;
  struct stat status {};
  return ::lstat((std::string(workdir) + file.path).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         status.st_size == 0;
}

// What making a patch from the diff learns of a side: its id and size where
// the diff had none, and whether it is binary, which an absent side is told
// too.
void complete(git_diff_file& side, const git_diff_file& learnt) {
  side.flags |= learnt.flags & (GIT_DIFF_FLAG_BINARY | GIT_DIFF_FLAG_NOT_BINARY);
  if ((side.flags & GIT_DIFF_FLAG_EXISTS) == 0) return;
  if ((side.flags & GIT_DIFF_FLAG_VALID_ID) == 0 && (learnt.flags & GIT_DIFF_FLAG_VALID_ID) != 0) {
    side.id = learnt.id;
    side.flags |= GIT_DIFF_FLAG_VALID_ID;
  }
  if ((side.flags & GIT_DIFF_FLAG_VALID_SIZE) == 0 && (learnt.flags & GIT_DIFF_FLAG_VALID_SIZE) != 0) {
    side.size = learnt.size;
    side.flags |= GIT_DIFF_FLAG_VALID_SIZE;
  }
}

}  // namespace

PatchMaker PatchMaker::forWorkTree(const git_diff_options& options) {
  PatchMaker maker;
  git_diff_options kept = options;
  kept.pathspec = git_strarray{nullptr, 0};
  kept.notify_cb = nullptr;
  kept.progress_cb = nullptr;
  kept.payload = nullptr;
  kept.old_prefix = nullptr;
  kept.new_prefix = nullptr;
  maker.m_options = kept;
  return maker;
}

int PatchMaker::make(MadePatch& made, git_diff* diff, size_t index, git_repository* repository) const {
  made = MadePatch{};
  const git_diff_delta* delta = m_options && repository ? git_diff_get_delta(diff, index) : nullptr;
  if (delta != nullptr) {
    const bool reversed = (m_options->flags & GIT_DIFF_REVERSE) != 0;
    const git_diff_file& workTree = reversed ? delta->old_file : delta->new_file;
    const git_diff_file& other = reversed ? delta->new_file : delta->old_file;
    // A submodule or folder on the other side reads as no blob: libgit2
    // makes that patch.
    const bool otherIsBlob = (other.flags & GIT_DIFF_FLAG_EXISTS) == 0 || other.mode == GIT_FILEMODE_BLOB ||
                             other.mode == GIT_FILEMODE_BLOB_EXECUTABLE || other.mode == GIT_FILEMODE_LINK;
    if (readsWorkTree(*delta, *m_options) && otherIsBlob && isEmptyRegularFile(workTree, repository))
      return makeAgainstEmpty(made, *delta, workTree, other, repository);
  }
  return git_patch_from_diff(out(made.patch), diff, index);
}

int PatchMaker::makeAgainstEmpty(MadePatch& made, const git_diff_delta& delta, const git_diff_file& workTree,
                                 const git_diff_file& other, git_repository* repository) const {
  LibGitHandle<git_blob> blob;
  if ((other.flags & GIT_DIFF_FLAG_EXISTS) != 0) {
    const int status = git_blob_lookup(out(blob), repository, &other.id);
    if (status != 0) return status;
  }
  // The options reverse this patch as they reversed the diff.
  {
    const int status = git_patch_from_blob_and_buffer(out(made.patch), blob.get(), other.path, "", 0,
                                                      workTree.path, &*m_options);
    if (status != 0) return status;
  }
  if (!made.patch) return 0;
  const git_diff_delta& learnt = *git_patch_get_delta(made.patch.get());
  git_diff_delta described = delta;
  described.flags |= learnt.flags & (GIT_DIFF_FLAG_BINARY | GIT_DIFF_FLAG_NOT_BINARY);
  complete(described.old_file, learnt.old_file);
  complete(described.new_file, learnt.new_file);
  // The file was read: its size is known.
  ((m_options->flags & GIT_DIFF_REVERSE) != 0 ? described.old_file : described.new_file).flags |=
      GIT_DIFF_FLAG_VALID_SIZE;
  made.delta = described;
  return 0;
}

}  // namespace vantry
