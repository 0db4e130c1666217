#include "GitCore/history/ExclusiveCommits.h"

#include "GitCore/git/LibGitError.h"
#include "GitCore/git/Repository.h"

namespace vantry {

namespace {

QString fullReferenceName(const QString& name, bool isRemote) {
  return (isRemote ? QStringLiteral("refs/remotes/") : QStringLiteral("refs/heads/")) + name;
}

}  // namespace

std::shared_ptr<RevWalk> ExclusiveCommits::revWalk(const std::shared_ptr<Repository>& repository,
                                                   const QString& pushing, bool pushingIsRemote,
                                                   const QString& hiding, bool hidingIsRemote) {
  std::shared_ptr<RevWalk> walk;
  try {
    walk = std::make_shared<RevWalk>(repository);
  } catch (const LibGitError&) {
    return nullptr;
  }
  try {
    walk->pushReference(fullReferenceName(pushing, pushingIsRemote));
  } catch (const LibGitError&) {
  }
  try {
    walk->hideReference(fullReferenceName(hiding, hidingIsRemote));
  } catch (const LibGitError&) {
  }
  return walk;
}

std::shared_ptr<ExclusiveCommits> ExclusiveCommits::make(std::shared_ptr<RevWalk> enumerator) {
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
  while (m_enumerator && m_pending.size() < kMaxCount) {
    std::optional<OID> oid;
    try {
      oid = m_enumerator->next(this);
    } catch (const LibGitError&) {
    }
    if (!oid) break;
    m_pending.insert(*oid);
  }
  m_enumerator.reset();
}

bool ExclusiveCommits::matchNext(const OID& oid) {
  if (m_enumerator) readWalk();
  return m_pending.remove(oid);
}

bool ExclusiveCommits::isExhausted() {
  if (m_enumerator) readWalk();
  return m_pending.isEmpty();
}

}  // namespace vantry
