/*
 * Answers whether a commit belongs to one side of a branch comparison by draining a revision walk
 * into a set and striking ids off it. The factory picks one of two walk sources, and just one of
 * the two walk members is set. Nothing is read until the first matchNext() or isExhausted(), which
 * runs readWalk() on the calling thread, so that call bears the cost of the whole walk.
 */
#include "GitCore/history/ExclusiveCommits.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

namespace {

// Expects a remote name to carry its remote: "origin/main" gives "refs/remotes/origin/main", and a
// local "main" gives "refs/heads/main".
QString fullReferenceName(const QString& name, bool isRemote) {
  return (isRemote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
}

}  // namespace

std::shared_ptr<RevWalk> ExclusiveCommits::revWalk(const std::shared_ptr<Repository>& repository,
                                                   const QString& pushing, bool pushingIsRemote,
                                                   const QString& hiding, bool hidingIsRemote) {
  const std::shared_ptr<RevWalk> walk =
      tryLibGit([&] { return std::make_shared<RevWalk>(repository); }).value_or(nullptr);
  if (!walk) return nullptr;
  // A branch that cannot be pushed leaves the walk empty; one that cannot be
  // hidden leaves every commit of the pushed one in it.
  tryLibGit([&] { walk->pushReference(fullReferenceName(pushing, pushingIsRemote)); });
  tryLibGit([&] { walk->hideReference(fullReferenceName(hiding, hidingIsRemote)); });
  return walk;
}

std::shared_ptr<ExclusiveCommits> ExclusiveCommits::make(const std::shared_ptr<Repository>& repository,
                                                         const QString& pushing, bool pushingIsRemote,
                                                         const QString& hiding, bool hidingIsRemote) {
  if (!repository->shallowCommits().isEmpty())
    return std::make_shared<ExclusiveCommits>(std::make_unique<ShallowExclusiveWalk>(
        repository, fullReferenceName(pushing, pushingIsRemote), fullReferenceName(hiding, hidingIsRemote)));
  std::shared_ptr<RevWalk> walk = revWalk(repository, pushing, pushingIsRemote, hiding, hidingIsRemote);
  return walk ? make(std::move(walk)) : nullptr;
}

std::shared_ptr<ExclusiveCommits> ExclusiveCommits::make(std::shared_ptr<RevWalk> enumerator) {
  // The side must exist before the order is set, because it is registered as the walk's client and
  // readWalk() later asks for ids under that identity.
  auto side = std::make_shared<ExclusiveCommits>(enumerator);
  try {
    // libgit2's default order: the order no longer matters, and it is the
    // cheapest.
    enumerator->setSorting(RevWalkOptions::none(), side);
  } catch (const LibGitError&) {
    enumerator->setClient(side);
  }
  return side;
}

void ExclusiveCommits::readWalk() {
  // The limit counts distinct ids, since the set absorbs repeats.
  while (m_pending.size() < kMaxCount) {
    // A failed step ends the walk like its end does.
    const std::optional<OID> oid =
        tryLibGit([&] { return m_shallowWalk ? m_shallowWalk->next() : m_enumerator->next(this); });
    if (!oid) break;
    m_pending.insert(*oid);
  }
  // Two null walks mark the side as read, so later calls go straight to the set.
  m_enumerator.reset();
  m_shallowWalk.reset();
}

bool ExclusiveCommits::matchNext(const OID& oid) {
  if (m_enumerator || m_shallowWalk) readWalk();
  // Removal makes a second query for the same id return false.
  return m_pending.remove(oid);
}

bool ExclusiveCommits::isExhausted() {
  if (m_enumerator || m_shallowWalk) readWalk();
  return m_pending.isEmpty();
}

}  // namespace vantry
