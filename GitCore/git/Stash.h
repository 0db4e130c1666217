#pragma once

#include "GitCore/git/Commit.h"
#include "GitCore/git/OID.h"

#include <cstddef>
#include <optional>

namespace vantry {

class Repository;

// git's stash list: "refs/stash" and its reflog, position 0 the newest. The
// queries take the repository lock and never throw unless told.

// "stash@{0}". Throws LibGitError when there is no stash.
std::optional<Commit> latestStash(const Repository& repository);
// The newest stash's id when it was made on the current HEAD commit with
// nothing staged beyond that commit; none otherwise.
std::optional<OID> latestStashMatchingHEAD(const Repository& repository);
// The position of the stash with commit `oid`; none when no stash has it.
std::optional<std::size_t> stashIndex(const Repository& repository, const OID& oid);
std::optional<std::size_t> unlockedStashIndex(const Repository& repository, const OID& oid);
// Throw LibGitError, e.g. for a position with no stash.
void dropStash(const Repository& repository, std::size_t position);
void unlockedDropStash(const Repository& repository, std::size_t position);
// Drops the stash with commit `oid`; nothing when no stash has it.
void dropStash(const Repository& repository, const OID& oid);

}  // namespace vantry
