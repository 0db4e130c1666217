/*
 * Looks a reference up by name and peels it to a commit, with libgit2 failures ending as none.
 */
#include "GitCore/git/ReferenceCommit.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"

namespace vantry {

std::optional<Commit> commitOfReference(const Repository& repository, const QString& name) {
  return tryLibGit([&]() -> std::optional<Commit> {
    // Neither lookupReference nor peelToCommit locks, so each gets its own section.
    const std::optional<Reference> reference =
        repository.withLock([&] { return repository.lookupReference(name); });
    if (!reference) return std::nullopt;
    return repository.withLock([&] { return reference->peelToCommit(); });
  });
}

}  // namespace vantry
