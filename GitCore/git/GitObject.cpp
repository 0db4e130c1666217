/*
 * Peels a libgit2 object to its commit and wraps the result, all in one section under the
 * repository's lock.
 */
#include "GitCore/git/GitObject.h"

#include "GitCore/git/Commit.h"
#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

std::optional<Commit> peelToCommit(const std::shared_ptr<Repository>& repository, const git_object* object) {
  return repository->withLock([&]() -> std::optional<Commit> {
    LibGitHandle<git_object> peeled;
    LibGitError::checkPeel(git_object_peel(out(peeled), object, GIT_OBJECT_COMMIT));
    if (!peeled) return std::nullopt;
    // release() gives up the pointer as the commit handle takes it, so it is freed once.
    return Commit(LibGitHandle<git_commit>(reinterpret_cast<git_commit*>(peeled.release())), repository);
  });
}

}  // namespace vantry
