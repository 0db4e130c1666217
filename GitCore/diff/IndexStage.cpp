#include "GitCore/diff/IndexStage.h"

#include "GitCore/diff/WorkspaceFileStatuses.h"
#include "GitCore/git/GitStrArray.h"
#include "GitCore/git/Index.h"
#include "GitCore/git/IndexTransaction.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <QFileInfo>

namespace vantry {

namespace {

bool matches(const std::optional<DeltaStatus>& change, const QString& path) {
  return change && change->newFile && change->newFile->path == path;
}

// At any stage: a conflicted path is in the index too.
bool isInIndex(git_index* index, const char* path) {
  for (int stage = 0; stage <= 3; ++stage) {
    if (git_index_get_bypath(index, path, stage) != nullptr) return true;
  }
  return false;
}

}  // namespace

void stage(const Index& index, const QStringList& paths) {
  index.withLock([&] { unlockedStage(index, paths); });
}

void unlockedStage(const Index& index, const QStringList& paths) {
  const Repository& repository = *index.repository();
  const std::vector<FileStatus> statuses = workspaceFileStatuses(repository, false, false);
  QStringList toAdd;
  QStringList toRemove;
  for (const QString& path : paths) {
    const FileStatus* match = nullptr;
    for (const FileStatus& status : statuses) {
      if (matches(status.unstaged, path) || matches(status.staged, path)) {
        match = &status;
        break;
      }
    }
    if (match && match->unstaged && match->unstaged->status == DeltaType::deleted) {
      toRemove.append(path);
    } else {
      toAdd.append(path);
    }
  }
  // Staged on the index as it is under git's lock, never on a copy read
  // earlier: git may have changed it meanwhile.
  IndexTransaction::unlockedRun(repository, [&](const Index& locked) {
    // A file's path is taken literally (a file named "*.c" stages that file
    // alone); a folder is added as a whole. As with git's add, a missing path
    // adds nothing and an untracked ignored file is left out.
    git_index* handle = locked.libgitObject().object();
    const QString workdir = repository.unlockedWorkdirPath();
    QStringList folders;
    for (const QString& path : toAdd) {
      const QFileInfo info(workdir + path);
      if (info.isDir() && !info.isSymLink()) {
        folders.append(path);
        continue;
      }
      if (!info.exists() && !info.isSymLink()) continue;
      const QByteArray utf8 = path.toUtf8();
      int ignored = 0;
      if (!isInIndex(handle, utf8.constData()) &&
          git_ignore_path_is_ignored(&ignored, repository.handle(), utf8.constData()) == 0 && ignored == 1) {
        continue;
      }
      LibGitError::check(git_index_add_bypath(handle, utf8.constData()));
    }
    if (!folders.isEmpty()) {
      withGitStrArray(folders, [&](git_strarray& array) {
        LibGitError::check(git_index_add_all(handle, &array, GIT_INDEX_ADD_DEFAULT, nullptr, nullptr));
      });
    }
    for (const QString& path : toRemove) {
      const QByteArray utf8 = path.toUtf8();
      LibGitError::check(git_index_remove_bypath(handle, utf8.constData()));
    }
    return true;
  });
}

}  // namespace vantry
