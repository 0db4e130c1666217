/*
 * Looks up and drops entries of the stash list. Positions shift when an entry is dropped, so a
 * stash is identified by its commit id and turned into a position by walking the list. The
 * functions named "unlocked" take no lock and expect the caller to hold it; their counterparts
 * wrap them in withLock.
 */
#include "GitCore/git/Stash.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Reference.h"
#include "GitCore/git/Repository.h"

namespace vantry {

namespace {

struct StashSearch {
  QString wanted;
  std::optional<std::size_t> position;
};

// Called by git_stash_foreach for each entry: 0 goes on to the next, while 1 ends the walk with
// the position stored.
int matchStash(size_t index, const char*, const git_oid* stashId, void* payload) {
  auto* search = static_cast<StashSearch*>(payload);
  if (OID(*stashId).rawValue() != search->wanted) return 0;
  search->position = index;
  return 1;
}

// A missing HEAD and one that does not lead to a commit both give none.
std::optional<Commit> headCommitOrNone(const Repository& repository) {
  const std::optional<Reference> head = repository.headReference();
  if (!head) return std::nullopt;
  try {
    return head->peelToCommit();
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

// Turns a LibGitError into an empty result; other exceptions pass through. The body must return a
// std::optional, whose type becomes the result's.
template <class F>
auto orNone(F&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const LibGitError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<Commit> latestStash(const Repository& repository) {
  return repository.withLock([&] { return repository.commit(QStringLiteral("stash@{0}")); });
}

// Compares the stash's parents with HEAD under one lock, so that both are seen in the same state.
// latestStash() takes the lock again inside it, so withLock must allow nesting on one thread.
std::optional<OID> latestStashMatchingHEAD(const Repository& repository) {
  return repository.withLock([&]() -> std::optional<OID> {
    if (repository.unlockedIsHEADUnborn()) return std::nullopt;
    const std::optional<Commit> stash = orNone([&] { return latestStash(repository); });
    if (!stash) return std::nullopt;

    // The first parent of a stash commit is the commit that was HEAD when it was made.
    const std::optional<Commit> base = orNone([&] { return stash->firstParent(); });
    const std::optional<Commit> head = headCommitOrNone(repository);
    if (base.has_value() != head.has_value()) return std::nullopt;
    if (base && base->oid() != head->oid()) return std::nullopt;

    // The second parent records the index at that time. Its tree equals HEAD's tree exactly when
    // nothing was staged, so trees are compared here, not commit ids.
    const std::optional<Commit> staged = orNone([&] { return stash->secondParent(); });
    const std::optional<Commit> headAgain = headCommitOrNone(repository);
    if (staged && headAgain) {
      if (staged->treeID().rawValue() != headAgain->treeID().rawValue()) return std::nullopt;
    } else if (staged || headAgain) {
      return std::nullopt;
    }
    return stash->oid();
  });
}

std::optional<std::size_t> stashIndex(const Repository& repository, const OID& oid) {
  return repository.withLock([&] { return unlockedStashIndex(repository, oid); });
}

std::optional<std::size_t> unlockedStashIndex(const Repository& repository, const OID& oid) {
  // The position stays empty unless the callback finds a match, which tells a match from a real
  // failure below.
  StashSearch search{oid.rawValue(), std::nullopt};
  const int status = git_stash_foreach(repository.handle(), matchStash, &search);
  // A walk stopped at its match answers the callback's 1: not a failure.
  if (status != 0 && !search.position) LibGitError::succeeded(status);
  return search.position;
}

void dropStash(const Repository& repository, std::size_t position) {
  repository.withLock([&] { unlockedDropStash(repository, position); });
}

void unlockedDropStash(const Repository& repository, std::size_t position) {
  LibGitError::check(git_stash_drop(repository.handle(), position));
}

void dropStash(const Repository& repository, const OID& oid) {
  if (const std::optional<std::size_t> position = stashIndex(repository, oid))
    dropStash(repository, *position);
}

}  // namespace vantry
