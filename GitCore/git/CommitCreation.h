#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/Signature.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace vantry {

class Repository;

// Records the index as a new commit on HEAD: the branch HEAD is on moves to
// it (logged "commit: " and the message), or HEAD itself when detached or
// unborn. The author and committer default to the repository's identity.
// Runs on the shared thread pool under one lock section; the future holds
// the new commit (none without index or tree) or the LibGitError thrown.
QFuture<std::optional<Commit>> createCommit(const std::shared_ptr<Repository>& repository,
                                            const QString& message,
                                            const std::optional<Signature>& author = std::nullopt,
                                            const std::optional<Signature>& committer = std::nullopt);
// The body, inside the lock. Throws LibGitError.
std::optional<Commit> unlockedCreateCommit(const Repository& repository, const QString& message,
                                           const std::optional<Signature>& author,
                                           const std::optional<Signature>& committer);

}  // namespace vantry
