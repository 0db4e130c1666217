/*
 * Draws commits from a shared RevWalk, either loaded at once through next() and nextWhere(), or as
 * bare ids from nextID() that load() can look up later. Both ways advance the same walk, so an id
 * taken by one is not given again by the other. Errors of the walk and of lookups meet in fail(),
 * and a failed lookup also ends the sequence.
 */
#include "GitCore/history/CommitSequence.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

#include <utility>

namespace vantry {

CommitSequence::CommitSequence(std::shared_ptr<RevWalk> revWalk) : m_enumerator(std::move(revWalk)) {}

std::shared_ptr<CommitSequence> CommitSequence::make(const std::shared_ptr<RevWalk>& revWalk,
                                                     const Source& source, RevWalkOptions sorting,
                                                     FailureHandler onFailure) {
  if (!revWalk) return nullptr;
  auto sequence = std::make_shared<CommitSequence>(revWalk);
  sequence->m_onFailure = std::move(onFailure);
  try {
    revWalk->setSorting(sorting, sequence);
  } catch (const LibGitError&) {
    // The walk has logged it.
    return nullptr;
  }
  // A failed starting point is reported but does not stop the sequence, which still walks from
  // whatever was pushed.
  if (const std::optional<LibGitError> failure = source.push(*revWalk)) sequence->fail(*failure);
  return sequence;
}

std::shared_ptr<CommitSequence> CommitSequence::make(const std::shared_ptr<RevWalk>& revWalk) {
  return make(revWalk, Source::allBranchesAndTags(), kHistorySorting);
}

// An error looks like the end of the walk to the caller; only the failure handler tells them
// apart.
std::optional<OID> CommitSequence::nextOID() {
  try {
    return m_enumerator->next(this);
  } catch (const LibGitError& error) {
    fail(error);
    return std::nullopt;
  }
}

void CommitSequence::fail(const LibGitError& error) {
  // The handler is taken out before it runs, so it hears of the first error only, even if it calls
  // back into the sequence.
  if (const FailureHandler handler = std::exchange(m_onFailure, {})) handler(error);
}

std::optional<Commit> CommitSequence::next() {
  return nextWhere([](const OID&) { return true; });
}

std::optional<Commit> CommitSequence::nextWhere(const std::function<bool(const OID&)>& worthLoading) {
  if (m_isEmpty) {
    m_enumerator.reset();
    return std::nullopt;
  }
  if (!m_enumerator) return std::nullopt;
  std::optional<OID> oid = nextOID();
  while (oid && !worthLoading(*oid)) oid = nextOID();
  if (!oid) return std::nullopt;
  return lookUp(*oid);
}

// The id is not looked up here, so a commit that cannot be read goes unnoticed until load().
std::optional<OID> CommitSequence::nextID() {
  if (m_isEmpty) m_enumerator.reset();
  if (!m_enumerator) return std::nullopt;
  return nextOID();
}

std::optional<Commit> CommitSequence::load(const OID& oid) {
  if (m_isEmpty) m_enumerator.reset();
  if (!m_enumerator) return std::nullopt;
  // The ids a caller took ahead of another client's take-over are not its
  // any more: nextWhere() would have given none of them.
  if (m_enumerator->client().get() != this) return std::nullopt;
  return lookUp(oid);
}

std::optional<Commit> CommitSequence::lookUp(const OID& oid) {
  const std::shared_ptr<Repository>& repository = m_enumerator->repository();
  // A commit that cannot be loaded ends the sequence for good.
  std::optional<Commit> commit;
  try {
    commit = repository->withLock([&] { return repository->lookupCommit(oid); });
  } catch (const LibGitError& error) {
    fail(error);
  }
  if (!commit) {
    m_isEmpty = true;
    // `repository` may refer into the walk, so it must not be used after this reset.
    m_enumerator.reset();
  }
  return commit;
}

// Consumes ids up to and including `past` without loading them: with A, B, C left, skip(B) makes C
// the next. If `past` never comes, the walk is used up.
void CommitSequence::skip(const OID& past) {
  while (m_enumerator) {
    const std::optional<OID> oid = nextOID();
    if (!oid || *oid == past) return;
  }
}

}  // namespace vantry
